#pragma once
// Image bytes (any format GDI+ reads) to a texture on the primary device.

#include <windows.h>
#include <d3d9.h>
#include <d3dx9tex.h>

#include <cstdint>

#include "engine/render/texture/texture_pixels.h"

namespace ZTX {

// Decodes, clamps to the adapters' largest texture size, keys the colour key to alpha 254 and creates
// the texture through an in-memory 32-bit BMP (marked bottom-up with flip). info gets the image's own
// size; the resolutions are the image's dots per inch.
HRESULT DecodeImageToTexture(const void* bytes, uint32_t size, const TextureParamsStruct_TYP& params,
                             bool flip, IDirect3DTexture9** texture, D3DXIMAGE_INFO* info,
                             float* horizontalDpi, float* verticalDpi);

} // namespace ZTX
