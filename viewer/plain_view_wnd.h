#pragma once
// The viewer's top-level window until the 3D view window takes its place: a plain white frame that
// remembers its rectangle after each resize and closes normally.

#include "platform/mfc/wnd.h"

class CPlainViewWnd : public CWnd {
  public:
    // The start-up file, set before the window is created; empty when there is none.
    CString m_strObjectPath;
    // Where the size handler stores the window rectangle; null until the application sets it.
    RECT* m_pPlacementRect = nullptr;

  protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);

    DECLARE_MESSAGE_MAP()
};
