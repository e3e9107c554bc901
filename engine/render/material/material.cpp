// Material_: construction, cloning and destruction.

#include "engine/render/material/material.h"

#include <d3dx9math.h>
#include <mmsystem.h>

#include <cstring>

#include "engine/render/render_globals.h"
#include "engine/core/resource_manager.h"
#include "engine/render/texture/texture.h"

namespace ZTX {

// Lets mirror materials keep their transparency; off at engine load, the viewer switches it on.
static uint8_t g_translucentMirrors = 0;

// Swaps rather than sets: passing 1 while the option is 0 stores 1 and hands back 0, so a second
// call with the same variable restores the old state.
HRESULT ExchangeTranslucentMirrorOption(uint8_t* option) {
    if (!option)
        return E_INVALIDARG;
    const uint8_t previous = g_translucentMirrors;
    g_translucentMirrors = *option;
    *option = previous;
    return S_OK;
}

bool TranslucentMirrorsAllowed() {
    return g_translucentMirrors != 0;
}

namespace {

D3DCOLORVALUE Rgba(float r, float g, float b, float a) {
    return D3DCOLORVALUE{r, g, b, a};
}

TexTrafStruct_TYP* NewTransform(const TexTrafStruct_TYP* from) {
    auto* t = new TexTrafStruct_TYP;
    if (from)
        *t = *from;
    else
        SetDefaultTexTraf(*t);
    return t;
}

// An effect index beyond the engine's table, or of a record that does not animate, selects effect 0.
void SanitizeEffect(TexTrafStruct_TYP* t) {
    // Without a render context the table size is 0, so any index falls back to 0. With 4 entries,
    // an animated record keeps index 3 but not 4.
    RenderGlobals_* context = CurrentRenderContext();
    const uint32_t tableSize = context ? context->texEffectCount : 0;
    if (t && (!t->animated || t->effectIndex >= tableSize))
        t->effectIndex = 0;
}

// A null or empty name and a failed load all give null, so a missing image leaves a slot empty
// instead of stopping construction.
Texture_* LoadNamedTexture(const char* name) {
    Texture_* texture = nullptr;
    if (name && *name && FAILED(LoadTexture(name, nullptr, &texture)))
        texture = nullptr;
    return texture;
}

// Zero is kept, and any other power below 1, negative ones included, becomes 5: 0.5 turns into 5,
// while 1 stays.
void ApplyPowerRule(D3DMATERIAL9& m) {
    if (m.Power != 0.0f && m.Power < 1.0f)
        m.Power = 5.0f;
}

} // namespace

// Replaces a transform that is already there, such as one copied from a descriptor. D3DX applies
// the left factor first, so a coordinate is shifted and then halved: 1 becomes (1 + 0.5) x 0.5 =
// 0.75.
void Material_::SetReflectionMapping() {
    flags |= kMatFlagReflectionTransform;
    delete reflectionTransform;
    reflectionTransform = NewTransform(nullptr);
    D3DXMATRIX t, s, m;
    D3DXMatrixTranslation(&t, 0.5f, 0.5f, 0.0f);
    D3DXMatrixScaling(&s, 0.5f, 0.5f, 1.0f);
    D3DXMatrixMultiply(&m, &t, &s);
    static_assert(sizeof(m) == sizeof(reflectionTransform->matrix), "4 x 4 floats");
    std::memcpy(reflectionTransform->matrix, &m, sizeof m);
    reflectionTransform->addressU = reflectionTransform->addressV = 1;
}

Material_::Material_(float r, float g, float b, float a, bool twoSided) {
    colors.Diffuse = Rgba(r, g, b, a);
    ownDiffuse = colors.Diffuse;
    flags = twoSided ? kMatFlagTwoSided : 0;
    creationTime = timeGetTime();
}

Material_::Material_(const D3DMATERIAL9* colorsIn, Texture_* base, Texture_* reflection, Texture_* bump,
                     bool keepColor, bool twoSided, bool alphaTest, float reflectionStrengthIn,
                     float bumpStrengthIn, bool smallTexturePointFilter, bool reflectionOnlyIn,
                     LoadedItemStruct_TYP* item)
    : Material_(item) {
    // The delegated constructor has finished by now, so the object counts as constructed: if an
    // allocation below throws, the destructor runs and drops the references already taken.
    creationTime = timeGetTime();
    flags = (keepColor ? kMatFlagKeepColor : 0) | (twoSided ? kMatFlagTwoSided : 0) |
            (alphaTest ? kMatFlagAlphaTest : 0);
    reflectionStrength = reflectionStrengthIn;
    bumpStrength = bumpStrengthIn;
    reflectionOnly = reflectionOnlyIn ? 1 : 0;
    baseTexture = base;
    reflectionTexture = reflection;
    bumpTexture = bump;
    // One reference per slot, because the destructor releases each slot; a texture passed twice is
    // counted twice.
    for (Texture_* t : {base, reflection, bump})
        if (t)
            t->AddRef();
    uint32_t w = 0, h = 0;
    // One short side is enough: 8 x 256 gets point magnification, 16 x 16 does not.
    if (smallTexturePointFilter && base && SUCCEEDED(base->GetImageSize(&w, &h)) && (w <= 8 || h <= 8)) {
        flags |= kMatFlagBaseTransform;
        baseTransform = NewTransform(nullptr);
        baseTransform->pointMagnification = 1;
    }
    if (colorsIn) {
        colors = *colorsIn;
    } else {
        colors.Diffuse = Rgba(0.5f, 0.5f, 0.2f, 1.0f);
        colors.Ambient = Rgba(0.05f, 0.05f, 0.05f, 1.0f);
        colors.Specular = Rgba(0.5f, 0.5f, 0.5f, 1.0f);
        colors.Emissive = Rgba(0.0f, 0.0f, 0.0f, 1.0f);
        colors.Power = 10.0f;
    }
    ApplyPowerRule(colors);
    ownDiffuse = colors.Diffuse;
    // White does not tint a texture it is multiplied with. Alpha stays, so red with alpha 0.5
    // becomes white with alpha 0.5, while ownDiffuse, saved first, keeps the red.
    if (base && !keepColor)
        colors.Diffuse.r = colors.Diffuse.g = colors.Diffuse.b = 1.0f;
    if (reflection)
        SetReflectionMapping();
    // Comes last so that the load hook gets a finished material.
    if (item) {
        AttachPartToItem(item, this);
        CallLoadHook(item, this);
    }
}

Material_::Material_(const MaterialDescStruct_TYP& desc, LoadedItemStruct_TYP* item) : Material_(item) {
    creationTime = timeGetTime();
    carried[1] = desc.extraByte;
    reflectionOnly = desc.reflectionOnly;

    // A reflection-only material has no base texture: the base name fills the reflection slot, and
    // the reflection name takes over only if it loads, after the first texture is released.
    if (!reflectionOnly) {
        baseTexture = LoadNamedTexture(desc.baseTextureName);
        reflectionTexture = LoadNamedTexture(desc.reflectionTextureName);
    } else {
        reflectionTexture = LoadNamedTexture(desc.baseTextureName);
        if (Texture_* replacement = LoadNamedTexture(desc.reflectionTextureName)) {
            ReleaseTexture(&reflectionTexture);
            reflectionTexture = replacement;
        }
    }
    // bumpFromBase needs a loaded base texture, so a reflection-only material gets no bump texture
    // this way. A failed conversion leaves the slot null.
    if (desc.bumpFromBase) {
        if (baseTexture && FAILED(CreateBumpTexture(baseTexture, &bumpTexture, D3DFMT_V8U8)))
            bumpTexture = nullptr;
    } else if (Texture_* image = LoadNamedTexture(desc.bumpTextureName)) {
        if (FAILED(CreateBumpTexture(image, &bumpTexture, D3DFMT_V8U8)))
            bumpTexture = nullptr;
        ReleaseTexture(&image); // the bump texture holds its source
    }

    auto flag = [this](uint8_t on, uint32_t bit) {
        if (on)
            flags |= bit;
    };
    flag(desc.keepColor, kMatFlagKeepColor);
    flag(desc.twoSided, kMatFlagTwoSided);
    flag(desc.alphaTest, kMatFlagAlphaTest);
    flag(desc.bumpFromBase, kMatFlagBumpFromBase);
    flag(desc.additiveReflection, kMatFlagAdditiveReflection);
    flag(desc.mirror, kMatFlagMirror);
    flag(desc.heightBlend, kMatFlagHeightBlend);
    flag(desc.heightBlendVariant, kMatFlagHeightBlendVariant);
    flag(desc.reflectionVector, kMatFlagReflectionVector);

    static_assert(sizeof(colors) == sizeof(desc.material), "D3DMATERIAL9 layout");
    std::memcpy(&colors, &desc.material, sizeof colors);
    ApplyPowerRule(colors);
    reflectionStrength = desc.reflectionStrength;
    bumpStrength = desc.bumpStrength;
    mirrorReflectivity = desc.mirrorReflectivity;

    // Rules and transforms are copied, so the descriptor can be freed once the constructor
    // returns, as Clone does.
    if (desc.hasMergeRules) {
        flags |= kMatFlagMergeRules;
        mergeRules = new int32_t[kMergeRuleCount];
        std::memcpy(mergeRules, desc.mergeRules, sizeof(int32_t) * kMergeRuleCount);
    }
    if (desc.hasBaseTransform) {
        flags |= kMatFlagBaseTransform;
        baseTransform = NewTransform(&desc.baseTransform);
        SanitizeEffect(baseTransform);
    }
    // A bump texture made from the base gets no transform of its own, even if the descriptor
    // carries one.
    if (desc.hasBumpTransform && !desc.bumpFromBase) {
        flags |= kMatFlagBumpTransform;
        bumpTransform = NewTransform(&desc.bumpTransform);
        SanitizeEffect(bumpTransform);
    }
    if (desc.hasReflectionTransform) {
        flags |= kMatFlagReflectionTransform;
        reflectionTransform = NewTransform(&desc.reflectionTransform);
        SanitizeEffect(reflectionTransform);
    }

    ownDiffuse = colors.Diffuse;
    const bool keepColor = (flags & kMatFlagKeepColor) != 0;
    if (baseTexture && !keepColor)
        colors.Diffuse.r = colors.Diffuse.g = colors.Diffuse.b = 1.0f;
    // The option is read at construction, so switching it on later does not bring back the alpha
    // overwritten here.
    if (!g_translucentMirrors && (flags & kMatFlagMirror))
        colors.Diffuse.a = 1.0f;
    if (reflectionTexture && reflectionOnly) {
        if (!keepColor) {
            colors.Diffuse.r = colors.Diffuse.g = colors.Diffuse.b = 1.0f;
            colors.Specular.r = colors.Specular.g = colors.Specular.b = 0.0f;
            colors.Ambient.r = colors.Ambient.g = colors.Ambient.b = 0.0f;
            colors.Ambient.a = colors.Specular.a;
        }
        flags &= ~kMatFlagAdditiveReflection;
        SetReflectionMapping();
    }
    if (desc.noExtraFlag)
        carried[0] = 0;
    if (desc.name)
        name = AllocDescString(desc.name);
    if (item) {
        AttachPartToItem(item, this);
        CallLoadHook(item, this);
    }
}

// Gives back one reference per alternative and texture slot. Deleting a null pointer does nothing,
// so unused rules and transforms need no test.
Material_::~Material_() {
    for (MaterialAlternativeStruct_TYP& alternative : alternatives)
        if (alternative.material)
            alternative.material->Release();
    alternatives.clear();
    ReleaseTexture(&baseTexture);
    ReleaseTexture(&reflectionTexture);
    ReleaseTexture(&bumpTexture);
    delete[] mergeRules;
    delete baseTransform;
    delete bumpTransform;
    delete reflectionTransform;
    FreeDescString(name);
}

// Copies by way of a descriptor and without an item, so the clone is not attached to one. Returns
// null if no descriptor can be made; an exception from the constructor is passed on after the
// descriptor is freed.
Material_* Material_::Clone() const {
    MaterialDescStruct_TYP* desc = nullptr;
    if (FAILED(CreateMaterialDesc(this, &desc)))
        return nullptr;
    Material_* clone = nullptr;
    try {
        clone = new Material_(*desc, nullptr);
    } catch (...) {
        FreeMaterialDesc(&desc);
        throw;
    }
    FreeMaterialDesc(&desc);
    // The constructor may have whitened the colour or forced its alpha, so the source's current
    // value is set over it.
    clone->colors.Diffuse = colors.Diffuse;
    // Textures without a name (from memory, for example) are shared.
    Texture_* Material_::*slots[] = {&Material_::baseTexture, &Material_::reflectionTexture,
                                     &Material_::bumpTexture};
    // Fills only slots the constructor left empty, and adds a reference since both materials
    // release the texture in their destructors.
    for (auto slot : slots) {
        if (!(clone->*slot) && (this->*slot)) {
            clone->*slot = this->*slot;
            AddRefTexture(clone->*slot);
        }
    }
    return clone;
}

// Clamps each channel to 0..1 and cuts the fraction: 0.5 gives 127.5, hence 127, so (1, 0.5, 0, 1)
// packs to 0xFFFF7F00. NaN fails both comparisons and gives 0.
uint32_t ColorValueToArgb(float r, float g, float b, float a) {
    auto ch = [](float v) -> uint32_t {
        if (v > 1.0f)
            return 255;
        if (v > 0.0f)
            return uint32_t(v * 255.0f);
        return 0;
    };
    return (ch(a) << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

} // namespace ZTX
