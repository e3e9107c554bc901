#pragma once
// Message maps: a static table per window class that names, for a message (or a command id range), the
// handler member and its signature. Handlers keep the framework's signatures; each entry is checked
// against the signature at compile time by a static_cast to the CWnd member type, then stored as a generic
// member pointer and cast back by the dispatcher according to the signature tag.
//
// In a class:            DECLARE_MESSAGE_MAP()
// In its source file:    BEGIN_MESSAGE_MAP(CMyWnd, CWnd)  ON_WM_CREATE() ... END_MESSAGE_MAP()

#include <windows.h>

class CWnd;
class CDC;
class CPoint;

#define afx_msg

using AFX_PMSG = void (CWnd::*)();

// Member pointers are stored as AFX_PMSG and cast back to their own type before the call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <class To, class From> inline To AfxMemberCast(From member) {
    return reinterpret_cast<To>(member);
}
#pragma GCC diagnostic pop

// Signature tags: r_args (r = result kind, then the unpacked arguments).
enum AfxSig : UINT {
    AfxSig_end = 0,
    AfxSig_i_CREATESTRUCT, // int (LPCREATESTRUCT)
    AfxSig_v_v,            // void ()
    AfxSig_b_v,            // BOOL () -> the message result
    AfxSig_v_u_i_i,        // void (UINT, int, int): WM_SIZE
    AfxSig_v_i_i,          // void (int, int): WM_MOVE
    AfxSig_v_up,           // void (UINT_PTR): WM_TIMER
    AfxSig_v_u_u_u,        // void (UINT nChar, UINT nRepCnt, UINT nFlags): key messages
    AfxSig_l_w_l,          // LRESULT (WPARAM, LPARAM): ON_MESSAGE
    AfxSig_cmd_v,          // void (): ON_COMMAND
    AfxSig_cmd_u,          // void (UINT id): ON_COMMAND_RANGE
    AfxSig_v_u_p,          // void (UINT flags, CPoint client point): mouse buttons and moves
    AfxSig_b_u_s_p,        // BOOL (UINT flags, short delta, CPoint screen point): WM_MOUSEWHEEL
    AfxSig_b_W_u_u,        // BOOL (CWnd*, UINT hitTest, UINT message): WM_SETCURSOR
    AfxSig_v_W_p,          // void (CWnd*, CPoint screen point): WM_CONTEXTMENU
    AfxSig_b_D,            // BOOL (CDC*): WM_ERASEBKGND
    AfxSig_v_b_NCCALC,     // void (BOOL calcValidRects, NCCALCSIZE_PARAMS*): WM_NCCALCSIZE
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // WM_COMMAND for commands
    UINT nCode;    // notification code of a WM_COMMAND (0 for menus)
    UINT nID;      // first command id
    UINT nLastID;  // last command id
    UINT nSig;     // AfxSig
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                                                                                \
  protected:                                                                                                 \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                                      \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                                        \
        using ThisClass = theClass;                                                                          \
        using TheBaseClass = baseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    { 0, 0, 0, 0, AfxSig_end, nullptr }                                                                      \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]};                           \
    return &map;                                                                                             \
    }

// Checks the handler against the signature type, then stores it generically.
#define AFX_MSG_ENTRY(msg, code, id, lastId, sig, type, member)                                              \
    {msg, code, id, lastId, sig, AfxMemberCast<AFX_PMSG>(static_cast<type>(&ThisClass::member))},

#define ON_WM_CREATE()                                                                                       \
    AFX_MSG_ENTRY(WM_CREATE, 0, 0, 0, AfxSig_i_CREATESTRUCT, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, 0, 0, 0, AfxSig_v_v, void (CWnd::*)(), OnDestroy)
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, 0, 0, 0, AfxSig_v_v, void (CWnd::*)(), OnClose)
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, 0, 0, 0, AfxSig_v_v, void (CWnd::*)(), OnPaint)
#define ON_WM_SIZE() AFX_MSG_ENTRY(WM_SIZE, 0, 0, 0, AfxSig_v_u_i_i, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_MSG_ENTRY(WM_MOVE, 0, 0, 0, AfxSig_v_i_i, void (CWnd::*)(int, int), OnMove)
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, 0, 0, 0, AfxSig_v_up, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_KEYDOWN()                                                                                      \
    AFX_MSG_ENTRY(WM_KEYDOWN, 0, 0, 0, AfxSig_v_u_u_u, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_MESSAGE(msg, member)                                                                              \
    AFX_MSG_ENTRY(msg, 0, 0, 0, AfxSig_l_w_l, LRESULT (CWnd::*)(WPARAM, LPARAM), member)
#define ON_COMMAND(id, member) AFX_MSG_ENTRY(WM_COMMAND, 0, id, id, AfxSig_cmd_v, void (CWnd::*)(), member)
#define ON_COMMAND_RANGE(id, lastId, member)                                                                 \
    AFX_MSG_ENTRY(WM_COMMAND, 0, id, lastId, AfxSig_cmd_u, void (CWnd::*)(UINT), member)
#define ON_WM_SYSKEYDOWN()                                                                                   \
    AFX_MSG_ENTRY(WM_SYSKEYDOWN, 0, 0, 0, AfxSig_v_u_u_u, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyDown)
#define ON_WM_ERASEBKGND()                                                                                   \
    AFX_MSG_ENTRY(WM_ERASEBKGND, 0, 0, 0, AfxSig_b_D, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_NCCALCSIZE()                                                                                   \
    AFX_MSG_ENTRY(WM_NCCALCSIZE, 0, 0, 0, AfxSig_v_b_NCCALC, void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*),       \
                  OnNcCalcSize)
#define AFX_MOUSE_ENTRY(msg, member)                                                                         \
    AFX_MSG_ENTRY(msg, 0, 0, 0, AfxSig_v_u_p, void (CWnd::*)(UINT, CPoint), member)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_MOUSEWHEEL()                                                                                   \
    AFX_MSG_ENTRY(WM_MOUSEWHEEL, 0, 0, 0, AfxSig_b_u_s_p, BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_SETCURSOR()                                                                                    \
    AFX_MSG_ENTRY(WM_SETCURSOR, 0, 0, 0, AfxSig_b_W_u_u, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_CONTEXTMENU()                                                                                  \
    AFX_MSG_ENTRY(WM_CONTEXTMENU, 0, 0, 0, AfxSig_v_W_p, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
// Notifications of a dialog's controls (WM_COMMAND with the control's id and notification code).
#define ON_CONTROL(code, id, member)                                                                         \
    AFX_MSG_ENTRY(WM_COMMAND, code, id, id, AfxSig_cmd_v, void (CWnd::*)(), member)
#define ON_EN_CHANGE(id, member) ON_CONTROL(EN_CHANGE, id, member)
#define ON_EN_KILLFOCUS(id, member) ON_CONTROL(EN_KILLFOCUS, id, member)
#define ON_STN_CLICKED(id, member) ON_CONTROL(STN_CLICKED, id, member)
