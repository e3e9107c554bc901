// The engine's calls into texture, material and texture-effect code at start and stop.

#include "engine/context/default_loaders.h"

#include "engine/context/all_globals.h"
#include "engine/core/file_loader.h"
#include "engine/render/material/material.h"
#include "engine/render/material/tex_effect.h"
#include "engine/render/texture/texture.h"

namespace ZTX {

// These calls name no context, so ZXStartEx makes the new one current before it calls this.
void RegisterDefaultLoaders() {
    RegisterTextureFileLoader(nullptr, 0);
    RegisterMaterialFileLoader(nullptr, 0);
    RegisterModelFileLoader(nullptr, 0);
    RegisterFileLoaderKind3(nullptr, 0);
}

// Called from the context's destructor after the cache flush and the release of the built-ins,
// while that context is still current.
void UnregisterDefaultLoaders() {
    UnregisterFileLoaderKind3();
    UnregisterTextureFileLoader();
    UnregisterMaterialFileLoader();
    UnregisterModelFileLoader();
}

void CreateEngineTexEffectTable(AllGlobals_& context) {
    CreateTexEffectTable(&context.texEffectCount, &context.texEffects);
}

// Takes the same count and table pair that the create call filled; ZXStop runs it before deleting
// the context that holds them.
void FreeEngineTexEffectTable(AllGlobals_& context) {
    FreeTexEffectTable(&context.texEffectCount, &context.texEffects);
}

} // namespace ZTX
