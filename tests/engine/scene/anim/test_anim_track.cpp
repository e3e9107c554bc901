// Track evaluation and node matrices.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/scene/anim/animation.h"

using namespace ZTX;

namespace {

// Keys 0, 10, 20 at times 0, 1, 2 (x only), tension, continuity and bias as given.
AnimTrack_* Ramp(float tension = 0, uint32_t before = 0, uint32_t after = 0, float end = 2) {
    // No tangents are set here; they are there once FinishBuild has run. The modes are 0 hold, 1
    // repeat, 2 cycle, 3 ping-pong, 4 linear and 5 repeat with offset.
    auto* t = new AnimTrack_;
    for (int i = 0; i < 3; ++i) {
        AnimKeyStruct_TYP k{};
        k.value = {10.0f * i, 0, 0, 0};
        k.time = float(i);
        k.tension = tension;
        t->keys.push_back(k);
    }
    t->defaultStart = 0;
    t->defaultEnd = end;
    t->defaultModeBefore = before;
    t->defaultModeAfter = after;
    return t;
}

// One node with the given position track, built like every reader builds.
struct OneNode {
    Animation_* anim = new Animation_;
    explicit OneNode(AnimTrack_* position, size_t count = 1, std::function<void(Animation_&)> setup = {}) {
        // The vector gets its final size before setup runs, because setup may store pointers to
        // nodes and a later resize could leave them dangling. FinishBuild comes last, once tracks
        // and links are in place.
        anim->nodes.resize(count);
        anim->nodes[0].position = position;
        if (setup)
            setup(*anim);
        anim->FinishBuild();
    }
    ~OneNode() { anim->Release(); }
    AnimTrack_& track() { return *anim->nodes[0].position; }
    float X(const AnimClipStruct_TYP* clip, float t, size_t node = 0) {
        const smath::Mat4* w = nullptr;
        anim->EvaluateNode(&anim->nodes[node], clip, t, &w);
        return w->m[3][0];
    }
};

} // namespace

TEST(AnimTrack, TangentsOfTheWorkedExample) {
    // An inner key's tangent is half the sum of the steps on both sides, (10 + 10) / 2 = 10. An
    // end key has one step, so 10 / 2 = 5. Tension t scales this by 1 - t, which is 0 for the
    // eased track.
    OneNode n(Ramp());
    const auto& k = n.track().keys;
    EXPECT_FLOAT_EQ(k[0].outTangent.x, 5.0f);
    EXPECT_FLOAT_EQ(k[1].inTangent.x, 10.0f);
    EXPECT_FLOAT_EQ(k[1].outTangent.x, 10.0f);
    EXPECT_FLOAT_EQ(k[2].inTangent.x, 5.0f);
    OneNode eased(Ramp(1.0f));
    for (const auto& key : eased.track().keys)
        EXPECT_EQ(key.outTangent.x, 0.0f);
}

TEST(AnimTrack, EvaluatesEachModeAndKind) {
    // Halfway between two keys the curve is their mean plus (out - in) / 8, so t = 0.5 gives 5 +
    // (5 - 10) / 8 = 4.375 and t = 1.5 gives 15 + (10 - 5) / 8 = 15.625. The repeating rows lead
    // back to these: for ping-pong, -0.5 lies in repetition -1 at 1.5, and the odd repetition
    // mirrors it to 2 - 1.5 = 0.5.
    struct Case {
        const char* what;
        float tension;
        uint32_t before, after;
        float end, t, expected;
    } cases[] = {
        {"at key 0", 0, 0, 0, 2, 0.0f, 0.0f},
        {"at key 1", 0, 0, 0, 2, 1.0f, 10.0f},
        {"at key 2", 0, 0, 0, 2, 2.0f, 20.0f},
        {"between keys", 0, 0, 0, 2, 0.5f, 4.375f},
        {"between later keys", 0, 0, 0, 2, 1.5f, 15.625f},
        {"tension 1 eases", 1, 0, 0, 2, 0.5f, 5.0f},
        {"hold before", 0, 0, 0, 2, -1.0f, 0.0f},
        {"hold after", 0, 0, 0, 2, 3.0f, 20.0f},
        {"repeat after", 0, 0, 1, 2, 2.5f, 4.375f},
        {"repeat before", 0, 1, 0, 2, -1.5f, 4.375f},
        {"ping-pong after", 0, 0, 3, 2, 2.5f, 15.625f},
        {"ping-pong before (odd negative repetition)", 0, 3, 0, 2, -0.5f, 4.375f},
        {"ping-pong two repetitions on", 0, 0, 3, 2, 4.5f, 4.375f},
        {"repeat with offset", 0, 0, 5, 2, 2.5f, 24.375f},
        {"repeat with offset before", 0, 5, 0, 2, -1.5f, 4.375f - 20.0f},
        {"linear before", 0, 4, 0, 2, -1.0f, -5.0f},
        {"linear after", 0, 0, 4, 2, 3.0f, 25.0f},
        {"cycle, first segment uses the wrap tangent", 0, 2, 2, 2, 0.5f, 3.125f},
        {"cycle, last key flows into the first", 0, 2, 2, 3, 2.5f, 10.0f},
        {"unknown mode holds", 0, 9, 9, 2, 5.0f, 20.0f},
    };
    // In cycle mode key 0 also counts the step from the last key, so its tangent is (-20 + 10) / 2
    // = -5 and t = 0.5 gives 5 + (-5 - 10) / 8 = 3.125.
    for (const Case& c : cases) {
        OneNode n(Ramp(c.tension, c.before, c.after, c.end));
        EXPECT_NEAR(n.track().Evaluate(c.t).x, c.expected, 1e-4) << c.what;
        // With no clip, the node uses the track's default range and modes, so both ways must
        // agree.
        EXPECT_NEAR(n.X(nullptr, c.t), c.expected, 1e-4) << c.what << " (node)";
    }
}

TEST(AnimTrack, FindKeyAndDegenerateTracks) {
    OneNode n(Ramp());
    const AnimTrack_& t = n.track();
    EXPECT_EQ(t.FindKey(-1), 0u);
    EXPECT_EQ(t.FindKey(0.5f), 0u);
    EXPECT_EQ(t.FindKey(1.0f), 1u);
    EXPECT_EQ(t.FindKey(1.99f), 1u);
    EXPECT_EQ(t.FindKey(2.0f), 2u);
    EXPECT_EQ(t.FindKey(9.0f), 2u);

    // Times that are not numbers, huge repetition counts and empty ranges give a defined value.
    OneNode r(Ramp(0, 1, 5));
    EXPECT_EQ(r.track().Evaluate(std::numeric_limits<float>::quiet_NaN()).x, 0.0f);
    // The repetition count is about 1.5e30, far beyond an integer's range, while the summed offset
    // of 20 each still fits a float.
    EXPECT_TRUE(std::isfinite(r.track().Evaluate(3e30f).x));
    EXPECT_TRUE(std::isfinite(r.track().Evaluate(-std::numeric_limits<float>::infinity()).x));
    // Start and end are both 0, so repeating has no length to divide by.
    OneNode flat(Ramp(0, 1, 1, 0));
    EXPECT_EQ(flat.track().Evaluate(0.5f).x, 0.0f);
    AnimTrack_ empty;
    EXPECT_EQ(empty.Evaluate(1.0f).x, 0.0f);
}

TEST(AnimTrack, KeysOutOfOrderAreSortedAndEmptyTracksDropped) {
    AnimTrack_* shuffled = Ramp();
    // The times now run 2, 1, 0 and the middle one is lost on the next line. FinishBuild leaves
    // the other two in time order.
    std::swap(shuffled->keys[0], shuffled->keys[2]);
    shuffled->keys[1].time = std::numeric_limits<float>::quiet_NaN(); // dropped
    OneNode n(shuffled);
    ASSERT_EQ(n.track().keys.size(), 2u);
    EXPECT_EQ(n.track().keys[0].time, 0.0f);
    EXPECT_NEAR(n.X(nullptr, 1.0f), 10.0f, 1e-4); // halfway between 0 and 20

    auto* none = new AnimTrack_;
    OneNode e(none);
    EXPECT_EQ(e.anim->nodes[0].position, nullptr);
    EXPECT_EQ(e.X(nullptr, 1.0f), 0.0f);
}

TEST(AnimNode, ReversedClipPosesNodeAndParentAtTheMirroredTime) {
    // Node 1 has no track of its own and follows node 0.
    OneNode n(Ramp(0, 0, 0, 4), 2, [](Animation_& a) { a.nodes[1].parent = &a.nodes[0]; });
    AnimClipStruct_TYP forward, reversed;
    forward.start = reversed.start = 0;
    forward.end = reversed.end = 4;
    reversed.reverse = 1;
    // A reversed clip plays at start + end - t, so t = 1 reads the track at 0 + 4 - 1 = 3, past
    // the last key, where 20 is held.
    float expected = n.X(&forward, 3.0f);
    EXPECT_NEAR(expected, 20.0f, 1e-4);
    // The child is asked first and has to pose its parent at time 3 as well; a parent left at time
    // 1 would give 10.
    EXPECT_NEAR(n.X(&reversed, 1.0f, 1), expected, 1e-4);
    EXPECT_NEAR(n.X(&reversed, 1.0f, 0), expected, 1e-4);
    // Another clip at the same time re-evaluates the parent as well.
    EXPECT_NEAR(n.X(&forward, 1.0f, 1), 10.0f, 1e-4);
}

TEST(AnimNode, StaticChainKeepsItsMatrix) {
    // A one-key node, its child and a moving sibling.
    auto* one = new AnimTrack_;
    AnimKeyStruct_TYP k{};
    k.value = {3, 4, 5, 0};
    one->keys.push_back(k);
    Animation_* b = new Animation_;
    b->nodes.resize(3);
    b->nodes[0].position = one;
    b->nodes[1].parent = &b->nodes[0];
    b->nodes[1].pivot[0] = 1;
    b->nodes[2].position = Ramp();
    b->FinishBuild();
    // A single key cannot move its node, and a node without tracks is static when its parent is.
    EXPECT_EQ(b->nodes[0].isStatic, 1);
    EXPECT_EQ(b->nodes[1].isStatic, 1);
    EXPECT_EQ(b->nodes[2].isStatic, 0);
    const smath::Mat4* w = nullptr;
    b->EvaluateNode(&b->nodes[1], nullptr, 100.0f, &w);
    EXPECT_FLOAT_EQ(w->m[3][0], 2.0f); // -pivot + parent's translation
    EXPECT_FLOAT_EQ(w->m[3][1], 4.0f);
    b->Release();
}

TEST(AnimNode, WorldIsATimesPivotScaleRotationTranslationParentTimesB) {
    Animation_* a = new Animation_;
    a->nodes.resize(1);
    AnimNodeStruct_TYP& n = a->nodes[0];
    auto key = [](amath::Vec4 v) {
        auto* t = new AnimTrack_;
        AnimKeyStruct_TYP k{};
        k.value = v;
        t->keys.push_back(k);
        // Two equal keys hold the value constant but keep a time range, so the node is posed from
        // real segments and not from one-key tracks.
        t->keys.push_back(k);
        t->keys[1].time = 1;
        t->defaultEnd = 1;
        return t;
    };
    n.position = key({10, 0, 0, 0});
    n.scale = key({2, 2, 2, 0});
    float h = std::sqrt(0.5f);
    n.rotation = key({0, 0, h, h}); // a quarter turn about z: x goes to y
    n.rotation->quaternion = 1;
    n.pivot[0] = 1;
    n.b.m[3][2] = 7; // B translates along z
    a->FinishBuild();
    const smath::Mat4* w = nullptr;
    a->EvaluateNode(&n, nullptr, 0.5f, &w);
    // The point (3, 0, 0): minus the pivot (2, 0, 0), scaled (4, 0, 0), turned (0, 4, 0), moved (10, 4, 0),
    // then B (10, 4, 7).
    smath::Vec3 p = smath::TransformCoord({3, 0, 0}, *w);
    // The numbers depend on the order: scaling before the pivot is taken off would give 3 * 2 - 1
    // = 5, and y would be 5.
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 4, 1e-4);
    EXPECT_NEAR(p.z, 7, 1e-4);
    a->Release();
}
