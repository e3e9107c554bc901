// Shadow computation on the real device: a box on a plate lit from straight above.
#include <vector>

#include "../frame_env.h"
#include "../frame_models.h"
#include "tests/support/bmp_writer/bmp_writer.h"
#include "engine/frame/frame_renderer.h"
#include "engine/frame/shadow/shadow_compute.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/render/view/view_calls.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

using namespace ZTX;
using namespace frame_test;

const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

namespace {

// Squares of one material each, one subset a square.
struct SquareMesh {
    Mesh mesh;
    std::vector<SubsetStruct_TYP> subsets;

    // A square of half size h around c, facing along u x v, as one more subset.
    void Square(const float c[3], const float u[3], const float v[3], float h, Material_* material) {
        SubsetStruct_TYP s = MakeEmptySubset();
        s.firstFace = uint32_t(mesh.faces.size() / 3);
        s.faceCount = 2;
        s.material = material;
        subsets.push_back(s);
        AddRectFace(mesh, c, u, v, h, h);
    }
    Model_* Build() {
        HRESULT hr = E_FAIL;
        auto* model = new Model_(mesh.vertices.data(), uint32_t(mesh.vertices.size()), mesh.faces.data(),
                                 uint32_t(mesh.faces.size() / 3), nullptr, 0, subsets.data(),
                                 uint32_t(subsets.size()), nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
        EXPECT_EQ(hr, S_OK);
        return model;
    }
};

Material_* Colour(float r, float g, float b) {
    Material_* m = nullptr;
    CreateMaterialFromColor(r, g, b, 1, &m);
    return m;
}

void ReleaseMat(Material_* m) {
    LoadedPart_* p = m;
    ReleaseLoadedPart(&p);
}

// Makes a subset bakeable: a class word and its plane as mirror plane.
void Bakeable(Model_* model, uint32_t subset, uint32_t classWord, float height) {
    SubsetReflectionStruct_TYP r{};
    r.plane[2] = r.mirrorPlane[2] = 1;
    r.plane[3] = r.mirrorPlane[3] = -height;
    r.planar = r.mirror = 1;
    ASSERT_EQ(model->SetSubsetReflection(subset, classWord, &r), S_OK);
}

constexpr float kPlateHalf = 2.0f;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A white 4 x 4 plate at z = 0 and a red unit box standing on its middle (its top a subset of its own), lit
// by a white directional light straight down; nothing else lights them.
struct BoxOnPlate {
    Model_* plate = nullptr;
    Model_* box = nullptr;
    Object_* objects[2] = {};
    Light_* light = nullptr;

    // plateMatrix, boxMatrix: world matrices (16 floats) or null.
    explicit BoxOnPlate(uint32_t plateClass = 0x2000, const float* plateMatrix = nullptr,
                        const float* boxMatrix = nullptr) {
        Material_* white = Colour(1, 1, 1);
        Material_* red = Colour(1, 0, 0);
        const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
        SquareMesh p;
        const float origin[3] = {0, 0, 0};
        p.Square(origin, x, y, kPlateHalf, white);
        plate = p.Build();
        SquareMesh b;
        const float top[3] = {0, 0, 1}, px[3] = {0.5f, 0, 0.5f}, mx[3] = {-0.5f, 0, 0.5f},
                    py[3] = {0, 0.5f, 0.5f}, my[3] = {0, -0.5f, 0.5f};
        b.Square(top, x, y, 0.5f, red);
        b.Square(px, y, z, 0.5f, red);
        b.Square(mx, z, y, 0.5f, red);
        b.Square(py, z, x, 0.5f, red);
        b.Square(my, x, z, 0.5f, red);
        for (size_t i = 2; i < b.subsets.size(); ++i)
            b.subsets[1].faceCount += 2; // the four sides are one subset
        b.subsets.resize(2);
        box = b.Build();
        ReleaseMat(white);
        ReleaseMat(red);
        Bakeable(plate, 0, plateClass, 0);
        Bakeable(box, 0, 0x2000, 1);
        CreateObject(plate, &objects[0], plateMatrix);
        CreateObject(box, &objects[1], boxMatrix);
        LightDescStruct_TYP desc;
        SetLightDescDefaults(&desc);
        desc.light.Type = 3;
        desc.light.Ambient = {0, 0, 0, 1};
        desc.light.Specular = {0, 0, 0, 1};
        CreateLight(&desc, &light);
        const float down[3] = {0, 0, -1};
        SetLightDirection(light, down);
    }
    ~BoxOnPlate() {
        for (Object_*& o : objects)
            ReleaseObject(&o);
        ReleaseLight(&light);
        plate->Release();
        box->Release();
    }
    BoxOnPlate(const BoxOnPlate&) = delete;
    BoxOnPlate& operator=(const BoxOnPlate&) = delete;

    HRESULT Compute(const ShadowSettingsStruct_TYP& settings, ProgressCallback progress = nullptr,
                    uintptr_t user = 0) {
        return ComputeShadows(2, objects, 1, &light, nullptr, &settings, progress, user, 0, nullptr, 0);
    }
};

ShadowSettingsStruct_TYP ViewerSettings() {
    ShadowSettingsStruct_TYP s;
    SetShadowSettingsDefaults(&s);
    s.strength = 0.8f;
    s.bakeLevel = 0; // 0.1 units a texel: 64 x 64 texels on the plate
    return s;
}

Texture_* BakeOf(Object_* o, uint32_t subset) {
    const ShadowBakeStruct_TYP* r = subset < o->shadowBakes.size() ? o->shadowBakes[subset] : nullptr;
    return r ? r->bakeTexture : nullptr;
}

// The bake's texel at square coordinates (u, v), v up, as an opaque colour.
uint32_t Texel(Object_* o, uint32_t subset, float u, float v) {
    Texture_* bake = BakeOf(o, subset);
    IDirect3DTexture9* t = bake ? bake->PrimaryTexture() : nullptr;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (!t || FAILED(t->GetLevelDesc(0, &desc)) || FAILED(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return wine_kit::kNoPixel;
    const UINT x = UINT(u * desc.Width), y = UINT((1 - v) * desc.Height);
    const uint32_t texel = static_cast<const uint32_t*>(
        static_cast<const void*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch))[x];
    t->UnlockRect(0);
    return texel | 0xFF000000u;
}

uint32_t Grey(uint32_t c) {
    return c & 0xFF;
}

struct Progress {
    std::vector<float> fractions;
    size_t stopAt = 0; // the call that answers false; 0: never
    static bool Report(float f, uintptr_t user) {
        auto* p = reinterpret_cast<Progress*>(user);
        p->fractions.push_back(f);
        return p->stopAt == 0 || p->fractions.size() < p->stopAt;
    }
};

class ShadowsWine : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start"; }
};

} // namespace

TEST_F(ShadowsWine, ArgumentRules) {
    Object_* none = nullptr;
    EXPECT_EQ(ComputeShadows(0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0), S_OK);
    EXPECT_EQ(ComputeShadows(1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0),
              E_INVALIDARG);
    EXPECT_EQ(ClearComputedShadows(0, nullptr), S_OK);
    EXPECT_EQ(ClearComputedShadows(1, nullptr), E_INVALIDARG);
    EXPECT_EQ(ClearComputedShadows(1, &none), S_OK);

    RenderParamsStruct_TYP block{};
    const int32_t rect[4] = {0, 0, 8, 8};
    std::vector<ShadowVisibilityStruct_TYP> seen(1);
    EXPECT_EQ(RenderShadowIdPass(nullptr, 1, &none, rect, 0, &seen), E_INVALIDARG);
    EXPECT_EQ(RenderShadowIdPass(&block, 1, &none, rect, 0, &seen), E_INVALIDARG); // no back buffer or view
    Stage stage;
    block = stage.params;
    EXPECT_EQ(RenderShadowIdPass(&block, 1, &none, nullptr, 0, &seen), E_INVALIDARG);
    EXPECT_EQ(RenderShadowIdPass(&block, 1, &none, rect, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(RenderShadowIdPass(&block, 1, &none, rect, 1, &seen), S_OK);
    EXPECT_TRUE(seen.empty()); // nothing drawn: nothing seen
}

// The plate is darker under the box by about the strength; the box's top is not darkened; the sky term
// brightens the shadow; progress rises from 0 and stays below 1.
TEST_F(ShadowsWine, BoxShadowsThePlate) {
    BoxOnPlate scene;
    Progress progress;
    const ShadowSettingsStruct_TYP settings = ViewerSettings();
    ASSERT_EQ(scene.Compute(settings, &Progress::Report, reinterpret_cast<uintptr_t>(&progress)), S_OK);
    ASSERT_NE(BakeOf(scene.objects[0], 0), nullptr);
    EXPECT_EQ(BakeOf(scene.objects[1], 1), nullptr); // the box's sides have no plane
    EXPECT_EQ(scene.objects[0]->shadowBakes[0]->width, 64u);

    const uint32_t under = Texel(scene.objects[0], 0, 0.5f, 0.5f);
    const uint32_t away = Texel(scene.objects[0], 0, 0.15f, 0.8f);
    EXPECT_PRED3(ColorMatch, away, kWhite, 6);
    EXPECT_PRED3(ColorMatch, under, 0xFF333333, 8); // 1 - 0.8 of the light
    EXPECT_PRED3(ColorMatch, Texel(scene.objects[1], 0, 0.5f, 0.5f), 0xFFFF0000, 6);

    ASSERT_GE(progress.fractions.size(), 4u); // two objects, and a subset of each
    EXPECT_EQ(progress.fractions.front(), 0.0f);
    for (size_t i = 1; i < progress.fractions.size(); ++i)
        EXPECT_GE(progress.fractions[i], progress.fractions[i - 1]);
    EXPECT_LE(progress.fractions.back(), 1.0f);

    // With half of the light moved into the sky the shadow is lit from the low sky around the box: brighter
    // than without the sky, though half of the direct light is gone (alone it would give 0x1A), and far
    // darker than the open plate, which the whole sky reaches.
    ShadowSettingsStruct_TYP sky = settings;
    sky.skyTerm = 1;
    ASSERT_EQ(scene.Compute(sky), S_OK);
    const uint32_t skyUnder = Texel(scene.objects[0], 0, 0.5f, 0.5f);
    EXPECT_GE(Grey(skyUnder), Grey(under) + 4) << std::hex << skyUnder;
    EXPECT_LE(Grey(skyUnder), Grey(under) + 40) << std::hex << skyUnder;
    EXPECT_PRED3(ColorMatch, Texel(scene.objects[0], 0, 0.15f, 0.8f), kWhite, 12);
}

// The frame shows the bake on the plate in place of its lit colour, where the box stands (the plate turned a
// quarter about z and moved, the box off the middle); clearing the shadows gives the unbaked frame back.
TEST_F(ShadowsWine, FrameShowsTheBakeUntilCleared) {
    const float turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0.2f, 0, 0, 1};
    const float aside[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0.5f, 0, 1};
    BoxOnPlate scene(0x2000, turned, aside);
    Stage stage;
    ASSERT_NE(stage.buffer, nullptr);
    ASSERT_EQ(scene.Compute(ViewerSettings()), S_OK);
    // Only the plate is drawn, so that the camera above sees the shadow; 40 pixels a unit, y up.
    const int bx = kWidth / 2 + 40, by = kHeight / 2 - 20;
    ASSERT_EQ(RenderScene(&stage.params, 1, &scene.objects[0], 1, &scene.light), S_OK);
    ASSERT_EQ(stage.captures, 1);
    EXPECT_PRED3(ColorMatch, stage.At(bx, by), 0xFF333333, 8);
    EXPECT_PRED3(ColorMatch, stage.At(bx + 10, by - 10), 0xFF333333, 8);
    // Not mirrored on either axis.
    EXPECT_PRED3(ColorMatch, stage.At(kWidth - bx, by), kWhite, 6);
    EXPECT_PRED3(ColorMatch, stage.At(bx, kHeight - by), kWhite, 6);
    EXPECT_PRED3(ColorMatch, stage.At(bx - 50, by + 30), kWhite, 6);

    EXPECT_EQ(ClearComputedShadows(2, scene.objects), S_OK);
    EXPECT_EQ(scene.objects[0]->shadowBakes[0], nullptr);
    ASSERT_EQ(RenderScene(&stage.params, 1, &scene.objects[0], 1, &scene.light), S_OK);
    EXPECT_PRED3(ColorMatch, stage.At(bx, by), kWhite, 3);
    EXPECT_PRED3(ColorMatch, stage.At(kWidth - bx, by), kWhite, 3);
}

// A stop asked by the second report (before the first subset is baked) leaves no bake at all.
TEST_F(ShadowsWine, CancelLeavesNoBake) {
    BoxOnPlate scene;
    Progress progress;
    progress.stopAt = 2;
    ASSERT_EQ(scene.Compute(ViewerSettings(), &Progress::Report, reinterpret_cast<uintptr_t>(&progress)),
              S_OK);
    EXPECT_EQ(progress.fractions.size(), 2u);
    for (Object_* o : scene.objects)
        for (uint32_t i = 0; i < o->shadowBakes.size(); ++i)
            EXPECT_EQ(BakeOf(o, i), nullptr);
}

// A plate of class 0x8000 is baked by set 3 only; set 0 bakes nothing.
TEST_F(ShadowsWine, ClassSetsChooseWhatIsBaked) {
    struct Case {
        int32_t set;
        bool plate, boxTop;
    } cases[] = {{2, false, true}, {3, true, true}, {1, false, false}, {0, false, false}};
    for (const Case& c : cases) {
        BoxOnPlate scene(0x8000);
        ShadowSettingsStruct_TYP settings = ViewerSettings();
        settings.materialClassSet = c.set;
        ASSERT_EQ(scene.Compute(settings), S_OK);
        EXPECT_EQ(BakeOf(scene.objects[0], 0) != nullptr, c.plate) << c.set;
        EXPECT_EQ(BakeOf(scene.objects[1], 0) != nullptr, c.boxTop) << c.set;
    }
}

// With a visibility view only what it sees is baked: a plate hidden under the big one loses its bake, unless
// the settings keep existing bakes.
TEST_F(ShadowsWine, VisibilityPassBakesWhatTheViewSees) {
    BoxOnPlate scene;
    Material_* white = Colour(1, 1, 1);
    SquareMesh m;
    const float below[3] = {0, 0, -1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    m.Square(below, x, y, 0.5f, white);
    Model_* hiddenModel = m.Build();
    ReleaseMat(white);
    Bakeable(hiddenModel, 0, 0x2000, -1);
    Object_* hidden = nullptr;
    ASSERT_EQ(CreateObject(hiddenModel, &hidden, nullptr), S_OK);
    Object_* objects[3] = {scene.objects[0], scene.objects[1], hidden};
    View_* view = nullptr;
    const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    ASSERT_EQ(CreateView(eye, target, up, 0, 3, 3, 1, 100, &view), S_OK);

    ShadowSettingsStruct_TYP settings = ViewerSettings();
    auto compute = [&](View_* v) {
        return ComputeShadows(3, objects, 1, &scene.light, nullptr, &settings, nullptr, 0, 0, v, 0);
    };
    ASSERT_EQ(compute(nullptr), S_OK);
    ASSERT_NE(BakeOf(hidden, 0), nullptr);
    Texture_* plateBake = BakeOf(objects[0], 0);
    ASSERT_NE(plateBake, nullptr);

    settings.keepExistingBakes = 1;
    ASSERT_EQ(compute(view), S_OK);
    EXPECT_NE(BakeOf(hidden, 0), nullptr);
    EXPECT_EQ(BakeOf(objects[0], 0), plateBake); // kept, not baked again

    settings.keepExistingBakes = 0;
    ASSERT_EQ(compute(view), S_OK);
    EXPECT_EQ(hidden->shadowBakes[0], nullptr);
    ASSERT_NE(BakeOf(objects[0], 0), nullptr);
    EXPECT_PRED3(ColorMatch, Texel(objects[0], 0, 0.5f, 0.5f), 0xFF333333, 8);
    EXPECT_NE(BakeOf(objects[1], 0), nullptr); // the box's top is seen

    ReleaseView(&view);
    ReleaseObject(&hidden);
    hiddenModel->Release();
}

// A point light is lit onto the square through the grid: bright below the light, the shadow of the box (0 to
// 1 high) widened to 0.6 by the light 6 above, and black without settings (strength 1).
TEST_F(ShadowsWine, PointLightsLightTheGrid) {
    BoxOnPlate scene;
    LightDescStruct_TYP desc;
    SetLightDescDefaults(&desc);
    desc.light.Type = 1;
    desc.light.Ambient = {0, 0, 0, 1};
    desc.light.Specular = {0, 0, 0, 1};
    desc.attenuationMode = 1; // no fall-off with distance
    Light_* point = nullptr;
    ASSERT_EQ(CreateLight(&desc, &point), S_OK);
    const float place[3] = {0, 0, 6};
    SetLightDirection(point, place); // a point light only takes the position
    ASSERT_EQ(ComputeShadows(2, scene.objects, 1, &point, nullptr, nullptr, nullptr, 0, 0, nullptr, 0), S_OK);
    // Without settings: set 3, level 2 (160 texels, so 256), strength 1.
    ASSERT_NE(BakeOf(scene.objects[0], 0), nullptr);
    EXPECT_EQ(scene.objects[0]->shadowBakes[0]->width, 256u);
    EXPECT_PRED3(ColorMatch, Texel(scene.objects[0], 0, 0.5f, 0.5f), 0xFF000000, 6);
    EXPECT_PRED3(ColorMatch, Texel(scene.objects[0], 0, 0.5f, 0.5f + 0.55f / 4), 0xFF000000, 6); // widened
    const uint32_t lit = Texel(scene.objects[0], 0, 0.5f, 0.5f + 0.7f / 4);
    EXPECT_GT(Grey(lit), 240u) << std::hex << lit;
    const uint32_t side = Texel(scene.objects[0], 0, 0.05f, 0.5f); // 1.8 units off: cos = 6 / 6.26
    EXPECT_NEAR(double(Grey(side)), 244.0, 8.0) << std::hex << side;
    ReleaseLight(&point);
}

// Shadow-casters-only mode keeps the first shadow-casting light's mask (white where the light reaches the
// plate, whatever the light's colour); a light on the plate's back draws no shadow and leaves no bake.
TEST_F(ShadowsWine, ShadowCastersOnlyKeepTheMask) {
    BoxOnPlate scene;
    LightDescStruct_TYP desc;
    GetLightDesc(scene.light, &desc);
    desc.light.Diffuse = {1, 0, 0, 1};
    SetLightDesc(scene.light, &desc);
    const float down[3] = {0, 0, -1}, up[3] = {0, 0, 1};
    SetLightDirection(scene.light, down);
    desc.castsShadows = 0;
    desc.light.Diffuse = {0, 0, 1, 1};
    Light_* blue = nullptr;
    ASSERT_EQ(CreateLight(&desc, &blue), S_OK);
    SetLightDirection(blue, down);
    Light_* lights[2] = {blue, scene.light};
    ShadowSettingsStruct_TYP settings = ViewerSettings();
    ASSERT_EQ(ComputeShadows(2, scene.objects, 2, lights, nullptr, &settings, nullptr, 0, 1, nullptr, 0),
              S_OK);
    EXPECT_PRED3(ColorMatch, Texel(scene.objects[0], 0, 0.5f, 0.5f), 0xFF333333, 8);
    EXPECT_PRED3(ColorMatch, Texel(scene.objects[0], 0, 0.15f, 0.8f), kWhite, 6);

    SetLightDirection(scene.light, up);
    ClearComputedShadows(2, scene.objects);
    ASSERT_EQ(ComputeShadows(2, scene.objects, 2, lights, nullptr, &settings, nullptr, 0, 1, nullptr, 0),
              S_OK);
    EXPECT_EQ(BakeOf(scene.objects[0], 0), nullptr);
    // The light description is as it was.
    LightDescStruct_TYP after;
    GetLightDesc(scene.light, &after);
    EXPECT_EQ(after.light.Diffuse.r, 1.0f);
    EXPECT_EQ(after.light.Direction[2], 1.0f);
    ReleaseLight(&blue);
}

// Hardness 1 casts a hard edge; 0.5 draws 4 x 4 samples of a light spread over 0.3 units, and the edge of the
// box's shadow turns into a band of greys.
TEST_F(ShadowsWine, SoftShadowsHaveAPenumbra) {
    struct Case {
        float hardness;
        bool soft;
    } cases[] = {{1.0f, false}, {0.5f, true}};
    for (const Case& c : cases) {
        BoxOnPlate scene;
        LightDescStruct_TYP desc;
        SetLightDescDefaults(&desc);
        desc.light.Type = 1;
        desc.light.Ambient = {0, 0, 0, 1};
        desc.light.Specular = {0, 0, 0, 1};
        desc.attenuationMode = 1;
        desc.shadowHardness = c.hardness;
        Light_* point = nullptr;
        ASSERT_EQ(CreateLight(&desc, &point), S_OK);
        const float place[3] = {0, 0, 3};
        SetLightDirection(point, place);
        ShadowSettingsStruct_TYP settings;
        SetShadowSettingsDefaults(&settings); // level 2: 64 texels a unit
        ASSERT_EQ(ComputeShadows(2, scene.objects, 1, &point, nullptr, &settings, nullptr, 0, 0, nullptr, 0),
                  S_OK);
        // The edge lies 0.75 from the middle (the box's top 1 high, the light 3 above); texels from 0.5 to 1.
        int greys = 0;
        for (int k = 0; k < 32; ++k) {
            const uint32_t g = Grey(Texel(scene.objects[0], 0, 0.5f, 0.5f + (0.5f + k / 64.0f) / 4));
            greys += (g > 40 && g < 200) ? 1 : 0;
        }
        if (c.soft)
            EXPECT_GE(greys, 3) << c.hardness;
        else
            EXPECT_LE(greys, 1) << c.hardness;
        ReleaseLight(&point);
    }
}

// Two objects of one plate model, the second raised over half of the first: it shadows the first, though
// the subset being baked is the same subset of the same model.
TEST_F(ShadowsWine, ObjectsOfOneModelShadowEachOther) {
    Material_* white = Colour(1, 1, 1);
    SquareMesh m;
    const float origin[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    m.Square(origin, x, y, kPlateHalf, white);
    Model_* plate = m.Build();
    ReleaseMat(white);
    Bakeable(plate, 0, 0x2000, 0);
    const float raised[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 1, 1};
    Object_* objects[2] = {};
    ASSERT_EQ(CreateObject(plate, &objects[0], nullptr), S_OK);
    ASSERT_EQ(CreateObject(plate, &objects[1], raised), S_OK);
    BoxOnPlate lights; // for its light straight down
    ShadowSettingsStruct_TYP settings = ViewerSettings();
    ASSERT_EQ(ComputeShadows(2, objects, 1, &lights.light, nullptr, &settings, nullptr, 0, 0, nullptr, 0),
              S_OK);
    EXPECT_PRED3(ColorMatch, Texel(objects[0], 0, 0.75f, 0.5f), 0xFF333333, 8); // under the raised plate
    EXPECT_PRED3(ColorMatch, Texel(objects[0], 0, 0.25f, 0.5f), kWhite, 6);
    EXPECT_PRED3(ColorMatch, Texel(objects[1], 0, 0.25f, 0.5f), kWhite, 6); // nothing above it
    EXPECT_EQ(objects[0]->shadowPassSubset, kNoSkippedSubset);
    for (Object_*& o : objects)
        ReleaseObject(&o);
    plate->Release();
}

// A plate textured with a named image is baked white under a white light, its texture then giving its colour
// in the frame; with the flag that keeps the material's colour under the texture, in that colour.
TEST_F(ShadowsWine, TexturedMaterialsAreBakedWhiteUnlessTheyKeepTheirColour) {
    const std::vector<uint8_t> image = bmp_writer::SolidBmp24(4, 4, 255, 255, 255);
    Texture_* texture = nullptr;
    ASSERT_EQ(
        LoadTextureFromMemory(image.data(), uint32_t(image.size()), nullptr, &texture, "bake_white.bmp"),
        S_OK);
    ASSERT_NE(texture, nullptr);
    BoxOnPlate lights; // for its light straight down
    for (const bool keep : {false, true}) {
        D3DMATERIAL9 colors{};
        colors.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
        auto* material =
            new Material_(&colors, texture, nullptr, nullptr, keep, false, false, 1, 1, false, false);
        SquareMesh m;
        const float origin[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        m.Square(origin, x, y, kPlateHalf, material);
        Model_* plate = m.Build();
        ReleaseMat(material);
        Bakeable(plate, 0, 0x2000, 0);
        Object_* object = nullptr;
        ASSERT_EQ(CreateObject(plate, &object, nullptr), S_OK);
        ShadowSettingsStruct_TYP settings = ViewerSettings();
        ASSERT_EQ(ComputeShadows(1, &object, 1, &lights.light, nullptr, &settings, nullptr, 0, 0, nullptr, 0),
                  S_OK);
        EXPECT_PRED3(ColorMatch, Texel(object, 0, 0.5f, 0.5f), keep ? 0xFF808080 : kWhite, 6) << keep;
        ReleaseObject(&object);
        plate->Release();
    }
    ReleaseTexture(&texture);
}
