#pragma once
// CFile: a binary file over a Win32 handle. Failures are returned, never thrown: Open and Write report
// FALSE, Read the bytes it got.

#include <windows.h>

class CFile {
  public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeBinary = 0x8000,
        // With modeCreate: fail when the file exists already, so that no existing file is overwritten.
        modeCreateNew = 0x10000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(LPCSTR fileName, UINT openFlags);
    virtual UINT Read(void* buffer, UINT count);
    virtual BOOL Write(const void* buffer, UINT count);
    // The new position, or (ULONGLONG)-1 when the seek failed.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual ULONGLONG GetLength() const;
    virtual void Close();

    // The Win32 error of the last failed call.
    DWORD GetLastErrorCode() const { return m_lastError; }

    HANDLE m_hFile = INVALID_HANDLE_VALUE;

  protected:
    DWORD m_lastError = 0;
};
