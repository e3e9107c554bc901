#pragma once
// CWaitCursorScope: the system's wait cursor for the lifetime of the scope, then the cursor before it.

#include <windows.h>

class CWaitCursorScope {
  public:
    CWaitCursorScope() : m_saved(::GetCursor()) { ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)); }
    ~CWaitCursorScope() { ::SetCursor(m_saved); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

  private:
    HCURSOR m_saved;
};
