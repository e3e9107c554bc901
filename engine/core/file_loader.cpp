// Registration of the default file loaders.

#include <cstdlib>

#include "engine/core/all_globals.h"
#include "engine/core/file_loader.h"

namespace ZTX {

namespace {

int32_t RegisterKind(int32_t kind, const char* searchPath, uint8_t secondPass) {
    AllGlobals_* context = CurrentContext();
    FileLoaderStruct_TYP* record = context ? context->FileLoaderFor(kind) : nullptr;
    if (!record)
        return kEFail;
    if (record->loader)
        return kOk;
    if (searchPath) {
        std::free(record->searchPath);
        record->searchPath = UpperCaseCopy(searchPath);
        record->secondPass = secondPass;
    }
    const int32_t result = RegisterFileLoader(&record->loader, record, kind);
    if (result != kOk) {
        std::free(record->searchPath);
        record->searchPath = nullptr;
        record->secondPass = 0;
    }
    return result;
}

int32_t UnregisterKind(int32_t kind) {
    AllGlobals_* context = CurrentContext();
    FileLoaderStruct_TYP* record = context ? context->FileLoaderFor(kind) : nullptr;
    if (!record || !record->loader)
        return kOk;
    return UnregisterFileLoader(&record->loader, record);
}

} // namespace

int32_t RegisterFileLoader(Loader_** handle, FileLoaderStruct_TYP* record, int32_t kind) {
    LoaderCallbacksStruct_TYP callbacks{};
    callbacks.load = LoadFromFileSystem;
    callbacks.release = ReleaseFileData;
    callbacks.user = record;
    return RegisterLoader(kind, &callbacks, false, handle);
}

int32_t UnregisterFileLoader(Loader_** handle, FileLoaderStruct_TYP* record) {
    if (record) {
        std::free(record->searchPath);
        std::free(record->secondaryDir);
        record->searchPath = nullptr;
        record->secondaryDir = nullptr;
    }
    return UnregisterLoader(handle);
}

int32_t RegisterModelFileLoader(const char* searchPath, uint8_t secondPass) {
    return RegisterKind(kKindModel, searchPath, secondPass);
}

int32_t RegisterFileLoaderKind3(const char* searchPath, uint8_t secondPass) {
    return RegisterKind(kKindFile3, searchPath, secondPass);
}

int32_t UnregisterModelFileLoader() {
    return UnregisterKind(kKindModel);
}

int32_t UnregisterFileLoaderKind3() {
    return UnregisterKind(kKindFile3);
}

} // namespace ZTX
