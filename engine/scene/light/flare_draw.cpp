// Lens flares and glows of a light, drawn as camera-facing sprites after a frame's transparent objects.
#include <d3dx9.h>

#include <cstring>

#include "engine/core/com_ref.h"
#include "engine/render/render_globals.h"
#include "engine/render/render_params.h"
#include "engine/render/texture/texture.h"
#include "engine/render/view/view.h"
#include "engine/scene/light/facing_quad.h"
#include "engine/scene/light/lens_flare.h"
#include "engine/scene/light/light.h"

namespace ZTX {

using namespace smath;

namespace {

// Three position floats and one pair of texture coordinates. There is no vertex colour, because
// the tint comes from the texture factor.
constexpr DWORD kQuadFVF = D3DFVF_XYZ | D3DFVF_TEX1; // 0x102
// Five floats of 4 bytes. It has to agree with kQuadFVF and with the step of 5 in the loop that
// fills the buffer.
constexpr UINT kQuadStride = 20;

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// The built-in texture of the index, or null (a list too short or an entry that did not load).
Texture_* Builtin(const std::vector<Texture_*>& list, uint32_t index) {
    return index < list.size() ? list[index] : nullptr;
}

// The render context with the built-in textures of the glow (or of the flare) loaded, and the light as both
// see it in the pass; null when there is nothing to draw.
RenderGlobals_* SpriteContext(const LightDescStruct_TYP& desc, const RenderPassStruct_TYP* pass, bool glow,
                              FlareLight* light) {
    // This test runs first, so a light that shows nothing costs no context lookup and no texture
    // loading. A null pass means no mirror.
    if (!FlareLightFor(desc, desc.light.Position, desc.light.Direction, pass ? pass->mirrorPlane : nullptr,
                       light))
        return nullptr;
    RenderGlobals_* context = CurrentRenderContext();
    if (!context)
        return nullptr;
    // Textures are loaded when the list for the requested kind of sprite is still empty; the other
    // list is left alone.
    if (glow && context->glowTextures.empty())
        LoadBuiltinGlowTextures();
    else if (!glow && context->flareTextures.empty())
        LoadBuiltinFlareTextures();
    return context;
}

} // namespace

HRESULT DrawFacingQuad(IDirect3DDevice9* d, View_* view, const float centre[3], float width, float height,
                       Texture_* texture, uint32_t color, bool depthTest) {
    if (!d || !view)
        return E_FAIL;
    float eye[3], target[3], up[3];
    view->GetEyeAtUp(eye, target, up);
    // f is the view direction, r half the width across it, u half the height up the screen.
    // Normalising before scaling keeps the eye-to-target distance out of the size, and the second
    // cross product makes u perpendicular to the view even when up is tilted. Eye (0, 0, 5),
    // target (0, 0, 0), up (0, 1, 0), width 4 and height 2 give r = (2, 0, 0) and u = (0, 1, 0).
    const Vec3 f = Sub(Load3(target), Load3(eye));
    const Vec3 r = Scale(Normalize(Cross(f, Load3(up))), width / 2);
    const Vec3 u = Scale(Normalize(Cross(r, f)), height / 2);
    d->SetRenderState(D3DRS_TEXTUREFACTOR, color);
    // Without culling, the corner order need not match the winding the pass expects.
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetTexture(0, texture ? texture->TextureForDevice(d) : nullptr);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The identity matrix passes both coordinates through unchanged, whatever texture matrix an
    // earlier draw left set.
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    d->SetTransform(D3DTS_TEXTURE0, &kIdentity);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    // Colour and alpha are both texture times factor, so the alpha byte of color fades the whole
    // sprite.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE); // with the frame's blend factors
    // The corners below are already in world space.
    d->SetTransform(D3DTS_WORLD, &kIdentity);
    const Vec3 c = Load3(centre);
    // The corners run round the edge, so the fan's two triangles, 0-1-2 and 0-2-3, cover the
    // square.
    const Vec3 corners[4] = {Sub(Sub(c, r), u), Sub(Add(c, r), u), Add(Add(c, r), u), Add(Sub(c, r), u)};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (depthTest) {
        d->SetRenderState(D3DRS_ZENABLE, TRUE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    } else {
        // With the depth test off Direct3D writes no depth either, so the write state needs no
        // change here.
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
    }
    HRESULT hr = S_OK;
    ComRef<IDirect3DVertexBuffer9> vb;
    // hr holds the failure of creation or locking, or else the result of the draw. Whichever it
    // is, control still reaches the state changes at the end.
    if (SUCCEEDED(
            hr = d->CreateVertexBuffer(4 * kQuadStride, 0, kQuadFVF, D3DPOOL_MANAGED, vb.Out(), nullptr))) {
        void* data = nullptr;
        if (SUCCEEDED(hr = vb->Lock(0, 4 * kQuadStride, &data, 0))) {
            auto* v = static_cast<float*>(data);
            for (int k = 0; k < 4; ++k, v += 5) {
                Store3(corners[k], v);
                v[3] = uv[k][0];
                v[4] = uv[k][1];
            }
            vb->Unlock();
            // A null shader selects the fixed-function pipeline, which the FVF and the transforms
            // set above rely on.
            d->SetVertexShader(nullptr);
            d->SetFVF(kQuadFVF);
            d->SetStreamSource(0, vb.Get(), 0, kQuadStride);
            hr = d->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
        }
    }
    vb.Reset();
    // The device keeps its own hold on a bound stream, so the buffer goes away once it is unbound
    // here.
    d->SetStreamSource(0, nullptr, 0, 0);
    // These are set to fixed values, not to what they were before the call.
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    return hr;
}

void Light_::DrawLensFlare(IDirect3DDevice9* device, RenderParamsStruct_TYP* params,
                           const RenderPassStruct_TYP* pass) {
    if (desc.flareType == 1 || !params || !params->view)
        return;
    FlareLight light;
    RenderGlobals_* context = SpriteContext(desc, pass, false, &light);
    if (!context)
        return;
    for (const FacingSprite& s : LensFlareSprites(desc, light, params->view->Desc())) {
        Texture_* texture = Builtin(context->flareTextures, s.texture);
        if (!texture)
            return; // the rest of the flare stays undrawn
        // No depth test: the flare is laid over the picture even where geometry covers its place.
        DrawFacingQuad(device, params->view, s.centre, s.size, s.size, texture, s.color, false);
    }
}

void Light_::DrawGlow(IDirect3DDevice9* device, RenderParamsStruct_TYP* params,
                      const RenderPassStruct_TYP* pass) {
    if (desc.glowType == 1 || !params || !params->view)
        return;
    FlareLight light;
    RenderGlobals_* context = SpriteContext(desc, pass, true, &light);
    if (!context)
        return;
    View_* view = params->view;
    Mat4 viewProjection{}, inverse{};
    // GlowSprite uses the matrices for directional lights alone, so for other types they are not
    // fetched and stay zero.
    if (light.type == 3 && (view->GetViewProjectionMatrix(&viewProjection.m[0][0]) != 0 ||
                            view->GetInverseViewProjectionMatrix(&inverse.m[0][0]) != 0))
        return;
    FacingSprite s;
    if (!GlowSprite(desc, light, view->Desc(), viewProjection, inverse, &s))
        return;
    // Depth-tested, so geometry in front of the light hides its glow.
    if (Texture_* texture = Builtin(context->glowTextures, s.texture))
        DrawFacingQuad(device, view, s.centre, s.size, s.size, texture, s.color, true);
}

} // namespace ZTX
