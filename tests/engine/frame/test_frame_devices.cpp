// The frame's device protocol with a fault-injecting fake device in the back buffer's part: lost devices,
// resets that need the part's resources released first, failed resets.
#include <d3dx9.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/render/device/device.h"
#include "engine/render/view/view.h"
#include "engine/frame/frame_renderer.h"
#include "engine/scene/light/light.h"
#include "frame_env.h"
#include "tests/engine/render/device/fake_direct3d.h"

using namespace ZTX;
using namespace frame_test;

namespace {

// Accepts every drawing call and counts the ones a frame is made of.
class RecordingDevice : public fake::FakeDevice {
  public:
    HRESULT STDMETHODCALLTYPE BeginScene() override {
        ++scenes;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE EndScene() override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override {
        ++clears;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
        ++presents;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9*) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override {
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override {
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetLight(DWORD i, const D3DLIGHT9* l) override {
        lights.emplace_back(i, *l);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD i, WINBOOL on) override {
        (on ? enabled : disabled).insert(i);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD, const float*) override { return D3D_OK; }

    int scenes = 0, clears = 0, presents = 0;
    std::vector<std::pair<DWORD, D3DLIGHT9>> lights;
    std::set<DWORD> enabled, disabled; // light indices switched on and off
};

class FrameDevices : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
        ASSERT_NE(stage.buffer, nullptr);
        ASSERT_EQ(stage.buffer->parts.size(), 1u);
        part = stage.buffer->parts[0];
        real = part->device;
        D3DPRESENT_PARAMETERS pp = real->PresentParams();
        fakeDevice.AddRef(); // the Device_ record takes one reference, which it never releases
        device = std::make_unique<Device_>(&fakeDevice, D3DDEVTYPE_HAL, pp, 640, 480, 0, 0,
                                           real->BackBufferArea());
        part->device = device.get();
        stage.params.readBack = nullptr;
        stage.params.noPresent = 0;
    }
    void TearDown() override {
        if (part)
            part->device = real;
        if (part && part->texture) {
            part->texture->Release();
            part->texture = nullptr;
        }
    }
    // A default-pool texture on the real device standing for the part's mirror picture.
    void GivePartATexture() {
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(D3DXCreateTexture(real->D3DDevice(), 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &t),
                  S_OK);
        part->texture = t;
    }

    Stage stage;
    BackBufferPart_* part = nullptr;
    Device_* real = nullptr;
    RecordingDevice fakeDevice;
    std::unique_ptr<Device_> device;
};

} // namespace

TEST_F(FrameDevices, DrawnDeviceClearsAndPresentsThePart) {
    // Counts without arrays are nothing to draw.
    EXPECT_EQ(RenderScene(&stage.params, 4, nullptr, 3, nullptr), S_OK);
    EXPECT_EQ(fakeDevice.scenes, 1);
    fakeDevice.scenes = fakeDevice.clears = fakeDevice.presents = 0;
    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(fakeDevice.scenes, 1);
    EXPECT_GE(fakeDevice.clears, 1);
    EXPECT_EQ(fakeDevice.presents, 1);
    EXPECT_EQ(part->busy, 0);
    stage.params.noPresent = 1;
    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(fakeDevice.scenes, 2);
    EXPECT_EQ(fakeDevice.presents, 1);
}

// Lost: skipped quietly. Not reset: reset (which the device refuses while the part's texture lives, so
// the frame must let it go first), then drawn in the same call; the next frame draws as usual.
TEST_F(FrameDevices, LostDeviceIsSkippedThenResetAndDrawn) {
    GivePartATexture();
    fakeDevice.resetPolicy = [this](const D3DPRESENT_PARAMETERS&) {
        return part->texture ? D3DERR_INVALIDCALL : D3D_OK;
    };
    fakeDevice.cooperative = D3DERR_DEVICELOST;
    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(fakeDevice.scenes, 0);
    EXPECT_TRUE(fakeDevice.resets.empty());
    EXPECT_EQ(part->busy, 0);

    fakeDevice.cooperative = D3DERR_DEVICENOTRESET;
    fakeDevice.onReset = [this] { fakeDevice.cooperative = D3D_OK; };
    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), S_OK);
    ASSERT_EQ(fakeDevice.resets.size(), 1u);
    EXPECT_EQ(part->texture, nullptr);
    EXPECT_EQ(fakeDevice.scenes, 1);
    EXPECT_EQ(fakeDevice.presents, 1);
    EXPECT_NE(fakeDevice.resets[0].threadId, GetCurrentThreadId()); // on the device-reset thread

    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(fakeDevice.resets.size(), 1u);
    EXPECT_EQ(fakeDevice.scenes, 2);
}

// A reset that fails is reported and the part is not drawn; each call asks once, it does not loop.
TEST_F(FrameDevices, FailedResetIsReportedOncePerFrame) {
    fakeDevice.cooperative = D3DERR_DEVICENOTRESET;
    fakeDevice.resetPolicy = [](const D3DPRESENT_PARAMETERS&) { return D3DERR_DEVICELOST; };
    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), E_FAIL);
    EXPECT_EQ(fakeDevice.resets.size(), 1u);
    EXPECT_EQ(fakeDevice.scenes, 0);
    EXPECT_EQ(part->busy, 0);
    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), E_FAIL);
    EXPECT_EQ(fakeDevice.resets.size(), 2u);
    EXPECT_EQ(fakeDevice.scenes, 0);
}

// A device that still needs its size is sized to the window first (after the part's texture went, which
// would stop it); that call draws nothing and fails, the next one draws.
TEST_F(FrameDevices, DeviceIsSizedBeforeItIsDrawn) {
    GivePartATexture();
    fakeDevice.resetPolicy = [this](const D3DPRESENT_PARAMETERS&) {
        return part->texture ? D3DERR_INVALIDCALL : D3D_OK;
    };
    device->SetNeedsResize(true);
    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), E_FAIL);
    ASSERT_EQ(fakeDevice.resets.size(), 1u);
    EXPECT_EQ(fakeDevice.resets[0].pp.BackBufferWidth, UINT(kWidth));
    EXPECT_EQ(fakeDevice.resets[0].pp.BackBufferHeight, UINT(kHeight));
    EXPECT_FALSE(device->NeedsResize());
    EXPECT_EQ(fakeDevice.scenes, 0);
    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(fakeDevice.scenes, 1);
    EXPECT_EQ(fakeDevice.resets.size(), 1u);
}

// Every device that still needs its size is sized in the same frame. Stopping at the first request that
// succeeds would leave the second device with its need cleared and its old size for good: nothing would ask
// for it again.
TEST_F(FrameDevices, EveryDeviceThatNeedsItsSizeIsSized) {
    RecordingDevice secondFake;
    secondFake.AddRef();
    Device_ second(&secondFake, D3DDEVTYPE_HAL, device->PresentParams(), 640, 480, 0, 0,
                   real->BackBufferArea());
    BackBufferPart_* extra = new BackBufferPart_(&second, part->deviceRect, stage.buffer, 0, 0);
    stage.buffer->parts.push_back(extra);
    device->SetNeedsResize(true);
    second.SetNeedsResize(true);
    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), E_FAIL);
    stage.buffer->parts.pop_back();
    delete extra;
    ASSERT_EQ(fakeDevice.resets.size(), 1u);
    ASSERT_EQ(secondFake.resets.size(), 1u) << "the second device was not sized";
    EXPECT_EQ(secondFake.resets[0].pp.BackBufferWidth, UINT(kWidth));
    EXPECT_FALSE(device->NeedsResize());
    EXPECT_FALSE(second.NeedsResize());
    EXPECT_EQ(fakeDevice.scenes + secondFake.scenes, 0);
}

// A view with automatic near and far keeps its own near and far through a frame that draws no part (here a
// lost device). Put to 0.01 and 1000 instead, those would be the values the next fit saves and puts back:
// the caller's near and far would be lost for every later frame, and for the view once automatic fitting is
// off again (as after the reflection passes, which switch it on for their group passes).
TEST_F(FrameDevices, NearAndFarOfAViewSurviveAFrameThatDrawsNothing) {
    ViewDescStruct_TYP d;
    stage.view->GetDesc(&d);
    d.autoNearFar = 1;
    stage.view->SetDesc(d);
    stage.view->SetNearFar(2.0f, 50.0f);
    fakeDevice.cooperative = D3DERR_DEVICELOST;
    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(fakeDevice.scenes, 0);
    float n = 0, f = 0;
    stage.view->GetNearFar(&n, &f);
    EXPECT_EQ(n, 2.0f);
    EXPECT_EQ(f, 50.0f);
    // The next frame that draws fits and then puts back the caller's values, not a fallback.
    fakeDevice.cooperative = D3D_OK;
    EXPECT_EQ(RenderScene(&stage.params, 0, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(fakeDevice.scenes, 1);
    stage.view->GetNearFar(&n, &f);
    EXPECT_EQ(n, 2.0f);
    EXPECT_EQ(f, 50.0f);
}

// A read-back callback needs a device without multisampling: the frame resets it first.
TEST_F(FrameDevices, ReadBackResetsAMultisampledDevice) {
    device->PresentParams().MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    stage.params.readBack = [](uintptr_t, ReadBackStruct_TYP*) { return true; };
    RenderScene(&stage.params, 0, nullptr, 0, nullptr);
    ASSERT_EQ(fakeDevice.resets.size(), 1u);
    EXPECT_EQ(fakeDevice.resets[0].pp.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_NE(fakeDevice.resets[0].pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, 0u);
}

// Lights take device slots in order; a later frame with fewer lights switches the surplus off; the headlight
// of a frame without lights stays on after it. Mode 3 takes the first light for the shadow and lights with
// the headlight only.
TEST_F(FrameDevices, DeviceLightsFollowTheCall) {
    Light_* lights[3] = {};
    for (Light_*& l : lights) {
        LightDescStruct_TYP desc;
        SetLightDescDefaults(&desc);
        ASSERT_EQ(CreateLight(&desc, &l), S_OK);
    }
    auto frame = [&](uint32_t count, Light_** list) {
        fakeDevice.lights.clear();
        fakeDevice.enabled.clear();
        fakeDevice.disabled.clear();
        RenderScene(&stage.params, 0, nullptr, count, list);
    };
    frame(3, lights);
    EXPECT_EQ(stage.params.lightsUsed, 3u);
    EXPECT_EQ(lights[2]->deviceLightIndex, 2u);
    EXPECT_EQ(fakeDevice.lights.size(), 3u);
    EXPECT_EQ(fakeDevice.enabled, (std::set<DWORD>{0, 1, 2}));
    frame(1, lights);
    EXPECT_EQ(stage.params.lightsUsed, 1u);
    EXPECT_EQ(fakeDevice.disabled, (std::set<DWORD>{0, 1, 2})); // 1 and 2 as surplus, 0 after the objects
    stage.params.headlight = 1;
    frame(0, nullptr);
    EXPECT_EQ(stage.params.lightsUsed, 1u);
    EXPECT_EQ(fakeDevice.enabled, (std::set<DWORD>{0}));
    EXPECT_TRUE(fakeDevice.disabled.empty());
    stage.params.headlight = 0;
    frame(0, nullptr);
    EXPECT_EQ(stage.params.lightsUsed, 0u);
    EXPECT_TRUE(fakeDevice.lights.empty());
    EXPECT_EQ(fakeDevice.disabled, (std::set<DWORD>{0})); // the headlight of the frame before

    stage.params.displayMode = 3;
    frame(3, lights);
    EXPECT_EQ(stage.params.lightsUsed, 1u);
    ASSERT_EQ(fakeDevice.lights.size(), 1u);
    EXPECT_EQ(fakeDevice.lights[0].second.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(fakeDevice.lights[0].second.Direction.z, -1.0f); // along the view
    for (Light_*& l : lights)
        ReleaseLight(&l);
}
