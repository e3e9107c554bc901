// Picking on a real device: the cube scene of an object file seen from z = -10 (world +x on the picture's
// left), rays through known pixels.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/resource_manager.h"
#include "engine/render/material/material.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"
#include "engine/frame/picking.h"
#include "tests/codec/codec_env.h"
#include "tests/engine/frame/frame_env.h"
#include "tests/support/y3d_scenes/y3d_scenes.h"

using namespace ZTX;
using frame_test::kHeight;
using frame_test::kWidth;
using frame_test::Stage;

namespace {

// Holds what a pick needs for the length of one test. The destructor body releases the view,
// objects and lights first; only then are the members destroyed, in reverse order, so the stage
// and the reader outlive them.
struct PickScene {
    codec_test::TestReader reader;
    std::vector<Object_*> objects;
    std::vector<Light_*> lights;
    Stage stage;
    View_* view = nullptr;

    // The stage gets a borrowed copy of the view pointer; this struct keeps ownership and releases
    // it.
    PickScene() {
        ReadFile();
        const float eye[3] = {0, 0, -10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        CreateView(eye, target, up, 0, 8.0f, 6.0f, 1.0f, 100.0f, &view);
        stage.params.view = view;
    }
    // The && chain stops at the first failure, so ok is true only when the file, the objects and
    // the lights were all read.
    void ReadFile() {
        const vi::y3d::test::CubeScene scene = vi::y3d::test::CubeSceneFile();
        ok = codec_test::ReadFile(reader, scene.file) && reader.GetObjects(objects, false) &&
             reader.GetLights(lights);
    }
    // Runs on an early ASSERT return too, so the object list may be partly filled; null entries
    // are skipped.
    ~PickScene() {
        ReleaseView(&view);
        for (Object_*& o : objects)
            if (o)
                ReleaseObject(&o);
        for (Light_*& l : lights)
            ReleaseLight(&l);
    }
    // PickObject is given screen coordinates, so a pixel of the picture is first moved by the
    // window's client origin.
    POINT Screen(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(stage.window, &p);
        return p;
    }
    bool ok = false;
};

} // namespace

TEST(Picking, KnownRaysIntoTheCubeSceneAndAMiss) {
    codec_test::RequireEngine();
    PickScene s;
    ASSERT_TRUE(s.ok);
    // The calls below pass a literal count of 2 with objects.data(), so the size must hold before
    // going on.
    ASSERT_EQ(s.objects.size(), 2u);
    ASSERT_NE(s.stage.buffer, nullptr);

    // 44 pixels right of the centre: the cube at x = -2, on its -z face at about x = -1.98.
    struct Ray {
        // The view is 8 units wide at the target, 10 away, and the values fit 20 pixels per unit
        // there. The face at z = -1 is 9 away: 44 / 20 * 0.9 = 1.98, 50 / 20 * 0.9 = 2.25 and 10 /
        // 20 * 0.9 = 0.45.
        int x, y;
        float wantX, wantY;
    } rays[] = {{kWidth / 2 + 44, kHeight / 2, -1.98f, 0.0f},
                {kWidth / 2 - 44, kHeight / 2, 1.98f, 0.0f},
                {kWidth / 2 + 50, kHeight / 2 - 10, -2.25f, 0.45f}};
    for (const Ray& r : rays) {
        const POINT p = s.Screen(r.x, r.y);
        uint8_t hit = 0;
        // Starting at -1 makes an index that was never written fail the checks below.
        int32_t index = -1, subset = -1, face = -1, extra = -1;
        float bary[2] = {-1, -1}, uv[2] = {-1, -1}, point[3] = {};
        Material_* material = nullptr;
        ASSERT_EQ(PickObject(&s.stage.params, 2, s.objects.data(), &p, 1, &hit, &index, &subset, &face, bary,
                             uv, &material, &extra, point),
                  S_OK);
        ASSERT_EQ(hit, 1) << r.x;
        EXPECT_NEAR(point[0], r.wantX, 0.03f) << r.x;
        EXPECT_NEAR(point[1], r.wantY, 0.03f) << r.x;
        EXPECT_NEAR(point[2], -1.0f, 1e-3f) << r.x;
        EXPECT_EQ(subset, 0);
        // The chosen object holds the point.
        ASSERT_GE(index, 0);
        float lo[3], hi[3];
        ASSERT_EQ(GetObjectBounds(s.objects[size_t(index)], lo, hi), S_OK);
        // The point lies on a face, so it equals one of the bounds up to rounding; the tolerance
        // absorbs that.
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(point[k], lo[k] - 1e-3f);
            EXPECT_LE(point[k], hi[k] + 1e-3f);
        }
        // The face and its barycentric pair give the point back (through the object's matrix).
        Model_* model = s.objects[size_t(index)]->model;
        // Three vertices of 40 bytes each, with the position in the first 12 bytes.
        uint8_t v[120];
        ASSERT_EQ(model->GetFaceVertices(uint32_t(subset), uint32_t(face), 1, v), S_OK);
        float c[3][3], m[16];
        for (int k = 0; k < 3; ++k)
            std::memcpy(c[k], v + 40 * k, 12);
        s.objects[size_t(index)]->GetDrawMatrix(m);
        EXPECT_GE(bary[0], 0.0f);
        EXPECT_GE(bary[1], 0.0f);
        // Both weights at least 0 and their sum at most 1 keep the point inside the triangle.
        EXPECT_LE(bary[0] + bary[1], 1.0f + 1e-5f);
        for (int k = 0; k < 3; ++k) {
            float local[3];
            for (int j = 0; j < 3; ++j)
                local[j] = c[0][j] + bary[0] * (c[1][j] - c[0][j]) + bary[1] * (c[2][j] - c[0][j]);
            // Row vector times matrix, with the translation in m[12] to m[14].
            const float world = local[0] * m[0 + k] + local[1] * m[4 + k] + local[2] * m[8 + k] + m[12 + k];
            EXPECT_NEAR(world, point[k], 1e-3f) << "axis " << k;
        }
        // One reference on the hit subset's material for the caller.
        ASSERT_NE(material, nullptr);
        // ReleaseLoadedPart takes the address of a base pointer, and a Material_** does not
        // convert to that, hence the copy.
        LoadedPart_* part = material;
        ReleaseLoadedPart(&part);
    }

    // Between the cubes: nothing, every kept output 0, the hit point untouched.
    const POINT between = s.Screen(kWidth / 2, kHeight / 2);
    // Every output starts at a value other than the expected one, so a zero proves a write. The
    // material pointer is a mere marker and must not be dereferenced.
    uint8_t hit = 7;
    int32_t index = -1, subset = -1, face = -1;
    float bary[2] = {-1, -1}, uv[2] = {-1, -1}, point[3] = {5, 5, 5};
    Material_* material = reinterpret_cast<Material_*>(uintptr_t(1));
    ASSERT_EQ(PickObject(&s.stage.params, 2, s.objects.data(), &between, 0, &hit, &index, &subset, &face,
                         bary, uv, &material, nullptr, point),
              S_OK);
    EXPECT_EQ(hit, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(face, 0);
    EXPECT_EQ(bary[0], 0.0f);
    EXPECT_EQ(uv[1], 0.0f);
    EXPECT_EQ(material, nullptr);
    EXPECT_EQ(point[0], 5.0f);
    // An empty list, and missing arguments.
    const POINT left = s.Screen(kWidth / 2 + 44, kHeight / 2);
    EXPECT_EQ(PickObject(&s.stage.params, 0, nullptr, &left, 0, &hit, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(hit, 0);
    // The hit flag is required, while the call before shows that the other outputs may be null.
    EXPECT_EQ(PickObject(&s.stage.params, 2, s.objects.data(), &left, 0, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(PickObject(nullptr, 2, s.objects.data(), &left, 0, &hit, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);
}

// Each axis maps left or top to -1 and right or bottom to 1, so y is not flipped: 2 * (260 - 100)
// / 160 - 1 = 1.
TEST(Picking, WindowCornersMapToTheEdgesOfTheNormalisedWindow) {
    const RECT r{100, 50, 260, 170};
    float p[3];
    ASSERT_TRUE(NormalisePickPoint(r, {100, 50}, p));
    EXPECT_FLOAT_EQ(p[0], -1.0f);
    EXPECT_FLOAT_EQ(p[1], -1.0f);
    ASSERT_TRUE(NormalisePickPoint(r, {260, 170}, p));
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[1], 1.0f);
    // Left equals right here: a window without width has no scale, so the call must return false.
    EXPECT_FALSE(NormalisePickPoint({10, 10, 10, 40}, {10, 20}, p));
}
