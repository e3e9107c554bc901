#include "viewer/internet_control_app.h"

#include <objidl.h>

#include <gdiplus.h>

#include "engine/context/engine.h"
#include "viewer/app_registry.h"
#include "viewer/delay_load_guard.h"
#include "viewer/directx_missing.h"
#include "viewer/embedded_object.h"
#include "viewer/dexalo_control_3d.h"

namespace {

// GDI+ debug events are not used. (These headers type the callback as a plain pointer.)
void WINAPI GdiplusDebugEventCallback(int /*level*/, CHAR* /*message*/) {}

vi::viewer::PlacementRect ToPlacement(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

InternetControlApp::InternetControlApp() : CWinApp(nullptr) {}

InternetControlApp::~InternetControlApp() = default;

BOOL InternetControlApp::InitInstance() {
    ::DisableThreadLibraryCalls(m_hInstance);

    // The start-up file is decoded (an object file) or its model load prepared (the engine's model formats)
    // while GDI+ and the engine start; the window's first open takes it. A self-contained viewer opens its
    // own object instead.
    ParseCommandLine(m_cmdInfo);
    const bool embedded = vi::viewer::HasEmbeddedObject("");
    if (!embedded) {
        m_startupDecode.Begin(m_cmdInfo.m_strFileName);
        m_startupModelLoad.Begin(m_cmdInfo.m_strFileName);
    }

    Gdiplus::GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.DebugEventCallback = reinterpret_cast<Gdiplus::DebugEventProc>(&GdiplusDebugEventCallback);
    input.SuppressBackgroundThread = FALSE;
    input.SuppressExternalCodecs = FALSE;
    m_gdiplusStarted = Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr) == Gdiplus::Ok;

    if (ZTX::ZXStart(nullptr) < 0)
        m_directXMissing = true;
    else if (vi::viewer::ProbeD3DX() != 0) // D3DX is bound here, on its first use
        m_directXMissing = true;

    // A self-contained viewer shows its own object whatever it is asked to open, so it must not become the
    // program that opens every object file.
    if (!embedded)
        vi::viewer::RegisterFileAssociation();
    return TRUE;
}

int InternetControlApp::Run() {
    CString tempPath;
    {
        CDexaloControl3D wnd;
        RECT last{0, 0, 0, 0};
        if (m_directXMissing) {
            vi::viewer::ShowDirectXMissingMessage();
        } else {
            // An embedded object wins over the command line.
            if (vi::viewer::ExtractEmbeddedObject("", tempPath))
                wnd.m_strObjectPath = tempPath;
            else
                wnd.m_strObjectPath = m_cmdInfo.m_strFileName;
            wnd.m_pStartupDecode = &m_startupDecode;
            wnd.m_pStartupModelLoad = &m_startupModelLoad;

            vi::viewer::PlacementRect placement = ToPlacement(m_placement);
            m_placementLoaded = vi::viewer::LoadWindowPlacement(placement);
            m_placement = {placement.left, placement.top, placement.right, placement.bottom};

            LPCSTR windowClass = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
            if (windowClass && wnd.CreateEx(0, windowClass, "vi-Divedi", WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                            m_placement, nullptr, 0)) {
                if (!m_placementLoaded)
                    wnd.CenterWindow(nullptr);
                ::CopyRect(&last, &m_placement);
                wnd.m_pPlacementRect = &last;
                // The window's end ends the loop; a quit message ends the window.
                while (wnd.m_hWnd) {
                    if (!PumpMessage()) {
                        wnd.DestroyWindow();
                        break;
                    }
                }
                if (!::EqualRect(&last, &m_placement)) {
                    ::CopyRect(&m_placement, &last);
                    m_placementChanged = true;
                }
            }
        }
        ExitInstance();
    }
    // The copy of an embedded object is removed once the window that read it is gone.
    vi::viewer::RemoveEmbeddedObjectCopy(tempPath);
    return 1;
}

int InternetControlApp::ExitInstance() {
    if (m_placementChanged) {
        vi::viewer::SaveWindowPlacement(ToPlacement(m_placement));
        m_placementChanged = false;
    }
    m_startupDecode.Abandon();
    m_startupModelLoad.Abandon();
    ZTX::ZXStop();
    if (m_gdiplusStarted) {
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
        m_gdiplusStarted = false;
    }
    CWinApp::ExitInstance();
    return 0;
}
