#pragma once
// CZXBackBWnd: a hidden popup window at the screen's origin whose whole area is client area, width x height
// pixels, for a back buffer that export, impostors and shadow computation render into without a visible
// window. The window exists from construction to destruction.

#include <windows.h>

#include <cstdint>

#include "platform/mfc/wnd.h"

class CZXBackBWnd : public CWnd {
  public:
    // Creates the window; m_hWnd is null when it could not be made.
    CZXBackBWnd(uint32_t width, uint32_t height);
    ~CZXBackBWnd() override;

    uint32_t width, height;

  protected:
    afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    DECLARE_MESSAGE_MAP()
};
