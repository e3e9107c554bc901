// Real devices: creation on the device-reset thread, drawing from the calling thread, reset and resize
// requests (also under the engine lock), and the stop.
#include <gtest/gtest.h>

#include <windows.h>
#include <d3d9.h>

#include <atomic>
#include <thread>

#include "engine/core/all_globals.h"
#include "engine/core/engine.h"
#include "engine/render/all_devices.h"

using namespace ZTX;

namespace {

// The popup style has no border or caption, so the client area is exactly w by h, which the resize
// test relies on. A repeated registration of the class would fail without harm, since the class
// from the first call remains. The caller destroys the window.
HWND MakeWindow(int w, int h) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "RealDeviceTestWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, NULL, NULL,
                           wc.hInstance, NULL);
}

// Clears the back buffer to a colour and reads the pixel at its centre back.
DWORD ClearAndReadCentre(IDirect3DDevice9* dev, D3DCOLOR colour) {
    // Read as a colour, 0xDEAD has red 0, green 0xDE and blue 0xAD, far from the colours the tests
    // clear to, so a failure at any step fails the comparison.
    if (FAILED(dev->Clear(0, NULL, D3DCLEAR_TARGET, colour, 1.0f, 0)))
        return 0xDEAD;
    IDirect3DSurface9* bb = nullptr;
    if (FAILED(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb)))
        return 0xDEAD;
    D3DSURFACE_DESC desc;
    bb->GetDesc(&desc);
    D3DLOCKED_RECT lr;
    DWORD px = 0xDEAD;
    if (SUCCEEDED(bb->LockRect(&lr, NULL, D3DLOCK_READONLY))) {
        // Pitch is the byte length of a row and can exceed width times 4, so the row is found in
        // bytes and the column in 32-bit pixels. A 320 by 240 buffer is read at row 120, column
        // 160. The mask drops the top byte, which is not part of the colour.
        const BYTE* row = static_cast<const BYTE*>(lr.pBits) + lr.Pitch * (desc.Height / 2);
        px = reinterpret_cast<const DWORD*>(row)[desc.Width / 2] & 0x00FFFFFF;
        bb->UnlockRect();
    }
    // Direct3D 9 refuses to reset a device while a reference to its back buffer is held.
    bb->Release();
    return px;
}

// Allows a difference of 2 per colour channel and ignores the top byte. 0x20C040 and 0x21BF42
// match, while 0x23C040 is 3 off in red and does not. The casts to int keep a negative difference
// from wrapping.
bool Near(DWORD a, DWORD b) {
    for (int s = 0; s < 24; s += 8) {
        int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
        if (d < -2 || d > 2)
            return false;
    }
    return true;
}

TEST(RealDevices, OneDeviceIsMadeOnTheWorkerAndDrawsHere) {
    // Declared outside the block because it is used after the manager has been destroyed.
    HANDLE thread = NULL;
    {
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
        // The device is created on one thread and used from another, which needs the multithreaded
        // flag. Without the other flag Direct3D 9 may lower the floating point precision of the
        // calling thread.
        EXPECT_TRUE(cp.BehaviorFlags & D3DCREATE_MULTITHREADED);
        EXPECT_TRUE(cp.BehaviorFlags & D3DCREATE_FPU_PRESERVE);
        EXPECT_EQ(cp.hFocusWindow, m.Devices().DeviceWindow());

        EXPECT_TRUE(Near(ClearAndReadCentre(d->D3DDevice(), 0xFF20C040), 0x20C040));

        // The duplicate stays valid whatever happens to the manager's own handle.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), m.Devices().ThreadHandle(), GetCurrentProcess(),
                                    &thread, 0, FALSE, DUPLICATE_SAME_ACCESS));
    }
    // A timeout of 0 does not wait, so the thread must have ended by the time the destructor
    // returned.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
}

TEST(RealDevices, ResetAndResizeRequestsWork) {
    AllDevices_ m(nullptr);
    ASSERT_TRUE(m.ok());
    Device_* d = m.MainDevice();
    EXPECT_EQ(m.Devices().RequestReset(d), D3D_OK);
    HWND window = MakeWindow(320, 240);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(m.Devices().RequestResize(d, window), S_OK);
    EXPECT_EQ(d->AreaWidth(), 320);
    EXPECT_EQ(d->AreaHeight(), 240);
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(d->D3DDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DSURFACE_DESC desc;
    bb->GetDesc(&desc);
    bb->Release();
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 240u);
    EXPECT_TRUE(Near(ClearAndReadCentre(d->D3DDevice(), 0xFFC02040), 0xC02040));
    EXPECT_EQ(d->D3DDevice()->Present(NULL, NULL, window, NULL), D3D_OK);
    // Back to the display size.
    EXPECT_EQ(m.Devices().RequestResize(d, NULL), S_OK);
    EXPECT_EQ(static_cast<uint32_t>(d->AreaWidth()), d->DisplayWidth());
    DestroyWindow(window);
}

TEST(RealDevices, EngineStartEmbedsTheManagerAndRequestsWorkUnderTheEngineLock) {
    ASSERT_EQ(ZXStart(nullptr), 0);
    AllGlobals_* ctx = CurrentContext();
    ASSERT_NE(ctx, nullptr);
    Device_* d = ctx->devices.MainDevice();
    ASSERT_NE(d, nullptr);
    // Atomic because the main thread polls it while the other runs. The two results are plain
    // variables, read only after join.
    std::atomic<bool> done{false};
    HRESULT reset = E_PENDING, resize = E_PENDING;
    std::thread t([&] {
        EngineLockGuard outer;
        EngineLockGuard inner; // entered twice, as during a frame that makes an impostor
        reset = ctx->devices.Devices().RequestReset(d);
        resize = ctx->devices.Devices().RequestResize(d, NULL);
        done = true;
    });
    // Waits at most 2000 times 10 ms, about 20 seconds, so a deadlock between the lock and the
    // device thread is reported instead of hanging the run.
    for (int i = 0; i < 2000 && !done; ++i)
        Sleep(10);
    ASSERT_TRUE(done) << "hand-over under the engine lock did not return";
    t.join();
    EXPECT_EQ(reset, D3D_OK);
    EXPECT_EQ(resize, S_OK);
    HANDLE thread = NULL;
    // Taken before ZXStop, after which ctx must no longer be used.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), ctx->devices.Devices().ThreadHandle(),
                                GetCurrentProcess(), &thread, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(ZXStop(), 0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
}

} // namespace
