/*
 * Fills, parses and converts light descriptions. Parsing sets the defaults, then overwrites them
 * from a zero-padded copy of the chunk, so fields beyond the end of a short chunk come out as
 * zero, not as defaults. BuildLightMatrix and LightPositionDirection are counterparts: one packs a
 * position and direction into a matrix, the other reads them back, with the direction at unit
 * length.
 */
#include "engine/scene/light/light_desc.h"

#include <algorithm>
#include <cstring>

#include "engine/core/scene_math.h"
#include "formats/common/byte_reader.h"

namespace ZTX {

void FillLightDescDefaults(LightDescStruct_TYP& desc) {
    // Has to come first, since it would wipe the values set below.
    std::memset(&desc, 0, sizeof(desc));
    LightRecordStruct_TYP& l = desc.light;
    l.Type = 1;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    l.Specular = {0.6f, 0.6f, 0.6f, 1.0f};
    l.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    // The same direction that LightPositionDirection reads from an identity matrix.
    l.Direction[2] = -1.0f;
    l.Range = 50.0f;
    l.Falloff = 1.0f;
    l.Attenuation1 = 1.0f;
    l.Theta = 0.6283185f;
    l.Phi = 1.5707964f;
    desc.flareUsesDiffuse = 1;
    desc.flareUsesSpecular = 1;
    desc.flareUsesAmbient = 1;
    // Mode 4 stands for a linear term of 0.1, but the record holds 1.0 until ApplyAttenuationMode
    // runs, as it does in Light_::SetDesc.
    desc.attenuationMode = 4;
    desc.glowType = 1;
    desc.flareType = 1;
    desc.glowSize = 1.0f;
    desc.flareSize = 30.0f;
    desc.shadowWeight = 1.0f;
    desc.flareIntensity = 0.5f;
    desc.glowIntensity = 0.5f;
    desc.castsShadows = 1;
    desc.shadowHardness = 1.0f;
}

void ApplyAttenuationMode(LightDescStruct_TYP& desc) {
    static const float table[6] = {0.0f, 0.001f, 0.01f, 0.1f, 0.5f, 1.0f};
    if (desc.attenuationMode < 1 || desc.attenuationMode > 6)
        return;
    // Direct3D divides the light by a0 + a1 * d + a2 * d * d, so mode 4 halves it at distance 10,
    // and mode 1 does not weaken it with distance.
    desc.light.Attenuation0 = 1.0f;
    desc.light.Attenuation1 = table[desc.attenuationMode - 1];
    desc.light.Attenuation2 = 0.0f;
}

bool ParseLightChunk(const void* bytes, size_t size, LightDescStruct_TYP& desc, uint32_t* used) {
    FillLightDescDefaults(desc);
    if (used)
        *used = 0;
    vi::fmt::ByteReader head(bytes, size);
    uint32_t magic = 0, n = 0;
    if (!bytes || !head.u32(magic) || magic != kLightChunkMagic || !head.u32(n))
        return false;
    // The size word counts from the start of the chunk, its 8 header bytes included. A longer
    // chunk is accepted and its extra bytes are not read.
    const size_t take = std::min<size_t>(n, kLightChunkRecordSize);
    if (size < take)
        return false;
    uint8_t record[kLightChunkRecordSize] = {};
    std::memcpy(record, bytes, take);
    if (used)
        *used = n;

    vi::fmt::ByteReader r(record, sizeof(record));
    r.skip(8);
    // The light record: 26 little-endian words (type, three colours, position, direction, seven floats).
    uint32_t words[26];
    for (uint32_t& w : words)
        r.u32(w);
    static_assert(sizeof(words) == sizeof(desc.light), "light record is 26 words");
    // Copying the words as raw bits lets one loop read both the integer type and the floats.
    std::memcpy(&desc.light, words, sizeof(words));
    r.u8(desc.flareUsesDiffuse);
    r.u8(desc.flareUsesSpecular);
    r.u8(desc.flareUsesAmbient);
    r.u8(desc.spotFalloffDimsFlare);
    uint32_t modes[3]; // attenuation mode, glow type, flare type
    for (uint32_t& m : modes)
        r.u32(m);
    desc.attenuationMode = modes[0];
    desc.glowType = modes[1];
    desc.flareType = modes[2];
    float settings[5]; // glow size, flare size, shadow weight, flare and glow intensity
    for (float& f : settings)
        r.f32(f);
    desc.glowSize = settings[0];
    desc.flareSize = settings[1];
    desc.shadowWeight = settings[2];
    desc.flareIntensity = settings[3];
    desc.glowIntensity = settings[4];
    uint8_t noShadow = 0;
    float softness = 0.0f;
    r.u8(noShadow);
    r.f32(softness);
    // Zero counts as not set, so a chunk cannot switch a sprite off through its intensity; the
    // glow and flare types do that.
    if (desc.flareIntensity == 0.0f)
        desc.flareIntensity = 0.5f;
    if (desc.glowIntensity == 0.0f)
        desc.glowIntensity = 0.5f;
    // The chunk stores the opposite of both settings: a softness of 0.25 becomes a hardness of
    // 0.75.
    desc.castsShadows = noShadow == 0 ? 1 : 0;
    desc.shadowHardness = 1.0f - softness;
    return true;
}

void BuildLightMatrix(const float p[3], const float d[3], float out[16]) {
    using namespace smath;
    Vec3 z = Normalize(Load3(d));
    // Either helper is perpendicular to d, so its cross product with a non-zero d does not vanish.
    Vec3 u = d[0] != 0.0f ? Vec3{-d[1], d[0], 0.0f} : Vec3{1.0f, 0.0f, 0.0f};
    Vec3 c = Normalize(Cross(Load3(d), u));
    if (Length(c) == 0.0f) // no usable helper: try another axis
        c = Normalize(Cross(Load3(d), Vec3{0.0f, 1.0f, 0.0f}));
    Vec3 e = Normalize(Cross(z, c));
    // The third row is -z, so (0, 0, -1) maps to p plus the unit direction. With p = (1, 2, 3) and
    // d = (0, 0, -2) it lands on (1, 2, 2).
    const float rows[16] = {e.x,  e.y,  e.z,  0.0f, -c.x, -c.y, -c.z, 0.0f,
                            -z.x, -z.y, -z.z, 0.0f, p[0], p[1], p[2], 1.0f};
    std::memcpy(out, rows, sizeof(rows));
}

void LightPositionDirection(const float m[16], float position[3], float direction[3]) {
    using namespace smath;
    Mat4 t;
    std::memcpy(t.m, m, sizeof(t.m));
    Vec3 p = TransformCoord({0.0f, 0.0f, 0.0f}, t);
    // Subtracting the image of the origin cancels the translation, and normalising removes any
    // scale in the matrix.
    Vec3 q = TransformCoord({0.0f, 0.0f, -1.0f}, t);
    Store3(p, position);
    Store3(Normalize(Sub(q, p)), direction);
}

} // namespace ZTX
