// The engine's calls into texture, material and texture-effect code at start and stop. Until the
// texture-effect code exists, there is no texture-effect table.

#include "engine/context/default_loaders.h"

#include "engine/context/all_globals.h"
#include "engine/core/file_loader.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace ZTX {

void RegisterDefaultLoaders() {
    RegisterTextureFileLoader(nullptr, 0);
    RegisterMaterialFileLoader(nullptr, 0);
    RegisterModelFileLoader(nullptr, 0);
    RegisterFileLoaderKind3(nullptr, 0);
}

void UnregisterDefaultLoaders() {
    UnregisterFileLoaderKind3();
    UnregisterTextureFileLoader();
    UnregisterMaterialFileLoader();
    UnregisterModelFileLoader();
}

void CreateEngineTexEffectTable(AllGlobals_& context) {
    // CreateTexEffectTable fills context.texEffectCount and context.texEffects.
}

void FreeEngineTexEffectTable(AllGlobals_& context) {
    // FreeTexEffectTable frees context.texEffects.
    context.texEffects = nullptr;
    context.texEffectCount = 0;
}

} // namespace ZTX
