// Direct3D 9 works under Wine: a device on a window of our own, cleared to pure red and read back.
#include <windows.h>
#include <d3d9.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT);

constexpr UINT kWidth = 256;
constexpr UINT kHeight = 192;

template <class T> void release(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

bool colorMatch(D3DCOLOR a, D3DCOLOR b, int maxDiff) {
    for (int shift = 0; shift <= 16; shift += 8) {
        int ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        if (std::abs(ca - cb) > maxDiff)
            return false;
    }
    return true;
}

class D3d9Smoke : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "vi_d3d9_smoke";
        RegisterClassA(&wc);
        RECT r = {0, 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        window_ =
            CreateWindowExA(0, wc.lpszClassName, "d3d9 smoke", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                            r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(nullptr, window_);

        module_ = LoadLibraryA("d3d9.dll");
        ASSERT_NE(nullptr, module_);
        auto create = reinterpret_cast<Direct3DCreate9Fn>(
            reinterpret_cast<void*>(GetProcAddress(module_, "Direct3DCreate9")));
        ASSERT_NE(nullptr, create);
        d3d_ = create(D3D_SDK_VERSION);
        ASSERT_NE(nullptr, d3d_);

        D3DPRESENT_PARAMETERS pp = {};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.hDeviceWindow = window_;
        HRESULT hr =
            d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &device_);
        ASSERT_EQ(D3D_OK, hr);
        ASSERT_NE(nullptr, device_);
    }

    void TearDown() override {
        release(device_);
        release(d3d_);
        if (module_)
            FreeLibrary(module_);
        if (window_)
            DestroyWindow(window_);
    }

    // Reads the back buffer through a system-memory surface and returns the pixel at (x, y).
    D3DCOLOR readBackBuffer(UINT x, UINT y) {
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        D3DCOLOR pixel = 0xdeadbeef;
        if (SUCCEEDED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) &&
            SUCCEEDED(device_->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8,
                                                           D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
            SUCCEEDED(device_->GetRenderTargetData(back, copy))) {
            D3DLOCKED_RECT lr;
            if (SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
                pixel = static_cast<const D3DCOLOR*>(lr.pBits)[y * (lr.Pitch / 4) + x];
                copy->UnlockRect();
            }
        }
        release(copy);
        release(back);
        return pixel;
    }

    HWND window_ = nullptr;
    HMODULE module_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

TEST_F(D3d9Smoke, ClearToRedReadsBackRed) {
    ASSERT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0));
    D3DCOLOR got = readBackBuffer(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(colorMatch(D3DCOLOR_XRGB(255, 0, 0), got, 2)) << std::hex << got;
    EXPECT_EQ(D3D_OK, device_->Present(nullptr, nullptr, nullptr, nullptr));
}

} // namespace
