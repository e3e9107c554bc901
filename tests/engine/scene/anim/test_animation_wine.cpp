// An animation read from a ZTAN chunk, bound to a model built on the device.

#include <gtest/gtest.h>

#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model_calls.h"
#include "tests/engine/scene/scene_env.h"
#include "tests/support/anim_writer/anim_writer.h"

using namespace ZTX;
using namespace scene_wine;

const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

TEST(AnimationOnModel, SubsetsFollowTheirNodes) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    // Two nodes: node 0 moves along x from 0 to 20 over two seconds, node 1 is its child with a fixed
    // offset. Node ids 0 and 1 map to nodes 1 and 0.
    anim_writer::Ztan z;
    z.nodes.resize(2);
    anim_writer::ZtanTrack t;
    t.end = 2;
    for (int i = 0; i < 3; ++i) {
        anim_writer::ZtanKey k;
        k.value[0] = 10.0f * i;
        k.time = float(i);
        t.keys.push_back(k);
    }
    z.nodes[0].position = t;
    z.nodes[1].parent = 0;
    z.nodes[1].a.m[13] = 5; // A moves by 5 along y
    z.ids = {1, 0};
    anim_writer::Bytes bytes = anim_writer::WriteZtan(z);
    Animation_* anim = nullptr;
    ASSERT_EQ(CreateAnimationFromChunk(bytes.data(), uint32_t(bytes.size()), &anim, nullptr), 0);

    auto g = Grid(2, 1);
    SubsetStruct_TYP subsets[2] = {S(0, 2), S(2, 2)};
    subsets[0].animationNodeId = 0;
    subsets[1].animationNodeId = 1;
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(g.vertices.data(), uint32_t(g.vertices.size()), g.faces.data(), 4, nullptr, 0,
                           subsets, 2, nullptr, nullptr, &hr, 0, 0, nullptr, 0, 1);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(SetModelAnimation(nullptr, anim), E_INVALIDARG);
    ASSERT_EQ(SetModelAnimation(m, anim), S_OK);
    ReleaseAnimation(&anim); // the model keeps its own reference
    ASSERT_NE(m->animation, nullptr);
    auto* child = static_cast<AnimNodeStruct_TYP*>(m->subsets[0].animationNode);
    auto* root = static_cast<AnimNodeStruct_TYP*>(m->subsets[1].animationNode);
    ASSERT_EQ(child, &m->animation->nodes[1]);
    ASSERT_EQ(root, &m->animation->nodes[0]);

    struct Case {
        float t, rootX, childY;
    } cases[] = {{0, 0, 5}, {1, 10, 5}, {0.5f, 4.375f, 5}, {2, 20, 5}, {9, 20, 5}};
    for (const Case& c : cases) {
        const smath::Mat4* w = nullptr;
        m->animation->EvaluateNode(child, nullptr, c.t, &w);
        smath::Vec3 p = smath::TransformCoord({0, 0, 0}, *w);
        EXPECT_NEAR(p.x, c.rootX, 1e-4) << c.t;
        EXPECT_NEAR(p.y, c.childY, 1e-4) << c.t;
        m->animation->EvaluateNode(root, nullptr, c.t, &w);
        EXPECT_NEAR(w->m[3][0], c.rootX, 1e-4) << c.t;
    }
    EXPECT_EQ(SetModelAnimation(m, nullptr), S_OK);
    EXPECT_EQ(m->subsets[0].animationNode, nullptr);
    m->Release();
}
