#include "geometry_test_util.h"

#include "formats/geometry/vertex_layout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace geomtest;
using namespace vi::geometry;
using vi::geomw::BuildStream;
using vi::geomw::CodeTable;
using vi::geomw::StreamHeader;

namespace {

// 8-bit codes in the box [0, 255] give u * 255 * float(1/255) rounded to a float: one unit in the last
// place above u for most u (a double reciprocal would give u exactly).
float q8(uint32_t u) {
    switch (u) {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return 2.0f;
    case 10:
        return std::nextafter(10.0f, 11.0f);
    case 20:
        return std::nextafter(20.0f, 21.0f);
    }
    ADD_FAILURE() << "no worked value for " << u;
    return 0;
}

void position_box(Script& s) {
    for (int c = 0; c < 3; ++c)
        s.box(0, 255);
}

// XYZ|TEX1, one strip of four fresh vertices, words {5, none, 7}.
Bytes four_vertex_strip(uint32_t version) {
    StreamHeader h;
    h.version = version;
    h.fvf = 0x102;
    h.k = 2;
    h.vertex_capacity = 4;
    Script s;
    s.raw(1, 8);  // strips
    s.raw(4, 16); // entries
    position_box(s);
    s.box(0, 1);
    s.box(0, 1);
    if (version >= 2)
        s.words(5, 0xFFFF, 7);
    s.raw(2, 2); // L
    s.fresh({10, 20, 0, 0, 255}, 8);
    s.fresh({1, 2, 0, 255, 0}, 8);
    s.fresh({0, 1, 2, 0, 0}, 8);
    s.fresh({2, 0, 1, 255, 255}, 8);
    return BuildStream(h, {CodeTable::Raw(2).block()}, s.bits);
}

} // namespace

TEST(MeshStream, FreshVerticesFacesAndWords) {
    const Decoded d = decode(four_vertex_strip(2), 2, 3);
    ASSERT_TRUE(d.ok);
    const auto& p = d.part;
    EXPECT_EQ(p.fvf, 0x102u);
    EXPECT_EQ(p.vertex_stride, 20u);
    ASSERT_EQ(p.vertex_count, 4u);
    EXPECT_EQ(vf(p, 0, 0), q8(10));
    EXPECT_EQ(vf(p, 0, 1), q8(20));
    EXPECT_EQ(vf(p, 0, 2), 0.0f);
    EXPECT_EQ(vf(p, 0, 4), 1.0f); // 255 * float(1/255) rounds to 1
    EXPECT_EQ(vf(p, 3, 0), 2.0f);
    EXPECT_EQ(vf(p, 3, 2), 1.0f);
    // Even k: (k-2, k-1, k); odd k: (k-1, k-2, k).
    EXPECT_EQ(p.indices, faces({0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(p.attributes, (std::vector<uint32_t>{3, 3}));
    EXPECT_FALSE(p.carries_normals);
    EXPECT_EQ(d.counter, 4u);
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].a, 5);
    EXPECT_EQ(d.records[0].b, -1);
    EXPECT_EQ(d.records[0].c, 7);
}

TEST(MeshStream, Versions) {
    const Decoded v1 = decode(four_vertex_strip(1));
    ASSERT_TRUE(v1.ok);
    EXPECT_EQ(v1.records[0].a, -1);
    EXPECT_EQ(v1.records[0].b, -1);
    EXPECT_EQ(v1.records[0].c, -1);
    EXPECT_EQ(v1.part.indices, faces({0, 1, 2, 2, 1, 3}));
    EXPECT_FALSE(decode(four_vertex_strip(3), 3).ok);
    EXPECT_FALSE(decode(four_vertex_strip(2), 1).ok);
    EXPECT_FALSE(decode(four_vertex_strip(0)).ok);
}

TEST(MeshStream, PredictionAndResets) {
    // XYZ, box [0, 255]: the step is float(255 * float(1/255)) = 1, so a residual r moves a component by 2r.
    StreamHeader h;
    h.fvf = 0x2;
    h.table_flags = 0x2 | 0x4 | 0x10;
    h.k = 2;
    h.reset_count = 1;
    h.reset_width = 4;
    h.vertex_capacity = 4;
    Script s;
    s.raw(1, 4); // a reset after one predicted vertex
    s.raw(1, 8);
    s.raw(4, 16);
    position_box(s);
    s.words(0, 0, 0);
    s.raw(2, 2);
    s.fresh({2, 1, 0}, 8);    // k = 0: absolute (2, 1, 0)
    s.fresh({3, 0xFE, 0}, 8); // k = 1: prediction (2, 1, 0), residual (3, -2, 0): (8, -3, 0)
    s.fresh({0, 0, 0}, 8);    // k = 2: the reset is due: absolute (0, 0, 0)
    s.fresh({1, 1, 1}, 8);    // k = 3, odd: (v1 - v0) + v2 = (6, -4, 0), residual: (8, -2, 2)
    const Decoded d = decode(BuildStream(
        h, {CodeTable::Raw(4).block(), CodeTable::Raw(2).block(), CodeTable::Raw(8).block()}, s.bits));
    ASSERT_TRUE(d.ok);
    const float expected[4][3] = {{2, 1, 0}, {8, -3, 0}, {0, 0, 0}, {8, -2, 2}};
    for (uint32_t v = 0; v < 4; ++v)
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(vf(d.part, v, c), expected[v][c]) << v << "," << c;

    // Even parity at k = 2 without a reset: (v1 - v0) + v0 plus the residual.
    StreamHeader h2 = h;
    h2.table_flags = 0x4 | 0x10;
    h2.reset_count = 0;
    h2.k = 1;
    h2.vertex_capacity = 3;
    Script t;
    t.raw(1, 8);
    t.raw(3, 16);
    position_box(t);
    t.words(0, 0, 0);
    t.raw(1, 1);
    t.fresh({2, 1, 0}, 8);
    t.fresh({3, 0xFE, 0}, 8);
    t.fresh({0xFF, 5, 1}, 8); // prediction (8, -3, 0), residual (-1, 5, 1): (6, 7, 2)
    const Decoded e = decode(BuildStream(h2, {CodeTable::Raw(1).block(), CodeTable::Raw(8).block()}, t.bits));
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(vf(e.part, 2, 0), 6.0f);
    EXPECT_EQ(vf(e.part, 2, 1), 7.0f);
    EXPECT_EQ(vf(e.part, 2, 2), 2.0f);
}

TEST(MeshStream, RingBackReferencesAndCopies) {
    // Ring of 4 (R = 3); the first push goes to slot 1.
    StreamHeader h;
    h.fvf = 0x2;
    h.table_flags = 0x4 | 0x8;
    h.k = 4;
    h.ring_bits = 3;
    h.vertex_capacity = 5;
    Script s;
    s.raw(1, 8);
    s.raw(6, 16);
    position_box(s);
    s.words(0, 0, 0);
    s.raw(4, 3);
    s.fresh({0, 0, 0}, 8); // v0 in slot 1
    s.fresh({1, 0, 0}, 8); // v1 in slot 2
    s.fresh({0, 1, 0}, 8); // v2 in slot 3
    s.ring(2, 3);          // slot 3 - 2 = 1: v0, pushed to slot 0
    s.back(3, true);       // the counter is 4 at once; 4 - 3 = v1, copied to v3; v1 pushed to slot 1
    s.ring(4 | 1, 3);      // copy bit; slot 1 - 1 = 0: v0, copied to v4
    const Decoded d = decode(BuildStream(h, {CodeTable::Raw(3).block(), CodeTable::Raw(3).block()}, s.bits));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.part.vertex_count, 5u);
    EXPECT_EQ(vf(d.part, 3, 0), 1.0f);
    EXPECT_EQ(vf(d.part, 4, 0), 0.0f);
    EXPECT_EQ(d.part.indices, faces({0, 1, 2, 2, 1, 0, 2, 0, 3, 3, 0, 4}));
}

TEST(MeshStream, RepeatedVertexMakesNoFace) {
    StreamHeader h;
    h.fvf = 0x2;
    h.k = 4;
    h.vertex_capacity = 5;
    Script s;
    s.raw(1, 8);
    s.raw(6, 16);
    position_box(s);
    s.words(0, 0, 0);
    s.raw(4, 3);
    s.fresh({0, 0, 0}, 8);
    s.fresh({1, 0, 0}, 8);
    s.fresh({0, 1, 0}, 8);
    s.back(1, false); // 3 - 1: v2 again
    s.fresh({1, 1, 0}, 8);
    s.fresh({2, 1, 0}, 8);
    const Decoded d = decode(BuildStream(h, {CodeTable::Raw(3).block()}, s.bits));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.part.indices, faces({0, 1, 2, 3, 2, 4}));
}

TEST(MeshStream, InstancedStripRepeatsShapeUnderTransform) {
    // XYZ|NORMAL with a normal table present (normals carried); no position table, nothing predicted.
    StreamHeader h;
    h.fvf = 0x12;
    h.table_flags = 0x4 | 0x200;
    h.k = 1;
    h.qn = 8;
    h.vertex_capacity = 6;
    Script s;
    s.raw(2, 8);
    s.raw(6, 16);
    position_box(s);
    for (int c = 0; c < 3; ++c)
        s.box(0, 1);
    s.words(0, 0, 0);
    s.raw(1, 1);
    s.fresh({0, 0, 0, 0, 0, 255}, 8);
    s.fresh({2, 0, 0, 0, 0, 255}, 8);
    s.fresh({0, 2, 0, 255, 0, 0}, 8);
    s.raw(0, 1); // instanced
    s.raw(0, 8); // of strip 0
    // Rows (0, 1, 0) and (-1, 0, 0): a quarter turn about z; no translation; scale 2.
    s.raw(0, 14);
    s.raw(8191, 14);
    s.raw(16384 - 8191, 14);
    s.raw(0, 14);
    s.raw(0, 8);
    s.raw(0, 8);
    s.raw(0, 8);
    s.raw(0, 1);
    s.raw(0, 1);
    s.raw(1, 1);
    s.bits.f32(2.0f);
    for (int i = 0; i < 3; ++i)
        s.raw(0, 1); // fresh entries copy those of strip 0
    const Decoded d = decode(BuildStream(h, {CodeTable::Raw(1).block(), CodeTable::Raw(8).block()}, s.bits));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.part.vertex_count, 6u);
    EXPECT_TRUE(d.part.carries_normals);
    const float expected[3][3] = {{0, 0, 0}, {0, 4, 0}, {-4, 0, 0}};
    for (unsigned v = 0; v < 3; ++v)
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(vf(d.part, 3 + v, c), expected[v][c]) << v << "," << c;
    // Normals are copied unchanged.
    EXPECT_EQ(vf(d.part, 5, 3), 1.0f);
    EXPECT_EQ(vf(d.part, 5, 5), 0.0f);
    EXPECT_EQ(vf(d.part, 3, 5), 1.0f);
    EXPECT_EQ(d.part.indices, faces({0, 1, 2, 3, 4, 5}));
}

namespace {

// Subsets of one strip each; subset 1 without texture coordinates; a third whose strip repeats a vertex.
Bytes three_subsets(bool third) {
    const int count = third ? 3 : 2;
    StreamHeader h;
    h.fvf = 0x102;
    h.table_flags = 0x1 | 0x4;
    h.k = 1;
    h.subsets = static_cast<uint16_t>(count);
    h.vertex_capacity = 9;
    Script s;
    for (int i = 0; i < count; ++i) {
        s.raw(1, 8);
        s.raw(3, 16);
        s.raw(i == 1 ? 1 : 0, 1);
    }
    for (int sub = 0; sub < count; ++sub) {
        position_box(s);
        if (sub != 1) {
            s.box(0, 1);
            s.box(0, 1);
        }
        s.words(static_cast<uint16_t>(10 + sub), 0, 0);
        s.raw(1, 1);
        const unsigned tex = sub == 1 ? 0 : 2;
        auto vtx = [&](uint32_t x, uint32_t y) {
            s.bits.bit(0);
            s.raw(x, 8);
            s.raw(y, 8);
            s.raw(0, 8);
            for (unsigned t = 0; t < tex; ++t)
                s.raw(255, 8);
        };
        vtx(0, 0);
        vtx(1, 0);
        if (sub == 2)
            s.back(1, false); // repeats the previous vertex
        else
            vtx(0, 1);
    }
    return BuildStream(h, {CodeTable::Raw(1).block()}, s.bits);
}

} // namespace

TEST(MeshStream, SubsetWithoutTextureCoordinates) {
    const Decoded d = decode(three_subsets(false), 2, 7);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.part.vertex_count, 6u);
    EXPECT_EQ(vf(d.part, 0, 3), 1.0f);
    EXPECT_EQ(vf(d.part, 4, 3), 0.0f);
    EXPECT_EQ(vf(d.part, 4, 4), 0.0f);
    EXPECT_EQ(vf(d.part, 4, 0), 1.0f); // no texture box was read before its strip
    EXPECT_EQ(d.part.attributes, (std::vector<uint32_t>{7, 8}));
    ASSERT_EQ(d.part.subsets.size(), 2u);
    EXPECT_EQ(d.part.subsets[1].id, 8u);
    EXPECT_EQ(d.part.subsets[1].first_face, 1u);
}

TEST(MeshStream, TrailingSubsetWithoutFacesTakesNoNumber) {
    const Decoded d = decode(three_subsets(true));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.counter, 2u);
    ASSERT_EQ(d.records.size(), 2u); // records stay in step with the subset numbers
    EXPECT_EQ(d.records[1].a, 11);
    EXPECT_EQ(d.part.subsets.size(), 2u);
}

TEST(MeshStream, StreamCutInTheSecondSubsetKeepsWhatWasDecoded) {
    const Bytes full = three_subsets(false);
    // Drop the pad byte and 32 bits: the end of subset 1's last vertex.
    const Bytes cut(full.begin(), full.end() - 5);
    const Decoded d = decode(cut);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.part.attributes, (std::vector<uint32_t>{0}));
    EXPECT_EQ(d.counter, 1u);
    EXPECT_EQ(d.records.size(), 1u);
    // Cut before the first face: nothing built, nothing counted.
    const Bytes early(full.begin(), full.begin() + 60);
    const Decoded none = decode(early);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.counter, 0u);
    EXPECT_TRUE(none.records.empty());
}

TEST(VertexLayout, CodedGroupsAndWhereTheyLand) {
    // Offsets in floats of the first position, blend, normal and texture component (-1: none coded).
    struct Case {
        uint32_t fvf;
        unsigned qn;
        unsigned position, blend, normal, texture;
        uint32_t size; // Direct3D's vertex, 0: refused
        int blend_at, normal_at, texture_at;
    } cases[] = {
        {0x002, 0, 3, 0, 0, 0, 12, -1, -1, -1},
        {0x112, 8, 3, 0, 3, 2, 32, -1, 3, 6},
        {0x112, 0, 3, 0, 0, 2, 32, -1, -1, 6}, // the normal slot stays, nothing is coded for it
        {0x1C2, 0, 3, 0, 0, 2, 28, -1, -1, 5}, // diffuse and specular slots
        {0x30102, 0, 3, 0, 0, 1, 16, -1, -1, 3},
        {0x10102, 0, 3, 0, 0, 2, 24, -1, -1, 3}, // a 3-float set holds the 2 coded components
        {0x302, 0, 3, 0, 0, 2, 36, -1, -1, 3},   // three sets: the first is coded, the others stay zero
        {0x004, 0, 1, 0, 0, 0, 16, -1, -1, -1},  // XYZRHW: one coded float
        {0x4002, 0, 3, 0, 0, 0, 16, -1, -1, -1}, // XYZW
        {0x008, 0, 0, 1, 0, 0, 20, 3, -1, -1},   // XYZB2: no position bit, one weight
        {0x11A, 8, 3, 2, 3, 2, 44, 3, 6, 9},     // XYZB3: two weights in three slots, then the normal
        {0x00C, 0, 1, 1, 0, 0, 28, 3, -1, -1},   // XYZB4: one position float, one weight
        {0x00E, 0, 4, 3, 0, 0, 0, 3, -1, -1},    // XYZB5: four position floats, three in the vertex
        {0x100A, 0, 3, 2, 0, 0, 24, 3, -1, -1},  // XYZB3, last weight packed: two float slots
        {0x006, 0, 4, 1, 0, 0, 0, 3, -1, -1},    // XYZB1: four position floats, three in the vertex
        {0x100C, 0, 1, 1, 0, 0, 28, 3, -1, -1},  // XYZB4 with its last weight packed
        {0x1008, 0, 0, 1, 0, 0, 20, 3, -1, -1},  // XYZB2 packed: the one float weight is coded
        {0x000, 0, 0, 0, 0, 0, 0, -1, -1, -1},   // no position type
        {0x902, 0, 3, 0, 0, 2, 0, -1, -1, 3},    // nine texture sets
        {0x2002, 0, 3, 0, 0, 0, 0, -1, -1, -1},  // reserved bit
        {0x003, 0, 3, 0, 0, 0, 0, -1, -1, -1},   // reserved bit
        {0x1002, 0, 3, 0, 0, 0, 0, -1, -1, -1},  // packed last weight without weights
        {0x900A, 0, 3, 2, 0, 0, 0, 3, -1, -1},   // both packings
    };
    for (const auto& c : cases) {
        const VertexLayout l = VertexLayoutFromFVF(c.fvf, c.qn);
        EXPECT_EQ(l.position, c.position) << std::hex << c.fvf;
        EXPECT_EQ(l.blend, c.blend) << std::hex << c.fvf;
        EXPECT_EQ(l.normal, c.normal) << std::hex << c.fvf;
        EXPECT_EQ(l.texture, c.texture) << std::hex << c.fvf;
        CodedComponent comps[45];
        unsigned n = 0;
        const bool fits = MeshVertexOffsets(l, comps, n);
        EXPECT_EQ(fits, c.size != 0) << std::hex << c.fvf;
        if (c.size == 0)
            continue;
        EXPECT_EQ(FvfVertexOf(c.fvf).size, c.size) << std::hex << c.fvf;
        ASSERT_EQ(n, l.coded()) << std::hex << c.fvf;
        int first[4] = {-1, -1, -1, -1};
        for (unsigned i = 0; i < n; ++i) {
            int& f = first[static_cast<int>(comps[i].group)];
            if (f < 0)
                f = comps[i].offset;
            EXPECT_LT(comps[i].offset * 4u, c.size) << std::hex << c.fvf;
        }
        EXPECT_EQ(first[static_cast<int>(ComponentGroup::blend)], c.blend_at) << std::hex << c.fvf;
        EXPECT_EQ(first[static_cast<int>(ComponentGroup::normal)], c.normal_at) << std::hex << c.fvf;
        EXPECT_EQ(first[static_cast<int>(ComponentGroup::texture)], c.texture_at) << std::hex << c.fvf;
    }
}

TEST(MeshStream, NormalsAreCarriedOnlyWhenCodedWithTheirTable) {
    // XYZ|NORMAL, one strip of three vertices, all absolute.
    auto stream = [](uint8_t qn, bool normal_table) {
        StreamHeader h;
        h.fvf = 0x12;
        h.table_flags = 0x4 | (normal_table ? 0x200 : 0);
        h.k = 1;
        h.qn = qn;
        h.vertex_capacity = 3;
        Script s;
        s.raw(1, 8);
        s.raw(3, 16);
        position_box(s);
        for (int c = 0; c < (qn ? 3 : 0); ++c)
            s.box(0, 1);
        s.words(0, 0, 0);
        s.raw(1, 1);
        for (uint32_t v = 0; v < 3; ++v) {
            s.fresh({v, 1, 0}, 8);
            for (int c = 0; c < (qn ? 3 : 0); ++c)
                s.raw(255, qn);
        }
        std::vector<Bytes> tables{CodeTable::Raw(1).block()};
        if (normal_table)
            tables.push_back(CodeTable::Raw(qn ? qn : 8).block());
        return BuildStream(h, tables, s.bits);
    };
    const struct {
        uint8_t qn;
        bool table, carried;
    } cases[] = {{8, true, true}, {0, true, false}, {8, false, false}};
    for (const auto& c : cases) {
        const Decoded d = decode(stream(c.qn, c.table));
        ASSERT_TRUE(d.ok) << int(c.qn) << c.table;
        EXPECT_EQ(d.part.carries_normals, c.carried) << int(c.qn) << c.table;
        EXPECT_EQ(vf(d.part, 2, 0), 2.0f);
        EXPECT_EQ(vf(d.part, 2, 4), c.carried ? 1.0f : 0.0f) << int(c.qn) << c.table;
    }
}
