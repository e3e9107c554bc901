// The view window's context menu and the commands it (and the viewpoint submenu) sends.
#include <cmath>

#include "engine/frame/shadow/shadow_compute.h"
#include "platform/mfc/win_app.h"
#include "viewer/context_menu.h"
#include "viewer/dexalo_control_3d.h"
#include "viewer/resource_ids.h"

using namespace vi::viewer;

void CDexaloControl3D::OnContextMenu(CWnd*, CPoint point) {
    // The keyboard's menu key (and Shift + F10) give no point: the menu opens over the window's middle.
    if (point.x == -1 && point.y == -1) {
        RECT client;
        GetClientRect(&client);
        POINT centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
        ClientToScreen(&centre);
        point = centre;
    }
    ShowContextMenu(point);
}

HMENU CDexaloControl3D::LoadContextMenu() const {
    MenuInputs in;
    in.shadowComputationRunning = m_shadowComputationRunning;
    in.optionWord = m_optionWord;
    in.viewpointCount = m_viewpoints.size();
    in.viewpointNames = &m_viewpointNames;
    in.displayMode = m_params.displayMode;
    in.nightView = m_nightView;
    in.walkMode = m_walkMode;
    in.shadowsOn = m_shadowsOn;
    in.lightCount = m_lights.size();
    in.standardLightCount = m_standardLightCount;
    in.lightMask = m_lightMask;
    in.autoRotationSpeed = m_autoRotationSpeed;
    const ContextMenuModel model = BuildContextMenuModel(in);

    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(model.menuResource));
    HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            ::DestroyMenu(menu);
        return nullptr;
    }
    if (!model.viewpoints.empty()) {
        if (HMENU viewpoints = ::CreatePopupMenu()) {
            for (const MenuItem& item : model.viewpoints)
                ::AppendMenuA(viewpoints, MF_STRING, item.id, item.text.c_str());
            if (!::InsertMenuA(popup, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(viewpoints),
                               "Sichtpunkte"))
                ::DestroyMenu(viewpoints);
        }
    }
    for (uint32_t id : model.checked)
        ::CheckMenuItem(popup, id, MF_BYCOMMAND | MF_CHECKED);
    for (uint32_t id : model.unchecked)
        ::CheckMenuItem(popup, id, MF_BYCOMMAND | MF_UNCHECKED);
    for (uint32_t id : model.grayed)
        ::EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
    return menu;
}

void CDexaloControl3D::ShowContextMenu(CPoint screen) {
    HMENU menu = LoadContextMenu();
    if (!menu)
        return;
    // The choice arrives as a posted WM_COMMAND, which a running shadow computation picks up itself.
    ::TrackPopupMenu(::GetSubMenu(menu, 0), 0, screen.x, screen.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
}

void CDexaloControl3D::OnCommandRange(UINT id) {
    ExecuteCommand(id);
}

void CDexaloControl3D::ExecuteCommand(UINT id) {
    // During a shadow computation only its cancel item is offered, and the computation takes that itself.
    if (m_shadowComputationRunning)
        return;
    if (id >= ID_VIEWPOINT_FIRST && id <= ID_VIEWPOINT_LAST) {
        m_pendingViewpoint = int32_t(id - ID_VIEWPOINT_FIRST);
    } else if ((id >= ID_MODE_TEXTURED && id <= ID_MODE_SHADED_EDGES) || id == ID_REFLECTIONS) {
        m_params.displayMode = DisplayModeAfterCommand(m_params.displayMode, id);
    } else if (id == ID_SHADOWS) {
        m_shadowsOn = !m_shadowsOn;
        if (m_shadowsOn)
            RunShadowComputation();
        else if (!m_objects.empty())
            ZTX::ClearComputedShadows(uint32_t(m_objects.size()), m_objects.data());
    } else if (id == ID_NIGHT_VIEW) {
        if (!m_lights.empty()) {
            m_nightView = !m_nightView;
            if (m_shadowsOn)
                RunShadowComputation();
        }
    } else if (LightMaskBitOfCommand(id, m_nightView) >= 0) {
        m_lightMask ^= 1u << LightMaskBitOfCommand(id, m_nightView);
        if (m_shadowsOn)
            RunShadowComputation();
    } else if (IsRotationCommand(id)) {
        m_autoRotationSpeed = AutoRotationSpeedOfCommand(id);
        // The clock restarts, so that a change of direction turns on without a jump.
        if (id != ID_ROTATION_OFF)
            m_lastRotationTick = ::GetTickCount();
    } else if (id == ID_WALK_MODE) {
        ToggleWalkMode();
    } else if (id == ID_SHOW_ALL) {
        ShowAll();
    } else if (id == ID_OPEN_FILE) {
        OnOpenFile();
    } else if (id == ID_SAVE_IMAGE) {
        OnSaveImage();
    } else if (id == ID_INFO) {
        OnInfo();
    }
    if (m_hWnd)
        Invalidate(TRUE);
}

void CDexaloControl3D::OnClose() {
    // Closing while shadows are computed would free the objects under the computation: it stops first.
    if (m_shadowComputationRunning) {
        m_closeRequested = true;
        return;
    }
    Default();
}
