#pragma once
// The default file loaders: one loader per resource kind that finds a named file under search roots and
// hands its bytes to the resource manager.

#include <cstdint>

#include "engine/core/resource_manager.h"

namespace ZTX {

#pragma pack(push, 1)
// Search settings of one default file loader. The loader's user word is the record.
struct FileLoaderStruct_TYP {
    Loader_* loader;    // null while the kind has no default loader
    char* searchPath;   // upper-cased heap copy of ';'-separated roots, or null
    char* secondaryDir; // upper-cased heap copy, or null
    uint8_t secondPass; // a second pass also searches the subdirectories of each root
};
#pragma pack(pop)

// Load results of the default file loader.
enum : int32_t {
    kFileFound = 0,
    kFileNotFound = -1,
    kFileReadError = -2,
};

// Files above this size are treated as unreadable.
constexpr uint32_t kMaxLoadedFileBytes = 0x40000000u;

int32_t RegisterFileLoader(Loader_** handle, FileLoaderStruct_TYP* record, int32_t kind);
int32_t UnregisterFileLoader(Loader_** handle, FileLoaderStruct_TYP* record);

// Nothing when the kind's loader is registered; else stores an upper-cased copy of the path (and the
// flag, only together with a path) and registers the loader.
int32_t RegisterDefaultFileLoaderOfKind(int32_t kind, const char* searchPath, uint8_t flag);
// Replaces the kind's secondary directory with an upper-cased copy of the path (null clears it), when
// the loader is registered.
int32_t SetDefaultLoaderDirectoryOfKind(int32_t kind, const char* path);
int32_t UnregisterDefaultFileLoaderOfKind(int32_t kind);

// The per-kind registrations of models and kind 3; the engine's first start calls both with (null, 0).
int32_t RegisterModelFileLoader(const char* searchPath, uint8_t secondPass);
int32_t RegisterFileLoaderKind3(const char* searchPath, uint8_t secondPass);
int32_t UnregisterModelFileLoader();
int32_t UnregisterFileLoaderKind3();

// The path the default file loaders may open as it stands although it is a network or namespace name (UNC,
// \\?\, \\.\): the user's own path, set for the time of a load. Null clears.
int32_t SetUserFilePath(const char* path);
// Whether a name may be opened as a path of its own: a relative, rooted or drive path, or the user's path.
// Device names are refused when the file is opened.
bool MayOpenAsPath(const char* upperName);
// Whether a path names a device (CON, NUL, COM1, ... in any folder, or a \\.\ or \\?\ name).
bool NamesDevice(const char* path);

// The shared callbacks; request->user is the FileLoaderStruct_TYP. LoadFromFileSystem answers 0 found, -1 not
// found, -2 read error; the cookie is 0.
int32_t LoadFromFileSystem(const LoaderRequestStruct_TYP* request, void** bytes, uint32_t* size,
                           char** resolvedName, void** cookie);
void ReleaseFileData(void* user, void* bytes, char* resolvedName, void* cookie, LoadedPart_* part);

// One attempt: root + directory + name (the name alone when directory is empty and the name already
// begins with root). On success the bytes and the resolved name (root's last character turned into '>')
// are malloc'd.
int32_t TryLoadFile(const char* name, const char* directory, const char* root, void** bytes, uint32_t* size,
                    char** resolvedName);

} // namespace ZTX
