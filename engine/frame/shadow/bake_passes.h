#pragma once
// The screen-space passes of shadow baking on the primary device: a texture weighted into a target, and a
// light texture multiplied by a mask or a sky colour into a target, each drawn once as a quad over the
// whole target and either replacing it or added to it.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

namespace ZTX {

// target (+)= source x weight (grey texture factor, weight capped at 1). False when the device is not ready
// or the quad cannot be made.
bool AccumulateBakeTexture(IDirect3DSurface9* depth, IDirect3DTexture9* source, IDirect3DSurface9* target,
                           float weight, uint32_t width, uint32_t height, uint8_t add);

// target (+)= light x mask, or light x sky colour, or the light alone.
bool CombineBakeTexture(IDirect3DSurface9* depth, IDirect3DTexture9* light, IDirect3DSurface9* target,
                        uint32_t width, uint32_t height, uint8_t add, IDirect3DTexture9* mask,
                        const float* sky);

} // namespace ZTX
