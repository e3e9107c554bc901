#pragma once
// CDialog: a modal dialog from a dialog template of the program, bound to its object as it is created, so
// that its messages and its controls' notifications go through the message map. OK and Cancel end it; data
// exchange (DoDataExchange, UpdateData) moves values between members and controls.

#include <windows.h>

#include "platform/mfc/data_exchange.h"
#include "platform/mfc/wnd.h"

class CDialog : public CWnd {
  public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // IDOK, IDCANCEL (or the value given to EndDialog); -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    // Save: controls to members, FALSE when a value was refused (the focus is then on its control).
    // Load: members to controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Fills the controls (UpdateData(FALSE)); TRUE lets the system put the focus on the first control.
    virtual BOOL OnInitDialog();
    // Takes the controls' values and ends with IDOK, unless a value is refused.
    virtual void OnOK();
    virtual void OnCancel();

  protected:
    virtual void DoDataExchange(CDataExchange*) {}

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

  private:
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
};

// The dialog procedure of every CDialog: only WM_INITDIALOG comes here, every other message has gone
// through the bound object's map first.
INT_PTR CALLBACK AfxDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
