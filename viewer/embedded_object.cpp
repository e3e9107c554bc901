/*
 * Finds an object appended to a file and copies it out to a temporary file of its own. Extraction
 * reads the whole source into memory, lets the trailer parser check the byte range, then writes
 * that range in chunks to a freshly created file. The caller gets the path only after a full copy
 * and passes it back for deletion when done.
 */
#include "viewer/embedded_object.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/mfc/file.h"
#include "platform/mfc/mem_file.h"
#include "viewer/embedded_trailer.h"

namespace vi::viewer {

namespace {

constexpr UINT kChunk = 0x80000;

// GetModuleFileNameA returns the buffer size when it truncates, so a result of MAX_PATH is
// refused; the empty string then makes both callers return false.
CString ResolvePath(const char* path) {
    if (path && *path)
        return CString(path);
    char exe[MAX_PATH + 1] = {};
    DWORD n = ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
    return n > 0 && n < MAX_PATH ? CString(exe) : CString();
}

// Creates a new, empty file with a unique name in the temporary directory; never opens an existing one.
bool CreateUniqueTempFile(CFile& file, CString& name) {
    char dir[MAX_PATH + 1] = {};
    DWORD n = ::GetTempPathA(MAX_PATH, dir);
    if (n == 0 || n >= MAX_PATH)
        return false;
    static LONG counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter makes successive stamps differ even within one clock tick, so a retry does
        // not repeat the name that just collided.
        unsigned stamp = ::GetCurrentProcessId() * 2654435761u ^ ::GetTickCount() ^
                         static_cast<unsigned>(::InterlockedIncrement(&counter)) * 40503u;
        char candidate[MAX_PATH + 40];
        std::snprintf(candidate, sizeof(candidate), "%sdexalo_tmpobj%08X.dexalo", dir, stamp);
        if (file.Open(candidate, CFile::modeWrite | CFile::shareExclusive | CFile::modeCreate |
                                     CFile::modeCreateNew | CFile::modeNoInherit)) {
            name = candidate;
            return true;
        }
        DWORD error = file.GetLastErrorCode();
        // Only a name collision is worth another attempt; an error such as a denied directory
        // would recur for every name.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

// Reads the whole file into memory.
bool ReadWholeFile(const CString& path, CMemFile& memory) {
    CFile file;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::modeNoInherit))
        return false;
    std::vector<unsigned char> chunk(kChunk);
    for (;;) {
        UINT got = file.Read(chunk.data(), kChunk);
        if (got == 0)
            break;
        if (!memory.Write(chunk.data(), got))
            return false;
    }
    return true;
}

bool ReadTrailer(CMemFile& memory, EmbeddedRange& range) {
    uint64_t size = memory.GetLength();
    unsigned char tail[kEmbeddedTrailerSize] = {};
    // A file shorter than the trailer is read whole, and the parser then rejects it as too short.
    UINT tailSize =
        size < kEmbeddedTrailerSize ? static_cast<UINT>(size) : static_cast<UINT>(kEmbeddedTrailerSize);
    if (memory.Seek(static_cast<LONGLONG>(size - tailSize), CFile::begin) == static_cast<ULONGLONG>(-1) ||
        memory.Read(tail, tailSize) != tailSize)
        return false;
    return ParseEmbeddedTrailer(size, std::span<const uint8_t>(tail, tailSize), range) ==
           TrailerStatus::Valid;
}

} // namespace

bool ExtractEmbeddedObject(const char* path, CString& tempPath) {
    tempPath.Empty();
    CMemFile memory(1024);
    EmbeddedRange range;
    if (!ReadWholeFile(ResolvePath(path), memory) || !ReadTrailer(memory, range))
        return false;

    CFile out;
    CString name;
    if (!CreateUniqueTempFile(out, name))
        return false;
    bool ok = memory.Seek(static_cast<LONGLONG>(range.offset), CFile::begin) == range.offset;
    std::vector<unsigned char> chunk(kChunk);
    // Copies in pieces of at most 512 KiB: 1,200,000 bytes go out as 524,288, 524,288 and 151,424.
    // A short read or failed write clears ok, which ends the loop even if nothing was read.
    for (uint64_t left = range.size; ok && left > 0;) {
        UINT want = left < kChunk ? static_cast<UINT>(left) : kChunk;
        UINT got = memory.Read(chunk.data(), want);
        ok = got == want && out.Write(chunk.data(), got);
        left -= got;
    }
    // The file was opened for exclusive sharing, so it must be closed before DeleteFileA can
    // remove a partial copy.
    out.Close();
    if (!ok) {
        ::DeleteFileA(name);
        return false;
    }
    tempPath = name;
    return true;
}

// Reads just the last 12 bytes, so the check stays cheap however large the file is.
bool HasEmbeddedObject(const char* path) {
    CFile file;
    CString resolved = ResolvePath(path);
    if (resolved.IsEmpty() ||
        !file.Open(resolved, CFile::modeRead | CFile::shareDenyWrite | CFile::modeNoInherit))
        return false;
    uint64_t size = file.GetLength();
    unsigned char tail[kEmbeddedTrailerSize] = {};
    if (size < kEmbeddedTrailerSize ||
        file.Seek(-static_cast<LONGLONG>(kEmbeddedTrailerSize), CFile::end) == static_cast<ULONGLONG>(-1) ||
        file.Read(tail, sizeof(tail)) != sizeof(tail))
        return false;
    EmbeddedRange range;
    return ParseEmbeddedTrailer(size, tail, range) == TrailerStatus::Valid;
}

void RemoveEmbeddedObjectCopy(const CString& tempPath) {
    if (!tempPath.IsEmpty())
        ::DeleteFileA(tempPath);
}

} // namespace vi::viewer
