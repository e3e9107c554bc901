// The suspend broadcast on real windows: the 42 rule for top-level and child windows, own windows skipped.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/render/device/device_suspend.h"

using namespace ZTX;

namespace {

std::vector<HWND> g_asked;
std::vector<DWORD> g_askedAt; // the tick of each ask in g_asked

void ClearAsked() {
    g_asked.clear();
    g_askedAt.clear();
}

DWORD AskedAt(HWND w) {
    for (size_t i = 0; i < g_asked.size(); ++i)
        if (g_asked[i] == w)
            return g_askedAt[i];
    return 0;
}

LRESULT CALLBACK AnswerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != 0 && msg == SuspendGraphicsMessage()) {
        EXPECT_EQ(wp, 0u);
        EXPECT_EQ(lp, 0);
        g_asked.push_back(w);
        g_askedAt.push_back(GetTickCount());
        return GetWindowLongPtrA(w, GWLP_USERDATA);
    }
    return DefWindowProcA(w, msg, wp, lp);
}

HWND Make(HWND parent, LONG_PTR answer) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = AnswerProc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "SuspendAnswer";
        RegisterClassA(&wc);
        registered = true;
    }
    HWND w = CreateWindowExA(0, "SuspendAnswer", "", parent ? WS_CHILD : WS_POPUP, 0, 0, 10, 10, parent, NULL,
                             GetModuleHandleA(NULL), NULL);
    SetWindowLongPtrA(w, GWLP_USERDATA, answer);
    return w;
}

BOOL CALLBACK Collect(HWND w, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
    return TRUE;
}

std::vector<HWND> AskedAmong(const std::vector<HWND>& windows) {
    std::vector<HWND> r;
    for (HWND a : g_asked)
        for (HWND w : windows)
            if (a == w)
                r.push_back(a);
    return r;
}

TEST(SuspendBroadcast, MessageIsRegisteredByName) {
    UINT m = RegisterSuspendMessage();
    EXPECT_GE(m, 0xC000u);
    EXPECT_EQ(m, RegisterWindowMessageA("wmZentrixSuspendGraphicsDev"));
    EXPECT_EQ(RegisterSuspendMessage(), m);
    EXPECT_EQ(SuspendGraphicsMessage(), m);
}

TEST(SuspendBroadcast, ChildrenAreAskedOnlyUntilOneAnswers42) {
    RegisterSuspendMessage();
    HWND answering = Make(NULL, 42);
    HWND answeringChild = Make(answering, 42);
    HWND silent = Make(NULL, 0);
    std::vector<HWND> silentChildren = {Make(silent, 0), Make(silent, 42), Make(silent, 0), Make(silent, 42)};
    std::vector<HWND> order;
    EnumChildWindows(silent, Collect, reinterpret_cast<LPARAM>(&order));
    ASSERT_EQ(order.size(), 4u);
    // The expected children: enumeration order up to the first that answers 42.
    std::vector<HWND> expected;
    for (HWND c : order) {
        expected.push_back(c);
        if (GetWindowLongPtrA(c, GWLP_USERDATA) == 42)
            break;
    }

    ClearAsked();
    BroadcastSuspendGraphicsSkipping(0); // no process has id 0: our own windows are asked too
    EXPECT_EQ(AskedAmong({answering}).size(), 1u);
    EXPECT_TRUE(AskedAmong({answeringChild}).empty());
    EXPECT_EQ(AskedAmong({silent}).size(), 1u);
    EXPECT_EQ(AskedAmong(silentChildren), expected);

    ClearAsked();
    BroadcastSuspendGraphics(); // skips the calling process
    EXPECT_TRUE(AskedAmong({answering, answeringChild, silent}).empty());
    EXPECT_TRUE(AskedAmong(silentChildren).empty());

    DestroyWindow(answering);
    DestroyWindow(silent);
}

TEST(SuspendBroadcast, AHungWindowDoesNotHoldTheBroadcast) {
    RegisterSuspendMessage();
    // A window whose thread never reads its messages, between two answering windows of this thread: the
    // windows are asked from the top down, so the time between the asks of the answering ones is what the
    // hung one held the broadcast (the other programs' windows cost what they cost).
    HWND below = Make(NULL, 42);
    HWND hung = nullptr;
    HANDLE created = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE release = CreateEventA(NULL, TRUE, FALSE, NULL);
    std::thread owner([&] {
        hung = Make(NULL, 0);
        SetEvent(created);
        WaitForSingleObject(release, INFINITE); // no message loop
        DestroyWindow(hung);
    });
    WaitForSingleObject(created, INFINITE);
    HWND above = Make(NULL, 42);
    std::vector<HWND> order;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&order));
    auto at = [&](HWND w) { return size_t(std::find(order.begin(), order.end(), w) - order.begin()); };
    ClearAsked();
    BroadcastSuspendGraphicsSkipping(0);
    SetEvent(release);
    owner.join();
    CloseHandle(created);
    CloseHandle(release);
    DestroyWindow(above);
    DestroyWindow(below);

    ASSERT_LT(at(above), at(hung));
    ASSERT_LT(at(hung), at(below));
    // Between them: the hung window and what else its thread made (an IME window), perhaps another
    // program's window made meanwhile.
    const DWORD between = DWORD(at(below) - at(above) - 1);
    ASSERT_NE(AskedAt(above), 0u);
    ASSERT_NE(AskedAt(below), 0u);
    const DWORD held = AskedAt(below) - AskedAt(above);
    EXPECT_LT(held, between * kSuspendSendTimeoutMs + 1000u) << between << " windows between";
}

} // namespace
