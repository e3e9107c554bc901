/*
 * Wraps one Win32 file handle: Open turns the flag word into CreateFileA arguments, and the other
 * methods work on the handle until Close gives it back. INVALID_HANDLE_VALUE in m_hFile marks the
 * closed state, which they test before using the handle. When a system call fails in Open, Read,
 * Write or Seek, its code goes to m_lastError, which a later success does not clear.
 */
#include "platform/mfc/file.h"

CFile::~CFile() {
    CFile::Close();
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags) {
    Close();
    DWORD access = 0;
    // modeRead is 0, so access is compared as a two-bit value; 2 and 3 both give read and write.
    switch (openFlags & 3) {
    case modeRead:
        access = GENERIC_READ;
        break;
    case modeWrite:
        access = GENERIC_WRITE;
        break;
    default:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    }
    DWORD share = 0;
    // Sharing is a number, not a set of flags: 0x30 is shareDenyRead, not shareExclusive combined
    // with shareDenyWrite.
    switch (openFlags & 0x70) {
    case shareDenyWrite:
        share = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        share = FILE_SHARE_WRITE;
        break;
    case shareDenyNone:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default: // exclusive or compatibility
        share = 0;
        break;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeCreateNew and modeNoTruncate count only together with modeCreate; without either, an
    // existing file is emptied.
    if (openFlags & modeCreate) {
        if (openFlags & modeCreateNew)
            disposition = CREATE_NEW;
        else if (openFlags & modeNoTruncate)
            disposition = OPEN_ALWAYS;
        else
            disposition = CREATE_ALWAYS;
    }
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, (openFlags & modeNoInherit) ? FALSE : TRUE};
    m_hFile = ::CreateFileA(fileName, access, share, &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        m_lastError = ::GetLastError();
        return FALSE;
    }
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
    DWORD got = 0;
    if (m_hFile == INVALID_HANDLE_VALUE || count == 0)
        return 0;
    if (!::ReadFile(m_hFile, buffer, count, &got, nullptr)) {
        m_lastError = ::GetLastError();
        return 0;
    }
    return got;
}

BOOL CFile::Write(const void* buffer, UINT count) {
    if (m_hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    const char* p = static_cast<const char*>(buffer);
    // WriteFile may take fewer bytes than asked, so the loop continues at the first unwritten
    // byte. Zero bytes written counts as failure, or the loop could repeat for ever.
    while (count > 0) {
        DWORD put = 0;
        if (!::WriteFile(m_hFile, p, count, &put, nullptr) || put == 0) {
            m_lastError = ::GetLastError();
            return FALSE;
        }
        p += put;
        count -= put;
    }
    return TRUE;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    DWORD method = from == end ? FILE_END : from == current ? FILE_CURRENT : FILE_BEGIN;
    if (m_hFile == INVALID_HANDLE_VALUE || !::SetFilePointerEx(m_hFile, distance, &result, method)) {
        m_lastError = ::GetLastError();
        return static_cast<ULONGLONG>(-1);
    }
    return static_cast<ULONGLONG>(result.QuadPart);
}

ULONGLONG CFile::GetLength() const {
    LARGE_INTEGER size;
    if (m_hFile == INVALID_HANDLE_VALUE || !::GetFileSizeEx(m_hFile, &size))
        return 0;
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::Close() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}
