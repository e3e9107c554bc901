// Material set-up on a recording, fault-injecting fake device: which stage set-up a material ends with when
// the device rejects some, the validation cache, and the states of the set-ups.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "engine/context/engine.h"
#include "engine/render/material/material.h"
#include "engine/render/material/material_setup.h"
#include "engine/render/material/stage_setups.h"
#include "engine/render/render_params.h"
#include "engine/render/texture/texture.h"
#include "tests/engine/render/device/fake_direct3d.h"

using namespace ZTX;

namespace {

// A texture that only says which device it lives on.
class FakeTexture final : public IDirect3DTexture9 {
  public:
    explicit FakeTexture(IDirect3DDevice9* device) : device_(device) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** out) override {
        device_->AddRef();
        *out = device_;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void*, DWORD, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return E_NOTIMPL; }
    DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
    DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
    void STDMETHODCALLTYPE PreLoad() override {}
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD STDMETHODCALLTYPE SetLOD(DWORD) override { return 0; }
    DWORD STDMETHODCALLTYPE GetLOD() override { return 0; }
    DWORD STDMETHODCALLTYPE GetLevelCount() override { return 1; }
    HRESULT STDMETHODCALLTYPE SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return E_NOTIMPL; }
    D3DTEXTUREFILTERTYPE STDMETHODCALLTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void STDMETHODCALLTYPE GenerateMipSubLevels() override {}
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UnlockRect(UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT*) override { return E_NOTIMPL; }
    long refs = 1;

  private:
    IDirect3DDevice9* device_;
};

// Keeps the states set on it; ValidateDevice answers what the policy says about them.
class StateDevice : public fake::FakeDevice {
  public:
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        render[s] = v;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE s,
                                                   DWORD v) override {
        stages[{stage, s}] = v;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE s, DWORD v) override {
        samplers[{stage, s}] = v;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9* t) override {
        textures[stage] = t;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) override {
        transforms[s] = *m;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX* m) override {
        static const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
        *m = identity;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9* m) override {
        material = *m;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* passes) override {
        ++validations;
        *passes = 1;
        return reject && reject(*this) ? D3DERR_UNSUPPORTEDCOLOROPERATION : D3D_OK;
    }

    DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE s) const {
        auto it = stages.find({stage, s});
        return it == stages.end() ? 0xFFFFFFFFu : it->second;
    }
    DWORD Sampler(DWORD stage, D3DSAMPLERSTATETYPE s) const {
        auto it = samplers.find({stage, s});
        return it == samplers.end() ? 0xFFFFFFFFu : it->second;
    }
    // The stages up to the first disabled one.
    DWORD Enabled() const {
        DWORD n = 0;
        while (n < 8 && Stage(n, D3DTSS_COLOROP) != D3DTOP_DISABLE)
            ++n;
        return n;
    }
    bool Uses(D3DTEXTUREOP op) const {
        for (DWORD s = 0; s < Enabled(); ++s)
            if (Stage(s, D3DTSS_COLOROP) == DWORD(op))
                return true;
        return false;
    }

    std::map<DWORD, DWORD> render;
    std::map<std::pair<DWORD, DWORD>, DWORD> stages, samplers;
    std::map<DWORD, IDirect3DBaseTexture9*> textures;
    std::map<DWORD, D3DMATRIX> transforms;
    D3DMATERIAL9 material{};
    int validations = 0;
    std::function<bool(const StateDevice&)> reject;
};

class MaterialSetup : public ::testing::Test {
  protected:
    void SetUp() override {
        for (FakeTexture*& t : raw)
            t = new FakeTexture(&device);
        for (int i = 0; i < 3; ++i)
            textures[i] = new Texture_(nullptr, raw[i], nullptr, 96.0f, 96.0f);
    }
    void TearDown() override {
        for (Texture_*& t : textures)
            ReleaseTexture(&t);
        for (FakeTexture* t : raw)
            delete t;
    }
    // A material with the textures named by "brb" (base, reflection, bump) and the flags given.
    Material_* Make(const char* which, uint32_t flags = 0) {
        auto* m = new Material_(0.2f, 0.4f, 0.6f, 1.0f, false);
        Texture_** slots[3] = {&m->baseTexture, &m->reflectionTexture, &m->bumpTexture};
        for (int i = 0; i < 3; ++i) {
            if (which[i] != '-') {
                *slots[i] = textures[i];
                textures[i]->AddRef();
            }
        }
        m->flags |= flags;
        m->reflectionStrength = 0.25f;
        m->bumpStrength = 0.5f;
        return m;
    }
    uint32_t Apply(Material_* m, int32_t mode = 0) {
        setup.device = &device;
        setup.validationTable = table;
        setup.object = &object;
        setup.displayMode = mode;
        setup.features = 1;
        return ApplyMaterial(m, &setup);
    }
    const ValidationEntryStruct_TYP& Entry(int key) const {
        return reinterpret_cast<const ValidationEntryStruct_TYP*>(table)[key];
    }
    // Which set-up the device was left with: base 'B', reflection 'R', bump 'U' or nothing '-' on each
    // enabled stage.
    std::string Layout() const {
        std::string s;
        for (DWORD i = 0; i < device.Enabled(); ++i) {
            auto it = device.textures.find(i);
            const IDirect3DBaseTexture9* t = it == device.textures.end() ? nullptr : it->second;
            s += t == raw[0] ? 'B' : t == raw[1] ? 'R' : t == raw[2] ? 'U' : '-';
        }
        return s;
    }

    StateDevice device;
    FakeTexture* raw[3] = {};
    Texture_* textures[3] = {};
    uint8_t table[1024] = {};
    MaterialObjectStateStruct_TYP object{};
    MaterialSetupStruct_TYP setup{};
};

} // namespace

TEST_F(MaterialSetup, PermissiveDeviceGetsTheRichestSetupAndValidatesItOnce) {
    Material_* m = Make("BRU");
    EXPECT_EQ(Apply(m), 1u);
    // Key 7: bump, reflection, base, then the lit stage.
    EXPECT_EQ(Layout(), "URB-");
    EXPECT_EQ(device.Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_BUMPENVMAP));
    float m00 = 0, m10 = 0;
    const DWORD b00 = device.Stage(0, D3DTSS_BUMPENVMAT00), b10 = device.Stage(0, D3DTSS_BUMPENVMAT10);
    std::memcpy(&m00, &b00, 4);
    std::memcpy(&m10, &b10, 4);
    EXPECT_EQ(m00, 0.5f);
    EXPECT_EQ(m10, 0.5f);
    EXPECT_EQ(device.stages.count({0, D3DTSS_BUMPENVMAT11}), 0u);
    EXPECT_EQ(device.Stage(1, D3DTSS_TEXCOORDINDEX), DWORD(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR));
    EXPECT_EQ(device.Stage(1, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT3));
    EXPECT_EQ(device.Stage(2, D3DTSS_COLOROP), DWORD(D3DTOP_BLENDFACTORALPHA));
    EXPECT_EQ(device.render[D3DRS_TEXTUREFACTOR], 0xBF000000u); // alpha(1 - 0.25)
    EXPECT_EQ(setup.features, 1);
    EXPECT_TRUE(Entry(7).tried && Entry(7).valid && Entry(7).secondTried && Entry(7).secondValid);
    const int validations = device.validations;
    EXPECT_EQ(validations, 2); // the blending stage alone, then the whole set-up

    // A second subset with the same material (and a second material of the same kind) costs no validation.
    Apply(m);
    Material_* other = Make("BRU");
    Apply(other);
    EXPECT_EQ(device.validations, validations);
    EXPECT_EQ(Layout(), "URB-");
    other->Release();
    m->Release();
}

TEST_F(MaterialSetup, RejectedSetupsFallBackAndTheRetryHeadDropsTheBump) {
    device.reject = [](const StateDevice& d) {
        return d.Stage(0, D3DTSS_COLOROP) == DWORD(D3DTOP_BUMPENVMAP);
    };
    Material_* m = Make("BRU");
    Apply(m);
    EXPECT_EQ(Layout(), "B"); // keys 7 and 5 rejected: key 1
    EXPECT_EQ(setup.features, 0);
    EXPECT_TRUE(Entry(7).tried && !Entry(7).valid);
    EXPECT_TRUE(Entry(5).tried && !Entry(5).valid);
    EXPECT_TRUE(Entry(1).tried && Entry(1).valid);

    // Next call: entry 7 is known bad, so the bump goes and key 3 (reflection and base) is tried first.
    Apply(m);
    EXPECT_EQ(Layout(), "RB-");
    EXPECT_EQ(setup.features, 0);
    EXPECT_TRUE(Entry(3).valid);
    const int validations = device.validations;
    Apply(m);
    EXPECT_EQ(device.validations, validations);
    m->Release();
}

TEST_F(MaterialSetup, WalkEndsWhenEvenColourOnlyIsRejected) {
    device.reject = [](const StateDevice&) { return true; };
    Material_* plain = Make("---");
    Material_* textured = Make("BRU");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Apply(plain), 1u);
        EXPECT_EQ(device.Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(Apply(textured), 1u);
        EXPECT_EQ(device.Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(setup.features, 0);
    }
    EXPECT_TRUE(Entry(0).tried && !Entry(0).valid);
    textured->Release();
    plain->Release();
}

// The blending stage of a reflection set-up validated on its own: rejected, the base replaces the blend.
TEST_F(MaterialSetup, BlendStageFallsBackWhenRejectedAlone) {
    device.reject = [](const StateDevice& d) { return d.Uses(D3DTOP_BLENDFACTORALPHA); };
    Material_* m = Make("BR-");
    Apply(m);
    // Key 3 with its blend stage replaced by the base texture alone; the set-up itself then validates.
    EXPECT_EQ(Layout(), "RB-");
    EXPECT_EQ(device.Stage(1, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(device.Stage(1, D3DTSS_COLORARG1), DWORD(D3DTA_TEXTURE));
    EXPECT_EQ(setup.features, 0);
    EXPECT_TRUE(Entry(3).secondTried && !Entry(3).secondValid && Entry(3).valid);
    m->Release();
}

TEST_F(MaterialSetup, AdditiveReflectionTriesItsOwnSetupFirst) {
    Material_* additive = Make("BR-", kMatFlagAdditiveReflection);
    Apply(additive);
    EXPECT_TRUE(Entry(11).valid);
    EXPECT_EQ(device.Stage(1, D3DTSS_COLOROP), DWORD(D3DTOP_MULTIPLYADD));
    EXPECT_EQ(device.Stage(1, D3DTSS_COLORARG0), DWORD(D3DTA_TEXTURE));
    EXPECT_EQ(device.render[D3DRS_TEXTUREFACTOR], 0x3F3F3F3Fu); // grey(0.25)
    // Without a reflection texture the flag means nothing.
    Material_* baseOnly = Make("B--", kMatFlagAdditiveReflection);
    Apply(baseOnly);
    EXPECT_EQ(Layout(), "B");
    EXPECT_FALSE(Entry(9).tried);
    baseOnly->Release();
    additive->Release();
}

// The retry head reads the entries of the height-blend set-ups the material would use: a rejected plain
// height blend costs a height-blend-variant material nothing.
TEST_F(MaterialSetup, HeightBlendVariantKeepsItsMapsWhenThePlainSetupIsRejected) {
    device.reject = [](const StateDevice& d) { return d.Uses(D3DTOP_BLENDCURRENTALPHA); };
    Material_* plain = Make("BRU", kMatFlagHeightBlend);
    Apply(plain);
    EXPECT_TRUE(Entry(71).tried && !Entry(71).valid);
    EXPECT_EQ(Layout(), "UB"); // the bump set-up with the height image
    Apply(plain);
    Material_* variant = Make("BRU", kMatFlagHeightBlend | kMatFlagHeightBlendVariant);
    for (int round = 0; round < 2; ++round) {
        Apply(variant);
        EXPECT_EQ(Layout(), "UB-R") << round;
        EXPECT_EQ(setup.features, 1) << round;
        EXPECT_EQ(device.render[D3DRS_TEXTUREFACTOR], 0x7FFFFFFFu); // alphaWhite(0.5)
    }
    EXPECT_TRUE(Entry(79).valid);
    variant->Release();
    plain->Release();
}

TEST_F(MaterialSetup, WorkingColoursPerMode) {
    struct Case {
        const char* what;
        int32_t mode;
        float alpha;
        uint8_t composite;
        float diffuse[4]; // expected working diffuse
        float ambient[3];
    };
    RenderParamsStruct_TYP params{};
    params.shadowStrength = 0.8f;
    params.fillColor = 0xFFFFFFFFu;
    const Case cases[] = {
        {"textured", 0, 1.0f, 0, {0.2f, 0.4f, 0.6f, 1.0f}, {0, 0, 0}},
        {"shadow pass, opaque", 3, 1.0f, 0, {0, 0, 0, 1.0f}, {0.2f, 0.2f, 0.2f}},
        {"shadow pass, alpha 0.5", 3, 0.5f, 0, {0, 0, 0, 0.4f}, {0.4f, 0.6f, 0.8f}},
        {"shaded edges, white fill", 0x103, 1.0f, 0, {0.2f, 0.4f, 0.6f, 1.0f}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Material_* m = Make("---");
        m->colors.Diffuse.a = c.alpha;
        setup.params = &params;
        setup.composite = c.composite;
        Apply(m, c.mode);
        const D3DCOLORVALUE& d = device.material.Diffuse;
        EXPECT_NEAR(d.r, c.diffuse[0], 1e-5) << c.what;
        EXPECT_NEAR(d.g, c.diffuse[1], 1e-5) << c.what;
        EXPECT_NEAR(d.b, c.diffuse[2], 1e-5) << c.what;
        EXPECT_NEAR(d.a, c.diffuse[3], 1e-5) << c.what;
        EXPECT_NEAR(device.material.Ambient.r, c.ambient[0], 1e-5) << c.what;
        EXPECT_NEAR(device.material.Ambient.g, c.ambient[1], 1e-5) << c.what;
        EXPECT_NEAR(device.material.Ambient.b, c.ambient[2], 1e-5) << c.what;
        m->Release();
    }
    // A mirror in the composite pass shows 1 - reflectivity.
    Material_* mirror = Make("---", kMatFlagMirror);
    mirror->mirrorReflectivity = 0.3f;
    setup.params = nullptr;
    setup.composite = 1;
    Apply(mirror);
    EXPECT_NEAR(device.material.Diffuse.a, 0.7f, 1e-6);
    mirror->Release();
}

// A texture whose image never reached the device: the material draws with its own colour and no stage.
TEST_F(MaterialSetup, TextureWithoutImageDrawsTheColour) {
    Texture_* empty = new Texture_(nullptr, nullptr, nullptr, 96.0f, 96.0f);
    D3DMATERIAL9 colors{};
    colors.Diffuse = {0.1f, 0.2f, 0.3f, 1.0f};
    auto* m = new Material_(&colors, empty, nullptr, nullptr, false, false, false, 1, 1, false, false);
    ASSERT_EQ(m->colors.Diffuse.r, 1.0f); // white under a texture
    Apply(m);
    EXPECT_EQ(device.Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    EXPECT_NEAR(device.material.Diffuse.r, 0.1f, 1e-6);
    EXPECT_NEAR(device.material.Diffuse.b, 0.3f, 1e-6);
    m->Release();
    ReleaseTexture(&empty);
}

TEST_F(MaterialSetup, TextureTransformStates) {
    struct Case {
        const char* what;
        bool record;
        float row0col3; // projective when not 0
        uint8_t animated;
        float speed;
        DWORD flags;          // D3DTSS_TEXTURETRANSFORMFLAGS
        uint8_t animatedFlag; // what the render parameters learn
        float row2col0;       // the u translation where 2-element coordinates take it
    };
    const Case cases[] = {
        {"no record: identity", false, 0, 0, 0, D3DTTFF_COUNT2, 0, 0.0f},
        {"plain: translation moved to row 2", true, 0, 0, 0, D3DTTFF_COUNT2, 0, 0.25f},
        {"projective: three projected coordinates", true, 1, 0, 0, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 0,
         0.0f},
        {"animated at speed 0: phase 0, flag untouched", true, 0, 1, 0, D3DTTFF_COUNT2, 0, 0.25f},
        {"animated: flag set", true, 0, 1, 1, D3DTTFF_COUNT2, 1, 0.25f + 0.5f * 0.5f},
        {"animated projective: row fix-up on the animated matrix", true, 1, 1, 1,
         D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 1, 0.25f + 0.5f * 0.5f},
    };
    for (const Case& c : cases) {
        Material_* m = Make("B--");
        if (c.record) {
            m->flags |= kMatFlagBaseTransform;
            m->baseTransform = new TexTrafStruct_TYP;
            SetDefaultTexTraf(*m->baseTransform);
            m->baseTransform->matrix[3][0] = 0.25f;
            m->baseTransform->matrix[0][3] = c.row0col3;
            m->baseTransform->animated = c.animated;
            m->baseTransform->speed = c.speed;
            m->baseTransform->effectParams[0] = 0.5f; // scroll u by half the phase
            m->baseTransform->addressU = D3DTADDRESS_MIRROR;
        }
        RenderParamsStruct_TYP params{};
        uint8_t animated = 0;
        params.textureAnimationRuns = &animated;
        setup.params = &params;
        setup.device = &device;
        setup.validationTable = table;
        setup.object = &object;
        setup.displayMode = 0;
        ApplyMaterialAt(m, &setup, m->creationTime + 500);
        EXPECT_EQ(device.Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS), c.flags) << c.what;
        EXPECT_EQ(device.Stage(0, D3DTSS_TEXCOORDINDEX),
                  c.row0col3 != 0 ? DWORD(D3DTSS_TCI_CAMERASPACEPOSITION) : 0u)
            << c.what;
        EXPECT_EQ(animated, c.animatedFlag) << c.what;
        EXPECT_NEAR(device.transforms[D3DTS_TEXTURE0].m[2][0], c.row2col0, 1e-5) << c.what;
        EXPECT_EQ(device.Sampler(0, D3DSAMP_ADDRESSU),
                  c.record ? DWORD(D3DTADDRESS_MIRROR) : DWORD(D3DTADDRESS_WRAP))
            << c.what;
        m->Release();
    }
}

// The transparency pass of shadow computation: the base transform's shadow-pass colour picks the colour.
TEST_F(MaterialSetup, ShadowPassColourOfTransparentTexturedMaterials) {
    struct Case {
        const char* what;
        float alpha;
        uint32_t shadowPassColor;
        DWORD op, arg2, constant;
    };
    const Case cases[] = {
        {"texture times material", 0.5f, 0, D3DTOP_MODULATE, D3DTA_DIFFUSE, 0},
        {"white", 0.5f, 2, D3DTOP_SELECTARG2, D3DTA_CONSTANT, 0xFFFFFFFFu},
        {"black", 0.5f, 1, D3DTOP_SELECTARG2, D3DTA_CONSTANT, 0xFF000000u},
        {"opaque and alpha-tested: the diffuse", 1.0f, 2, D3DTOP_SELECTARG2, D3DTA_DIFFUSE, 0},
    };
    for (const Case& c : cases) {
        Material_* m = Make("B--", kMatFlagAlphaTest);
        m->colors.Diffuse.a = c.alpha;
        m->flags |= kMatFlagBaseTransform;
        m->baseTransform = new TexTrafStruct_TYP;
        SetDefaultTexTraf(*m->baseTransform);
        m->baseTransform->shadowPassColor = c.shadowPassColor;
        device.stages.clear();
        Apply(m, 3);
        EXPECT_EQ(Layout(), "B") << c.what;
        EXPECT_EQ(device.Stage(0, D3DTSS_COLOROP), c.op) << c.what;
        EXPECT_EQ(device.Stage(0, D3DTSS_COLORARG2), c.arg2) << c.what;
        if (c.constant)
            EXPECT_EQ(device.Stage(0, D3DTSS_CONSTANT), c.constant) << c.what;
        EXPECT_EQ(device.Stage(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE)) << c.what;
        m->Release();
    }
}

// Base and shadow (key 17) has a third stage in the shaded-with-edges mode only: elsewhere it takes two
// blend stages, so a device with two accepts it.
TEST(StageSetups, ShadedEdgesStageCountsInItsModeOnly) {
    const StageSetup* base_shadow = FindStageSetup(17);
    ASSERT_NE(base_shadow, nullptr);
    for (int32_t mode : {0, 2, 4, 6, 0x101})
        EXPECT_EQ(UsedStageCount(*base_shadow, mode), 2) << mode;
    EXPECT_EQ(UsedStageCount(*base_shadow, int32_t(kModeShadedEdges)), 3);
    // Keys 5 and 1 have a last stage of their own under a layer only.
    for (uint8_t key = 0; key < 128; ++key)
        if (const StageSetup* s = FindStageSetup(key); s && key != 17) {
            EXPECT_EQ(UsedStageCount(*s, 0, true), s->stageCount) << int(key);
            EXPECT_EQ(UsedStageCount(*s, 0, false), s->stageCount - (key == 5 || key == 1 ? 1 : 0))
                << int(key);
        }
}

// A layer takes stage 0 (its texture under the scale and offset, its alpha into TEMP, blending on) and
// every set-up moves up one stage under a key 32 higher, its marked alphas modulated by the layer's.
TEST_F(MaterialSetup, LayerTakesStageZeroAndTheSetUpMovesUp) {
    FakeTexture layerTexture(&device);
    const MaterialLayerStruct_TYP layer{nullptr, &layerTexture, 2.0f, 3.0f, 0.25f, 0.5f};
    Material_* m = Make("BR-");
    Apply(m);
    setup.features = 1;
    EXPECT_EQ(ApplyMaterial(m, &setup, &layer), 1u);
    EXPECT_TRUE(Entry(35).tried && Entry(35).valid);
    EXPECT_EQ(device.textures[0], &layerTexture);
    EXPECT_EQ(device.Stage(0, D3DTSS_RESULTARG), DWORD(D3DTA_TEMP));
    EXPECT_EQ(device.Stage(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(device.Stage(0, D3DTSS_ALPHAARG1), DWORD(D3DTA_TEXTURE));
    EXPECT_EQ(device.Stage(0, D3DTSS_COLORARG1), DWORD(D3DTA_DIFFUSE));
    EXPECT_EQ(device.Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT2));
    EXPECT_EQ(device.Sampler(0, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_BORDER));
    EXPECT_EQ(device.Sampler(0, D3DSAMP_BORDERCOLOR), 0u);
    const D3DMATRIX& t = device.transforms[D3DTS_TEXTURE0];
    EXPECT_EQ(t._11, 2.0f);
    EXPECT_EQ(t._22, 3.0f);
    EXPECT_EQ(t._31, 0.25f);
    EXPECT_EQ(t._42, 0.5f);
    EXPECT_EQ(device.render[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
    EXPECT_EQ(device.render[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(device.render[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    // Key 3 one stage up: reflection, then the base whose alpha is the texture's times the layer's.
    EXPECT_EQ(device.textures[1], raw[1]);
    EXPECT_EQ(device.textures[2], raw[0]);
    EXPECT_EQ(device.Stage(2, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(device.Stage(2, D3DTSS_ALPHAARG1), DWORD(D3DTA_TEXTURE));
    EXPECT_EQ(device.Stage(2, D3DTSS_ALPHAARG2), DWORD(D3DTA_TEMP));
    EXPECT_EQ(device.Stage(4, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(setup.features, 1);

    // Without the layer: key 3 from stage 0, whose result goes to CURRENT again.
    Apply(m);
    EXPECT_EQ(device.Stage(0, D3DTSS_RESULTARG), DWORD(D3DTA_CURRENT));
    EXPECT_EQ(device.textures[0], raw[1]);
    EXPECT_EQ(device.Stage(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
    m->Release();
}

// Under a layer the base set-up gains a stage that takes the layer's alpha, colour only modulates the
// diffuse alpha by it; a device that refuses every layered set-up gets them without the layer on the next
// call.
TEST_F(MaterialSetup, LayerStagesAndTheRetryHeadDropsTheLayer) {
    FakeTexture layerTexture(&device);
    const MaterialLayerStruct_TYP layer{nullptr, &layerTexture, 1.0f, 1.0f, 0.0f, 0.0f};
    auto apply = [&](Material_* m) {
        Apply(m); // fills the record
        setup.features = 1;
        ApplyMaterial(m, &setup, &layer);
    };
    Material_* base = Make("B--");
    apply(base);
    EXPECT_TRUE(Entry(33).valid);
    EXPECT_EQ(device.textures[1], raw[0]);
    EXPECT_EQ(device.Stage(2, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(device.Stage(2, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(device.Stage(2, D3DTSS_ALPHAARG2), DWORD(D3DTA_TEMP));
    EXPECT_EQ(device.Stage(3, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    Material_* plain = Make("---");
    apply(plain);
    EXPECT_TRUE(Entry(32).tried);
    EXPECT_EQ(device.Stage(1, D3DTSS_COLORARG1), DWORD(D3DTA_DIFFUSE));
    EXPECT_EQ(device.Stage(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(device.Stage(1, D3DTSS_ALPHAARG2), DWORD(D3DTA_TEMP));
    EXPECT_EQ(device.Stage(2, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));

    std::memset(table, 0, sizeof table);
    device.reject = [](const StateDevice& d) { return d.Stage(0, D3DTSS_RESULTARG) == DWORD(D3DTA_TEMP); };
    apply(base);
    EXPECT_TRUE(Entry(33).tried && !Entry(33).valid);
    apply(base);
    EXPECT_TRUE(Entry(1).tried && Entry(1).valid);
    EXPECT_EQ(device.Stage(0, D3DTSS_RESULTARG), DWORD(D3DTA_CURRENT));
    EXPECT_EQ(device.textures[0], raw[0]);
    EXPECT_EQ(setup.features, 0);
    base->Release();
    plain->Release();
}
