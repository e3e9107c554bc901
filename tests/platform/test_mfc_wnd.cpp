// Windows bound to objects: creation hook, message-map dispatch with unpacked arguments, base-map chains,
// command ranges, Default(), failed creation and the end of the binding at WM_NCDESTROY.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/mfc/wnd.h"

// Allocation failure on demand: when set, the next allocation of this thread throws.
thread_local bool t_failNextAllocation = false;

// Replaces the global allocator for the whole test program. The flag is cleared before the throw,
// so one setting fails exactly one allocation and later ones work again. A size of 0 asks for 1
// byte, since malloc(0) may return null and would look like a failure.
void* operator new(std::size_t size) {
    if (t_failNextAllocation) {
        t_failNextAllocation = false;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr UINT WM_APP_PING = WM_APP + 7;

// Writes each handled message with its unpacked arguments as a string into calls, so a test can
// compare order and values at once. Creation is steered from outside through createResult and
// child, which must be set before CreateEx because OnCreate runs inside that call.
class CRecordingWnd : public CWnd {
  public:
    std::vector<std::string> calls;
    // Returned from OnCreate; -1 makes the creation fail.
    int createResult = 0;
    int postNcDestroyCount = 0;
    CWnd* child = nullptr; // created from inside OnCreate when set

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        calls.push_back(std::string("create:") + (cs && cs->lpszName ? cs->lpszName : ""));
        // The child is made while the creation of this window is still running. If it fails, -1
        // gives up the outer window too.
        if (child && !child->CreateEx(0, "STATIC", "inner", WS_CHILD, 0, 0, 10, 10, m_hWnd, nullptr))
            return -1;
        return createResult;
    }
    afx_msg void OnDestroy() {
        calls.push_back("destroy");
        // The base handler still runs, so recording doesn't replace the normal handling.
        CWnd::OnDestroy();
    }
    afx_msg void OnSize(UINT type, int cx, int cy) {
        calls.push_back("size:" + std::to_string(type) + "," + std::to_string(cx) + "," + std::to_string(cy));
    }
    afx_msg void OnMove(int x, int y) {
        calls.push_back("move:" + std::to_string(x) + "," + std::to_string(y));
    }
    afx_msg void OnTimer(UINT_PTR id) { calls.push_back("timer:" + std::to_string(id)); }
    afx_msg void OnKeyDown(UINT c, UINT rep, UINT flags) {
        calls.push_back("key:" + std::to_string(c) + "," + std::to_string(rep) + "," + std::to_string(flags));
    }
    afx_msg LRESULT OnPing(WPARAM w, LPARAM l) {
        if (w == 0xBAD)
            throw std::runtime_error("handler failed");
        // Puts both arguments into the result: 4 and 2 give 4002, so swapped or lost arguments
        // would show.
        return static_cast<LRESULT>(w * 1000 + l);
    }
    afx_msg void OnOpen() { calls.push_back("cmd:open"); }
    afx_msg void OnRange(UINT id) { calls.push_back("range:" + std::to_string(id)); }
    void PostNcDestroy() override { ++postNcDestroyCount; }

    DECLARE_MESSAGE_MAP()
};

// A message is looked up here first and then in the map of CWnd. The command range includes both
// ends, 600 and 799.
BEGIN_MESSAGE_MAP(CRecordingWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_APP_PING, OnPing)
ON_COMMAND(516, OnOpen)
ON_COMMAND_RANGE(600, 799, OnRange)
END_MESSAGE_MAP()

// A derived class overrides one handler; the others come from the base class's map.
class CDerivedWnd : public CRecordingWnd {
  protected:
    // This hides the base function and doesn't override it, as neither is virtual. It is reached
    // because the map of this class has its own timer entry, which is found before the one of the
    // base.
    afx_msg void OnTimer(UINT_PTR id) { calls.push_back("derived-timer:" + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CRecordingWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

LPCSTR TestClass() {
    // Equal arguments give the same class name again, so each test can call this without
    // registering a further class.
    return AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
}

// Looks for an exact entry anywhere in the list, for tests in which other messages may be recorded
// as well.
bool Has(const std::vector<std::string>& calls, const std::string& what) {
    for (const auto& c : calls)
        if (c == what)
            return true;
    return false;
}

TEST(MfcWnd, DispatchUnpacksArgumentsAndRoutesCommands) {
    CRecordingWnd wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, TestClass(), "title", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr));
    ASSERT_NE(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    ASSERT_FALSE(wnd.calls.empty());
    EXPECT_EQ(wnd.calls.front(), "create:title");
    // Creating a window also sends size and move messages; they are dropped here so that the list
    // below can be compared exactly.
    wnd.calls.clear();

    wnd.SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480));
    wnd.SendMessage(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(-8), 30)); // signed coordinates
    wnd.SendMessage(WM_TIMER, 1, 0);
    // The repeat count is the low word and the flags the high word: 2 and 0x3D arrive as 2 and 61,
    // and VK_F3 is 114.
    wnd.SendMessage(WM_KEYDOWN, VK_F3, MAKELPARAM(2, 0x3D));
    EXPECT_EQ(wnd.SendMessage(WM_APP_PING, 4, 2), 4002);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(516, 0), 0);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(600, 0), 0);
    // The high word is 1 for an accelerator and 0 for a menu; the command is routed by the low
    // word alone.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(799, 1), 0); // an accelerator
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(800, 0), 0); // outside every range
    std::vector<std::string> expected = {"size:2,640,480", "move:-8,30", "timer:1",  "key:114,2,61",
                                         "cmd:open",       "range:600",  "range:799"};
    // SendMessage returns only after the handler has run, so the list is complete without a
    // message loop. Command 800 left no entry.
    EXPECT_EQ(wnd.calls, expected);
    EXPECT_TRUE(wnd.DestroyWindow());
}

TEST(MfcWnd, DerivedMapOverridesAndInheritsEntries) {
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "d", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    wnd.calls.clear();
    wnd.SendMessage(WM_TIMER, 5, 0);
    // The derived map has no command entry, so this one is found in the map of CRecordingWnd.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(516, 0), 0);
    std::vector<std::string> expected = {"derived-timer:5", "cmd:open"};
    EXPECT_EQ(wnd.calls, expected);
}

TEST(MfcWnd, TimerMessagesArriveThroughTheLoop) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    wnd.calls.clear();
    ASSERT_NE(wnd.SetTimer(7, 10), 0u);
    DWORD start = GetTickCount();
    // WM_TIMER comes only through the message queue, so the test has to pump it. The wait ends
    // after 5 seconds if no timer arrives; the unsigned difference stays right even when the tick
    // count wraps.
    while (!Has(wnd.calls, "timer:7") && GetTickCount() - start < 5000) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(5);
    }
    EXPECT_TRUE(Has(wnd.calls, "timer:7"));
    EXPECT_TRUE(wnd.KillTimer(7));
}

TEST(MfcWnd, DestroyEndsTheBindingOnce) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "x", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    // Kept aside because the object's own handle is null once the window is gone.
    HWND hWnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
    EXPECT_TRUE(Has(wnd.calls, "destroy"));
    EXPECT_EQ(wnd.postNcDestroyCount, 1);
    // Without a window the second call reports failure and must not run the final notification
    // again.
    EXPECT_FALSE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.postNcDestroyCount, 1);
}

TEST(MfcWnd, ThrowingHandlerFailsItsMessageOnly) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "x", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    // The exception must not leave the window procedure, because system code lies between it and
    // this call. The message gets the result 0 instead.
    EXPECT_EQ(SendMessageA(wnd.m_hWnd, WM_APP_PING, 0xBAD, 1), 0);
    EXPECT_EQ(SendMessageA(wnd.m_hWnd, WM_APP_PING, 2, 3), 2003); // the window still answers
    EXPECT_TRUE(wnd.DestroyWindow());
}

TEST(MfcWnd, WindowThatCannotBeBoundIsNotMade) {
    CRecordingWnd wnd;
    // The class is registered before the flag is set, so that an allocation made there can't use
    // up the failure meant for CreateEx.
    LPCSTR cls = TestClass();
    t_failNextAllocation = true; // the binding's map entry, made in the creation hook
    const BOOL made = wnd.CreateEx(0, cls, "unbound", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr);
    // operator new clears the flag when it throws, so a cleared flag proves that the failure took
    // place.
    const bool failed = !t_failNextAllocation;
    // Cleared in any case; otherwise the next allocation, perhaps one of the test framework, would
    // throw.
    t_failNextAllocation = false;
    ASSERT_TRUE(failed) << "no allocation was made";
    EXPECT_FALSE(made);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    // No window may stay behind without an object; the class and title would find it.
    EXPECT_EQ(FindWindowA(cls, "unbound"), nullptr);
    EXPECT_TRUE(wnd.CreateEx(0, cls, "bound", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
}

TEST(MfcWnd, FailedCreateLeavesNoBinding) {
    CRecordingWnd wnd;
    wnd.createResult = -1;
    EXPECT_FALSE(wnd.CreateEx(0, TestClass(), "fail", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    // The window existed when OnCreate refused it, so it is taken down through WM_NCDESTROY and
    // the final notification still comes once.
    EXPECT_EQ(wnd.postNcDestroyCount, 1);
    // The object can make a window afterwards.
    wnd.createResult = 0;
    EXPECT_TRUE(wnd.CreateEx(0, TestClass(), "again", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
}

TEST(MfcWnd, WindowsCreatedInsideOnCreateBindToTheirOwnObjects) {
    CRecordingWnd inner;
    CRecordingWnd outer;
    // The inner window is created before the outer CreateEx has returned. The object waiting to be
    // bound must therefore be settled for the outer window before OnCreate runs, or the two would
    // be mixed up.
    outer.child = &inner;
    ASSERT_TRUE(
        outer.CreateEx(0, TestClass(), "outer", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_NE(inner.m_hWnd, nullptr);
    EXPECT_NE(inner.m_hWnd, outer.m_hWnd);
    EXPECT_EQ(GetParent(inner.m_hWnd), outer.m_hWnd);
    EXPECT_EQ(CWnd::FromHandlePermanent(inner.m_hWnd), &inner);
    EXPECT_EQ(CWnd::FromHandlePermanent(outer.m_hWnd), &outer);
    // Destroying the parent destroys the child: both bindings end.
    outer.DestroyWindow();
    // Nobody called DestroyWindow on the inner object; its binding ended through the message its
    // own window received.
    EXPECT_EQ(inner.m_hWnd, nullptr);
    EXPECT_EQ(inner.postNcDestroyCount, 1);
}

TEST(MfcWnd, UnhandledMessagesReachTheOriginalProcedure) {
    // A system class keeps its behaviour behind the map: the edit control stores and returns its text.
    CRecordingWnd edit;
    // The window class belongs to the system, so its own procedure has to stay behind the map for
    // messages the map doesn't handle.
    ASSERT_TRUE(edit.CreateEx(0, "EDIT", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr));
    edit.SetWindowText("Höhe: 42");
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "Höhe: 42");
    // The plain class falls back to DefWindowProc: the title set by CreateEx reads back.
    CRecordingWnd plain;
    ASSERT_TRUE(
        plain.CreateEx(0, TestClass(), "vi-Divedi", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    plain.GetWindowText(text);
    EXPECT_STREQ(text, "vi-Divedi");
}

TEST(MfcWnd, CenterWindowCentresOnTheWorkArea) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "c", WS_POPUP, 0, 0, 300, 225, nullptr, nullptr));
    wnd.CenterWindow();
    RECT r, area;
    wnd.GetWindowRect(&r);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_EQ(r.right - r.left, 300);
    // The middles are computed with integer division and the height of 225 is odd, so one pixel of
    // difference is allowed.
    EXPECT_NEAR((r.left + r.right) / 2, (area.left + area.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (area.top + area.bottom) / 2, 1);
}

TEST(MfcWnd, RegisteredClassNamesAreSharedPerStyle) {
    LPCSTR a = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    LPCSTR b = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    LPCSTR c = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    // Compares the pointers themselves: equal arguments return the very same stored name. The
    // different style below is compared by its text.
    EXPECT_EQ(a, b);
    EXPECT_STRNE(a, c);
    WNDCLASSA wc;
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), c, &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS));
}

} // namespace
