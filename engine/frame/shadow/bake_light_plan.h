#pragma once
// What shadow baking asks of each light and of the sky: the number and spread of the shadow samples, the
// light's sample offsets, the sky directions, the light description rewritten for the bake, and the
// texture-factor colours of the texture passes. Windows-free.

#include <cstdint>
#include <vector>

#include "engine/core/scene_math.h"
#include "engine/scene/light/light_desc.h"

namespace ZTX {

// n x n samples spread over `spread` world units along each side of the square.
struct ShadowSoftness {
    uint32_t n;
    float spread;
};
// From the shadow hardness; a directional light (type 3) has hard shadows.
ShadowSoftness SoftnessOf(float hardness, uint32_t lightType);

// Offset of sample a (0 to n - 1) along one side; with more than 3 samples it is jittered by
// (r / 32768 - 0.5) of a step, r a 15-bit random value.
float SampleOffset(const ShadowSoftness& s, uint32_t a, int r);

// Number of sky directions for a bake texture of width x height.
uint32_t SkyDirectionCount(uint32_t width, uint32_t height);
// N directions on a spiral over the sphere, each pointing down the z axis.
std::vector<smath::Vec3> SkyDirections(uint32_t n);

// Where a light is seen from: a directional light from `distance` against its direction, else its position.
smath::Vec3 BakeLightPosition(const LightDescStruct_TYP& desc, float distance);

// The sky light a light gives up and the description it is baked with.
struct SkySums {
    float diffuse[3];
    float ambient[3];
};
// k: the light's intensity times the light factor; h: the sky share (the settings' share with the sky term,
// else 0.5). With the sky term, the switched ambient and diffuse colours give the share h (times k) to the
// sky and keep 1 - h; specular is always dropped. The frame's light factor scales the light again when it is
// drawn, so the kept ambient is not scaled by k a second time.
LightDescStruct_TYP BakeLightDesc(const LightDescStruct_TYP& desc, float k, bool skyTerm, float h,
                                  SkySums* sky);

// Grey texture factor (alpha 0) of a weight: the nearest level to min(weight, 1) x 255.
uint32_t WeightFactor(float weight);
// Texture factor of a colour (alpha 0): each channel the nearest level to c x 255, from 0 to 255.
uint32_t ColourFactor(const float rgb[3]);

// Progress of a subset: object index / object count + (done / to do) / object count.
float BakeProgress(uint32_t objectIndex, uint32_t objectCount, uint32_t done, uint32_t toDo);

} // namespace ZTX
