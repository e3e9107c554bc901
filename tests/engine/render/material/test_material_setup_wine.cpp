// Material set-up on a real device, read back: a quad over the whole target in pure colours per display
// mode, the additive and blended reflection set-ups, a texture transform and a texture animation.

#include "tests/engine/render/texture/engine_fixture.h"

#include <cstring>
#include <vector>

#include "engine/render/material/material.h"
#include "engine/render/material/material_setup.h"

using namespace ZTX;

namespace {

// Namespace-scope initialisation registers the environment before main runs the tests. GoogleTest
// takes ownership of it, so nothing here deletes it.
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new test::EngineEnvironment);

// Square target side in pixels. The tests read x = 16, 32 and 48: the quarter, the centre and the
// three-quarter point.
constexpr UINT kSize = 64;

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

// Frees the texture even when a failed ASSERT returns from the test early.
struct TextureGuard {
    Texture_* t = nullptr;
    ~TextureGuard() { ReleaseTexture(&t); }
};

// The pointer stays null if the test stops before making its material, hence the check. Guards are
// locals of the test body, so they release before the fixture's device is destroyed.
struct MaterialGuard {
    Material_* m = nullptr;
    ~MaterialGuard() {
        if (m)
            m->Release();
    }
};

// A texture of w x 1 ARGB texels.
Texture_* Row(std::vector<uint32_t> texels) {
    Texture_* t = nullptr;
    // The number of texels becomes the width. A failure comes back as null, which callers must
    // assert on before drawing.
    if (FAILED(CreateTextureFromPixels(texels.data(), nullptr, uint32_t(texels.size()), 1, nullptr, &t)))
        return nullptr;
    return t;
}

// A material lit only by its emissive colour, so the vertex colour is known exactly.
Material_* Emissive(float r, float g, float b, Texture_* base, Texture_* reflection, float strength,
                    bool additive) {
    // Ambient and specular stay zero from the value-initialisation. The white diffuse adds nothing
    // to the colour without a light, but its alpha of 1 keeps the lit vertex opaque.
    D3DMATERIAL9 colors{};
    colors.Diffuse = {1, 1, 1, 1};
    colors.Emissive = {r, g, b, 1};
    auto* m =
        new Material_(&colors, base, reflection, nullptr, false, false, false, strength, 1.0f, false, false);
    if (additive)
        m->flags |= kMatFlagAdditiveReflection;
    return m;
}

// GoogleTest builds a new fixture for each test, so the device, object state and animation flag
// never carry over between tests, though they do persist from one Draw to the next inside a test.
class SetupOnDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(device.get(), nullptr) << device.reason();
        params.shadowStrength = 1.0f;
        params.fillColor = 0xFFFFFFFFu;
        params.textureAnimationRuns = &animated;
    }
    // Draws the quad with the material set up in the mode at the given time.
    void Draw(Material_* m, int32_t mode, uint32_t nowMs, uint32_t idColor = 0) {
        IDirect3DDevice9* d = device.get();
        // Clearing to black makes a quad that was not drawn show up as a colour mismatch.
        d->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        // A failed ASSERT leaves only Draw; the calling test goes on to its pixel checks.
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        // With all three transforms identity, the quad's positions are already clip coordinates,
        // so -1 to 1 covers the whole target.
        static const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
        d->SetTransform(D3DTS_WORLD, &identity);
        d->SetTransform(D3DTS_VIEW, &identity);
        d->SetTransform(D3DTS_PROJECTION, &identity);
        // Device states persist between draws, so this baseline is restored each time. It has to
        // come before ApplyMaterialAt, which must have the last word on the states it sets.
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        d->SetRenderState(D3DRS_AMBIENT, 0);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        d->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        MaterialSetupStruct_TYP setup{};
        setup.device = d;
        setup.validationTable = table;
        setup.object = &object;
        setup.displayMode = mode;
        setup.params = &params;
        setup.features = 1;
        setup.idColor = idColor;
        EXPECT_EQ(ApplyMaterialAt(m, &setup, nowMs), 1u);
        // Vertex order suits a triangle strip, and v runs downwards, so the top edge has v = 0.
        // The member order of Vertex must match the FVF below: position, normal, one texture
        // coordinate pair.
        const Vertex quad[4] = {{-1, -1, 0.5f, 0, 0, -1, 0, 1},
                                {-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                {1, -1, 0.5f, 0, 0, -1, 1, 1},
                                {1, 1, 0.5f, 0, 0, -1, 1, 0}};
        d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
        d->EndScene();
    }
    D3DCOLOR At(UINT x, UINT y) { return wine_kit::ReadPixel(device.get(), x, y); }

    wine_kit::Device device{kSize, kSize};
    uint8_t table[1024] = {};
    MaterialObjectStateStruct_TYP object{};
    RenderParamsStruct_TYP params{};
    uint8_t animated = 0;
};

} // namespace

TEST_F(SetupOnDevice, CentreColourPerDisplayMode) {
    TextureGuard red;
    red.t = Row({0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u});
    ASSERT_NE(red.t, nullptr);
    MaterialGuard g;
    g.m = Emissive(0.5f, 0.5f, 1.0f, red.t, nullptr, 1.0f, false);
    struct Case {
        const char* what;
        int32_t mode;
        D3DCOLOR expected;
    };
    // An emissive of 0.5 gives 0.5 x 255, about 128. Multiplied by the pure red texel, (128, 128,
    // 255) becomes (128, 0, 0), so textured and coloured modes cannot be confused. One material
    // goes through all modes in turn, so state left over from one mode would spoil the next.
    const Case cases[] = {
        {"textured: texture times the lit colour", 0, D3DCOLOR_XRGB(128, 0, 0)},
        {"textured, flat", 4, D3DCOLOR_XRGB(128, 0, 0)},
        {"coloured: the lit colour alone", 1, D3DCOLOR_XRGB(128, 128, 255)},
        {"coloured, flat", 5, D3DCOLOR_XRGB(128, 128, 255)},
        {"shaded with edges, white fill", 0x103, D3DCOLOR_XRGB(128, 0, 0)},
        {"white", 10, D3DCOLOR_XRGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        Draw(g.m, c.mode, 0);
        EXPECT_PRED3(wine_kit::ColorMatch, At(32, 32), c.expected, 3) << c.what;
    }
    // The id colour matches neither the texture nor the lit colour, and the tolerance is tighter
    // because ids have to be read back almost exactly.
    Draw(g.m, 8, 0, D3DCOLOR_XRGB(0x12, 0x34, 0x56));
    EXPECT_PRED3(wine_kit::ColorMatch, At(32, 32), D3DCOLOR_XRGB(0x12, 0x34, 0x56), 1) << "object ids";
}

// Reflection blue over base red: additive adds grey(r) x reflection, blend mixes by alpha(1 - r).
TEST_F(SetupOnDevice, AdditiveAndBlendedReflection) {
    TextureGuard red, blue;
    red.t = Row({0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u});
    blue.t = Row({0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu});
    ASSERT_TRUE(red.t && blue.t);
    MaterialGuard additive, blend;
    // Additive at 0.5: red 255 stays whole and blue gains 0.5 x 255, about 127.
    additive.m = Emissive(1, 1, 1, red.t, blue.t, 0.5f, true);
    // Blend at 0.25: red keeps 0.75 x 255 = 191 and blue gets 0.25 x 255 = 64.
    blend.m = Emissive(1, 1, 1, red.t, blue.t, 0.25f, false);
    Draw(additive.m, 0, 0);
    EXPECT_PRED3(wine_kit::ColorMatch, At(32, 32), D3DCOLOR_XRGB(255, 0, 127), 3) << "additive";
    Draw(blend.m, 0, 0);
    EXPECT_PRED3(wine_kit::ColorMatch, At(32, 32), D3DCOLOR_XRGB(191, 0, 64), 3) << "blend";
}

// Left half red, right half green; a transform of half the width swaps them, and a scroll animation does
// so half a cycle after the material was made.
TEST_F(SetupOnDevice, TransformAndAnimationMoveTheTexture) {
    TextureGuard halves;
    halves.t = Row({0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u});
    ASSERT_NE(halves.t, nullptr);
    MaterialGuard g;
    g.m = Emissive(1, 1, 1, halves.t, nullptr, 1.0f, false);
    g.m->flags |= kMatFlagBaseTransform;
    g.m->baseTransform = new TexTrafStruct_TYP;
    TexTrafStruct_TYP& t = *g.m->baseTransform;
    // Defaults go in before any single field is changed, since a plain new may leave members
    // uninitialised.
    SetDefaultTexTraf(t);
    t.pointMagnification = 1;
    const D3DCOLOR red = D3DCOLOR_XRGB(255, 0, 0), green = D3DCOLOR_XRGB(0, 255, 0);

    // Pixel 16 samples u = 0.25 and pixel 48 samples u = 0.75. Each falls between two texels of
    // the same colour, so rounding to either neighbour gives the same result.
    Draw(g.m, 0, 0);
    EXPECT_PRED3(wine_kit::ColorMatch, At(16, 32), red, 3) << "untransformed";
    EXPECT_PRED3(wine_kit::ColorMatch, At(48, 32), green, 3) << "untransformed";
    // This element is the translation in u. Pixel 16 moves from 0.25 to 0.75, which is green;
    // pixel 48 moves from 0.75 to 1.25 and wraps to 0.25, which is red.
    t.matrix[3][0] = 0.5f;
    Draw(g.m, 0, 0);
    EXPECT_PRED3(wine_kit::ColorMatch, At(16, 32), green, 3) << "shifted by half";
    EXPECT_PRED3(wine_kit::ColorMatch, At(48, 32), red, 3) << "shifted by half";

    // The static shift is undone so that any movement below comes from the animation alone.
    t.matrix[3][0] = 0.0f;
    t.animated = 1;
    t.effectIndex = 0; // scroll
    t.effectParams[0] = 1.0f;
    t.speed = 1.0f;
    // Times are taken relative to the material's creation, so the phase does not depend on the
    // clock.
    const uint32_t origin = g.m->creationTime;
    Draw(g.m, 0, origin);
    EXPECT_PRED3(wine_kit::ColorMatch, At(16, 32), red, 3) << "phase 0";
    EXPECT_PRED3(wine_kit::ColorMatch, At(48, 32), green, 3) << "phase 0";
    EXPECT_EQ(animated, 1);
    // At speed 1, 500 ms is half a cycle, giving the same swap as the static shift of 0.5.
    Draw(g.m, 0, origin + 500);
    EXPECT_PRED3(wine_kit::ColorMatch, At(16, 32), green, 3) << "phase 0.5";
    EXPECT_PRED3(wine_kit::ColorMatch, At(48, 32), red, 3) << "phase 0.5";
}

// The bump stage offsets the base texture's u by s x du + s x dv (the bump matrix's elements 00 and 10),
// so a slope in v moves the texture along u as well.
TEST_F(SetupOnDevice, BumpSlopesMoveTheBaseAlongU) {
    const D3DCAPS9 caps = device.Caps();
    WINE_KIT_REQUIRE(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP, "no bump mapping");
    TextureGuard halves;
    halves.t = Row({0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u});
    ASSERT_NE(halves.t, nullptr);
    const D3DCOLOR red = D3DCOLOR_XRGB(255, 0, 0), green = D3DCOLOR_XRGB(0, 255, 0);
    struct Case {
        const char* what;
        int8_t du, dv;
        bool swapped;
    };
    // V8U8 holds signed values, so 64 reads as 64/127, about 0.504. At strength 1 that moves u by
    // roughly half the width: pixel 16 goes from 0.25 to about 0.75, green.
    const Case cases[] = {
        {"flat", 0, 0, false},
        {"slope in u", 64, 0, true},
        {"slope in v", 0, 64, true},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* slopes = nullptr;
        if (FAILED(D3DXCreateTexture(PrimaryD3DDevice(), 4, 4, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &slopes)))
            GTEST_SKIP() << "no V8U8 textures";
        D3DLOCKED_RECT r;
        ASSERT_EQ(slopes->LockRect(0, &r, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Rows are stepped by Pitch, which may exceed the 8 bytes of four texels. Each
                // texel is two signed bytes, u slope first.
                auto* texel = static_cast<int8_t*>(r.pBits) + y * r.Pitch + 2 * x;
                texel[0] = c.du;
                texel[1] = c.dv;
            }
        slopes->UnlockRect(0);
        TextureGuard bump;
        bump.t = new Texture_(nullptr, slopes, nullptr, 96.0f, 96.0f);
        MaterialGuard g;
        g.m = Emissive(1, 1, 1, halves.t, nullptr, 1.0f, false);
        g.m->bumpTexture = bump.t;
        // The guard and the material each hold the bump texture, so the second holder needs its
        // own reference.
        AddRefTexture(bump.t);
        g.m->bumpStrength = 1.0f;
        g.m->flags |= kMatFlagBaseTransform;
        g.m->baseTransform = new TexTrafStruct_TYP;
        SetDefaultTexTraf(*g.m->baseTransform);
        g.m->baseTransform->pointMagnification = 1;
        Draw(g.m, 0, 0);
        EXPECT_PRED3(wine_kit::ColorMatch, At(16, 32), c.swapped ? green : red, 3) << c.what;
        EXPECT_PRED3(wine_kit::ColorMatch, At(48, 32), c.swapped ? red : green, 3) << c.what;
    }
}
