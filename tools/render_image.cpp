// render_image: renders an object file, or any model file the viewer opens, the way the viewer shows it on
// opening (the file's lights, its first stored viewpoint or the fitted home view) into a BMP or JPEG image
// of the given size, optionally with shadows computed as the viewer computes them. Runs under Wine (pass
// Z:\... or relative paths).
//
//   render_image FILE OUT.bmp|OUT.jpg WIDTH HEIGHT [--mode N] [--oversample F] [--viewpoint K] [--shadows]
//
// Exit code 0 when the image was written, 1 when the file could not be shown or the image not written,
// 2 for a wrong command line.

#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/frame/export/save_image.h"
#include "engine/frame/shadow/shadow_compute.h"
#include "viewer/dexalo_control_3d.h"
#include "viewer/input_tables.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: render_image FILE OUT.bmp|OUT.jpg WIDTH HEIGHT [--mode N] [--oversample F] "
                         "[--viewpoint K] [--shadows]\n");
    return 2;
}

bool ParseNumber(const char* text, unsigned long max, unsigned long* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (!end || *end != '\0' || end == text || v > max)
        return false;
    *out = v;
    return true;
}

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i])
            return false;
    return true;
}

struct Options {
    std::string input, output;
    unsigned long width = 0, height = 0, mode = 0, oversample = 1;
    long viewpoint = -1;
    bool shadows = false;
};

bool ParseOptions(int argc, char** argv, Options* o) {
    if (argc < 5)
        return false;
    o->input = argv[1];
    o->output = argv[2];
    if (!ParseNumber(argv[3], 65535, &o->width) || !ParseNumber(argv[4], 65535, &o->height) ||
        o->width == 0 || o->height == 0)
        return false;
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        unsigned long v = 0;
        if (a == "--shadows") {
            o->shadows = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        if (a == "--mode" && ParseNumber(argv[i + 1], 0xFFFFFFFFul, &v))
            o->mode = v;
        else if (a == "--oversample" && ParseNumber(argv[i + 1], 8, &v))
            o->oversample = v;
        else if (a == "--viewpoint" && ParseNumber(argv[i + 1], 199, &v))
            o->viewpoint = long(v);
        else
            return false;
        ++i;
    }
    return true;
}

// GDI+ for the textures the file brings, for the whole run.
struct GdiplusScope {
    GdiplusScope() {
        Gdiplus::GdiplusStartupInput input;
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusScope() {
        if (started)
            Gdiplus::GdiplusShutdown(token);
    }
    ULONG_PTR token = 0;
    bool started = false;
};

struct EngineScope {
    EngineScope() : result(ZTX::ZXStart(nullptr)) {}
    ~EngineScope() { ZTX::ZXStop(); }
    int32_t result;
};

// The viewer's window, hidden, with the image's aspect, so that the view fits the scene as the viewer
// would fit it in a window of that shape.
void WindowSize(unsigned long width, unsigned long height, int* w, int* h) {
    const double scale = std::min(1.0, std::min(800.0 / width, 600.0 / height));
    *w = std::max(1, int(width * scale + 0.5));
    *h = std::max(1, int(height * scale + 0.5));
}

int Render(const Options& o) {
    int w = 0, h = 0;
    WindowSize(o.width, o.height, &w, &h);
    CDexaloControl3D view;
    if (!view.CreateEx(0, AfxRegisterWndClass(0), "render_image", WS_POPUP, RECT{0, 0, w, h}, nullptr, 0)) {
        std::fprintf(stderr, "render_image: no window\n");
        return 1;
    }
    if (!view.OpenFile(o.input.c_str())) {
        std::fprintf(stderr, "render_image: %s shows nothing\n", o.input.c_str());
        return 1;
    }
    if (o.viewpoint >= 0) {
        if (size_t(o.viewpoint) >= view.Viewpoints().size()) {
            std::fprintf(stderr, "render_image: the file has %zu viewpoints\n", view.Viewpoints().size());
            return 1;
        }
        view.SendMessage(WM_COMMAND, WPARAM(600 + o.viewpoint), 0);
    }
    // A first frame as the viewer paints one: the back buffer, the view, the pending viewpoint, the standard
    // lights along the view, and the models on the device (which shadow computation needs).
    HDC dc = ::GetDC(view.m_hWnd);
    const bool prepared = view.Render(dc);
    ::ReleaseDC(view.m_hWnd, dc);
    if (!prepared) {
        std::fprintf(stderr, "render_image: no frame\n");
        return 1;
    }
    ZTX::RenderParamsStruct_TYP params = view.RenderParams();
    params.displayMode = uint32_t(o.mode);
    params.headlight = view.StandardLightCount() < 6 ? 1 : 0;
    std::vector<ZTX::Light_*> lights;
    for (uint32_t i : vi::viewer::CollectActiveLightIndices(
             uint32_t(view.Lights().size()), view.StandardLightCount(), view.LightMask(), false))
        if (view.Lights()[i])
            lights.push_back(view.Lights()[i]);
    std::vector<ZTX::Object_*> objects = view.Objects();
    if (o.shadows) {
        // As the viewer computes them: the defaults with strength 0.8 and no sky term, the active lights.
        ZTX::ShadowSettingsStruct_TYP settings{};
        ZTX::SetShadowSettingsDefaults(&settings);
        settings.strength = 0.8f;
        settings.skyTerm = 0;
        ZTX::ClearComputedShadows(uint32_t(objects.size()), objects.data());
        ZTX::ComputeShadows(uint32_t(objects.size()), objects.data(), uint32_t(lights.size()),
                            lights.empty() ? nullptr : lights.data(), params.lightFactor, &settings, nullptr,
                            0, 0, nullptr, 0);
    }

    ZTX::ImageExportStruct_TYP e{};
    e.width = uint16_t(o.width);
    e.height = uint16_t(o.height);
    e.oversampling = uint32_t(o.oversample);
    e.fileName = o.output.c_str();
    e.format = EndsWith(o.output, ".jpg") || EndsWith(o.output, ".jpeg") ? ZTX::kExportJpeg : ZTX::kExportBmp;
    e.jpegQuality = 0.9f;
    const HRESULT hr =
        ZTX::SaveImage(&params, uint32_t(objects.size()), objects.empty() ? nullptr : objects.data(),
                       uint32_t(lights.size()), lights.empty() ? nullptr : lights.data(), &e);
    if (o.shadows)
        ZTX::ClearComputedShadows(uint32_t(objects.size()), objects.data());
    view.DestroyWindow();
    if (FAILED(hr)) {
        std::fprintf(stderr, "render_image: export failed (0x%08lx)\n", static_cast<unsigned long>(hr));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o))
        return Usage();
    GdiplusScope gdiplus;
    EngineScope engine;
    if (engine.result < 0) {
        std::fprintf(stderr, "render_image: the engine did not start (%d)\n", int(engine.result));
        return 1;
    }
    return Render(o);
}
