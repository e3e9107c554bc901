/*
 * Turns light descriptions into the light records a device takes, and computes the bit mask of
 * active clip planes. The functions share no state and work only on their arguments. A light seen
 * in a mirror has its position and direction sent through the mirror matrix, then the direction is
 * brought back to unit length. The point light builder takes no mirror, so its position is used as
 * given.
 */
#include "engine/frame/frame_lights.h"

#include <cmath>
#include <cstring>

namespace ZTX {

namespace {

// A zero vector stays zero instead of becoming NaN; BuildHeadlight's return value relies on that.
void Normalize(float v[3]) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= len;
}

// A direction through the mirror: transformed as a point, less the transformed origin.
void ReflectDirection(const float m[16], float dir[3]) {
    const float origin[3] = {0, 0, 0};
    float a[3], o[3];
    TransformPoint(m, dir, a);
    TransformPoint(m, origin, o);
    for (int i = 0; i < 3; ++i)
        dir[i] = a[i] - o[i];
}

void Scale(LightColorStruct_TYP& c, float k, bool on) {
    if (!on) {
        c = {0, 0, 0, 0};
        return;
    }
    c.r *= k;
    c.g *= k;
    c.b *= k;
    c.a *= k;
}

} // namespace

// Row vector times matrix, translation in m[12] to m[14]. A w of 0 counts as 1 to avoid dividing
// by zero.
void TransformPoint(const float m[16], const float in[3], float out[3]) {
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = in[0] * m[j] + in[1] * m[4 + j] + in[2] * m[8 + j] + m[12 + j];
    const float w = r[3] != 0.0f ? r[3] : 1.0f;
    for (int j = 0; j < 3; ++j)
        out[j] = r[j] / w;
}

LightRecordStruct_TYP BuildDeviceLight(const LightDescStruct_TYP& desc, const float* mirror, float factor) {
    LightRecordStruct_TYP l = desc.light;
    if (mirror) {
        float p[3];
        TransformPoint(mirror, l.Position, p);
        std::memcpy(l.Position, p, sizeof p);
        ReflectDirection(mirror, l.Direction);
        Normalize(l.Direction);
    }
    constexpr uint32_t kSpot = 2;
    if (!(l.Type == kSpot && desc.spotFalloffDimsFlare))
        l.Falloff = 1.0f;
    // All three at zero would make the attenuation divisor zero; a constant 1 means no fading with
    // distance.
    if (l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f)
        l.Attenuation0 = 1.0f;
    // The description's intensity is its shadow weight (1 by default), the same k as in shadow baking.
    const float k = desc.shadowWeight * factor;
    Scale(l.Ambient, k, desc.flareUsesAmbient != 0);
    Scale(l.Diffuse, k, desc.flareUsesDiffuse != 0);
    Scale(l.Specular, k, desc.flareUsesSpecular != 0);
    // The inner cone may not exceed the outer: Theta 1.0 with Phi 0.5 becomes 0.45.
    if (l.Phi < l.Theta)
        l.Theta = l.Phi * 0.9f;
    return l;
}

// False for a direction of zero length; out is written even then.
bool BuildHeadlight(const float dir[3], const float* mirror, LightRecordStruct_TYP* out) {
    LightRecordStruct_TYP l{};
    l.Type = 3; // directional
    l.Diffuse = l.Specular = l.Ambient = {1, 1, 1, 1};
    std::memcpy(l.Direction, dir, sizeof l.Direction);
    if (mirror)
        ReflectDirection(mirror, l.Direction);
    Normalize(l.Direction);
    *out = l;
    return l.Direction[0] != 0.0f || l.Direction[1] != 0.0f || l.Direction[2] != 0.0f;
}

LightRecordStruct_TYP BuildLightPointLight(const float color[4], const float position[3], float factor) {
    LightRecordStruct_TYP l{};
    l.Type = 1; // point
    l.Diffuse = {color[0] * factor, color[1] * factor, color[2] * factor, color[3] * factor};
    l.Specular = l.Diffuse;
    std::memcpy(l.Position, position, sizeof l.Position);
    l.Range = 10000.0f;
    l.Falloff = 1.0f;
    l.Attenuation0 = 1.0f;
    return l;
}

uint32_t ClipPlaneMask(bool userPlane, bool mirrorPlane, uint32_t extraPlanes) {
    uint32_t mask = 0;
    if (userPlane)
        mask |= 1u;
    if (mirrorPlane)
        mask |= 2u;
    // Extra planes start at bit 2 even when the lower bits are clear: mirror plus two extras gives
    // 2 + 4 + 8 = 14. The bound prevents shifting past bit 31.
    for (uint32_t k = 0; k < extraPlanes && k + 2 < 32; ++k)
        mask |= 1u << (k + 2);
    return mask;
}

} // namespace ZTX
