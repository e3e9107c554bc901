#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/scene/model/crease_smoothing.h"
#include "scene_fixtures.h"

using namespace ZTX;
using scene_test::Vertex;

TEST(CreaseSmoothing, AngleClamp) {
    struct Case {
        float in, out;
    } cases[] = {{0.0f, 0.0f},
                 {-1.0f, kDefaultCreaseAngle},
                 {3.0f, kDefaultCreaseAngle},
                 {2.0943952f, 2.0943952f},
                 {0.1f, 0.1f}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampCreaseAngle(c.in), c.out) << c.in;
}

TEST(CreaseSmoothing, CubeCornersSplitIntoOneVertexPerSide) {
    std::vector<ModelVertexStruct_TYP> v;
    for (int i = 0; i < 8; ++i)
        v.push_back(Vertex(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    // Six quads, two triangles each, outward winding does not matter for the split.
    const uint32_t quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    std::vector<uint32_t> f;
    for (const auto& q : quads)
        f.insert(f.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    SplitVerticesByCrease(v, f, kDefaultCreaseAngle);
    EXPECT_EQ(v.size(), 24u);
    // Each quad uses four vertices of its own, and every position has three vertices.
    std::map<std::tuple<float, float, float>, std::set<uint32_t>> byPosition;
    for (int q = 0; q < 6; ++q) {
        std::set<uint32_t> used(f.begin() + q * 6, f.begin() + q * 6 + 6);
        EXPECT_EQ(used.size(), 4u) << q;
        for (int r = 0; r < 6; ++r) {
            if (r == q)
                continue;
            for (uint32_t x : used)
                EXPECT_EQ(std::count(f.begin() + r * 6, f.begin() + r * 6 + 6, x), 0) << q << " " << r;
        }
    }
    for (uint32_t x : f)
        byPosition[{v[x].position[0], v[x].position[1], v[x].position[2]}].insert(x);
    EXPECT_EQ(byPosition.size(), 8u);
    for (const auto& [pos, ids] : byPosition)
        EXPECT_EQ(ids.size(), 3u);
}

// A flat grid keeps every vertex. Around vertex 1 of the first row the faces are listed (0,1,6), (1,2,7),
// (1,7,6): a single walk from (0,1,6) passes (1,2,7) before (1,7,6) has carried the front to corner 7, so
// (1,2,7) would keep a vertex of its own and the grid would be seamed along that row. The walk repeats
// while a front advances.
TEST(CreaseSmoothing, FlatGridStaysJoinedWhereOnePassWouldSeamIt) {
    auto g = scene_test::MakeGrid(4, 4);
    auto v = g.vertices;
    auto f = g.faces;
    SplitVerticesByCrease(v, f, kDefaultCreaseAngle);
    EXPECT_EQ(v.size(), g.vertices.size());
    EXPECT_EQ(f, g.faces);
}

TEST(CreaseSmoothing, AFoldSplitsOnlyBelowItsAngle) {
    // Two faces folded at 90 degrees: split at 30 degrees, joined at 120.
    for (float angle : {kDefaultCreaseAngle, kMaxCreaseAngle}) {
        std::vector<ModelVertexStruct_TYP> w = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0),
                                                Vertex(0, 0, 1)};
        std::vector<uint32_t> h = {0, 1, 2, 1, 0, 3};
        SplitVerticesByCrease(w, h, angle);
        EXPECT_EQ(w.size(), angle < 1.0f ? 6u : 4u) << angle;
    }
}
