/*
 * Opens a file, reads its size, then creates a mapping and a view, each step needing the one
 * before. A failed step returns at once and keeps the handles gained so far. Close releases them,
 * called by the next Map or the destructor.
 */
#include "platform/file/mapped_file.h"

CMappedFile::CMappedFile(const char* path, bool mapNow) {
    if (mapNow)
        Map(path);
}

bool CMappedFile::Map(const char* path) {
    Close();
    m_file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
        return false;
    m_sizeLow = ::GetFileSize(m_file, &m_sizeHigh);
    // 0xFFFFFFFF can also be the low half of a real size, so the last error decides.
    if (m_sizeLow == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
        return false;
    if (m_sizeLow == 0 && m_sizeHigh == 0)
        return false; // an empty file cannot be mapped
    m_mapping = ::CreateFileMappingA(m_file, nullptr, PAGE_READONLY, m_sizeHigh, m_sizeLow, nullptr);
    if (!m_mapping)
        return false;
    m_view = ::MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0);
    return m_view != nullptr;
}

void CMappedFile::Close() {
    if (m_view)
        ::UnmapViewOfFile(m_view);
    if (m_mapping)
        ::CloseHandle(m_mapping);
    if (m_file != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_file);
    // Cleared so that a repeated Close releases nothing twice.
    m_view = nullptr;
    m_mapping = nullptr;
    m_file = INVALID_HANDLE_VALUE;
    m_sizeHigh = m_sizeLow = 0;
}
