#pragma once
// The engine, a window with its back buffer and a view for the frame tests.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/back_buffer.h"
#include "engine/render/render_params.h"
#include "engine/render/view_calls.h"

namespace frame_test {

class EngineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { startResult = ZTX::ZXStart(nullptr); }
    void TearDown() override { ZTX::ZXStop(); }
    static inline int32_t startResult = -1;
};

constexpr int kWidth = 160, kHeight = 120;

// A plain window of kWidth x kHeight client pixels with a back buffer and a camera on +z looking at the
// origin, whose view window at the target is 4 x 3 units.
struct Stage {
    Stage() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "FrameTestWindow";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "FrameTestWindow", "frame", WS_POPUP | WS_VISIBLE, 40, 40, kWidth,
                                 kHeight, nullptr, nullptr, wc.hInstance, nullptr);
        int32_t status = -1;
        if (window)
            ZTX::CreateBackBuffer(window, &buffer, &status);
        const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        ZTX::CreateView(eye, target, up, 0, 4.0f, 3.0f, 1.0f, 100.0f, &view);
        params.backBuffer = buffer;
        params.view = view;
        params.readBack = &Stage::Capture;
        params.userData = reinterpret_cast<uintptr_t>(this);
    }
    ~Stage() {
        ZTX::ReleaseView(&view);
        ZTX::ReleaseBackBuffer(&buffer);
        if (window)
            DestroyWindow(window);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Keeps the part's pixels as 0xRRGGBB words.
    static bool Capture(uintptr_t user, ZTX::ReadBackStruct_TYP* rb) {
        auto* s = reinterpret_cast<Stage*>(user);
        const int w = rb->partRect[2] - rb->partRect[0], h = rb->partRect[3] - rb->partRect[1];
        s->width = w;
        s->height = h;
        s->pixels.assign(size_t(w) * h, 0);
        for (int y = 0; y < h; ++y) {
            const auto* row = static_cast<const uint8_t*>(rb->bits) + size_t(rb->partRect[1] + y) * rb->pitch;
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + size_t(rb->partRect[0] + x) * 4;
                s->pixels[size_t(y) * w + x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        }
        ++s->captures;
        return false;
    }
    uint32_t At(int x, int y) const { return pixels.at(size_t(y) * width + x); }

    HWND window = nullptr;
    ZTX::BackBuffer_* buffer = nullptr;
    ZTX::View_* view = nullptr;
    ZTX::RenderParamsStruct_TYP params{};
    std::vector<uint32_t> pixels;
    int width = 0, height = 0, captures = 0;
};

// Channels within max_diff of each other.
inline bool ColorMatch(uint32_t a, uint32_t b, int maxDiff) {
    for (int s = 0; s < 24; s += 8) {
        const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        if (d > maxDiff || d < -maxDiff)
            return false;
    }
    return true;
}

} // namespace frame_test
