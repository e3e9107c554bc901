/*
 * Keeps a file's contents in one heap block: Read and Write copy at m_nPosition, and Reserve
 * enlarges the block when a write needs more room. The file size stays within the buffer size, but
 * the position may lie past the file's end, where Read returns 0. Close frees the contents and
 * leaves an empty file that can be written again.
 */
#include "platform/mfc/mem_file.h"

#include <cstdlib>
#include <cstring>

// Reserve divides by the step, so zero is replaced.
CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes ? growBytes : 1024) {}

CMemFile::~CMemFile() {
    CMemFile::Close();
}

bool CMemFile::Reserve(size_t size) {
    if (size <= m_nBufferSize)
        return true;
    if (size > kMaxSize)
        return false;
    // Grow geometrically, rounded up to the grow step, so that many small writes stay linear.
    size_t target = m_nBufferSize + m_nBufferSize / 2;
    if (target < size)
        target = size;
    // With a step of 1024, a full 1024-byte buffer that needs 1025 bytes aims at 1536 and gets
    // 2048.
    target = (target + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
    if (target > kMaxSize)
        target = kMaxSize;
    // A failed realloc leaves the old block valid, so m_lpBuffer changes only after success.
    void* grown = std::realloc(m_lpBuffer, target);
    if (!grown)
        return false;
    m_lpBuffer = static_cast<unsigned char*>(grown);
    m_nBufferSize = target;
    return true;
}

UINT CMemFile::Read(void* buffer, UINT count) {
    if (m_nPosition >= m_nFileSize)
        return 0;
    size_t n = m_nFileSize - m_nPosition;
    if (n > count)
        n = count;
    std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

BOOL CMemFile::Write(const void* buffer, UINT count) {
    if (count == 0)
        return TRUE;
    // Subtracting from the limit avoids a sum that could overflow.
    if (m_nPosition > kMaxSize - count || !Reserve(m_nPosition + count))
        return FALSE;
    if (m_nPosition > m_nFileSize) // a seek past the end leaves a gap of zeros
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
    m_nPosition += count;
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
    return TRUE;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base = from == end       ? static_cast<LONGLONG>(m_nFileSize)
                    : from == current ? static_cast<LONGLONG>(m_nPosition)
                                      : 0;
    // A refused seek leaves the position unchanged.
    if ((offset < 0 && offset < -base) || (offset > 0 && offset > static_cast<LONGLONG>(kMaxSize) - base))
        return static_cast<ULONGLONG>(-1);
    m_nPosition = static_cast<size_t>(base + offset);
    return m_nPosition;
}

void CMemFile::Close() {
    std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
}
