/*
 * Tests the mesh steps that find face neighbours by position and compute vertex normals. Mesh()
 * packs positions and indices into MeshArrays, PositionAdjacency or ComputeAngleWeightedNormals
 * runs on it, and the result is compared with hand-written values, with ReferenceAdjacency or with
 * general properties such as symmetry. The reference search is quadratic, so the largest piles are
 * checked by properties alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/scene/model/mesh_steps.h"
#include "scene_fixtures.h"

using namespace ZTX;

namespace {

constexpr uint32_t N = kNoAdjacency;

MeshArrays Mesh(const std::vector<std::array<float, 3>>& positions, const std::vector<uint16_t>& indices) {
    MeshArrays m;
    m.vertices.assign(positions.size() * kModelVertexSize, 0);
    for (size_t v = 0; v < positions.size(); ++v) {
        std::memcpy(&m.vertices[v * kModelVertexSize], positions[v].data(), 12);
        // Normals start as (7, 7, 7), so a vertex whose normal is never written shows up in the
        // tests that expect zero.
        const float stale[3] = {7, 7, 7};
        std::memcpy(&m.vertices[v * kModelVertexSize + 12], stale, 12);
    }
    m.indices = indices;
    m.attributes.assign(indices.size() / 3, 0);
    return m;
}

std::array<float, 3> NormalOf(const MeshArrays& m, uint32_t v) {
    std::array<float, 3> n;
    std::memcpy(n.data(), &m.vertices[size_t(v) * kModelVertexSize + 12], 12);
    return n;
}

} // namespace

// Entry 3 * f + k names the face across the edge from corner k of face f to its next corner, or N.
// For {0, 1, 2, 0, 2, 3}, corner 2 runs 2 to 0 and corner 3 runs 0 to 2, so they name each other's
// faces: {N, N, 1, 0, N, N}. Edges pair only when they run in opposite directions.
TEST(MeshSteps, AdjacencyPairsOppositeEdgesByPosition) {
    const std::vector<std::array<float, 3>> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<std::array<float, 3>> fan = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> positions;
        std::vector<uint16_t> indices;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"shared indices", quad, {0, 1, 2, 0, 2, 3}, {N, N, 1, 0, N, N}},
        {"shared positions only",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 0}},
         {0, 1, 2, 4, 5, 3},
         {N, N, 1, 0, N, N}},
        {"-0 and +0 are one position",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-0.0f, 0, 0}, {1, 1, -0.0f}},
         {0, 1, 2, 4, 5, 3},
         {N, N, 1, 0, N, N}},
        {"edge the same way round", quad, {0, 1, 2, 0, 3, 2}, {N, N, N, N, N, N}},
        {"three faces at an edge: the first free pair",
         fan,
         {0, 1, 2, 1, 0, 3, 1, 0, 4},
         {1, N, N, 0, N, N, N, N, N}},
        {"two faces meet at most once",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
         {0, 1, 2, 2, 1, 0},
         {1, N, N, N, 0, N}},
        {"an edge at one position has no neighbour",
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {0, 1, 2, 2, 1, 3},
         {N, N, N, N, N, N}},
        {"index outside the vertices", quad, {0, 1, 2, 0, 2, 9}, {N, N, N, N, N, N}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PositionAdjacency(Mesh(c.positions, c.indices)), c.expected);
    }
}

TEST(MeshSteps, AdjacencyOfAGridIsSymmetricAndComplete) {
    scene_test::Grid g = scene_test::MakeGrid(6, 5);
    std::vector<std::array<float, 3>> positions;
    for (const auto& v : g.vertices)
        positions.push_back({v.position[0], v.position[1], v.position[2]});
    std::vector<uint16_t> indices(g.faces.begin(), g.faces.end());
    const std::vector<uint32_t> adjacency = PositionAdjacency(Mesh(positions, indices));
    size_t inner = 0;
    for (size_t c = 0; c < adjacency.size(); ++c) {
        const uint32_t g2 = adjacency[c];
        if (g2 == N)
            continue;
        ++inner;
        const uint32_t f = uint32_t(c / 3);
        // Links must go both ways: one of the neighbour's three entries has to name this face,
        // whichever edge it is.
        const uint32_t* back = &adjacency[size_t(g2) * 3];
        EXPECT_TRUE(back[0] == f || back[1] == f || back[2] == f) << c;
    }
    // Every edge inside the 6 x 5 grid joins two faces: 6 * 4 + 5 * 5 + 30 diagonals, each seen twice.
    EXPECT_EQ(inner, 2u * (6 * 4 + 5 * 5 + 30));
}

// The rule of PositionAdjacency written as a plain search over all half-edges.
std::vector<uint32_t> ReferenceAdjacency(const std::vector<uint16_t>& indices) {
    // Compares indices, not positions, so it matches PositionAdjacency only on meshes where no two
    // vertices share a position.
    const size_t corners = indices.size();
    std::vector<uint32_t> adjacency(corners, N);
    auto next = [](size_t c) { return c % 3 == 2 ? c - 2 : c + 1; };
    // Looking at one face is enough, since each pairing is written to both faces at once.
    auto adjacent = [&](size_t f, size_t g) {
        return adjacency[f * 3] == g || adjacency[f * 3 + 1] == g || adjacency[f * 3 + 2] == g;
    };
    for (size_t c = 0; c < corners; ++c) {
        const uint16_t a = indices[c], b = indices[next(c)];
        if (adjacency[c] != N || a == b)
            continue;
        // The lowest free corner wins. A face may not pair with itself, as 0, 1, 0 otherwise would
        // through 0 to 1 and 1 to 0, nor twice with the same neighbour.
        for (size_t d = 0; d < corners; ++d)
            if (indices[d] == b && indices[next(d)] == a && adjacency[d] == N && d / 3 != c / 3 &&
                !adjacent(c / 3, d / 3)) {
                adjacency[c] = uint32_t(d / 3);
                adjacency[d] = uint32_t(c / 3);
                break;
            }
    }
    return adjacency;
}

// Faces piled on one edge, with or without reverse edges, pair up as the rule says, at a cost that does not
// grow with the pile: 65,280 identical faces, one bucket's worth, have no neighbour.
TEST(MeshSteps, AdjacencyOfFacesPiledOnOneEdge) {
    const std::vector<std::array<float, 3>> five = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    // All these faces run their edges the same way round, so no edge has a reverse to pair with.
    std::vector<uint16_t> identical;
    for (int f = 0; f < 65'280; ++f)
        identical.insert(identical.end(), {0, 1, 2});
    const std::vector<uint32_t> none = PositionAdjacency(Mesh(five, identical));
    EXPECT_EQ(std::count(none.begin(), none.end(), N), ptrdiff_t(none.size()));

    const uint16_t shapes[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 3}, {0, 1, 2},
                                  {2, 1, 4}, {1, 2, 0}, {3, 0, 1}};
    std::vector<uint16_t> mixed;
    // Each block of seven faces holds every shape once, and f / 7 rotates the order from block to
    // block, so the edges meet in varying sequences.
    for (int f = 0; f < 700; ++f)
        mixed.insert(mixed.end(), shapes[(f * 5 + f / 7) % 7], shapes[(f * 5 + f / 7) % 7] + 3);
    EXPECT_EQ(PositionAdjacency(Mesh(five, mixed)), ReferenceAdjacency(mixed));
    std::vector<uint16_t> pile = mixed;
    // Shapes 0 and 1 are the same triangle wound both ways, so every edge has plenty of reverses;
    // as two faces meet at most once, each face needs three different partners.
    for (int f = 0; f < 60'000; ++f)
        pile.insert(pile.end(), shapes[f % 2], shapes[f % 2] + 3);
    const std::vector<uint32_t> paired = PositionAdjacency(Mesh(five, pile));
    size_t unpaired = 0;
    for (size_t c = 0; c < paired.size(); ++c) {
        if (paired[c] == N) {
            ++unpaired;
            continue;
        }
        const uint32_t* back = &paired[size_t(paired[c]) * 3];
        ASSERT_TRUE(back[0] == c / 3 || back[1] == c / 3 || back[2] == c / 3) << c;
    }
    EXPECT_LT(unpaired, 1000u); // the 60,000 alternating faces pair on all three edges but a few
}

// Faces drawn at random over a few positions meet at edges in every order; each position has a few dozen
// half-edges at most, below and around the point where their sort changes method.
TEST(MeshSteps, AdjacencyOfRandomFacesFollowsTheRule) {
    // The fixed seed gives the same faces on every run. It carries on through all the
    // combinations, so each gets its own draw.
    uint32_t seed = 12345;
    auto random = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (const uint32_t positionCount : {4u, 7u, 12u}) {
        std::vector<std::array<float, 3>> positions;
        // Column p % 3 and row p / 3 already differ for every p, so positions are distinct, as the
        // reference search needs.
        for (uint32_t p = 0; p < positionCount; ++p)
            positions.push_back({float(p % 3), float(p / 3), float(p % 2)});
        for (const int faces : {10, 40, 90}) {
            std::vector<uint16_t> indices;
            for (int f = 0; f < faces; ++f)
                for (int k = 0; k < 3; ++k)
                    indices.push_back(uint16_t(random(positionCount)));
            EXPECT_EQ(PositionAdjacency(Mesh(positions, indices)), ReferenceAdjacency(indices))
                << positionCount << " positions, " << faces << " faces";
        }
    }
}

TEST(MeshSteps, NormalsAreWeightedByCornerAngle) {
    // Vertex 0 is shared by a flat face (angle 45 degrees) and a tilted one (angle acos(5 / sqrt(52))).
    MeshArrays m = Mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 5, 1}, {9, 9, 9}}, {0, 1, 2, 0, 2, 3});
    ComputeAngleWeightedNormals(m);
    // Vertex 0 sums (0, 0, 1) times 0.785 rad and the tilted normal (0.192, -0.192, 0.962) times
    // about 0.805 rad, giving about (0.155, -0.155, 1.560), which normalises to the first row.
    // Equal weights would give x near 0.0972, well outside the tolerance. Vertices 1 and 3 belong
    // to one face each and take its normal as it is.
    const float expected[4][3] = {{0.0983213f, -0.0983213f, 0.9902858f},
                                  {0, 0, 1},
                                  {0.1410236f, -0.1410236f, 0.9799106f},
                                  {0.1924501f, -0.1924501f, 0.9622504f}};
    for (uint32_t v = 0; v < 4; ++v)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(NormalOf(m, v)[i], expected[v][i], 2e-6) << v << " " << i;
    EXPECT_EQ(NormalOf(m, 4), (std::array<float, 3>{0, 0, 0})); // used by no face

    // Faces without area add nothing.
    MeshArrays flat = Mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2, 0, 1, 3});
    // The first face has two corners at one position and the second has three in a line. Their
    // sums stay zero and must come out as zero, not as the NaN that dividing by a zero length
    // would give.
    ComputeAngleWeightedNormals(flat);
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(NormalOf(flat, v), (std::array<float, 3>{0, 0, 0})) << v;
}
