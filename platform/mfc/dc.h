#pragma once
// CDC: a device context handle as the handlers receive it; CPaintDC: BeginPaint and EndPaint of a window
// around one paint handler.

#include <windows.h>

class CDC {
  public:
    CDC() = default;
    explicit CDC(HDC dc) : m_hDC(dc) {}
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
    void FillSolidRect(LPCRECT rect, COLORREF colour) {
        const COLORREF old = ::SetBkColor(m_hDC, colour);
        ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
        ::SetBkColor(m_hDC, old);
    }
};

class CPaintDC : public CDC {
  public:
    explicit CPaintDC(HWND window) : m_hWnd(window) { m_hDC = ::BeginPaint(window, &m_ps); }
    ~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }

    PAINTSTRUCT m_ps{};

  private:
    HWND m_hWnd;
};
