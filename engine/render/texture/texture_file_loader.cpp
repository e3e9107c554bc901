// Registration of the default file loaders of textures (kind 0) and materials (kind 1).

#include "engine/core/file_loader.h"
#include "engine/render/texture/texture.h"

namespace ZTX {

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
