/*
 * Sets the Direct3D device state that later draws rely on. One function lays down the baseline of
 * samplers, depth, material sources and fog; the other two bracket the drawing of a texture
 * blended over the target. Device state persists between calls, so a caller that needs something
 * else sets it after the baseline, as RenderSingleObject does with lighting and fill mode.
 */
#include "engine/frame/frame_states.h"

#include <d3dx9.h>

#include "engine/render/render_globals.h"
#include "engine/render/render_params.h"

namespace ZTX {

void SetFrameStates(IDirect3DDevice9* d, const RenderGlobals_* ctx, uint32_t mode) {
    for (DWORD s = 0; s < 5; ++s) {
        d->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(s, D3DSAMP_MAGFILTER, ctx->magFilter);
        d->SetSamplerState(s, D3DSAMP_MINFILTER, ctx->minFilter);
        d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    d->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, 0);
    d->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, 0);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // With NOTEQUAL the alpha test drops just the pixels whose alpha equals the reference. The
    // test is not switched on here; BeginImpostors enables it with reference 0 and relies on this
    // compare function.
    d->SetRenderState(D3DRS_ALPHAREF, 254);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL);
    d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Shadow depth keeps the farthest surface. The other modes let equal depth pass, so geometry
    // drawn again at the same depth still shows.
    d->SetRenderState(D3DRS_ZFUNC, mode == kModeShadowDepth ? D3DCMP_GREATER : D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
}

void SetBlendedTextureStates(IDirect3DDevice9* d, IDirect3DBaseTexture9* texture) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    d->SetTransform(D3DTS_TEXTURE0, &identity);
    d->SetTexture(0, texture);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// Clamped addressing, the stage operations and alpha blending stay as SetBlendedTextureStates left
// them.
void ClearBlendedTextureStates(IDirect3DDevice9* d) {
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

} // namespace ZTX
