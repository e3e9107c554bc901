#pragma once
// Data exchange between a dialog's members and its controls: CDataExchange carries the direction and the
// control last prepared; a refused value (Fail) puts the focus back on that control and ends the exchange.

#include <windows.h>

class CWnd;

class CDataExchange {
  public:
    // Thrown by Fail and caught by UpdateData, which then answers FALSE.
    struct Failure {};

    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate; // TRUE: controls to members
    CWnd* m_pDlgWnd;

    // The control with this id (remembered for Fail), or null.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    [[noreturn]] void Fail();

  private:
    HWND m_hWndLastControl = nullptr;
    bool m_bEditLastControl = false;
};

// An integer in an edit control; on saving, anything but an optionally signed decimal number that fits
// is refused with a message.
void DDX_Text(CDataExchange* dx, int id, int& value);
// The selected index of a combo box (-1 for none).
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// Binds the control to the object (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
