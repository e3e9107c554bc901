// The viewer's start on an object file of about a million triangles to its first finished frame, against
// decoding that file and building its models without a device, in one run (run under scripts/wine-run.sh
// with a display). The viewer side runs in a fresh process of its own (this program with --viewer FILE): the
// same steps as the application (the start-up file decoded, or its model load prepared, while the engine
// starts, window, the open on the first timer tick, the first frame), its first frame stamped when the device has finished drawing it (an event query), not when Present
// returns. Prints the times, the split, the whole-process time from launch and the ratio; exits 1 when the
// ratio is above 1.5, 2 when nothing could run.
//   bench_viewer_start.exe                one run against the reference
//   bench_viewer_start.exe --viewer FILE  the viewer side alone on FILE: prints one "viewer-run" line
#include <windows.h>

#include <d3d9.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/array_build.h"
#include "bench/grid_object_file.h"
#include "engine/context/engine.h"
#include "engine/scene/model/model_device.h"
#include "formats/geometry/geometry_container.h"
#include "formats/y3d/y3d_container.h"
#include "viewer/dexalo_control_3d.h"
#include "viewer/startup_decode.h"
#include "viewer/startup_model_load.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Wall-clock milliseconds since 1970, the clock a script outside Wine reads too.
double UnixMs(const FILETIME& ft) {
    const uint64_t t = uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
    return double(t - 116444736000000000ull) / 1e4;
}
double UnixNowMs() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    return UnixMs(ft);
}

// Waits until the device has executed everything issued so far, the frame's Present included.
void WaitForDevice() {
    IDirect3DDevice9* device = ZTX::PrimaryModelDevice();
    IDirect3DQuery9* query = nullptr;
    if (!device || FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)) || !query)
        return;
    query->Issue(D3DISSUE_END);
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
        Sleep(0);
    query->Release();
}

// The view window with a clock on its first two finished frames (the second shows what a frame costs once
// everything is on the device).
class TimedWindow : public CDexaloControl3D {
  public:
    bool Render(HDC dc) override {
        if (rendered && secondStart == Clock::time_point{})
            secondStart = Clock::now();
        return CDexaloControl3D::Render(dc);
    }
    void AfterRender() override {
        if (!rendered) {
            WaitForDevice();
            firstFrame = Clock::now();
            firstFrameUnixMs = UnixNowMs();
            rendered = true;
        } else if (!renderedTwice) {
            WaitForDevice();
            secondFrame = Clock::now();
            renderedTwice = true;
        }
    }
    bool rendered = false, renderedTwice = false;
    Clock::time_point firstFrame, secondStart, secondFrame;
    double firstFrameUnixMs = 0;
};

struct Reference {
    double decode = 0, build = 0;
    size_t triangles = 0;
    bool ok = false;
};

// Decoding (container and geometry, serially as a reference that stays put) and the device-free build of
// every part's model.
Reference DecodeAndBuild(const std::vector<uint8_t>& file) {
    Reference r;
    vi::y3d::Guid format;
    std::memcpy(format.bytes, vi::y3d::test::kViewerFormatA.data(), 16);
    const vi::y3d::Guid* accepted[] = {&format, nullptr};
    const auto t0 = Clock::now();
    vi::y3d::Y3DContainerState state;
    if (vi::y3d::ReadContainer(file, accepted, state, nullptr, {1}) != vi::y3d::HeaderFault::none)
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
    double engine = 0, open = 0, frame = 0, total = 0; // from the engine start
    double fromCreation = 0;                           // from the process's creation
    double finishedUnixMs = 0;
    double second = 0; // the second frame, from its paint to its end on the device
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

double ProcessCreationUnixMs() {
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return 0;
    return UnixMs(creation);
}

ViewerRun RunViewer(const std::string& path) {
    ViewerRun r;
    const auto t0 = Clock::now();
    // As the application does it: the file decoded while the engine starts.
    vi::viewer::StartupDecode startupDecode;
    startupDecode.Begin(path.c_str());
    vi::viewer::StartupModelLoad startupModelLoad;
    startupModelLoad.Begin(path.c_str());
    if (ZTX::ZXStart(nullptr) < 0)
        return r;
    const auto t1 = Clock::now();
    {
        TimedWindow wnd;
        wnd.m_strObjectPath = path.c_str();
        wnd.m_pStartupDecode = &startupDecode;
        wnd.m_pStartupModelLoad = &startupModelLoad;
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
            if (frame) {
                wnd.Invalidate(FALSE);
                Pump([&] { return wnd.renderedTwice; }, 60000);
            }
            r.ok = open && frame;
            r.objects = wnd.Objects().size();
            if (r.ok) {
                r.engine = Ms(t0, t1);
                r.open = Ms(t1, opened);
                r.frame = Ms(opened, wnd.firstFrame);
                r.total = Ms(t0, wnd.firstFrame);
                r.finishedUnixMs = wnd.firstFrameUnixMs;
                r.second = wnd.renderedTwice ? Ms(wnd.secondStart, wnd.secondFrame) : 0;
                const double created = ProcessCreationUnixMs();
                r.fromCreation = created > 0 ? r.finishedUnixMs - created : 0;
            }
            wnd.DestroyWindow();
        }
    }
    ZTX::ZXStop();
    return r;
}

int ViewerMain(const char* path) {
    const ViewerRun r = RunViewer(path);
    if (!r.ok) {
        std::fprintf(stderr, "bench: the viewer run on %s failed\n", path);
        return 2;
    }
    std::printf("viewer-run engine=%.1f open=%.1f frame=%.1f total=%.1f fromCreation=%.1f "
                "finishedUnixMs=%.1f objects=%zu second=%.1f\n",
                r.engine, r.open, r.frame, r.total, r.fromCreation, r.finishedUnixMs, r.objects, r.second);
    std::fflush(stdout);
    return 0;
}

// Runs this program with --viewer on the file in a fresh process; the launch time is taken just before the
// process is created.
bool RunViewerProcess(const std::string& path, ViewerRun& r, double& launchToFrame) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string command = std::string("\"") + exe + "\" --viewer \"" + path + "\"";
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0))
        return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    const double launched = UnixNowMs();
    const BOOL created =
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    if (!created) {
        CloseHandle(readEnd);
        return false;
    }
    std::string out;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    CloseHandle(readEnd);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    const size_t at = out.find("viewer-run ");
    if (at == std::string::npos)
        return false;
    r.ok = std::sscanf(out.c_str() + at,
                       "viewer-run engine=%lf open=%lf frame=%lf total=%lf fromCreation=%lf "
                       "finishedUnixMs=%lf objects=%zu second=%lf",
                       &r.engine, &r.open, &r.frame, &r.total, &r.fromCreation, &r.finishedUnixMs, &r.objects,
                       &r.second) == 8;
    launchToFrame = r.finishedUnixMs - launched;
    return r.ok;
}

template <class T, class Key> T Median(std::vector<T> v, Key key) {
    std::sort(v.begin(), v.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--viewer") == 0)
        return ViewerMain(argv[2]);

    const std::vector<uint8_t> file = bench::build_object_file();
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "vib", 0, path);
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    // Three rounds of each, alternating so that both see the same machine load; medians.
    std::vector<Reference> refs;
    std::vector<std::pair<ViewerRun, double>> views;
    for (int round = 0; round < 3; ++round) {
        refs.push_back(DecodeAndBuild(file));
        ViewerRun view;
        double launch = 0;
        if (RunViewerProcess(path, view, launch))
            views.push_back({view, launch});
    }
    DeleteFileA(path);
    const bool refOk = std::all_of(refs.begin(), refs.end(), [](const Reference& r) { return r.ok; });
    if (!refOk || views.size() != refs.size()) {
        std::fprintf(stderr, "bench: %s failed\n", refOk ? "the viewer run" : "the reference decode");
        return 2;
    }
    const Reference ref = Median(refs, [](const Reference& r) { return r.decode + r.build; });
    const auto [view, launch] = Median(views, [](const auto& v) { return v.first.total; });
    const double reference = ref.decode + ref.build;
    std::printf("object file: %zu bytes, %zu triangles in %zu objects\n", file.size(), ref.triangles,
                view.objects);
    std::printf("reference (no device): decode %.0f ms + model build %.0f ms = %.0f ms\n", ref.decode,
                ref.build, reference);
    std::printf("viewer: engine start %.0f ms, open %.0f ms (decode, model build and device upload), "
                "first finished frame %.0f ms after the open (a second frame takes %.0f ms); total %.0f ms\n",
                view.engine, view.open, view.frame, view.second, view.total);
    std::printf("viewer process: launch to first finished frame %.0f ms (%.0f ms from the process's "
                "creation)\n",
                launch, view.fromCreation);
    const double ratio = view.total / reference;
    std::printf("ratio viewer start to first finished frame / (decode + device-free build): %.2f (target at "
                "most 1.5)\n",
                ratio);
    return ratio <= 1.5 ? 0 : 1;
}
