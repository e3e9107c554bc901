/*
 * Checks the sorting of a mesh's faces by attribute id, along with the adjacency, vertex and
 * subset data that must follow the faces. MakeMesh tags each vertex with its old index in x, so
 * VertexX can tell after compaction which vertex landed where. In the stray-face test the data
 * goes full circle: BucketFaceAttributes gives ids, SortMeshByAttribute turns them into ranges,
 * and SubsetsFromRanges writes the ranges back into the subsets.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scene/model/attribute_sort.h"
#include "scene_fixtures.h"

using namespace ZTX;

namespace {

// A mesh whose vertex i has x = i, with the given faces and attribute ids.
MeshArrays MakeMesh(uint32_t vertexCount, std::vector<uint16_t> indices, std::vector<uint32_t> ids) {
    MeshArrays m;
    m.vertices.resize(size_t(vertexCount) * m.stride);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float x = float(v);
        // Only the first four bytes of a vertex are set; the rest of its stride stays zero from
        // the resize.
        std::memcpy(&m.vertices[size_t(v) * m.stride], &x, 4);
    }
    m.indices = std::move(indices);
    m.attributes = std::move(ids);
    return m;
}

float VertexX(const MeshArrays& m, uint32_t v) {
    float x;
    std::memcpy(&x, &m.vertices[size_t(v) * m.stride], 4);
    return x;
}

} // namespace

TEST(AttributeSort, StableSortRangesAndAdjacency) {
    // Faces 0..3 with ids 2, 0, 2, 0; face f's adjacency names face (f + 1) % 4 and no neighbour twice.
    MeshArrays m = MakeMesh(6, {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5}, {2, 0, 2, 0});
    m.adjacency = {1, kNoAdjacency, kNoAdjacency, 2, kNoAdjacency, kNoAdjacency,
                   3, kNoAdjacency, kNoAdjacency, 0, kNoAdjacency, kNoAdjacency};
    std::vector<AttributeRangeStruct_TYP> ranges;
    ASSERT_TRUE(SortMeshByAttribute(m, false, ranges));
    // New order: old faces 1, 3, 0, 2.
    EXPECT_EQ(m.attributes, (std::vector<uint32_t>{0, 0, 2, 2}));
    EXPECT_EQ(m.indices, (std::vector<uint16_t>{1, 2, 3, 3, 4, 5, 0, 1, 2, 2, 3, 4}));
    // Old 1 -> old 2 is new 0 -> new 3; old 3 -> old 0 is new 1 -> new 2; old 0 -> old 1: new 2 -> new 0.
    EXPECT_EQ(m.adjacency[0], 3u);
    EXPECT_EQ(m.adjacency[3], 2u);
    EXPECT_EQ(m.adjacency[6], 0u);
    // Old 2 -> old 3 is new 3 -> new 1. A face owns three adjacency entries, so new face 3 starts
    // at entry 9.
    EXPECT_EQ(m.adjacency[9], 1u);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].attribId, 0u);
    EXPECT_EQ(ranges[0].faceStart, 0u);
    // The unary plus hands EXPECT_EQ a temporary value instead of a reference to the field.
    EXPECT_EQ(+ranges[0].faceCount, 2u);
    // The range spans the lowest to the highest index used: faces 1 2 3 and 3 4 5 give start 1 and
    // count 5 - 1 + 1 = 5.
    EXPECT_EQ(ranges[0].vertexStart, 1u);
    EXPECT_EQ(ranges[0].vertexCount, 5u);
    EXPECT_EQ(ranges[1].attribId, 2u);
    EXPECT_EQ(ranges[1].faceStart, 2u);
    EXPECT_EQ(ranges[1].vertexStart, 0u);
    EXPECT_EQ(ranges[1].vertexCount, 5u);
}

TEST(AttributeSort, CompactDropsUnusedVerticesInOrder) {
    MeshArrays m = MakeMesh(8, {7, 5, 1, 1, 5, 3}, {0, 0});
    std::vector<AttributeRangeStruct_TYP> ranges;
    ASSERT_TRUE(SortMeshByAttribute(m, true, ranges));
    ASSERT_EQ(m.VertexCount(), 4u);
    EXPECT_EQ(VertexX(m, 0), 1.0f);
    EXPECT_EQ(VertexX(m, 1), 3.0f);
    EXPECT_EQ(VertexX(m, 2), 5.0f);
    EXPECT_EQ(VertexX(m, 3), 7.0f);
    // The used vertices 1, 3, 5, 7 become 0, 1, 2, 3, so the face 7 5 1 turns into 3 2 0.
    EXPECT_EQ(m.indices, (std::vector<uint16_t>{3, 2, 0, 0, 2, 1}));
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].vertexCount, 4u);
}

TEST(AttributeSort, SparseIdsAndBadInput) {
    // Ids may lie anywhere in 32 bits; a table with one entry per possible id would be far too
    // large here.
    MeshArrays m = MakeMesh(3, {0, 1, 2, 0, 1, 2, 0, 1, 2}, {0xFFFFFFF0u, 7, 0xFFFFFFF0u});
    std::vector<AttributeRangeStruct_TYP> ranges;
    ASSERT_TRUE(SortMeshByAttribute(m, false, ranges));
    EXPECT_EQ(m.attributes, (std::vector<uint32_t>{7, 0xFFFFFFF0u, 0xFFFFFFF0u}));
    // Index 3 is one past the last of three vertices. The refusal must come before the mesh is
    // changed, as the unchanged indices show.
    MeshArrays bad = MakeMesh(3, {0, 1, 3}, {0});
    EXPECT_FALSE(SortMeshByAttribute(bad, false, ranges));
    EXPECT_EQ(bad.indices, (std::vector<uint16_t>{0, 1, 3}));
    // Two ids for a single face: the counts have to agree.
    MeshArrays mismatched = MakeMesh(3, {0, 1, 2}, {0, 0});
    EXPECT_FALSE(SortMeshByAttribute(mismatched, false, ranges));
}

TEST(AttributeSort, StrayFacesDoNotJoinASubset) {
    // Faces 0 and 3 belong to no subset; subset 0 is face 1, subset 1 face 2 (first subset 4 of the model).
    SubsetStruct_TYP s[2] = {scene_test::Subset(1, 1), scene_test::Subset(2, 1)};
    auto ids = BucketFaceAttributes(4, s, 2, 4);
    // Strays get 4 + 2 = 6, the first id after the two subsets, so they sort behind both and
    // cannot widen a range.
    EXPECT_EQ(ids, (std::vector<uint32_t>{6, 4, 5, 6}));
    MeshArrays m = MakeMesh(3, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}, ids);
    std::vector<AttributeRangeStruct_TYP> ranges;
    ASSERT_TRUE(SortMeshByAttribute(m, false, ranges));
    SubsetsFromRanges(ranges, s, 2, 4);
    EXPECT_EQ(+s[0].firstFace, 0u);
    EXPECT_EQ(+s[0].faceCount, 1u);
    EXPECT_EQ(+s[1].firstFace, 1u);
    EXPECT_EQ(+s[1].faceCount, 1u);
}

TEST(AttributeSort, MapMarksIdsWithoutRange) {
    // Three subsets, the middle one without faces.
    std::vector<AttributeRangeStruct_TYP> ranges = {{0, 0, 2, 0, 3}, {2, 2, 1, 0, 3}};
    // The map goes from id to position in the list: id 2 owns the second range, hence 1.
    auto map = BuildAttributeMap(ranges, 3);
    EXPECT_EQ(map, (std::vector<uint32_t>{0, kNoAttributeRange, 1}));
}
