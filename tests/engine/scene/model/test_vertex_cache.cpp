/*
 * Checks OrderForVertexCache on generated meshes: it may reorder faces inside an attribute range
 * and renumber vertices, but must not change the geometry. MakeCase builds a mesh from a table
 * entry, SortMeshByAttribute produces the ranges the reorder needs, and a copy taken between the
 * two calls is the reference. Since indices change, faces are matched by the bytes of their
 * corners rather than by number. Two small cache simulators count misses before and after to show
 * the gain, and the last test feeds in inconsistent arrays and expects a refusal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "engine/scene/model/attribute_sort.h"
#include "engine/scene/model/mesh_steps.h"
#include "engine/scene/model/vertex_cache.h"
#include "scene_fixtures.h"

using namespace ZTX;

namespace {

struct Case {
    const char* name;
    uint32_t w, h;       // grid of w x h quads
    uint32_t rowsPerId;  // attribute id = (row / rowsPerId) % 2, 0: one id
    bool degenerate;     // a fan of faces around one vertex and faces with a repeated corner appended
    uint32_t unusedTail; // vertices no face uses, appended
    uint32_t stride = kModelVertexSize;
};

// Indices are narrowed to 16 bits, so a case must stay within 65536 vertices, appended ones
// included; the largest here, 255 x 40 quads, has 256 * 41 = 10496.
MeshArrays MakeCase(const Case& c) {
    scene_test::Grid g = scene_test::MakeGrid(c.w, c.h);
    MeshArrays m;
    m.stride = c.stride;
    for (uint32_t f : g.faces)
        m.indices.push_back(uint16_t(f));
    const uint32_t gridFaces = uint32_t(g.faces.size() / 3);
    // With two faces per quad laid row by row, f / (2 * w) is the row. For w = 48 and rowsPerId =
    // 3, faces 0 to 287 get id 0 and face 288 is in row 3, so it gets id 1.
    for (uint32_t f = 0; f < gridFaces; ++f)
        m.attributes.push_back(c.rowsPerId ? (f / (2 * c.w) / c.rowsPerId) % 2 : 0);
    if (c.degenerate) {
        // Taken before the push, so it is the index of the centre itself; the ring follows at
        // centre + 1 to centre + 40.
        const uint32_t centre = uint32_t(g.vertices.size());
        g.vertices.push_back(scene_test::Vertex(-5, -5, 1));
        const uint32_t ring = 40;
        for (uint32_t i = 0; i < ring; ++i)
            g.vertices.push_back(scene_test::Vertex(-5 + float(i), -4, 1));
        // The fan stays open: 40 ring vertices give 39 faces, the last using centre + 39 and
        // centre + 40.
        for (uint32_t i = 0; i + 1 < ring; ++i) {
            m.indices.insert(m.indices.end(),
                             {uint16_t(centre), uint16_t(centre + 1 + i), uint16_t(centre + 2 + i)});
            m.attributes.push_back(1);
        }
        m.indices.insert(m.indices.end(), {0, 0, 1, 2, 3, 2});
        m.attributes.insert(m.attributes.end(), {0, 1});
    }
    for (uint32_t i = 0; i < c.unusedTail; ++i)
        g.vertices.push_back(scene_test::Vertex(100 + float(i), 0, 0));
    // The new bytes are zero and only the position is copied in, so vertices differ in their bytes
    // only through their positions. The stride must have room for a whole position.
    m.vertices.resize(g.vertices.size() * m.stride);
    for (size_t v = 0; v < g.vertices.size(); ++v)
        std::memcpy(&m.vertices[v * m.stride], g.vertices[v].position, sizeof g.vertices[v].position);
    return m;
}

// A face as its attribute and the bytes of its corners in order.
std::string FaceKey(const MeshArrays& m, uint32_t f) {
    // Corner order is part of the key, so a face whose corners were rotated or flipped no longer
    // matches.
    std::string key(reinterpret_cast<const char*>(&m.attributes[f]), 4);
    for (int j = 0; j < 3; ++j)
        key.append(
            reinterpret_cast<const char*>(&m.vertices[size_t(m.indices[size_t(f) * 3 + j]) * m.stride]),
            m.stride);
    return key;
}

std::vector<std::string> FaceKeys(const MeshArrays& m) {
    std::vector<std::string> keys;
    for (uint32_t f = 0; f < m.FaceCount(); ++f)
        keys.push_back(FaceKey(m, f));
    return keys;
}

// Misses of a FIFO cache over the indices in order.
uint64_t FifoMisses(const std::vector<uint16_t>& indices, size_t size) {
    // A hit does not refresh an entry; once full, head walks round and overwrites the oldest. With
    // size 3, the indices 0 1 2 0 3 0 miss five times, because 3 evicts 0 despite its recent hit.
    std::vector<uint32_t> fifo;
    size_t head = 0;
    uint64_t misses = 0;
    for (uint16_t i : indices) {
        if (std::find(fifo.begin(), fifo.end(), i) != fifo.end())
            continue;
        ++misses;
        if (fifo.size() < size)
            fifo.push_back(i);
        else
            fifo[head++ % size] = i;
    }
    return misses;
}

uint64_t DirectMappedMisses(const std::vector<uint16_t>& indices) {
    uint32_t slot[256];
    uint64_t misses = 0;
    for (size_t c = 0; c < indices.size(); ++c) {
        // Also true at c = 0, which initialises the slots before their first read. The fill value
        // is no 16-bit index, so an emptied slot always misses.
        if (c % 1024 == 0)
            std::fill(std::begin(slot), std::end(slot), 0xFFFFFFFFu);
        // Indices 256 apart share a slot: 5 and 261 evict each other.
        uint32_t& e = slot[indices[c] % 256];
        misses += e != indices[c];
        e = indices[c];
    }
    return misses;
}

} // namespace

TEST(VertexCache, KeepsFacesRangesAndAdjacency) {
    const Case cases[] = {
        {"grid one id", 64, 24, 0, false, 0},   {"grid ids by rows", 48, 16, 3, false, 0},
        {"narrow strip", 1, 50, 0, false, 0},   {"fan and repeated corners", 10, 4, 1, true, 0},
        {"unused vertices", 6, 6, 2, false, 5},
        {"positions only", 9, 7, 2, false, 3, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshArrays m = MakeCase(c);
        m.adjacency = PositionAdjacency(m);
        std::vector<AttributeRangeStruct_TYP> ranges;
        ASSERT_TRUE(SortMeshByAttribute(m, c.unusedTail == 0, ranges));
        // Copied after the sort, so only the changes made by the reorder are compared.
        const MeshArrays before = m;
        const std::vector<AttributeRangeStruct_TYP> rangesBefore = ranges;
        ASSERT_TRUE(OrderForVertexCache(m, ranges));

        // Every face kept with its corners in order, each in its own range; the vertices only renumbered.
        EXPECT_EQ(m.VertexCount(), before.VertexCount());
        std::vector<std::string> a = FaceKeys(before), b = FaceKeys(m);
        // Must be filled before a is sorted below, while a[f] still belongs to face f. Of equal
        // keys emplace keeps the first, so the adjacency check relies on faces with distinct
        // bytes.
        std::map<std::string, uint32_t> oldFace;
        for (uint32_t f = 0; f < a.size(); ++f)
            oldFace.emplace(a[f], f);
        // Equal element by element, so a face can only trade places with faces of its own id.
        EXPECT_EQ(m.attributes, before.attributes);
        std::sort(a.begin(), a.end());
        std::vector<std::string> sortedB = b;
        std::sort(sortedB.begin(), sortedB.end());
        EXPECT_EQ(a, sortedB);
        // Vertices in order of first use: every index at most one past the highest before it.
        int32_t highest = -1;
        // Starting from -1 forces the first index to be 0. The sequence 0 1 2 2 1 3 passes, while
        // 0 2 fails. Used vertices are thus numbered without gaps, and unused ones can only come
        // after them.
        for (uint16_t i : m.indices) {
            ASSERT_LE(int32_t(i), highest + 1);
            highest = std::max(highest, int32_t(i));
        }

        ASSERT_EQ(ranges.size(), rangesBefore.size());
        for (size_t r = 0; r < ranges.size(); ++r) {
            EXPECT_EQ(ranges[r].attribId, rangesBefore[r].attribId);
            EXPECT_EQ(ranges[r].faceStart, rangesBefore[r].faceStart);
            EXPECT_EQ(ranges[r].faceCount, rangesBefore[r].faceCount);
            // vertexStart and vertexCount may change with the renumbering, so they are not
            // compared with the old values; they only have to enclose each index of the range.
            for (uint32_t f = ranges[r].faceStart; f < ranges[r].faceStart + ranges[r].faceCount; ++f)
                for (int j = 0; j < 3; ++j) {
                    const uint32_t i = m.indices[size_t(f) * 3 + j];
                    EXPECT_GE(i, ranges[r].vertexStart);
                    EXPECT_LT(i, ranges[r].vertexStart + ranges[r].vertexCount);
                }
        }

        // The adjacency names the same neighbours at the same edges.
        ASSERT_EQ(m.adjacency.size(), before.adjacency.size());
        for (uint32_t f = 0; f < m.FaceCount(); ++f) {
            // b is left unsorted so that b[f] is still the key of new face f, which leads back to
            // its old number.
            const uint32_t old = oldFace.at(b[f]);
            for (int j = 0; j < 3; ++j) {
                const uint32_t na = m.adjacency[size_t(f) * 3 + j],
                               oa = before.adjacency[size_t(old) * 3 + j];
                if (oa == kNoAdjacency)
                    EXPECT_EQ(na, kNoAdjacency);
                else
                    EXPECT_EQ(b[na], FaceKey(before, oa));
            }
        }

        // The same input gives the same result.
        MeshArrays again = before;
        // The first call was given ranges to modify, so the repeat starts from the saved copy.
        std::vector<AttributeRangeStruct_TYP> againRanges = rangesBefore;
        ASSERT_TRUE(OrderForVertexCache(again, againRanges));
        EXPECT_EQ(again.indices, m.indices);
        EXPECT_EQ(again.vertices, m.vertices);
    }
}

TEST(VertexCache, FewerFifoMissesOnAGrid) {
    // Rows of 256 vertices: in row order nearly every face misses once in either cache.
    MeshArrays m = MakeCase({"grid", 255, 40, 0, false, 0});
    std::vector<AttributeRangeStruct_TYP> ranges;
    ASSERT_TRUE(SortMeshByAttribute(m, true, ranges));
    // The reorder works in place, so the baseline has to be counted first.
    const uint64_t before = FifoMisses(m.indices, kVertexCacheSize);
    EXPECT_GT(double(DirectMappedMisses(m.indices)), 0.95 * double(m.FaceCount()));
    ASSERT_TRUE(OrderForVertexCache(m, ranges));
    const uint64_t after = FifoMisses(m.indices, kVertexCacheSize);
    const double faces = double(m.FaceCount());
    // Guards the baseline: without a poor starting order, the limit of 0.8 misses per face would
    // prove little.
    EXPECT_GT(before / faces, 0.95);
    EXPECT_LT(after / faces, 0.8);
    // A direct-mapped cache of 256 entries keyed by index, emptied every 1024 indices.
    EXPECT_LT(double(DirectMappedMisses(m.indices)), 0.8 * faces);
}

TEST(VertexCache, RejectsArraysThatDoNotAgree) {
    // Four rows with two rows per id give two ids and so two ranges, which the spoilers touching
    // r[1] and the last range depend on.
    MeshArrays good = MakeCase({"grid", 4, 4, 2, false, 0});
    std::vector<AttributeRangeStruct_TYP> goodRanges;
    ASSERT_TRUE(SortMeshByAttribute(good, true, goodRanges));
    struct Bad {
        const char* name;
        void (*spoil)(MeshArrays&, std::vector<AttributeRangeStruct_TYP>&);
    };
    const Bad bad[] = {
        {"index past the vertices", [](MeshArrays& m, auto&) { m.indices[4] = uint16_t(m.VertexCount()); }},
        {"ranges short of the faces", [](MeshArrays&, auto& r) { r.pop_back(); }},
        {"ranges overlapping", [](MeshArrays&, auto& r) { r[1].faceStart -= 1; }},
        {"range past the faces", [](MeshArrays&, auto& r) { r.back().faceCount += 1; }},
        {"adjacency of the wrong size", [](MeshArrays& m, auto&) { m.adjacency.assign(5, 0); }},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        MeshArrays m = good;
        std::vector<AttributeRangeStruct_TYP> ranges = goodRanges;
        b.spoil(m, ranges);
        // Copied after the spoiling, so the comparison shows that a refused call leaves indices
        // and vertices as it found them.
        const MeshArrays spoilt = m;
        EXPECT_FALSE(OrderForVertexCache(m, ranges));
        EXPECT_EQ(m.indices, spoilt.indices);
        EXPECT_EQ(m.vertices, spoilt.vertices);
    }
}
