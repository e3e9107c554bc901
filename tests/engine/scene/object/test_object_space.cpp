#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/view/view.h"
#include "engine/scene/object/object_space.h"

using namespace ZTX;
using namespace ZTX::smath;

namespace {

// Eye (0, -10, 0) looking at the origin, z up; window 8 x 6 at the target; near 1, far 100.
ViewDescStruct_TYP Camera() {
    ViewDescStruct_TYP d{};
    d.eye[1] = -10;
    d.up[2] = 1;
    d.left = -4, d.right = 4, d.top = 3, d.bottom = -3;
    d.nearPlane = 1, d.farPlane = 100;
    return d;
}

std::vector<Plane> Frustum() {
    View_ v(Camera());
    std::vector<Plane> planes;
    v.GetFrustumPlanes(planes);
    return planes;
}

Mat4 Matrix(View_& v, bool inverse) {
    float m[16];
    if (inverse)
        v.GetInverseViewProjectionMatrix(m);
    else
        v.GetViewProjectionMatrix(m);
    Mat4 r;
    std::copy(m, m + 16, &r.m[0][0]);
    return r;
}

} // namespace

TEST(ObjectSpace, SphereAgainstTheFrustum) {
    const std::vector<Plane> f = Frustum();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_FALSE(SphereAgainstPlanes({0, 0, 0}, 1, f.data(), 0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(SphereAgainstPlanes({0, 0, 0}, 1, f.data(), 6, nullptr, nullptr, nullptr));
    EXPECT_FALSE(SphereAgainstPlanes({30, 0, 0}, 1, f.data(), 6, nullptr, nullptr, nullptr));  // beside
    EXPECT_TRUE(SphereAgainstPlanes({4.8f, 0, 0}, 1, f.data(), 6, nullptr, nullptr, nullptr)); // touching
    EXPECT_FALSE(
        SphereAgainstPlanes({0, -12, 0}, 1, f.data(), 6, nullptr, nullptr, nullptr)); // behind the eye
    EXPECT_FALSE(SphereAgainstPlanes({0, 95, 0}, 1, f.data(), 6, nullptr, nullptr, nullptr)); // beyond far

    // With a distance range the near and far planes are not tested: a sphere straddling the near plane stays.
    float n = 0, fa = 0;
    ASSERT_TRUE(SphereAgainstPlanes({0, -9, 0}, 0.5f, f.data(), 6, nullptr, &n, &fa));
    EXPECT_NEAR(n, -0.5f, 1e-3);
    EXPECT_NEAR(fa, 0.5f, 1e-3);
    ASSERT_TRUE(SphereAgainstPlanes({0, 95, 0}, 1, f.data(), 6, nullptr, &n, &fa));
    EXPECT_NEAR(n, 103.0f, 1e-2);

    // The mirror matrix moves the centre: a mirror in y brings a sphere behind the eye in front of it.
    Mat4 mirrorY = Identity();
    mirrorY.m[1][1] = -1;
    EXPECT_TRUE(SphereAgainstPlanes({0, -12, 0}, 1, f.data(), 6, &mirrorY, nullptr, nullptr));
    EXPECT_FALSE(SphereAgainstPlanes({0, 12, 0}, 1, f.data(), 6, &mirrorY, nullptr, nullptr));
}

TEST(ObjectSpace, ProjectedDiameterInPixels) {
    View_ v(Camera());
    const Mat4 vp = Matrix(v, false), ivp = Matrix(v, true);
    // Radius 1 at the target: the window is 6 units high over 800 pixels.
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    bool behind = true;
    EXPECT_NEAR(ProjectedSphereDiameter({0, 0, 0}, 1, lo, hi, vp, ivp, 1000, 800, &behind), 800.0f / 3.0f,
                0.5f);
    EXPECT_FALSE(behind);
    // Between the eye and the near plane, box and all.
    const float lo2[3] = {-0.1f, -9.6f, -0.1f}, hi2[3] = {0.1f, -9.4f, 0.1f};
    EXPECT_EQ(ProjectedSphereDiameter({0, -9.5f, 0}, 0.1f, lo2, hi2, vp, ivp, 1000, 800, &behind), 0.0f);
    EXPECT_TRUE(behind);
}

TEST(ObjectSpace, FaceViewTurnsAboutTheCentre) {
    const Vec3 c{1, 2, 3};
    // Looking along +x with an up that leans toward the view direction.
    const Mat4 turn = FaceViewTurn(c, {-10, 2, 3}, {0, 2, 3}, {0.5f, 0, 1});
    const Vec3 y = Sub(TransformCoord(Add(c, {0, 1, 0}), turn), c);
    const Vec3 z = Sub(TransformCoord(Add(c, {0, 0, 1}), turn), c);
    const Vec3 x = Sub(TransformCoord(Add(c, {1, 0, 0}), turn), c);
    EXPECT_NEAR(y.x, 1.0f, 1e-5); // the model's y along the view direction
    EXPECT_NEAR(z.z, 1.0f, 1e-5); // z along the view's up, made perpendicular
    EXPECT_NEAR(Length(x), 1.0f, 1e-5);
    EXPECT_NEAR(Dot(x, z), 0.0f, 1e-5);
    const Vec3 centre = TransformCoord(c, turn);
    EXPECT_NEAR(Length(Sub(centre, c)), 0.0f, 1e-5);
}

TEST(ObjectSpace, SectionPlaneSide) {
    const float plane[4] = {0, 0, 1, 0};
    EXPECT_TRUE(EyeBehindSectionPlane(plane, {0, 0, -1}, 1.0f));
    EXPECT_FALSE(EyeBehindSectionPlane(plane, {0, 0, 1}, 1.0f));
    // A mirrored object is hidden from the positive side.
    EXPECT_TRUE(EyeBehindSectionPlane(plane, {0, 0, 1}, -1.0f));
    EXPECT_FALSE(EyeBehindSectionPlane(plane, {0, 0, -1}, -1.0f));
}

namespace {

// Two unit squares facing +z (counter-clockwise seen from above): the upper at z = 0 (faces 0, 1), the lower
// at z = -1 (faces 2, 3). Vertices of 40 bytes, position first.
struct Fixture {
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    Fixture() {
        for (float z : {0.0f, -1.0f})
            for (int k = 0; k < 4; ++k) {
                float v[10] = {float(k & 1), float(k >> 1), z};
                vertices.insert(vertices.end(), v, v + 10);
            }
        for (uint16_t b : {0, 4}) {
            const uint16_t f[6] = {uint16_t(b), uint16_t(b + 1), uint16_t(b + 3),
                                   uint16_t(b), uint16_t(b + 3), uint16_t(b + 2)};
            indices.insert(indices.end(), f, f + 6);
        }
    }
    std::vector<RayHit> Hits(Vec3 o, Vec3 dir, bool nearestOnly, uint32_t first = 0,
                             uint32_t count = 4) const {
        std::vector<RayHit> hits;
        IntersectFaces(vertices.data(), 8, 40, indices.data(), uint32_t(indices.size()), first, count, o, dir,
                       nearestOnly, hits);
        return hits;
    }
};

} // namespace

TEST(ObjectSpace, RayAgainstFacesInFaceOrder) {
    Fixture fx;
    const std::vector<RayHit> down = fx.Hits({0.25f, 0.75f, 5}, {0, 0, -1}, false);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0].face, 1u);
    EXPECT_FLOAT_EQ(down[0].t, 5.0f);
    EXPECT_LT(down[0].facing, 0.0f); // seen from its front
    EXPECT_EQ(down[1].face, 3u);
    EXPECT_FLOAT_EQ(down[1].t, 6.0f);
    // The barycentric pair reproduces the point.
    const float* p = fx.vertices.data();
    const uint16_t* i = &fx.indices[3 * down[0].face];
    for (int a = 0; a < 2; ++a) {
        const float c0 = p[10 * i[0] + a], c1 = p[10 * i[1] + a], c2 = p[10 * i[2] + a];
        EXPECT_NEAR(c0 + down[0].u * (c1 - c0) + down[0].v * (c2 - c0), a == 0 ? 0.25f : 0.75f, 1e-6);
    }
    // Only the nearest, whatever the face order.
    const std::vector<RayHit> up = fx.Hits({0.25f, 0.75f, -5}, {0, 0, 1}, true);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].face, 3u);
    EXPECT_GT(up[0].facing, 0.0f);
    // A subset's range; faces past the index buffer and corners past the vertices are skipped.
    EXPECT_EQ(fx.Hits({0.25f, 0.75f, 5}, {0, 0, -1}, false, 2, 2).size(), 1u);
    EXPECT_EQ(fx.Hits({0.25f, 0.75f, 5}, {0, 0, -1}, false, 3, 1000).size(), 1u);
    Fixture broken;
    broken.indices[5] = 60000;
    EXPECT_EQ(broken.Hits({0.25f, 0.75f, 5}, {0, 0, -1}, false).size(), 1u);
}

TEST(ObjectSpace, PickKeepsTheRightHit) {
    Fixture fx;
    struct Case {
        const char* name;
        float originZ, dirZ;
        bool farthest, cull;
        PickClip clip;
        bool hit;
        float t;
    } const cases[] = {
        {"nearest", 5, -1, false, false, {}, true, 5},
        {"farthest", 5, -1, true, false, {}, true, 6},
        {"front faces pass the cull", 5, -1, false, true, {}, true, 5},
        {"back faces are culled", -5, 1, false, true, {}, false, 0},
        {"two-sided hits a back face", -5, 1, false, false, {}, true, 4},
        {"farthest takes back faces", -5, 1, true, false, {}, true, 5},
        {"clip plane between: the hit before it wins", 5, -1, true, false, {true, false, 5.5f}, true, 5},
        {"clip plane before every hit", 5, -1, false, false, {true, false, 4}, false, 0},
        {"eye behind the clip plane: hits beyond it", 5, -1, false, false, {true, true, 5.5f}, true, 6},
    };
    for (const Case& c : cases) {
        const std::vector<RayHit> hits = fx.Hits({0.25f, 0.75f, c.originZ}, {0, 0, c.dirZ}, false);
        PickBest best;
        best.farthest = c.farthest;
        best.best = c.farthest ? -1e20f : 1e20f;
        TakeHits(hits, nullptr, c.cull, c.clip, best);
        EXPECT_EQ(best.hit, c.hit) << c.name;
        if (c.hit) {
            EXPECT_FLOAT_EQ(best.best, c.t) << c.name;
        }
    }
    // Distances given per hit are what is compared.
    const std::vector<RayHit> hits = fx.Hits({0.25f, 0.75f, 5}, {0, 0, -1}, false);
    const float world[2] = {20, 8};
    PickBest best;
    TakeHits(hits, world, false, {}, best);
    EXPECT_EQ(best.face, 3u);
    EXPECT_EQ(best.best, 8.0f);
}
