// Reading one file for the default file loader, and giving its bytes back.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/file_loader.h"

namespace ZTX {

// Reads one candidate file into malloc'd memory and frees it again through the matching release
// callback. TryLoadFile builds the path, turns device names away, then reads the whole file. Its
// result steers the search: kFileNotFound lets it go on to the next place, kFileReadError ends it.
void ReleaseFileData(void* user, void* bytes, char* resolvedName, void* cookie, LoadedPart_* part) {
    std::free(bytes);
    std::free(resolvedName);
}

namespace {

bool IsDeviceComponent(const char* begin, const char* end) {
    // The part before the first '.' (and trailing blanks) decides: "CON.TXT" is the console as well.
    const char* stop = begin;
    while (stop < end && *stop != '.')
        ++stop;
    // Blanks before the dot go too: "NUL .TXT" is compared as "NUL".
    while (stop > begin && stop[-1] == ' ')
        --stop;
    std::string base(begin, stop);
    for (char& c : base)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* n : kNames)
        if (base == n)
            return true;
    // Exactly one digit must follow, so "COM1" matches and "COM10" does not.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

} // namespace

bool NamesDevice(const char* path) {
    if ((path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
        (path[2] == '.' || path[2] == '?'))
        return true;
    const char* start = path;
    // The loop also handles the terminator, so the last component is tested. "C:\TEX\CON.PNG" is
    // checked as "C", "TEX" and "CON.PNG", and the last one matches.
    for (const char* p = path;; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':' || *p == '\0') {
            if (p > start && IsDeviceComponent(start, p))
                return true;
            if (*p == '\0')
                return false;
            start = p + 1;
        }
    }
}

int32_t TryLoadFile(const char* name, const char* directory, const char* root, void** bytes, uint32_t* size,
                    char** resolvedName) {
    *bytes = nullptr;
    *size = 0;
    *resolvedName = nullptr;
    const size_t rootLength = std::strlen(root);
    std::string path;
    // An empty root matches every name, so with an empty directory the name is opened as it
    // stands.
    if (*directory == '\0' && std::strncmp(name, root, rootLength) == 0)
        path = name;
    else
        path = std::string(root) + directory + name;

    if (NamesDevice(path.c_str()))
        return kFileNotFound;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return kFileNotFound;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    // A failed seek leaves length at -1, so it ends here together with empty and oversized files.
    if (length <= 0 || static_cast<unsigned long>(length) > kMaxLoadedFileBytes ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return kFileReadError;
    }
    void* data = std::malloc(static_cast<size_t>(length));
    if (!data || std::fread(data, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
        std::free(data);
        std::fclose(file);
        return kFileReadError;
    }
    std::fclose(file);

    // The outputs are set only after this last step that can fail; until then they stay null and
    // zero.
    char* resolved = static_cast<char*>(std::malloc(path.size() + 1));
    if (!resolved) {
        std::free(data);
        return kFileReadError;
    }
    std::memcpy(resolved, path.c_str(), path.size() + 1);
    // Root "C:\TEX\" and name "A.PNG" give "C:\TEX>A.PNG"; a later load splits the name at '>' to
    // try that root first. An empty root leaves no mark.
    if (rootLength > 0)
        resolved[rootLength - 1] = '>';
    *bytes = data;
    *size = static_cast<uint32_t>(length);
    *resolvedName = resolved;
    return kFileFound;
}

} // namespace ZTX
