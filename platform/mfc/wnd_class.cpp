#include <cstdio>
#include <set>
#include <string>

#include "platform/mfc/win_app.h"
#include "platform/mfc/wnd.h"

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    HINSTANCE instance = AfxGetInstanceHandle();
    char name[96];
    std::snprintf(name, sizeof(name), "Afx:%p:%x:%p:%p:%p", static_cast<void*>(instance), classStyle,
                  static_cast<void*>(cursor), static_cast<void*>(background), static_cast<void*>(icon));
    // The names live as long as the thread that registered them (set nodes do not move).
    thread_local std::set<std::string> names;
    auto [it, added] = names.insert(name);
    WNDCLASSA wc{};
    if (!::GetClassInfoA(instance, name, &wc)) {
        wc.style = classStyle;
        wc.lpfnWndProc = ::DefWindowProcA; // CreateEx subclasses each window to the framework's procedure
        wc.hInstance = instance;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = it->c_str();
        if (!::RegisterClassA(&wc)) {
            if (added)
                names.erase(it);
            return nullptr;
        }
    }
    return it->c_str();
}
