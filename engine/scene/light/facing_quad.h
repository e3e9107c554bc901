#pragma once
// A textured square facing the camera, coloured by the texture factor: the sprites of lens flares and glows.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

namespace ZTX {

class View_;
class Texture_;

// Draws the square of width x height around centre, facing the view, with its own small vertex buffer; with
// depthTest it is depth-tested without writing depth, else drawn over everything. The device's last result.
HRESULT DrawFacingQuad(IDirect3DDevice9* device, View_* view, const float centre[3], float width,
                       float height, Texture_* texture, uint32_t color, bool depthTest);

} // namespace ZTX
