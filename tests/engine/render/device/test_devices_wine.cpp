// Real devices: creation on the device-reset thread, drawing from the calling thread, reset and resize
// requests (also under the engine lock), and the stop.
#include <gtest/gtest.h>

#include <windows.h>
#include <d3d9.h>

#include <atomic>
#include <thread>

#include "engine/context/all_globals.h"
#include "engine/context/engine.h"
#include "engine/render/device/all_devices.h"
#include "tests/support/wine_kit/wine_kit.h"

using namespace ZTX;

namespace {

// Clears the back buffer to a colour and tells whether its centre reads back as that colour.
bool ClearsTo(IDirect3DDevice9* dev, D3DCOLOR colour) {
    if (FAILED(dev->Clear(0, NULL, D3DCLEAR_TARGET, colour, 1.0f, 0)))
        return false;
    D3DSURFACE_DESC desc{};
    IDirect3DSurface9* target = nullptr;
    if (FAILED(dev->GetRenderTarget(0, &target)))
        return false;
    target->GetDesc(&desc);
    // GetRenderTarget added a reference. Holding on to it would make a later device reset fail, so
    // it is dropped as soon as the size is known.
    target->Release();
    // The alpha of the expected colour is forced to opaque because the back buffer format may
    // carry none; the 2 is the tolerance for the comparison.
    return wine_kit::ColorMatch(wine_kit::ReadPixel(dev, desc.Width / 2, desc.Height / 2),
                                colour | 0xFF000000u, 2);
}

TEST(RealDevices, OneDeviceIsMadeOnTheWorkerAndDrawsHere) {
    HANDLE thread = NULL;
    {
        // Null settings are a valid argument and must still give a working manager.
        AllDevices_ m(nullptr);
        ASSERT_TRUE(m.ok()) << m.code();
        ASSERT_GE(m.Devices().Count(), 1u);
        Device_* d = m.MainDevice();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->D3DDevice(), nullptr);
        EXPECT_GT(m.MainWidth(), 0);
        EXPECT_GT(m.MaxTextureWidth(), 0u);
        EXPECT_GT(m.MaxTextureBlendStages(), 0u);
        EXPECT_EQ(d->AreaWidth(), m.MainWidth());

        D3DDEVICE_CREATION_PARAMETERS cp;
        ASSERT_EQ(d->D3DDevice()->GetCreationParameters(&cp), D3D_OK);
        EXPECT_TRUE(cp.BehaviorFlags & D3DCREATE_MULTITHREADED);
        EXPECT_TRUE(cp.BehaviorFlags & D3DCREATE_FPU_PRESERVE);
        // The real runtime reports the focus window it was given, which confirms that the worker's
        // hidden window arrived there.
        EXPECT_EQ(cp.hFocusWindow, m.Devices().DeviceWindow());

        EXPECT_TRUE(ClearsTo(d->D3DDevice(), 0xFF20C040));

        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), m.Devices().ThreadHandle(), GetCurrentProcess(),
                                    &thread, 0, FALSE, DUPLICATE_SAME_ACCESS));
    }
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
}

// The plain reset comes first, at an unchanged size, so a failure there isn't mistaken for a
// resize problem.
TEST(RealDevices, ResetAndResizeRequestsWork) {
    AllDevices_ m(nullptr);
    ASSERT_TRUE(m.ok());
    Device_* d = m.MainDevice();
    EXPECT_EQ(m.Devices().RequestReset(d), D3D_OK);
    wine_kit::Window target(320, 240, true);
    HWND window = target.get();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(m.Devices().RequestResize(d, window), S_OK);
    EXPECT_EQ(d->AreaWidth(), 320);
    EXPECT_EQ(d->AreaHeight(), 240);
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(d->D3DDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DSURFACE_DESC desc;
    bb->GetDesc(&desc);
    // Must be released before the next resize: Direct3D 9 refuses a reset while a back buffer
    // reference is held.
    bb->Release();
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 240u);
    EXPECT_TRUE(ClearsTo(d->D3DDevice(), 0xFFC02040));
    // The window is passed as an override because the device's own window is the hidden one.
    EXPECT_EQ(d->D3DDevice()->Present(NULL, NULL, window, NULL), D3D_OK);
    // Back to the display size.
    EXPECT_EQ(m.Devices().RequestResize(d, NULL), S_OK);
    EXPECT_EQ(static_cast<uint32_t>(d->AreaWidth()), d->DisplayWidth());
}

// Requests are carried out on the device thread while the caller waits. If that thread needed the
// engine lock held here, both would wait forever, and this test detects that.
TEST(RealDevices, EngineStartEmbedsTheManagerAndRequestsWorkUnderTheEngineLock) {
    ASSERT_EQ(ZXStart(nullptr), 0);
    AllGlobals_* ctx = CurrentContext();
    ASSERT_NE(ctx, nullptr);
    Device_* d = ctx->devices.MainDevice();
    ASSERT_NE(d, nullptr);
    std::atomic<bool> done{false};
    // E_PENDING marks a request that never ran, so it can't pass for a success.
    HRESULT reset = E_PENDING, resize = E_PENDING;
    std::thread t([&] {
        EngineLockGuard outer;
        EngineLockGuard inner; // entered twice, as during a frame that makes an impostor
        reset = ctx->devices.Devices().RequestReset(d);
        resize = ctx->devices.Devices().RequestResize(d, NULL);
        done = true;
    });
    // Polls for at most 2000 x 10 ms, about 20 seconds, instead of blocking without limit.
    for (int i = 0; i < 2000 && !done; ++i)
        Sleep(10);
    // Checked before the join, which would never return for a stuck thread.
    ASSERT_TRUE(done) << "hand-over under the engine lock did not return";
    t.join();
    EXPECT_EQ(reset, D3D_OK);
    EXPECT_EQ(resize, S_OK);
    HANDLE thread = NULL;
    // Duplicated before ZXStop, while the context can still supply the handle.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), ctx->devices.Devices().ThreadHandle(),
                                GetCurrentProcess(), &thread, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(ZXStop(), 0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
}

} // namespace
