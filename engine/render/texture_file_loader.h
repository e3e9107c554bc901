#pragma once
// Registration of the default file loaders of textures (kind 0) and materials (kind 1).

#include <cstdint>

namespace ZTX {

// Nothing when the kind's loader is registered; else stores an upper-cased copy of the path (and the
// flag, only together with a path) and registers the loader.
int32_t RegisterDefaultFileLoaderOfKind(int32_t kind, const char* searchPath, uint8_t flag);
// Replaces the kind's secondary directory with an upper-cased copy of the path (null clears it), when
// the loader is registered.
int32_t SetDefaultLoaderDirectoryOfKind(int32_t kind, const char* path);
int32_t UnregisterDefaultFileLoaderOfKind(int32_t kind);

} // namespace ZTX
