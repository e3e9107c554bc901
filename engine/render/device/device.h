#pragma once
// One Direct3D 9 device of the device manager (one per adapter).

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

#include "engine/render/device/device_list.h"

namespace ZTX {

class Device_ {
  public:
    static constexpr size_t kValidationTableSize = 1024;

    // Takes over one reference of the interface. area: the back-buffer area (0, 0, width, height).
    Device_(IDirect3DDevice9* device, uint32_t deviceType, const D3DPRESENT_PARAMETERS& presentParams,
            uint32_t displayWidth, uint32_t displayHeight, uint32_t adapterIndex, uint32_t multisampleType,
            const RECT& area);
    // Frees the record only: the interface is released by request 4.
    virtual ~Device_();
    Device_(const Device_&) = delete;
    Device_& operator=(const Device_&) = delete;

    IDirect3DDevice9* D3DDevice() const { return device_; }
    // Releases the interface and clears it (request 4 runs this on the worker).
    void ReleaseInterface();
    // Has the device place a small managed buffer now. The runtime sets up the memory that buffers live
    // in, in large blocks, for the first buffer placed on the device; done at creation, that runs on the
    // runtime's own thread while the window opens and the file is read, instead of in the first frame.
    // Nothing is drawn. The buffer is kept until the interface is released.
    void PlaceFirstBuffer();
    uint32_t DeviceType() const { return deviceType_; }
    // The parameters of the last create or reset; resets use them.
    D3DPRESENT_PARAMETERS& PresentParams() { return presentParams_; }
    const D3DPRESENT_PARAMETERS& PresentParams() const { return presentParams_; }
    uint32_t DisplayWidth() const { return displayWidth_; }
    uint32_t DisplayHeight() const { return displayHeight_; }
    uint32_t AdapterIndex() const { return adapterIndex_; }
    // The multisample type the device is meant to have.
    uint32_t MultisampleType() const { return multisampleType_; }
    // The back-buffer area: (0, 0, back-buffer width, back-buffer height).
    const RECT& BackBufferArea() const { return area_; }
    int32_t AreaWidth() const { return area_.right - area_.left; }
    int32_t AreaHeight() const { return area_.bottom - area_.top; }
    // The per-device table of tried material set-ups, zeroed at creation.
    uint8_t* ValidationTable() { return validationTable_; }
    // Set when the device was made with a 0 x 0 back buffer; the renderer sizes it before drawing.
    bool NeedsResize() const { return needsResize_ != 0; }
    void SetNeedsResize(bool v) { needsResize_ = v ? 1 : 0; }

    // Resets the device to the window's client size (null or an empty client area: the adapter's display
    // size), falling back to 1280 x 1024 ... 640 x 480. On failure the present parameters and the area are
    // left as they were. Runs on the worker thread (request 3).
    bool ResizeWithFallback(HWND window);

  private:
    IDirect3DDevice9* device_;
    IDirect3DVertexBuffer9* firstBuffer_ = nullptr;
    uint32_t deviceType_;
    D3DPRESENT_PARAMETERS presentParams_;
    uint32_t displayWidth_;
    uint32_t displayHeight_;
    uint32_t adapterIndex_;
    uint32_t multisampleType_;
    RECT area_;
    uint8_t validationTable_[kValidationTableSize];
    uint8_t needsResize_;
};

// The back-buffer sizes tried, in order, when the wanted size cannot be made.
struct FallbackSize {
    uint32_t width, height;
};
inline constexpr FallbackSize kFallbackSizes[4] = {{1280, 1024}, {1024, 768}, {800, 600}, {640, 480}};

} // namespace ZTX
