/*
 * Keeps one default file loader per kind in a record of the current context, with thin wrappers
 * that fix the kind to textures. Registration has to come first: setting the directory or
 * unregistering does nothing, yet still reports success, while the record holds no loader. The
 * record owns its path strings as heap copies, freed here before they are replaced.
 */
#include "engine/render/texture_file_loader.h"

#include <cstdlib>

#include "engine/core/all_globals.h"
#include "engine/core/file_loader.h"
#include "engine/render/texture.h"

namespace ZTX {
namespace {

FileLoaderStruct_TYP* RecordOf(int32_t kind) {
    AllGlobals_* context = CurrentContext();
    return context ? context->FileLoaderFor(kind) : nullptr;
}

} // namespace

int32_t RegisterDefaultFileLoaderOfKind(int32_t kind, const char* searchPath, uint8_t flag) {
    FileLoaderStruct_TYP* record = RecordOf(kind);
    if (!record)
        return kEFail;
    // A repeated registration succeeds without effect: its path and flag are ignored while a
    // loader is present.
    if (record->loader)
        return kOk;
    if (searchPath) {
        std::free(record->searchPath);
        record->searchPath = UpperCaseCopy(searchPath);
        record->secondPass = flag;
    }
    const int32_t result = RegisterFileLoader(&record->loader, record, kind);
    // A failed registration leaves neither path nor flag, so a later attempt without a path does
    // not start from old ones.
    if (result != kOk) {
        std::free(record->searchPath);
        record->searchPath = nullptr;
        record->secondPass = 0;
    }
    return result;
}

int32_t SetDefaultLoaderDirectoryOfKind(int32_t kind, const char* path) {
    FileLoaderStruct_TYP* record = RecordOf(kind);
    if (!record || !record->loader)
        return kOk;
    std::free(record->secondaryDir);
    record->secondaryDir = path ? UpperCaseCopy(path) : nullptr;
    return kOk;
}

int32_t UnregisterDefaultFileLoaderOfKind(int32_t kind) {
    FileLoaderStruct_TYP* record = RecordOf(kind);
    if (!record || !record->loader)
        return kOk;
    return UnregisterFileLoader(&record->loader, record);
}

int32_t RegisterTextureFileLoader(const char* searchPath, uint8_t flag) {
    return RegisterDefaultFileLoaderOfKind(kKindTexture, searchPath, flag);
}
int32_t SetTextureLoadDirectory(const char* path) {
    return SetDefaultLoaderDirectoryOfKind(kKindTexture, path);
}
int32_t UnregisterTextureFileLoader() {
    return UnregisterDefaultFileLoaderOfKind(kKindTexture);
}

} // namespace ZTX
