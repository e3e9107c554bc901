/*
 * Checks projection, frustum and ray maths against numbers worked out by hand. The view tests
 * share one camera description: a View_ is built from it, asked for a matrix, and that matrix is
 * applied to chosen points. The part projection belongs to the latest ComputePartProjection call,
 * so that call has to come before ProjectPart. On Windows the same kind of input also goes through
 * D3DX and GDI, and the results must agree.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/result_codes.h"
#include "engine/core/scene_math.h"
#include "engine/render/view/view.h"

#ifdef _WIN32
#include <windows.h>
#include <d3dx9math.h>
#include <d3dx9mesh.h>

#include "engine/render/view/back_buffer_plan.h"
#endif

using namespace ZTX;
using namespace ZTX::smath;

namespace {

// The camera stands at y = -10 and looks along +y at the target, which the zeroed description
// leaves at the origin. So x runs right, z runs up and the depth of a point is y + 10, which puts
// the near plane at y = -9 and the far plane at y = 90.
ViewDescStruct_TYP PerspectiveDesc() {
    ViewDescStruct_TYP d{};
    const float eye[3] = {0, -10, 0}, up[3] = {0, 0, 1};
    std::copy(eye, eye + 3, d.eye);
    std::copy(up, up + 3, d.up);
    d.left = -4, d.right = 4, d.top = 3, d.bottom = -3;
    d.nearPlane = 1, d.farPlane = 100;
    return d;
}

Mat4 Load(const float m[16]) {
    Mat4 r;
    std::copy(m, m + 16, &r.m[0][0]);
    return r;
}

// EXPECT rather than ASSERT, here and in ProjectPart: a fatal gtest assertion returns without a
// value, which a function returning Vec3 cannot do.
Vec3 Project(View_& v, Vec3 p) {
    float m[16];
    EXPECT_EQ(v.GetViewProjectionMatrix(m), kOk);
    return TransformCoord(p, Load(m));
}

Vec3 ProjectPart(View_& v, Vec3 p) {
    float m[16];
    EXPECT_EQ(v.GetViewPartProjectionMatrix(m), kOk);
    return TransformCoord(p, Load(m));
}

} // namespace

TEST(ViewMath, WindowAtNearPlaneAndWholeProjection) {
    // The window is described at the target's distance of 10 and the near plane is at 1, so each
    // edge shrinks to a tenth: left -4 becomes -0.4.
    ViewDescStruct_TYP d = PerspectiveDesc();
    NearWindow w;
    ASSERT_TRUE(WindowAtNearPlane(d, &w));
    EXPECT_FLOAT_EQ(w.left, -0.4f);
    EXPECT_FLOAT_EQ(w.right, 0.4f);
    EXPECT_FLOAT_EQ(w.top, 0.3f);
    EXPECT_FLOAT_EQ(w.bottom, -0.3f);

    // The whole-window projection maps the window's top edge (at the target's distance) to y = -1 and its
    // right edge to x = +1.
    View_ v(d);
    // The top edge lands on -1 because y points down in this projection, the opposite of the part
    // projection.
    Vec3 top = Project(v, {0, 0, 3});
    EXPECT_NEAR(top.y, -1.0f, 1e-5);
    Vec3 right = Project(v, {4, 0, 0});
    EXPECT_NEAR(right.x, 1.0f, 1e-5);
    // Near maps to 0 and far to 1.
    EXPECT_NEAR(Project(v, {0, -9, 0}).z, 0.0f, 1e-5);
    EXPECT_NEAR(Project(v, {0, 90, 0}).z, 1.0f, 1e-5);
}

TEST(ViewMath, SinglePartIsTheWholeProjectionMirroredInY) {
    for (uint8_t ortho : {0, 1}) {
        ViewDescStruct_TYP d = PerspectiveDesc();
        d.orthographic = ortho;
        View_ v(d);
        int key = 0;
        // The part fills the buffer. Both start at 100, 100 so that a share taken from absolute
        // pixels, not from offsets within the buffer, would show up.
        ASSERT_EQ(v.ComputePartProjection(&key, {100, 100, 1100, 900}, {100, 100, 1100, 900}), kOk);
        // The second point has depth 15, where the two kinds differ: x = -3 becomes -3 / (4 * 1.5)
        // = -0.5 in perspective but -3 / 4 = -0.75 in orthographic.
        for (Vec3 p : {Vec3{1, 0, 2}, Vec3{-3, 5, -1}}) {
            Vec3 whole = Project(v, p), part = ProjectPart(v, p);
            EXPECT_NEAR(part.x, whole.x, 1e-5) << int(ortho);
            EXPECT_NEAR(part.y, -whole.y, 1e-5) << int(ortho);
            EXPECT_NEAR(part.z, whole.z, 1e-5) << int(ortho);
        }
    }
}

TEST(ViewMath, PartsShareTheWindowByTheirScreenShare) {
    // Orthographic: the window is used as described, L = -1, R = 1 across 1000 pixels.
    ViewDescStruct_TYP d = PerspectiveDesc();
    d.orthographic = 1;
    d.left = -1, d.right = 1, d.top = 1, d.bottom = -1;
    View_ v(d);
    const PixelRect buffer{0, 0, 1000, 800};
    int a = 0, b = 0;
    // x = 0.28 is the right edge of the part 0-640 and the left edge of the part 640-1000.
    ASSERT_EQ(v.ComputePartProjection(&a, buffer, {0, 0, 640, 800}), kOk);
    EXPECT_NEAR(ProjectPart(v, {0.28f, 0, 0}).x, 1.0f, 1e-5);
    EXPECT_NEAR(ProjectPart(v, {-1.0f, 0, 0}).x, -1.0f, 1e-5);
    // The shared edge comes out as +1 in the left part and -1 in the right one, so the image has
    // neither gap nor overlap where they meet.
    ASSERT_EQ(v.ComputePartProjection(&b, buffer, {640, 0, 1000, 800}), kOk);
    EXPECT_NEAR(ProjectPart(v, {0.28f, 0, 0}).x, -1.0f, 1e-5);
    EXPECT_NEAR(ProjectPart(v, {1.0f, 0, 0}).x, 1.0f, 1e-5);
    // A lower part: its top edge (screen y 480) shows y = 1 - 2 * 480 / 800 = -0.2 at device y = +1.
    ASSERT_EQ(v.ComputePartProjection(&b, buffer, {0, 480, 640, 800}), kOk);
    EXPECT_NEAR(ProjectPart(v, {0, 0, -0.2f}).y, 1.0f, 1e-5);
    EXPECT_NEAR(ProjectPart(v, {0, 0, -1.0f}).y, -1.0f, 1e-5);
}

TEST(ViewMath, PartCacheFollowsThePartsRectangles) {
    ViewDescStruct_TYP d = PerspectiveDesc();
    d.orthographic = 1;
    d.left = -1, d.right = 1;
    View_ v(d);
    int part = 0;
    ASSERT_EQ(v.ComputePartProjection(&part, {0, 0, 1000, 800}, {0, 0, 640, 800}), kOk);
    // The same address now stands for another part (a freed part's memory reused).
    ASSERT_EQ(v.ComputePartProjection(&part, {0, 0, 1000, 800}, {640, 0, 1000, 800}), kOk);
    // A cache keyed on the address alone would still hold the first part's matrix, which shows -1
    // to 0.28, and x = 1 would come out as (1 + 0.36) / 0.64 = 2.125.
    EXPECT_NEAR(ProjectPart(v, {1.0f, 0, 0}).x, 1.0f, 1e-5);
}

TEST(ViewMath, MatricesComputedOncePerChange) {
    View_ v(PerspectiveDesc());
    float m[16];
    // The first getter computes the matrices and the inverse is then served from the same
    // computation, so two different getters count once.
    ASSERT_EQ(v.GetViewProjectionMatrix(m), kOk);
    ASSERT_EQ(v.GetInverseViewProjectionMatrix(m), kOk);
    EXPECT_EQ(v.MatrixComputations(), 1u);
    const float target[3] = {1, 0, 0};
    v.SetEyeAtUp(nullptr, target, nullptr);
    ASSERT_EQ(v.GetViewMatrix(m), kOk);
    EXPECT_EQ(v.MatrixComputations(), 2u);
    // Only the target changed.
    float eye[3], at[3], up[3];
    v.GetEyeAtUp(eye, at, up);
    EXPECT_EQ(eye[1], -10.0f);
    EXPECT_EQ(at[0], 1.0f);
    EXPECT_EQ(up[2], 1.0f);
    // Up is normalised; a near/far change invalidates as well.
    const float longUp[3] = {0, 0, 5};
    v.SetEyeAtUp(nullptr, nullptr, longUp);
    v.GetEyeAtUp(nullptr, nullptr, up);
    EXPECT_FLOAT_EQ(up[2], 1.0f);
    v.SetNearFar(2, 50);
    float n = 0, f = 0;
    v.GetNearFar(&n, &f);
    EXPECT_EQ(n, 2.0f);
    EXPECT_EQ(f, 50.0f);
    // Up and the near and far distances both changed since the last matrix was read, yet the count
    // rises by one: changes gather until a matrix is asked for.
    ASSERT_EQ(v.GetViewMatrix(m), kOk);
    EXPECT_EQ(v.MatrixComputations(), 3u);
}

TEST(ViewMath, EyeAtTargetHasNoProjection) {
    ViewDescStruct_TYP d = PerspectiveDesc();
    // Eye and target now coincide. A perspective window is scaled by near / distance, which has no
    // value at distance 0, so the calls that need it report kEFail.
    d.eye[1] = 0;
    View_ v(d);
    float m[16];
    EXPECT_EQ(v.GetViewProjectionMatrix(m), kEFail);
    int part = 0;
    EXPECT_EQ(v.ComputePartProjection(&part, {0, 0, 10, 10}, {0, 0, 10, 10}), kEFail);
    EXPECT_EQ(v.GetPartProjectionMatrix(m), kEFail);
    std::vector<Plane> planes;
    v.GetFrustumPlanes(planes);
    EXPECT_TRUE(planes.empty());
    // Orthographic views need no distance.
    d.orthographic = 1;
    v.SetDesc(d);
    EXPECT_EQ(v.GetViewProjectionMatrix(m), kOk);
}

TEST(ViewMath, FrustumPlanesPointInward) {
    for (uint8_t ortho : {0, 1}) {
        ViewDescStruct_TYP d = PerspectiveDesc();
        d.orthographic = ortho;
        View_ v(d);
        std::vector<Plane> planes(1); // appended to what is there
        // Six planes are added in a fixed order the indices below rely on: near, far, then the
        // four sides.
        v.GetFrustumPlanes(planes);
        ASSERT_EQ(planes.size(), 7u);
        planes.erase(planes.begin());
        for (const Plane& p : planes)
            EXPECT_GT(PlaneDotCoord(p, {0, 0, 0}), 0.0f) << int(ortho);
        // Plane 0 is the near plane: distance 9 from the target, along the view direction.
        EXPECT_NEAR(PlaneDotCoord(planes[0], {0, 0, 0}), 9.0f, 1e-3);
        EXPECT_LT(PlaneDotCoord(planes[0], {0, -9.5f, 0}), 0.0f);
        EXPECT_LT(PlaneDotCoord(planes[1], {0, 95, 0}), 0.0f);
        // Outside each side.
        const Vec3 outside[4] = {{-50, 0, 0}, {50, 0, 0}, {0, 0, 50}, {0, 0, -50}};
        for (const Vec3& o : outside) {
            // A point far to one side must fail that side's plane alone. Counting the failures
            // leaves the order of the four sides open.
            int negative = 0;
            for (size_t i = 2; i < 6; ++i)
                negative += PlaneDotCoord(planes[i], o) < 0.0f;
            EXPECT_EQ(negative, 1) << int(ortho) << " " << o.x << "," << o.z;
        }
    }
}

TEST(SceneMath, RayTests) {
    const Vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
    float u = 0, v = 0, t = 0;
    // Barycentric pair: point = p0 + u (p1 - p0) + v (p2 - p0); distance in units of dir.
    ASSERT_TRUE(RayTriangle(p0, p1, p2, {0.25f, 0.5f, 4}, {0, 0, -2}, &u, &v, &t));
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_FLOAT_EQ(t, 2.0f);
    // Both sides; nothing behind the origin, outside the triangle or parallel to it.
    EXPECT_TRUE(RayTriangle(p0, p1, p2, {0.25f, 0.25f, -1}, {0, 0, 1}, &u, &v, &t));
    EXPECT_FALSE(RayTriangle(p0, p1, p2, {0.25f, 0.25f, -1}, {0, 0, -1}, &u, &v, &t));
    EXPECT_FALSE(RayTriangle(p0, p1, p2, {0.75f, 0.75f, 1}, {0, 0, -1}, &u, &v, &t));
    EXPECT_FALSE(RayTriangle(p0, p1, p2, {0, 0, 1}, {1, 0, 0}, &u, &v, &t));

    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    EXPECT_TRUE(RayMeetsBox(lo, hi, {0, 0, -5}, {0, 0, 1}));
    EXPECT_TRUE(RayMeetsBox(lo, hi, {0, 0, 0}, {1, 1, 0})); // from inside
    EXPECT_FALSE(RayMeetsBox(lo, hi, {0, 0, -5}, {0, 0, -1}));
    EXPECT_FALSE(RayMeetsBox(lo, hi, {2, 0, -5}, {0, 0, 1}));
    // The ray is within the box's z range from t = 4 to t = 6, where y is still 2.6 to 2.4, above
    // the top at 1.
    EXPECT_FALSE(RayMeetsBox(lo, hi, {0, 3, -5}, {0, -0.1f, 1}));

    Vec3 x;
    // This is the plane z = 2. The first line's points stop at z = 1, so the crossing lies beyond
    // the second point.
    const Plane floor{0, 0, 1, -2};
    ASSERT_TRUE(PlaneIntersectLine(floor, {0, 0, 0}, {1, 0, 1}, &x)); // a line, not a segment
    EXPECT_FLOAT_EQ(x.x, 2.0f);
    EXPECT_FLOAT_EQ(x.z, 2.0f);
    EXPECT_FALSE(PlaneIntersectLine(floor, {0, 0, 0}, {1, 0, 0}, &x));
}

#ifdef _WIN32
// The engine's own maths agrees with D3DX.
TEST(SceneMath, MatchesD3DX) {
    auto expectSame = [](const Mat4& ours, const D3DXMATRIX& theirs) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(ours.m[i][j], theirs.m[i][j], 1e-5f) << i << "," << j;
    };
    D3DXVECTOR3 eye(1, -10, 2), at(0.5f, 1, -1), up(0, 0.2f, 1);
    // Each D3DX matrix call below writes into m and returns its address, so a comparison has to
    // finish before the next call overwrites it.
    D3DXMATRIX m;
    expectSame(LookAtRH({1, -10, 2}, {0.5f, 1, -1}, {0, 0.2f, 1}), *D3DXMatrixLookAtRH(&m, &eye, &at, &up));
    // The order is left, right, bottom, top. Bottom 0.3 above top -0.2 turns y over, as the
    // whole-window projection does, and the unequal sides keep the off-centre terms from being
    // zero.
    expectSame(PerspectiveOffCenterRH(-0.4f, 0.5f, 0.3f, -0.2f, 1, 100),
               *D3DXMatrixPerspectiveOffCenterRH(&m, -0.4f, 0.5f, 0.3f, -0.2f, 1, 100));
    expectSame(OrthoOffCenterRH(-4, 5, 3, -2, 1, 100), *D3DXMatrixOrthoOffCenterRH(&m, -4, 5, 3, -2, 1, 100));
    D3DXVECTOR3 a(1, 2, 3), b(-2, 0, 1), c(0, 5, -1);
    D3DXPLANE plane;
    D3DXPlaneFromPoints(&plane, &a, &b, &c);
    Plane ours = PlaneFromPoints({1, 2, 3}, {-2, 0, 1}, {0, 5, -1});
    EXPECT_NEAR(ours.a, plane.a, 1e-6f);
    EXPECT_NEAR(ours.b, plane.b, 1e-6f);
    EXPECT_NEAR(ours.c, plane.c, 1e-6f);
    EXPECT_NEAR(ours.d, plane.d, 1e-5f);
    D3DXVECTOR3 p0(0, 0, 0), p1(2, 0, 0), p2(0, 3, 1), pos(0.5f, 0.5f, 4), dir(0.1f, 0, -2);
    float u, v, t, du, dv, dt;
    ASSERT_TRUE(RayTriangle({0, 0, 0}, {2, 0, 0}, {0, 3, 1}, {0.5f, 0.5f, 4}, {0.1f, 0, -2}, &u, &v, &t));
    ASSERT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &pos, &dir, &du, &dv, &dt));
    EXPECT_NEAR(u, du, 1e-5f);
    EXPECT_NEAR(v, dv, 1e-5f);
    EXPECT_NEAR(t, dt, 1e-5f);
    // The box probe: rays from outside, from inside, pointing away, passing beside.
    const float lo[3] = {-1, -2, -1}, hi[3] = {1, 2, 3};
    D3DXVECTOR3 dlo(-1, -2, -1), dhi(1, 2, 3);
    // Each row is an origin followed by a direction. The last ray is within the x range from t = 3
    // to 5 and the y range from t = 4 to 12, so it is in the box from 4 to 5.
    const float rays[][6] = {{0, 0, -5, 0.1f, 0.2f, 1}, {0, 0, 0, 1, -1, 0.5f}, {0, 0, -5, 0, 0, -1},
                             {3, 0, -5, 0, 0.1f, 1},    {-4, -4, 1, 1, 1, 0},   {-4, -4, 1, 1, 0.5f, 0.1f}};
    for (const auto& r : rays) {
        D3DXVECTOR3 o(r[0], r[1], r[2]), d(r[3], r[4], r[5]);
        EXPECT_EQ(RayMeetsBox(lo, hi, {r[0], r[1], r[2]}, {r[3], r[4], r[5]}),
                  D3DXBoxBoundProbe(&dlo, &dhi, &o, &d) != FALSE)
            << r[0] << "," << r[1] << "," << r[2];
    }
}

// The engine's banded regions are the rectangles GDI gives for the same region.
TEST(BackBufferPlan, BandsMatchGdi) {
    // A new band starts where the covered columns change. In the first shape the touching
    // rectangles merge into 0-2880 for y 0-1024, and 0-1600 is left for y 1024-1200, which makes
    // two rectangles.
    const std::vector<std::vector<PixelRect>> shapes = {
        {{0, 0, 1600, 1200}, {1600, 0, 2880, 1024}},
        {{0, 0, 200, 50}, {0, 0, 100, 100}, {150, 80, 300, 120}},
        {{0, 0, 100, 100}, {50, 50, 150, 150}, {120, 0, 200, 40}},
    };
    for (const auto& shape : shapes) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        for (const PixelRect& r : shape) {
            HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            CombineRgn(region, region, part, RGN_OR);
            DeleteObject(part);
        }
        // Without a buffer the call returns the size needed, and the second call fills a buffer of
        // that size.
        const DWORD size = GetRegionData(region, 0, nullptr);
        std::vector<unsigned char> bytes(size);
        auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
        ASSERT_EQ(GetRegionData(region, size, data), size);
        const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
        std::vector<PixelRect> gdi;
        for (DWORD i = 0; i < data->rdh.nCount; ++i)
            gdi.push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
        // The comparison includes the order: bands from top to bottom, and left to right within a
        // band.
        EXPECT_EQ(BandedRegion(shape), gdi);
        DeleteObject(region);
    }
}
#endif
