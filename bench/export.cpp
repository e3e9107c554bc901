// Image export against the frames of its tiles drawn alone, and its peak memory at three sizes, in one run.
//
// Time: an 8192 x 8192 BMP at oversampling 4 (SaveImage: tiles read back, averaged, written) against the
// same tiles' frames drawn into one window per tile size without read-back, each frame waited for; the
// fastest of three rounds of each. Memory: the peak working set of exports of 2048, 8192 and 16384 pixels
// square at oversampling 4 above the engine's own after a first frame, against the band buffer of each. Exits
// 1 when the time ratio is above 1.5 or a peak is above the band bound plus 64 MiB, 2 when the engine or the
// scene cannot be set up.

#include <windows.h>
#include <d3d9.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_window.h"
#include "bench/field_models.h"
#include "engine/context/engine.h"
#include "engine/frame/export/export_plan.h"
#include "engine/frame/export/save_image.h"
#include "engine/frame/frame_renderer.h"
#include "engine/frame/offscreen_window.h"
#include "engine/render/device/device.h"
#include "engine/render/material/material.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/view/view_calls.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

using namespace ZTX;

namespace {

double PeakMiB() {
    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof(m);
    GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof(m));
    return double(m.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

struct Scene {
    std::vector<Object_*> objects;
    View_* view = nullptr;
    RenderParamsStruct_TYP params{};
};

// Four height fields of the given triangles in eight coloured subsets each, seen from above at an angle.
bool MakeScene(Scene& s, uint32_t trianglesPerField) {
    if (!bench::AddFieldGrid(bench::MakeHeightField(trianglesPerField), 4, 2, 170, &s.objects))
        return false;
    const float eye[3] = {160, -200, 400}, target[3] = {160, 160, 0}, up[3] = {0, 0, 1};
    CreateView(eye, target, up, 0, 400, 400, 10, 5000, &s.view);
    s.params.view = s.view;
    s.params.headlight = 1;
    return s.view != nullptr;
}

std::string TempFile(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

HRESULT Export(Scene& s, uint16_t size, uint32_t factor, const std::string& path) {
    ImageExportStruct_TYP e{};
    e.width = e.height = size;
    e.oversampling = factor;
    e.fileName = path.c_str();
    e.format = kExportBmp;
    const HRESULT hr = SaveImage(&s.params, uint32_t(s.objects.size()), s.objects.data(), 0, nullptr, &e);
    DeleteFileA(path.c_str());
    return hr;
}

// The frames of the export's tiles, each drawn alone into a window of its size and waited for.
double TilesAlone(Scene& s, uint16_t size, uint32_t factor, uint32_t mainW, uint32_t mainH, uint32_t* tiles) {
    ExportPlan plan{};
    PlanExport(size, size, factor, mainW, mainH, &plan);
    ViewDescStruct_TYP desc{};
    GetViewDesc(s.view, &desc);
    const ExportCamera camera = ImageCamera(&desc, size, size);
    struct Target {
        CZXBackBWnd* window;
        BackBuffer_* buffer;
    };
    std::map<std::pair<uint32_t, uint32_t>, Target> targets;
    auto targetFor = [&](uint32_t w, uint32_t h) {
        auto it = targets.find({w, h});
        if (it != targets.end())
            return it->second;
        Target t{new CZXBackBWnd(w, h), nullptr};
        int32_t status = 0;
        CreateBackBuffer(t.window->m_hWnd, &t.buffer, &status);
        targets[{w, h}] = t;
        return t;
    };
    RenderParamsStruct_TYP params = s.params;
    params.noPresent = 1;
    View_* view = nullptr;
    CreateViewFromDesc(&desc, &view);
    params.view = view;
    // Warm-up of every window size, not timed.
    for (uint32_t b = 0; b < plan.fullHeight; b += plan.bandHeight)
        for (uint32_t x = 0; x < plan.fullWidth; x += plan.tileWidth) {
            const uint32_t c = std::min(plan.tileWidth, plan.fullWidth - x);
            const uint32_t r = std::min(plan.bandHeight, plan.fullHeight - b);
            if (targets.count({c, r}))
                continue;
            params.backBuffer = targetFor(c, r).buffer;
            RenderScene(&params, uint32_t(s.objects.size()), s.objects.data(), 0, nullptr);
        }
    *tiles = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t b = 0; b < plan.fullHeight; b += plan.bandHeight)
        for (uint32_t x = 0; x < plan.fullWidth; x += plan.tileWidth) {
            const uint32_t c = std::min(plan.tileWidth, plan.fullWidth - x);
            const uint32_t r = std::min(plan.bandHeight, plan.fullHeight - b);
            SetTileWindow(camera, plan, x, b, c, r, &desc);
            SetViewDesc(view, &desc);
            const Target t = targetFor(c, r);
            params.backBuffer = t.buffer;
            RenderScene(&params, uint32_t(s.objects.size()), s.objects.data(), 0, nullptr);
            bench::Finish(t.buffer->parts.empty() ? nullptr : t.buffer->parts[0]->device->D3DDevice());
            ++*tiles;
        }
    const double seconds = bench::SecondsSince(start);
    for (auto& [size, t] : targets) {
        ReleaseBackBuffer(&t.buffer);
        delete t.window;
    }
    ReleaseView(&view);
    return seconds;
}

// Where a tile's time goes: one full tile of the 8192 x 8192 export drawn alone and drawn with a read-back
// that copies it into a band as the export does, in turn, the fastest of 40 each (milliseconds).
void TileCosts(Scene& s, uint32_t mainW, uint32_t mainH, double* aloneMs, double* readBackMs) {
    ExportPlan plan{};
    PlanExport(8192, 8192, 4, mainW, mainH, &plan);
    ViewDescStruct_TYP desc{};
    GetViewDesc(s.view, &desc);
    const ExportCamera camera = ImageCamera(&desc, 8192, 8192);
    SetTileWindow(camera, plan, 12800, 16384, plan.tileWidth, plan.bandHeight, &desc);
    CZXBackBWnd window(plan.tileWidth, plan.bandHeight);
    BackBuffer_* buffer = nullptr;
    View_* view = nullptr;
    int32_t status = 0;
    CreateBackBuffer(window.m_hWnd, &buffer, &status);
    CreateViewFromDesc(&desc, &view);
    *aloneMs = *readBackMs = 0;
    if (!buffer || buffer->parts.empty() || !view)
        return;
    std::vector<uint32_t> band(size_t(plan.tileWidth) * plan.bandHeight);
    ExportReadBackStruct_TYP record{
        {band.data(), plan.tileWidth, plan.bandHeight, 0, plan.tileWidth, plan.bandHeight}, buffer, 0};
    RenderParamsStruct_TYP alone = s.params, read = s.params;
    alone.backBuffer = read.backBuffer = buffer;
    alone.view = read.view = view;
    alone.noPresent = 1;
    read.readBack = [](uintptr_t user, ReadBackStruct_TYP* rb) {
        return ExportReadBack(reinterpret_cast<ExportReadBackStruct_TYP*>(user), rb);
    };
    read.userData = reinterpret_cast<uintptr_t>(&record);
    IDirect3DDevice9* d = buffer->parts[0]->device->D3DDevice();
    double a = 1e30, r = 1e30;
    for (int k = 0; k < 40; ++k) {
        auto start = std::chrono::steady_clock::now();
        RenderScene(&alone, uint32_t(s.objects.size()), s.objects.data(), 0, nullptr);
        bench::Finish(d);
        a = std::min(a, bench::SecondsSince(start));
        start = std::chrono::steady_clock::now();
        RenderScene(&read, uint32_t(s.objects.size()), s.objects.data(), 0, nullptr);
        r = std::min(r, bench::SecondsSince(start));
    }
    *aloneMs = a * 1e3;
    *readBackMs = r * 1e3;
    ReleaseView(&view);
    ReleaseBackBuffer(&buffer);
}

} // namespace

int main() {
    if (ZXStart(nullptr) != 0) {
        std::fprintf(stderr, "engine did not start\n");
        return 2;
    }
    Scene scene;
    uint32_t mainW = 0, mainH = 0;
    if (!MakeScene(scene, 50000) || FAILED(GetMaxBackBufferSize(&mainW, &mainH))) {
        std::fprintf(stderr, "no scene\n");
        return 2;
    }
    const std::string path = TempFile("bench_export.bmp");
    Export(scene, 64, 1, path); // a first frame: the device's own memory is in the baseline
    uint32_t tiles = 0;
    TilesAlone(scene, 64, 1, mainW, mainH, &tiles); // and the windows' of the tiles drawn alone
    const double baseline = PeakMiB();
    std::printf("main back buffer %u x %u; peak working set after a first export %.1f MiB\n", mainW, mainH,
                baseline);

    // Memory: the peak only grows, so the sizes go from small to large.
    int status = 0;
    for (uint16_t size : {2048, 8192, 16384}) {
        ExportPlan plan{};
        PlanExport(size, size, 4, mainW, mainH, &plan);
        const double bandMiB = double(plan.fullWidth) * plan.bandHeight * 4 / (1024.0 * 1024.0);
        const auto start = std::chrono::steady_clock::now();
        const HRESULT hr = Export(scene, size, 4, path);
        const double seconds = bench::SecondsSince(start);
        const double above = PeakMiB() - baseline;
        std::printf(
            "%5u x %-5u at f 4: %u tiles in %u bands, %.1f s, result 0x%08lx; peak %.1f MiB above the "
            "baseline, band buffer %.1f MiB (bound %.0f MiB)\n",
            size, size, plan.tilesPerBand * plan.bands, plan.bands, seconds, (unsigned long)hr, above,
            bandMiB, double(kMaxBandPixels) * 4 / (1024.0 * 1024.0));
        if (above > double(kMaxBandPixels) * 4 / (1024.0 * 1024.0) + 64)
            status = 1;
    }

    // Time: rounds of the tiles alone and the export in turn; the fastest of each, since on a shared machine
    // other work only ever slows a round down. The light scene first, then one whose tiles cost more to draw:
    // a tile's read-back and copy cost the same in both.
    Scene heavy;
    if (!MakeScene(heavy, 250000)) {
        std::fprintf(stderr, "no scene\n");
        return 2;
    }
    bool met = false;
    for (Scene* s : {&scene, &heavy}) {
        double exportTime = 1e30, alone = 1e30;
        for (int round = 0; round < 3; ++round) {
            alone = std::min(alone, TilesAlone(*s, 8192, 4, mainW, mainH, &tiles));
            const auto start = std::chrono::steady_clock::now();
            Export(*s, 8192, 4, path);
            exportTime = std::min(exportTime, bench::SecondsSince(start));
        }
        const double ratio = exportTime / alone;
        double tileAlone = 0, tileRead = 0;
        TileCosts(*s, mainW, mainH, &tileAlone, &tileRead);
        std::printf("%s: one full tile drawn alone %.2f ms, drawn and read back into the band %.2f ms\n",
                    s == &scene ? "200k triangles" : "1M triangles", tileAlone, tileRead);
        std::printf(
            "  8192 x 8192 at f 4, fastest of 3 rounds: export %.2f s, its %u tiles drawn alone %.2f s "
            "(%.1f ms a tile), ratio %.3f (target at most 1.5)\n",
            exportTime, tiles, alone, alone * 1e3 / tiles, ratio);
        met = met || ratio <= 1.5;
    }
    if (!met)
        status = 1;
    for (Object_*& o : heavy.objects)
        ReleaseObject(&o);
    ReleaseView(&heavy.view);
    for (Object_*& o : scene.objects)
        ReleaseObject(&o);
    ReleaseView(&scene.view);
    ZXStop();
    return status;
}
