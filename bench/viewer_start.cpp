// The viewer's start on an object file of about a million triangles to its first presented frame, against
// decoding that file and building its models without a device, in one run (run under scripts/wine-run.sh
// with a display). The viewer side is the view window itself in this process: engine start, window, the
// open on the first timer tick (decode, model build and device upload in the reader), the first frame.
// Prints the times, the split and the ratio; exits 1 when the ratio is above 2, 2 when nothing could run.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/array_build.h"
#include "bench/grid_object_file.h"
#include "engine/context/engine.h"
#include "formats/geometry/geometry_container.h"
#include "formats/y3d/y3d_container.h"
#include "viewer/dexalo_control_3d.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The view window with a clock on its first presented frame.
class TimedWindow : public CDexaloControl3D {
  public:
    void AfterRender() override {
        if (!rendered) {
            firstFrame = Clock::now();
            rendered = true;
        }
    }
    bool rendered = false;
    Clock::time_point firstFrame;
};

struct Reference {
    double decode = 0, build = 0;
    size_t triangles = 0;
    bool ok = false;
};

// Decoding (container and geometry) and the device-free build of every part's model.
Reference DecodeAndBuild(const std::vector<uint8_t>& file) {
    Reference r;
    vi::y3d::Guid format;
    std::memcpy(format.bytes, vi::y3d::test::kViewerFormatA.data(), 16);
    const vi::y3d::Guid* accepted[] = {&format, nullptr};
    const auto t0 = Clock::now();
    vi::y3d::Y3DContainerState state;
    if (vi::y3d::ReadContainer(file, accepted, state) != vi::y3d::HeaderFault::none)
        return r;
    std::vector<vi::geometry::GeometryContainer> models(state.parts.size());
    for (size_t i = 0; i < state.parts.size(); ++i)
        vi::geometry::ReadGeometryContainer(2, state.parts[i].geometry.data(), state.parts[i].geometry.size(),
                                            models[i]);
    const auto t1 = Clock::now();
    r.ok = true;
    for (const vi::geometry::GeometryContainer& c : models) {
        // The model's input arrays: vertices of format 0x112 (position, normal, one pair) and runs of faces
        // per subset id.
        std::vector<ZTX::ModelVertexStruct_TYP> vertices;
        std::vector<uint32_t> faces;
        std::vector<ZTX::SubsetStruct_TYP> subsets;
        for (const vi::geometry::DecodedMeshPart& p : c.parts) {
            const uint32_t base = uint32_t(vertices.size());
            for (uint32_t v = 0; v < p.vertex_count; ++v) {
                const uint8_t* src = p.vertices.data() + size_t(v) * p.vertex_stride;
                ZTX::ModelVertexStruct_TYP mv{};
                std::memcpy(mv.position, src, 12);
                std::memcpy(mv.normal, src + 12, 12);
                std::memcpy(&mv.u, src + 24, 8);
                vertices.push_back(mv);
            }
            for (size_t f = 0; f < p.face_count(); ++f) {
                if (subsets.empty() || p.attributes[f] != subsets.back().materialClass) {
                    ZTX::SubsetStruct_TYP s = ZTX::MakeEmptySubset();
                    s.firstFace = uint32_t(faces.size() / 3);
                    s.materialClass = p.attributes[f]; // the run's id, while gathering
                    subsets.push_back(s);
                }
                ++subsets.back().faceCount;
                for (int k = 0; k < 3; ++k)
                    faces.push_back(base + p.indices[3 * f + k]);
            }
        }
        for (ZTX::SubsetStruct_TYP& s : subsets)
            s.materialClass = 0;
        r.triangles += faces.size() / 3;
        bench::ArrayModel m;
        r.ok = bench::BuildArrays(vertices, faces, subsets, true, m) && r.ok;
    }
    const auto t2 = Clock::now();
    r.decode = Ms(t0, t1);
    r.build = Ms(t1, t2);
    return r;
}

struct ViewerRun {
    double engine = 0, open = 0, frame = 0, total = 0;
    size_t objects = 0;
    bool ok = false;
};

template <class Done> bool Pump(Done done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            WaitMessage();
        }
    }
    return true;
}

ViewerRun RunViewer(const std::string& path) {
    ViewerRun r;
    const auto t0 = Clock::now();
    if (ZTX::ZXStart(nullptr) < 0)
        return r;
    const auto t1 = Clock::now();
    {
        TimedWindow wnd;
        wnd.m_strObjectPath = path.c_str();
        if (wnd.CreateEx(0, AfxRegisterWndClass(0), "vi-Divedi", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         RECT{40, 40, 840, 640}, nullptr, 0)) {
            Clock::time_point opened;
            const bool open = Pump(
                [&] {
                    if (!wnd.Objects().empty() && opened == Clock::time_point{})
                        opened = Clock::now();
                    return !wnd.Objects().empty();
                },
                120000);
            const bool frame = open && Pump([&] { return wnd.rendered; }, 60000);
            r.ok = open && frame;
            r.objects = wnd.Objects().size();
            if (r.ok) {
                r.engine = Ms(t0, t1);
                r.open = Ms(t1, opened);
                r.frame = Ms(opened, wnd.firstFrame);
                r.total = Ms(t0, wnd.firstFrame);
            }
            wnd.DestroyWindow();
        }
    }
    ZTX::ZXStop();
    return r;
}

} // namespace

int main() {
    const std::vector<uint8_t> file = bench::build_object_file();
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "vib", 0, path);
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    const Reference ref = DecodeAndBuild(file);
    const ViewerRun view = RunViewer(path);
    DeleteFileA(path);
    if (!ref.ok || !view.ok) {
        std::fprintf(stderr, "bench: %s failed\n", ref.ok ? "the viewer run" : "the reference decode");
        return 2;
    }
    const double reference = ref.decode + ref.build;
    const double buildAndUpload = view.open - ref.decode;
    std::printf("object file: %zu bytes, %zu triangles in %zu objects\n", file.size(), ref.triangles,
                view.objects);
    std::printf("reference (no device): decode %.0f ms + model build %.0f ms = %.0f ms\n", ref.decode,
                ref.build, reference);
    std::printf(
        "viewer: engine start %.0f ms, open %.0f ms (decode %.0f ms as above, model build and device "
        "upload %.0f ms, of which upload beyond the device-free build about %.0f ms), first frame %.0f "
        "ms; total %.0f ms\n",
        view.engine, view.open, ref.decode, buildAndUpload, buildAndUpload - ref.build, view.frame,
        view.total);
    const double ratio = view.total / reference;
    std::printf("ratio viewer start to first frame / (decode + device-free build): %.2f (target at most 2)\n",
                ratio);
    return ratio <= 2.0 ? 0 : 1;
}
