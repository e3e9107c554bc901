#include "geometry_test_util.h"

#include "formats/geometry/geometry_container.h"
#include "tests/support/geometry_writer/container_writer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace geomtest;
using namespace vi::geometry;
using vi::geomw::BuildStream;
using vi::geomw::CodeTable;
using vi::geomw::StreamHeader;

namespace {

// XYZ, one strip (L = 2): three fresh vertices, then `fourth` writes the fourth entry.
Bytes strip_with_fourth(const std::function<void(Script&)>& fourth, StreamHeader h = {},
                        uint32_t entries = 4) {
    h.fvf = 0x2;
    h.k = 2;
    if (h.vertex_capacity == 16)
        h.vertex_capacity = 8;
    Script s;
    s.raw(1, 8);
    s.raw(entries, 16);
    for (int c = 0; c < 3; ++c)
        s.box(0, 255);
    s.words(0, 0, 0);
    s.raw(2, 2);
    s.fresh({0, 0, 0}, 8);
    s.fresh({1, 0, 0}, 8);
    s.fresh({0, 1, 0}, 8);
    fourth(s);
    std::vector<Bytes> tables{CodeTable::Raw(2).block()};
    if (h.table_flags & 0x8)
        tables.push_back(CodeTable::Raw(h.ring_bits).block());
    return BuildStream(h, tables, s.bits);
}

// A ZTHF block whose tree is one leaf.
Bytes one_leaf_table(uint8_t e, uint16_t d, uint32_t symbol, uint32_t escape) {
    vi::geomw::BitWriter leaf;
    leaf.bit(0);
    leaf.put(symbol, e);
    vi::geomw::ByteWriter w;
    w.tag("ZTHF");
    w.u8(1);
    w.u8(e);
    w.u16(d);
    w.u32(1);
    w.u32(escape);
    w.append(leaf.bytes());
    return w.take();
}

Bytes with_byte(Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
}
Bytes with_u32(Bytes b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
}

} // namespace

TEST(HostileMeshStream, HeaderAndTableRefusals) {
    const Bytes good = strip_with_fourth([](Script& s) { s.fresh({1, 1, 0}, 8); });
    ASSERT_TRUE(decode(good).ok);
    Bytes textured = [] {
        StreamHeader h;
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
    // A ring table of 65535-bit values with a one-leaf tree: every value would cost 65535 symbol decodes
    // of no bits.
    StreamHeader ring;
    ring.table_flags = 0x4 | 0x8;
    ring.ring_bits = 2;
    const Bytes wide_ring =
        BuildStream(ring, {CodeTable::Raw(2).block(), one_leaf_table(1, 0xFFFF, 1, 0)}, {});
    using F = GeometryFault;
    const struct {
        const char* name;
        Bytes stream;
        F fault;
        F table_fault = F::none;
    } cases[] = {
        {"shorter than the header", Bytes(good.begin(), good.begin() + 37), F::stream_too_short},
        {"version 3", with_u32(good, 0, 3), F::stream_version},
        {"ring bits 0 (a ring of half an entry)", with_byte(good, 35, 0), F::ring_bits},
        {"ring bits 18 (a ring beyond 16-bit vertex numbers)", with_byte(good, 35, 18), F::ring_bits},
        {"position width 0", with_byte(good, 32, 0), F::quantisation_width},
        {"position width 33", with_byte(good, 32, 33), F::quantisation_width},
        {"texture width 0 with texture coordinates", with_byte(textured, 34, 0), F::quantisation_width},
        {"normal width 40", with_byte(good, 36, 40), F::field_width},
        {"format XYZB1 (four position floats, three in the vertex)", with_u32(good, 8, 0x6),
         F::vertex_format},
        {"nine texture sets", with_u32(textured, 8, 0x902), F::vertex_format},
        {"reserved format bit", with_u32(good, 8, 0x2002), F::vertex_format},
        {"strip-count width 33", with_byte(good, 29, 33), F::field_width},
        {"back-reference width 200", with_byte(good, 31, 200), F::field_width},
        {"no strip-length table", with_u32(good, 4, 0), F::strip_table_missing},
        {"table length word cut", Bytes(good.begin(), good.begin() + 38 + 3), F::table_beyond_stream},
        {"table length past the stream", with_u32(good, 38, 0xFFFFFFF0u), F::table_beyond_stream},
        {"table reaching the last byte", Bytes(good.begin(), good.begin() + 38 + 4 + 6),
         F::table_beyond_stream},
        {"table block refused", with_byte(good, 42, 'X'), F::table_refused, F::table_magic},
        {"value width above 32", wide_ring, F::table_refused, F::table_value_width},
        {"first pass cut", Bytes(good.begin(), good.begin() + 38 + 4 + 6 + 2), F::counts_truncated},
    };
    for (const auto& c : cases) {
        const Decoded d = decode(c.stream, 2, 5);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_EQ(d.report.fault, c.fault) << c.name << ": " << GeometryFaultName(d.report.fault);
        EXPECT_EQ(d.report.table_fault, c.table_fault) << c.name;
        EXPECT_EQ(d.counter, 5u) << c.name;
        EXPECT_TRUE(d.records.empty()) << c.name;
    }
    // One byte more than the block keeps it before the last byte.
    EXPECT_TRUE(decode(Bytes(good.begin(), good.begin() + 38 + 4 + 6 + 1)).report.fault !=
                F::table_beyond_stream);
    uint32_t counter = 0;
    std::vector<SubsetRecord> records;
    EXPECT_FALSE(DecodeMeshStream(2, good.data(), good.size(), nullptr, counter, records));

    // Widths of groups the format does not have are not used (a blend width of 255 once shifted past 64
    // bits).
    EXPECT_TRUE(decode(with_byte(good, 33, 255)).ok);
    EXPECT_TRUE(decode(with_byte(good, 34, 200)).ok);
}

TEST(HostileMeshStream, BadEntriesEndTheDecodeKeepingEarlierFaces) {
    StreamHeader ring;
    ring.table_flags = 0x4 | 0x8;
    ring.ring_bits = 3;
    StreamHeader tight;
    tight.vertex_capacity = 3;
    using F = GeometryFault;
    const struct {
        const char* name;
        Bytes stream;
        F fault;
    } cases[] = {
        {"back-reference 0 names the next, uncreated vertex",
         strip_with_fourth([](Script& s) { s.back(0, false); }), F::reference_not_created},
        {"copy naming its own slot", strip_with_fourth([](Script& s) { s.back(1, true); }),
         F::reference_not_created},
        {"back-reference wrapping below vertex 0", strip_with_fourth([](Script& s) { s.back(4, false); }),
         F::reference_not_created},
        {"back-reference of 65535 wrapping to 4", strip_with_fourth([](Script& s) { s.back(65535, false); }),
         F::reference_not_created},
        {"ring slot still empty", strip_with_fourth([](Script& s) { s.ring(3, 3); }, ring),
         F::reference_not_created},
        {"ring reference without a ring table", strip_with_fourth([](Script& s) { s.ring(1, 1); }),
         F::ring_table_missing},
        {"vertex beyond the capacity",
         strip_with_fourth(
             [](Script& s) {
                 s.fresh({1, 1, 0}, 8);
             },
             tight),
         F::vertex_capacity},
        {"copy beyond the capacity", strip_with_fourth([](Script& s) { s.back(2, true); }, tight),
         F::vertex_capacity},
        {"stream ending inside the entry", strip_with_fourth([](Script& s) { s.bits.bit(0); }),
         F::bits_ended},
    };
    for (const auto& c : cases) {
        const Decoded d = decode(c.stream);
        ASSERT_TRUE(d.ok) << c.name;
        EXPECT_EQ(d.report.fault, c.fault) << c.name << ": " << GeometryFaultName(d.report.fault);
        EXPECT_EQ(d.part.indices, faces({0, 1, 2})) << c.name;
        EXPECT_EQ(d.part.vertex_count, 3u) << c.name;
        EXPECT_EQ(d.counter, 1u) << c.name;
    }
}

TEST(HostileMeshStream, StripsMustFitAndReferToEarlierStrips) {
    // Entry count 3 for a strip of 4 entries: refused before any entry, so no face at all.
    const Decoded over = decode(strip_with_fourth([](Script& s) { s.fresh({1, 1, 0}, 8); }, {}, 3));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.report.fault, GeometryFault::strips_overrun_entries);

    // A second strip that is instanced from itself.
    StreamHeader h;
    h.fvf = 0x2;
    h.k = 1;
    Script s;
    s.raw(2, 8);
    s.raw(6, 16);
    for (int c = 0; c < 3; ++c)
        s.box(0, 255);
    s.words(0, 0, 0);
    s.raw(1, 1);
    for (uint32_t v = 0; v < 3; ++v)
        s.fresh({v, 1, 0}, 8);
    s.raw(0, 1);
    s.raw(1, 8); // strip 1 names strip 1
    s.raw(0, 64);
    const Decoded d = decode(BuildStream(h, {CodeTable::Raw(1).block()}, s.bits));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.part.face_count(), 1u);
    EXPECT_EQ(d.report.fault, GeometryFault::strip_reference);
}

TEST(HostileMeshStream, HugeCountsStayCheap) {
    StreamHeader h;
    h.fvf = 0x2;
    h.table_flags = 0x2 | 0x4;
    h.reset_count = 0xFFFFFFFFu;
    h.reset_width = 8;
    h.subsets = 0xFFFF;
    h.vertex_capacity = 0xFFFF;
    h.strip_width = 32;
    h.entry_width = 32;
    Script s;
    for (int i = 0; i < 64; ++i)
        s.raw(0xFFFFFFFFu, 32);
    // A one-leaf reset table: every reset value costs no bits, so one is read for all of them.
    const Decoded d = decode(BuildStream(h, {one_leaf_table(8, 8, 3, 0), CodeTable::Raw(1).block()}, s.bits));
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.report.fault, GeometryFault::counts_truncated);
    EXPECT_EQ(d.report.values, 1u);
    EXPECT_EQ(d.report.symbol_walks, 0u);
}

// One strip of `entries` entries: three fresh vertices, then ring references of no bits that cycle over
// them (a one-leaf ring table of value 2 in a ring of 4), each making a face.
Bytes ring_cycle(uint32_t entries, const Bytes& ring_table) {
    StreamHeader h;
    h.fvf = 0x2;
    h.table_flags = 0x4 | 0x8;
    h.k = entries - 2;
    h.strip_width = 1;
    h.entry_width = 32;
    h.ring_bits = 3;
    h.vertex_capacity = 3;
    Script s;
    s.raw(1, 1);
    s.raw(entries, 32);
    for (int c = 0; c < 3; ++c)
        s.box(0, 255);
    s.words(0, 0, 0);
    s.raw(entries - 2, vi::geometry::BitsFor(entries - 2));
    s.fresh({0, 0, 0}, 8);
    s.fresh({1, 0, 0}, 8);
    s.fresh({0, 1, 0}, 8);
    for (uint32_t k = 3; k < entries; ++k)
        s.ring(0, 0);
    return BuildStream(h, {CodeTable::Raw(vi::geometry::BitsFor(entries - 2)).block(), ring_table}, s.bits);
}

TEST(HostileMeshStream, OneLeafTablesGiveTheirValueWithoutSymbolDecodes) {
    // Symbol 2 of two bits: 3-bit values of two symbols, and 32-bit values of 16 symbols (0xAAAAAAAA), none
    // of which costs a bit; the ring keeps the low three bits, 2.
    const Decoded d = decode(ring_cycle(4000, one_leaf_table(2, 3, 2, 0)));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.report.fault, GeometryFault::none);
    EXPECT_EQ(d.part.face_count(), 3998u);
    // Ring value 0 names the newest entry: the same vertex again, no face after the first.
    const Decoded same = decode(ring_cycle(4000, one_leaf_table(3, 3, 0, 7)));
    ASSERT_TRUE(same.ok);
    EXPECT_EQ(same.part.face_count(), 1u);
    const Decoded wide = decode(ring_cycle(4000, one_leaf_table(2, 32, 2, 0)));
    ASSERT_TRUE(wide.ok);
    EXPECT_EQ(wide.part.indices, d.part.indices);
    for (const Decoded* r : {&d, &same, &wide}) {
        EXPECT_LE(r->report.symbol_walks, r->report.bits_read);
        EXPECT_LE(r->report.values, r->report.bits_read);
    }
}

TEST(HostileMeshStream, FacesStopAtThePartLimitBeforeTheirArraysGrowPastIt) {
    // Two bits a face: 2^21 entries would make twice the limit.
    const Decoded d = decode(ring_cycle(uint32_t{1} << 21, one_leaf_table(3, 3, 2, 7)));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.report.fault, GeometryFault::face_limit);
    EXPECT_EQ(d.part.face_count(), kMaxMeshPartFaces);
    EXPECT_LE(d.report.face_slots, kMaxMeshPartFaces);
    EXPECT_EQ(d.part.vertex_count, 3u);
    EXPECT_EQ(d.counter, 1u);
}

TEST(HostileContainer, RefusedHeaders) {
    auto part = strip_with_fourth([](Script& s) { s.fresh({1, 1, 0}, 8); });
    vi::geomw::ContainerDesc e;
    e.parts = {part};
    const Bytes good = vi::geomw::WriteContainer(e);
    vi::geomw::ContainerDesc y = e;
    std::memcpy(y.magic, "ZTGY", 5);
    const Bytes ztgy = vi::geomw::WriteContainer(y);
    using F = GeometryFault;
    const struct {
        const char* name;
        Bytes bytes;
        int32_t expected;
        F fault;
    } cases[] = {
        {"11 bytes", Bytes(good.begin(), good.begin() + 11), kGeomFail, F::container_too_short},
        {"other magic", with_byte(good, 3, 'Q'), kGeomFail, F::container_magic},
        {"total size above the data", with_u32(good, 8, static_cast<uint32_t>(good.size() + 1)), kGeomFail,
         F::container_total_size},
        {"total size below the header", with_u32(ztgy, 8, 40), kGeomFail, F::container_header_truncated},
        {"ZTGY header past the data", with_u32(Bytes(ztgy.begin(), ztgy.begin() + 40), 8, 40), kGeomFail,
         F::container_header_truncated},
        {"ZTGE header alone", with_u32(Bytes(good.begin(), good.begin() + 12), 8, 12), kGeomOk, F::none},
        {"well formed", good, kGeomOk, F::none},
    };
    for (const auto& c : cases) {
        GeometryContainer out;
        out.subset_count = 99;
        EXPECT_EQ(ReadGeometryContainer(2, c.bytes.data(), c.bytes.size(), out), c.expected) << c.name;
        EXPECT_EQ(out.fault, c.fault) << c.name << ": " << GeometryFaultName(out.fault);
        if (c.expected != kGeomOk) {
            EXPECT_TRUE(out.parts.empty()) << c.name;
            EXPECT_EQ(out.subset_count, 0u) << c.name;
        }
    }
    GeometryContainer out;
    EXPECT_EQ(ReadGeometryContainer(2, nullptr, 100, out), kGeomInvalidArg);
}

TEST(HostileContainer, CountsAndLengthsBeyondTheData) {
    auto part = strip_with_fourth([](Script& s) { s.fresh({1, 1, 0}, 8); });
    vi::geomw::ContainerDesc y;
    std::memcpy(y.magic, "ZTGY", 5);
    y.parts = {part};
    y.light_points = {{{1, 2, 3}, {1, 1, 1, 1}}};
    const Bytes ztgy = vi::geomw::WriteContainer(y);
    // Light-point count 0xFFFFFFFF: the whole records that fit are kept, no part follows.
    GeometryContainer a;
    const Bytes points = with_u32(ztgy, 20, 0xFFFFFFFFu);
    EXPECT_EQ(ReadGeometryContainer(2, points.data(), points.size(), a), kGeomOk);
    EXPECT_EQ(a.light_points.size(), (ztgy.size() - 64) / 28);
    EXPECT_TRUE(a.parts.empty());
    // Part count 0xFFFFFFFF with one part.
    GeometryContainer b;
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
    const Bytes cut = with_u32(ztgy, 8, static_cast<uint32_t>(64 + 28 + 4 + 38));
    EXPECT_EQ(ReadGeometryContainer(2, cut.data(), cut.size(), d), kGeomOk);
    EXPECT_TRUE(d.parts.empty());
}

TEST(HostileContainer, PartsStayInsideTheContainersTotalSize) {
    const Bytes a = strip_with_fourth([](Script& s) { s.fresh({1, 1, 0}, 8); });
    const Bytes b = strip_with_fourth([](Script& s) { s.fresh({0, 1, 1}, 8); });
    auto container = [](std::vector<Bytes> parts, int64_t count) {
        vi::geomw::ContainerDesc e;
        e.parts = std::move(parts);
        e.part_count = count;
        return vi::geomw::WriteContainer(e);
    };
    auto parts_of = [](const Bytes& bytes) {
        GeometryContainer out;
        EXPECT_EQ(ReadGeometryContainer(2, bytes.data(), bytes.size(), out), kGeomOk);
        return out;
    };
    // Two parts filling the container to its last byte, a part count of five: the walk ends at the end.
    EXPECT_EQ(parts_of(container({a, b}, 5)).parts.size(), 2u);
    // A third, well-formed part after the total size is not part of the container.
    Bytes beyond = container({a, b}, 3);
    const Bytes third = container({a}, -1);
    beyond.insert(beyond.end(), third.begin() + 12, third.end());
    EXPECT_EQ(parts_of(beyond).parts.size(), 2u);
    // The second part's length runs past the container: it is decoded from what there is.
    Bytes past = container({a, b}, 2);
    const size_t second = 12 + 4 + a.size();
    past = with_u32(past, second, static_cast<uint32_t>(b.size() + 1000));
    const GeometryContainer p = parts_of(past);
    EXPECT_EQ(p.parts.size(), 2u);
    EXPECT_TRUE(p.notices.empty());
    // A length word cut by the total size ends the walk.
    Bytes cut = container({a, b}, 2);
    cut = with_u32(cut, 8, static_cast<uint32_t>(second + 3));
    EXPECT_EQ(parts_of(cut).parts.size(), 1u);
}

TEST(HostileContainer, NoticesSayWhichPartEndedTheWalkAndWhy) {
    const Bytes a = strip_with_fourth([](Script& s) { s.fresh({1, 1, 0}, 8); });
    const Bytes cut_short = strip_with_fourth([](Script& s) { s.back(0, false); });
    const Bytes refused = with_byte(a, 35, 0); // ring bits 0
    vi::geomw::ContainerDesc e;
    e.parts = {a, cut_short, refused, a};
    const Bytes bytes = vi::geomw::WriteContainer(e);
    GeometryContainer out;
    ASSERT_EQ(ReadGeometryContainer(2, bytes.data(), bytes.size(), out), kGeomOk);
    EXPECT_EQ(out.parts.size(), 2u);
    ASSERT_EQ(out.notices.size(), 2u);
    EXPECT_EQ(out.notices[0].fault, GeometryFault::reference_not_created);
    EXPECT_EQ(out.notices[0].part, 1u);
    EXPECT_TRUE(out.notices[0].kept);
    EXPECT_EQ(out.notices[1].fault, GeometryFault::ring_bits);
    EXPECT_EQ(out.notices[1].part, 2u);
    EXPECT_EQ(out.notices[1].offset, 12 + 2 * 4 + a.size() + cut_short.size());
    EXPECT_FALSE(out.notices[1].kept);
}
