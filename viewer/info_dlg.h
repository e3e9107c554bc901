#pragma once
// CInfoDlg: the program's logo, name and version, the maker's notice and web address; a click on the logo
// or the address opens the address.

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"

class CInfoDlg : public CDialog {
  public:
    explicit CInfoDlg(CWnd* parent = nullptr);
    ~CInfoDlg() override;

    BOOL OnInitDialog() override;

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnClickedLink();

    DECLARE_MESSAGE_MAP()

  private:
    CBitmap m_logo;
    CStatic m_version;
    CStatic m_logoStatic;
    HFONT m_linkFont = nullptr;
};
