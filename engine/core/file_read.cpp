// Reading one file for the default file loader, and giving its bytes back.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/file_loader.h"

namespace ZTX {

void ReleaseFileData(void* user, void* bytes, char* resolvedName, void* cookie, LoadedPart_* part) {
    std::free(bytes);
    std::free(resolvedName);
}

int32_t TryLoadFile(const char* name, const char* directory, const char* root, void** bytes, uint32_t* size,
                    char** resolvedName) {
    *bytes = nullptr;
    *size = 0;
    *resolvedName = nullptr;
    const size_t rootLength = std::strlen(root);
    std::string path;
    if (*directory == '\0' && std::strncmp(name, root, rootLength) == 0)
        path = name;
    else
        path = std::string(root) + directory + name;

    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return kFileNotFound;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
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

    char* resolved = static_cast<char*>(std::malloc(path.size() + 1));
    if (!resolved) {
        std::free(data);
        return kFileReadError;
    }
    std::memcpy(resolved, path.c_str(), path.size() + 1);
    if (rootLength > 0)
        resolved[rootLength - 1] = '>';
    *bytes = data;
    *size = static_cast<uint32_t>(length);
    *resolvedName = resolved;
    return kFileFound;
}

} // namespace ZTX
