#pragma once
// CWinApp: the one application object of the process. Its constructor registers it; the entry glue
// (AfxWinMain) fills the instance data, calls InitInstance and then Run, whose result is the exit code.

#include <windows.h>

#include "platform/mfc/command_line_info.h"
#include "platform/mfc/cstring.h"

class CWinApp {
  public:
    // A null name means: string resource 0xE000 of the program, else the executable's base name.
    explicit CWinApp(LPCSTR appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    // Default: pump messages until WM_QUIT, then ExitInstance.
    virtual int Run();
    virtual int ExitInstance() { return 0; }
    // Retrieves and dispatches one message; FALSE on WM_QUIT or a failed GetMessage.
    virtual BOOL PumpMessage();

    // The process's arguments (the C run time's split of the command line) into info.
    void ParseCommandLine(CCommandLineInfo& info);

    // The system's wait cursor from the first Begin until the matching End, then the cursor before it.
    void BeginWaitCursor();
    void EndWaitCursor();

    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCSTR m_pszAppName = nullptr;
    MSG m_msgCur{};

  private:
    friend BOOL AfxWinInit(HINSTANCE, HINSTANCE, LPSTR, int);
    CString m_strAppName;
    int m_nWaitCursorCount = 0;
    HCURSOR m_hcurWaitCursorRestore = nullptr;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
// The module whose resources LoadString, menus, dialogs and bitmaps come from: the program, unless set.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
// Fills the application object's instance data; called by AfxWinMain.
BOOL AfxWinInit(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int cmdShow);
int AfxWinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int cmdShow);
// A message box without owner and with the application's name as caption.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK);
int AfxMessageBox(UINT stringId, UINT type = MB_OK);
