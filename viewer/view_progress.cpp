// The view window during a long operation: the progress in its title, and the shadow computation's
// progress callback, which keeps the window working while the engine bakes.
#include <vector>

#include "engine/frame/shadow/shadow_compute.h"
#include "engine/frame/shadow/shadow_settings.h"
#include "platform/mfc/win_app.h"
#include "viewer/dexalo_control_3d.h"
#include "viewer/operation_texts.h"
#include "viewer/resource_ids.h"
#include "viewer/shadow_progress.h"

using namespace vi::viewer;

// The bake runs inside this call, on this thread. Input still gets through only because the
// callback pumps messages, so commands can re-enter the view before this returns.
void CDexaloControl3D::RunShadowComputation() {
    CWinApp* app = AfxGetApp();
    if (app)
        app->BeginWaitCursor();
    if (!m_objects.empty()) {
        // Unlike OnInfo, the speed is not put back, so the model stays still after the bake.
        m_autoRotationSpeed = 0;
        const uint32_t count = uint32_t(m_objects.size());
        ZTX::ClearComputedShadows(count, m_objects.data());
        std::vector<ZTX::Light_*> lights;
        CollectActiveLights(lights);
        ZTX::ShadowSettingsStruct_TYP settings{};
        ZTX::SetShadowSettingsDefaults(&settings);
        // These two values replace defaults, so they must follow the call that fills the whole
        // struct.
        settings.strength = 0.8f;
        settings.skyTerm = 0;
        ShadowProgressContext progress{this, 0, false};

        // OpenFile returns false while this is set, which keeps a dispatched command from
        // releasing the objects being baked.
        m_shadowComputationRunning = true;
        BeginProgress();
        // The objects stay as they are meanwhile: opening, closing and the scene's commands wait.
        std::vector<ZTX::Object_*> objects = m_objects;
        // The callback gets the address of the local progress record as an integer and casts it
        // back.
        ZTX::ComputeShadows(count, objects.data(), uint32_t(lights.size()),
                            lights.empty() ? nullptr : lights.data(), m_params.lightFactor, &settings,
                            &ShadowProgressCallback, reinterpret_cast<uintptr_t>(&progress), 0, nullptr, 0);
        // A message dispatched by the callback may have destroyed the window, and then there is no
        // title to restore.
        if (m_hWnd)
            EndProgress();
        m_shadowComputationRunning = false;

        // Set only by the shadow command or Escape; a stop because the window is closing leaves it
        // false.
        if (progress.cancelled) {
            ZTX::ClearComputedShadows(count, m_objects.data());
            m_shadowsOn = false;
        }
    }
    if (app)
        app->EndWaitCursor();
    // A close asked for meanwhile happens now.
    if (m_closeRequested) {
        m_closeRequested = false;
        if (m_hWnd)
            PostMessage(WM_CLOSE);
    }
}

// Must run before the first ShowProgress, which builds each title from the text saved here.
void CDexaloControl3D::BeginProgress() {
    GetWindowText(m_strSavedTitle);
}

void CDexaloControl3D::ShowProgress(float fraction) {
    SetWindowText(ProgressTitle(m_strSavedTitle.str(), fraction).c_str());
}

void CDexaloControl3D::EndProgress() {
    SetWindowText(m_strSavedTitle);
}

// Returns true to go on, and false on a cancel, a requested close or a lost window.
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
    // The filter takes messages for this window and its children only; others stay queued.
    while (::PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
        if ((msg.message == WM_COMMAND && LOWORD(msg.wParam) == ID_SHADOWS) ||
            (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)) {
            progress->cancelled = true;
            view->ShowProgress(fraction);
            return false;
        }
        ::DispatchMessageA(&msg);
        // Dispatching can destroy the window, so that is tested before the view is asked anything.
        if (!::IsWindow(window) || view->CloseRequested())
            return false;
    }
    view->ShowProgress(fraction);
    return true;
}
