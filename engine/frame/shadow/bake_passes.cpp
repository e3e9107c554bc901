/*
 * Draws a quad over a whole render target through the fixed-function texture stages, to sum
 * weighted bake textures or to multiply a light texture by a mask or colour. Each public function
 * takes the engine lock, asks for a ready device, sets the stages and ends in DrawQuad, which sets
 * the remaining state, draws and unbinds the textures. The stages must therefore be set anew for
 * each pass. Target, depth surface, viewport and render states stay as the pass left them, so
 * later drawing has to set its own.
 */
#include "engine/frame/shadow/bake_passes.h"

#include <d3dx9.h>

#include "engine/core/com_ref.h"
#include "engine/core/engine_lock.h"
#include "engine/frame/shadow/bake_light_plan.h"
#include "engine/render/d3d_locks.h"
#include "engine/render/texture/texture.h"

namespace ZTX {

namespace {

// The field order must follow kQuadFVF: Direct3D reads a pre-transformed position first, then the
// one texture coordinate pair.
struct QuadVertex {
    float x, y, z, rhw, u, v;
};
static_assert(sizeof(QuadVertex) == 24, "pre-transformed quad vertex");
constexpr DWORD kQuadFVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

enum class Second { None, Mask, Sky };

void SetTextureStage(IDirect3DDevice9* d, DWORD stage, IDirect3DTexture9* texture) {
    d->SetTexture(stage, texture);
    d->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    d->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // A stage reads the coordinate set of its own number by default; the quad has only set 0, so
    // stage 1 must be pointed at it too.
    d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
}

void SetColorOp(IDirect3DDevice9* d, DWORD stage, D3DTEXTUREOP op, DWORD arg1, DWORD arg2) {
    d->SetTextureStageState(stage, D3DTSS_COLOROP, op);
    d->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
    d->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
}

// The quad over the target with the stages the caller set up; the texture factor is the caller's too.
bool DrawQuad(IDirect3DDevice9* d, IDirect3DSurface9* depth, IDirect3DSurface9* target, uint32_t width,
              uint32_t height, uint8_t add) {
    ComRef<IDirect3DVertexBuffer9> vb;
    if (FAILED(
            d->CreateVertexBuffer(4 * sizeof(QuadVertex), 0, kQuadFVF, D3DPOOL_MANAGED, vb.Out(), nullptr)))
        return false;
    {
        // The inner block ends the lock before the buffer is drawn from.
        VertexBufferLock lock(vb.Get(), 0);
        if (!lock.Ok())
            return false;
        // Pixel centres lie on whole coordinates: the corners move half a pixel back so that every pixel
        // samples its own texel's centre, and a pass neither blurs nor shifts the bake.
        const float w = float(width) - 0.5f, h = float(height) - 0.5f;
        // With a width of 4 the corners lie at -0.5 and 3.5, so pixel 0 gets u = 0.5 / 4 = 0.125,
        // the centre of the first of four texels.
        const QuadVertex quad[4] = {
            {-0.5f, -0.5f, 0, 1, 0, 0}, {w, -0.5f, 0, 1, 1, 0}, {w, h, 0, 1, 1, 1}, {-0.5f, h, 0, 1, 0, 1}};
        QuadVertex* out = lock.Data<QuadVertex>();
        for (int i = 0; i < 4; ++i)
            out[i] = quad[i];
    }
    const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    d->SetTransform(D3DTS_TEXTURE0, &identity);
    d->SetTransform(D3DTS_TEXTURE1, &identity);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderTarget(0, target);
    d->SetDepthStencilSurface(depth);
    // Set after the target, because SetRenderTarget resets the viewport to the full surface.
    const D3DVIEWPORT9 viewport = {0, 0, width, height, 0.0f, 1.0f};
    d->SetViewport(&viewport);
    // One times source plus one times target: 0.25 drawn over 0.5 leaves 0.75. Without add the old
    // content is overwritten, so the first pass of a sum can do without a clear.
    if (add) {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    } else {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    d->SetVertexShader(nullptr);
    d->SetFVF(kQuadFVF);
    d->SetStreamSource(0, vb.Get(), 0, sizeof(QuadVertex));
    bool drawn = false;
    // BeginScene fails inside an open scene, so these passes must run outside any BeginScene and
    // EndScene pair; otherwise nothing is drawn and the result is false.
    if (SUCCEEDED(d->BeginScene())) {
        drawn = SUCCEEDED(d->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2));
        d->EndScene();
    }
    // Unbinding drops the device's references and lets a texture read here become the target of a
    // later pass.
    d->SetStreamSource(0, nullptr, 0, 0);
    for (DWORD stage = 0; stage < 3; ++stage)
        d->SetTexture(stage, nullptr);
    return drawn;
}

// Null also for a lost device or one waiting for a reset; nothing is reset here, so the caller's
// pass just fails.
IDirect3DDevice9* ReadyDevice() {
    IDirect3DDevice9* d = PrimaryD3DDevice();
    return d && d->TestCooperativeLevel() == D3D_OK ? d : nullptr;
}

} // namespace

bool AccumulateBakeTexture(IDirect3DSurface9* depth, IDirect3DTexture9* source, IDirect3DSurface9* target,
                           float weight, uint32_t width, uint32_t height, uint8_t add) {
    EngineLockGuard lock;
    IDirect3DDevice9* d = ReadyDevice();
    if (!d)
        return false;
    SetTextureStage(d, 0, source);
    SetColorOp(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // The factor has eight bits a channel, so weights come in steps of 1/255 and a sum of many
    // small weights carries rounding.
    d->SetRenderState(D3DRS_TEXTUREFACTOR, WeightFactor(weight));
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    return DrawQuad(d, depth, target, width, height, add);
}

bool CombineBakeTexture(IDirect3DSurface9* depth, IDirect3DTexture9* light, IDirect3DSurface9* target,
                        uint32_t width, uint32_t height, uint8_t add, IDirect3DTexture9* mask,
                        const float* sky) {
    EngineLockGuard lock;
    IDirect3DDevice9* d = ReadyDevice();
    if (!d)
        return false;
    SetTextureStage(d, 0, light);
    SetColorOp(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // The mask wins when both mask and sky are given; the sky colour is then ignored.
    if (mask) {
        SetTextureStage(d, 1, mask);
        SetColorOp(d, 1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE);
    } else if (sky) {
        d->SetTexture(1, nullptr);
        SetColorOp(d, 1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TFACTOR);
        d->SetRenderState(D3DRS_TEXTUREFACTOR, ColourFactor(sky));
    }
    if (mask || sky) {
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // The chain runs until the first disabled stage, so the stage after the last used one must
        // be switched off, or settings from earlier drawing would take part.
        d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    } else {
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    return DrawQuad(d, depth, target, width, height, add);
}

} // namespace ZTX
