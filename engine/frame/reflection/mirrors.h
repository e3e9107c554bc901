#pragma once
// The visible mirror subsets of a frame and what the frame's passes do with them: which subsets are mirrors
// at the frame's reflection level, the group numbers the stencil passes read, and the scene texture of a
// part drawn over it.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace ZTX {

class Object_;
class Material_;
struct RenderParamsStruct_TYP;

#pragma pack(push, 1)
// One visible mirror subset of one object.
struct MirrorStruct_TYP {
    Object_* object;
    uint32_t subset;
    float plane[4]; // world space
    uint8_t grouped;
    int32_t groupNumber; // from 2 upward
    Material_* material; // the object's override for the subset, or the subset's material
    float opacity;       // the material's diffuse alpha when the record was made
    uint32_t savedFlags;
};
#pragma pack(pop)

using MirrorList = std::vector<MirrorStruct_TYP>;

// The subset's mirror flag is set and its material (written to material) is a mirror at the parameters'
// level and threshold; with an eye (model space) the eye is not behind the subset's mirror plane.
bool IsMirrorSubset(uint32_t subset, Material_** material, const float* eye, Object_* object,
                    const RenderParamsStruct_TYP* params);
// Whether any subset of the object's model is a mirror at the parameters' level.
bool HasMirrorSubset(Object_* object, const RenderParamsStruct_TYP* params);
// The group numbers of the object's subsets from the list; a record past the model's subsets ends it.
void SetSubsetGroupNumbers(Object_* object, const MirrorList* list);
// The texture over the part's rectangle, blended with its own alpha.
void DrawPartTexture(const RECT& rect, IDirect3DDevice9* device, IDirect3DTexture9* texture);

} // namespace ZTX
