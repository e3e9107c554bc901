#pragma once
// Picking: the nearest (or farthest) surface of the visible objects under a point of the window, with its
// object, subset, face, barycentric position, texture coordinates, material and world point.

#include <windows.h>

#include <cstdint>

#include "engine/render/render_params.h"

namespace ZTX {

class View_;
class Object_;
class Material_;

// point: screen coordinates. hit is required; every other output may be null. 0 also when nothing was hit;
// E_FAIL before engine start; E_INVALIDARG without params, back buffer, view, hit or point.
HRESULT PickObject(RenderParamsStruct_TYP* params, uint32_t count, Object_** objects, const POINT* point,
                   uint8_t skipTransparent, uint8_t* hit, int32_t* objectIndex, int32_t* subset,
                   int32_t* face, float* barycentric, float* texCoords, Material_** material, int32_t* extra,
                   float* hitPoint);

// point: the normalised window point (x, y in -1..1, y down; z 0).
HRESULT PickObjectsInView(uint8_t farthest, View_* view, uint8_t partProjection, const float* clipPlane,
                          void* cellSystem, uint32_t count, Object_** objects, const float* point,
                          uint8_t skipTransparent, uint8_t* hit, int32_t* objectIndex, int32_t* subset,
                          int32_t* face, float* barycentric, float* texCoords, Material_** material,
                          int32_t* extra, float* hitPoint);

// A window point in the client rectangle's screen coordinates, normalised; false for an empty rectangle.
bool NormalisePickPoint(const RECT& screenClient, POINT p, float out[3]);

} // namespace ZTX
