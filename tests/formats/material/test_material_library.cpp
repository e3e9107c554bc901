/*
 * Hand-built libraries and ones from WriteMaterialLibrary go through MaterialLibraryReader, and
 * the tests compare the slots, strings, records and faults that come out. The byte order the tests
 * rely on is a 28-byte header, four bytes per slot, the T bytes of the string table, then the
 * records back to back. A reader is opened first and then drained with next(), which hands out
 * null for a record that was framed but refused. Faults in the records appear only during that
 * drain, so notices() and consumed() are complete only after it. ReadAll and NamedRecord carry the
 * steps the tests share.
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
    int32_t open = kMatFail;
    std::vector<std::string> names;
    size_t consumed = 0;
};

// The result owns its strings, so nothing in it points into the block, which is released on
// return. A library that fails to open gives back only the status, with no names and zero
// consumed.
Walk ReadAll(const std::vector<uint8_t>& lib) {
    // Exact-size block: ASan catches any read past the library.
    std::unique_ptr<uint8_t[]> block(new uint8_t[lib.size() ? lib.size() : 1]);
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes; the block still has one byte so that open() gets a real pointer.
    if (!lib.empty())
        std::memcpy(block.get(), lib.data(), lib.size());
    Walk w;
    MaterialLibraryReader r;
    w.open = r.open(block.get(), lib.size());
    if (w.open != kMatOk)
        return w;
    MaterialDescStruct_TYP* d = nullptr;
    while (r.next(&d)) {
        // Three outcomes stay apart here: "-" for a refused record, an empty string for a decoded
        // one without a name, and the name itself.
        w.names.push_back(d ? (d->name ? d->name : "") : "-");
        FreeMaterialDesc(&d);
    }
    w.consumed = r.consumed();
    return w;
}

// Flag 0x800 announces a zero-terminated material name straight after the 44-byte header. "Holz"
// therefore gives 44 + 5 = 49 bytes, and Finish must run last because it writes the final length
// into the size word.
std::vector<uint8_t> NamedRecord(const char* name, uint32_t extraFlags = 0) {
    Bytes r = RecordV2(0x800 | extraFlags);
    r.str(name);
    return Finish(r);
}

} // namespace

TEST(MaterialLibrary, SlotsShareRecordsAndEmptySlotsStayEmpty) {
    Bytes l = LibraryHeader(4, 1, 0, 0);
    // Slots 0 and 2 both point at record 0. Slot 3 holds 7 although there is one record, so it
    // must read as empty, just like slot 4, which is past the table.
    l.u32(0).u32(kEmptySlot).u32(0).u32(7); // 7 is beyond the record count
    l.raw(NamedRecord("Holz"));
    MaterialLibraryReader r;
    ASSERT_EQ(r.open(l.b.data(), l.size()), kMatOk);
    EXPECT_EQ(r.slot_count(), 4u);
    EXPECT_EQ(r.slot_record(0), 0u);
    EXPECT_EQ(r.slot_record(1), kEmptySlot);
    EXPECT_EQ(r.slot_record(2), 0u);
    EXPECT_EQ(r.slot_record(3), kEmptySlot);
    EXPECT_EQ(r.slot_record(4), kEmptySlot);
    // All bytes are accounted for: 28 of header, 16 of slots and 49 of record make 93.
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
    // The null entry still takes up a record position, so slot value 2 goes on meaning b. The flag
    // asks for texture names to go through the string table.
    ASSERT_TRUE(WriteMaterialLibrary({a, nullptr, b}, {2, 0, kEmptySlot}, true, 3, lib));

    MaterialLibraryReader r;
    ASSERT_EQ(r.open(lib.data(), lib.size()), kMatOk);
    // Three texture names make two entries because WALL.PNG is shared between a and b. The
    // material names "A" and "B" are not in the table.
    ASSERT_EQ(r.string_table().count, 2u);
    std::string_view first;
    ASSERT_TRUE(LibraryStringWalk(lib, r.string_table()).next(first));
    EXPECT_EQ(first, "WALL.PNG");
    EXPECT_EQ(r.slot_record(0), 2u);
    std::vector<MaterialDescStruct_TYP*> got;
    MaterialDescStruct_TYP* d = nullptr;
    // Each description from next() belongs to the caller. Here they are collected instead of freed
    // at once, so the loop over got has to release them.
    while (r.next(&d))
        got.push_back(d);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], nullptr); // the bad middle record does not shift the last one
    ASSERT_TRUE(got[0] && got[2]);
    EXPECT_STREQ(got[0]->baseTextureName, "WALL.PNG");
    EXPECT_STREQ(got[2]->name, "B");
    EXPECT_STREQ(got[2]->reflectionTextureName, "WALL.PNG");
    EXPECT_STREQ(got[2]->bumpTextureName, "BUMP.BMP");
    EXPECT_EQ(+got[2]->mirror, 1);
    EXPECT_EQ(r.consumed(), lib.size());
    for (auto* g : got)
        FreeMaterialDesc(&g);
    FreeMaterialDesc(&a);
    FreeMaterialDesc(&b);
}

TEST(MaterialLibrary, StringsCall) {
    Bytes l = LibraryHeader(0, 0, 2, 8);
    // T is 8: three bytes for "AB", four for "CDE", one left over. The count of 2 shows that the
    // spare zero is not taken for a third, empty string.
    l.str("AB").str("CDE").u8(0); // one padding byte inside T
    const char** s = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(GetMaterialLibraryStrings(l.b.data(), l.size(), &s, &n), kMatOk);
    ASSERT_EQ(n, 2u);
    EXPECT_STREQ(s[1], "CDE");
    EXPECT_EQ(FreeMaterialLibraryStrings(&s), kMatOk);
    EXPECT_EQ(s, nullptr);

    Bytes empty = LibraryHeader(0, 0, 0, 0);
    // Junk values go in so that the checks prove both outputs are overwritten when the library has
    // no strings.
    s = reinterpret_cast<const char**>(1);
    n = 5;
    EXPECT_EQ(GetMaterialLibraryStrings(empty.b.data(), empty.size(), &s, &n), kMatOk);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetMaterialLibraryStrings(nullptr, 0, &s, &n), kMatInvalidArg);
    Bytes v2 = LibraryHeader(0, 0, 0, 0, 2);
    EXPECT_EQ(GetMaterialLibraryStrings(v2.b.data(), v2.size(), &s, &n), kMatFail);
}

// Each case damages one part of a library and lists the faults expected in order. Only a bad
// header makes open() fail; damage further on still opens, and whatever is whole before or after
// it must be readable.
TEST(MaterialLibrary, HostileLibraries) {
    using F = LibraryFault;
    std::vector<uint8_t> good = NamedRecord("G");
    auto lib = [&](uint32_t s, uint32_t m, uint32_t n, uint32_t t) { return LibraryHeader(s, m, n, t); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t open;
        std::vector<F> faults; // in the order found
        uint32_t slots = 0;
        std::vector<std::string> strings = {};
        std::vector<std::string> names = {};
        bool consumedAll = false;
    };
    Bytes wrongTag = lib(0, 0, 0, 0);
    wrongTag.b[0] = 'X';
    Bytes slotsPast = lib(1000, 0, 0, 4);
    slotsPast.u32(0).str("ABC"); // two slots fit; the table would start after all 1000
    // 0x40000001 slots of four bytes need 0x100000004 bytes, which is 4 in 32-bit arithmetic. The
    // size has to be worked out in a wider type or bounded by the bytes left, of which there are
    // none.
    Bytes slotsWrap = lib(0x40000001u, 0, 0, 0);
    Bytes tablePast = lib(0, 1, 1, 100);
    tablePast.str("A").raw(good); // the table runs over the record: no record is left
    Bytes unterminated = lib(0, 1, 2, 6);
    unterminated.str("WALL").u8('X').raw(good); // the second string's terminator is beyond T
    Bytes tooManyStrings = lib(0, 0, 5, 2);
    tooManyStrings.u8(0).u8(0);
    Bytes zeroSize = lib(0, 3, 0, 0);
    // A size of 0 gives no way to find the next record, so the good one behind it is not reached
    // and only the first "G" is read.
    zeroSize.raw(good).u32(2).u32(0).zeros(40).raw(good);
    Bytes badMiddle = lib(0, 3, 0, 0);
    badMiddle.raw(good).u32(77).u32(12).u32(0).raw(good); // unknown version, framed by its size
    Bytes sizePast = lib(0, 2, 0, 0);
    // The second record claims 1000 bytes but only 48 are there.
    sizePast.raw(good).u32(2).u32(1000).zeros(40);
    Bytes hugeCount = lib(0, 0xFFFFFFFFu, 0, 0);
    hugeCount.raw(good);
    Bytes paddedTable = lib(0, 1, 1, 6); // records follow the T bytes, not the last string
    paddedTable.str("AB").zeros(3).raw(good);
    Bytes truncatedRecord = lib(0, 1, 0, 0);
    truncatedRecord.raw(std::vector<uint8_t>(good.begin(), good.end() - 1));
    const Case cases[] = {
        {"header cut short", {'Z', 'T', 'M', 'A', 1, 0}, kMatFail, {F::header_truncated}},
        {"wrong tag", wrongTag.b, kMatFail, {F::wrong_tag}},
        {"version 2", LibraryHeader(0, 0, 0, 0, 2).b, kMatFail, {F::version_unsupported}},
        {"slot table past the end",
         slotsPast.b,
         kMatOk,
         {F::slot_table_truncated, F::string_table_truncated},
         2,
         {},
         {},
         true},
        {"slot table size wraps", slotsWrap.b, kMatOk, {F::slot_table_truncated}, 0, {}, {}, true},
        {"string table past the end",
         tablePast.b,
         kMatOk,
         {F::string_table_truncated, F::records_missing},
         0,
         {"A"},
         {},
         true},
        {"string not terminated inside T",
         unterminated.b,
         kMatOk,
         {F::string_unterminated, F::strings_missing},
         0,
         {"WALL"},
         {"G"},
         true},
        {"more strings than T bytes", tooManyStrings.b, kMatOk, {F::strings_missing}, 0, {"", ""}, {}, true},
        {"record size 0 stops the walk", zeroSize.b, kMatOk, {F::record_unframed}, 0, {}, {"G"}},
        {"bad record is stepped over",
         badMiddle.b,
         kMatOk,
         {F::record_refused},
         0,
         {},
         {"G", "-", "G"},
         true},
        {"record size past the end", sizePast.b, kMatOk, {F::record_unframed}, 0, {}, {"G"}},
        {"record count beyond the bytes", hugeCount.b, kMatOk, {F::records_missing}, 0, {}, {"G"}, true},
        {"string table padded", paddedTable.b, kMatOk, {}, 0, {"AB"}, {"G"}, true},
        {"last record cut short", truncatedRecord.b, kMatOk, {F::record_unframed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<uint8_t[]> block(new uint8_t[c.bytes.size()]);
        std::memcpy(block.get(), c.bytes.data(), c.bytes.size());
        MaterialLibraryReader r;
        EXPECT_EQ(r.open(block.get(), c.bytes.size()), c.open);
        Walk w = ReadAll(c.bytes);
        std::vector<F> faults;
        // A separate reader is drained before its notices are read, because record_refused,
        // record_unframed and records_missing are reported only while walking the records.
        MaterialLibraryReader after;
        after.open(c.bytes.data(), c.bytes.size());
        MaterialDescStruct_TYP* d = nullptr;
        while (after.next(&d))
            FreeMaterialDesc(&d);
        for (const LibraryNotice& n : after.notices())
            faults.push_back(n.fault);
        EXPECT_EQ(faults, c.faults);
        if (c.open != kMatOk)
            continue;
        EXPECT_EQ(r.slot_count(), c.slots);
        std::vector<std::string> strings;
        // The string walk uses the exact-size block too, so a read beyond the library is caught
        // there as well.
        LibraryStringWalk sw({block.get(), c.bytes.size()}, r.string_table());
        std::string_view s;
        while (sw.next(s))
            strings.emplace_back(s);
        EXPECT_EQ(strings, c.strings);
        EXPECT_EQ(w.names, c.names);
        // Cases that end in record_unframed leave consumed() short of the library's size, which is
        // why their consumedAll stays false.
        EXPECT_EQ(w.consumed == c.bytes.size(), c.consumedAll);
    }
}

TEST(MaterialLibrary, RecordsNameTheWholeStringsOfADamagedTable) {
    // Three strings claimed; the third has no terminator inside T. Records still name the first two.
    Bytes l = LibraryHeader(2, 2, 3, 11);
    // T is 11: five bytes each for "WALL" and "ROOF" and one for the lone X.
    l.u32(0).u32(1).str("WALL").str("ROOF").u8('X');
    Bytes first = RecordV2(0x8000 | 0x1000);
    first.u16(1);
    // Flag 0x8000 makes names 16-bit table indices and 0x1000 announces the base texture name.
    // Index 1 is the last whole string; index 2 equals the count of 2 and so names nothing.
    Bytes third = RecordV2(0x8000 | 0x1000);
    third.u16(2);
    l.raw(Finish(first)).raw(Finish(third));
    MaterialLibraryReader r;
    ASSERT_EQ(r.open(l.b.data(), l.size()), kMatOk);
    EXPECT_EQ(r.string_table().count, 2u);
    EXPECT_TRUE(r.has(LibraryFault::string_unterminated));
    MaterialDescStruct_TYP* a = nullptr;
    MaterialDescStruct_TYP* b = nullptr;
    ASSERT_TRUE(r.next(&a));
    ASSERT_TRUE(r.next(&b));
    ASSERT_TRUE(a && b);
    EXPECT_STREQ(a->baseTextureName, "ROOF");
    EXPECT_EQ(+b->baseTextureName, nullptr); // the cut string is not there
    EXPECT_EQ(r.consumed(), l.size());
    FreeMaterialDesc(&a);
    FreeMaterialDesc(&b);
}

TEST(MaterialLibrary, StringCountIsBoundedByTheTableAndIndexingByTheRecords) {
    // N = 0xFFFFFFFF over 200000 zero bytes: 200000 empty strings, of which records can reach 65536.
    constexpr uint32_t kTable = 200000;
    Bytes l = LibraryHeader(1, 1, 0xFFFFFFFFu, kTable);
    l.u32(0).zeros(kTable).raw(NamedRecord("after"));
    MaterialLibraryReader r;
    ASSERT_EQ(r.open(l.b.data(), l.size()), kMatOk);
    EXPECT_EQ(r.string_table().count, kTable);
    // Indices in records are 16 bits wide, so strings from 65536 on cannot be named by one, though
    // they still count in the table.
    EXPECT_EQ(r.indexed_strings(), kIndexableStrings);
    EXPECT_TRUE(r.has(LibraryFault::strings_missing));
    const Walk w = ReadAll(l.b);
    // The record is found only if the reader steps over all T bytes, whatever the claimed string
    // count says.
    EXPECT_EQ(w.names, (std::vector<std::string>{"after"}));
    const char** s = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(GetMaterialLibraryStrings(l.b.data(), l.size(), &s, &n), kMatOk);
    EXPECT_EQ(n, kTable);
    EXPECT_STREQ(s[kTable - 1], "");
    FreeMaterialLibraryStrings(&s);
}
