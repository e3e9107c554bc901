/*
 * Splits a window's client area into parts and owns them for as long as the window is rendered
 * into. The screen rectangle is read first, then the planner cuts it against the desktop region in
 * steps of the main device's area, and each planned piece becomes a part with its device, screen,
 * client and source rectangles. Update repeats both steps after the window has moved or changed
 * size. The engine calls at the end check that the render context is started before they look at
 * their arguments.
 */
#include "engine/render/view/back_buffer.h"

#include <memory>
#include <new>

#include "engine/render/render_globals.h"
#include "engine/render/view/back_buffer_plan.h"
#include "engine/render/device/device.h"

namespace ZTX {

namespace {
PixelRect ToPixelRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// The rectangles of a GDI region, in the region's order.
std::vector<PixelRect> RegionRects(HRGN region) {
    std::vector<PixelRect> rects;
    if (!region)
        return rects;
    // The first call, without a buffer, only asks for the size in bytes; the second must fill
    // exactly that many, otherwise the list stays empty.
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER))
        return rects;
    std::vector<unsigned char> bytes(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(bytes.data());
    if (GetRegionData(region, size, data) != size)
        return rects;
    const DWORD count = data->rdh.nCount;
    // Bounds the count by what the buffer can hold before the rectangles are read: 64 bytes less
    // the 32-byte header leave room for two 16-byte rectangles.
    if (count > (size - sizeof(RGNDATAHEADER)) / sizeof(RECT))
        return rects;
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < count; ++i)
        rects.push_back(ToPixelRect(r[i]));
    return rects;
}

// The first full-screen device on the bound monitor, or null.
Device_* DeviceOnMonitor(AllDevices_& devices, HMONITOR monitor) {
    IDirect3D9* d3d = devices.Direct3D();
    if (!d3d)
        return nullptr;
    for (Device_* d : devices.Devices())
        if (d && !d->PresentParams().Windowed && d3d->GetAdapterMonitor(d->AdapterIndex()) == monitor)
            return d;
    return nullptr;
}
} // namespace

// The origin moves the device rectangle to its place on the screen: (0, 0, 476, 600) with origin
// (1124, 50) becomes (1124, 50, 1600, 650). Without an owner window the client rectangle stays
// equal to the screen rectangle. Source rectangle and viewport both start at (0, 0) with the
// part's size, and they have to keep matching.
BackBufferPart_::BackBufferPart_(Device_* d, const RECT& r, BackBuffer_* o, int32_t x, int32_t y)
    : device(d), owner(o), deviceRect(r), originX(x), originY(y) {
    screenRect = {r.left + x, r.top + y, r.right + x, r.bottom + y};
    POINT tl{screenRect.left, screenRect.top}, br{screenRect.right, screenRect.bottom};
    if (owner && owner->window) {
        ScreenToClient(owner->window, &tl);
        ScreenToClient(owner->window, &br);
    }
    clientRect = {tl.x, tl.y, br.x, br.y};
    sourceRect = {0, 0, Width(), Height()};
    viewport = {0, 0, DWORD(Width()), DWORD(Height()), 0.0f, 1.0f};
}

BackBufferPart_::~BackBufferPart_() {
    if (texture)
        texture->Release();
    texture = nullptr;
}

// Status 0 says that the client rectangle was read, not that there are parts: without a main
// device, or with the window outside the desktop, the list is empty.
BackBuffer_::BackBuffer_(HWND w, int32_t* status) : window(w) {
    int32_t s = -1;
    if (StartedRenderContext()) {
        if (!ReadScreenRect()) {
            s = -8;
        } else {
            // Running out of memory while splitting must not leave the parts made so far behind: the
            // destructor does not run for an object whose construction throws.
            try {
                ComputeParts();
            } catch (...) {
                DeleteParts();
                throw;
            }
            s = 0;
        }
    }
    if (status)
        *status = s;
}

BackBuffer_::~BackBuffer_() {
    DeleteParts();
}

bool BackBuffer_::ReadScreenRect() {
    RECT client;
    // On failure the previous screen rectangle is left as it was, which lets Update keep the old
    // parts together with the rectangle they were made from.
    if (!GetClientRect(window, &client))
        return false;
    POINT tl{client.left, client.top}, br{client.right, client.bottom};
    ClientToScreen(window, &tl);
    ClientToScreen(window, &br);
    screenRect = {tl.x, tl.y, br.x, br.y};
    return true;
}

// The list holds owning raw pointers, so it is cleared right after the deletes; a second call then
// finds nothing to delete.
void BackBuffer_::DeleteParts() {
    for (BackBufferPart_* p : parts)
        delete p;
    parts.clear();
}

void BackBuffer_::AddPart(Device_* device, const RECT& deviceRect, int32_t originX, int32_t originY) {
    // Held until the list has it, so that a list that cannot grow does not lose the part.
    std::unique_ptr<BackBufferPart_> part(new BackBufferPart_(device, deviceRect, this, originX, originY));
    parts.push_back(part.get());
    part.release();
}

// Replaces the whole list, so part pointers taken before the call are dangling after it. The old
// parts go first, even when no new ones can be made.
void BackBuffer_::ComputeParts() {
    DeleteParts();
    RenderGlobals_* context = StartedRenderContext();
    if (!context)
        return;
    AllDevices_& devices = context->devices;
    if (monitor) {
        if (Device_* d = DeviceOnMonitor(devices, monitor)) {
            AddPart(d, d->BackBufferArea(), 0, 0);
            return;
        }
    }
    Device_* main = devices.MainDevice();
    if (!main)
        return;
    const RECT& area = main->BackBufferArea();
    for (const PlannedPart& p :
         PlanBackBufferParts(ScreenRect(), RegionRects(devices.DesktopRegion()), ToPixelRect(area))) {
        const RECT r{p.deviceRect.left, p.deviceRect.top, p.deviceRect.right, p.deviceRect.bottom};
        AddPart(main, r, p.originX, p.originY);
    }
}

void BackBuffer_::Update() {
    if (StartedRenderContext() && ReadScreenRect())
        ComputeParts();
}

HRESULT CreateBackBuffer(HWND window, BackBuffer_** out, int32_t* status) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    int32_t s = -1;
    BackBuffer_* b = nullptr;
    try {
        b = new BackBuffer_(window, &s);
    } catch (const std::bad_alloc&) {
        b = nullptr;
        s = -1;
    }
    if (status)
        *status = s;
    // A constructor that reports failure still leaves an object with one reference, which is
    // dropped here and so deletes it. The caller's pointer stays null.
    if (s != 0) {
        if (b)
            b->Release();
        return E_FAIL;
    }
    *out = b;
    return S_OK;
}

// Drops one reference and clears the caller's pointer, even if other holders keep the object
// alive. A pointer that is already null counts as success.
HRESULT ReleaseBackBuffer(BackBuffer_** backBuffer) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!backBuffer)
        return E_INVALIDARG;
    if (*backBuffer)
        (*backBuffer)->Release();
    *backBuffer = nullptr;
    return S_OK;
}

// Reports the rectangle as last read, so a resized window shows its new size only after Update.
HRESULT GetBackBufferSize(BackBuffer_* backBuffer, int32_t* width, int32_t* height) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!backBuffer || !width || !height)
        return E_INVALIDARG;
    *width = backBuffer->screenRect.right - backBuffer->screenRect.left;
    *height = backBuffer->screenRect.bottom - backBuffer->screenRect.top;
    return S_OK;
}

HRESULT GetMaxBackBufferSize(uint32_t* width, uint32_t* height) {
    RenderGlobals_* context = StartedRenderContext();
    if (!context)
        return E_FAIL;
    if (!width || !height)
        return E_INVALIDARG;
    // Without a main device the size comes from the width and height kept by the device list.
    const Device_* main = context->devices.MainDevice();
    *width = main ? uint32_t(main->AreaWidth()) : uint32_t(context->devices.MainWidth());
    *height = main ? uint32_t(main->AreaHeight()) : uint32_t(context->devices.MainHeight());
    return S_OK;
}

} // namespace ZTX
