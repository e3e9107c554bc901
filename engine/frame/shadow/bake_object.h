#pragma once
// The shadow baking of one object: for each suitable subset a bake square, the shadows of every light (and
// of the sky) on it and the light that falls on it, kept as a texture in the subset's bake record.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/frame/shadow/shadow_settings.h"
#include "engine/render/render_params.h"

namespace ZTX {

class Object_;
class Model_;
class Light_;
struct LightViewRecordStruct_TYP;

// grid, quad: the bake models of the computation (the grid may be null when no light is a point or spot
// light). subsets: the subsets the visibility pass saw, or null for
// all. True: go on with the next object; false: stop the whole computation (cancel, no lights, or a
// failure).
bool BakeShadowTextures(Object_* object, Model_* grid, Model_* quad, uint32_t objectIndex,
                        uint32_t objectCount, Object_** objects, uint32_t lightCount, Light_** lights,
                        float* lightFactor, const ShadowSettingsStruct_TYP* settings,
                        ProgressCallback progress, uintptr_t userData, uint8_t castersOnly,
                        const std::vector<uint32_t>* subsets, LightViewRecordStruct_TYP* lightView);

} // namespace ZTX
