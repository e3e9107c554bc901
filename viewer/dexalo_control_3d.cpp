#include "viewer/dexalo_control_3d.h"

#include <algorithm>
#include <cmath>

#include "engine/core/resource_manager.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/render/view/view_calls.h"
#include "engine/frame/background/background.h"
#include "engine/frame/frame_renderer.h"
#include "engine/frame/shadow/shadow_compute.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/import/model_loader.h"
#include "engine/scene/object/object.h"
#include "engine/frame/picking.h"
#include "platform/mfc/win_app.h"
#include "viewer/input_tables.h"
#include "viewer/resource_ids.h"

using namespace vi::viewer;

namespace {

constexpr UINT_PTR kTimerId = 1;
// Asks for up to 50 ticks a second. Late ticks do no harm to the speed, since walking and
// auto-rotation are scaled by the time elapsed.
constexpr UINT kTimerMs = 20;
// Cursor ids are 800 plus the index into m_cursors, so 811 is slot 11.
constexpr uint32_t kCursorArrow = 800, kCursorPan = 811, kCursorOrbit = 812, kCursorLook = 815;

bool KeyDown(int key) {
    // The high bit says that the key is down at this moment, not when the current message was
    // queued.
    return (::GetAsyncKeyState(key) & 0x8000) != 0;
}

Modifiers AsyncModifiers() {
    return {KeyDown(VK_CONTROL), KeyDown(VK_SHIFT), KeyDown(VK_MENU)};
}

// Adapts KeyDown to the callback that WalkKeyZone takes; the context pointer is not needed.
bool AsyncKeyDown(uint32_t key, void*) {
    return KeyDown(static_cast<int>(key));
}

} // namespace

// ---- CDexaloControl3D: lifetime ----

BEGIN_MESSAGE_MAP(CDexaloControl3D, CWnd)
ON_WM_PAINT()
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MBUTTONDOWN()
ON_WM_MBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
ON_WM_TIMER()
ON_WM_SETCURSOR()
ON_WM_CONTEXTMENU()
ON_WM_CLOSE()
ON_COMMAND_RANGE(ID_COMMAND_FIRST, ID_COMMAND_LAST, OnCommandRange)
ON_COMMAND_RANGE(ID_VIEWPOINT_FIRST, ID_VIEWPOINT_LAST, OnCommandRange)
END_MESSAGE_MAP()

CDexaloControl3D::CDexaloControl3D() {
    InitMembers();
}

CDexaloControl3D::~CDexaloControl3D() = default;

void CDexaloControl3D::InitMembers() {
    m_viewDesc = {};
    m_params = {};
    ZTX::BackgroundDescStruct_TYP background;
    ZTX::SetBackgroundDescDefaults(&background);
    ZTX::EncodeBackgroundDesc(background, m_background.desc.data());
    m_cursors[0] = ::LoadCursorA(nullptr, IDC_ARROW);
    for (int i = 1; i < 16; ++i)
        m_cursors[i] = ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDC_VIEW_FIRST + i - 1));
    ResetViewState();
}

// Runs at construction and again for each newly opened scene. Values that come from the new file
// must therefore be set after this call, or they are lost. Back buffer, view and view description
// are not touched.
void CDexaloControl3D::ResetViewState() {
    m_pickDistance = 0;
    m_lastMouse = CPoint(-1, -1);
    m_optionWord = 0;
    m_shadowsOn = false;
    m_dragActive = m_pickHit = m_walkMode = false;
    m_cursorId = kCursorOrbit;
    uint8_t translucentMirrors = 1;
    ZTX::ExchangeTranslucentMirrorOption(&translucentMirrors);
    m_params.fillColor = 0xFFFFFFFF;
    // -1 means that no stored viewpoint is waiting for the next frame.
    m_pendingViewpoint = -1;
    m_lightFactor = 0.81f;
    m_params.displayMode = 0;
    m_params.reflectivityThreshold = 0.05f;
    // Zero marks a clock that has not started; PrepareFrame sets it at the next frame.
    m_lastRotationTick = 0;
    m_lastWalkTick = 0;
    m_autoRotationSpeed = 0;
    m_shadowComputationRunning = false;
    m_lightMask = 0;
    m_standardLightCount = 0;
    m_nightView = false;
    // The parameters hold the address of the member, so it has to be set again after InitMembers
    // clears them, and it is valid only while this object stays in place.
    m_params.lightFactor = &m_lightFactor;
    m_params.headlight = 1;
    m_params.edgeColor = 0xFF000000;
    m_params.reflectionLevel = 3;
}

int CDexaloControl3D::OnCreate(LPCREATESTRUCT) {
    SendMessage(WM_SETICON, ICON_BIG,
                reinterpret_cast<LPARAM>(::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDI_VIEWER))));
    // This timer runs for the whole life of the window. It opens the file named in
    // m_strObjectPath, drives walking and requests the frames of the auto-rotation.
    SetTimer(kTimerId, kTimerMs);
    return 0;
}

void CDexaloControl3D::OnDestroy() {
    KillTimer(kTimerId);
    ReleaseDisplayResources();
    ReleaseObjects();
    ReleaseLights();
    DeleteHelpFiles();
    CWnd::OnDestroy();
}

void CDexaloControl3D::ReleaseDisplayResources() {
    // The cursors are shared ones from LoadCursor, which are never destroyed.
    ZTX::ReleaseBackBuffer(&m_params.backBuffer);
    ZTX::ReleaseView(&m_params.view);
    ZTX::ReleaseBackground(&m_params.background);
    ReleaseBackgroundTextures();
}

void CDexaloControl3D::ReleaseBackgroundTextures() {
    // The reference hands the release function the address of the vector's own slot. Null slots
    // are normal here, because ApplyBackground keeps one for each texture it could not load.
    for (ZTX::Texture_*& t : m_backgroundTextures)
        if (t)
            ZTX::ReleaseTexture(&t);
    m_backgroundTextures.clear();
}

void CDexaloControl3D::ReleaseObjects() {
    if (!m_objects.empty())
        ZTX::ClearComputedShadows(uint32_t(m_objects.size()), m_objects.data());
    for (ZTX::Object_*& o : m_objects)
        if (o)
            ZTX::ReleaseObject(&o);
    m_objects.clear();
}

void CDexaloControl3D::ReleaseLights() {
    for (ZTX::Light_*& l : m_lights)
        if (l)
            ZTX::ReleaseLight(&l);
    m_lights.clear();
}

// ---- The frame ----

void CDexaloControl3D::OnPaint() {
    // Created even if nothing can be drawn: it validates the window, and without that Windows
    // would keep sending paint messages.
    CPaintDC dc(m_hWnd);
    if (!Render(dc)) {
        RECT client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
    }
}

BOOL CDexaloControl3D::OnEraseBkgnd(CDC*) {
    // Nothing is erased here because OnPaint covers the client with the frame or a white fill;
    // erasing first would flicker.
    return FALSE;
}

bool CDexaloControl3D::PrepareFrame(HDC dc) {
    if (m_objects.empty())
        return false;
    if (m_lastRotationTick == 0)
        m_lastRotationTick = ::GetTickCount();
    RECT clip{};
    if (dc) {
        ::GetClipBox(dc, &clip);
        if (m_params.backBuffer && !::EqualRect(&clip, &m_clipBox))
            ZTX::ReleaseBackBuffer(&m_params.backBuffer);
    }
    if (!m_params.backBuffer) {
        int32_t status = 0;
        ZTX::CreateBackBuffer(m_hWnd, &m_params.backBuffer, &status);
        m_clipBox = clip;
    }
    if (!m_params.view)
        ZTX::CreateViewFromDesc(&m_viewDesc, &m_params.view);
    if (!m_params.background) {
        ZTX::BackgroundDescStruct_TYP background;
        ZTX::DecodeBackgroundDesc(m_background.desc.data(), &background);
        background.textureCount = uint32_t(m_backgroundTextures.size());
        background.textures = m_backgroundTextures.empty() ? nullptr : m_backgroundTextures.data();
        ZTX::CreateBackground(&background, &m_params.background);
    }

    if (m_pendingViewpoint >= 0) {
        if (m_optionWord != 0 && size_t(m_pendingViewpoint) < m_viewpoints.size()) {
            int32_t w = 0, h = 0;
            if (m_params.backBuffer && SUCCEEDED(ZTX::GetBackBufferSize(m_params.backBuffer, &w, &h)) &&
                ApplyViewpoint(m_viewDesc, m_viewpoints[size_t(m_pendingViewpoint)], w, h) !=
                    ViewUpdate::kNone &&
                m_params.view)
                ZTX::SetViewDesc(m_params.view, &m_viewDesc);
        }
        m_pendingViewpoint = -1;
    }

    if (m_autoRotationSpeed != 0) {
        const DWORD now = ::GetTickCount();
        const float t = float(now - m_lastRotationTick) / 1000.0f;
        AutoRotate(m_viewDesc, m_autoRotationSpeed * t);
        if (m_params.view)
            ZTX::SetViewEyeAtUp(m_params.view, m_viewDesc.eye, nullptr, nullptr);
        m_lastRotationTick = now;
    }

    if (m_standardLightCount >= 6 && m_lights.size() >= 6) {
        float dir[3] = {m_viewDesc.target[0] - m_viewDesc.eye[0], m_viewDesc.target[1] - m_viewDesc.eye[1],
                        m_viewDesc.target[2] - m_viewDesc.eye[2]};
        const float len = VectorLength(dir[0], dir[1], dir[2]);
        for (float& c : dir)
            c = len > 0 ? c / len : 0.0f;
        for (size_t i : {size_t(0), size_t(3)})
            if (m_lights[i])
                ZTX::SetLightDirection(m_lights[i], dir);
    }
    return true;
}

bool CDexaloControl3D::Render(HDC dc) {
    if (!PrepareFrame(dc))
        return false;
    std::vector<ZTX::Light_*> lights;
    CollectActiveLights(lights);
    // The headlight stands in when the scene brings fewer than six standard lights.
    m_params.headlight = m_standardLightCount < 6 ? 1 : 0;
    ZTX::RenderScene(&m_params, uint32_t(m_objects.size()), m_objects.empty() ? nullptr : m_objects.data(),
                     uint32_t(lights.size()), lights.empty() ? nullptr : lights.data());
    AfterRender();
    return true;
}

// The list borrows the pointers and takes no references. Null lights are left out, so its size is
// the count that the engine may read.
void CDexaloControl3D::CollectActiveLights(std::vector<ZTX::Light_*>& out) const {
    out.clear();
    for (uint32_t i :
         CollectActiveLightIndices(uint32_t(m_lights.size()), m_standardLightCount, m_lightMask, m_nightView))
        if (m_lights[i])
            out.push_back(m_lights[i]);
}

void CDexaloControl3D::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A minimised window reports its icon's rectangle, which is no placement to restore.
    if (m_pPlacementRect && type != SIZE_MINIMIZED)
        GetWindowRect(m_pPlacementRect);
    UpdateBackBufferSize();
}

void CDexaloControl3D::UpdateBackBufferSize() {
    // Released even when there is no view yet; PrepareFrame makes a new one as soon as a frame is
    // due.
    ZTX::ReleaseBackBuffer(&m_params.backBuffer);
    // Before the first view (the first size message comes while the window is made) there is nothing to fit.
    if (!m_params.view || !m_hWnd)
        return;
    int32_t status = 0;
    ZTX::CreateBackBuffer(m_hWnd, &m_params.backBuffer, &status);
    float h = 0;
    if (m_params.backBuffer &&
        SUCCEEDED(ZTX::ScaleByBackBufferAspect(m_params.view, m_params.backBuffer,
                                               m_viewDesc.right - m_viewDesc.left, &h))) {
        // The description is changed first and then sent as a whole, so view and description keep
        // the same window.
        FitWindowHeight(m_viewDesc, h);
        ZTX::SetViewDesc(m_params.view, &m_viewDesc);
    }
    Invalidate(TRUE);
}

void CDexaloControl3D::OnTimer(UINT_PTR id) {
    if (!m_strObjectPath.IsEmpty() && m_objects.empty()) {
        // Stopped during loading, so that ticks cannot enter OpenFile a second time while the
        // object list is still empty.
        KillTimer(kTimerId);
        if (!OpenFile(m_strObjectPath)) {
            // A window started for one file has nothing to show without it. The return must follow
            // at once, as the window no longer exists.
            DestroyWindow();
            return;
        }
        SetTimer(kTimerId, kTimerMs);
    }
    if (id == kTimerId)
        WalkStep();
    // Only asks for a frame; the turning itself happens in PrepareFrame.
    if (m_autoRotationSpeed != 0)
        Invalidate(TRUE);
}

// ---- Cursors ----

BOOL CDexaloControl3D::OnSetCursor(CWnd*, UINT hitTest, UINT) {
    if (hitTest == HTCLIENT) {
        UpdateCursor();
        // TRUE ends the processing, so Windows does not put the class cursor back. Borders and
        // caption keep their usual cursors through Default.
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}

void CDexaloControl3D::UpdateCursor() {
    // The cursor on screen is left alone as long as the shadow computation runs.
    if (m_shadowComputationRunning)
        return;
    HCURSOR cursor = m_cursors[0];
    if (m_cursorId >= kCursorArrow && m_cursorId <= kCursorArrow + 15 && m_cursors[m_cursorId - kCursorArrow])
        cursor = m_cursors[m_cursorId - kCursorArrow];
    ::SetCursor(cursor);
}

void CDexaloControl3D::SetCursorId(uint32_t id) {
    if (id != m_cursorId) {
        m_cursorId = id;
        // Shown at once, because Windows sends no WM_SETCURSOR while a drag has captured the
        // mouse.
        UpdateCursor();
    }
}

// ---- Camera ----

bool CDexaloControl3D::ClientSize(int* width, int* height) const {
    RECT client;
    GetClientRect(&client);
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    // Callers divide by these sizes, so they must stop on false.
    return *width > 0 && *height > 0;
}

// The way from a changed description to the screen. Before the view exists the change simply stays
// in the description, from which PrepareFrame later creates the view.
void CDexaloControl3D::Apply(ViewUpdate update) {
    if (update == ViewUpdate::kNone)
        return;
    if (m_params.view) {
        if (update == ViewUpdate::kEyeAtUp)
            ZTX::SetViewEyeAtUp(m_params.view, m_viewDesc.eye, m_viewDesc.target, nullptr);
        else
            ZTX::SetViewDesc(m_params.view, &m_viewDesc);
    }
    Invalidate(TRUE);
}

bool CDexaloControl3D::GetSceneBounds(SceneBounds* out) const {
    bool any = false;
    for (ZTX::Object_* object : m_objects) {
        float lo[3], hi[3];
        if (!object || FAILED(ZTX::GetObjectBounds(object, lo, hi)))
            continue;
        // The first box found is copied, not merged, since the zeros in out would pull the origin
        // in. Boxes from 5 to 7 and 9 to 12 give 5 to 12, not 0 to 12.
        if (!any) {
            out->min = {lo[0], lo[1], lo[2]};
            out->max = {hi[0], hi[1], hi[2]};
            any = true;
            continue;
        }
        out->min = {std::min(out->min.x, lo[0]), std::min(out->min.y, lo[1]), std::min(out->min.z, lo[2])};
        out->max = {std::max(out->max.x, hi[0]), std::max(out->max.y, hi[1]), std::max(out->max.z, hi[2])};
    }
    return any;
}

void CDexaloControl3D::HomeView() {
    SceneBounds bounds;
    int w, h;
    // An empty scene has no bounds to look at.
    if (!GetSceneBounds(&bounds) || !ClientSize(&w, &h))
        return;
    // The full name is required: inside the class, HomeView alone would find the member and not
    // the camera function.
    Apply(vi::viewer::HomeView(m_viewDesc, bounds, w, h));
}

void CDexaloControl3D::ShowAll() {
    SceneBounds bounds;
    if (!GetSceneBounds(&bounds))
        return;
    // No client size is needed, as the aspect comes from the window already in the description.
    Apply(vi::viewer::ShowAll(m_viewDesc, bounds));
}

void CDexaloControl3D::Pan(float dx, float dy) {
    Apply(vi::viewer::Pan(m_viewDesc, dx, dy));
}

void CDexaloControl3D::Rotate(float yaw, float pitch, bool aroundEye) {
    Apply(vi::viewer::Rotate(m_viewDesc, yaw, pitch, aroundEye));
}

void CDexaloControl3D::ZoomCentered(float factor) {
    Apply(vi::viewer::ZoomCentered(m_viewDesc, factor));
}

void CDexaloControl3D::ScaleEyeDistance(float factor) {
    Apply(vi::viewer::ScaleEyeDistance(m_viewDesc, factor));
}

void CDexaloControl3D::RaiseEye(float fraction, bool withTarget) {
    Apply(vi::viewer::RaiseEye(m_viewDesc, fraction, withTarget));
}

void CDexaloControl3D::ZoomAtCursor(float factor) {
    if (!ZoomFactorAccepted(factor) || !m_params.view)
        return;
    POINT cursor;
    ::GetCursorPos(&cursor);
    Vec3f hit;
    // Picking takes screen coordinates, so the cursor is converted to client pixels only after it
    // has missed. Transparent surfaces are skipped, which lets the zoom reach what lies behind
    // them.
    if (PickAt(cursor, true, &hit)) {
        Apply(ZoomTowardHit(m_viewDesc, factor, hit));
        return;
    }
    int w, h;
    if (!ClientSize(&w, &h))
        return;
    ScreenToClient(&cursor);
    Apply(ZoomWithoutHit(m_viewDesc, factor, cursor.x, cursor.y, w, h));
}

bool CDexaloControl3D::PickAt(POINT screen, bool skipTransparent, Vec3f* hit) {
    // Picking needs both, so it finds nothing before the first frame or while the back buffer is
    // released. The hit is written on success alone.
    if (!m_params.backBuffer || !m_params.view)
        return false;
    uint8_t found = 0;
    float point[3];
    if (FAILED(ZTX::PickObject(&m_params, uint32_t(m_objects.size()),
                               m_objects.empty() ? nullptr : m_objects.data(), &screen,
                               skipTransparent ? 1 : 0, &found, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, point)) ||
        !found)
        return false;
    *hit = {point[0], point[1], point[2]};
    return true;
}

void CDexaloControl3D::ToggleWalkMode() {
    m_walkMode = !m_walkMode;
    // Restarts the clock, or the first step would cover all the time since the last walk.
    m_lastWalkTick = ::GetTickCount();
    if (!m_walkMode)
        SetCursorId(kCursorOrbit);
}

void CDexaloControl3D::WalkStep() {
    if (!m_walkMode)
        return;
    const DWORD now = ::GetTickCount();
    const float t = float(now - m_lastWalkTick) / 1000.0f;
    // Set before the early returns below, so that time spent standing still does not add up to a
    // leap.
    m_lastWalkTick = now;

    // Fixed factors for walking by key; the mouse replaces them according to the cursor's place in
    // its zone.
    float hf = 0.9f, vf = 0.75f;
    bool move = true;
    int zone = WalkKeyZone(&AsyncKeyDown, nullptr);
    if (zone < 0) {
        // Without a key, the left button starts the movement. Until then the cursor just shows
        // what the zone would do.
        move = KeyDown(VK_LBUTTON);
        POINT p;
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        RECT client;
        GetClientRect(&client);
        // An empty client contains no point, so GetWalkZone is not called with a size of zero.
        if (!::PtInRect(&client, p))
            return;
        zone = GetWalkZone(client.right - client.left, client.bottom - client.top, p.x, p.y, &hf, &vf);
    }
    // The asynchronous key state covers the whole system, so keys typed into another window would
    // otherwise move this camera.
    if (::GetFocus() != m_hWnd)
        move = false;
    SetCursorId(WalkZoneCursor(zone));
    if (!move)
        return;
    // A tick of 20 ms gives 0.002. In zone 1 with vf 0.75 that makes a step of -0.0045, or 0.09
    // units forwards after the factor 20 in Walk; Shift triples it.
    const float scale = 0.1f * t * (KeyDown(VK_SHIFT) ? 3.0f : 1.0f);
    Apply(WalkZoneStep(m_viewDesc, zone, hf * scale, vf * scale));
}

// ---- Keyboard and mouse ----

void CDexaloControl3D::OnKeyDown(UINT key, UINT, UINT) {
    HandleKey(key, false);
}

void CDexaloControl3D::OnSysKeyDown(UINT key, UINT, UINT flags) {
    // The message is not passed on to Windows, so Alt + F4 closes the window through HandleKey's
    // own close action.
    HandleKey(key, true, (flags & KF_ALTDOWN) != 0);
}

void CDexaloControl3D::HandleKey(UINT key, bool system, bool altInMessage) {
    Modifiers mods = AsyncModifiers();
    // A system key message says itself that Alt was down when the key was pressed; on a busy machine Alt can
    // be up again before the message is handled, and Alt + F4 or Alt + an arrow would be lost.
    mods.alt = mods.alt || altInMessage;
    const NavAction a = KeyAction(key, mods, m_walkMode, system);
    switch (a.kind) {
    case NavKind::kHomeView:
        HomeView();
        break;
    case NavKind::kShowAll:
        ShowAll();
        break;
    case NavKind::kPan:
        Pan(a.a, a.b);
        break;
    case NavKind::kRotate:
        Rotate(a.a, a.b, a.flag);
        break;
    case NavKind::kZoomAtCursor:
        ZoomAtCursor(a.a);
        break;
    case NavKind::kZoomCentered:
        ZoomCentered(a.a);
        break;
    case NavKind::kScaleEyeDistance:
        ScaleEyeDistance(a.a);
        break;
    case NavKind::kRaiseEye:
        RaiseEye(a.a, a.flag);
        break;
    case NavKind::kToggleWalkMode:
        ToggleWalkMode();
        break;
    case NavKind::kNightView:
        // Not while shadows are computed: the recomputation would clear what is being baked.
        if (!m_lights.empty() && !m_shadowComputationRunning) {
            m_nightView = !m_nightView;
            if (m_shadowsOn)
                RunShadowComputation();
            if (m_hWnd)
                Invalidate(TRUE);
        }
        break;
    case NavKind::kClose:
        PostMessage(WM_CLOSE);
        break;
    case NavKind::kKeyboardHelp:
        ShowKeyboardHelp();
        break;
    case NavKind::kNone:
        break;
    }
}

BOOL CDexaloControl3D::OnMouseWheel(UINT, short delta, CPoint) {
    const NavAction a = WheelAction(delta, AsyncModifiers());
    if (a.kind == NavKind::kPan)
        Pan(a.a, a.b);
    else if (a.kind == NavKind::kZoomAtCursor)
        ZoomAtCursor(a.a);
    return TRUE;
}

void CDexaloControl3D::OnLButtonDown(UINT flags, CPoint point) {
    // A further button pressed during a drag must not move its reference point.
    if (m_dragActive || m_walkMode)
        return;
    m_lastMouse = point;
    m_autoRotationSpeed = 0;
    SetCursorId((flags & MK_SHIFT) ? kCursorPan : kCursorOrbit);
}

void CDexaloControl3D::OnMButtonDown(UINT, CPoint point) {
    if (m_dragActive || m_walkMode)
        return;
    m_lastMouse = point;
    m_autoRotationSpeed = 0;
    SetCursorId(kCursorPan);
    if (m_objects.empty())
        return;
    POINT screen = point;
    ClientToScreen(&screen);
    Vec3f hit;
    // Transparent surfaces count here, unlike in the zoom. The distance is fixed at the press and
    // scales the whole drag in DragNavigate; a miss clears the result of an earlier press.
    m_pickHit = PickAt(screen, false, &hit);
    if (m_pickHit)
        m_pickDistance =
            VectorLength(hit.x - m_viewDesc.eye[0], hit.y - m_viewDesc.eye[1], hit.z - m_viewDesc.eye[2]);
}

void CDexaloControl3D::OnRButtonDown(UINT, CPoint point) {
    if (m_dragActive)
        return;
    m_lastMouse = point;
    // Without Alt, the press is left for the context menu that OnRButtonUp brings up.
    if (::GetKeyState(VK_MENU) < 0) {
        m_autoRotationSpeed = 0;
        SetCursorId(kCursorLook);
    }
}

void CDexaloControl3D::OnLButtonUp(UINT flags, CPoint) {
    if (!m_walkMode)
        SetCursorId(kCursorOrbit);
    // The flags list the buttons still held, so the capture lasts until the last one is released.
    if (m_dragActive && !(flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
        ::ReleaseCapture();
        m_dragActive = m_pickHit = false;
    }
}

void CDexaloControl3D::OnMButtonUp(UINT flags, CPoint) {
    SetCursorId(kCursorOrbit);
    if (m_dragActive && !(flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
        ::ReleaseCapture();
        m_dragActive = m_pickHit = false;
    }
}

void CDexaloControl3D::OnRButtonUp(UINT flags, CPoint) {
    SetCursorId(kCursorOrbit);
    if (m_dragActive && !(flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
        ::ReleaseCapture();
        m_dragActive = m_pickHit = false;
        // A release that ends a drag must not open the context menu.
        return;
    }
    Default(); // the context menu
}

// The capture taken away during a drag (Alt + Tab, another window): the drag ends with it, or the next
// press would be ignored and the next move jump.
LRESULT CDexaloControl3D::OnCaptureChanged(WPARAM, LPARAM newOwner) {
    if (reinterpret_cast<HWND>(newOwner) != m_hWnd && m_dragActive) {
        m_dragActive = m_pickHit = false;
        if (!m_walkMode)
            SetCursorId(kCursorOrbit);
    }
    return 0;
}

void CDexaloControl3D::OnMouseMove(UINT flags, CPoint point) {
    DragNavigate(flags, point.x, point.y);
}

void CDexaloControl3D::DragNavigate(UINT flags, int x, int y) {
    if ((flags & (MK_LBUTTON | MK_MBUTTON)) && !m_dragActive) {
        // Small movements do not yet count as a drag. The press point stays in m_lastMouse, so the
        // first step includes the way up to the threshold.
        if (std::abs(x - m_lastMouse.x) <= ::GetSystemMetrics(SM_CXDRAG) &&
            std::abs(y - m_lastMouse.y) <= ::GetSystemMetrics(SM_CYDRAG))
            return;
        m_autoRotationSpeed = 0;
        m_dragActive = true;
        SetCapture();
    }
    // After the capture on purpose: in walk mode WalkStep reads the cursor itself, and the drag
    // must not steer as well.
    if (m_walkMode)
        return;
    int w, h;
    if (!ClientSize(&w, &h))
        return;
    // The camera moves against the mouse, so the scene follows it: 80 pixels to the right in a
    // client 800 wide give -0.1.
    float dx = -float(x - m_lastMouse.x) / float(w);
    float dy = float(y - m_lastMouse.y) / float(h);
    switch (ChooseDrag(flags, ::GetKeyState(VK_MENU) < 0)) {
    case DragKind::kPan: {
        if (m_pickHit) {
            const float d = VectorLength(m_viewDesc.eye[0] - m_viewDesc.target[0],
                                         m_viewDesc.eye[1] - m_viewDesc.target[1],
                                         m_viewDesc.eye[2] - m_viewDesc.target[2]);
            if (d > 0) {
                // A pan is measured at the target's distance. A picked point 5 away with the
                // target at 10 halves the movement, which keeps that point under the cursor.
                dx *= m_pickDistance / d;
                dy *= m_pickDistance / d;
            }
        }
        Pan(dx, dy);
        SetCursorId(kCursorPan);
        break;
    }
    case DragKind::kOrbit:
        Rotate(dx, dy, false);
        SetCursorId(kCursorOrbit);
        break;
    case DragKind::kLookAround:
        // Half the orbit's angle: a drag across the full width looks round by a quarter turn,
        // where an orbit makes a half turn.
        Rotate(dx / 2, dy / 2, true);
        SetCursorId(kCursorLook);
        break;
    case DragKind::kNone:
        return;
    }
    // The next message then counts from here. Where nothing was done, the return above has kept
    // the old point.
    m_lastMouse = CPoint(x, y);
}
