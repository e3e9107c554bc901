#pragma once
// The frame renderer: one pass of a scene into every part of a back buffer, and the public entry that goes
// through the reflection passes.

#include <windows.h>

#include <cstdint>

#include "engine/render/render_params.h"

namespace ZTX {

class Object_;
class Light_;

// Draws a frame: RenderWithReflections without a light-view record. Null objects are skipped.
HRESULT RenderScene(RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                    uint32_t lightCount, Light_** lights);

// E_FAIL before engine start; E_INVALIDARG without parameters, back buffer or view.
HRESULT RenderWithReflections(RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                              uint32_t lightCount, Light_** lights, void* lightView);

// One pass into every part. 0, or E_FAIL when a device reset failed in some part or when a device had to
// be resized first (nothing drawn then).
HRESULT RenderFrame(RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                    uint32_t lightCount, Light_** lights, float* mirrorPlane, int32_t stencilLevel,
                    void* mirrorList, void* lightView);

} // namespace ZTX
