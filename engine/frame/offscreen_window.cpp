#include "engine/frame/offscreen_window.h"

#include <string>

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_BORDER; // not visible

// The class registered on first use; its name kept for every later window of the process.
std::string& ClassName() {
    static std::string name;
    return name;
}

bool RegisterClassOnce(bool again) {
    std::string& name = ClassName();
    if (!name.empty() && !again)
        return true;
    const char* registered = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    if (!registered)
        return false;
    name = registered;
    return true;
}

} // namespace

BEGIN_MESSAGE_MAP(CZXBackBWnd, CWnd)
ON_WM_NCCALCSIZE()
END_MESSAGE_MAP()

CZXBackBWnd::CZXBackBWnd(uint32_t width, uint32_t height) : width(width), height(height) {
    const int w = int(width), h = int(height);
    if (!RegisterClassOnce(false) ||
        !CreateEx(0, ClassName().c_str(), "LIGTHBUFFER", kStyle, 0, 0, w, h, nullptr, nullptr)) {
        // The class may have gone with the module or thread that registered it: once more with a new one.
        if (!RegisterClassOnce(true) ||
            !CreateEx(0, ClassName().c_str(), "LIGTHBUFFER", kStyle, 0, 0, w, h, nullptr, nullptr))
            return;
    }
    MoveWindow(0, 0, w, h, TRUE);
}

CZXBackBWnd::~CZXBackBWnd() {
    if (m_hWnd)
        DestroyWindow();
}

void CZXBackBWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params) {
    Default();
    // The whole window is client area, without the border. For either form of the message the first
    // rectangle is at the start of lParam.
    if (params)
        params->rgrc[0] = RECT{0, 0, LONG(width), LONG(height)};
}
