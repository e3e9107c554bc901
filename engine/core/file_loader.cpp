// Registration of the default file loaders.

#include <cstdlib>
#include <cstring>

#include "engine/core/core_globals.h"
#include "engine/core/file_loader.h"

namespace ZTX {

int32_t RegisterFileLoader(Loader_** handle, FileLoaderStruct_TYP* record, int32_t kind) {
    LoaderCallbacksStruct_TYP callbacks{};
    callbacks.load = LoadFromFileSystem;
    callbacks.release = ReleaseFileData;
    // The loader holds the record's address, and each load reads the paths through it, so the
    // record must outlive the registration; a changed path takes effect at the next load without
    // registering again.
    callbacks.user = record;
    return RegisterLoader(kind, &callbacks, false, handle);
}

// Frees the two strings but not the record itself, which the caller keeps. A null record just
// unregisters the handle.
int32_t UnregisterFileLoader(Loader_** handle, FileLoaderStruct_TYP* record) {
    if (record) {
        std::free(record->searchPath);
        std::free(record->secondaryDir);
        record->searchPath = nullptr;
        record->secondaryDir = nullptr;
    }
    return UnregisterLoader(handle);
}

namespace {

// Null without a current context or when the context has no record for the kind; callers test for
// it.
FileLoaderStruct_TYP* RecordOf(int32_t kind) {
    CoreGlobals_* context = CurrentCoreContext();
    return context ? context->FileLoaderFor(kind) : nullptr;
}

} // namespace

int32_t RegisterDefaultFileLoaderOfKind(int32_t kind, const char* searchPath, uint8_t flag) {
    FileLoaderStruct_TYP* record = RecordOf(kind);
    if (!record)
        return kEFail;
    // An existing registration keeps its path and flag; the new arguments are ignored and the call
    // still succeeds.
    if (record->loader)
        return kOk;
    if (searchPath) {
        std::free(record->searchPath);
        record->searchPath = UpperCaseCopy(searchPath);
        record->secondPass = flag;
    }
    const int32_t result = RegisterFileLoader(&record->loader, record, kind);
    if (result != kOk) {
        std::free(record->searchPath);
        record->searchPath = nullptr;
        record->secondPass = 0;
    }
    return result;
}

int32_t SetDefaultLoaderDirectoryOfKind(int32_t kind, const char* path) {
    FileLoaderStruct_TYP* record = RecordOf(kind);
    // Success here does not mean the path was stored: without a registered loader it is dropped.
    if (!record || !record->loader)
        return kOk;
    std::free(record->secondaryDir);
    record->secondaryDir = path ? UpperCaseCopy(path) : nullptr;
    return kOk;
}

int32_t UnregisterDefaultFileLoaderOfKind(int32_t kind) {
    FileLoaderStruct_TYP* record = RecordOf(kind);
    // Lets shutdown unregister every kind, including one whose registration failed.
    if (!record || !record->loader)
        return kOk;
    return UnregisterFileLoader(&record->loader, record);
}

int32_t SetUserFilePath(const char* path) {
    CoreGlobals_* context = CurrentCoreContext();
    if (!context)
        return kEFail;
    std::free(context->userPath);
    // Upper-cased because the file search upper-cases a name before MayOpenAsPath compares the two
    // exactly.
    context->userPath = path ? UpperCaseCopy(path) : nullptr;
    return kOk;
}

bool MayOpenAsPath(const char* name) {
    // A name with two leading separators reaches another machine (UNC) or the device and long-path
    // namespaces (\\.\, \\?\): opening it can wait on the network or hang.
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    // name[1] is read only after a leading separator, so an empty name is fine. \DIR\A passes
    // here, while \\SRV\A goes on to the comparison.
    if (!(separator(name[0]) && separator(name[1])))
        return true;
    CoreGlobals_* context = CurrentCoreContext();
    return context && context->userPath && std::strcmp(context->userPath, name) == 0;
}

// With a null searchPath, secondPass has no effect.
int32_t RegisterModelFileLoader(const char* searchPath, uint8_t secondPass) {
    return RegisterDefaultFileLoaderOfKind(kKindModel, searchPath, secondPass);
}

int32_t RegisterFileLoaderKind3(const char* searchPath, uint8_t secondPass) {
    return RegisterDefaultFileLoaderOfKind(kKindFile3, searchPath, secondPass);
}

int32_t UnregisterModelFileLoader() {
    return UnregisterDefaultFileLoaderOfKind(kKindModel);
}

// The search path and secondary directory go too, so a later registration must supply them again.
int32_t UnregisterFileLoaderKind3() {
    return UnregisterDefaultFileLoaderOfKind(kKindFile3);
}

} // namespace ZTX
