#include "viewer/plain_view_wnd.h"

BEGIN_MESSAGE_MAP(CPlainViewWnd, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

void CPlainViewWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::EndPaint(m_hWnd, &ps);
}

void CPlainViewWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A minimised window reports its icon's rectangle, which is no placement to restore.
    if (m_pPlacementRect && type != SIZE_MINIMIZED)
        GetWindowRect(m_pPlacementRect);
}
