#pragma once
// The sampler and render states every frame part starts from.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

namespace ZTX {

class RenderGlobals_;

// Samplers 0 to 4 from the engine's filter defaults, depth on, blending factors, alpha test reference and
// function, fog modes, solid fill, no clip planes, lighting off; depth compares GREATER in mode 3.
void SetFrameStates(IDirect3DDevice9* d, const RenderGlobals_* ctx, uint32_t mode);

} // namespace ZTX
