// Back buffers on the engine's device: a window wider than the main back buffer is drawn in two parts, each
// with its own share of the view.
#include <utility>
#include <vector>

#include "engine/render/render_globals.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/device/device.h"
#include "engine/render/render_params.h"
#include "engine/render/view/view_calls.h"
#include "engine/frame/frame_renderer.h"
#include "tests/engine/scene/object/object_space_env.h"
#include "tests/support/wine_kit/wine_kit.h"

using namespace ZTX;
using namespace object_test;

namespace {

// The sides are 4 to 3 like the view's, and the width is twice the 80 pixels given to the main
// device.
constexpr int kWidth = 160, kHeight = 120;

// The left and right samples of each part drawn, as X8R8G8B8.
struct PartSamples {
    std::vector<uint32_t> left, right;
    static uint32_t At(const ReadBackStruct_TYP* rb, int x, int y) {
        // Rows are pitch bytes apart and pixels four. The bytes of a pixel lie in memory as blue,
        // green, red, so p[2] is red. D3DCOLOR_XRGB sets alpha to FF, which is why the expected
        // colours are opaque.
        const auto* p = static_cast<const uint8_t*>(rb->bits) + size_t(y) * rb->pitch + size_t(x) * 4;
        return D3DCOLOR_XRGB(p[2], p[1], p[0]);
    }
    static bool Capture(uintptr_t user, ReadBackStruct_TYP* rb) {
        // The number is the address placed in userData, so the samples object must outlive the
        // RenderScene call.
        auto* s = reinterpret_cast<PartSamples*>(user);
        const int y = (rb->partRect[1] + rb->partRect[3]) / 2;
        // Resizing to the same count on the next call keeps the samples already taken for earlier
        // parts.
        s->left.resize(rb->partCount);
        s->right.resize(rb->partCount);
        if (rb->partIndex < rb->partCount) {
            // In a part 80 pixels wide the samples lie 20 and 60 pixels from its left edge, on the
            // middle row.
            s->left[rb->partIndex] = At(rb, rb->partRect[0] + 20, y);
            s->right[rb->partIndex] = At(rb, rb->partRect[2] - 20, y);
        }
        return false; // read, not presented
    }
};

// The main device sized to a small window for the test, and back to the display afterwards.
class SmallMainBackBuffer {
  public:
    SmallMainBackBuffer(int width, int height) : window_(width, height) {
        RenderGlobals_* context = StartedRenderContext();
        device_ = context ? context->devices.MainDevice() : nullptr;
        if (device_)
            ok_ = SUCCEEDED(context->devices.Devices().RequestResize(device_, window_.get()));
    }
    // This body runs before window_ is destroyed, so the device has left the window by the time
    // the window goes away. Nothing is undone if the resize never succeeded.
    ~SmallMainBackBuffer() {
        if (ok_)
            StartedRenderContext()->devices.Devices().RequestResize(device_, nullptr);
    }
    // ok_ is tested first because device_ may be null. The fixed 80 ties the check to the width
    // that the test passes in.
    bool ok() const { return ok_ && device_->AreaWidth() == 80; }

  private:
    wine_kit::Window window_;
    Device_* device_ = nullptr;
    bool ok_ = false;
};

} // namespace

TEST(BackBufferWine, TwoPartsGetTheirOwnViews) {
    if (EngineEnvironment::startResult != 0)
        GTEST_SKIP() << "engine did not start";
    // Must come before CreateBackBuffer, since the window is divided by the size the main device
    // has at that moment. Declared first, it is also the last to be undone.
    SmallMainBackBuffer small(80, 120);
    ASSERT_TRUE(small.ok());
    wine_kit::Window window(kWidth, kHeight, true);
    BackBuffer_* buffer = nullptr;
    int32_t status = -1;
    ASSERT_EQ(CreateBackBuffer(window.get(), &buffer, &status), S_OK);
    ASSERT_EQ(status, 0);
    // 160 pixels divided by 80 give two parts, the second starting at client column 80.
    ASSERT_EQ(buffer->parts.size(), 2u);
    EXPECT_EQ(buffer->parts[1]->screenRect.left - buffer->parts[0]->screenRect.left, 80);
    EXPECT_EQ(buffer->parts[1]->clientRect.left, 80);
    int32_t w = 0, h = 0;
    EXPECT_EQ(GetBackBufferSize(buffer, &w, &h), S_OK);
    EXPECT_EQ(w, kWidth);
    uint32_t mw = 0, mh = 0;
    EXPECT_EQ(GetMaxBackBufferSize(&mw, &mh), S_OK);
    EXPECT_EQ(mw, 80u);

    // Red on the left half of the view, green on the right; the view is 4 x 3 units at the target.
    Model_* red = MakeLayers({{0, 4, 1, false, 1, 0, 0, -1, 0, 1}});
    Model_* green = MakeLayers({{0, 4, 1, false, 0, 1, 0, 1, 0, 1}});
    ASSERT_TRUE(red && green);
    Object_* objects[2] = {};
    CreateObject(red, &objects[0], nullptr);
    CreateObject(green, &objects[1], nullptr);
    const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    View_* view = nullptr;
    CreateView(eye, target, up, 0, 4.0f, 3.0f, 1.0f, 100.0f, &view);
    PartSamples samples;
    RenderParamsStruct_TYP params{};
    params.backBuffer = buffer;
    params.view = view;
    params.headlight = 1;
    params.readBack = &PartSamples::Capture;
    params.userData = reinterpret_cast<uintptr_t>(&samples);
    EXPECT_EQ(RenderScene(&params, 2, objects, 0, nullptr), S_OK);
    // If the callback never ran, the vectors are still empty and the indexing below would run past
    // them.
    ASSERT_EQ(samples.left.size(), 2u);
    // Both samples of a part must agree. A part that showed the whole view instead of its own half
    // would be red on its left and green on its right.
    EXPECT_PRED3(wine_kit::ColorMatch, samples.left[0], 0xFFFF0000, 3);
    EXPECT_PRED3(wine_kit::ColorMatch, samples.right[0], 0xFFFF0000, 3);
    EXPECT_PRED3(wine_kit::ColorMatch, samples.left[1], 0xFF00FF00, 3);
    EXPECT_PRED3(wine_kit::ColorMatch, samples.right[1], 0xFF00FF00, 3);

    // Taken by reference, so the release works on the array's own pointer and not on a copy of it.
    for (Object_*& o : objects)
        ReleaseObject(&o);
    red->Release();
    green->Release();
    ReleaseView(&view);
    EXPECT_EQ(ReleaseBackBuffer(&buffer), S_OK);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(ReleaseBackBuffer(nullptr), E_INVALIDARG);
}

TEST(BackBufferWine, SizeIsTakenAtCreationAndUpdate) {
    if (EngineEnvironment::startResult != 0)
        GTEST_SKIP() << "engine did not start";
    wine_kit::Window window(kWidth, kHeight, true);
    BackBuffer_* buffer = nullptr;
    ASSERT_EQ(CreateBackBuffer(window.get(), &buffer, nullptr), S_OK);
    ASSERT_EQ(buffer->parts.size(), 1u);
    // Read only before Update; afterwards parts[0] is fetched again, because this pointer may no
    // longer be valid.
    const BackBufferPart_* part = buffer->parts[0];
    EXPECT_EQ(part->clientRect.left, 0);
    EXPECT_EQ(part->clientRect.right, kWidth);
    EXPECT_EQ(part->viewport.Width, DWORD(kWidth));
    // Resizing the window alone does not change the stored size. The client area becomes exactly
    // 100 x 50, which shows that the window has no frame.
    SetWindowPos(window.get(), nullptr, 0, 0, 100, 50, SWP_NOMOVE | SWP_NOZORDER);
    int32_t w = 0, h = 0;
    GetBackBufferSize(buffer, &w, &h);
    EXPECT_EQ(w, kWidth); // the old size until Update
    buffer->Update();
    GetBackBufferSize(buffer, &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    ASSERT_EQ(buffer->parts.size(), 1u);
    EXPECT_EQ(buffer->parts[0]->Width(), 100);
    // A window that no longer exists has no client rectangle.
    HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The handle value is kept after the window is gone, which gives a non-null handle that names
    // no window.
    DestroyWindow(gone);
    BackBuffer_* none = nullptr;
    int32_t status = 0;
    EXPECT_EQ(CreateBackBuffer(gone, &none, &status), E_FAIL);
    // The status carries a reason of its own next to the general E_FAIL.
    EXPECT_EQ(status, -8);
    EXPECT_EQ(none, nullptr);
    ReleaseBackBuffer(&buffer);
}

TEST(BackBufferWine, ViewCalls) {
    if (EngineEnvironment::startResult != 0)
        GTEST_SKIP() << "engine did not start";
    View_* view = nullptr;
    EXPECT_EQ(CreateView(nullptr, nullptr, nullptr, 1, 4, 2, 1, 50, nullptr), E_INVALIDARG);
    ASSERT_EQ(CreateView(nullptr, nullptr, nullptr, 1, 4, 2, 1, 50, &view), S_OK);
    ViewDescStruct_TYP d;
    ASSERT_EQ(GetViewDesc(view, &d), S_OK);
    // Vectors not given are zero; both windows are filled alike.
    EXPECT_EQ(d.eye[0], 0.0f);
    EXPECT_EQ(d.up[2], 0.0f);
    // The window is centred: a width of 4 gives left -2, and a height of 2 gives top 1 and bottom
    // -1.
    EXPECT_EQ(d.left, -2.0f);
    EXPECT_EQ(d.copyTop, 1.0f);
    EXPECT_EQ(d.bottom, -1.0f);
    EXPECT_EQ(d.autoNearFar, 0);
    EXPECT_EQ(SetViewDesc(view, nullptr), E_INVALIDARG);
    EXPECT_EQ(GetViewDesc(nullptr, &d), E_INVALIDARG);
    View_* copy = nullptr;
    EXPECT_EQ(CreateViewFromDesc(nullptr, &copy), E_INVALIDARG);
    ASSERT_EQ(CreateViewFromDesc(&d, &copy), S_OK);
    float m[16];
    EXPECT_EQ(GetViewProjectionMatrix(copy, nullptr), E_INVALIDARG);
    // A perspective view whose eye is its target has no projection; the call passes the failure on.
    d.orthographic = 0;
    // Eye and target are both zero here because neither was given, so there is no direction to
    // look in. Only the copy is changed; view is still used below.
    SetViewDesc(copy, &d);
    EXPECT_EQ(GetViewProjectionMatrix(copy, m), E_FAIL);
    EXPECT_EQ(GetInverseViewProjectionMatrix(copy, m), E_FAIL);

    // The aspect of a back buffer; an empty side gives 0 and E_FAIL rather than infinity.
    for (const auto& size : {std::pair{160, 120}, std::pair{0, 120}, std::pair{160, 0}}) {
        wine_kit::Window window(size.first, size.second, true);
        BackBuffer_* buffer = nullptr;
        ASSERT_EQ(CreateBackBuffer(window.get(), &buffer, nullptr), S_OK);
        // Starting at -1 shows that the failing call really writes 0.
        float out = -1;
        const HRESULT hr = ScaleByBackBufferAspect(view, buffer, 4.0f, &out);
        if (size.first && size.second) {
            EXPECT_EQ(hr, S_OK);
            // The value is multiplied by height over width: 4 * 120 / 160 = 3.
            EXPECT_FLOAT_EQ(out, 3.0f);
        } else {
            EXPECT_EQ(hr, E_FAIL) << size.first << "x" << size.second;
            EXPECT_EQ(out, 0.0f);
        }
        EXPECT_EQ(ScaleByBackBufferAspect(nullptr, buffer, 4.0f, &out), E_INVALIDARG);
        // Released within the loop, while the window it was made for still exists.
        ReleaseBackBuffer(&buffer);
    }
    ReleaseView(&view);
    ReleaseView(&copy);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(ReleaseView(nullptr), E_INVALIDARG);
}
