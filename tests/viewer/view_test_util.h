#pragma once
// What the viewer's window tests share: a file of the source tree as Wine sees it, and a message pump that
// runs until a condition holds.

#include <windows.h>

#include <cstdlib>
#include <string>

#include "tests/support/wine_kit/wine_path.h"

namespace view_test {

inline std::string SourceFile(const char* relative) {
    const char* root = std::getenv("VI_SOURCE_DIR");
    return wine_kit::WinePath(std::string(root ? root : ".") + "/" + relative);
}

// Dispatches messages until done() or the timeout.
template <class Done> bool PumpUntil(Done done, DWORD timeoutMs = 20000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
    return true;
}

} // namespace view_test
