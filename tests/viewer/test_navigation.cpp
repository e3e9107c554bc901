// Camera operations on the view description, and the key, wheel and drag tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "viewer/camera.h"
#include "viewer/input_tables.h"

namespace {

using namespace vi::viewer;

// The camera tests build a view description, apply one operation to it in place and check the eye,
// the target, the window edges and the returned ViewUpdate. The input tests check the step before
// that: keys, wheel turns and buttons are looked up and become a NavAction, a DragKind or a walk
// zone, without touching a camera. The amounts in those actions are fractions or factors, which
// the camera functions scale by the current view.
constexpr float kPi = 3.14159265f;

// The window is centred on the view axis, and its edges are stored twice, as the edges themselves
// and as their copies. Operations that resize the window have to keep both in step. Up is +z.
ViewDescStruct_TYP Desc(Vec3f eye, Vec3f target, float w = 4, float h = 3) {
    ViewDescStruct_TYP d{};
    d.eye[0] = eye.x, d.eye[1] = eye.y, d.eye[2] = eye.z;
    d.target[0] = target.x, d.target[1] = target.y, d.target[2] = target.z;
    d.up[2] = 1;
    d.left = d.copyLeft = -w / 2;
    d.right = d.copyRight = w / 2;
    d.top = d.copyTop = h / 2;
    d.bottom = d.copyBottom = -h / 2;
    return d;
}

// The tolerance is absolute and applies to each component; 0 asks for exact equality.
void ExpectVec(Vec3f got, Vec3f want, float tol, const char* what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

float Dist(Vec3f a, Vec3f b) {
    return VectorLength(a.x - b.x, a.y - b.y, a.z - b.z);
}

TEST(Camera, HomeViewThenShowAllOnACentredBox) {
    const SceneBounds box{{-1, -2, -3}, {1, 2, 3}};
    ViewDescStruct_TYP d{};
    ASSERT_EQ(HomeView(d, box, 400, 300), ViewUpdate::kWholeDesc);
    // The box's diagonal, sqrt(56) or about 7.48.
    const float s = VectorLength(2, 4, 6);
    // Eye along (-3, 0, 2) from the centre, 1.5 diagonals away; window one diagonal high, wider by 4/3.
    const float k = 1.5f * s / std::sqrt(13.0f);
    // The direction (-3, 0, 2) has length sqrt(13), so k is about 3.11 and the eye lands near
    // (-9.34, 0, 6.23), 11.2 from the centre.
    ExpectVec(Eye(d), {-3 * k, 0, 2 * k}, 1e-4f, "eye");
    ExpectVec(Target(d), {0, 0, 0}, 1e-6f, "target");
    EXPECT_FLOAT_EQ(d.up[2], 1.0f);
    EXPECT_NEAR(d.right - d.left, s * 4 / 3, 1e-4f);
    EXPECT_NEAR(d.top - d.bottom, s, 1e-4f);
    EXPECT_EQ(d.copyTop, d.top);
    EXPECT_EQ(d.autoNearFar, 1);
    // Far and near come from the home eye, before ShowAll moved it.
    EXPECT_NEAR(d.farPlane, 1.25f * VectorLength(1 + 3, 2, 3 - 2), 1e-4f);
    // Measured from (-3, 0, 2), the box's upper corner is (4, 2, 1) away and its lower corner (2,
    // -2, -5), which gives a far plane of about 5.73 and a near plane of about 2.87.
    EXPECT_NEAR(d.nearPlane, 0.5f * VectorLength(-1 + 3, -2, -3 - 2), 1e-4f);

    ViewDescStruct_TYP untouched = d;
    EXPECT_EQ(HomeView(untouched, box, 0, 300), ViewUpdate::kNone); // minimised
    // Comparing all the bytes shows that no field was changed before the zero width was noticed.
    EXPECT_EQ(std::memcmp(&untouched, &d, sizeof d), 0);
}

TEST(Camera, ShowAllKeepsTheWindowAspectAndADistanceForAPointScene) {
    struct Case {
        // The window's shorter side becomes the box's diagonal, here 2, and the other side follows
        // from the aspect: 4 x 2 stays 4 x 2, 2 x 4 stays 2 x 4, and 3 x 3 shrinks to 2 x 2.
        float w, h, wantW, wantH;
    } cases[] = {{4, 2, 2 * 2, 2}, {2, 4, 2, 4}, {3, 3, 2, 2}};
    const SceneBounds box{{0, 0, 0}, {2, 0, 0}};
    for (const Case& c : cases) {
        ViewDescStruct_TYP d = Desc({0, -10, 0}, {5, 5, 5}, c.w, c.h);
        ShowAll(d, box);
        ExpectVec(Target(d), {1, 0, 0}, 1e-6f, "target");
        // One and a half diagonals of 2, whatever the distance was before.
        EXPECT_NEAR(Dist(Eye(d), Target(d)), 3.0f, 1e-5f);
        EXPECT_NEAR(d.right - d.left, c.wantW, 1e-5f);
        EXPECT_NEAR(d.top - d.bottom, c.wantH, 1e-5f);
    }
    ViewDescStruct_TYP d = Desc({0, -10, 0}, {0, 0, 0});
    // A single point has a diagonal of 0. Scaling the distance by it would put the eye on the
    // target and leave no direction to look in.
    ShowAll(d, {{1, 1, 1}, {1, 1, 1}});
    EXPECT_GT(Dist(Eye(d), Target(d)), 0.0f);
}

TEST(Camera, PanMovesEyeAndTargetByWindowFractions) {
    // Looking along +y: side = up x v = (0,0,1) x (0,-10,0) = (10,0,0) -> +x; up2 -> +z.
    ViewDescStruct_TYP d = Desc({0, -10, 0}, {0, 0, 0}, 4, 3);
    // Half the window's width of 4 moves the view 2 to the right, and one full height of 3 moves
    // it down by 3.
    EXPECT_EQ(Pan(d, 0.5f, -1.0f), ViewUpdate::kEyeAtUp);
    ExpectVec(Eye(d), {2, -10, -3}, 1e-5f, "eye");
    ExpectVec(Target(d), {2, 0, -3}, 1e-5f, "target");
}

TEST(Camera, OrbitTurnsAboutTheTargetAndRefusesToTipOver) {
    ViewDescStruct_TYP d = Desc({0, -10, 0}, {0, 0, 1});
    // Half a turn of yaw: the eye goes to the other side at the same distance and height.
    ASSERT_EQ(Rotate(d, 1.0f, 0, false), ViewUpdate::kEyeAtUp);
    // Yaw is given in half turns, so 1.0 is pi. The axis is vertical, so the eye keeps its height
    // of 0 although the target lies at 1.
    ExpectVec(Eye(d), {0, 10, 0}, 1e-4f, "yaw pi");
    ExpectVec(Target(d), {0, 0, 1}, 1e-6f, "target kept");

    // Each case starts level with the target, so the pitch alone is the resulting elevation: 0.1
    // is 18 degrees, 0.7 is 126 and past the vertical. Exactly 90 degrees is refused too, as the
    // view direction would then be parallel to up.
    struct Case {
        const char* what;
        float pitch;
        bool refused;
    } cases[] = {{"small pitch up", 0.1f, false},
                 {"small pitch down", -0.1f, false},
                 {"over the top", 0.7f, true},
                 {"under the bottom", -0.7f, true},
                 {"straight up", 0.5f, true}};
    for (const Case& c : cases) {
        ViewDescStruct_TYP e = Desc({0, -10, 1}, {0, 0, 1});
        const ViewDescStruct_TYP before = e;
        const ViewUpdate u = Rotate(e, 0, c.pitch, false);
        if (c.refused) {
            EXPECT_EQ(u, ViewUpdate::kNone) << c.what;
            EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0) << c.what;
        } else {
            EXPECT_EQ(u, ViewUpdate::kEyeAtUp) << c.what;
            EXPECT_NEAR(Dist(Eye(e), Target(e)), 10.0f, 1e-4f) << c.what;
            // The eye's height above the target divided by the distance is the sine of the
            // elevation.
            EXPECT_NEAR(std::asin((e.eye[2] - 1) / 10.0f), c.pitch * kPi, 1e-4f)
                << c.what; // up raises the eye
        }
    }

    // Around the eye: the eye stays, the target turns.
    ViewDescStruct_TYP look = Desc({0, -10, 0}, {0, 0, 0});
    ASSERT_EQ(Rotate(look, 0.5f, 0, true), ViewUpdate::kEyeAtUp);
    ExpectVec(Eye(look), {0, -10, 0}, 1e-6f, "eye kept");
    EXPECT_NEAR(Dist(Eye(look), Target(look)), 10.0f, 1e-4f);
    // After a quarter turn the target is level with the eye in y. Which side it went to is not
    // checked.
    EXPECT_NEAR(look.target[1], -10.0f, 1e-4f);
}

TEST(Camera, ZoomsRefuseFactorsOutOfRange) {
    // The limits 0.01 and 100 are themselves refused. One description goes through all three
    // zooms, so the eye check after them covers each one.
    for (float f : {0.01f, 0.0f, -1.0f, 100.0f, 1000.0f}) {
        ViewDescStruct_TYP d = Desc({0, -10, 0}, {0, 0, 0});
        EXPECT_EQ(ZoomCentered(d, f), ViewUpdate::kNone) << f;
        EXPECT_EQ(ZoomTowardHit(d, f, {0, 0, 0}), ViewUpdate::kNone) << f;
        EXPECT_EQ(ZoomWithoutHit(d, f, 10, 10, 100, 100), ViewUpdate::kNone) << f;
        EXPECT_EQ(d.eye[1], -10.0f);
    }
    ViewDescStruct_TYP d = Desc({0, -10, 0}, {0, 0, 0}, 4, 2);
    ASSERT_EQ(ZoomCentered(d, 0.5f), ViewUpdate::kWholeDesc);
    // A centred zoom scales distance and window alike: 10 becomes 5, and 4 x 2 becomes 2 x 1.
    EXPECT_FLOAT_EQ(d.eye[1], -5.0f);
    EXPECT_FLOAT_EQ(d.right - d.left, 2.0f);
    EXPECT_FLOAT_EQ(d.copyTop - d.copyBottom, 1.0f);
}

TEST(Camera, ZoomAtAHitMovesAlongTheRayToIt) {
    // The share of the distance covered is (1.3 - f) / 1.6 for factors below 1: 0.9 gives 0.25, or
    // 2.5 of 10 units, and 0.5 gives half. Above 1 the same formula takes 1 / f and the eye backs
    // away, by about 2.44 for 1.1.
    struct Case {
        float factor, move; // positive: toward the hit
    } cases[] = {{0.9f, 2.5f}, {1.1f, -(1.3f - 1 / 1.1f) / 1.6f * 10}, {0.5f, 5.0f}};
    for (const Case& c : cases) {
        ViewDescStruct_TYP d = Desc({0, -10, 0}, {0, 0, 0}, 4, 3);
        // The hit lies on the view axis at distance 10.
        ASSERT_EQ(ZoomTowardHit(d, c.factor, {0, 0, 0}), ViewUpdate::kWholeDesc);
        EXPECT_NEAR(d.eye[1], -10 + c.move, 1e-4f) << c.factor;
        ExpectVec(Target(d), {0, 0, 0}, 1e-4f, "target back on the hit's plane");
        // Same angle of view: the window shrinks with the distance.
        const float dist = 10 - c.move;
        // For 0.9 the distance drops to 7.5, so the 4 x 3 window becomes 3 x 2.25.
        EXPECT_NEAR(d.right - d.left, 4 * dist / 10, 1e-4f) << c.factor;
        EXPECT_NEAR(d.top - d.bottom, 3 * dist / 10, 1e-4f) << c.factor;
        EXPECT_FLOAT_EQ(d.nearPlane, 0.05f);
        EXPECT_FLOAT_EQ(d.farPlane, 1000.0f);
    }
    // A hit off the axis: the eye moves toward it, the target stays on the view axis.
    ViewDescStruct_TYP d = Desc({0, -10, 0}, {0, 0, 0});
    ZoomTowardHit(d, 0.9f, {6, -2, 0}); // 10 from the eye
    // The hit is (6, 8, 0) from the eye, and a quarter of that is (1.5, 2, 0).
    ExpectVec(Eye(d), {1.5f, -8.0f, 0}, 1e-4f, "eye");
    EXPECT_NEAR(d.target[1], -2.0f, 1e-4f);
}

TEST(Camera, ZoomWithoutAHitKeepsTheWindowAndTheCursorPoint) {
    ViewDescStruct_TYP d = Desc({0, -10, 0}, {0, 0, 0}, 4, 4);
    // Cursor at the centre: a plain zoom of the eye, the window restored, the target at the old distance.
    ASSERT_EQ(ZoomWithoutHit(d, 0.5f, 50, 50, 100, 100), ViewUpdate::kWholeDesc);
    EXPECT_NEAR(d.eye[1], -5.0f, 1e-5f);
    // The eye moved to -5 and the target keeps its distance of 10 ahead of it.
    EXPECT_NEAR(d.target[1], 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(d.right - d.left, 4.0f);
    // Cursor in the right half: the eye moves sideways toward it.
    ViewDescStruct_TYP e = Desc({0, -10, 0}, {0, 0, 0}, 4, 4);
    // The cursor is on the right edge, at x = 2. The halved window reaches 1 unit from its centre,
    // so the eye has to move by 1 to keep that point under the cursor.
    ZoomWithoutHit(e, 0.5f, 100, 50, 100, 100);
    EXPECT_NEAR(e.eye[0], 1.0f, 1e-5f); // half a window right, zoomed by 0.5
}

TEST(Camera, EyeDistanceRaiseAndWalk) {
    ViewDescStruct_TYP d = Desc({0, -10, 0}, {0, 0, 0});
    // The factor is 1 / 1.1, so a step with 1.1 takes the eye back to where it was.
    ScaleEyeDistance(d, 0.9090909f);
    EXPECT_NEAR(d.eye[1], -9.090909f, 1e-4f);
    EXPECT_FLOAT_EQ(d.right - d.left, 4.0f); // the window stays

    ViewDescStruct_TYP r = Desc({0, -10, 0}, {0, 0, 0});
    RaiseEye(r, 0.1f, false);
    // A tenth of the distance of 10. With the flag off only the eye rises.
    EXPECT_FLOAT_EQ(r.eye[2], 1.0f);
    EXPECT_FLOAT_EQ(r.target[2], 0.0f);
    RaiseEye(r, 0.1f, true);
    // With the flag on the target rises by the same amount, so the gap of 1 from the first call
    // remains.
    EXPECT_NEAR(r.target[2], r.eye[2] - 1.0f, 1e-5f);

    // Walking: b is the horizontal direction target -> eye, s = up x b.
    ViewDescStruct_TYP w = Desc({0, -10, 5}, {0, 0, 0});
    Walk(w, 0, -0.1f); // 2 units toward the target, horizontally
    ExpectVec(Eye(w), {0, -8, 5}, 1e-5f, "forward");
    ExpectVec(Target(w), {0, 2, 0}, 1e-5f, "target forward");
    Walk(w, 0.1f, 0); // s = (0,0,1) x (0,-1,0) = (1,0,0)
    ExpectVec(Eye(w), {2, -8, 5}, 1e-5f, "sideways");
    // Seen from straight above, the horizontal part of the direction has length zero and cannot be
    // normalised.
    ViewDescStruct_TYP top = Desc({0, 0, 10}, {0, 0, 0});
    Walk(top, 0, 1); // looking straight down: no horizontal direction, no move
    ExpectVec(Eye(top), {0, 0, 10}, 0, "vertical");
}

TEST(Camera, WalkZonesAndTheirFactors) {
    // Zones are numbered row by row, with 4 in the centre. The factors fit a middle column from 39
    // to 71: x = 50 gives (71 - 50) / 32, and x = 99 gives (99 - 71) / 29. The point (71, 70) is
    // the inner corner of zone 8, where both factors are 0.
    struct Case {
        int x, y, zone;
        float hf, vf;
    } cases[] = {
        {0, 0, 0, 1, 1},   {50, 0, 1, 21.0f / 32, 1},   {99, 0, 2, 28.0f / 29, 1},
        {39, 50, 4, 1, 1}, {0, 60, 3, 1, 0.5f},         {100, 60, 5, 1, 0.5f},
        {0, 100, 6, 1, 1}, {50, 100, 7, 21.0f / 32, 1}, {71, 70, 8, 0, 0},
    };
    for (const Case& c : cases) {
        // No case expects -1, so an output that was never written fails the check.
        float hf = -1, vf = -1;
        EXPECT_EQ(GetWalkZone(100, 100, c.x, c.y, &hf, &vf), c.zone) << c.x << "," << c.y;
        EXPECT_NEAR(hf, c.hf, 1e-5f) << c.x << "," << c.y;
        EXPECT_NEAR(vf, c.vf, 1e-5f) << c.x << "," << c.y;
    }
    EXPECT_EQ(WalkZoneCursor(1), 809u);
    EXPECT_EQ(WalkZoneCursor(7), 801u);
}

TEST(Camera, WalkStepForOneSecondOfTheForwardKey) {
    // W held, Shift up, one second: factors 0.9 and 0.75 scaled by 0.1 x 1 s; zone 1 walks -3 vf.
    ViewDescStruct_TYP d = Desc({0, -10, 2}, {0, 0, 0});
    WalkZoneStep(d, 1, 0.9f * 0.1f, 0.75f * 0.1f);
    // Walk covered 2 units for 0.1 from the same horizontal distance of 10. Here 3 x 0.075 =
    // 0.225, which makes 4.5 units, all horizontal.
    EXPECT_NEAR(Dist(Eye(d), {0, -10, 2}), 4.5f, 1e-4f);
    EXPECT_NEAR(d.eye[1], -5.5f, 1e-4f);
    EXPECT_FLOAT_EQ(d.eye[2], 2.0f);
    ViewDescStruct_TYP s = Desc({0, -10, 2}, {0, 0, 0});
    WalkZoneStep(s, 8, 0.9f * 0.1f, 0.75f * 0.1f);
    // Zone 8 walks sideways by three times the first factor: 3 x 0.09 = 0.27, or 5.4 units.
    EXPECT_NEAR(s.eye[0], 5.4f, 1e-4f);
    ViewDescStruct_TYP c = Desc({0, -10, 2}, {0, 0, 0});
    // The centre zone stands still even at full factors.
    EXPECT_EQ(WalkZoneStep(c, 4, 1, 1), ViewUpdate::kNone);
}

TEST(Camera, ViewpointsRotationAndResize) {
    ViewDescStruct_TYP d = Desc({0, -10, 0}, {0, 0, 0});
    const Viewpoint vp{{1, 1, 1}, {1, -9, 1}, 0.5f};
    EXPECT_EQ(ApplyViewpoint(d, vp, 0, 100), ViewUpdate::kNone);
    ASSERT_EQ(ApplyViewpoint(d, vp, 400, 200), ViewUpdate::kWholeDesc);
    // The eye is 10 from the target, so the width is about 9.27. The 400 x 200 window makes the
    // height half of that, hence w / 4 for the top edge.
    const float w = 2 * 10 * std::atan(0.5f);
    EXPECT_NEAR(d.right, w / 2, 1e-5f);
    EXPECT_NEAR(d.top, w / 4, 1e-5f);
    EXPECT_FLOAT_EQ(d.copyBottom, d.bottom);
    ExpectVec(Eye(d), {1, -9, 1}, 0, "eye");
    EXPECT_FLOAT_EQ(d.up[2], 1.0f);

    ViewDescStruct_TYP r = Desc({0, -10, 3}, {0, 0, 3});
    // The angle is in radians here, while Rotate counts in half turns. A positive angle turns
    // counterclockwise seen from above.
    AutoRotate(r, kPi / 2);
    ExpectVec(Eye(r), {10, 0, 3}, 1e-4f, "quarter turn about z");

    ViewDescStruct_TYP s = Desc({0, -10, 0}, {0, 0, 0}, 4, 3);
    s.top = 2, s.bottom = 0; // off centre vertically
    // The height becomes 1 around the window's own middle at 1, not around 0, and the width stays.
    FitWindowHeight(s, 1.0f);
    EXPECT_FLOAT_EQ(s.right - s.left, 4.0f);
    EXPECT_FLOAT_EQ(s.top, 1.5f);
    EXPECT_FLOAT_EQ(s.bottom, 0.5f);
    EXPECT_FLOAT_EQ(s.copyTop, 1.5f);
}

TEST(Camera, ProjectOntoViewAxis) {
    Vec3f out;
    ASSERT_TRUE(ProjectOntoViewAxis({0, -10, 0}, {0, 0, 0}, {3, 4, 5}, &out));
    // The point is 14 along the axis from the eye at y = -10. The foot may lie beyond the target.
    ExpectVec(out, {0, 4, 0}, 1e-5f, "foot on the axis");
    // With eye and target in one place there is no axis to project onto.
    EXPECT_FALSE(ProjectOntoViewAxis({0, 0, 0}, {0, 0, 0}, {3, 4, 5}, &out));
}

TEST(InputTables, Keys) {
    const Modifiers none, ctrl{true, false, false}, shift{false, true, false}, alt{false, false, true};
    const Modifiers ctrlShift{true, true, false}, altShift{false, true, true};
    // Rotations are in half turns: -1/72 is 2.5 degrees, and with Ctrl 1/144 is 1.25 degrees
    // around the eye. Shift enlarges a step, from 0.05 to 0.2 for panning and from 0.03 to 0.1 for
    // raising the eye. Walk mode changes what some keys do, and Alt+F4 closes only when it arrives
    // as a system key.
    struct Case {
        uint32_t key;
        Modifiers mods;
        bool walk, system;
        NavAction want;
    } cases[] = {
        {vk::kHome, none, false, false, {NavKind::kHomeView}},
        {vk::k0, none, true, false, {NavKind::kShowAll}},
        {vk::kNumpad0 + 1, none, false, false, {NavKind::kPan, -0.05f, -0.05f}},
        {vk::kNumpad0 + 8, none, true, false, {NavKind::kPan, 0, 0.05f}},
        {vk::kNumpad0 + 5, none, false, false, {}},
        {vk::kMultiply, none, false, false, {NavKind::kZoomAtCursor, 0.95f}},
        {vk::kDivide, none, false, false, {NavKind::kZoomAtCursor, 1.05f}},
        {vk::kAdd, none, false, false, {NavKind::kZoomCentered, 0.95f}},
        {vk::kSubtract, none, false, false, {NavKind::kZoomCentered, 1.05f}},
        {vk::kF2, none, true, false, {NavKind::kToggleWalkMode}},
        {vk::kF3, none, false, false, {NavKind::kNightView}},
        {vk::kF4, alt, false, true, {NavKind::kClose}},
        {vk::kF4, alt, false, false, {}},
        {vk::kOem102, ctrl, false, false, {NavKind::kScaleEyeDistance, 0.9090909f}},
        {vk::kOem102, ctrlShift, false, false, {NavKind::kScaleEyeDistance, 1.1f}},
        {vk::kOem102, none, false, false, {}},
        {vk::kLeft, none, false, false, {NavKind::kRotate, -1.0f / 72, 0, false}},
        {vk::kUp, ctrl, false, false, {NavKind::kRotate, 0, 1.0f / 144, true}},
        {vk::kRight, alt, false, true, {NavKind::kPan, 0.05f, 0}},
        {vk::kDown, altShift, false, true, {NavKind::kPan, 0, -0.2f}},
        {vk::kUp, none, true, false, {}},
        {vk::kUp, ctrl, true, false, {NavKind::kRaiseEye, 0.03f, 0, false}},
        {vk::kDown, ctrlShift, true, false, {NavKind::kRaiseEye, -0.1f, 0, false}},
        {vk::kPrior, none, true, false, {NavKind::kRaiseEye, 0.03f, 0, true}},
        {vk::kNext, shift, true, false, {NavKind::kRaiseEye, -0.1f, 0, true}},
        {vk::kPrior, none, false, false, {}},
    };
    for (const Case& c : cases) {
        const NavAction got = KeyAction(c.key, c.mods, c.walk, c.system);
        EXPECT_EQ(got.kind, c.want.kind) << std::hex << c.key;
        EXPECT_FLOAT_EQ(got.a, c.want.a) << std::hex << c.key;
        EXPECT_FLOAT_EQ(got.b, c.want.b) << std::hex << c.key;
        EXPECT_EQ(got.flag, c.want.flag) << std::hex << c.key;
    }
}

TEST(InputTables, WheelDragAndWalkKeys) {
    const Modifiers all{true, true, true}, shiftAlt{false, true, true};
    // Pan steps grow with the wheel's delta, 0.025 for each 120: 240 gives 0.05, and 60 below
    // gives 0.0125.
    EXPECT_EQ(WheelAction(240, all), (NavAction{NavKind::kPan, 0, 0.05f}));
    EXPECT_EQ(WheelAction(-120, shiftAlt), (NavAction{NavKind::kZoomAtCursor, 2.0f}));
    EXPECT_EQ(WheelAction(60, {false, false, true}), (NavAction{NavKind::kPan, 0.0125f, 0}));
    EXPECT_EQ(WheelAction(120, {}), (NavAction{NavKind::kZoomAtCursor, 0.9f}));
    // Without modifiers just the sign counts, so a delta of -1 zooms as far out as a whole notch.
    EXPECT_EQ(WheelAction(-1, {}), (NavAction{NavKind::kZoomAtCursor, 1.1f}));

    EXPECT_EQ(ChooseDrag(mk::kMButton, false), DragKind::kPan);
    EXPECT_EQ(ChooseDrag(mk::kLButton | mk::kShift, false), DragKind::kPan);
    EXPECT_EQ(ChooseDrag(mk::kLButton, true), DragKind::kOrbit);
    EXPECT_EQ(ChooseDrag(mk::kRButton, true), DragKind::kLookAround);
    // The right button turns the view only when the second argument is true.
    EXPECT_EQ(ChooseDrag(mk::kRButton, false), DragKind::kNone);

    struct Held {
        uint32_t keys[2];
    };
    // The lambda captures nothing; the held keys reach it through ctx.
    auto down = [](uint32_t key, void* ctx) {
        const Held* h = static_cast<const Held*>(ctx);
        return key == h->keys[0] || key == h->keys[1];
    };
    Held w{{vk::kW, 0}}, sw{{vk::kW, vk::kS}}, left{{vk::kLeft, 0}}, none{{0, 0}};
    EXPECT_EQ(WalkKeyZone(down, &w), 1);
    EXPECT_EQ(WalkKeyZone(down, &sw), 7); // S comes before W
    EXPECT_EQ(WalkKeyZone(down, &left), 6);
    EXPECT_EQ(WalkKeyZone(down, &none), -1);
}

TEST(InputTables, ActiveLights) {
    using V = std::vector<uint32_t>;
    EXPECT_EQ(CollectActiveLightIndices(3, 0, 0, false), (V{0, 1, 2}));
    // The mask decides for the first 6 lights, here 0 and 2. Lights from index 6 up are in
    // regardless.
    EXPECT_EQ(CollectActiveLightIndices(8, 6, 0b000101, false), (V{0, 2, 6, 7}));
    // With the last argument true, bits 0 and 1 are set but their lights are left out, while 4 and
    // 5 stay.
    EXPECT_EQ(CollectActiveLightIndices(8, 6, 0b110011, true), (V{4, 5, 6, 7}));
    EXPECT_EQ(CollectActiveLightIndices(4, 6, 0x3F, true), (V{3})); // lights 4 and 5 missing
}

} // namespace
