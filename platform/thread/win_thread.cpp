#include "platform/thread/win_thread.h"

#include <process.h>

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread() {
    if (m_hThread != NULL)
        CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    if (m_hThread != NULL)
        return FALSE;
    // Always start suspended so that the handle and id are stored before the body can run (and, with
    // auto-delete, delete this object).
    unsigned id = 0;
    uintptr_t h = _beginthreadex(lpSecurityAttrs, nStackSize, &CWinThread::ThreadEntry, this,
                                 CREATE_SUSPENDED | (dwCreateFlags & ~CREATE_SUSPENDED), &id);
    if (h == 0)
        return FALSE;
    m_hThread = reinterpret_cast<HANDLE>(h);
    m_nThreadID = id;
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(m_hThread);
    return TRUE;
}

DWORD CWinThread::ResumeThread() {
    return ::ResumeThread(m_hThread);
}

DWORD CWinThread::SuspendThread() {
    return ::SuspendThread(m_hThread);
}

int CWinThread::Run() {
    MSG msg;
    for (;;) {
        BOOL r = GetMessageA(&msg, NULL, 0, 0);
        if (r == 0)
            return static_cast<int>(msg.wParam);
        if (r == -1)
            return -1;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void CWinThread::Delete() {
    if (m_bAutoDelete)
        delete this;
}

unsigned __stdcall CWinThread::ThreadEntry(void* self) {
    CWinThread* t = static_cast<CWinThread*>(self);
    unsigned code =
        t->m_pfnThreadProc != NULL ? t->m_pfnThreadProc(t->m_pThreadParams) : static_cast<unsigned>(t->Run());
    // The object may be gone after this; touch nothing of it afterwards.
    t->Delete();
    return code;
}
