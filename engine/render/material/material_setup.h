#pragma once
// Putting a material on a device for one drawing pass of a subset: the working colours, the textures the
// display mode needs and the texture stages.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

#include "engine/render/render_params.h"

namespace ZTX {

class Material_;
class Texture_;

#pragma pack(push, 1)
// What the set-up reads of the object being drawn.
struct MaterialObjectStateStruct_TYP {
    const float* inverseWorld; // 16 floats, or null
    uint8_t colorOverrideOn;
    float colorFactors[3];
    uint8_t alphaOverrideOn;
    float alpha;
};

struct MaterialSetupStruct_TYP {
    IDirect3DDevice9* device;
    void* effect;             // always null: no replacement effect
    uint8_t* validationTable; // the caller's table of tried set-ups
    const MaterialObjectStateStruct_TYP* object;
    int32_t displayMode;
    RenderParamsStruct_TYP* params;
    Texture_* shadowTexture;
    uint8_t composite;
    uint8_t features; // result: 1 when the set-up shows everything the material asks for
    uint32_t idColor; // modes 8 and 9
};
// One entry of the caller's validation table, indexed by the set-up key (128 entries, all zero at first).
struct ValidationEntryStruct_TYP {
    uint8_t tried;
    uint8_t valid;
    uint8_t secondTried; // the blending stage of a reflection set-up on its own
    uint8_t secondValid;
    uint32_t result;
};
#pragma pack(pop)

constexpr uint32_t kValidationEntries = 128;
static_assert(sizeof(ValidationEntryStruct_TYP) * kValidationEntries == 1024, "validation table size");

// A layer drawn under the material's stages: its first material, its device texture and the scale and
// offset of its coordinates. Models fill no layers in this system, so no caller passes one yet.
struct MaterialLayerStruct_TYP {
    Material_* firstMaterial;
    IDirect3DTexture9* texture;
    float uScale, vScale, uOffset, vOffset;
};

// Sets the material up, over the layer when one is given; returns the number of material passes (always 1).
uint32_t ApplyMaterial(Material_* material, MaterialSetupStruct_TYP* setup,
                       const MaterialLayerStruct_TYP* layer = nullptr);
// The same at a given multimedia time (texture animations).
uint32_t ApplyMaterialAt(Material_* material, MaterialSetupStruct_TYP* setup, uint32_t nowMs,
                         const MaterialLayerStruct_TYP* layer = nullptr);

// The object's colour and alpha overrides applied to working colours.
void HighlightMaterial(const MaterialObjectStateStruct_TYP* object, D3DMATERIAL9* working);

// Whether a material of the given class is a mirror at the reflection level.
bool IsMirrorAtLevel(const Material_* material, uint32_t classWord, int32_t level, float threshold);

} // namespace ZTX
