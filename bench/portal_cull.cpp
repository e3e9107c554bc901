// Times the portal walk over a corridor of 1,000 cells, four copies of a model of about 1,000 triangles in
// each, whose doors alternate from side to side so that the camera in the first cell sees into the second
// only, against the frame time the walk saves (the frame without a cell system minus the frame with it), in
// one run. Prints the times and the ratio of walk to saving; exits 1 when it is above 0.1, 2 when the engine
// or the scene cannot be set up.

#include <cstdio>
#include <vector>

#include "bench/bench_window.h"
#include "bench/field_models.h"
#include "engine/context/engine.h"
#include "engine/frame/frame_renderer.h"
#include "engine/frame/portal/portal_cull.h"
#include "engine/render/material/material.h"
#include "engine/render/view/view.h"
#include "engine/render/view/view_calls.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

using namespace ZTX;

namespace {

constexpr int kCells = 1000, kPerCell = 4;
constexpr float kDepth = 10; // each cell spans 10 units down -z

// The scene set up and timed: 0 or 1 as the figures meet their targets, 2 when the scene cannot be set up.
int Bench(bench::BenchWindow& w) {
    int code = 2;
    bench::HeightField field = bench::MakeHeightField(1000);
    for (ModelVertexStruct_TYP& v : field.vertices) {
        for (int k = 0; k < 2; ++k)
            v.position[k] = (v.position[k] - 11) / 11; // two units across
        v.position[2] *= 0.1f;
        v.normal[2] = 1;
    }
    const uint32_t triangles = uint32_t(field.faces.size() / 3);
    Model_* model = bench::PlainFieldModel(field, 0.3f, 0.7f, 0.2f);

    std::vector<PortalCell_> cells(kCells);
    std::vector<PortalLink_> links(kCells - 1);
    std::vector<float> doors(size_t(kCells) * 12);
    std::vector<Object_*> objects;
    for (int k = 0; k < kCells && model; ++k) {
        for (int i = 0; i < kPerCell; ++i) {
            const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3.0f + 2 * i, 0, -kDepth * k - 5, 1};
            Object_* o = nullptr;
            CreateObject(model, &o, m);
            objects.push_back(o);
            cells[k].objects.push_back(o);
        }
        if (k + 1 == kCells)
            continue;
        // The door into the next cell: left of the middle after even cells, right after odd ones.
        const float z = -kDepth * (k + 1), x0 = k % 2 ? 1.0f : -3.0f;
        float* d = &doors[size_t(k) * 12];
        const float corners[12] = {x0, -1, z, x0 + 2, -1, z, x0 + 2, 1, z, x0, 1, z};
        std::copy(corners, corners + 12, d);
        links[k] = {&cells[k], &cells[k + 1], {{d, 4, 2, {0, 0, 1, -z}}}};
        cells[k].links.push_back(&links[k]);
        cells[k + 1].links.push_back(&links[k]);
    }
    const float eye[3] = {0, 0, 0}, target[3] = {0, 0, -10}, up[3] = {0, 1, 0};
    View_* view = nullptr;
    CreateView(eye, target, up, 0, 20, 15, 1, kDepth * kCells + 10, &view);
    RenderParamsStruct_TYP params{};
    params.backBuffer = w.buffer;
    params.view = view;
    params.headlight = 1;
    params.noPresent = 1;
    auto frame = [&](bool portals) {
        params.cellSystem = portals ? &cells[0] : nullptr;
        RenderScene(&params, uint32_t(objects.size()), objects.data(), 0, nullptr);
        bench::Finish(w.device);
    };
    if (model) {
        frame(false);
        frame(true);
        constexpr int kFrames = 3, kWalks = 200;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            frame(false);
        const double all = bench::SecondsSince(start) / kFrames;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            frame(true);
        const double culled = bench::SecondsSince(start) / kFrames;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kWalks; ++i)
            CullPortals(&cells[0], view, objects.data(), uint32_t(objects.size()), false);
        const double walk = bench::SecondsSince(start) / kWalks;
        size_t visible = 0;
        for (const Object_* o : objects)
            visible += o->visible;
        const double saved = all - culled;
        const double ratio = saved > 0 ? walk / saved : 1e9;
        std::printf("%d cells, %zu objects of %u triangles, %zu visible through the portals\n", kCells,
                    objects.size(), triangles, visible);
        std::printf("frame without cells %.1f ms, with cells %.1f ms, walk %.3f ms, walk / saving %.4f "
                    "(target at most 0.1)\n",
                    all * 1e3, culled * 1e3, walk * 1e3, ratio);
        code = ratio <= 0.1 ? 0 : 1;
    }
    for (Object_*& o : objects)
        ReleaseObject(&o);
    ReleaseView(&view);
    if (model)
        model->Release();
    return code;
}

} // namespace

int main() {
    return bench::RunInWindow(320, 240, Bench);
}
