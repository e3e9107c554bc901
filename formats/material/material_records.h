#pragma once
// Material description and texture-transform records: plain data, shared by the material library codec,
// the engine's materials and the object-file reader. Windows-free; the colour block has the layout of
// D3DMATERIAL9 and the matrix that of D3DMATRIX, so the engine copies them over unchanged.

#include <cstddef>
#include <cstdint>

namespace ZTX {

// HRESULT-style results of the record calls (the same values as the Windows codes).
constexpr int32_t kMatOk = 0;
constexpr int32_t kMatInvalidArg = static_cast<int32_t>(0x80070057u);
constexpr int32_t kMatFail = static_cast<int32_t>(0x80004005u);

#pragma pack(push, 1)

struct ColorValueStruct_TYP {
    float r, g, b, a;
};

// Same layout as D3DMATERIAL9.
struct MaterialColorsStruct_TYP {
    ColorValueStruct_TYP Diffuse;
    ColorValueStruct_TYP Ambient;
    ColorValueStruct_TYP Specular;
    ColorValueStruct_TYP Emissive;
    float Power;
};
static_assert(sizeof(MaterialColorsStruct_TYP) == 68, "D3DMATERIAL9 layout");

// Texture-coordinate transform of one texture of a material.
struct TexTrafStruct_TYP {
    float matrix[4][4];   // row-vector convention; 2D translation in row 3
    uint32_t addressU;    // D3DSAMP_ADDRESSU value
    uint32_t addressV;    // D3DSAMP_ADDRESSV value
    uint32_t borderColor; // ARGB
    uint8_t pointMagnification;
    uint8_t animated;
    uint8_t reserved0[2];
    uint32_t effectIndex; // index into the engine's texture-effect table
    float effectParams[3];
    uint16_t effectExtraWord;
    uint8_t effectExtraByte;
    uint8_t reserved1;
    float speed; // animation cycles per second
    uint8_t pingPong;
    uint8_t reserved2[3];
    uint32_t shadowPassColor; // 0 texture x material, 2 white, other black
};
static_assert(sizeof(TexTrafStruct_TYP) == 112, "transform record is 112 bytes");

constexpr int kMergeRuleCount = 21;

// Flat description of a material. The four names are owned (allocated by AllocDescString).
struct MaterialDescStruct_TYP {
    MaterialColorsStruct_TYP material;
    char* name;
    char* baseTextureName;
    char* bumpTextureName;
    char* reflectionTextureName;
    float reflectionStrength;
    float bumpStrength;
    uint8_t keepColor;
    uint8_t alphaTest;
    uint8_t twoSided;
    uint8_t hasMergeRules;
    uint8_t bumpFromBase;
    uint8_t hasBaseTransform;
    uint8_t hasBumpTransform;
    uint8_t hasReflectionTransform;
    uint8_t additiveReflection;
    uint8_t reserved0[3];
    int32_t mergeRules[kMergeRuleCount];
    TexTrafStruct_TYP baseTransform;
    TexTrafStruct_TYP bumpTransform;
    TexTrafStruct_TYP reflectionTransform;
    uint8_t extraByte;
    uint8_t reflectionOnly;
    uint8_t mirror;
    uint8_t reserved1;
    float mirrorReflectivity;
    uint8_t heightBlend;
    uint8_t heightBlendVariant;
    uint8_t reflectionVector;
    uint8_t noExtraFlag;
};
// 536 bytes with 32-bit name pointers.
static_assert(sizeof(MaterialDescStruct_TYP) == 520 + 4 * sizeof(char*), "description layout");

#pragma pack(pop)

// Material flag bits (Material_ flags and the matching record flags).
constexpr uint32_t kMatFlagKeepColor = 0x1;
constexpr uint32_t kMatFlagAlphaTest = 0x2;
constexpr uint32_t kMatFlagTwoSided = 0x4;
constexpr uint32_t kMatFlagBumpFromBase = 0x8;
constexpr uint32_t kMatFlagMergeRules = 0x10;
constexpr uint32_t kMatFlagBaseTransform = 0x20;
constexpr uint32_t kMatFlagBumpTransform = 0x40;
constexpr uint32_t kMatFlagReflectionTransform = 0x80;
constexpr uint32_t kMatFlagAdditiveReflection = 0x100;
constexpr uint32_t kMatFlagMirror = 0x10000;
constexpr uint32_t kMatFlagHeightBlend = 0x20000;
constexpr uint32_t kMatFlagHeightBlendVariant = 0x40000;
constexpr uint32_t kMatFlagReflectionVector = 0x80000;

// Record-only flag bits of a material library record.
constexpr uint32_t kRecFlagReflectionOnly = 0x200;
constexpr uint32_t kRecFlagExtraByte = 0x400;
constexpr uint32_t kRecFlagName = 0x800;
constexpr uint32_t kRecFlagBaseName = 0x1000;
constexpr uint32_t kRecFlagBumpName = 0x2000;
constexpr uint32_t kRecFlagReflectionName = 0x4000;
constexpr uint32_t kRecFlagStringIndices = 0x8000;

// Identity matrix, wrap addressing, everything else zero.
void SetDefaultTexTraf(TexTrafStruct_TYP& t);

// A zeroed description with default transforms; null when it cannot be allocated.
MaterialDescStruct_TYP* AllocMaterialDesc();
// A copy of s that FreeMaterialDesc frees; null for a null s or when it cannot be allocated.
char* AllocDescString(const char* s);
// A zero-terminated copy of the n bytes at s; null when it cannot be allocated.
char* AllocDescString(const char* s, size_t n);
// Frees a string of AllocDescString (null tolerated). Names live in a packed record: assign, never bind.
void FreeDescString(char* s);

// Frees the four names and the record and nulls the pointer. 0 also for a null description;
// kMatInvalidArg for a null pointer-to-pointer.
int32_t FreeMaterialDesc(MaterialDescStruct_TYP** desc);

// A deep copy (names duplicated); null when it cannot be allocated.
MaterialDescStruct_TYP* CloneMaterialDesc(const MaterialDescStruct_TYP& desc);

} // namespace ZTX
