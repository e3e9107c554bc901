#pragma once
// Test kit for tests under Wine: a window and a Direct3D 9 device of a given size, drawing a rectangle in a
// pure colour, reading a pixel back, comparing colours with a tolerance, and skipping a test with a reason
// when something it needs is missing.
//
//   wine_kit::Device device(128, 128);
//   WINE_KIT_REQUIRE_DEVICE(device);
//   device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
//   ASSERT_EQ(wine_kit::FillRect(device.get(), 0, 0, 64, 128, D3DCOLOR_XRGB(255, 0, 0)), D3D_OK);
//   EXPECT_PRED3(wine_kit::ColorMatch, wine_kit::ReadPixel(device.get(), 32, 64), D3DCOLOR_XRGB(255, 0, 0),
//   2);

#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <string>

namespace wine_kit {

// A popup window whose client area is width x height, destroyed with the object.
class Window {
  public:
    Window(int width, int height, bool visible = false);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    HWND get() const { return window_; }

  private:
    HWND window_ = nullptr;
};

// A Direct3D 9 device of its own (HAL, software vertex processing, multithreaded, FPU preserved) with a
// windowed X8R8G8B8 back buffer of width x height on a hidden window of that size. It is made through the
// given Direct3D object (for example the engine's) or, without one, through d3d9.dll loaded for it. When it
// cannot be made, get() is null and reason() says which step failed.
class Device {
  public:
    Device(UINT width, UINT height, IDirect3D9* d3d = nullptr);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    IDirect3DDevice9* get() const { return device_; }
    IDirect3DDevice9* operator->() const { return device_; }
    UINT width() const { return width_; }
    UINT height() const { return height_; }
    const std::string& reason() const { return reason_; }
    // The device's capabilities (all zero without a device).
    D3DCAPS9 Caps() const;

  private:
    UINT width_, height_;
    Window window_;
    HMODULE module_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    std::string reason_;
};

// Fills the pixels [x0, x1) x [y0, y1) of render target 0 with one colour: a pre-transformed quad with
// lighting, depth, blending, culling and textures off, inside its own BeginScene / EndScene.
HRESULT FillRect(IDirect3DDevice9* device, int x0, int y0, int x1, int y1, D3DCOLOR color);

// The pixel at (x, y) of render target 0, read through a system-memory copy, as A8R8G8B8 (alpha 0xFF for a
// target without alpha); kNoPixel when it cannot be read.
constexpr D3DCOLOR kNoPixel = 0xDEADBEEFu;
D3DCOLOR ReadPixel(IDirect3DDevice9* device, UINT x, UINT y);

// True when every channel (alpha, red, green, blue) of a and b differs by at most maxDiff.
bool ColorMatch(D3DCOLOR a, D3DCOLOR b, int maxDiff);

} // namespace wine_kit

// Skips the running test, with the reason, when a condition it needs does not hold (a capability, a format).
#define WINE_KIT_REQUIRE(condition, reason)                                                                  \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            GTEST_SKIP() << reason;                                                                          \
    } while (0)

// Skips the running test when the device could not be made, saying why.
#define WINE_KIT_REQUIRE_DEVICE(device) WINE_KIT_REQUIRE((device).get(), "no device: " << (device).reason())
