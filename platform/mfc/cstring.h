#pragma once
// CString: an ANSI string value with the framework's conversions (to const char*, resource strings,
// printf formatting, a writable buffer).

#include <windows.h>

#include <string>

class CString {
  public:
    CString() = default;
    CString(const char* s) : s_(s ? s : "") {}
    CString(const char* s, int n) : s_(s ? s : "", s && n > 0 ? static_cast<size_t>(n) : 0) {}
    CString(const std::string& s) : s_(s) {}

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    char GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
    operator const char*() const { return s_.c_str(); }
    const char* GetString() const { return s_.c_str(); }
    const std::string& str() const { return s_; }

    CString& operator=(const char* s) {
        s_ = s ? s : "";
        return *this;
    }
    CString& operator+=(const char* s) {
        s_ += s ? s : "";
        return *this;
    }
    CString& operator+=(char c) {
        s_ += c;
        return *this;
    }
    friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
    friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }

    // The string resource id of the module that holds the application's resources; FALSE when missing.
    BOOL LoadString(UINT id);
    // printf-style formatting; the result replaces the contents.
    void Format(const char* format, ...);
    // Every occurrence of one character replaced by another; returns the count.
    int Replace(char from, char to);
    int Find(char c, int start = 0) const;
    CString Left(int n) const;
    CString Mid(int first, int n = -1) const;

    // A writable buffer of at least minLength characters plus a terminator; ReleaseBuffer(-1) takes the
    // length up to the first zero.
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

  private:
    std::string s_;
};
