#include "platform/mfc/wnd.h"

#include <unordered_map>

#include "platform/mfc/win_app.h"

namespace {

// Per-thread framework state: windows are bound on the thread that made them.
struct ThreadState {
    std::unordered_map<HWND, CWnd*> handleMap;
    CWnd* wndInit = nullptr; // the object whose CreateEx is running, until its window is bound
    MSG lastSentMsg{};       // the message being handled, for Default()
};

ThreadState& State() {
    thread_local ThreadState state;
    return state;
}

} // namespace

// By now the object is a plain CWnd, so messages sent during this destruction do not reach
// handlers in a derived class's map. A class that needs its OnDestroy must have its window
// destroyed earlier.
CWnd::~CWnd() {
    // A window still bound to a dying object would call into freed memory.
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    // DestroyWindow normally clears m_hWnd through WM_NCDESTROY. This covers a handle that is
    // still set, such as one whose window is already gone, so that the map keeps no pointer to a
    // dead object.
    if (m_hWnd)
        DetachDestroyed();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    auto& map = State().handleMap;
    auto it = map.find(hWnd);
    return it == map.end() ? nullptr : it->second;
}

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    // The root of the map chain: it has no entries and no base getter, which ends the search in
    // OnWndMsg.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

// The system calls this hook with HCBT_CREATEWND before the window receives WM_NCCREATE, so the
// object can handle that message and WM_CREATE itself.
LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    ThreadState& state = State();
    if (code == HCBT_CREATEWND && state.wndInit) {
        // The system may make a thread's input-method window first; that one is not ours.
        char className[8] = {};
        ::GetClassNameA(reinterpret_cast<HWND>(wParam), className, sizeof(className));
        if (::lstrcmpiA(className, "IME") == 0)
            return ::CallNextHookEx(nullptr, code, wParam, lParam);
        CWnd* wnd = state.wndInit;
        state.wndInit = nullptr; // windows created from inside the handlers are not this one
        // No exception may cross the system's hook: a window that cannot be bound is not made.
        try {
            wnd->AttachCreated(reinterpret_cast<HWND>(wParam));
        } catch (...) {
            // AttachCreated sets m_hWnd before the map insertion that may throw. Left set, it
            // would make a later CreateEx on this object refuse to start.
            wnd->m_hWnd = nullptr;
            return 1; // stops the creation
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void CWnd::AttachCreated(HWND hWnd) {
    m_hWnd = hWnd;
    // The map entry comes before the new window procedure: AfxWndProc needs it to find the object,
    // and if the insertion throws, the window still has its old procedure.
    State().handleMap[hWnd] = this;
    WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A class registered with AfxWndProc itself has no earlier procedure to keep. Storing it would
    // make DefWindowProc call back into AfxWndProc without end.
    if (old != &AfxWndProc)
        m_pfnSuper = old;
}

void CWnd::DetachDestroyed() {
    // The old procedure is put back first, while m_hWnd and m_pfnSuper still hold their values;
    // messages that arrive later go straight to it.
    if (m_pfnSuper && ::IsWindow(m_hWnd))
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    State().handleMap.erase(m_hWnd);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
}

CWnd::CreationScope::CreationScope(CWnd* wnd) : outer_(State().wndInit) {
    State().wndInit = wnd;
    hook_ = ::SetWindowsHookExA(WH_CBT, &AfxCbtFilterHook, nullptr, ::GetCurrentThreadId());
}

CWnd::CreationScope::~CreationScope() {
    if (hook_)
        ::UnhookWindowsHookEx(hook_);
    State().wndInit = outer_;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU menuOrId, LPVOID param) {
    if (m_hWnd)
        return FALSE; // one window per object
    HWND hWnd = nullptr;
    {
        CreationScope scope(this);
        if (scope.Hooked())
            hWnd = ::CreateWindowExA(exStyle, className, windowName, style, x, y, cx, cy, parent, menuOrId,
                                     AfxGetInstanceHandle(), param);
    }
    // A window whose WM_NCCREATE or WM_CREATE failed is destroyed again; its WM_NCDESTROY unbound it.
    return hWnd != nullptr && m_hWnd == hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (m_hWnd || !hWnd || !::IsWindow(hWnd) || FromHandlePermanent(hWnd))
        return FALSE;
    AttachCreated(hWnd);
    return TRUE;
}

void CWnd::ModifyStyle(DWORD remove, DWORD add) {
    const LONG_PTR style = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, (style & ~LONG_PTR(remove)) | LONG_PTR(add));
}

// Turns edges into a position and a size: left 10 and right 110 give x 10 and width 100. The id
// travels in the menu argument, which the system reads as the control id for a child window.
BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// A window of an existing class, such as a button, keeps its built-in behaviour because unhandled
// messages go to the procedure it had before binding.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Passes on the message as AfxWndProc recorded it, so changes a handler made to its own arguments
// have no effect here. It is meaningful only while this thread is handling a message.
LRESULT CWnd::Default() {
    const MSG& msg = State().lastSentMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    UINT code = 0, id = 0;
    if (message == WM_COMMAND) {
        id = LOWORD(wParam);
        // lParam holds the control's handle and is 0 for menus and accelerators. An accelerator
        // for id 100 arrives as wParam 0x00010064; its high word 1 is dropped so that it matches
        // an ON_COMMAND entry, whose code is 0.
        code = lParam ? HIWORD(wParam) : 0; // menus and accelerators are plain commands
    }
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (e->nMessage != message)
                continue;
            if (message == WM_COMMAND && (e->nCode != code || id < e->nID || id > e->nLastID))
                continue;
            // The first entry that is dispatched ends the search, so a derived class's handler
            // hides one for the same message in its base.
            if (DispatchEntry(*e, message, wParam, lParam, result))
                return TRUE;
        }
    }
    return FALSE;
}

BOOL CWnd::DispatchEntry(const AFX_MSGMAP_ENTRY& e, UINT message, WPARAM wParam, LPARAM lParam,
                         LRESULT* result) {
    LRESULT r = 0;
    switch (e.nSig) {
    case AfxSig_i_CREATESTRUCT:
        r = (this->*AfxMemberCast<int (CWnd::*)(LPCREATESTRUCT)>(e.pfn))(
            reinterpret_cast<LPCREATESTRUCT>(lParam));
        break;
    case AfxSig_v_v:
        (this->*AfxMemberCast<void (CWnd::*)()>(e.pfn))();
        break;
    case AfxSig_b_v:
        r = (this->*AfxMemberCast<BOOL (CWnd::*)()>(e.pfn))();
        break;
    case AfxSig_v_u_i_i:
        (this->*AfxMemberCast<void (CWnd::*)(UINT, int, int)>(e.pfn))(static_cast<UINT>(wParam),
                                                                      static_cast<short>(LOWORD(lParam)),
                                                                      static_cast<short>(HIWORD(lParam)));
        break;
    case AfxSig_v_i_i:
        (this->*AfxMemberCast<void (CWnd::*)(int, int)>(e.pfn))(static_cast<short>(LOWORD(lParam)),
                                                                static_cast<short>(HIWORD(lParam)));
        break;
    case AfxSig_v_up:
        (this->*AfxMemberCast<void (CWnd::*)(UINT_PTR)>(e.pfn))(static_cast<UINT_PTR>(wParam));
        break;
    case AfxSig_v_u_u_u:
        (this->*AfxMemberCast<void (CWnd::*)(UINT, UINT, UINT)>(e.pfn))(static_cast<UINT>(wParam),
                                                                        LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_l_w_l:
        r = (this->*AfxMemberCast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(e.pfn))(wParam, lParam);
        break;
    case AfxSig_cmd_v:
        (this->*AfxMemberCast<void (CWnd::*)()>(e.pfn))();
        break;
    case AfxSig_cmd_u:
        (this->*AfxMemberCast<void (CWnd::*)(UINT)>(e.pfn))(LOWORD(wParam));
        break;
    case AfxSig_v_u_p:
        (this->*AfxMemberCast<void (CWnd::*)(UINT, CPoint)>(e.pfn))(static_cast<UINT>(wParam),
                                                                    CPoint(lParam));
        break;
    case AfxSig_b_u_s_p:
        r = (this->*AfxMemberCast<BOOL (CWnd::*)(UINT, short, CPoint)>(e.pfn))(
            LOWORD(wParam), static_cast<short>(HIWORD(wParam)), CPoint(lParam));
        break;
    case AfxSig_b_W_u_u:
        r = (this->*AfxMemberCast<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(e.pfn))(
            FromHandlePermanent(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_v_W_p:
        (this->*AfxMemberCast<void (CWnd::*)(CWnd*, CPoint)>(e.pfn))(
            FromHandlePermanent(reinterpret_cast<HWND>(wParam)), CPoint(lParam));
        break;
    case AfxSig_b_D: {
        CDC dc(reinterpret_cast<HDC>(wParam));
        r = (this->*AfxMemberCast<BOOL (CWnd::*)(CDC*)>(e.pfn))(&dc);
        break;
    }
    case AfxSig_v_b_NCCALC:
        (this->*AfxMemberCast<void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*)>(e.pfn))(
            static_cast<BOOL>(wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
        break;
    default:
        return FALSE;
    }
    (void)message;
    *result = r;
    return TRUE;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (!wnd)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    ThreadState& state = State();
    MSG saved = state.lastSentMsg; // nested sends restore the outer message for its Default()
    state.lastSentMsg = MSG{hWnd, message, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    // No exception may unwind through the system's dispatch: the message fails instead (a window whose
    // WM_CREATE threw is not made).
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        // WM_CREATE needs -1 to stop the creation, because 0 tells the system to go on. For
        // WM_NCCREATE, 0 already means failure.
        result = message == WM_CREATE ? -1 : 0;
    }
    // Unbinding comes before PostNcDestroy, and wnd is not used after it, so an override may
    // delete the object.
    if (message == WM_NCDESTROY && wnd->m_hWnd == hWnd) {
        wnd->DetachDestroyed();
        wnd->PostNcDestroy();
    }
    state.lastSentMsg = saved;
    return result;
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    RECT self;
    ::GetWindowRect(m_hWnd, &self);
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    HMONITOR monitor = ::MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST);
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (monitor && ::GetMonitorInfoA(monitor, &mi))
        area = mi.rcWork;
    RECT centre = area;
    // A hidden or minimised owner gives no useful position, so the window is then centred in the
    // monitor's work area.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner))
        ::GetWindowRect(owner, &centre);
    int w = self.right - self.left, h = self.bottom - self.top;
    int x = (centre.left + centre.right) / 2 - w / 2;
    int y = (centre.top + centre.bottom) / 2 - h / 2;
    // Keep the window inside the work area where it fits.
    if (x + w > area.right)
        x = area.right - w;
    // Tested after the right edge, so the left edge wins for a window that is too wide: 1000
    // pixels in an area from 0 to 800 first gives x -200, then 0. The vertical tests work the same
    // way.
    if (x < area.left)
        x = area.left;
    if (y + h > area.bottom)
        y = area.bottom - h;
    if (y < area.top)
        y = area.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    char* buffer = text.GetBuffer(n + 1);
    int got = ::GetWindowTextA(m_hWnd, buffer, n + 1);
    // The length reported beforehand may exceed the real one, so the string is cut to the number
    // of characters copied.
    text.ReleaseBuffer(got > 0 ? got : 0);
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    // MessageBoxA shows its own default title for a null caption, so the application's name or an
    // empty string is passed instead.
    if (!caption) {
        CWinApp* app = AfxGetApp();
        caption = app && app->m_pszAppName ? app->m_pszAppName : "";
    }
    return ::MessageBoxA(m_hWnd, text, caption, type);
}
