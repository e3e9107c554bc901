// Impostors on the real device: a crowd of small copies of one model, seen from above, drawn in full with a
// LOD factor of 0 and as billboards of the model's pictures with a large one.
#include <d3d9.h>

#include "engine/frame/frame_renderer.h"
#include "engine/frame/impostor/impostor.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/object/object.h"
#include "tests/engine/frame/frame_env.h"
#include "tests/support/solid_models/solid_models.h"

using namespace ZTX;
using namespace frame_test;

const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

namespace {

// Draw calls of the device class, counted through its method table (DrawPrimitive 81, DrawIndexedPrimitive
// 82).
using DrawFn = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, UINT);
using DrawIndexedFn = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, INT, UINT, UINT, UINT,
                                                  UINT);
DrawFn g_draw = nullptr;
DrawIndexedFn g_drawIndexed = nullptr;
int g_draws = 0, g_indexedDraws = 0;
HRESULT STDMETHODCALLTYPE CountingDraw(IDirect3DDevice9* d, D3DPRIMITIVETYPE t, UINT s, UINT n) {
    ++g_draws;
    return g_draw(d, t, s, n);
}
HRESULT STDMETHODCALLTYPE CountingIndexedDraw(IDirect3DDevice9* d, D3DPRIMITIVETYPE t, INT b, UINT mn, UINT n,
                                              UINT s, UINT c) {
    ++g_indexedDraws;
    return g_drawIndexed(d, t, b, mn, n, s, c);
}
bool HookDraws(IDirect3DDevice9* device) {
    if (g_draw)
        return true;
    void** table = *reinterpret_cast<void***>(device);
    DWORD old = 0;
    if (!VirtualProtect(&table[81], 2 * sizeof(void*), PAGE_EXECUTE_READWRITE, &old))
        return false;
    g_draw = reinterpret_cast<DrawFn>(table[81]);
    g_drawIndexed = reinterpret_cast<DrawIndexedFn>(table[82]);
    table[81] = reinterpret_cast<void*>(&CountingDraw);
    table[82] = reinterpret_cast<void*>(&CountingIndexedDraw);
    VirtualProtect(&table[81], 2 * sizeof(void*), old, &old);
    return true;
}

constexpr int kSide = 8; // 8 x 8 copies: a head and 63 instances
constexpr float kSpacingX = 0.45f, kSpacingY = 0.34f, kHalf = 0.12f;
const float kFaceColours[6][3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};

// A cube with a subset of its own colour on each face (the top one red), 48 faces.
Model_* ColouredCube() {
    const float centre[3] = {0, 0, 0};
    const solid_models::Mesh mesh = solid_models::Cube(centre, kHalf, 2);
    SubsetStruct_TYP subsets[6];
    const uint32_t perFace = uint32_t(mesh.faces.size() / 3 / 6);
    for (uint32_t i = 0; i < 6; ++i) {
        subsets[i] = MakeEmptySubset();
        subsets[i].firstFace = i * perFace;
        subsets[i].faceCount = perFace;
        if (CreateMaterialFromColor(kFaceColours[i][0], kFaceColours[i][1], kFaceColours[i][2], 1,
                                    &subsets[i].material) != S_OK)
            return nullptr;
    }
    HRESULT hr = E_FAIL;
    auto* model = new Model_(mesh.vertices.data(), uint32_t(mesh.vertices.size()), mesh.faces.data(),
                             uint32_t(mesh.faces.size() / 3), nullptr, 0, subsets, 6, nullptr, nullptr, &hr,
                             0, 0, nullptr, 1, 1);
    for (SubsetStruct_TYP& s : subsets) {
        LoadedPart_* p = s.material;
        ReleaseLoadedPart(&p);
    }
    if (hr != S_OK) {
        model->Release();
        return nullptr;
    }
    return model;
}

struct Crowd {
    Crowd() {
        model = ColouredCube();
        for (int j = 0; j < kSide && model; ++j)
            for (int i = 0; i < kSide; ++i) {
                const float x = (i - (kSide - 1) / 2.0f) * kSpacingX,
                            y = (j - (kSide - 1) / 2.0f) * kSpacingY;
                float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
                Object_* o = nullptr;
                CreateObject(model, &o, m);
                objects.push_back(o);
            }
        light = solid_models::DirectionalLight(0, 0, -1);
    }
    ~Crowd() {
        for (Object_*& o : objects)
            ReleaseObject(&o);
        ReleaseLight(&light);
        if (model)
            model->Release();
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    void Draw(float lodFactor, uint32_t mode = kModeTextured) {
        stage.params.lodFactor = lodFactor;
        stage.params.displayMode = mode;
        stage.captures = 0;
        g_draws = g_indexedDraws = 0;
        EXPECT_EQ(RenderScene(&stage.params, uint32_t(objects.size()), objects.data(), 1, &light), S_OK);
        EXPECT_EQ(stage.captures, 1);
    }
    // The screen pixel of copy (i, j)'s centre.
    uint32_t CentreOf(int i, int j) const {
        const float x = (i - (kSide - 1) / 2.0f) * kSpacingX, y = (j - (kSide - 1) / 2.0f) * kSpacingY;
        // The top face (z = kHalf) seen from (0, 0, 10) through a 4 x 3 window at the target.
        const float scale = 10.0f / (10.0f - kHalf) * kWidth / 4.0f;
        return stage.At(int(kWidth / 2 + x * scale + 0.5f), int(kHeight / 2 - y * scale + 0.5f));
    }

    Stage stage;
    Model_* model = nullptr;
    std::vector<Object_*> objects;
    Light_* light = nullptr;
};

} // namespace

TEST(ImpostorsWine, ASmallCrowdDrawsAsBillboardsOfTheModelsPictures) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    Crowd c;
    ASSERT_NE(c.model, nullptr);
    ASSERT_EQ(c.objects.size(), size_t(kSide * kSide));
    ASSERT_TRUE(HookDraws(c.stage.buffer->parts[0]->device->D3DDevice())) << "draw calls cannot be counted";

    // Full: six subsets a copy, every top face red.
    c.Draw(0);
    EXPECT_GE(g_indexedDraws, 6 * kSide * kSide);
    EXPECT_EQ(g_draws, 0);
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
            ASSERT_PRED3(ColorMatch, c.CentreOf(i, j), 0xFFFF0000, 3) << "full copy " << i << ", " << j;
    for (Object_* o : c.objects)
        EXPECT_EQ(o->impostorTexture, nullptr);

    // Every copy is below 1000 pixels: the first frame makes the atlas, all copies share it.
    c.Draw(1000);
    Texture_* atlas = c.objects[0]->impostorTexture;
    ASSERT_NE(atlas, nullptr);
    for (Object_* o : c.objects) {
        EXPECT_EQ(o->impostorTexture, atlas);
        EXPECT_EQ(o->impostorMode, int32_t(kModeTextured));
    }
    // Once it exists: one fan a copy and no model draw; the centres keep the model's colour.
    c.Draw(1000);
    EXPECT_EQ(g_indexedDraws, 0);
    EXPECT_EQ(g_draws, kSide * kSide);
    EXPECT_EQ(c.objects[5]->impostorTexture, atlas);
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
            ASSERT_PRED3(ColorMatch, c.CentreOf(i, j), 0xFFFF0000, 12) << "impostor " << i << ", " << j;

    // Another mode word makes a picture of its own.
    c.Draw(1000, kModeColoured);
    EXPECT_NE(c.objects[0]->impostorTexture, nullptr);
    EXPECT_EQ(c.objects[0]->impostorMode, int32_t(kModeColoured));
}

// A head with 62 instances is never split.
TEST(ImpostorsWine, SixtyThreeCopiesAreDrawnInFull) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    Crowd c;
    ASSERT_NE(c.model, nullptr);
    ASSERT_TRUE(HookDraws(c.stage.buffer->parts[0]->device->D3DDevice()));
    ReleaseObject(&c.objects.back());
    c.objects.pop_back();
    c.Draw(1000);
    EXPECT_EQ(g_draws, 0);
    EXPECT_GE(g_indexedDraws, 6 * (kSide * kSide - 1));
    for (Object_* o : c.objects)
        EXPECT_EQ(o->impostorTexture, nullptr);
}

TEST(ImpostorsWine, SingleObjectPicturesTakeTheLitModesOnly) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    Crowd c;
    ASSERT_NE(c.model, nullptr);
    Object_* o = c.objects[0];
    struct Case {
        uint32_t mode;
        HRESULT result;
    } cases[] = {
        {kModeTextured, S_OK},
        {kModeFlagReflections, S_OK}, // textured with reflections
        {kModeFlagWireFill | kModeColoured, S_OK},
        {5, S_OK},
        {kModeMirrorMask, E_FAIL},
        {kModeWireFrame, E_FAIL},
        {kModeFlagComposite, E_FAIL},
    };
    for (const Case& k : cases)
        EXPECT_EQ(RenderSingleObject(c.stage.buffer, c.stage.view, k.mode, 0xFF000000, o), k.result)
            << k.mode;
    EXPECT_EQ(RenderSingleObject(nullptr, c.stage.view, kModeTextured, 0xFF000000, o), E_INVALIDARG);
}
