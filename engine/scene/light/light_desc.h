#pragma once
// Light descriptions: the Direct3D light record followed by the flare, glow and shadow settings, their
// defaults, the attenuation modes, the ZXLG light chunk and the light's frame from a position and a
// direction. Windows-free; the light record has the layout of D3DLIGHT9.

#include <cstddef>
#include <cstdint>

namespace ZTX {

#pragma pack(push, 1)

struct LightColorStruct_TYP {
    float r, g, b, a;
};

// Same layout as D3DLIGHT9.
struct LightRecordStruct_TYP {
    uint32_t Type; // 1 point, 2 spot, 3 directional
    LightColorStruct_TYP Diffuse;
    LightColorStruct_TYP Specular;
    LightColorStruct_TYP Ambient;
    float Position[3];
    float Direction[3];
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};
static_assert(sizeof(LightRecordStruct_TYP) == 104, "D3DLIGHT9 layout");

struct LightDescStruct_TYP {
    LightRecordStruct_TYP light;
    uint8_t flareUsesDiffuse;
    uint8_t flareUsesSpecular;
    uint8_t flareUsesAmbient;
    uint8_t spotFalloffDimsFlare;
    uint32_t attenuationMode; // 1 to 6; other values keep the record's attenuation
    uint32_t glowType;        // 1 none; 2 to 5 glow sprite 0 to 3
    uint32_t flareType;       // 1 none; 2, 3, 4: 2, 4 or 6 elements
    float glowSize;
    float flareSize;
    float shadowWeight;
    float flareIntensity;
    float glowIntensity;
    uint32_t castsShadows; // 0 or 1
    float shadowHardness;
};
static_assert(sizeof(LightDescStruct_TYP) == 148, "light description is 148 bytes");

#pragma pack(pop)

constexpr uint32_t kLightChunkMagic = 0x474C585Au; // "ZXLG"
constexpr size_t kLightChunkRecordSize = 153;

// Fills the defaults; every other byte 0.
void FillLightDescDefaults(LightDescStruct_TYP& desc);
// Attenuation modes 1 to 6 set attenuation (1, table value, 0); other modes keep the record's values.
void ApplyAttenuationMode(LightDescStruct_TYP& desc);

// Reads a ZXLG chunk of size available bytes into desc (defaults first). used receives the chunk's size
// word (0 on failure). False for a wrong magic, or when fewer bytes are available than the chunk's record
// needs (its size word, at most 153 bytes).
bool ParseLightChunk(const void* bytes, size_t size, LightDescStruct_TYP& desc, uint32_t* used);

// Row-vector frame of a light at position p looking along d: applied to (0, 0, 0) it gives p, to
// (0, 0, -1) a point along d from p.
void BuildLightMatrix(const float p[3], const float d[3], float out[16]);

// Position and unit direction of a light whose transform is m (16 floats, row vectors).
void LightPositionDirection(const float m[16], float position[3], float direction[3]);

} // namespace ZTX
