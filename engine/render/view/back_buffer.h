#pragma once
// BackBuffer_: a window the engine renders into. It has no swap chain of its own: its visible area is cut
// into parts no larger than the main device's back buffer, each drawn there and presented into the window.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "engine/render/view/pixel_rect.h"

namespace ZTX {

class BackBuffer_;
class Device_;

class BackBufferPart_ {
  public:
    BackBufferPart_(Device_* device, const RECT& deviceRect, BackBuffer_* owner, int32_t originX,
                    int32_t originY);
    // Releases the part's texture.
    virtual ~BackBufferPart_();
    BackBufferPart_(const BackBufferPart_&) = delete;
    BackBufferPart_& operator=(const BackBufferPart_&) = delete;

    int32_t Width() const { return deviceRect.right - deviceRect.left; }
    int32_t Height() const { return deviceRect.bottom - deviceRect.top; }

    IDirect3DTexture9* texture = nullptr; // scene texture of the semi-transparent mirror pass, or null
    Device_* device;
    BackBuffer_* owner;
    RECT deviceRect; // place in the device's back buffer
    RECT screenRect; // the device rectangle moved by the origin
    RECT sourceRect; // (0, 0, width, height): Present's source
    RECT clientRect; // the screen rectangle in the window's client coordinates: Present's destination
    int32_t originX, originY;
    D3DVIEWPORT9 viewport;
    uint8_t busy = 0; // set while the frame renderer draws the part
};

class BackBuffer_ {
  public:
    // status: 0 when made, -8 when the client rectangle cannot be read, -1 when the engine is not started.
    BackBuffer_(HWND window, int32_t* status);
    // Deletes every part.
    virtual ~BackBuffer_();
    BackBuffer_(const BackBuffer_&) = delete;
    BackBuffer_& operator=(const BackBuffer_&) = delete;

    int32_t AddRef() { return ++refCount; }
    void Release() {
        if (--refCount <= 0)
            delete this;
    }

    // Throws the parts away and splits the window again from the current screen rectangle.
    void ComputeParts();
    // Takes the client rectangle again and recomputes the parts (nothing when it cannot be read).
    void Update();

    PixelRect ScreenRect() const {
        return {screenRect.left, screenRect.top, screenRect.right, screenRect.bottom};
    }

    int32_t refCount = 1;
    HWND window;
    HMONITOR monitor = NULL; // full-screen binding; nothing sets it
    RECT screenRect{};       // the client area in screen coordinates
    std::vector<BackBufferPart_*> parts;

  private:
    bool ReadScreenRect();
    void DeleteParts();
    void AddPart(Device_* device, const RECT& deviceRect, int32_t originX, int32_t originY);
};

// Engine calls.
HRESULT CreateBackBuffer(HWND window, BackBuffer_** out, int32_t* status);
HRESULT ReleaseBackBuffer(BackBuffer_** backBuffer);
HRESULT GetBackBufferSize(BackBuffer_* backBuffer, int32_t* width, int32_t* height);
HRESULT GetMaxBackBufferSize(uint32_t* width, uint32_t* height);

} // namespace ZTX
