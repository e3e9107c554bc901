#pragma once
// CMappedFile: a whole file mapped read-only into memory. Map stops at the first failing step; without a
// view GetData is null.

#include <windows.h>

#include <cstdint>

class CMappedFile {
  public:
    CMappedFile(const char* path, bool mapNow);
    ~CMappedFile() { Close(); }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    bool Map(const char* path);
    const uint8_t* GetData() const { return static_cast<const uint8_t*>(m_view); }
    uint64_t GetSize() const { return uint64_t(m_sizeHigh) << 32 | m_sizeLow; }
    void Close();

  private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
    DWORD m_sizeHigh = 0;
    DWORD m_sizeLow = 0;
};
