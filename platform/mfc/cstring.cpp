/*
 * Loads, formats, searches and cuts the text held in one std::string. LoadString and Format build
 * their result in a separate buffer and move it in once complete, while GetBuffer exposes the
 * string's own storage until ReleaseBuffer sets the final length.
 */
#include "platform/mfc/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/mfc/win_app.h"

BOOL CString::LoadString(UINT id) {
    // LoadStringA cannot report the length of a string that does not fit, so grow until it does.
    HINSTANCE module = AfxGetResourceHandle();
    for (int size = 256; size <= 65536; size *= 4) {
        std::string buffer(static_cast<size_t>(size), '\0');
        int n = ::LoadStringA(module, id, buffer.data(), size);
        if (n <= 0) {
            s_.clear();
            return FALSE;
        }
        // A result of size - 1 may have been cut off, so a string of exactly 255 characters is
        // read again with 1024.
        if (n < size - 1) {
            buffer.resize(static_cast<size_t>(n));
            s_ = std::move(buffer);
            return TRUE;
        }
    }
    return FALSE;
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring uses up a va_list, so it works on a copy and args stays fresh for the real pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        s_.clear();
    } else {
        // The extra byte holds the terminator and is dropped afterwards. The old text stays in
        // place until formatting ends, so an argument may point into this same string.
        std::string out(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(n));
        s_ = std::move(out);
    }
    va_end(args);
}

int CString::Replace(char from, char to) {
    int count = 0;
    for (char& c : s_) {
        if (c == from) {
            c = to;
            ++count;
        }
    }
    return count;
}

int CString::Find(char c, int start) const {
    if (start < 0 || static_cast<size_t>(start) >= s_.size())
        return -1;
    size_t at = s_.find(c, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int n) const {
    if (n <= 0)
        return CString();
    return CString(s_.substr(0, static_cast<size_t>(n)));
}

CString CString::Mid(int first, int n) const {
    if (first < 0)
        first = 0;
    if (static_cast<size_t>(first) >= s_.size() || n == 0)
        return CString();
    // A negative n takes everything up to the end.
    return CString(s_.substr(static_cast<size_t>(first), n < 0 ? std::string::npos : static_cast<size_t>(n)));
}

char* CString::GetBuffer(int minLength) {
    // The buffer only grows here, and the added characters are zeros, so ReleaseBuffer(-1) can
    // find the end of a shorter text.
    if (minLength > GetLength())
        s_.resize(static_cast<size_t>(minLength));
    return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0)
        newLength = static_cast<int>(std::strlen(s_.c_str()));
    // A length beyond the buffer leaves the string as it is.
    if (static_cast<size_t>(newLength) <= s_.size())
        s_.resize(static_cast<size_t>(newLength));
}
