// Times frames of the benchmark scene (about one million triangles in eight height fields over a mirror
// plate) in one run: textured (mode 0), textured with reflections (one mirror group), and shaded with edges
// (mode 0x103). Every frame ends by waiting for the device to finish it. Prints the times and the ratios to
// mode 0; exits 1 when reflections cost more than 2.2 times mode 0 or shaded with edges more than 2 times, 2
// when the engine or the scene cannot be set up.

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_window.h"
#include "bench/field_models.h"
#include "engine/context/engine.h"
#include "engine/frame/frame_renderer.h"
#include "engine/render/material/material.h"
#include "engine/render/view/view_calls.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

using namespace ZTX;

namespace {

constexpr int kModels = 8;
constexpr uint32_t kTrianglesPerModel = 125000;
constexpr int kWidth = 320, kHeight = 240;

// A square mirror in z = -0.5 under the whole grid.
Model_* MirrorPlate() {
    const float lo[2] = {-20, -20}, hi[2] = {1060, 530};
    ModelVertexStruct_TYP v[4] = {};
    const float corners[4][2] = {{lo[0], lo[1]}, {hi[0], lo[1]}, {hi[0], hi[1]}, {lo[0], hi[1]}};
    for (int i = 0; i < 4; ++i) {
        v[i].position[0] = corners[i][0];
        v[i].position[1] = corners[i][1];
        v[i].position[2] = -0.5f;
        v[i].normal[2] = 1.0f;
    }
    const uint32_t faces[6] = {0, 1, 2, 0, 2, 3};
    Material_* m = nullptr;
    CreateMaterialFromColor(0.3f, 0.3f, 0.4f, 1.0f, &m);
    m->flags |= kMatFlagMirror;
    SubsetStruct_TYP s = MakeEmptySubset();
    s.faceCount = 2;
    s.material = m;
    HRESULT hr = E_FAIL;
    auto* model = new Model_(v, 4, faces, 2, nullptr, 0, &s, 1, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    LoadedPart_* p = m;
    ReleaseLoadedPart(&p);
    if (FAILED(hr)) {
        model->Release();
        return nullptr;
    }
    SubsetReflectionStruct_TYP r{};
    r.plane[2] = r.mirrorPlane[2] = 1.0f;
    r.plane[3] = r.mirrorPlane[3] = 0.5f;
    r.mirror = 1;
    model->SetSubsetReflection(0, 0x5000, &r);
    return model;
}

// The scene set up and timed: 0 or 1 as the figures meet their targets, 2 when the scene cannot be set up.
int Bench(bench::BenchWindow& w) {
    IDirect3DDevice9* d = w.device;

    std::vector<Object_*> objects;
    if (!bench::AddFieldGrid(bench::MakeHeightField(kTrianglesPerModel), kModels, 4, 260, &objects)) {
        std::fprintf(stderr, "a model failed\n");
        return 2;
    }
    Model_* plate = MirrorPlate();
    if (!plate) {
        std::fprintf(stderr, "mirror plate failed\n");
        return 2;
    }
    Object_* plateObject = nullptr;
    CreateObject(plate, &plateObject, nullptr);
    plate->Release();
    objects.push_back(plateObject);

    const float eye[3] = {520, -300, 1400}, target[3] = {520, 250, 0}, up[3] = {0, 0, 1};
    View_* view = nullptr;
    CreateView(eye, target, up, 0, 1100, 825, 10, 5000, &view);
    RenderParamsStruct_TYP params{};
    params.backBuffer = w.buffer;
    params.view = view;
    params.headlight = 1;
    params.noPresent = 1;
    params.reflectionLevel = 3;
    params.reflectivityThreshold = 0.05f;
    params.edgeColor = 0xFF000000;
    params.fillColor = 0xFFFFFFFF;
    uint32_t groups = 0;

    // Each mode warmed up once, then timed over rounds that alternate the modes.
    const uint32_t modes[3] = {kModeTextured, kModeTextured | kModeFlagReflections, kModeShadedEdges};
    auto frame = [&](uint32_t mode) {
        params.displayMode = mode;
        RenderScene(&params, uint32_t(objects.size()), objects.data(), 0, nullptr);
        bench::Finish(d);
    };
    for (uint32_t m : modes)
        frame(m);
    params.displayMode = modes[1];
    params.mirrorGroupCount = &groups;
    RenderScene(&params, uint32_t(objects.size()), objects.data(), 0, nullptr);
    params.mirrorGroupCount = nullptr;

    constexpr int kRounds = 3, kFrames = 2;
    double seconds[3] = {};
    for (int round = 0; round < kRounds; ++round)
        for (int k = 0; k < 3; ++k) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kFrames; ++i)
                frame(modes[k]);
            seconds[k] += bench::SecondsSince(start);
        }
    const int frames = kRounds * kFrames;
    const double reflections = seconds[1] / seconds[0], edges = seconds[2] / seconds[0];
    std::printf("%d models of %u triangles over a mirror plate (%u mirror group), %d frames each\n", kModels,
                kTrianglesPerModel, groups, frames);
    std::printf(
        "mode 0 %.1f ms, with reflections %.1f ms (ratio %.2f, target at most 2.2), shaded with edges "
        "%.1f ms (ratio %.2f, target at most 2)\n",
        seconds[0] * 1e3 / frames, seconds[1] * 1e3 / frames, reflections, seconds[2] * 1e3 / frames, edges);

    for (Object_*& o : objects)
        ReleaseObject(&o);
    ReleaseView(&view);
    return reflections <= 2.2 && edges <= 2.0 ? 0 : 1;
}

} // namespace

int main() {
    return bench::RunInWindow(kWidth, kHeight, Bench);
}
