#pragma once
// What engine start and stop need from the texture, material and texture-effect code: the default loaders
// of all four file kinds, the texture-effect table, the default material and the built-in textures.
// default_loaders.cpp is the one place that calls into that code.

#include <cstdint>

namespace ZTX {

class AllGlobals_;
class Material_;
class Texture_;

// Kinds 0 textures, 1 materials, 2 models, 3, each with no search path and flag 0.
void RegisterDefaultLoaders();
// Kinds 3, 0, 1, 2.
void UnregisterDefaultLoaders();

void CreateEngineTexEffectTable(AllGlobals_& context);
void FreeEngineTexEffectTable(AllGlobals_& context);

// The default material from grey 0.5 with alpha 1, or null when it cannot be made.
Material_* CreateBuiltinDefaultMaterial();
void ReleaseBuiltinMaterial(Material_** material);
// A texture from an embedded PNG with the built-in texture parameters, or null.
Texture_* LoadBuiltinTexture(const void* bytes, uint32_t size);
void ReleaseBuiltinTexture(Texture_** texture);

} // namespace ZTX
