// Times shadow computation of the bundled sample, opened as the viewer opens it, and of a scene of about
// 250,000 triangles (a height field standing over a plate), with the viewer's settings, and says where the
// time goes: the grid that point and spot lights need, the passes per baked subset, and the computation in
// frames of the same scene drawn by RenderScene at the viewer's window size; the run's first computation is
// shown apart. Prints the figures as ratios of one run; exits 2 when the engine or a scene cannot be set up.
// Usage: bench_shadow_compute [SAMPLE.dexalo]   (default samples/sample.dexalo under the working directory)

#include <windows.h>
#include <d3d9.h>
#include <objidl.h>

#include <gdiplus.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_window.h"
#include "bench/height_field.h"
#include "engine/context/engine.h"
#include "engine/frame/frame_renderer.h"
#include "engine/frame/shadow/shadow_compute.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/view/view_calls.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"
#include "platform/mfc/wnd.h"
#include "viewer/dexalo_control_3d.h"
#include "viewer/input_tables.h"

using namespace ZTX;

namespace {

constexpr int kWidth = 640, kHeight = 480;

using Clock = std::chrono::steady_clock;

struct Figures {
    double frame = 0;   // one frame of the scene
    double compute = 0; // the whole computation, the second time (the device's state changes were seen)
    double first = 0;   // the first computation of the run
    uint32_t baked = 0, texels = 0;
};

// One frame's time of the scene, averaged over a few after a warm-up.
double FrameTime(RenderParamsStruct_TYP params, std::vector<Object_*>& objects,
                 std::vector<Light_*>& lights) {
    params.noPresent = 1;
    params.readBack = nullptr;
    auto frame = [&] {
        RenderScene(&params, uint32_t(objects.size()), objects.data(), uint32_t(lights.size()),
                    lights.empty() ? nullptr : lights.data());
        bench::Finish(PrimaryD3DDevice());
    };
    frame();
    constexpr int kFrames = 10;
    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i)
        frame();
    return bench::SecondsSince(start) / kFrames;
}

Figures Compute(std::vector<Object_*>& objects, std::vector<Light_*>& lights, float* lightFactor) {
    ShadowSettingsStruct_TYP settings;
    SetShadowSettingsDefaults(&settings);
    settings.strength = 0.8f; // the viewer's
    Figures f;
    for (double* t : {&f.first, &f.compute}) {
        ClearComputedShadows(uint32_t(objects.size()), objects.data());
        const auto start = Clock::now();
        ComputeShadows(uint32_t(objects.size()), objects.data(), uint32_t(lights.size()),
                       lights.empty() ? nullptr : lights.data(), lightFactor, &settings, nullptr, 0, 0,
                       nullptr, 0);
        bench::Finish(PrimaryD3DDevice());
        *t = bench::SecondsSince(start);
    }
    for (Object_* o : objects)
        for (ShadowBakeStruct_TYP* b : o->shadowBakes)
            if (b && b->bakeTexture) {
                ++f.baked;
                f.texels += b->width * b->height;
            }
    return f;
}

// gridBuild: the time of the bake models, when a point or spot light made the computation build the grid.
void Print(const char* name, const Figures& f, double gridBuild, size_t triangles, size_t lights) {
    std::printf("%s: %zu triangles, %zu lights, %u subsets baked (%u texels)\n", name, triangles, lights,
                f.baked, f.texels);
    std::printf(
        "  computation %.1f ms = %.1f frames of the scene (%.2f ms a frame at %d x %d; aim: under one "
        "second's worth, %.0f frames)\n",
        f.compute * 1e3, f.compute / f.frame, f.frame * 1e3, kWidth, kHeight, 1.0 / f.frame);
    std::printf(
        "  the run's first computation %.1f ms = %.1f frames (the device meets the bake's states for the "
        "first time)\n",
        f.first * 1e3, f.first / f.frame);
    const double passes = f.compute - gridBuild;
    if (gridBuild > 0)
        std::printf("  the grid for point and spot lights %.1f ms (%.0f%%)\n", gridBuild * 1e3,
                    100.0 * gridBuild / f.compute);
    if (f.baked)
        std::printf("  the passes %.2f ms a baked subset = %.1f frames\n", passes * 1e3 / f.baked,
                    passes / f.baked / f.frame);
}

size_t Triangles(const std::vector<Object_*>& objects) {
    size_t n = 0;
    for (Object_* o : objects)
        for (uint32_t i = 0; i < o->model->subsetCount; ++i)
            n += o->model->subsets[i].faceCount;
    return n;
}

double ModelBuildTime() {
    Model_* grid = nullptr;
    Model_* quad = nullptr;
    const auto start = Clock::now();
    BuildShadowBakeModels(&grid, &quad);
    const double t = bench::SecondsSince(start);
    for (Model_* m : {grid, quad})
        if (m)
            m->Release();
    return t;
}

// The sample as the viewer opens it: its objects, the lights the viewer switches on, its render parameters.
bool Sample(const std::string& path) {
    CDexaloControl3D view;
    if (!view.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_POPUP, RECT{0, 0, kWidth, kHeight}, nullptr,
                       0) ||
        !view.OpenFile(path.c_str())) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return false;
    }
    HDC dc = ::GetDC(view.m_hWnd);
    const bool prepared = view.PrepareFrame(dc);
    ::ReleaseDC(view.m_hWnd, dc);
    if (!prepared)
        return false;
    RenderParamsStruct_TYP params = view.RenderParams();
    std::vector<Light_*> lights;
    for (uint32_t i : vi::viewer::CollectActiveLightIndices(
             uint32_t(view.Lights().size()), view.StandardLightCount(), view.LightMask(), false))
        if (view.Lights()[i])
            lights.push_back(view.Lights()[i]);
    std::vector<Object_*> objects = view.Objects();
    Figures f = Compute(objects, lights, params.lightFactor);
    f.frame = FrameTime(params, objects, lights);
    Print("sample (directional lights)", f, 0, Triangles(objects), lights.size());
    ClearComputedShadows(uint32_t(objects.size()), objects.data());
    return true;
}

// A 20 x 20 plate (one bakeable subset) under a height field of 250,000 triangles raised above it, lit by a
// sun from above and a counter-light.
bool LargeScene(double modelBuild) {
    HWND window = CreateWindowExA(0, AfxRegisterWndClass(0), "large", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                  kHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    BackBuffer_* buffer = nullptr;
    int32_t status = -1;
    if (!window || CreateBackBuffer(window, &buffer, &status) != S_OK)
        return false;
    Material_* grey = nullptr;
    CreateMaterialFromColor(0.7f, 0.7f, 0.7f, 1, &grey);
    std::vector<ModelVertexStruct_TYP> plateVertices(4);
    const float corners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    for (int i = 0; i < 4; ++i) {
        plateVertices[i].position[0] = corners[i][0];
        plateVertices[i].position[1] = corners[i][1];
        plateVertices[i].normal[2] = 1;
    }
    const uint32_t plateFaces[6] = {0, 1, 2, 0, 2, 3};
    SubsetStruct_TYP plateSubset = MakeEmptySubset();
    plateSubset.faceCount = 2;
    plateSubset.material = grey;
    HRESULT hr = E_FAIL;
    auto* plate = new Model_(plateVertices.data(), 4, plateFaces, 2, nullptr, 0, &plateSubset, 1, nullptr,
                             nullptr, &hr, 0, 0, nullptr, 1, 1);
    SubsetReflectionStruct_TYP r{};
    r.plane[2] = r.mirrorPlane[2] = 1;
    r.planar = r.mirror = 1;
    plate->SetSubsetReflection(0, 0x2000, &r);

    bench::HeightField field = bench::MakeHeightField(250000);
    for (SubsetStruct_TYP& s : field.subsets)
        s.material = grey;
    auto* occluder = new Model_(field.vertices.data(), uint32_t(field.vertices.size()), field.faces.data(),
                                uint32_t(field.faces.size() / 3), nullptr, 0, field.subsets.data(),
                                uint32_t(field.subsets.size()), nullptr, nullptr, &hr, 0, 0, nullptr, 1, 0);
    if (FAILED(hr))
        return false;
    // The field is about 354 units a side: scaled to 12, raised to z = 2.
    const float s = 12.0f / 354.0f;
    const float place[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 0.5f, 0, -6, -6, 2, 1};
    std::vector<Object_*> objects(2, nullptr);
    CreateObject(plate, &objects[0], nullptr);
    CreateObject(occluder, &objects[1], place);
    std::vector<Light_*> lights;
    const float dirs[2][3] = {{-0.5f, 0.3f, -1}, {0.5f, -0.3f, 1}};
    for (const auto& dir : dirs) {
        LightDescStruct_TYP desc;
        SetLightDescDefaults(&desc);
        desc.light.Type = 3;
        Light_* light = nullptr;
        CreateLight(&desc, &light);
        SetLightDirection(light, dir);
        lights.push_back(light);
    }
    View_* view = nullptr;
    const float eye[3] = {0, -25, 20}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    CreateView(eye, target, up, 0, 16, 12, 1, 200, &view);
    RenderParamsStruct_TYP params{};
    params.backBuffer = buffer;
    params.view = view;

    Figures f = Compute(objects, lights, nullptr);
    f.frame = FrameTime(params, objects, lights);
    Print("250k scene (directional lights)", f, 0, Triangles(objects), lights.size());
    // The same with the counter-light a point light below the plate: the grid is built, and lit once.
    LightDescStruct_TYP point;
    GetLightDesc(lights[1], &point);
    point.light.Type = 1;
    SetLightDesc(lights[1], &point);
    const float below[3] = {0, 0, -5};
    SetLightDirection(lights[1], below);
    f = Compute(objects, lights, nullptr);
    f.frame = FrameTime(params, objects, lights);
    Print("250k scene (a point light)", f, modelBuild, Triangles(objects), lights.size());

    for (Object_*& o : objects)
        ReleaseObject(&o);
    for (Light_*& l : lights)
        ReleaseLight(&l);
    plate->Release();
    occluder->Release();
    LoadedPart_* part = grey;
    ReleaseLoadedPart(&part);
    ReleaseView(&view);
    ReleaseBackBuffer(&buffer);
    DestroyWindow(window);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string sample = argc > 1 ? argv[1] : "samples/sample.dexalo";
    // Textures are decoded through GDI+, as in the viewer.
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    if (ZXStart(nullptr) != 0) {
        std::fprintf(stderr, "engine did not start\n");
        return 2;
    }
    ModelBuildTime(); // warm-up
    const double modelBuild = ModelBuildTime();
    const bool ok = Sample(sample) && LargeScene(modelBuild);
    ZXStop();
    Gdiplus::GdiplusShutdown(token);
    return ok ? 0 : 2;
}
