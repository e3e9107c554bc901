// Times a frame of 10,000 small copies of a model of about 1,000 triangles drawn in full (LOD factor 0)
// against the same frame drawn as impostors once their atlas exists, in one run. Prints both times and their
// ratio; exits 1 when the ratio is above 0.25, 2 when the engine or the scene cannot be set up.

#include <cstdio>
#include <vector>

#include "bench/bench_window.h"
#include "bench/field_models.h"
#include "engine/context/engine.h"
#include "engine/frame/frame_renderer.h"
#include "engine/render/material/material.h"
#include "engine/render/view/view_calls.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

using namespace ZTX;

namespace {

// The scene set up and timed: 0 or 1 as the figures meet their targets, 2 when the scene cannot be set up.
int Bench(bench::BenchWindow& w) {
    int code = 2;
    // The height field in one subset, centred on its origin.
    bench::HeightField field = bench::MakeHeightField(1000);
    for (ModelVertexStruct_TYP& v : field.vertices) {
        v.position[0] -= 11;
        v.position[1] -= 11;
        v.normal[2] = 1;
    }
    const uint32_t triangles = uint32_t(field.faces.size() / 3);
    Model_* model = bench::PlainFieldModel(field, 0.8f, 0.3f, 0.2f);
    // 100 x 100 copies 30 by 18 units apart, seen from far above: each a few pixels across, all in view.
    std::vector<Object_*> objects;
    for (int j = 0; j < 100 && model; ++j)
        for (int i = 0; i < 100; ++i) {
            const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, (i - 49.5f) * 30, (j - 49.5f) * 18,
                                 0, 1};
            Object_* o = nullptr;
            CreateObject(model, &o, m);
            objects.push_back(o);
        }
    const float eye[3] = {0, 0, 4000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    View_* view = nullptr;
    CreateView(eye, target, up, 0, 3200, 2400, 100, 10000, &view);
    Light_* light = nullptr;
    LightDescStruct_TYP desc;
    SetLightDescDefaults(&desc);
    desc.light.Type = 3;
    CreateLight(&desc, &light);
    const float down[3] = {0, 0.1f, -1};
    SetLightDirection(light, down);
    RenderParamsStruct_TYP params{};
    params.backBuffer = w.buffer;
    params.view = view;
    params.noPresent = 1;
    auto frame = [&](float lod) {
        params.lodFactor = lod;
        RenderScene(&params, uint32_t(objects.size()), objects.data(), 1, &light);
        bench::Finish(w.device);
    };
    if (model) {
        frame(0);  // warm-up
        frame(40); // makes the atlas
        size_t withAtlas = 0;
        for (const Object_* o : objects)
            withAtlas += o->impostorTexture != nullptr;
        const bool made = withAtlas > 0;
        constexpr int kFrames = 3;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            frame(0);
        const double full = bench::SecondsSince(start) / kFrames;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            frame(40);
        const double impostors = bench::SecondsSince(start) / kFrames;
        const double ratio = impostors / full;
        std::printf("%zu copies of %u triangles, %zu of them in view and drawn as impostors\n",
                    objects.size(), triangles, withAtlas);
        std::printf("full frame %.1f ms, impostor frame %.1f ms, ratio %.3f (target at most 0.25)\n",
                    full * 1e3, impostors * 1e3, ratio);
        code = made && ratio <= 0.25 ? 0 : 1;
    }
    for (Object_*& o : objects)
        ReleaseObject(&o);
    ReleaseLight(&light);
    ReleaseView(&view);
    if (model)
        model->Release();
    return code;
}

} // namespace

int main() {
    return bench::RunInWindow(320, 240, Bench);
}
