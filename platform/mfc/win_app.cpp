#include "platform/mfc/win_app.h"

#include <cstdlib>
#include <cstring>

namespace {
CWinApp* g_app = nullptr; // the one application object, set by its constructor
HINSTANCE g_instance = nullptr;
HINSTANCE g_resources = nullptr;
} // namespace

CWinApp::CWinApp(LPCSTR appName) {
    if (!g_app)
        g_app = this;
    if (appName) {
        m_strAppName = appName;
        m_pszAppName = m_strAppName;
    }
}

CWinApp::~CWinApp() {
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::PumpMessage() {
    BOOL got = ::GetMessageA(&m_msgCur, nullptr, 0, 0);
    // GetMessage returns -1 on an error, which a plain truth test would take for a message.
    if (got == 0 || got == -1)
        return FALSE;
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageA(&m_msgCur);
    return TRUE;
}

int CWinApp::Run() {
    while (PumpMessage()) {
    }
    return ExitInstance();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    AfxParseCommandLineArgs(__argc, __argv, info);
}

void CWinApp::BeginWaitCursor() {
    if (m_nWaitCursorCount++ == 0)
        m_hcurWaitCursorRestore = ::GetCursor();
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

void CWinApp::EndWaitCursor() {
    if (m_nWaitCursorCount == 0)
        return;
    if (--m_nWaitCursorCount == 0)
        ::SetCursor(m_hcurWaitCursorRestore);
}

CWinApp* AfxGetApp() {
    return g_app;
}

HINSTANCE AfxGetInstanceHandle() {
    // Before AfxWinInit has stored an instance, for example in constructors of global objects, the
    // executable's own module handle is used.
    return g_instance ? g_instance : ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle() {
    return g_resources ? g_resources : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE resources) {
    g_resources = resources;
}

BOOL AfxWinInit(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int cmdShow) {
    (void)prevInstance;
    g_instance = instance ? instance : ::GetModuleHandleA(nullptr);
    CWinApp* app = g_app;
    if (!app)
        return FALSE;
    app->m_hInstance = g_instance;
    app->m_lpCmdLine = cmdLine;
    app->m_nCmdShow = cmdShow;
    if (!app->m_pszAppName) {
        if (!app->m_strAppName.LoadString(0xE000)) {
            char path[MAX_PATH] = {};
            ::GetModuleFileNameA(g_instance, path, MAX_PATH);
            const char* base = path;
            // Leaves base after the last separator, and the name is then cut at its last dot:
            // "C:\dir\my.tool.exe" gives "my.tool". A name whose last dot comes first is kept
            // whole.
            for (const char* p = path; *p; ++p)
                if (*p == '\\' || *p == '/')
                    base = p + 1;
            CString name(base);
            int dot = -1;
            for (int i = 0; i < name.GetLength(); ++i)
                if (name.GetAt(i) == '.')
                    dot = i;
            app->m_strAppName = dot > 0 ? name.Left(dot) : name;
        }
        app->m_pszAppName = app->m_strAppName;
    }
    return TRUE;
}

int AfxWinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int cmdShow) {
    if (!AfxWinInit(instance, prevInstance, cmdLine, cmdShow))
        return -1;
    CWinApp* app = AfxGetApp();
    // When InitInstance refuses, no messages are pumped, but ExitInstance still runs and supplies
    // the exit code.
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}

int AfxMessageBox(LPCSTR text, UINT type) {
    CWinApp* app = AfxGetApp();
    return ::MessageBoxA(nullptr, text, app && app->m_pszAppName ? app->m_pszAppName : "", type);
}

int AfxMessageBox(UINT stringId, UINT type) {
    CString text;
    text.LoadString(stringId);
    return AfxMessageBox(text, type);
}
