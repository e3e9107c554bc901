#pragma once
// A visible window of the given size with a back buffer of one part, for the frame benchmarks under Wine, a
// benchmark run in one between the engine's start and stop, and the wait for the device to finish what it was
// given.

#include <windows.h>
#include <d3d9.h>

#include <chrono>
#include <cstdio>

#include "engine/context/engine.h"
#include "engine/render/device/device.h"
#include "engine/render/view/back_buffer.h"

namespace bench {

inline LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

struct BenchWindow {
    BenchWindow(int width, int height) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "BenchWindow";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "BenchWindow", "bench", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                 nullptr, nullptr, wc.hInstance, nullptr);
        int32_t status = -1;
        if (window && ZTX::CreateBackBuffer(window, &buffer, &status) == S_OK && buffer->parts.size() == 1)
            device = buffer->parts[0]->device->D3DDevice();
    }
    ~BenchWindow() {
        ZTX::ReleaseBackBuffer(&buffer);
        if (window)
            DestroyWindow(window);
    }
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    HWND window = nullptr;
    ZTX::BackBuffer_* buffer = nullptr;
    IDirect3DDevice9* device = nullptr; // null when the back buffer could not be made
};

// Starts the engine, runs the benchmark in a window of the size and stops the engine: the benchmark's exit
// code, 2 when the engine or the window's back buffer cannot be set up.
inline int RunInWindow(int width, int height, int (*benchmark)(BenchWindow&)) {
    if (ZTX::ZXStart(nullptr) != 0) {
        std::fprintf(stderr, "engine did not start\n");
        return 2;
    }
    int code = 2;
    {
        BenchWindow w(width, height);
        if (w.device)
            code = benchmark(w);
        else
            std::fprintf(stderr, "no back buffer\n");
    }
    ZTX::ZXStop();
    return code;
}

// Waits until the device (when there is one) has finished everything submitted.
inline void Finish(IDirect3DDevice9* d) {
    IDirect3DQuery9* q = nullptr;
    if (!d || FAILED(d->CreateQuery(D3DQUERYTYPE_EVENT, &q)) || !q)
        return;
    q->Issue(D3DISSUE_END);
    while (q->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
    }
    q->Release();
}

inline double SecondsSince(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

} // namespace bench
