// Vertex splits of progressive meshes: refining a coarse mesh step by step gives the full mesh back, the
// neighbour links stay those of the mesh at every step, and a split that does not fit is refused whole.
#include <gtest/gtest.h>

#include "engine/scene/model/pmesh_splits.h"
#include "tests/engine/scene/model/pmesh_fixture.h"
#include "tests/support/pmesh_builder/pmesh_builder.h"

using namespace ZTX;
using pmesh_fixture::Faces;

namespace {

// Copies the links into arrays, which compare with ==. The order counts too: a link stored on
// another side of its triangle is a difference.
std::vector<std::array<uint32_t, 3>> Neighbours(const PMeshLevel& m) {
    std::vector<std::array<uint32_t, 3>> n;
    for (const PMeshTriangleStruct_TYP& t : m.triangles)
        n.push_back({t.neighbour[0], t.neighbour[1], t.neighbour[2]});
    return n;
}

} // namespace

TEST(PMeshSplits, RefiningStepByStepGivesTheFullMeshWithItsNeighbours) {
    const PMeshLevel full = pmesh_fixture::HeightField(6, 2.0f);
    const pmesh_builder::Built built = pmesh_builder::BuildProgressive(full, 8);
    // The base must be less than half of the full mesh, or there would be too few splits for the
    // loop below to prove much.
    ASSERT_LT(built.base.vertices.size(), full.vertices.size() / 2);
    ASSERT_LT(built.base.triangles.size(), full.triangles.size() / 2);
    ASSERT_EQ(FullVertexCount(built.base, built.splits), full.vertices.size());

    PMeshLevel level = built.base;
    // The base needs its links before the first split, because ApplyVertexSplit updates existing
    // links instead of building them anew.
    ASSERT_TRUE(ComputeNeighbours(level));
    const uint32_t capacity = FullVertexCount(built.base, built.splits);
    // The splits run in their stored order on one level, each on the result of the one before.
    for (uint32_t i = 0; i < built.splits.records.size(); ++i) {
        const size_t faces = level.triangles.size();
        ASSERT_TRUE(ApplyVertexSplit(level, built.splits, i, capacity)) << "split " << i;
        EXPECT_GT(level.triangles.size(), faces);
        // The links kept up split by split are those of the mesh as it now is.
        PMeshLevel relinked = level;
        // Works on a copy, so that the links rebuilt here cannot repair the level that the next
        // split continues from.
        ASSERT_TRUE(ComputeNeighbours(relinked));
        ASSERT_EQ(Neighbours(level), Neighbours(relinked)) << "after split " << i;
    }
    EXPECT_EQ(level.vertices.size(), full.vertices.size());
    // Vertices refer to positions by index, so the two counts are separate and both must reach the
    // full mesh.
    EXPECT_EQ(level.positions.size(), full.positions.size());
    EXPECT_EQ(Faces(level), Faces(full));
    // An interior triangle of the full field has three neighbours.
    size_t linkedAllRound = 0;
    for (const PMeshTriangleStruct_TYP& t : level.triangles)
        linkedAllRound += t.neighbour[0] != kNoNeighbour && t.neighbour[1] != kNoNeighbour &&
                          t.neighbour[2] != kNoNeighbour;
    // The rim has 4 * 6 = 24 edges, but two corner triangles carry two of them each, which leaves
    // 22 triangles with a side open.
    EXPECT_EQ(linkedAllRound, full.triangles.size() - 4 * 6 + 2); // all but the 22 rim triangles
}

TEST(PMeshSplits, ASplitThatDoesNotFitLeavesTheLevelAsItWas) {
    const PMeshLevel full = pmesh_fixture::HeightField(4, 1.0f);
    const pmesh_builder::Built built = pmesh_builder::BuildProgressive(full, 6);
    ASSERT_FALSE(built.splits.records.empty());
    PMeshLevel start = built.base;
    ASSERT_TRUE(ComputeNeighbours(start));
    const uint32_t capacity = FullVertexCount(built.base, built.splits);
    // Each case damages one thing in a fresh copy of the splits or the capacity. The lambdas
    // capture nothing, so they convert to the plain function pointer. The value 0xFFFFFFF0 lies 16
    // below 2^32, where a 32-bit sum of start and count can wrap.
    struct Case {
        const char* what;
        void (*spoil)(PMeshSplits&, uint32_t& capacity);
    } cases[] = {
        {"no room for its vertices", [](PMeshSplits&, uint32_t& cap) { cap = 0; }},
        {"vertices past the pool", [](PMeshSplits& s, uint32_t&) { s.records[0].vertexCount = 1000; }},
        {"moves past the pool", [](PMeshSplits& s, uint32_t&) { s.records[0].firstMove = 0xFFFFFFF0u; }},
        {"triangles past the pool", [](PMeshSplits& s, uint32_t&) { s.records[0].triangleCount = 1000; }},
        {"a vertex at a position not there",
         [](PMeshSplits& s, uint32_t&) { s.vertices[s.records[0].firstVertex].position = 500; }},
        {"a triangle corner not there",
         [](PMeshSplits& s, uint32_t&) { s.triangles[s.records[0].firstTriangle].corner[2] = 500; }},
        {"a move onto a triangle not there",
         [](PMeshSplits& s, uint32_t&) { s.moves[s.records[0].firstMove].triangle = 500; }},
        {"a move of a fourth corner",
         [](PMeshSplits& s, uint32_t&) { s.moves[s.records[0].firstMove].corner = 3; }},
        {"a move onto a vertex not there",
         [](PMeshSplits& s, uint32_t&) { s.moves[s.records[0].firstMove].vertex = 500; }},
    };
    // The cases write to the first move and the first triangle of record 0. Without these checks a
    // record lacking them would have the write land on an entry it does not own.
    ASSERT_GT(built.splits.records[0].moveCount, 0u);
    ASSERT_GT(built.splits.records[0].triangleCount, 0u);
    for (const Case& c : cases) {
        PMeshSplits splits = built.splits;
        uint32_t cap = capacity;
        c.spoil(splits, cap);
        PMeshLevel level = start;
        EXPECT_FALSE(ApplyVertexSplit(level, splits, 0, cap)) << c.what;
        // A refusal has to come before the first change, or be undone: faces and vertex count are
        // compared with the untouched start.
        EXPECT_EQ(Faces(level), Faces(start)) << c.what;
        EXPECT_EQ(level.vertices.size(), start.vertices.size()) << c.what;
    }
    PMeshLevel level = start;
    // The number of records is the first split index that does not exist.
    EXPECT_FALSE(ApplyVertexSplit(level, built.splits, uint32_t(built.splits.records.size()), capacity));
    // A base whose corner lies outside its vertices gets no links.
    PMeshLevel broken = start;
    broken.triangles[0].corner[1] = 999;
    EXPECT_FALSE(ComputeNeighbours(broken));
}
