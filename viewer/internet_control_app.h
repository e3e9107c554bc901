#pragma once
// The viewer's application object: starts GDI+ and the engine, registers the file association, runs the
// one top-level window and stores its placement at the end.

#include <windows.h>

#include "platform/mfc/command_line_info.h"
#include "platform/mfc/win_app.h"
#include "viewer/startup_decode.h"
#include "viewer/startup_model_load.h"

class InternetControlApp : public CWinApp {
  public:
    InternetControlApp();
    ~InternetControlApp() override;

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;

    CCommandLineInfo m_cmdInfo;
    ULONG_PTR m_gdiplusToken = 0;

    // Process-wide start-up state.
    RECT m_placement{0, 0, 300, 225};
    bool m_placementLoaded = false;
    bool m_placementChanged = false;
    bool m_directXMissing = false;

  private:
    bool m_gdiplusStarted = false;
    vi::viewer::StartupDecode m_startupDecode;
    vi::viewer::StartupModelLoad m_startupModelLoad;
    bool m_engineStartCalled = false;
};
