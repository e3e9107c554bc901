#pragma once
// The engine, a window with its back buffer and a view for the frame tests, and a fixture that places
// objects in front of it and draws them.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/context/engine.h"
#include "engine/frame/frame_renderer.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"
#include "tests/support/engine_env/engine_env.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/render_params.h"
#include "engine/render/view/view_calls.h"
#include "tests/support/wine_kit/wine_kit.h"

namespace frame_test {

using engine_env::EngineEnvironment;

constexpr int kWidth = 160, kHeight = 120;

// A visible window of the Wine test kit, kWidth x kHeight client pixels, with a back buffer and a camera on
// +z looking at the origin, whose view window at the target is 4 x 3 units.
struct Stage {
    Stage() {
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
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Keeps the part's pixels as X8R8G8B8 words with alpha 0xFF.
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
                s->pixels[size_t(y) * w + x] = D3DCOLOR_XRGB(p[2], p[1], p[0]);
            }
        }
        ++s->captures;
        return false;
    }
    uint32_t At(int x, int y) const { return pixels.at(size_t(y) * width + x); }

    wine_kit::Window windowHolder{kWidth, kHeight, true};
    HWND window = windowHolder.get();
    ZTX::BackBuffer_* buffer = nullptr;
    ZTX::View_* view = nullptr;
    ZTX::RenderParamsStruct_TYP params{};
    std::vector<uint32_t> pixels;
    int width = 0, height = 0, captures = 0;
};

using wine_kit::ColorMatch;

// The stage and the objects a test places, released after the test.
class PlacedFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
        ASSERT_NE(stage.buffer, nullptr);
    }
    void TearDown() override {
        for (ZTX::Object_*& o : objects)
            ZTX::ReleaseObject(&o);
        for (ZTX::Model_* m : models)
            m->Release();
    }
    // An object of the model (whose reference the test keeps until its end) at (x, y, z), scaled.
    void Place(ZTX::Model_* model, float x, float y, float z, float scale = 1) {
        ASSERT_NE(model, nullptr);
        models.push_back(model);
        const float m[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, z, 1};
        ZTX::Object_* o = nullptr;
        ASSERT_EQ(ZTX::CreateObject(model, &o, m), S_OK);
        objects.push_back(o);
    }
    // One frame of the objects in the display mode, read back once.
    void Draw(uint32_t mode) {
        stage.params.displayMode = mode;
        stage.captures = 0;
        EXPECT_EQ(ZTX::RenderScene(&stage.params, uint32_t(objects.size()), objects.data(), 0, nullptr),
                  S_OK);
        ASSERT_EQ(stage.captures, 1);
    }

    Stage stage;
    std::vector<ZTX::Model_*> models;
    std::vector<ZTX::Object_*> objects;
};

} // namespace frame_test
