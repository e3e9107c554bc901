#pragma once
// Worker-thread object of the framework layer: a thread with a virtual Run, created suspended or running,
// deleting itself when it ends unless m_bAutoDelete is cleared.

#include <windows.h>

typedef UINT(__cdecl* AFX_THREADPROC)(LPVOID);

class CWinThread {
  public:
    // A thread whose body is Run().
    CWinThread();
    // A thread whose body is proc(param); the procedure may call Run() itself.
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts the thread; CREATE_SUSPENDED in flags leaves it waiting for ResumeThread. FALSE when no thread
    // could be made (the object is then not deleted).
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
    DWORD ResumeThread();
    DWORD SuspendThread();

    // Default body: a message loop until WM_QUIT; returns its exit code.
    virtual int Run();
    // Called when the thread ends with m_bAutoDelete set.
    virtual void Delete();

    operator HANDLE() const { return m_hThread; }

    HANDLE m_hThread = NULL;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;

  protected:
    AFX_THREADPROC m_pfnThreadProc = NULL;
    LPVOID m_pThreadParams = NULL;

  private:
    static unsigned __stdcall ThreadEntry(void* self);
};
