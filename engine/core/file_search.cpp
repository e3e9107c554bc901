// The search of the default file loader: an earlier resolved root first, then the search path, the
// secondary directory, the subdirectories of the search path, and the name as a path of its own.

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file_loader.h"

namespace ZTX {

namespace {

// Deep enough for any real tree; stops a directory loop from running away.
constexpr int kMaxSearchDepth = 24;

struct LoadOutputs {
    void** bytes;
    uint32_t* size;
    char** resolvedName;
};

int32_t Try(const std::string& name, const std::string& directory, const std::string& root,
            const LoadOutputs& out) {
    return TryLoadFile(name.c_str(), directory.c_str(), root.c_str(), out.bytes, out.size, out.resolvedName);
}

std::string WithBackslash(std::string s) {
    if (!s.empty() && s.back() != '\\')
        s += '\\';
    return s;
}

std::vector<std::string> SplitEntries(const std::string& searchPath) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= searchPath.size()) {
        const size_t end = searchPath.find(';', start);
        const std::string entry =
            searchPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!entry.empty())
            entries.push_back(entry);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return entries;
}

// Whether the root part of a resolved name is one of the search path's entries (trailing backslashes
// aside).
bool RootListed(std::string root, const std::string& searchPath) {
    while (!root.empty() && root.back() == '\\')
        root.pop_back();
    if (root.empty())
        return false;
    for (std::string entry : SplitEntries(searchPath)) {
        while (!entry.empty() && entry.back() == '\\')
            entry.pop_back();
        if (entry == root)
            return true;
    }
    return false;
}

// Depth first through the subdirectories of root + directory whose names do not begin with '.'.
int32_t SearchDirTree(bool skipFirst, const std::string& root, const std::string& directory,
                      const std::string& name, const LoadOutputs& out, int depth) {
    if (!skipFirst) {
        const int32_t result = Try(name, directory, root, out);
        if (result != kFileNotFound)
            return result;
    }
    if (depth >= kMaxSearchDepth)
        return kFileNotFound;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((root + directory + "*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return kFileNotFound;
    int32_t result = kFileNotFound;
    do {
        // Links to directories are not followed: they can lead back up the tree.
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || entry.cFileName[0] == '.')
            continue;
        std::string sub = entry.cFileName;
        for (char& c : sub)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        result = SearchDirTree(false, root, directory + sub + '\\', name, out, depth + 1);
    } while (result == kFileNotFound && FindNextFileA(find, &entry));
    FindClose(find);
    return result;
}

} // namespace

int32_t LoadFromFileSystem(const LoaderRequestStruct_TYP* request, void** bytes, uint32_t* size,
                           char** resolvedName, void** cookie) {
    if (!request || !bytes || !size || !resolvedName || !cookie)
        return kFileNotFound;
    *bytes = nullptr;
    *size = 0;
    const char* name = request->name;
    if (!name || name[0] == '*' || std::strcmp(name, " ") == 0)
        return kFileNotFound;
    *resolvedName = nullptr;
    *cookie = nullptr;

    const FileLoaderStruct_TYP* record = static_cast<const FileLoaderStruct_TYP*>(request->user);
    std::string searchPath = record && record->searchPath ? record->searchPath : "";
    std::string secondaryDir = record && record->secondaryDir ? record->secondaryDir : "";
    const int passes = record && record->secondPass ? 2 : 1;
    for (char* s : {&searchPath[0], &secondaryDir[0]})
        UpperCaseInPlace(s);

    std::string upper = name;
    UpperCaseInPlace(&upper[0]);
    const LoadOutputs out{bytes, size, resolvedName};
    std::string relative = upper;

    // A resolved name of an earlier load: its root first, when the search path lists it.
    const size_t marker = upper.find('>');
    if (marker != std::string::npos) {
        const std::string root = upper.substr(0, marker);
        relative = upper.substr(marker + 1);
        const size_t first = relative.find_first_not_of('\\');
        relative.erase(0, first == std::string::npos ? relative.size() : first);
        if (RootListed(root, searchPath)) {
            const int32_t result = Try(relative, "", WithBackslash(root), out);
            if (result != kFileNotFound)
                return result;
        }
    }

    for (int pass = 0; pass < passes; ++pass) {
        for (const std::string& raw : SplitEntries(searchPath)) {
            const std::string entry = WithBackslash(raw);
            int32_t result = Try(relative, "", entry, out);
            if (result == kFileNotFound && pass == 1)
                result = SearchDirTree(true, entry, "", relative, out, 0);
            if (result != kFileNotFound)
                return result;
        }
        if (pass == 0) {
            if (relative.empty())
                return kFileNotFound;
            const size_t slash = relative.rfind('\\');
            if (slash != std::string::npos)
                relative = relative.substr(slash + 1);
            if (!secondaryDir.empty()) {
                const int32_t result = Try(relative, "", WithBackslash(secondaryDir), out);
                if (result != kFileNotFound)
                    return result;
            }
        }
    }

    // Last, the name as a path of its own (a drive path named inside a model file is found here); a network
    // or namespace name is opened only when it is the user's own path.
    std::string whole = upper;
    if (marker != std::string::npos)
        whole[marker] = '\\';
    if (!MayOpenAsPath(whole.c_str()))
        return kFileNotFound;
    return Try(whole, "", "", out);
}

} // namespace ZTX
