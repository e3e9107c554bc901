#include <gtest/gtest.h>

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
        const uint32_t* back = &adjacency[size_t(g2) * 3];
        EXPECT_TRUE(back[0] == f || back[1] == f || back[2] == f) << c;
    }
    // Every edge inside the 6 x 5 grid joins two faces: 6 * 4 + 5 * 5 + 30 diagonals, each seen twice.
    EXPECT_EQ(inner, 2u * (6 * 4 + 5 * 5 + 30));
}

TEST(MeshSteps, NormalsAreWeightedByCornerAngle) {
    // Vertex 0 is shared by a flat face (angle 45 degrees) and a tilted one (angle acos(5 / sqrt(52))).
    MeshArrays m = Mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 5, 1}, {9, 9, 9}}, {0, 1, 2, 0, 2, 3});
    ComputeAngleWeightedNormals(m);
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
    ComputeAngleWeightedNormals(flat);
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(NormalOf(flat, v), (std::array<float, 3>{0, 0, 0})) << v;
}
