// Times one frame of a scene of about one million triangles in eight models, drawn by RenderScene, against a
// bare loop in the same run that sets the same transforms and draws the same buckets with one
// DrawIndexedPrimitive per attribute range. Every frame ends by waiting for the device to finish it. Prints
// both times, their ratio and the draw calls per frame against the minimum the buckets need; exits 1 when
// the ratio is above 1.25, 2 when the engine or the scene cannot be set up.

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_window.h"
#include "bench/field_models.h"
#include "engine/context/engine.h"
#include "engine/render/view/view_calls.h"
#include "engine/frame/frame_renderer.h"
#include "engine/scene/model/model.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/object/object.h"
#include "engine/scene/model/zmx_mesh.h"

using namespace ZTX;

namespace {

// Sizes of the run. MakeHeightField turns 125000 into a 250 x 250 grid of cells with two triangles
// each, exactly 125000, so the eight models give 1,000,000 triangles.
constexpr int kModels = 8;
constexpr uint32_t kTrianglesPerModel = 125000;
constexpr int kWidth = 320, kHeight = 240;

// Counts DrawIndexedPrimitive calls of the device class through its method table (slot 82).
using DrawIndexedFn = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, INT, UINT, UINT, UINT,
                                                  UINT);
// HookDrawCount must fill this before CountingDraw can run, because CountingDraw calls through it
// without a null test.
DrawIndexedFn g_realDraw = nullptr;
// Counts draws from both kinds of frame, so a reading means something only between a reset and the
// next frame of the other kind.
uint64_t g_draws = 0;
// Has to keep the signature and calling convention of the slot it replaces, with the device as
// first argument. Both loops draw through it, so its small cost falls on both sides of the ratio.
HRESULT STDMETHODCALLTYPE CountingDraw(IDirect3DDevice9* d, D3DPRIMITIVETYPE t, INT b, UINT mn, UINT n,
                                       UINT s, UINT c) {
    ++g_draws;
    return g_realDraw(d, t, b, mn, n, s, c);
}
// Patches the method table rather than one object, so every device sharing that table is counted.
// The entry stays replaced for the timed rounds too. On false the table is unchanged and main
// leaves out the draw count line.
bool HookDrawCount(IDirect3DDevice9* device) {
    // A COM object begins with the pointer to its method table.
    void** table = *reinterpret_cast<void***>(device);
    DWORD old = 0;
    // The table may lie in read-only pages, where the write below would fault.
    if (!VirtualProtect(&table[82], sizeof(void*), PAGE_EXECUTE_READWRITE, &old))
        return false;
    // The real entry is saved before it is overwritten; the other way round, CountingDraw would
    // end up calling itself.
    g_realDraw = reinterpret_cast<DrawIndexedFn>(table[82]);
    table[82] = reinterpret_cast<void*>(&CountingDraw);
    // VirtualProtect needs a valid pointer for the previous protection even when that value is no
    // longer wanted.
    VirtualProtect(&table[82], sizeof(void*), old, &old);
    return true;
}

// The scene set up and timed: 0 or 1 as the ratio meets its target, 2 when the scene cannot be set up.
int Bench(bench::BenchWindow& w) {
    BackBufferPart_* part = w.buffer->parts[0];
    IDirect3DDevice9* d = w.device;

    // Eight height fields of 125k triangles in eight subsets of their own colours, in a 4 x 2 grid.
    std::vector<Object_*> objects;
    if (!bench::AddFieldGrid(bench::MakeHeightField(kTrianglesPerModel), kModels, 4, 260, &objects)) {
        std::fprintf(stderr, "a model failed\n");
        return 2;
    }
    const float eye[3] = {520, 250, 1500}, target[3] = {520, 250, 0}, up[3] = {0, 1, 0};
    View_* view = nullptr;
    CreateView(eye, target, up, 0, 1100, 825, 10, 5000, &view);
    RenderParamsStruct_TYP params{};
    params.backBuffer = w.buffer;
    params.view = view;
    params.headlight = 1;
    params.noPresent = 1;

    // The bare loop's work: every attribute range of every bucket of every object.
    uint64_t minimumDraws = 0, triangles = 0;
    for (const Object_* o : objects)
        for (ZMXMesh_* z : *o->model->PrimaryMeshes())
            if (z && z->mesh)
                for (const D3DXATTRIBUTERANGE& r : z->attributeTable)
                    if (r.FaceCount) {
                        ++minimumDraws;
                        triangles += r.FaceCount;
                    }
    auto bareFrame = [&] {
        d->SetViewport(&part->viewport);
        d->BeginScene();
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF3A6EA5, 1.0f, 0);
        view->SetupDeviceForPart(part);
        d->SetVertexShader(nullptr);
        d->SetFVF(kModelFVF);
        for (Object_* o : objects) {
            d->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(o->world->m));
            for (ZMXMesh_* z : *o->model->PrimaryMeshes()) {
                if (!z || !z->mesh)
                    continue;
                d->SetStreamSource(0, z->vertexBuffer, 0, z->vertexSize);
                d->SetIndices(z->indexBuffer);
                for (const D3DXATTRIBUTERANGE& r : z->attributeTable)
                    if (r.FaceCount)
                        d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount,
                                                r.FaceStart * 3, r.FaceCount);
            }
        }
        d->EndScene();
        bench::Finish(d);
    };
    auto engineFrame = [&] {
        RenderScene(&params, uint32_t(objects.size()), objects.data(), 0, nullptr);
        bench::Finish(d);
    };

    const bool counting = HookDrawCount(d);
    engineFrame(); // warm-up: back-face copies, validation, caches
    bareFrame();
    g_draws = 0;
    engineFrame();
    const uint64_t engineDraws = g_draws;

    constexpr int kRounds = 4, kFrames = 8;
    double engineTime = 0, bareTime = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            engineFrame();
        engineTime += bench::SecondsSince(start);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            bareFrame();
        bareTime += bench::SecondsSince(start);
    }
    const int frames = kRounds * kFrames;
    const double ratio = engineTime / bareTime;
    std::printf("%llu triangles in %d models, %d frames each way\n", (unsigned long long)triangles, kModels,
                frames);
    std::printf("RenderScene frame %.2f ms, bare loop frame %.2f ms, ratio %.3f (target at most 1.25)\n",
                engineTime * 1e3 / frames, bareTime * 1e3 / frames, ratio);
    if (counting)
        std::printf("draw calls per frame: %llu, minimum the buckets need: %llu\n",
                    (unsigned long long)engineDraws, (unsigned long long)minimumDraws);

    for (Object_*& o : objects)
        ReleaseObject(&o);
    ReleaseView(&view);
    return ratio <= 1.25 ? 0 : 1;
}

} // namespace

int main() {
    return bench::RunInWindow(kWidth, kHeight, Bench);
}
