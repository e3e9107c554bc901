/*
 * Sets the device up to draw with one material in the requested display mode. Id modes write a
 * constant colour and return early. The other modes start from a copy of the material's colours,
 * choose the base texture, adapt the copy to the mode and apply the object's highlight outside
 * mode 3. The result is stored in the material and sent to the device, and stage 0 then either
 * multiplies it with the texture or passes the lit colour through.
 */
#include "engine/render/material_setup.h"

#include "engine/render/material.h"
#include "engine/render/mirror_class.h"
#include "engine/render/texture.h"

namespace ZTX {

namespace {

// Modes that show the base texture.
bool IsTexturedMode(int32_t mode) {
    switch (mode) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 6:
    case 0x101:
    case 0x103:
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

// Extracts one byte of a packed colour as 0 to 1: 0xFF804020 with shift 16 gives 128 / 255, about
// 0.502.
float Channel(uint32_t argb, int shift) {
    return float((argb >> shift) & 0xFF) / 255.0f;
}

} // namespace

void HighlightMaterial(const MaterialObjectStateStruct_TYP* object, D3DMATERIAL9* w) {
    if (!object)
        return;
    if (object->colorOverrideOn) {
        // An even mix of override and material: factor 1.0 over red 0.2 gives 0.6. With the other
        // three colours cleared below, only the diffuse colour carries the tint.
        w->Diffuse.r = 0.5f * object->colorFactors[0] + 0.5f * w->Diffuse.r;
        w->Diffuse.g = 0.5f * object->colorFactors[1] + 0.5f * w->Diffuse.g;
        w->Diffuse.b = 0.5f * object->colorFactors[2] + 0.5f * w->Diffuse.b;
        if (w->Diffuse.a < 0.7f)
            w->Diffuse.a = 0.7f;
        SetColor(w->Ambient, 0, 0, 0, 0);
        SetColor(w->Specular, 0, 0, 0, 0);
        SetColor(w->Emissive, 0, 0, 0, 0);
    }
    // Comes after the 0.7 floor, so the final alpha can be lower: a material alpha of 0.3 is
    // raised to 0.7, and an object alpha of 0.5 then makes it 0.35.
    if (object->alphaOverrideOn)
        w->Diffuse.a *= object->alpha;
}

// A reflectivity equal to the threshold passes. The class check runs last, once the material,
// flag, class word and level have all qualified.
bool IsMirrorAtLevel(const Material_* m, uint32_t classWord, int32_t level, float threshold) {
    return m && (m->flags & kMatFlagMirror) && classWord != 0 && level != 0 &&
           !(threshold > m->mirrorReflectivity) && MirrorClassAdmitted(classWord, level);
}

uint32_t ApplyMaterial(Material_* m, MaterialSetupStruct_TYP* c, const void*) {
    IDirect3DDevice9* d = c->device;
    const int32_t mode = c->displayMode;
    // Id modes: only the id colour reaches the target.
    if (mode == 8 || mode == 9) {
        // This path leaves the material's working colours, the features field and the device
        // material as they were.
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        d->SetRenderState(D3DRS_TEXTUREFACTOR, c->idColor);
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTexture(0, nullptr);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        return 1;
    }
    // Works on a copy so that mode and highlight changes do not build up in the material from one
    // draw to the next.
    D3DMATERIAL9 w = m->colors;
    float a = w.Diffuse.a;

    // Textures: the base texture in the textured modes (in mode 3 only for what is see-through or cut out).
    IDirect3DTexture9* base = nullptr;
    // Tests the material's own alpha, before the mirror case below can replace it. A null texture
    // for this device leads to the colour-only branch.
    if (IsTexturedMode(mode) && m->baseTexture && (mode != 3 || a != 1.0f || (m->flags & kMatFlagAlphaTest)))
        base = m->baseTexture->TextureForDevice(d);
    // Reflection and bump stages are not set up here: they count as left out.
    const bool wantsMore =
        (mode == 0 || mode == 4 || mode == 0x101) && (m->reflectionTexture || m->bumpTexture);
    c->features = wantsMore ? 0 : 1;

    d->SetRenderState(D3DRS_SHADEMODE, (mode == 4 || mode == 5) ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
    // In a composite pass a mirror's alpha comes from its reflectivity instead of its diffuse
    // colour: reflectivity 0.3 gives alpha 0.7.
    if (c->composite && (m->flags & kMatFlagMirror))
        a = 1.0f - m->mirrorReflectivity;

    if (mode == 3) {
        D3DMATERIAL9 z{};
        const float strength = c->params ? c->params->shadowStrength : 1.0f;
        if (a == 1.0f) {
            z.Diffuse.a = 1.0f;
        } else {
            // With red 0.8, alpha 0.5 and strength 0.6, ambient red becomes 0.8, then 1.2 after
            // the addition below, and diffuse alpha becomes 0.3. An opaque material starts from
            // black and ends at grey 0.4.
            SetColor(z.Ambient, w.Diffuse.r, w.Diffuse.g, w.Diffuse.b, a);
            z.Diffuse.a = strength * a;
        }
        if (c->params) {
            z.Ambient.r += 1.0f - strength;
            z.Ambient.g += 1.0f - strength;
            z.Ambient.b += 1.0f - strength;
        }
        w = z;
    } else if (mode == 0x103) {
        const uint32_t fill = c->params ? c->params->fillColor : 0xFFFFFFFFu;
        d->SetRenderState(D3DRS_TEXTUREFACTOR, fill);
        const float f[3] = {Channel(fill, 16), Channel(fill, 8), Channel(fill, 0)};
        const float fa = Channel(fill, 24);
        for (D3DCOLORVALUE* v : {&w.Diffuse, &w.Ambient, &w.Specular}) {
            // The fill's alpha is the share of the material that remains: 0xFF keeps its colour, 0
            // replaces it with the fill. Without parameters the fill is 0xFFFFFFFF, so nothing
            // changes.
            v->r = f[0] * (1 - fa) + fa * v->r;
            v->g = f[1] * (1 - fa) + fa * v->g;
            v->b = f[2] * (1 - fa) + fa * v->b;
        }
        w.Diffuse.a = a;
        HighlightMaterial(c->object, &w);
    } else {
        // Alpha must be stored before the highlight, which raises and scales it in place.
        w.Diffuse.a = a;
        HighlightMaterial(c->object, &w);
    }
    m->working = w;
    d->SetMaterial(&w);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, (m->flags & kMatFlagAlphaTest) ? TRUE : FALSE);
    d->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_CURRENT);

    if (base) {
        d->SetTexture(0, base);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    } else {
        // Colour only: the lit vertex colour.
        d->SetTexture(0, nullptr);
        // Disabling the first stage ends texture blending, so the interpolated diffuse colour is
        // output unchanged.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }
    return 1;
}

} // namespace ZTX
