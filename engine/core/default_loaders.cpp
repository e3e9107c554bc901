// The engine's calls into texture, material and texture-effect code at start and stop. Until the
// texture-effect code exists, there is no texture-effect table.

#include "engine/core/default_loaders.h"

#include "engine/core/all_globals.h"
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

Material_* CreateBuiltinDefaultMaterial() {
    Material_* material = nullptr;
    return SUCCEEDED(CreateMaterialFromColor(0.5f, 0.5f, 0.5f, 1.0f, &material)) ? material : nullptr;
}

void ReleaseBuiltinMaterial(Material_** material) {
    LoadedPart_* part = *material;
    ReleaseLoadedPart(&part);
    *material = nullptr;
}

Texture_* LoadBuiltinTexture(const void* bytes, uint32_t size) {
    const TextureParamsStruct_TYP params{
        0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_TRIANGLE, D3DX_FILTER_TRIANGLE, 0xFF000000u};
    Texture_* texture = nullptr;
    return SUCCEEDED(LoadTextureFromMemory(bytes, size, &params, &texture, nullptr)) ? texture : nullptr;
}

void ReleaseBuiltinTexture(Texture_** texture) {
    ReleaseTexture(texture);
}

} // namespace ZTX
