#pragma once
// Engine calls on views. E_FAIL when the engine is not started, E_INVALIDARG for missing arguments.

#include <windows.h>

#include <cstdint>

#include "engine/render/view/view.h"

namespace ZTX {

class BackBuffer_;

// A null vector leaves that part of the description zero; up is normalised. The output is null when memory
// runs out.
HRESULT CreateView(const float* eye, const float* target, const float* up, uint8_t orthographic, float width,
                   float height, float nearPlane, float farPlane, View_** out);
HRESULT CreateViewFromDesc(const ViewDescStruct_TYP* desc, View_** out);
HRESULT ReleaseView(View_** view);
HRESULT SetViewEyeAtUp(View_* view, const float* eye, const float* target, const float* up);
HRESULT GetViewEyeAtUp(View_* view, float* eye, float* target, float* up);
HRESULT SetViewDesc(View_* view, const ViewDescStruct_TYP* desc);
HRESULT GetViewDesc(View_* view, ViewDescStruct_TYP* desc);
// 16 floats; a projection failure is returned unchanged.
HRESULT GetViewProjectionMatrix(View_* view, float* out);
HRESULT GetInverseViewProjectionMatrix(View_* view, float* out);
// out = height x x / width of the back buffer's screen rectangle; E_FAIL (out 0) for an empty side.
HRESULT ScaleByBackBufferAspect(View_* view, BackBuffer_* backBuffer, float x, float* out);

} // namespace ZTX
