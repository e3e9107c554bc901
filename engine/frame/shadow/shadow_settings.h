#pragma once
// The settings of a shadow computation, their defaults, the material classes each set bakes and the texel
// size of each bake level. Windows-free.

#include <cstdint>

namespace ZTX {

#pragma pack(push, 1)
struct ShadowSettingsStruct_TYP {
    int32_t materialClassSet; // 1 to 3: which subsets are baked (ShadowClassAccepted); 0 bakes nothing
    int32_t bakeLevel;        // texel size of the bakes (BakeTexelSize)
    float strength;           // darkness of the shadows
    uint8_t skyTerm;          // add light from the whole sky
    float skyShare;           // share of each light's colour moved into the sky light
    uint8_t keepExistingBakes;
};
static_assert(sizeof(ShadowSettingsStruct_TYP) == 18, "shadow settings are 18 bytes");
#pragma pack(pop)

// Writes the defaults (3, 2, 1.0, 0, 0.5, 0). E_INVALIDARG for null. Needs no started engine.
int32_t SetShadowSettingsDefaults(ShadowSettingsStruct_TYP* settings);

// Whether a subset of the class word is baked under the material-class set: the class is the word with its
// low 12 bits cleared, and 0x80000000 (a subset plane override) is accepted by every set. Sets other than
// 1 to 3 accept nothing.
bool ShadowClassAccepted(int32_t materialClassSet, uint32_t classWord);

// World units per bake texel at a bake level.
float BakeTexelSize(int32_t bakeLevel);

} // namespace ZTX
