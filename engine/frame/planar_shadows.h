#pragma once
// Planar shadows: each object's model flattened onto each of its shadow planes from each of its shadow
// lights, drawn in a half-transparent colour opposite to the light's.

#include <d3dx9.h>

#include <cstdint>

namespace ZTX {

class Object_;
class BackBufferPart_;
class Light_;
struct RenderParamsStruct_TYP;
struct RenderPassStruct_TYP;

// For every object with shadow lights and planes; mirror: the pass's reflection, or null.
void DrawPlanarShadows(Object_** objects, uint32_t count, BackBufferPart_* part, const float* eye,
                       uint32_t mode, RenderParamsStruct_TYP* params, Light_* shadowLight,
                       RenderPassStruct_TYP* pass, const D3DXMATRIX* mirror);

} // namespace ZTX
