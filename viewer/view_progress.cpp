// The view window during a long operation: the progress in its title, and the shadow computation's
// progress callback, which keeps the window working while the engine bakes.
#include "platform/mfc/win_app.h"
#include "viewer/dexalo_control_3d.h"
#include "viewer/operation_texts.h"
#include "viewer/resource_ids.h"
#include "viewer/shadow_progress.h"

using namespace vi::viewer;

void CDexaloControl3D::BeginProgress() {
    GetWindowText(m_strSavedTitle);
}

void CDexaloControl3D::ShowProgress(float fraction) {
    SetWindowText(ProgressTitle(m_strSavedTitle.str(), fraction).c_str());
}

void CDexaloControl3D::EndProgress() {
    SetWindowText(m_strSavedTitle);
}

bool ShadowProgressCallback(float fraction, uintptr_t context) {
    auto* progress = reinterpret_cast<ShadowProgressContext*>(context);
    if (!progress || !progress->view)
        return false;
    CDexaloControl3D* view = progress->view;
    const HWND window = view->GetSafeHwnd();
    if (!window || !::IsWindow(window))
        return false;

    const DWORD now = ::GetTickCount();
    if (ProgressRedrawDue(now, progress->lastRedraw)) {
        progress->lastRedraw = now;
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }

    MSG msg;
    while (::PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
        if ((msg.message == WM_COMMAND && LOWORD(msg.wParam) == ID_SHADOWS) ||
            (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)) {
            progress->cancelled = true;
            view->ShowProgress(fraction);
            return false;
        }
        ::DispatchMessageA(&msg);
        if (!::IsWindow(window) || view->CloseRequested())
            return false;
    }
    view->ShowProgress(fraction);
    return true;
}
