// Bake squares, bake texture sizes and the cameras of a bake, without a device.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/frame/shadow/bake_square.h"
#include "engine/frame/shadow/shadow_settings.h"
#include "engine/scene/scene_records.h"

using namespace ZTX;
using smath::Mat4;
using smath::Vec3;

namespace {

// A rectangle of two faces in the plane z = height, from (x0, y0) to (x1, y1), facing +z.
struct Plate {
    std::vector<DeviceVertexStruct_TYP> vertices;
    std::vector<uint16_t> indices;
    SubsetStruct_TYP subset{};

    Plate(float x0, float y0, float x1, float y1, float height) {
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (const auto& c : corners) {
            DeviceVertexStruct_TYP v{};
            v.position[0] = c[0];
            v.position[1] = c[1];
            v.position[2] = height;
            v.normal[2] = 1;
            v.u1 = v.v1 = -7; // rewritten by the set-up
            vertices.push_back(v);
        }
        indices = {0, 1, 2, 0, 2, 3};
        subset.faceCount = 2;
        subset.normal[2] = 1;
        subset.tangent[0] = 1;
        subset.mirror = 1;
        subset.mirrorPlane[2] = 1;
        subset.mirrorPlane[3] = -height;
    }
    BakeMeshView Mesh() {
        return {reinterpret_cast<uint8_t*>(vertices.data()), uint32_t(sizeof(DeviceVertexStruct_TYP)),
                uint32_t(vertices.size()), indices.data(), uint32_t(indices.size())};
    }
};

Mat4 Translated(float x, float y, float z) {
    return smath::Translation(x, y, z);
}

// Normalised device coordinates of a world point through a view, drawn into one part (y up).
Vec3 Project(const ViewDescStruct_TYP& desc, Vec3 p) {
    View_ view(desc);
    const PixelRect rect{0, 0, 64, 64};
    float m[16];
    EXPECT_EQ(view.ComputePartProjection(&view, rect, rect), 0);
    EXPECT_EQ(view.GetViewPartProjectionMatrix(m), 0);
    Mat4 vp;
    for (int i = 0; i < 16; ++i)
        vp.m[i / 4][i % 4] = m[i];
    return smath::TransformCoord(p, vp);
}

ViewDescStruct_TYP Ortho(const BakeViewPlan& p) {
    ViewDescStruct_TYP d{};
    for (int i = 0; i < 3; ++i) {
        d.eye[i] = p.eye[i];
        d.target[i] = p.target[i];
        d.up[i] = p.up[i];
    }
    d.left = -p.width / 2;
    d.right = p.width / 2;
    d.top = p.height / 2;
    d.bottom = -p.height / 2;
    d.nearPlane = p.nearPlane;
    d.farPlane = p.farPlane;
    d.orthographic = 1;
    return d;
}

void ExpectNear(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

// A 2 x 1 plate placed away from the origin: the square fills it, the bake view sees exactly it, and the
// second coordinates run from (0, 1) to (1, 0) over it.
TEST(BakeSquare, PlateSquareMatricesViewAndCoordinates) {
    Plate plate(1, 2, 3, 3, 0.5f);
    BakeSquareMatrices sq{};
    ASSERT_TRUE(PlanBakeSquare(SubsetBakeFrame(plate.subset), plate.Mesh(), 0, 2, &sq));
    ExpectNear(smath::TransformCoord({1, 2, 0.5f}, sq.square), {0, 0, 0}, 1e-5f);
    ExpectNear(smath::TransformCoord({3, 3, 0.5f}, sq.square), {1, 1, 0}, 1e-5f);
    ExpectNear(smath::TransformCoord({0, 0, 0}, smath::Multiply(sq.square, sq.inverseSquare)), {0, 0, 0},
               1e-5f);

    const Mat4 world = Translated(10, 0, 0);
    Mat4 toSquare, toWorld;
    ASSERT_TRUE(PlanSquareWorld(sq.square, world, &toSquare, &toWorld));
    ExpectNear(smath::TransformCoord({0, 0, 0}, toWorld), {11, 2, 0.5f}, 1e-5f);
    ExpectNear(smath::TransformCoord({1, 1, 0}, toWorld), {13, 3, 0.5f}, 1e-5f);
    ExpectNear(smath::TransformCoord({13, 3, 0.5f}, toSquare), {1, 1, 0}, 1e-5f);
    float e1 = 0, e2 = 0;
    SquareExtents(toWorld, &e1, &e2);
    EXPECT_FLOAT_EQ(e1, 2.0f);
    EXPECT_FLOAT_EQ(e2, 1.0f);

    // The bake view looks down the normal: u to the right, v up, the square just filling the window.
    const BakeViewPlan bv = PlanBakeView(toWorld, world, SubsetBakeNormal(plate.subset));
    const Vec3 near = Project(Ortho(bv), {11, 2, 0.5f});
    EXPECT_NEAR(near.x, -1.001f, 0.002f);
    EXPECT_NEAR(near.y, -1.001f, 0.002f);
    EXPECT_NEAR(near.z, 0.99f, 0.002f);
    const Vec3 far = Project(Ortho(bv), {13, 3, 0.5f});
    EXPECT_NEAR(far.x, 1.001f, 0.002f);
    EXPECT_NEAR(far.y, 1.001f, 0.002f);

    ASSERT_TRUE(WriteBakeCoordinates(sq.square, plate.Mesh(), 0, 2));
    const float expected[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(plate.vertices[i].u1, expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(plate.vertices[i].v1, expected[i][1], 1e-5f) << i;
        EXPECT_EQ(plate.vertices[i].u0, 0.0f); // the first pair is left alone
    }
}

// A zero normal takes the mirror plane's, with the tangent (-b, a, 0), or (1, 0, 0) for a and b zero.
TEST(BakeSquare, FrameFallsBackToTheMirrorPlane) {
    SubsetStruct_TYP s{};
    s.tangent[1] = 1;
    s.mirrorPlane[0] = 0.6f;
    s.mirrorPlane[1] = 0.8f;
    BakeFrame f = SubsetBakeFrame(s);
    ExpectNear(f.d, {0.6f, 0.8f, 0}, 0);
    ExpectNear(f.t, {-0.8f, 0.6f, 0}, 0);
    ExpectNear(f.b, smath::Cross(f.d, f.t), 0);
    s.mirrorPlane[0] = s.mirrorPlane[1] = 0;
    s.mirrorPlane[2] = 1;
    f = SubsetBakeFrame(s);
    ExpectNear(f.t, {1, 0, 0}, 0);
    ExpectNear(SubsetBakeNormal(s), {0, 0, 1}, 0);
}

// Degenerate boxes, faces or indices outside the mesh and short vertices are refused without a write.
TEST(BakeSquare, RefusesWhatItCannotBake) {
    Plate tiny(0, 0, 0.0004f, 0.0004f, 0);
    BakeSquareMatrices sq{};
    EXPECT_FALSE(PlanBakeSquare(SubsetBakeFrame(tiny.subset), tiny.Mesh(), 0, 2, &sq));

    Plate plate(0, 0, 1, 1, 0);
    EXPECT_FALSE(PlanBakeSquare(SubsetBakeFrame(plate.subset), plate.Mesh(), 1, 2, &sq)); // past the indices
    plate.indices[4] = 9;                                                                 // past the vertices
    EXPECT_FALSE(PlanBakeSquare(SubsetBakeFrame(plate.subset), plate.Mesh(), 0, 2, &sq));
    EXPECT_FALSE(WriteBakeCoordinates(smath::Identity(), plate.Mesh(), 0, 2));
    EXPECT_EQ(plate.vertices[0].u1, -7.0f);
    plate.indices[4] = 2;
    BakeMeshView shortVertices = plate.Mesh();
    shortVertices.vertexSize = 32;
    EXPECT_FALSE(WriteBakeCoordinates(smath::Identity(), shortVertices, 0, 2));
    EXPECT_FALSE(PlanBakeSquare(SubsetBakeFrame(plate.subset), {nullptr, 40, 4, nullptr, 6}, 0, 2, &sq));

    // A tangent along the normal gives no frame.
    plate.subset.tangent[0] = 0;
    plate.subset.tangent[2] = 1;
    EXPECT_FALSE(PlanBakeSquare(SubsetBakeFrame(plate.subset), plate.Mesh(), 0, 2, &sq));
}

TEST(BakeSquare, TextureSizes) {
    const float texel = BakeTexelSize(2);
    EXPECT_EQ(BakeSideSize(1.0f, texel), 64u); // 40 texels
    struct Case {
        float texels; // extent in texels, both sides
        uint32_t main;
        bool panel, classF;
        int32_t level;
        uint32_t w, h;
    } cases[] = {
        {3000, 4096, false, false, 2, 2048, 2048},
        {3000, 1920, false, false, 2, 512, 512},
        {5000, 8192, false, false, 2, 4096, 4096},
        {1, 1920, false, false, 2, 2, 2},
        {64, 1920, false, false, 2, 64, 64},
        {65, 1920, false, false, 2, 128, 128},
        {600, 1920, false, false, 2, 512, 512},
        {64, 1920, true, false, 2, 128, 128},
        {64, 1920, false, true, 2, 256, 256},
        {64, 1920, false, true, 5, 128, 128},
        // Enlarged past the main back buffer: halved until the bake's window fits it.
        {600, 800, true, false, 2, 512, 512},
        {300, 1000, false, true, 2, 512, 512},
    };
    for (const Case& c : cases) {
        BakeSizeInput in{c.texels * texel, c.texels * texel, texel,   c.level,
                         c.main,           c.main,           c.panel, c.classF};
        if (c.level == 5) {
            in.texel = BakeTexelSize(5);
            in.extentU = in.extentV = c.texels * in.texel;
        }
        uint32_t w = 0, h = 0;
        BakeTextureSize(in, &w, &h);
        EXPECT_EQ(w, c.w) << c.texels << " main " << c.main;
        EXPECT_EQ(h, c.h) << c.texels << " main " << c.main;
    }
    // Class 0xF000 keeps the aspect ratio when it meets the 2048 cap.
    BakeSizeInput wide{1200 * texel, 200 * texel, texel, 2, 8192, 8192, false, true};
    uint32_t w = 0, h = 0;
    BakeTextureSize(wide, &w, &h);
    EXPECT_EQ(w, 2048u);
    EXPECT_EQ(h, 512u);
    EXPECT_TRUE(IsSingleFacePanel(1, 0xA123));
    EXPECT_FALSE(IsSingleFacePanel(2, 0xB000));
    EXPECT_FALSE(IsSingleFacePanel(1, 0x2000));
}

// The camera from a light through a unit square at z = 0: its window covers exactly the square, from either
// side of a two-sided subset; behind a one-sided one, or in the plane, there is none.
TEST(BakeSquare, LightViews) {
    Plate plate(0, 0, 1, 1, 0);
    BakeSquareMatrices sq{};
    ASSERT_TRUE(PlanBakeSquare(SubsetBakeFrame(plate.subset), plate.Mesh(), 0, 2, &sq));
    LightViewInput in{};
    in.normal = SubsetBakeNormal(plate.subset);
    in.placement = smath::Identity();
    ASSERT_TRUE(PlanSquareWorld(sq.square, in.placement, &in.worldToSquare, &in.squareToWorld));
    in.nearSpan = 200;

    in.light = {0.2f, 0.7f, 2};
    LightViewPlan v = PlanLightView(in);
    ASSERT_TRUE(v.made);
    EXPECT_FALSE(v.mirrored);
    EXPECT_FLOAT_EQ(v.desc.nearPlane, 0.01f);
    EXPECT_FLOAT_EQ(v.desc.farPlane, 1.995f);
    ExpectNear(Project(v.desc, {0, 0, 0}), {-1, -1, Project(v.desc, {0, 0, 0}).z}, 1e-4f);
    const Vec3 corner = Project(v.desc, {1, 0, 0});
    EXPECT_NEAR(corner.x, 1, 1e-4f);
    EXPECT_NEAR(corner.y, -1, 1e-4f);
    // The far plane lies just before the square: what stands on it shadows it, the square itself does not.
    EXPECT_LT(Project(v.desc, {0.5f, 0.5f, 0.01f}).z, 1.0f);
    EXPECT_GT(Project(v.desc, {0.5f, 0.5f, 0}).z, 1.0f);

    // Sample offsets move the eye along the square's sides, the window still on the square.
    in.offsetU = 0.1f;
    v = PlanLightView(in);
    EXPECT_NEAR(v.desc.eye[0], 0.3f, 1e-6f);
    EXPECT_NEAR(Project(v.desc, {1, 1, 0}).x, 1, 1e-4f);
    in.offsetU = 0;

    in.light = {0.5f, 0.5f, -2};
    EXPECT_FALSE(PlanLightView(in).made);
    in.twoSided = true;
    v = PlanLightView(in);
    ASSERT_TRUE(v.made);
    EXPECT_TRUE(v.mirrored);
    const Vec3 back = Project(v.desc, {1, 0, 0}); // seen from below: u runs to the left
    EXPECT_NEAR(back.x, -1, 1e-4f);
    EXPECT_NEAR(back.y, -1, 1e-4f);
    in.light = {0.5f, 0.5f, 0.005f};
    EXPECT_FALSE(PlanLightView(in).made);
    in.twoSided = false;

    // A directional light far away: near is the span before the square, and never at or behind the eye.
    in.directional = true;
    in.light = {0, 0, 10000};
    v = PlanLightView(in);
    ASSERT_TRUE(v.made);
    EXPECT_FLOAT_EQ(v.desc.nearPlane, 9800.0f);
    in.light = {10000, 0, 100}; // grazing
    v = PlanLightView(in);
    ASSERT_TRUE(v.made);
    EXPECT_FLOAT_EQ(v.desc.nearPlane, 0.01f);
}
