#pragma once
// CMemFile: a file in memory that grows in steps of a given size. Growth that cannot be allocated makes
// Write fail; nothing is thrown.

#include "platform/mfc/file.h"

class CMemFile : public CFile {
  public:
    explicit CMemFile(UINT growBytes = 1024);
    ~CMemFile() override;

    BOOL Open(LPCSTR, UINT) override { return FALSE; } // a memory file has no name
    UINT Read(void* buffer, UINT count) override;
    BOOL Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void Close() override;

    // Largest size a memory file may reach.
    static constexpr size_t kMaxSize = size_t(1) << 32;

  private:
    bool Reserve(size_t size);

    UINT m_nGrowBytes;
    unsigned char* m_lpBuffer = nullptr;
    size_t m_nBufferSize = 0;
    size_t m_nFileSize = 0;
    size_t m_nPosition = 0;
};
