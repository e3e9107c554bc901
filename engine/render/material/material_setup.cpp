/*
 * Puts one material on a Direct3D 9 device for one drawing pass. ApplyMaterialAt picks the
 * textures the display mode shows, works out the colours, then walks a list of stage set-ups from
 * richest to plainest until the device accepts one. A StageProgrammer holds the chosen textures
 * and writes the stages, while the caller's validation table remembers verdicts between calls, so
 * a rejected set-up is passed over without asking the device again. The walk always ends, at worst
 * with a colour-only set-up, and the features byte tells the caller whether something had to be
 * given up.
 */
#include "engine/render/material/material_setup.h"

#include <mmsystem.h>

#include <cstring>

#include "engine/render/material/material.h"
#include "engine/render/material/mirror_class.h"
#include "engine/render/render_globals.h"
#include "engine/render/material/stage_programmer.h"
#include "engine/render/material/stage_setups.h"
#include "engine/render/texture/texture.h"
#include "engine/render/material/texture_transform.h"

namespace ZTX {

namespace {

// Modes that show the base texture.
bool IsTexturedMode(uint32_t mode) {
    // kModeWhite is absent because it takes the shadow texture only, through a branch of its own
    // in ApplyMaterialAt.
    switch (mode) {
    case kModeTextured:
    case kModeTexturedAlike:
    case kModeShadowDepth:
    case kModeFlatTextured:
    case kModeMirrorMask:
    case kModeLitWireFrame:
    case kModeShadedEdges:
        return true;
    default:
        return false;
    }
}

void SetColor(D3DCOLORVALUE& c, float r, float g, float b, float a) {
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
}

// Picks one byte and scales it to 0..1: for 0x80FF0000, shift 16 gives 1.0 and shift 24 gives 128
// / 255, about 0.502.
float Channel(uint32_t argb, int shift) {
    return float((argb >> shift) & 0xFF) / 255.0f;
}

// The alternative of a texture for the render parameters' variant mask: the one whose tag equals the
// mask, else the first whose tag agrees with the mask on the bits of an element of the variant list.
Texture_* VariantOf(Texture_* t, const RenderParamsStruct_TYP* p) {
    // The result is borrowed: no reference is added, and the texture itself comes back when
    // nothing can be chosen.
    if (!t || !p || p->variantMask == 0 || t->Alternatives().empty())
        return t;
    const uint32_t mask = p->variantMask;
    // Exact tags are searched through the whole list first, so a partial match earlier in the list
    // cannot win over an exact one later.
    for (const TextureAlternativeStruct_TYP& a : t->Alternatives())
        if (a.texture && a.tag == mask)
            return a.texture;
    if (IquilVector<uint32_t>* list = p->variantList) {
        for (const TextureAlternativeStruct_TYP& a : t->Alternatives()) {
            for (uint32_t i = 0; a.texture && i < list->Size(); ++i) {
                // With w 0x0F, mask 0x12 and tag 0x32, both sides are 0x02 and the alternative is
                // taken. A list element of 0 matches whatever the tag is.
                const uint32_t w = *list->UncheckedAt(i);
                if ((w & mask) == (w & a.tag))
                    return a.texture;
            }
        }
    }
    return t;
}

// The device copy of a texture; a texture whose image never reached the device counts as absent, so the
// material still draws with its colour.
IDirect3DTexture9* DeviceTexture(Texture_* t, IDirect3DDevice9* d) {
    return t ? t->TextureForDevice(d) : nullptr;
}

// The candidates of the walk, richest first: the textures each needs and those it must lack.
struct Candidate {
    // Selects the set-up in FindStageSetup and, with the layer offset added, the entry of the
    // validation table.
    uint8_t key;
    uint8_t need;
    uint8_t without;
    int8_t height; // 1: height-blend materials only, 0: others only, -1: any
};
constexpr uint8_t B = kSetupBase, R = kSetupReflection, U = kSetupBump, S = kSetupShadow;
// Order decides, since the first accepted row ends the walk. A row still matches when there are
// more textures than it needs, unless "without" forbids them. An ordinary material with all four
// textures therefore tries 23, 21, 17, 22, 18, 16, 7, 5, 1, 6 and 2 in turn.
constexpr Candidate kCandidates[] = {
    {87, B | R | U | S, 0, 1},
    {23, B | R | U | S, 0, 0},
    {85, B | U | S, R, 1},
    {19, B | R | S, U, 0},
    {21, B | U | S, 0, -1},
    {17, B | S, 0, -1},
    {22, R | U | S, 0, -1},
    {18, R | S, 0, -1},
    {16, S, 0, -1},
    {71, B | R | U, 0, 1},
    {7, B | R | U, 0, 0},
    {69, B | U, R, 1},
    {3, B | R, U, 0},
    {5, B | U, 0, -1},
    {1, B, 0, -1},
    {6, R | U, 0, -1},
    {2, R, 0, -1},
};

// These are the keys with an additive form 8 higher. The height-blend keys 87, 85, 71 and 69 are
// left out because for them adding 8 selects the height-blend variant instead.
bool IsReflectionKey(uint8_t key) {
    switch (key) {
    case 23:
    case 7:
    case 19:
    case 3:
    case 22:
    case 18:
    case 6:
    case 2:
        return true;
    default:
        return false;
    }
}

// No texture; stage 0 gives the texture factor, set to the colour, as colour and alpha; stage 1 off.
void SetFactorStages(IDirect3DDevice9* d, uint32_t color) {
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetRenderState(D3DRS_TEXTUREFACTOR, color);
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

} // namespace

void HighlightMaterial(const MaterialObjectStateStruct_TYP* object, D3DMATERIAL9* w) {
    if (!object)
        return;
    // Half override, half material: a factor of 1.0 over a diffuse of 0.2 gives 0.6. Alpha is
    // raised to at least 0.7, and the other colours are cleared so that they do not tint the
    // highlight.
    if (object->colorOverrideOn) {
        w->Diffuse.r = 0.5f * object->colorFactors[0] + 0.5f * w->Diffuse.r;
        w->Diffuse.g = 0.5f * object->colorFactors[1] + 0.5f * w->Diffuse.g;
        w->Diffuse.b = 0.5f * object->colorFactors[2] + 0.5f * w->Diffuse.b;
        if (w->Diffuse.a < 0.7f)
            w->Diffuse.a = 0.7f;
        SetColor(w->Ambient, 0, 0, 0, 0);
        SetColor(w->Specular, 0, 0, 0, 0);
        SetColor(w->Emissive, 0, 0, 0, 0);
    }
    // This comes after the raise to 0.7, so the object's alpha can still go below that floor: 0.3
    // becomes 0.7, and an override of 0.5 makes it 0.35.
    if (object->alphaOverrideOn)
        w->Diffuse.a *= object->alpha;
}

bool IsMirrorAtLevel(const Material_* m, uint32_t classWord, int32_t level, float threshold) {
    // A reflectivity equal to the threshold is enough: the default 0.5 passes a threshold of 0.5.
    return m && (m->flags & kMatFlagMirror) && classWord != 0 && level != 0 &&
           !(threshold > m->mirrorReflectivity) && MirrorClassAdmitted(classWord, level);
}

uint32_t ApplyMaterial(Material_* m, MaterialSetupStruct_TYP* c, const MaterialLayerStruct_TYP* layer) {
    // The clock must be the one that creationTime was taken from, as texture animations count from
    // there.
    return ApplyMaterialAt(m, c, timeGetTime(), layer);
}

uint32_t ApplyMaterialAt(Material_* m, MaterialSetupStruct_TYP* c, uint32_t nowMs,
                         const MaterialLayerStruct_TYP* layer) {
    IDirect3DDevice9* d = c->device;
    // The signed word compares like the unsigned one: a negative word is no mode.
    const uint32_t mode = uint32_t(c->displayMode);
    // Id modes: only the id colour reaches the target.
    if (mode == kModeObjectIds || mode == kModeOpaqueObjectIds) {
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        SetFactorStages(d, c->idColor);
        return 1;
    }
    RenderParamsStruct_TYP* p = c->params;
    // A copy, so the material's own colours survive the pass. Alpha is also kept apart in a,
    // because the rules below may replace it before it is written back.
    D3DMATERIAL9 w = m->colors;
    float a = w.Diffuse.a;
    const bool height = (m->flags & kMatFlagHeightBlend) != 0;

    // Textures the display mode shows.
    StageProgrammer stages(m, c, nowMs);
    Texture_* base = VariantOf(m->baseTexture, p);
    Texture_* reflection = VariantOf(m->reflectionTexture, p);
    Texture_* bump = VariantOf(m->bumpTexture, p);
    // Height blending reads the image the bump texture was generated from, not the generated
    // texture.
    if (height && bump && bump->BumpSource())
        bump = bump->BumpSource();
    auto& tex = stages.textures;
    // In the shadow depth pass, an opaque material without alpha test gets no texture at all; the
    // base is needed only where alpha can change the shadow.
    if (IsTexturedMode(mode) && (mode != kModeShadowDepth || a != 1.0f || (m->flags & kMatFlagAlphaTest))) {
        tex[int(StageTexture::Base)] = DeviceTexture(base, d);
        if (mode == kModeTextured || mode == kModeFlatTextured || mode == kModeLitWireFrame ||
            mode == kModeShadedEdges) {
            tex[int(StageTexture::Reflection)] = DeviceTexture(reflection, d);
            tex[int(StageTexture::Bump)] = DeviceTexture(bump, d);
        }
        if (mode != kModeShadowDepth)
            tex[int(StageTexture::Shadow)] = DeviceTexture(c->shadowTexture, d);
    } else if (mode == kModeWhite) {
        tex[int(StageTexture::Shadow)] = DeviceTexture(c->shadowTexture, d);
    }
    // A base texture whose image never reached the device leaves the material's own colour to draw with.
    if (base && !DeviceTexture(base, d) && !(m->flags & kMatFlagKeepColor)) {
        w.Diffuse.r = m->ownDiffuse.r;
        w.Diffuse.g = m->ownDiffuse.g;
        w.Diffuse.b = m->ownDiffuse.b;
    }
    // Average colour (an option nothing switches on).
    if (p && p->averageColor && base && (mode == kModeColoured || mode == kModeFlatColoured)) {
        float rgba[4];
        // When the average cannot be had, the diffuse colour and alpha stay as they were.
        if (SUCCEEDED(base->GetAverageColor(&rgba[0], &rgba[1], &rgba[2], &rgba[3]))) {
            SetColor(w.Diffuse, rgba[0], rgba[1], rgba[2], rgba[3]);
            a = rgba[3];
        }
    }
    // The reflection is judged while the bump is still present: with reflection and bump but no
    // base, the bump goes and the reflection stays.
    if (height) {
        if (!stages.Has(StageTexture::Bump))
            stages.Drop(StageTexture::Reflection);
        if (!stages.Has(StageTexture::Base))
            stages.Drop(StageTexture::Bump);
    }

    d->SetRenderState(D3DRS_SHADEMODE, (mode == kModeFlatTextured || mode == kModeFlatColoured)
                                           ? D3DSHADE_FLAT
                                           : D3DSHADE_GOURAUD);
    // The more a mirror reflects, the more transparent it is in a composite pass: a reflectivity
    // of 0.3 gives alpha 0.7.
    if (c->composite && (m->flags & kMatFlagMirror))
        a = 1.0f - m->mirrorReflectivity;

    // Working colours.
    if (mode == kModeShadowDepth) {
        D3DMATERIAL9 z{};
        const float strength = p ? p->shadowStrength : 1.0f;
        // An opaque material leaves its ambient black, while a translucent one puts its diffuse
        // colour there, so its shadow is tinted. Its alpha is scaled by the strength.
        if (a == 1.0f) {
            z.Diffuse.a = 1.0f;
        } else {
            SetColor(z.Ambient, w.Diffuse.r, w.Diffuse.g, w.Diffuse.b, a);
            z.Diffuse.a = strength * a;
        }
        // A weaker shadow is a lighter one: strength 0.6 adds 0.4 to each ambient channel, turning
        // the black of an opaque material into grey. The sum is not clamped here.
        if (p) {
            z.Ambient.r += 1.0f - strength;
            z.Ambient.g += 1.0f - strength;
            z.Ambient.b += 1.0f - strength;
        }
        w = z;
    } else if (mode == kModeShadedEdges) {
        const uint32_t fill = p ? p->fillColor : 0xFFFFFFFFu;
        d->SetRenderState(D3DRS_TEXTUREFACTOR, fill);
        const float f[3] = {Channel(fill, 16), Channel(fill, 8), Channel(fill, 0)};
        const float fa = Channel(fill, 24);
        // The fill's alpha says how much of the material remains: 1, as in the default fill,
        // leaves the colours alone, and 0 replaces them with the fill. Emissive is not blended.
        for (D3DCOLORVALUE* v : {&w.Diffuse, &w.Ambient, &w.Specular}) {
            v->r = f[0] * (1 - fa) + fa * v->r;
            v->g = f[1] * (1 - fa) + fa * v->g;
            v->b = f[2] * (1 - fa) + fa * v->b;
        }
        // Alpha has to be written before the highlight, which raises or scales it.
        w.Diffuse.a = a;
        HighlightMaterial(c->object, &w);
        stages.Drop(StageTexture::Reflection);
        stages.Drop(StageTexture::Bump);
    } else if (stages.Has(StageTexture::Shadow) && layer && layer->firstMaterial &&
               !layer->firstMaterial->baseTexture) {
        // The whole colour set is taken from the layer's material, its alpha included, and the
        // object's overrides are not applied.
        w = layer->firstMaterial->colors;
    } else if (stages.Has(StageTexture::Shadow) && !(c->object && c->object->colorOverrideOn)) {
        w.Diffuse.a = a;
        // Diffuse and ambient go black while specular and emissive stay. An object with a colour
        // override takes the last branch instead, so its highlight still shows; the alpha override
        // is applied by hand because HighlightMaterial is not called here.
        w.Diffuse.r = w.Diffuse.g = w.Diffuse.b = 0.0f;
        w.Ambient.r = w.Ambient.g = w.Ambient.b = 0.0f;
        if (c->object && c->object->alphaOverrideOn)
            w.Diffuse.a *= c->object->alpha;
    } else {
        w.Diffuse.a = a;
        HighlightMaterial(c->object, &w);
    }
    m->working = w;
    d->SetMaterial(&w);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, (m->flags & kMatFlagAlphaTest) ? TRUE : FALSE);
    // The stages get the alpha from before the object's overrides; only the working colours carry
    // those.
    stages.alpha = a;
    // Starts as complete; from here on it is only ever cleared, wherever something is given up.
    c->features = 1;
    bool additive = (m->flags & kMatFlagAdditiveReflection) && stages.Has(StageTexture::Reflection);
    bool layered = layer != nullptr;

    auto* table = reinterpret_cast<ValidationEntryStruct_TYP*>(c->validationTable);
    ValidationEntryStruct_TYP scratch[kValidationEntries] = {};
    // Without a caller's table the zeroed local one serves for this call alone, so nothing is
    // remembered and the device is asked each time.
    if (!table)
        table = scratch;

    // Retry head: while the set-up of the material's feature code is known to fail, drop a feature. For
    // height-blend materials the additive bit of the code carries the variant flag, as their keys do.
    bool variantBit = height && (m->flags & kMatFlagHeightBlendVariant);
    // Captures by reference, so each call reflects what the loop has dropped so far.
    auto code = [&] {
        return uint32_t(stages.Present() | ((height ? variantBit : additive) ? kSetupAdditive : 0) |
                        (layered ? kLayerKeyOffset : 0) | (height ? kSetupHeight : 0));
    };
    // Each turn gives up one thing, so the loop ends at the first code that is untried or valid,
    // or when nothing is left. An additive material with base, reflection and bump loses the
    // additive form first, then the bump, then the reflection.
    for (uint32_t k = code(); table[k].tried && !table[k].valid; k = code()) {
        c->features = 0;
        if (height ? variantBit : additive)
            (height ? variantBit : additive) = false;
        else if (stages.Has(StageTexture::Bump))
            stages.Drop(StageTexture::Bump);
        else if (stages.Has(StageTexture::Reflection))
            stages.Drop(StageTexture::Reflection);
        else if (stages.Has(StageTexture::Shadow))
            stages.Drop(StageTexture::Shadow);
        else if (layered)
            layered = false;
        else if (stages.Has(StageTexture::Base))
            stages.Drop(StageTexture::Base);
        else
            break; // nothing left to drop: the colour-only set-up ends the walk below
    }
    // For height-blend materials the loop clears variantBit and not additive, so a reflection
    // dropped there must switch additive off here.
    additive = additive && stages.Has(StageTexture::Reflection);

    // The layer stage, unless the walk above gave the layer up.
    stages.ProgramLayer(layered ? layer : nullptr);
    // Keeps the verdicts for set-ups over a layer apart from those for the same set-ups without
    // one.
    const uint8_t keyOffset = layered ? kLayerKeyOffset : 0;

    // Tries one set-up; true when it is the one to use.
    auto tryKey = [&](uint8_t key) {
        const StageSetup* setup = FindStageSetup(key);
        ValidationEntryStruct_TYP& e = table[key + keyOffset];
        // A known failure is skipped before any stage is written. It still clears features,
        // because a richer set-up was passed over.
        if (!setup || (e.tried && !e.valid)) {
            c->features = 0;
            return false;
        }
        const uint32_t factor = stages.Factor(*setup);
        if (setup->factor != SetupFactor::None)
            d->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        int count = UsedStageCount(*setup, c->displayMode, layered);
        // The blending stage is checked alone before the later stages are written, since its
        // failure changes what follows. With blend 1 and count 3, stages 0 and 1 are programmed
        // and validated; the Disable fallback then cuts count to 1 and stage 2 is never written,
        // while the other fallback goes on to stage 2.
        if (setup->blendStage >= 0) {
            const int blend = setup->blendStage;
            stages.Program(*setup, 0, blend + 1);
            // The verdict is stored, so later calls go straight to the fallback without another
            // validation.
            if (!e.secondTried) {
                e.secondTried = 1;
                e.secondValid = stages.Validates(blend) ? 1 : 0;
            }
            if (!e.secondValid && factor != 0xFF000000u)
                c->features = 0;
            if (!e.secondValid) {
                if (setup->fallback == BlendFallback::Disable) {
                    stages.DisableAt(blend);
                    count = blend;
                } else {
                    stages.SelectTextureAt(blend);
                }
            }
            if (count > blend + 1)
                stages.Program(*setup, blend + 1, count);
        } else {
            stages.Program(*setup, 0, count);
        }
        // Known failures returned earlier, so a tried entry is a valid one here: the stages are
        // written and no validation is needed.
        if (e.tried)
            return true;
        e.tried = 1;
        e.result = 1;
        // Asks about the last stage in use, which is why count must already include the fallback's
        // cut. After a rejection the stages stay as written until the next attempt overwrites
        // them.
        e.valid = stages.Validates(count - 1) ? 1 : 0;
        if (!e.valid)
            c->features = 0;
        return e.valid != 0;
    };

    const uint8_t present = stages.Present();
    const bool variant = (m->flags & kMatFlagHeightBlendVariant) != 0;
    for (const Candidate& k : kCandidates) {
        if ((present & k.need) != k.need || (present & k.without))
            continue;
        if (k.height >= 0 && (k.height == 1) != height)
            continue;
        // Only rows reserved for height blending have a variant: key 71 becomes 79, while the
        // shared key 21 stays 21.
        const uint8_t key = uint8_t(k.key + (k.height == 1 && variant ? 8 : 0));
        // The additive form goes first, for example 15 before 7. If the device rejects it, the
        // plain form is tried next, with features already cleared.
        if (additive && IsReflectionKey(key) && tryKey(uint8_t(key + 8)))
            return 1;
        if (tryKey(key))
            return 1;
    }

    // Colour only; ends the walk even when the device rejects it.
    const DWORD s0 = stages.StageOf(0);
    // Over a layer the colour is the plain diffuse, and the alpha is the diffuse alpha times the
    // temporary register.
    if (layered) {
        d->SetTexture(s0, nullptr);
        d->SetTextureStageState(s0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(s0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        d->SetTextureStageState(s0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(s0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        d->SetTextureStageState(s0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(s0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        d->SetTextureStageState(s0, D3DTSS_ALPHAARG2, D3DTA_TEMP);
        stages.DisableAt(1);
    } else if (mode == kModeWhite) {
        SetFactorStages(d, 0xFFFFFFFFu);
    } else {
        // Disabling stage 0 ends the texture cascade, so the interpolated diffuse colour reaches
        // the target unchanged.
        d->SetTexture(0, nullptr);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }
    // The verdict is recorded for the table but does not change the result. If it is negative, the
    // retry loop of a later call finds nothing left to drop and stops at its break.
    ValidationEntryStruct_TYP& e = table[keyOffset];
    if (!e.tried) {
        e.tried = 1;
        e.valid = stages.Validates(0) ? 1 : 0;
        e.result = 1;
    }
    return 1;
}

} // namespace ZTX
