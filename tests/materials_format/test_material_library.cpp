/*
 * Reads material libraries built by hand or by the writer and checks slots, strings and records
 * against what went in. A library is a header, a slot table, a string table of T bytes and then
 * the records, each framed by its own size. The tests rest on a split between framing and
 * decoding: a record that cannot be decoded is stepped over, while one whose size cannot be used
 * ends the walk. Descriptions handed out by the reader belong to the caller and are freed here.
 */
#include "formats/material/material_library.h"
#include "record_builder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ZTX;

namespace {

// Reads every record; names[i] is the decoded material name of record i, "-" for a record that did
// not decode, missing entries for records that could not be framed.
struct Walk {
    // Fields keep these values when open fails, so names stays empty and consumed stays 0.
    int32_t open = kMatFail;
    std::vector<std::string> names;
    size_t consumed = 0;
};

// Opens the library and walks it to the end, freeing each description once its name is noted.
Walk ReadAll(const std::vector<uint8_t>& lib) {
    // Exact-size block: ASan catches any read past the library.
    std::unique_ptr<uint8_t[]> block(new uint8_t[lib.size() ? lib.size() : 1]);
    if (!lib.empty())
        std::memcpy(block.get(), lib.data(), lib.size());
    Walk w;
    MaterialLibraryReader r;
    w.open = r.open(block.get(), lib.size());
    if (w.open != kMatOk)
        return w;
    MaterialDescStruct_TYP* d = nullptr;
    // The reader returns true with a null description for a record that is framed but does not
    // decode; false means that no further record can be framed.
    while (r.next(&d)) {
        w.names.push_back(d ? (d->name ? d->name : "") : "-");
        FreeMaterialDesc(&d);
    }
    w.consumed = r.consumed();
    return w;
}

// Flag 0x800 announces a name, whose string is appended right after the record's fixed part.
std::vector<uint8_t> NamedRecord(const char* name, uint32_t extraFlags = 0) {
    Bytes r = RecordV2(0x800 | extraFlags);
    r.str(name);
    return Finish(r);
}

} // namespace

TEST(MaterialLibrary, SlotsShareRecordsAndEmptySlotsStayEmpty) {
    Bytes l = LibraryHeader(4, 1, 0, 0);
    l.u32(0).u32(kEmptySlot).u32(0).u32(7); // 7 is beyond the record count
    l.raw(NamedRecord("Holz"));
    MaterialLibraryReader r;
    ASSERT_EQ(r.open(l.b.data(), l.size()), kMatOk);
    EXPECT_EQ(r.slotCount(), 4u);
    EXPECT_EQ(r.slotRecord(0), 0u);
    EXPECT_EQ(r.slotRecord(1), kEmptySlot);
    EXPECT_EQ(r.slotRecord(2), 0u);
    // Slot 3 holds 7 while the library has one record, so it reads as empty; slot 4 is past the
    // table and gives the same answer.
    EXPECT_EQ(r.slotRecord(3), kEmptySlot);
    EXPECT_EQ(r.slotRecord(4), kEmptySlot);
    EXPECT_EQ(ReadAll(l.b).consumed, l.size());
}

TEST(MaterialLibrary, WrittenLibraryReadsBackWithIndexedNames) {
    MaterialDescStruct_TYP* a = AllocMaterialDesc();
    MaterialDescStruct_TYP* b = AllocMaterialDesc();
    a->name = AllocDescString("A");
    a->baseTextureName = AllocDescString("WALL.PNG");
    b->name = AllocDescString("B");
    b->reflectionTextureName = AllocDescString("WALL.PNG");
    b->bumpTextureName = AllocDescString("BUMP.BMP");
    b->mirror = 1;
    std::vector<uint8_t> lib;
    // Record 1 is null on purpose, and the slots name records out of order, with the last one
    // empty.
    ASSERT_TRUE(WriteMaterialLibrary({a, nullptr, b}, {2, 0, kEmptySlot}, true, 3, lib));

    MaterialLibraryReader r;
    ASSERT_EQ(r.open(lib.data(), lib.size()), kMatOk);
    // WALL.PNG is used by two materials but stored once, which leaves two strings for three uses.
    ASSERT_EQ(r.strings().size(), 2u);
    EXPECT_STREQ(r.strings()[0], "WALL.PNG");
    EXPECT_EQ(r.slotRecord(0), 2u);
    std::vector<MaterialDescStruct_TYP*> got;
    MaterialDescStruct_TYP* d = nullptr;
    // The descriptions are kept past the loop, so each one must be freed below; the null middle
    // entry goes through the same call.
    while (r.next(&d))
        got.push_back(d);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], nullptr); // the bad middle record does not shift the last one
    ASSERT_TRUE(got[0] && got[2]);
    EXPECT_STREQ(got[0]->baseTextureName, "WALL.PNG");
    EXPECT_STREQ(got[2]->name, "B");
    EXPECT_STREQ(got[2]->reflectionTextureName, "WALL.PNG");
    EXPECT_STREQ(got[2]->bumpTextureName, "BUMP.BMP");
    // Unary plus passes a copy of the value, since EXPECT_EQ would otherwise bind a reference to
    // the member.
    EXPECT_EQ(+got[2]->mirror, 1);
    EXPECT_EQ(r.consumed(), lib.size());
    for (auto* g : got)
        FreeMaterialDesc(&g);
    FreeMaterialDesc(&a);
    FreeMaterialDesc(&b);
}

TEST(MaterialLibrary, StringsCall) {
    Bytes l = LibraryHeader(0, 0, 2, 8);
    // AB and CDE with their terminators take 3 + 4 = 7 bytes, and the padding byte makes up the 8
    // declared.
    l.str("AB").str("CDE").u8(0); // one padding byte inside T
    const char** s = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(GetMaterialLibraryStrings(l.b.data(), l.size(), &s, &n), kMatOk);
    ASSERT_EQ(n, 2u);
    EXPECT_STREQ(s[1], "CDE");
    EXPECT_EQ(FreeMaterialLibraryStrings(&s), kMatOk);
    EXPECT_EQ(s, nullptr);

    Bytes empty = LibraryHeader(0, 0, 0, 0);
    // Deliberately wrong starting values: the call must overwrite them with null and 0 when there
    // are no strings.
    s = reinterpret_cast<const char**>(1);
    n = 5;
    EXPECT_EQ(GetMaterialLibraryStrings(empty.b.data(), empty.size(), &s, &n), kMatOk);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetMaterialLibraryStrings(nullptr, 0, &s, &n), kMatInvalidArg);
    Bytes v2 = LibraryHeader(0, 0, 0, 0, 2);
    EXPECT_EQ(GetMaterialLibraryStrings(v2.b.data(), v2.size(), &s, &n), kMatFail);
}

TEST(MaterialLibrary, HostileLibraries) {
    std::vector<uint8_t> good = NamedRecord("G");
    auto lib = [&](uint32_t s, uint32_t m, uint32_t n, uint32_t t) { return LibraryHeader(s, m, n, t); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t open;
        std::vector<std::string> names;
        // Whether the walk must end exactly at the last byte; false demands that it stop short.
        bool consumedAll;
    };
    Bytes wrongTag = lib(0, 0, 0, 0);
    wrongTag.b[0] = 'X';
    Bytes slotsPast = lib(1000, 0, 0, 0);
    slotsPast.u32(0);
    // Four bytes per slot make 0x100000004, which is 4 once cut to 32 bits.
    Bytes slotsWrap = lib(0x40000001u, 0, 0, 0);
    Bytes tablePast = lib(0, 0, 1, 100);
    tablePast.str("A");
    Bytes unterminated = lib(0, 0, 1, 2);
    unterminated.u8('A').u8('B').u8(0); // terminator beyond T
    // Each string needs at least its terminator, so five cannot fit in two bytes.
    Bytes tooManyStrings = lib(0, 0, 5, 2);
    tooManyStrings.u8(0).u8(0);
    Bytes zeroSize = lib(0, 3, 0, 0);
    // A size of 0 would never move the walk forward, so it stops there and the good third record
    // is not reached.
    zeroSize.raw(good).u32(2).u32(0).zeros(40).raw(good);
    Bytes badMiddle = lib(0, 3, 0, 0);
    // The size of 12 counts the version and size words themselves, which leads exactly to the next
    // good record.
    badMiddle.raw(good).u32(77).u32(12).u32(0).raw(good); // unknown version, framed by its size
    Bytes sizePast = lib(0, 2, 0, 0);
    // The second record claims 1000 bytes but has 48, so it is not framed and gives no name, not
    // even a dash.
    sizePast.raw(good).u32(2).u32(1000).zeros(40);
    Bytes hugeCount = lib(0, 0xFFFFFFFFu, 0, 0);
    hugeCount.raw(good);
    Bytes paddedTable = lib(0, 1, 1, 6); // records follow the T bytes, not the last string
    paddedTable.str("AB").zeros(3).raw(good);
    Bytes truncatedRecord = lib(0, 1, 0, 0);
    // One missing byte makes the record's size reach past the end, so the walk yields nothing
    // although open succeeds.
    truncatedRecord.raw(std::vector<uint8_t>(good.begin(), good.end() - 1));
    const Case cases[] = {
        {"header cut short", {'Z', 'T', 'M', 'A', 1, 0}, kMatFail, {}, false},
        {"wrong tag", wrongTag.b, kMatFail, {}, false},
        {"version 2", LibraryHeader(0, 0, 0, 0, 2).b, kMatFail, {}, false},
        {"slot table past the end", slotsPast.b, kMatFail, {}, false},
        {"slot table size wraps", slotsWrap.b, kMatFail, {}, false},
        {"string table past the end", tablePast.b, kMatFail, {}, false},
        {"string not terminated inside T", unterminated.b, kMatFail, {}, false},
        {"more strings than T bytes", tooManyStrings.b, kMatFail, {}, false},
        {"record size 0 stops the walk", zeroSize.b, kMatOk, {"G"}, false},
        {"bad record is stepped over", badMiddle.b, kMatOk, {"G", "-", "G"}, true},
        {"record size past the end", sizePast.b, kMatOk, {"G"}, false},
        {"record count beyond the bytes", hugeCount.b, kMatOk, {"G"}, true},
        {"string table padded", paddedTable.b, kMatOk, {"G"}, true},
        {"last record cut short", truncatedRecord.b, kMatOk, {}, false},
    };
    for (const Case& c : cases) {
        Walk w = ReadAll(c.bytes);
        EXPECT_EQ(w.open, c.open) << c.what;
        // After a failed open there are no records to compare, so names and consumedAll in those
        // cases are not checked.
        if (w.open != kMatOk)
            continue;
        EXPECT_EQ(w.names, c.names) << c.what;
        EXPECT_EQ(w.consumed == c.bytes.size(), c.consumedAll) << c.what;
    }
}
