#pragma once
// The few control and GDI wrappers the dialogs use: a static (its bitmap), a combo box (its strings), a
// bitmap resource owned by its object.

#include <windows.h>

#include "platform/mfc/wnd.h"

class CStatic : public CWnd {
  public:
    // The previous bitmap, which the caller owns again.
    HBITMAP SetBitmap(HBITMAP bitmap) {
        return reinterpret_cast<HBITMAP>(
            SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
};

// A combo box of a dialog, by its handle (not bound: its messages go straight to the control).
class CComboBox {
  public:
    explicit CComboBox(HWND hWnd = nullptr) : m_hWnd(hWnd) {}
    int AddString(LPCSTR text) {
        return static_cast<int>(::SendMessageA(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }

    HWND m_hWnd;
};

class CBitmap {
  public:
    CBitmap() = default;
    ~CBitmap() { DeleteObject(); }
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    BOOL LoadBitmap(UINT id);
    void DeleteObject();
    operator HBITMAP() const { return m_hBitmap; }

    HBITMAP m_hBitmap = nullptr;
};
