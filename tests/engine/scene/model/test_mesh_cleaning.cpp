/*
 * Checks how SplitBackFacingAndBowties gives vertices of their own to back faces and to fans that
 * meet only at a corner. In the table test, Adjacency() derives the neighbour list from positions,
 * the split fills out, and its copies, indices and adjacency are compared with the expected ones
 * before each new index is traced back to the old. The other two tests pass neighbour lists
 * written by hand, to reach face numbers out of range, refused input and the vertex limit.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/scene/model/mesh_cleaning.h"
#include "engine/scene/model/mesh_steps.h"

using namespace ZTX;

namespace {

constexpr uint32_t N = kNoAdjacency;

using Positions = std::vector<std::array<float, 3>>;

// Adjacency by position, as bucket meshes get it.
std::vector<uint32_t> Adjacency(const Positions& positions, const std::vector<uint32_t>& indices) {
    MeshArrays m;
    m.vertices.assign(positions.size() * kModelVertexSize, 0);
    for (size_t v = 0; v < positions.size(); ++v)
        std::memcpy(&m.vertices[v * kModelVertexSize], positions[v].data(), 12);
    // Copied element by element because the mesh holds 16-bit indices while the split takes 32-bit
    // ones.
    m.indices.assign(indices.begin(), indices.end());
    m.attributes.assign(indices.size() / 3, 0);
    return PositionAdjacency(m);
}

const Positions kQuad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// Vertices 1-2, 3-4 and 5-6 are three separate pairs around vertex 0, so triangles built on
// different pairs share that corner but no edge.
const Positions kBowtie = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, 1, 1}, {0, 1, 2}};
// Corner i at (i & 1, i >> 1 & 1, i >> 2), quads wound the same way round seen from outside.
const Positions kBox = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                        {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
std::vector<uint32_t> BoxIndices() {
    // Each box edge is run in opposite directions by its two quads, so adjacency links all faces
    // around a corner into one closed fan and nothing may be split.
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2},
                                  {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    std::vector<uint32_t> out;
    for (const auto& q : quads)
        out.insert(out.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    return out;
}

} // namespace

TEST(MeshCleaning, SplitsBackFacesAndBowties) {
    struct Case {
        const char* name;
        Positions positions;
        std::vector<uint32_t> indices;
        // Source vertex of each added vertex; entry k gets the number nv + k. In the back-to-back
        // case nv is 4, so {0, 2, 1} become 4, 5 and 6, and the second face 0, 2, 1 turns into 4,
        // 5, 6.
        std::vector<uint32_t> copies;
        std::vector<uint32_t> expected; // empty: the indices stay
    } cases[] = {
        {"back-to-back pair", kQuad, {0, 1, 2, 0, 2, 1}, {0, 2, 1}, {0, 1, 2, 4, 5, 6}},
        {"two-sided quad: the back side stays one piece",
         kQuad,
         {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2},
         {0, 2, 1, 3},
         {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 7, 5}},
        // The same winding twice is no back face, but no edge joins the two: a bowtie at each corner.
        {"one face twice", kQuad, {0, 1, 2, 1, 2, 0}, {0, 1, 2}, {0, 1, 2, 5, 6, 4}},
        {"bowtie of two triangles", kBowtie, {0, 1, 2, 0, 3, 4}, {0}, {0, 1, 2, 7, 3, 4}},
        {"three fans at one vertex",
         kBowtie,
         {0, 1, 2, 0, 3, 4, 5, 0, 6},
         {0, 0},
         {0, 1, 2, 7, 3, 4, 5, 8, 6}},
        {"a fan joined through adjacency", kQuad, {0, 1, 2, 0, 2, 3}, {}, {}},
        {"closed box", kBox, BoxIndices(), {}, {}},
        {"faces with a repeated index take no part", kBowtie, {0, 1, 2, 0, 0, 3, 4, 3, 3, 3, 4, 3}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t nf = uint32_t(c.indices.size() / 3), nv = uint32_t(c.positions.size());
        const std::vector<uint32_t> adjacency = Adjacency(c.positions, c.indices);
        CleanedMeshStruct_TYP out;
        ASSERT_TRUE(
            SplitBackFacingAndBowties(c.indices.data(), nf, nv, adjacency.data(), kMaxVertices16, out));
        EXPECT_EQ(out.copies, c.copies);
        EXPECT_EQ(out.indices, c.expected.empty() ? c.indices : c.expected);
        // Splitting renumbers corners but moves no face, so neighbours found by position must come
        // through unchanged.
        EXPECT_EQ(out.adjacency, adjacency);
        // Every corner still stands for the vertex it named.
        for (size_t i = 0; i < out.indices.size(); ++i) {
            const uint32_t v = out.indices[i];
            ASSERT_LT(v, nv + out.copies.size());
            EXPECT_EQ(v < nv ? v : out.copies[v - nv], c.indices[i]) << "corner " << i;
        }
    }
}

TEST(MeshCleaning, AdjacencyNamingNoFaceIsNone) {
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    // With two faces only 0 and 1 are valid neighbours, so 7 and 5 must come back as N while the
    // valid entries stay.
    const uint32_t adjacency[] = {N, 1, 7, 0, 5, N}; // the quad's shared edge, named only by face 0
    CleanedMeshStruct_TYP out;
    ASSERT_TRUE(SplitBackFacingAndBowties(indices, 2, 4, adjacency, kMaxVertices16, out));
    EXPECT_TRUE(out.copies.empty()); // one link joins the fan
    EXPECT_EQ(out.adjacency, (std::vector<uint32_t>{N, 1, N, 0, N, N}));
}

TEST(MeshCleaning, RefusesBadInputAndCopiesBeyondTheIndexSize) {
    const uint32_t bowtie[] = {0, 1, 2, 0, 3, 4, 0, 5, 6}; // two copies of vertex 0
    const uint32_t none[] = {N, N, N, N, N, N, N, N, N};
    // Index 7 is the first one past the seven vertices passed below.
    const uint32_t outside[] = {0, 1, 7};
    CleanedMeshStruct_TYP out;
    EXPECT_FALSE(SplitBackFacingAndBowties(outside, 1, 7, none, kMaxVertices16, out));
    EXPECT_FALSE(SplitBackFacingAndBowties(bowtie, 3, 7, nullptr, kMaxVertices16, out));
    EXPECT_FALSE(SplitBackFacingAndBowties(nullptr, 3, 7, none, kMaxVertices16, out));
    EXPECT_FALSE(SplitBackFacingAndBowties(bowtie, 3, kMaxVertices16 + 1, none, ~0u, out) &&
                 SplitBackFacingAndBowties(bowtie, 3, kMaxVertices16 + 1, none, kMaxVertices16, out));
    // Without faces, null adjacency is accepted and the result is empty; with faces it is refused
    // above.
    EXPECT_TRUE(SplitBackFacingAndBowties(bowtie, 0, 0, nullptr, kMaxVertices16, out));
    EXPECT_TRUE(out.indices.empty());

    // With the copies the vertices just fill 16-bit indices, or one more would not fit.
    std::vector<uint32_t> high(std::begin(bowtie), std::end(bowtie));
    // Vertex 0 stays the shared corner and 1 to 6 move to kMaxVertices16 - 9 up to kMaxVertices16
    // - 4, still below both vertex counts used next.
    for (uint32_t& v : high)
        v = v ? kMaxVertices16 - 10 + v : 0;
    ASSERT_TRUE(SplitBackFacingAndBowties(high.data(), 3, kMaxVertices16 - 2, none, kMaxVertices16, out));
    EXPECT_EQ(out.copies, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(out.indices[6 + 0], kMaxVertices16 - 1);
    // One vertex more and the second copy would exceed the limit. The call must fail and also
    // empty out, which still holds the previous result.
    EXPECT_FALSE(SplitBackFacingAndBowties(high.data(), 3, kMaxVertices16 - 1, none, kMaxVertices16, out));
    EXPECT_TRUE(out.copies.empty() && out.indices.empty());
}
