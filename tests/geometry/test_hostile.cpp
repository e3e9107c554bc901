/*
 * Feeds damaged mesh streams and containers to the decoder and checks what is refused outright and
 * what is kept. Most streams come from one small valid strip, either with a single header byte or
 * word overwritten or with a different fourth entry, so a failure points at that one change. A bad
 * header or table must yield nothing, while a bad entry later on ends the decode but keeps the
 * faces already made. The container tests wrap the same strip and apply the same split to headers,
 * counts and lengths. Byte offsets in the cases are tied to the layout the writers produce, so a
 * change there moves them.
 */
#include "geometry_test_util.h"

#include "formats/geometry/geometry_container.h"
#include "tests/support/geometry_writer/container_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace geomtest;
using namespace vi::geom;
using vi::geomw::BuildStream;
using vi::geomw::CodeTable;
using vi::geomw::StreamHeader;

namespace {

// XYZ, one strip (L = 2): three fresh vertices, then `fourth` writes the fourth entry.
Bytes strip_with_fourth(const std::function<void(Script&)>& fourth, StreamHeader h = {},
                        uint32_t entries = 4) {
    h.fvf = 0x2;
    h.k = 2;
    // A capacity of 16 is taken as not chosen by the caller and becomes 8; another value, such as
    // the 3 used for the full-vertex cases, is kept.
    if (h.vertex_capacity == 16)
        h.vertex_capacity = 8;
    Script s;
    // The strip count takes 8 bits and the entry count 16. The entry count can be set apart from
    // the strip's real length, to make the two disagree.
    s.raw(1, 8);
    s.raw(entries, 16);
    for (int c = 0; c < 3; ++c)
        s.box(0, 255);
    s.words(0, 0, 0);
    // Length code 2 in two bits announces a strip of L + 2 = 4 entries, so the one written by
    // fourth is the last.
    s.raw(2, 2);
    s.fresh({0, 0, 0}, 8);
    s.fresh({1, 0, 0}, 8);
    s.fresh({0, 1, 0}, 8);
    fourth(s);
    // Tables follow the order of their flag bits: strip lengths first, then the ring table, which
    // is written only when flag 0x8 is set.
    std::vector<Bytes> tables{CodeTable::Raw(2).block()};
    if (h.table_flags & 0x8)
        tables.push_back(CodeTable::Raw(h.ring_bits).block());
    return BuildStream(h, tables, s.bits);
}

Bytes with_byte(Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
}
// Overwrites four bytes, low byte first, so at + 3 must lie inside b.
Bytes with_u32(Bytes b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
}

} // namespace

TEST(HostileMeshStream, HeaderAndTableRefusals) {
    // The mesh header is 38 bytes, the first table's length sits at 38 and its block starts at 42
    // with the tag. Both base streams must decode first, or the refusals below would prove
    // nothing.
    const Bytes good = strip_with_fourth([](Script& s) { s.fresh({1, 1, 0}, 8); });
    ASSERT_TRUE(decode(good).ok);
    Bytes textured = [] {
        StreamHeader h;
        // 0x102 is XYZ plus one texture set, so each vertex has five components: five ranges and
        // five values per fresh entry. The case with 0x302 claims three sets over the same data.
        h.fvf = 0x102;
        h.k = 1;
        Script s;
        s.raw(1, 8);
        s.raw(3, 16);
        for (int c = 0; c < 5; ++c)
            s.box(0, 1);
        s.words(0, 0, 0);
        s.raw(1, 1);
        for (int v = 0; v < 3; ++v)
            s.fresh({static_cast<uint32_t>(v), 1, 2, 3, 4}, 8);
        return BuildStream(h, {CodeTable::Raw(1).block()}, s.bits);
    }();
    ASSERT_TRUE(decode(textured).ok);
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"shorter than the header", Bytes(good.begin(), good.begin() + 37)},
        {"ring bits 0 (a ring of half an entry)", with_byte(good, 35, 0)},
        {"ring bits 18 (a ring beyond 16-bit vertex numbers)", with_byte(good, 35, 18)},
        {"position width 0", with_byte(good, 32, 0)},
        {"position width 33", with_byte(good, 32, 33)},
        {"texture width 0 with texture coordinates", with_byte(textured, 34, 0)},
        {"normal width 40", with_byte(good, 36, 40)},
        {"format XYZB1 (five floats into a four-float vertex)", with_u32(good, 8, 0x6)},
        {"format XYZRHW", with_u32(good, 8, 0x4)},
        {"three texture sets counted as one", with_u32(textured, 8, 0x302)},
        {"strip-count width 33", with_byte(good, 29, 33)},
        {"back-reference width 200", with_byte(good, 31, 200)},
        {"no strip-length table", with_u32(good, 4, 0)},
        {"table length past the stream", with_u32(good, 38, 0xFFFFFFF0u)},
        {"table reaching the last byte", Bytes(good.begin(), good.begin() + 38 + 4 + 6)},
        {"table block refused", with_byte(good, 42, 'X')},
        {"first pass cut", Bytes(good.begin(), good.begin() + 38 + 4 + 6 + 2)},
    };
    for (const auto& c : cases) {
        // The counter starts at 5, so a refused stream that had already counted a part, or stored
        // a record, would be noticed.
        const Decoded d = decode(c.stream, 2, 5);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_EQ(d.counter, 5u) << c.name;
        EXPECT_TRUE(d.records.empty()) << c.name;
    }
    uint32_t counter = 0;
    std::vector<SubsetRecord> records;
    // The stream itself is valid here; the null argument alone causes the refusal.
    EXPECT_FALSE(DecodeMeshStream(2, good.data(), good.size(), nullptr, counter, records));

    // Widths of groups the format does not have are not used (a blend width of 255 once shifted past 64
    // bits).
    EXPECT_TRUE(decode(with_byte(good, 33, 255)).ok);
    // Byte 34 is the texture width that refuses the textured stream when it is 0. This stream has
    // no texture coordinates, so even 200 passes.
    EXPECT_TRUE(decode(with_byte(good, 34, 200)).ok);
}

TEST(HostileMeshStream, BadEntriesEndTheDecodeKeepingEarlierFaces) {
    StreamHeader ring;
    ring.table_flags = 0x4 | 0x8;
    ring.ring_bits = 3;
    StreamHeader tight;
    // Three fresh vertices fill this capacity, so a fourth entry that creates a vertex, fresh or
    // copied, cannot fit.
    tight.vertex_capacity = 3;
    // Back-references count down from the next vertex number in 16 bits. After three vertices that
    // is 3, so 0 names vertex 3, 4 gives 3 - 4 = 65535 and 65535 gives 3 - 65535 = 4, none of
    // which exist. A copy takes its own slot first, so for it 1 names vertex 3, the slot being
    // filled.
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"back-reference 0 names the next, uncreated vertex",
         strip_with_fourth([](Script& s) { s.back(0, false); })},
        {"copy naming its own slot", strip_with_fourth([](Script& s) { s.back(1, true); })},
        {"back-reference wrapping below vertex 0", strip_with_fourth([](Script& s) { s.back(4, false); })},
        {"back-reference of 65535 wrapping to 4", strip_with_fourth([](Script& s) { s.back(65535, false); })},
        {"ring slot still empty", strip_with_fourth([](Script& s) { s.ring(3, 3); }, ring)},
        {"ring reference without a ring table", strip_with_fourth([](Script& s) { s.ring(1, 1); })},
        {"vertex beyond the capacity", strip_with_fourth(
                                           [](Script& s) {
                                               s.fresh({1, 1, 0}, 8);
                                           },
                                           tight)},
        {"copy beyond the capacity", strip_with_fourth([](Script& s) { s.back(2, true); }, tight)},
        {"stream ending inside the entry", strip_with_fourth([](Script& s) { s.bits.bit(0); })},
    };
    for (const auto& c : cases) {
        const Decoded d = decode(c.stream);
        // A bad entry is not a refusal: the decode reports success with the one face from the
        // first three entries, and the fourth leaves no vertex behind.
        ASSERT_TRUE(d.ok) << c.name;
        EXPECT_EQ(d.part.indices, faces({0, 1, 2})) << c.name;
        EXPECT_EQ(d.part.vertex_count, 3u) << c.name;
        EXPECT_EQ(d.counter, 1u) << c.name;
    }
}

TEST(HostileMeshStream, StripsMustFitAndReferToEarlierStrips) {
    // Entry count 3 for a strip of 4 entries: refused before any entry, so no face at all.
    EXPECT_FALSE(decode(strip_with_fourth([](Script& s) { s.fresh({1, 1, 0}, 8); }, {}, 3)).ok);

    // A second strip that is instanced from itself.
    StreamHeader h;
    h.fvf = 0x2;
    h.k = 1;
    Script s;
    s.raw(2, 8);
    // Six entries cover both strips of three, so the entry count is not what stops the second
    // strip.
    s.raw(6, 16);
    for (int c = 0; c < 3; ++c)
        s.box(0, 255);
    s.words(0, 0, 0);
    s.raw(1, 1);
    for (uint32_t v = 0; v < 3; ++v)
        s.fresh({v, 1, 0}, 8);
    // Length code 0 marks a strip instanced from an earlier one, whose number follows in 8 bits.
    s.raw(0, 1);
    s.raw(1, 8); // strip 1 names strip 1
    // Zero bits follow so that the stream does not end right at the reference.
    s.raw(0, 64);
    const Decoded d = decode(BuildStream(h, {CodeTable::Raw(1).block()}, s.bits));
    ASSERT_TRUE(d.ok);
    // The first strip's face survives the bad second strip.
    EXPECT_EQ(d.part.face_count(), 1u);
}

TEST(HostileMeshStream, HugeCountsStayCheap) {
    StreamHeader h;
    h.fvf = 0x2;
    h.table_flags = 0x2 | 0x4;
    // With reset values that cost no bits, the stream's length puts no bound on this count. A loop
    // that trusted it would run about four billion times.
    h.reset_count = 0xFFFFFFFFu;
    h.reset_width = 8;
    h.subsets = 0xFFFF;
    h.vertex_capacity = 0xFFFF;
    h.strip_width = 32;
    h.entry_width = 32;
    Script s;
    // All-ones words make the 32-bit strip and entry counts read as their largest value too.
    for (int i = 0; i < 64; ++i)
        s.raw(0xFFFFFFFFu, 32);
    // A one-leaf reset table: every reset value costs no bits.
    vi::geomw::BitWriter leaf;
    leaf.bit(0);
    leaf.put(3, 8);
    vi::geomw::ByteWriter zthf;
    zthf.tag("ZTHF");
    zthf.u8(1);
    zthf.u8(8);
    zthf.u16(8);
    zthf.u32(1);
    zthf.u32(0);
    zthf.append(leaf.bytes());
    const auto start = std::chrono::steady_clock::now();
    // The reset table belongs to flag 0x2, so it comes before the strip-length table of flag 0x4.
    const Decoded d = decode(BuildStream(h, {zthf.bytes(), CodeTable::Raw(1).block()}, s.bits));
    EXPECT_FALSE(d.ok);
    // A refusal alone is not enough, since a decoder that spins through the counts first would
    // also return false.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(HostileContainer, RefusedHeaders) {
    auto part = strip_with_fourth([](Script& s) { s.fresh({1, 1, 0}, 8); });
    vi::geomw::ContainerDesc e;
    e.parts = {part};
    const Bytes good = vi::geomw::WriteContainer(e);
    vi::geomw::ContainerDesc y = e;
    // Five bytes take the terminating zero along with the tag.
    std::memcpy(y.magic, "ZTGY", 5);
    const Bytes ztgy = vi::geomw::WriteContainer(y);
    const struct {
        const char* name;
        Bytes bytes;
        int32_t expected;
    } cases[] = {
        {"11 bytes", Bytes(good.begin(), good.begin() + 11), kGeomFail},
        {"other magic", with_byte(good, 3, 'Q'), kGeomFail},
        {"total size above the data", with_u32(good, 8, static_cast<uint32_t>(good.size() + 1)), kGeomFail},
        {"total size below the header", with_u32(ztgy, 8, 40), kGeomFail},
        {"ZTGY header past the data", with_u32(Bytes(ztgy.begin(), ztgy.begin() + 40), 8, 40), kGeomFail},
        {"well formed", good, kGeomOk},
    };
    for (const auto& c : cases) {
        GeometryContainer out;
        // A stale value, so that a refused read must be seen to reset it to 0.
        out.subset_count = 99;
        EXPECT_EQ(ReadGeometryContainer(2, c.bytes.data(), c.bytes.size(), out), c.expected) << c.name;
        if (c.expected != kGeomOk) {
            EXPECT_TRUE(out.parts.empty()) << c.name;
            EXPECT_EQ(out.subset_count, 0u) << c.name;
        }
    }
    GeometryContainer out;
    // Null data is reported as an invalid argument, distinct from the plain failure given for bad
    // content.
    EXPECT_EQ(ReadGeometryContainer(2, nullptr, 100, out), kGeomInvalidArg);
}

TEST(HostileContainer, CountsAndLengthsBeyondTheData) {
    auto part = strip_with_fourth([](Script& s) { s.fresh({1, 1, 0}, 8); });
    vi::geomw::ContainerDesc y;
    std::memcpy(y.magic, "ZTGY", 5);
    y.parts = {part};
    // One light point is seven floats, 28 bytes. After the 64-byte header this puts the part's
    // length at 92 and its stream at 96.
    y.light_points = {{{1, 2, 3}, {1, 1, 1, 1}}};
    const Bytes ztgy = vi::geomw::WriteContainer(y);
    // Light-point count 0xFFFFFFFF: the whole records that fit are kept, no part follows.
    GeometryContainer a;
    const Bytes points = with_u32(ztgy, 20, 0xFFFFFFFFu);
    EXPECT_EQ(ReadGeometryContainer(2, points.data(), points.size(), a), kGeomOk);
    // The division rounds down: the part's own bytes are read as further light points until less
    // than 28 remain.
    EXPECT_EQ(a.light_points.size(), (ztgy.size() - 64) / 28);
    EXPECT_TRUE(a.parts.empty());
    // Part count 0xFFFFFFFF with one part.
    GeometryContainer b;
    // The loop over parts ends with the data, not with the count, so one part comes back.
    const Bytes many = with_u32(ztgy, 4, 0xFFFFFFFFu);
    EXPECT_EQ(ReadGeometryContainer(2, many.data(), many.size(), b), kGeomOk);
    EXPECT_EQ(b.parts.size(), 1u);
    // A part length past the end: that part is decoded from what there is, then the loop ends.
    GeometryContainer c;
    const Bytes longer = with_u32(ztgy, 64 + 28, 0x7FFFFFFF);
    EXPECT_EQ(ReadGeometryContainer(2, longer.data(), longer.size(), c), kGeomOk);
    EXPECT_EQ(c.parts.size(), 1u);
    // A total size that cuts the part short bounds it.
    GeometryContainer d;
    // Leaves 38 bytes for the part, exactly its mesh header and no table. The part is refused, yet
    // the container read still succeeds.
    const Bytes cut = with_u32(ztgy, 8, static_cast<uint32_t>(64 + 28 + 4 + 38));
    EXPECT_EQ(ReadGeometryContainer(2, cut.data(), cut.size(), d), kGeomOk);
    EXPECT_TRUE(d.parts.empty());
}
