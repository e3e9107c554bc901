#pragma once
// The sampler and render states every frame part starts from, and those of a texture drawn over the frame.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

namespace ZTX {

class RenderGlobals_;

// Samplers 0 to 4 from the engine's filter defaults, depth on, blending factors, alpha test reference and
// function, fog modes, solid fill, no clip planes, lighting off; depth compares GREATER in mode 3.
void SetFrameStates(IDirect3DDevice9* d, const RenderGlobals_* ctx, uint32_t mode);

// Stage 0 takes colour and alpha from the texture as they are (clamped, texture coordinates 0 through an
// identity transform), stage 1 off, blended over the target by the texture's alpha.
void SetBlendedTextureStates(IDirect3DDevice9* d, IDirect3DBaseTexture9* texture);

// Unbinds the texture and turns the texture transform off again.
void ClearBlendedTextureStates(IDirect3DDevice9* d);

} // namespace ZTX
