#include "platform/mfc/controls.h"

#include "platform/mfc/win_app.h"

BOOL CBitmap::LoadBitmap(UINT id) {
    DeleteObject();
    m_hBitmap = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    return m_hBitmap != nullptr;
}

void CBitmap::DeleteObject() {
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
}
