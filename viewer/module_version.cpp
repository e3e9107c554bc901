/*
 * Reads a file's fixed version record through the Win32 version API and formats its two double
 * words. The running program first looks up its own path, then takes the same route.
 */
#include "viewer/module_version.h"

#include <windows.h>

#include <vector>

#include "viewer/operation_texts.h"

std::string ModuleFileVersionString(const char* path) {
    std::string version = "0.0.0.0";
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return version;
    std::vector<char> block(size);
    if (!::GetFileVersionInfoA(path, 0, size, block.data()))
        return version;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return version;
    return vi::viewer::FormatFileVersion(info->dwFileVersionMS, info->dwFileVersionLS);
}

std::string GetModuleVersionString() {
    char path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result equal to the buffer size means the path was cut short, so it names no usable file.
    if (n == 0 || n >= MAX_PATH)
        return "0.0.0.0";
    return ModuleFileVersionString(path);
}
