#pragma once
// Materials: colours in Direct3D's material form, up to three textures (base, reflection, bump), their
// transform records, flags that choose how the textures are combined, and a few strengths. Created from a
// colour, from a description, from a texture, by cloning, or loaded by name (kind 1).

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "engine/core/loaded_part.h"
#include "formats/material/material_records.h"

namespace ZTX {

class Texture_;
class Material_;

#pragma pack(push, 1)
// A material loaded for one of the alternatives that the loaders report, with its tag.
struct MaterialAlternativeStruct_TYP {
    Material_* material; // one reference
    uint32_t tag;
};
#pragma pack(pop)

class Material_ : public LoadedPart_ {
  public:
    // A colour material: diffuse (r, g, b, a), everything else zero.
    Material_(float r, float g, float b, float a, bool twoSided);
    // The full constructor. Null colours: the defaults. Each texture gets a reference of its own. With an
    // item, the material attaches itself to it.
    Material_(const D3DMATERIAL9* colors, Texture_* base, Texture_* reflection, Texture_* bump,
              bool keepColor, bool twoSided, bool alphaTest, float reflectionStrength, float bumpStrength,
              bool smallTexturePointFilter, bool reflectionOnly, LoadedItemStruct_TYP* item = nullptr);
    // From a description; textures are loaded by name. With an item, attaches itself to it.
    Material_(const MaterialDescStruct_TYP& desc, LoadedItemStruct_TYP* item);
    ~Material_() override;

    // A private copy with this material's current diffuse colour, sharing the textures that cannot be
    // found by name. Null when it cannot be made.
    Material_* Clone() const;

    D3DMATERIAL9 colors{};      // the diffuse colour is the drawing colour
    D3DMATERIAL9 working{};     // filled by device set-up for each pass
    uint32_t flags = 0;         // kMatFlag... bits
    D3DCOLORVALUE ownDiffuse{}; // diffuse before any texture rule
    float reflectionStrength = 1.0f;
    float bumpStrength = 1.0f;
    float mirrorReflectivity = 0.5f;
    Texture_* baseTexture = nullptr;
    Texture_* reflectionTexture = nullptr;
    Texture_* bumpTexture = nullptr;
    int32_t* mergeRules = nullptr; // kMergeRuleCount words, or null
    TexTrafStruct_TYP* baseTransform = nullptr;
    TexTrafStruct_TYP* bumpTransform = nullptr;
    TexTrafStruct_TYP* reflectionTransform = nullptr;
    uint32_t creationTime = 0; // multimedia time at construction; origin of texture animations
    char* name = nullptr;
    uint8_t carried[2] = {1, 0}; // carried through descriptions, read by nothing else
    uint8_t reflectionOnly = 0;
    std::vector<MaterialAlternativeStruct_TYP> alternatives;

  private:
    // The empty start of the building constructors: once it has run, a build that throws still gives up
    // the textures and transforms it took.
    explicit Material_(LoadedItemStruct_TYP* item) : LoadedPart_(item) {}
    void SetReflectionMapping();
};

// Engine calls. E_FAIL before engine start; out pointers are nulled first.
HRESULT CreateMaterialFromColor(float r, float g, float b, float a, Material_** out);
HRESULT CreateMaterialFromDesc(const MaterialDescStruct_TYP* desc, Material_** out);
HRESULT LoadMaterial(const char* name, Material_** out);
// Releases every material of the array (null entries are fine), frees it and nulls the pointer.
HRESULT ReleaseMaterialArray(Material_*** materials, uint32_t count);
// Swaps the option that lets mirror materials keep their transparency with the caller's byte.
HRESULT ExchangeTranslucentMirrorOption(uint8_t* option);
// Whether that option is on.
bool TranslucentMirrorsAllowed();

// Descriptions written from materials, and material libraries.
HRESULT CreateMaterialDesc(const Material_* material, MaterialDescStruct_TYP** out);
// A library of `size` bytes: S slots, each a material with one reference, or null. consumed (optional):
// the bytes from the library's start to the end of its last record.
HRESULT LoadMaterialLibrary(const void* blob, size_t size, Material_*** materials, uint32_t* slotCount,
                            uint32_t* consumed);

// The default material-file loader (kind 1).
int32_t RegisterMaterialFileLoader(const char* searchPath, uint8_t flag);
int32_t SetMaterialLoadDirectory(const char* path);
int32_t UnregisterMaterialFileLoader();

// Four colour floats to an ARGB word: above 1 gives 255, above 0 the channel times 255 truncated, else 0.
uint32_t ColorValueToArgb(float r, float g, float b, float a);

} // namespace ZTX
