#pragma once
// What engine start and stop need from the texture, material and texture-effect code: the default loaders
// of all four file kinds and the texture-effect table. default_loaders.cpp is the one place that calls
// into that code.

#include <cstdint>

namespace ZTX {

class AllGlobals_;

// Kinds 0 textures, 1 materials, 2 models, 3, each with no search path and flag 0.
void RegisterDefaultLoaders();
// Kinds 3, 0, 1, 2.
void UnregisterDefaultLoaders();

void CreateEngineTexEffectTable(AllGlobals_& context);
void FreeEngineTexEffectTable(AllGlobals_& context);

} // namespace ZTX
