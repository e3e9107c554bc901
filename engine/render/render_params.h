#pragma once
// The block that every request to draw, pick or export a scene carries, the display-mode word, and the two
// records that travel with a frame: the read-back record and the pass record. Windows-free.
//
// The records keep the field order of the engine's 32-bit layout, packed to single bytes; pointers (and the
// callback's user data, which carries one) take their native size in memory. Nothing copies them from files.

#include <cstddef>
#include <cstdint>

#include "engine/core/quil_vector.h"

namespace ZTX {

class BackBuffer_;
class View_;
class Background_;
class Object_;
struct ReadBackStruct_TYP;

// Display modes (the low 12 bits of the mode word).
constexpr uint32_t kModeTextured = 0;
constexpr uint32_t kModeColoured = 1;
constexpr uint32_t kModeTexturedFlares = 2; // as textured
constexpr uint32_t kModeTexturedAlike = 2; // drawn as kModeTextured; nothing sets it
constexpr uint32_t kModeShadowDepth = 3;
// Lit modes that nothing sets: flat-shaded, 4 with all textures, 5 without.
constexpr uint32_t kModeFlatTextured = 4;
constexpr uint32_t kModeFlatColoured = 5;
constexpr uint32_t kModeMirrorMask = 6;
constexpr uint32_t kModeObjectMask = 7;
constexpr uint32_t kModeObjectIds = 8;
constexpr uint32_t kModeOpaqueObjectIds = 9;
constexpr uint32_t kModeWhite = 10;
constexpr uint32_t kModeWireFrame = 0x100;
constexpr uint32_t kModeLitWireFrame = 0x101;
constexpr uint32_t kModeHiddenEdges = 0x102;
constexpr uint32_t kModeShadedEdges = 0x103;
constexpr uint32_t kModeMask = 0xFFF;
// Flags above the mode.
constexpr uint32_t kModeFlagWireFill = 0x10000;
constexpr uint32_t kModeFlagReflections = 0x20000;
constexpr uint32_t kModeFlagComposite = 0x40000;

// A line mode keeps only its low 12 bits: every flag is dropped.
inline uint32_t NormalizeModeWord(uint32_t word) {
    return (word & kModeWireFrame) ? (word & kModeMask) : word;
}
inline uint32_t ModeOf(uint32_t word) {
    return word & kModeMask;
}
// Modes 0 to 5.
inline bool IsLitMode(uint32_t word) {
    return ModeOf(word) <= 5;
}
// Modes 0x100 to 0x103.
inline bool IsLineMode(uint32_t word) {
    return ModeOf(word) >= kModeWireFrame && ModeOf(word) <= kModeShadedEdges;
}
// Reflections add mirror passes only for modes up to 0x100 with the reflections flag.
inline bool ReflectionsProcessed(uint32_t word) {
    return ModeOf(word) <= kModeWireFrame && (word & kModeFlagReflections) != 0;
}

using ReadBackCallback = bool (*)(uintptr_t userData, ReadBackStruct_TYP* readBack);
// Progress of a long computation (shadow computation, image export): the fraction done so far; false asks to
// stop.
using ProgressCallback = bool (*)(float fraction, uintptr_t userData);

#pragma pack(push, 1)

// Linear fog; nothing in this system creates one.
struct FogRecordStruct_TYP {
    float start;
    float end;
    float unused[4];
    uint32_t color; // D3DCOLOR
    uint8_t replacesBackground;
    uint8_t on;
};
static_assert(sizeof(FogRecordStruct_TYP) == 30, "fog record is 30 bytes");

// All fields start zero; zero or null means "not used".
struct RenderParamsStruct_TYP {
    BackBuffer_* backBuffer;
    View_* view;
    Background_* background;
    FogRecordStruct_TYP* fog;
    void* cellSystem; // the camera's cell (PortalCell_) of cells joined by portals
    float* lightFactor; // null: 1.0
    uintptr_t userData; // handed to the read-back callback
    ReadBackCallback readBack;
    float* userClipPlane; // a, b, c, d
    uint32_t displayMode;
    uint8_t planarShadows;
    uint32_t edgeColor; // D3DCOLOR
    uint32_t fillColor; // D3DCOLOR
    uint8_t headlight;
    uint8_t* animatedSubsetDrawn;  // result
    uint8_t* textureAnimationRuns; // result
    uint8_t* allLightsOn;          // result
    float lodFactor;
    uint32_t variantMask;
    IquilVector<uint32_t>* variantList;
    int32_t reflectionLevel; // 0 to 3
    float shadowStrength;
    uint8_t edgesForTransparent;
    float* extraClipPlanes; // four floats a plane
    float reflectivityThreshold;
    uint32_t* mirrorGroupCount; // result
    IquilVector<Object_*>* maskObjects;
    uint32_t lightsUsed; // result
    uint8_t reserved0[4];
    uint32_t extraClipPlaneCount;
    uint8_t averageColor;
    uint8_t noPresent;
    uint8_t reserved1[107];
};
// 220 bytes with 4-byte pointers; 16 fields are pointer-sized.
static_assert(sizeof(RenderParamsStruct_TYP) == 220 + 16 * (sizeof(void*) - 4), "render parameters layout");
static_assert(offsetof(RenderParamsStruct_TYP, reserved1) == 113 + 16 * (sizeof(void*) - 4),
              "render parameters tail");

// What a read-back callback receives for each drawn part; the pixels are valid during the call only.
struct ReadBackStruct_TYP {
    uint32_t partIndex;
    uint32_t partCount;
    int32_t bufferRect[4]; // the back buffer's screen rectangle: left, top, right, bottom
    int32_t partRect[4];   // the part's rectangle in the device's back buffer
    uint32_t format;       // D3DFORMAT
    int32_t pitch;
    void* bits;
};
static_assert(sizeof(ReadBackStruct_TYP) == 52 + (sizeof(void*) - 4), "read-back record layout");

// The pass record the frame renderer hands to background, object, model, flare and glow drawing.
struct RenderPassStruct_TYP {
    float* mirrorPlane; // the mirror group's plane, or null
    uint8_t stencilTest;
    int32_t stencilLevel; // group index + 2, else 0
    uint8_t composite;
    uint8_t mirrorsOnly;
    uint8_t skipMirrors;
};
static_assert(sizeof(RenderPassStruct_TYP) == 12 + (sizeof(void*) - 4), "pass record layout");

#pragma pack(pop)

// The light factor of the block: 1.0 without a pointer.
inline float LightFactor(const RenderParamsStruct_TYP& params) {
    return params.lightFactor ? *params.lightFactor : 1.0f;
}

// Extra clip planes in use: a pointer with count 0 counts as one plane. Bounded so that every plane index
// (k + 2) has a bit in the 32-bit enable mask; the device's own plane limit may cut further.
constexpr uint32_t kMaxExtraClipPlanes = 30;
inline uint32_t ExtraClipPlaneCount(const RenderParamsStruct_TYP& params) {
    if (!params.extraClipPlanes)
        return 0;
    if (params.extraClipPlaneCount == 0)
        return 1;
    return params.extraClipPlaneCount < kMaxExtraClipPlanes ? params.extraClipPlaneCount
                                                            : kMaxExtraClipPlanes;
}

} // namespace ZTX
