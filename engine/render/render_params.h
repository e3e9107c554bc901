#pragma once
// The block that a caller fills to draw a scene, the record a read-back callback receives, and the pass
// record that the frame renderer hands down to object, model, background and flare drawing.

#include <cstdint>

#include "engine/core/quil_vector.h"

namespace ZTX {

class BackBuffer_;
class View_;
class Background_;
class Object_;

#pragma pack(push, 1)

// Linear fog; nothing in the system creates one.
struct FogStruct_TYP {
    float start;
    float end;
    float unused[4];
    uint32_t color; // D3DCOLOR
    uint8_t replacesBackground;
    uint8_t on;
};

struct ReadBackStruct_TYP {
    uint32_t partIndex;
    uint32_t partCount;
    int32_t screenRect[4]; // the back buffer's screen rectangle: left, top, right, bottom
    int32_t deviceRect[4]; // the part's rectangle in the device's back buffer
    uint32_t format;       // D3DFORMAT of the back-buffer surface
    int32_t pitch;
    void* bits;
};

// Read-back callback: true presents the part.
typedef bool (*ReadBackCallback)(uintptr_t userData, ReadBackStruct_TYP* part);

struct RenderParamsStruct_TYP {
    BackBuffer_* backBuffer;
    View_* view;
    Background_* background;
    FogStruct_TYP* fog;
    void* cellSystem;
    float* lightFactor;
    uintptr_t userData;
    ReadBackCallback readBack;
    float* userClipPlane;
    uint32_t displayMode;
    uint8_t planarShadows;
    uint32_t edgeColor;
    uint32_t fillColor;
    uint8_t headlight;
    uint8_t* animatedSubsetFlag;
    uint8_t* textureAnimationFlag;
    uint8_t* allLightsFlag;
    float lodFactor;
    uint32_t variantMask;
    IquilVector<uint32_t>* variantList;
    int32_t reflectionLevel;
    float shadowStrength;
    uint8_t edgesForTransparent;
    float* extraClipPlanes;
    float reflectivityThreshold;
    uint32_t* mirrorGroupCount;
    IquilVector<Object_*>* maskObjects;
    uint32_t lightsUsed;
    uint8_t reserved1[4];
    uint32_t extraClipPlaneCount;
    uint8_t averageColor;
    uint8_t noPresent;
    uint8_t reserved2[54];
};

struct RenderPassStruct_TYP {
    const float* mirrorPlane;
    uint8_t stencilTest;
    int32_t stencilLevel;
    uint8_t composite;
    uint8_t mirrorsOnly;
    uint8_t skipMirrors;
};

#pragma pack(pop)

// Display modes (the low 12 bits of the mode word) and its flags.
constexpr uint32_t kModeTextured = 0;
constexpr uint32_t kModeShadowDepth = 3;
constexpr uint32_t kModeMirrorMask = 6;
constexpr uint32_t kModeObjectMask = 7;
constexpr uint32_t kModeIdsAll = 8;
constexpr uint32_t kModeIdsOpaque = 9;
constexpr uint32_t kModeWhite = 10;
constexpr uint32_t kModeWireFrame = 0x100;
constexpr uint32_t kModeLitWireFrame = 0x101;
constexpr uint32_t kModeHiddenEdges = 0x102;
constexpr uint32_t kModeShadedEdges = 0x103;
constexpr uint32_t kModeFlagWireFill = 0x10000;
constexpr uint32_t kModeFlagReflections = 0x20000;
constexpr uint32_t kModeFlagComposite = 0x40000;

inline bool IsLitMode(uint32_t mode) {
    return mode <= 5;
}
inline bool IsLineMode(uint32_t mode) {
    return mode >= 0x100 && mode <= 0x103;
}

} // namespace ZTX
