// Bounds, plane and pixel-size tests and ray tests of objects of real models on the engine's device.
#include <cmath>
#include <vector>

#include "engine/render/view/view_calls.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/subset_materials.h"
#include "object_space_env.h"

using namespace ZTX;
using namespace object_test;

// googletest takes ownership of the environment. Registering it in a namespace-scope initialiser
// puts it in place before the tests run, so its startup result is there for each test to look at.
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

namespace {

#define REQUIRE_ENGINE() WINE_ENGINE_REQUIRE()
// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and let the test body run on without an engine.
#define WINE_ENGINE_REQUIRE()                                                                                \
    do {                                                                                                     \
        if (EngineEnvironment::startResult != 0)                                                             \
            GTEST_SKIP() << "engine did not start: " << EngineEnvironment::startResult;                      \
    } while (0)

// Owns one model and one object placed from it. The object is released before the model it was
// made from. Either pointer stays null when its creation fails, so tests check object before they
// use it.
struct Scene {
    explicit Scene(const std::vector<Layer>& layers, const float* matrix = nullptr) {
        model = MakeLayers(layers);
        if (model)
            CreateObject(model, &object, matrix);
    }
    ~Scene() {
        ReleaseObject(&object);
        if (model)
            model->Release();
    }
    Model_* model = nullptr;
    Object_* object = nullptr;
};

// Looks at the origin along z, from above for a positive eyeZ and from below for a negative one,
// with a 4 by 3 window, near plane at 1 and far plane at 100. The caller releases the view.
View_* Camera(float eyeZ, uint8_t orthographic = 0) {
    const float eye[3] = {0, 0, eyeZ}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    View_* v = nullptr;
    CreateView(eye, target, up, orthographic, 4.0f, 3.0f, 1.0f, 100.0f, &v);
    return v;
}

const float kCentre[3] = {0, 0, 0};

} // namespace

TEST(ObjectSpaceWine, WorldBoundsFromTheVertices) {
    REQUIRE_ENGINE();
    // Scaled by 2 and moved by (5, 0, 0): the vertices, not the model's box corners, give the box.
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 0, 0, 1};
    // Both squares span -1 to 1 in x, so x runs from 2 * -1 + 5 = 3 to 2 * 1 + 5 = 7. The layers
    // at z = 0 and z = -1 give z from -2 to 0.
    Scene s({{0, 4, 1, false}, {-1, 4, 1, false}}, m);
    ASSERT_TRUE(s.object);
    float lo[3], hi[3];
    ASSERT_EQ(GetObjectBounds(s.object, lo, hi), S_OK);
    EXPECT_NEAR(lo[0], 3.0f, 1e-4);
    EXPECT_NEAR(hi[0], 7.0f, 1e-4);
    EXPECT_NEAR(lo[2], -2.0f, 1e-4);
    EXPECT_NEAR(hi[2], 0.0f, 1e-4);
    // The radius is half the diagonal of the world box, whose sides are 4, 4 and 2: sqrt(36) / 2 =
    // 3.
    EXPECT_NEAR(s.object->boundsRadius, std::sqrt(16.0f + 16.0f + 4.0f) / 2, 1e-4);
    EXPECT_EQ(GetObjectBounds(s.object, lo, nullptr), E_INVALIDARG);
    EXPECT_EQ(GetObjectBounds(nullptr, lo, hi), E_INVALIDARG);
    // A new transform makes the box stale.
    s.object->SetTransform(nullptr);
    // The same call now has to compute afresh: back at identity the upper x is 1, where a kept box
    // would still say 7.
    GetObjectBounds(s.object, lo, hi);
    EXPECT_NEAR(hi[0], 1.0f, 1e-4);
}

// A model without vertices has no bounds: culling and fitting pass its objects by, whatever box it stores.
TEST(ObjectSpaceWine, EmptyModelHasNoBounds) {
    REQUIRE_ENGINE();
    Scene s({});
    if (!s.object)
        GTEST_SKIP() << "a model without faces is not built";
    s.model->currentMin[0] = s.model->min[0] = -1; // a stored box that must not be taken
    View_* view = Camera(10);
    std::vector<smath::Plane> planes;
    view->GetFrustumPlanes(planes);
    float lo[3], hi[3];
    ASSERT_EQ(GetObjectBounds(s.object, lo, hi), S_OK);
    // An empty box is reported with its minimum above its maximum while the call itself succeeds,
    // so a caller has to compare the two or ask HasBounds.
    EXPECT_GT(lo[0], hi[0]);
    EXPECT_FALSE(s.object->HasBounds());
    float n = 0, f = 0;
    EXPECT_FALSE(s.object->TestPlanes(planes, nullptr, &n, &f));
    EXPECT_EQ(s.object->ProjectedDiameter(400, 300, view), 0.0f);
    ObjectPickResultStruct_TYP r{};
    // Finding nothing is not an error: the call returns S_OK and the answer is in r.hit.
    EXPECT_EQ(s.object->Pick(0, view, 0, nullptr, kCentre, 0, &r), S_OK);
    EXPECT_EQ(r.hit, 0);
    ReleaseView(&view);
}

TEST(ObjectSpaceWine, CullingAgainstTheFrustum) {
    REQUIRE_ENGINE();
    View_* view = Camera(10);
    std::vector<smath::Plane> planes;
    view->GetFrustumPlanes(planes);
    // Moved 50 along x, far past the window, which reaches about 2 to each side at the target.
    const float aside[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 50, 0, 0, 1};
    Scene inside({{0, 4, 1, false}}), outside({{0, 4, 1, false}}, aside);
    ASSERT_TRUE(inside.object && outside.object);
    EXPECT_TRUE(inside.object->TestPlanes(planes, nullptr, nullptr, nullptr));
    EXPECT_FALSE(outside.object->TestPlanes(planes, nullptr, nullptr, nullptr));
    // An empty plane list counts as not visible, even for the object that just passed the real
    // planes.
    EXPECT_FALSE(inside.object->TestPlanes({}, nullptr, nullptr, nullptr));
    float n = 0, f = 0;
    ASSERT_TRUE(inside.object->TestPlanes(planes, nullptr, &n, &f));
    // The eye is at z = 10, so plane 0 lies at z = 9, and the square's centre is 9 behind it. The
    // flat 2 by 2 box has radius sqrt(8) / 2 = sqrt(2), which gives a range of about 7.59 to
    // 10.41.
    EXPECT_NEAR(n, 9.0f - std::sqrt(2.0f), 1e-3); // plane 0 lies one unit in front of the eye
    EXPECT_NEAR(f, 9.0f + std::sqrt(2.0f), 1e-3);
    ReleaseView(&view);
}

TEST(ObjectSpaceWine, PixelSizeNeedsFortyFaces) {
    REQUIRE_ENGINE();
    View_* view = Camera(10);
    // The face counts of both layers add up: 20 + 19 = 39 stays under the limit and 20 + 20 = 40
    // reaches it.
    Scene few({{0, 20, 1, false}, {-1, 19, 1, false}}), enough({{0, 20, 1, false}, {-1, 20, 1, false}});
    ASSERT_TRUE(few.object && enough.object);
    // The huge threshold would put an object of any normal size below it, so the false result
    // comes from the face count.
    EXPECT_FALSE(few.object->IsBelowPixelSize(1e9f, 400, 300, view));
    const float d = enough.object->ProjectedDiameter(400, 300, view);
    EXPECT_GT(d, 0.0f);
    EXPECT_TRUE(enough.object->IsBelowPixelSize(d + 0.1f, 400, 300, view));
    // The comparison is strict: an object exactly as large as the threshold is not below it.
    EXPECT_FALSE(enough.object->IsBelowPixelSize(d, 400, 300, view));
    ReleaseView(&view);
}

TEST(ObjectSpaceWine, PickTable) {
    REQUIRE_ENGINE();
    // Two squares facing +z: subset 0 at z = 0, subset 1 at z = -1 (two-sided in the second scene).
    struct Case {
        // One row of the table: the eye and the pick options first, then the expected answer. The
        // subset and distance are compared for rows that expect a hit.
        const char* name;
        float eyeZ;
        bool farthest, twoSidedLower, skipTransparent, halfAlphaOverride;
        const float* clip;
        bool hit;
        int32_t subset;
        float distance;
    };
    const float clipBetween[4] = {0, 0, 1, 0.5f}; // z = -0.5, the eye above it
    // The same plane with its sign turned: the eye at z = 10 gives -10 - 0.5 = -10.5 and is behind
    // it. Subset 1 gives 1 - 0.5 = 0.5 and counts, subset 0 gives -0.5 and is passed over.
    const float clipBelowEye[4] = {0, 0, -1, -0.5f};
    // Distances run from the eye along z: from 10 the squares lie at 10 and 11, from -10 the lower
    // square comes first at 9 and the upper one at 10.
    const Case cases[] = {
        {"nearest", 10, false, false, false, false, nullptr, true, 0, 10},
        {"farthest", 10, true, false, false, false, nullptr, true, 1, 11},
        {"transparent override skipped", 10, false, false, true, true, nullptr, true, 1, 11},
        {"transparent override without skipping", 10, false, false, false, true, nullptr, true, 0, 10},
        {"hits beyond the clip plane are ignored", 10, true, false, false, false, clipBetween, true, 0, 10},
        {"eye behind the clip plane: only hits beyond it", 10, false, false, false, false, clipBelowEye, true,
         1, 11},
        {"back faces of one-sided materials", -10, false, false, false, false, nullptr, false, 0, 0},
        {"a two-sided material lets the back face be hit", -10, false, true, false, false, nullptr, true, 1,
         9},
        {"farthest hits back faces of every material", -10, true, false, false, false, nullptr, true, 0, 10},
    };
    for (const Case& c : cases) {
        // Each row builds its own scene, so an override set for one row cannot reach the next.
        Scene s({{0, 4, 1, false}, {-1, 4, 1, c.twoSidedLower}});
        ASSERT_TRUE(s.object) << c.name;
        if (c.halfAlphaOverride) {
            // Alpha 0.5 makes subset 0 transparent through the object's override slot, and the
            // model's own materials stay as they were.
            Material_* half = nullptr;
            CreateMaterialFromColor(1, 1, 1, 0.5f, &half);
            s.object->overrides[0] = half; // the object's reference
        }
        View_* view = Camera(c.eyeZ);
        ObjectPickResultStruct_TYP r{};
        ASSERT_EQ(s.object->Pick(c.farthest, view, 0, c.clip, kCentre, c.skipTransparent, &r), S_OK)
            << c.name;
        EXPECT_EQ(r.hit, c.hit ? 1 : 0) << c.name;
        if (c.hit) {
            EXPECT_EQ(r.subset, c.subset) << c.name;
            EXPECT_NEAR(r.distance, c.distance, 1e-3) << c.name;
            EXPECT_EQ(r.extra, 100u + uint32_t(c.subset)) << c.name;
            EXPECT_NEAR(r.point[2], c.subset == 0 ? 0.0f : -1.0f, 1e-4) << c.name;
        }
        ReleaseView(&view);
    }
}

TEST(ObjectSpaceWine, PickReportsTheFaceAndPoint) {
    REQUIRE_ENGINE();
    // The shift puts the square at x from -0.5 to 1.5. The hit at world x 0.25 is -0.25 in the
    // model, so the check on r.point below tells world space from model space.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    Scene s({{0, 4, 1, false}}, moved);
    ASSERT_TRUE(s.object);
    View_* view = Camera(10);
    ObjectPickResultStruct_TYP r{};
    // Window point x = 0.125 is world x 0.25 at the target (the window is 4 wide).
    const float point[3] = {0.125f, 0.0f, 0.0f};
    ASSERT_EQ(s.object->Pick(0, view, 0, nullptr, point, 0, &r), S_OK);
    ASSERT_EQ(r.hit, 1);
    EXPECT_NEAR(r.point[0], 0.25f, 1e-4);
    EXPECT_NEAR(r.point[1], 0.0f, 1e-4);
    EXPECT_GE(r.face, 0);
    EXPECT_LT(r.face, 4);
    // u and v are the weights of the hit inside its triangle: neither is negative and their sum
    // does not pass 1, apart from rounding.
    EXPECT_GE(r.u, 0.0f);
    EXPECT_GE(r.v, 0.0f);
    EXPECT_LE(r.u + r.v, 1.0f + 1e-6f);
    // Orthographic: the ray starts at the point on the near plane.
    View_* ortho = Camera(10, 1);
    ASSERT_EQ(s.object->Pick(0, ortho, 0, nullptr, point, 0, &r), S_OK);
    ASSERT_EQ(r.hit, 1);
    EXPECT_NEAR(r.point[0], 0.25f, 1e-4);
    // Measured from the ray's start on the near plane at z = 9, not from the eye at z = 10.
    EXPECT_NEAR(r.distance, 9.0f, 1e-3);
    // An unpickable model and a view without projection give no hit.
    s.model->unpickable = 1;
    ASSERT_EQ(s.object->Pick(0, view, 0, nullptr, point, 0, &r), S_OK);
    // r still holds the hit of the previous pick, so this also shows that Pick clears the flag.
    EXPECT_EQ(r.hit, 0);
    // Made pickable again, so that the next miss can come from the view alone.
    s.model->unpickable = 0;
    const float same[3] = {0, 0, 0};
    // Puts the eye on the target at the origin, which leaves no direction to look along.
    SetViewEyeAtUp(view, same, nullptr, nullptr);
    ASSERT_EQ(s.object->Pick(0, view, 0, nullptr, point, 0, &r), S_OK);
    EXPECT_EQ(r.hit, 0);
    ReleaseView(&view);
    ReleaseView(&ortho);
}

// An animated model: each subset is bounded and hit where its node puts it.
TEST(ObjectSpaceWine, AnimatedSubsetsFollowTheirNodes) {
    REQUIRE_ENGINE();
    Scene s({{0, 4, 1, false}, {-1, 4, 1, false}});
    ASSERT_TRUE(s.object);
    auto* animation = new Animation_;
    animation->nodes.resize(1);
    animation->nodes[0].a = smath::Translation(0, 0, 3); // the lower square's node lifts it to z = 2
    animation->nodeIdTable = {0};
    animation->FinishBuild();
    // The id is set before the animation is attached. The pointer checked below shows that it has
    // been resolved to a node by then.
    s.model->subsets[1].animationNodeId = 0;
    s.model->SetAnimation(animation);
    // Drops the test's own reference; the model keeps the animation alive for the rest of the
    // test.
    animation->Release();
    ASSERT_NE(s.model->subsets[1].animationNode, nullptr);
    // Marks the box stale, so that the bounds below are computed with the node's matrix.
    s.object->SetTransform(nullptr);

    float lo[3], hi[3];
    ASSERT_EQ(GetObjectBounds(s.object, lo, hi), S_OK);
    // The lifted square goes from z = -1 to -1 + 3 = 2, which leaves subset 0 at z = 0 as the
    // lower end.
    EXPECT_NEAR(lo[2], 0.0f, 1e-4);
    EXPECT_NEAR(hi[2], 2.0f, 1e-4);
    EXPECT_NEAR(hi[0], 1.0f, 1e-4);

    View_* view = Camera(10);
    ObjectPickResultStruct_TYP r{};
    ASSERT_EQ(s.object->Pick(0, view, 0, nullptr, kCentre, 0, &r), S_OK);
    ASSERT_EQ(r.hit, 1);
    // The node has swapped the order: subset 1 at z = 2 is now nearest, at 10 - 2 = 8, and subset
    // 0 is the farthest at 10.
    EXPECT_EQ(r.subset, 1);
    EXPECT_NEAR(r.distance, 8.0f, 1e-3); // world distance from the eye
    EXPECT_NEAR(r.point[2], 2.0f, 1e-4);
    ASSERT_EQ(s.object->Pick(1, view, 0, nullptr, kCentre, 0, &r), S_OK);
    EXPECT_EQ(r.subset, 0);
    EXPECT_NEAR(r.distance, 10.0f, 1e-3);
    // A clip plane at z = 1, the eye above it: the hit beyond it (subset 0) is ignored.
    const float clip[4] = {0, 0, 1, -1};
    ASSERT_EQ(s.object->Pick(1, view, 0, clip, kCentre, 0, &r), S_OK);
    EXPECT_EQ(r.subset, 1);
    ReleaseView(&view);
}
