/*
 * Holds one Direct3D interface together with the parameters and back-buffer area it was last sized
 * with. A resize tries the wanted size and then the fallback sizes, and stores the new area only
 * after a reset succeeded. Releasing the interface is a separate step from destroying the record,
 * so a record can outlive its interface with a null pointer.
 */
#include "engine/render/device/device.h"

#include <cstring>

namespace ZTX {

Device_::Device_(IDirect3DDevice9* device, uint32_t deviceType, const D3DPRESENT_PARAMETERS& presentParams,
                 uint32_t displayWidth, uint32_t displayHeight, uint32_t adapterIndex,
                 uint32_t multisampleType, const RECT& area)
    : device_(device), deviceType_(deviceType), presentParams_(presentParams), displayWidth_(displayWidth),
      displayHeight_(displayHeight), adapterIndex_(adapterIndex), multisampleType_(multisampleType),
      area_(area) {
    std::memset(validationTable_, 0, sizeof validationTable_);
    needsResize_ = (presentParams_.BackBufferWidth == 0 || presentParams_.BackBufferHeight == 0) ? 1 : 0;
}

Device_::~Device_() = default;

namespace {
constexpr UINT kFirstBufferBytes = 64;
} // namespace

// Does nothing while a buffer exists. A failed creation leaves the pointer null, so a later call
// tries again.
void Device_::PlaceFirstBuffer() {
    if (device_ == nullptr || firstBuffer_ != nullptr)
        return;
    if (FAILED(device_->CreateVertexBuffer(kFirstBufferBytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                           &firstBuffer_, nullptr))) {
        firstBuffer_ = nullptr;
        return;
    }
    if (firstBuffer_ != nullptr)
        firstBuffer_->PreLoad();
}

void Device_::ReleaseInterface() {
    if (firstBuffer_ != nullptr)
        firstBuffer_->Release();
    // Both pointers are cleared after their release, so a second call releases nothing twice.
    firstBuffer_ = nullptr;
    if (device_ != nullptr)
        device_->Release();
    device_ = nullptr;
}

bool Device_::ResizeWithFallback(HWND window) {
    if (device_ == nullptr)
        return false;
    uint32_t width = displayWidth_;
    uint32_t height = displayHeight_;
    RECT client;
    if (window != NULL && GetClientRect(window, &client)) {
        POINT tl = {client.left, client.top};
        POINT br = {client.right, client.bottom};
        ClientToScreen(window, &tl);
        ClientToScreen(window, &br);
        // An empty client area (a minimised window) would mean "the device window's size" to Reset and an
        // empty back-buffer area to the part split: keep the display size then.
        if (br.x > tl.x && br.y > tl.y) {
            width = static_cast<uint32_t>(br.x - tl.x);
            height = static_cast<uint32_t>(br.y - tl.y);
        }
    }
    const D3DPRESENT_PARAMETERS before = presentParams_;
    auto tryReset = [&](uint32_t w, uint32_t h) {
        // Reset can write changed sizes back into the structure it is given, so each attempt
        // starts again from the saved copy.
        presentParams_ = before;
        presentParams_.BackBufferWidth = w;
        presentParams_.BackBufferHeight = h;
        return SUCCEEDED(device_->Reset(&presentParams_));
    };
    bool done = tryReset(width, height);
    // If a 1920 x 1080 client area is refused, 1280 x 1024 is tried next; should that succeed, the
    // area becomes (0, 0, 1280, 1024).
    for (size_t i = 0; !done && i < sizeof kFallbackSizes / sizeof kFallbackSizes[0]; ++i) {
        width = kFallbackSizes[i].width;
        height = kFallbackSizes[i].height;
        done = tryReset(width, height);
    }
    if (!done) {
        presentParams_ = before;
        return false;
    }
    area_.left = 0;
    area_.top = 0;
    area_.right = static_cast<LONG>(width);
    area_.bottom = static_cast<LONG>(height);
    return true;
}

} // namespace ZTX
