#pragma once
// CFileDialog: the system's dialog that chooses a file to open or a name to save under, in the explorer
// style. The filter is given as "name|pattern|...||" and kept in the dialog's own buffer.

#include <windows.h>

#include <commdlg.h>

#include <string>

#include "platform/mfc/cstring.h"

class CWnd;

class CFileDialog {
  public:
    CFileDialog(BOOL openFileDialog, LPCSTR defaultExt = nullptr, LPCSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK with a chosen path, else IDCANCEL.
    INT_PTR DoModal();
    CString GetPathName() const { return CString(m_file); }

    OPENFILENAMEA m_ofn{};

  private:
    BOOL m_open;
    std::string m_defaultExt, m_filter;
    char m_file[MAX_PATH] = {};
};
