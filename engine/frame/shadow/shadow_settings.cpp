/*
 * Fills in default bake settings and answers two fixed lookups: whether a class word is baked
 * under a set, and how large a texel a bake level gives. The functions share no state.
 */
#include "engine/frame/shadow/shadow_settings.h"

#include "engine/core/result_codes.h"

namespace ZTX {

int32_t SetShadowSettingsDefaults(ShadowSettingsStruct_TYP* settings) {
    if (!settings)
        return kEInvalidArg;
    settings->materialClassSet = 3;
    settings->bakeLevel = 2;
    settings->strength = 1.0f;
    settings->skyTerm = 0;
    settings->skyShare = 0.5f;
    settings->keepExistingBakes = 0;
    return kOk;
}

bool ShadowClassAccepted(int32_t materialClassSet, uint32_t classWord) {
    // A word of 0x5123 becomes 0x5000 here, so the low 12 bits never change the answer.
    const uint32_t c = classWord & ~0xFFFu;
    // Tested before the override below, so set 0 refuses even 0x80000000.
    if (materialClassSet < 1 || materialClassSet > 3)
        return false;
    if (c == 0x80000000u)
        return true;
    switch (c) {
    case 0x5000:
    case 0x11000:
    case 0x13000:
        return true;
    // The sets are nested: set 2 adds this group to set 1, and set 3 adds the next.
    case 0x2000:
    case 0x3000:
    case 0x6000:
        return materialClassSet >= 2;
    case 0x8000:
    case 0x9000:
    case 0xA000:
    case 0xB000:
    case 0xF000:
        return materialClassSet == 3;
    default:
        return false;
    }
}

float BakeTexelSize(int32_t bakeLevel) {
    switch (bakeLevel) {
    case 0:
        return 0.1f;
    case 1:
        return 0.05f;
    case 2:
        return 0.025f;
    case 3:
        return 0.0125f;
    case 4:
        return 0.006f;
    case 5:
        return 0.002f;
    default:
        return 0.015f;
    }
}

} // namespace ZTX
