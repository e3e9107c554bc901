// The view's device set-up and the engine calls on views.
#include <windows.h>
#include <d3d9.h>

#include <cstring>
#include <new>

#include "engine/render/render_globals.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/device/device.h"
#include "engine/render/view/view.h"
#include "engine/render/view/view_calls.h"

namespace ZTX {

// Loads a view's projection and view matrices into a Direct3D device for one part of a back
// buffer, and puts HRESULT functions in front of View_. The device set-up computes the part's
// projection first, since it then reads partProjection. The free functions test the started
// context before their arguments, then hand the work to the View_ object or, for the aspect
// helper, work it out from the back buffer's rectangle.
int32_t View_::ComputePartProjection(BackBufferPart_* part) {
    if (!part || !part->owner)
        return E_FAIL;
    const RECT& s = part->screenRect;
    return ComputePartProjection(part, part->owner->ScreenRect(),
                                 PixelRect{s.left, s.top, s.right, s.bottom});
}

// A null part needs no test of its own here: ComputePartProjection has already failed for it
// before part->device is read.
int32_t View_::SetupDeviceForPart(BackBufferPart_* part) {
    HRESULT hr = ComputePartProjection(part);
    if (FAILED(hr))
        return hr;
    IDirect3DDevice9* device = part->device ? part->device->D3DDevice() : nullptr;
    if (!device)
        return E_FAIL;
    // D3DMATRIX is 16 floats, so sizeof(m) copies 64 bytes; both source matrices must keep that
    // layout.
    D3DMATRIX m;
    std::memcpy(&m, partProjection.m, sizeof(m));
    hr = device->SetTransform(D3DTS_PROJECTION, &m);
    if (FAILED(hr))
        return hr;
    // The projection is already on the device by now, so a failure here leaves it set beside the
    // earlier view transform.
    std::memcpy(&m, viewMatrix.m, sizeof(m));
    return device->SetTransform(D3DTS_VIEW, &m);
}

HRESULT CreateView(const float* eye, const float* target, const float* up, uint8_t orthographic, float width,
                   float height, float nearPlane, float farPlane, View_** out) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!out)
        return E_INVALIDARG;
    ViewDescStruct_TYP d{};
    // The window is centred on the view axis: width 4 and height 2 give left -2, right 2, top 1
    // and bottom -1.
    d.left = d.copyLeft = -width / 2;
    d.right = d.copyRight = width / 2;
    d.top = d.copyTop = height / 2;
    d.bottom = d.copyBottom = -height / 2;
    d.nearPlane = nearPlane;
    d.farPlane = farPlane;
    d.orthographic = orthographic;
    *out = new (std::nothrow) View_(d);
    // A failed allocation still ends in S_OK, so callers must look at the output pointer as well
    // as the result.
    if (*out)
        (*out)->SetEyeAtUp(eye, target, up);
    return S_OK;
}

HRESULT CreateViewFromDesc(const ViewDescStruct_TYP* desc, View_** out) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!out || !desc)
        return E_INVALIDARG;
    *out = new (std::nothrow) View_(*desc);
    return S_OK;
}

// Takes the address of the pointer so that it can be cleared; a second call then finds null and
// still returns S_OK.
HRESULT ReleaseView(View_** view) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!view)
        return E_INVALIDARG;
    if (*view)
        (*view)->Release();
    *view = nullptr;
    return S_OK;
}

HRESULT SetViewEyeAtUp(View_* view, const float* eye, const float* target, const float* up) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!view)
        return E_INVALIDARG;
    view->SetEyeAtUp(eye, target, up);
    return S_OK;
}

HRESULT GetViewEyeAtUp(View_* view, float* eye, float* target, float* up) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!view)
        return E_INVALIDARG;
    view->GetEyeAtUp(eye, target, up);
    return S_OK;
}

HRESULT SetViewDesc(View_* view, const ViewDescStruct_TYP* desc) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!view || !desc)
        return E_INVALIDARG;
    view->SetDesc(*desc);
    return S_OK;
}

HRESULT GetViewDesc(View_* view, ViewDescStruct_TYP* desc) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!view || !desc)
        return E_INVALIDARG;
    view->GetDesc(desc);
    return S_OK;
}

HRESULT GetViewProjectionMatrix(View_* view, float* out) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!view || !out)
        return E_INVALIDARG;
    return view->GetViewProjectionMatrix(out);
}

HRESULT GetInverseViewProjectionMatrix(View_* view, float* out) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!view || !out)
        return E_INVALIDARG;
    return view->GetInverseViewProjectionMatrix(out);
}

// For a 1920 by 1080 rectangle and x 1.6 the result is 1080 x 1.6 / 1920 = 0.9. The sides become
// floats before the division, so nothing is truncated.
HRESULT ScaleByBackBufferAspect(View_* view, BackBuffer_* backBuffer, float x, float* out) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!view || !backBuffer || !out)
        return E_INVALIDARG;
    const LONG w = backBuffer->screenRect.right - backBuffer->screenRect.left;
    const LONG h = backBuffer->screenRect.bottom - backBuffer->screenRect.top;
    // A zero width would give infinity, and every matrix after it NaN.
    if (h == 0 || w == 0) {
        *out = 0.0f;
        return E_FAIL;
    }
    *out = float(h) * x / float(w);
    return S_OK;
}

} // namespace ZTX
