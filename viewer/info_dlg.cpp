/*
 * Sets up its controls once, when the dialog opens: the logo bitmap, click notification for two
 * static controls, an underlined link font and the version text. Both clickable controls lead to
 * the same handler.
 */
#include "viewer/info_dlg.h"

#include <shellapi.h>

#include "viewer/module_version.h"
#include "viewer/resource_ids.h"

BEGIN_MESSAGE_MAP(CInfoDlg, CDialog)
ON_STN_CLICKED(IDC_INFO_LOGO, OnClickedLink)
ON_STN_CLICKED(IDC_INFO_LINK, OnClickedLink)
END_MESSAGE_MAP()

CInfoDlg::CInfoDlg(CWnd* parent) : CDialog(IDD_INFO, parent) {}

CInfoDlg::~CInfoDlg() {
    // WM_SETFONT does not hand the font over to the control, so the dialog must delete it.
    if (m_linkFont)
        ::DeleteObject(m_linkFont);
}

void CInfoDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_INFO_LOGO, m_logoStatic);
    DDX_Control(dx, IDC_INFO_VERSION, m_version);
}

BOOL CInfoDlg::OnInitDialog() {
    // Has to run first: it triggers the data exchange that attaches m_logoStatic and m_version,
    // whose window handles are tested below.
    CDialog::OnInitDialog();
    if (m_logo.LoadBitmap(IDB_LOGO) && m_logoStatic.m_hWnd)
        m_logoStatic.SetBitmap(m_logo);

    // Clicks on the logo and the address are to arrive.
    for (int id : {IDC_INFO_LOGO, IDC_INFO_LINK})
        if (HWND control = GetDlgItem(id))
            ::SetWindowLongPtrA(control, GWL_STYLE, ::GetWindowLongPtrA(control, GWL_STYLE) | SS_NOTIFY);

    // The address underlined, as a link.
    if (HWND link = GetDlgItem(IDC_INFO_LINK)) {
        LOGFONTA font{};
        // Null when the control uses the system font; the link then stays without an underline.
        HFONT current = reinterpret_cast<HFONT>(::SendMessageA(link, WM_GETFONT, 0, 0));
        if (current && ::GetObjectA(current, sizeof font, &font)) {
            font.lfUnderline = TRUE;
            // A new font with the same face and size, so other controls sharing the current one
            // are not underlined.
            m_linkFont = ::CreateFontIndirectA(&font);
            if (m_linkFont)
                ::SendMessageA(link, WM_SETFONT, reinterpret_cast<WPARAM>(m_linkFont), TRUE);
        }
    }

    if (m_version.m_hWnd)
        m_version.SetWindowText(("vi-Divedi v" + GetModuleVersionString()).c_str());
    return TRUE;
}

void CInfoDlg::OnClickedLink() {
    ::ShellExecuteA(m_hWnd, "open", VI_MAKER_URL, nullptr, nullptr, SW_SHOWNORMAL);
}
