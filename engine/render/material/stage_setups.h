#pragma once
// The catalogue of fixed-function texture-stage set-ups that material set-up chooses from: per set-up its
// cache key, the textures it needs, its texture factor and its stages (texture, coordinates, transform,
// colour and alpha operations). Material set-up programs a device from these rows; nothing is written out
// per case.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

namespace ZTX {

// Texture bits of a set-up; they are also the bits of the feature code of material set-up.
constexpr uint8_t kSetupBase = 1;
constexpr uint8_t kSetupReflection = 2;
constexpr uint8_t kSetupBump = 4;
constexpr uint8_t kSetupAdditive = 8; // additive reflection; for height-blend set-ups: the variant flag
constexpr uint8_t kSetupShadow = 16;
constexpr uint8_t kSetupHeight = 64;

enum class StageTexture : uint8_t { None, Base, Reflection, Bump, Shadow };
// Coordinate sources: set 0, set 1, b (set 0 or camera-space position for a projective base transform),
// reflection vector with the transform's count, reflection vector with three coordinates, and R3 with the
// reflection-vector flag else b.
enum class StageCoords : uint8_t { Set0, Set1, Base, Reflect, Reflect3, ReflectOrBase };
// Which texture's transform record the stage takes (bump: the base one when the bump is made from it).
enum class StageTransform : uint8_t { None, Base, Bump, Reflection };
enum class SetupFactor : uint8_t { None, GreyR, AlphaR, AlphaOneMinusR, AlphaS, AlphaWhiteS };
// Stage operations that depend on the pass rather than the row.
enum class StageSpecial : uint8_t {
    None,
    BumpEnvMap,        // D3DTOP_BUMPENVMAP with the bump strength in BUMPENVMAT00 and BUMPENVMAT10
    OverrideModulates, // colour MODULATE(TEX, DIF) with the object's colour override, else SELECTARG1(TEX)
    ShadowPassColour,  // the base stage of the shadow computation's transparency pass
    ShadedEdgesOnly,   // the stage exists only in the shaded-with-edges mode
    LayerOnly,         // the stage exists only under a layer
    LayeredShadow,     // the shadow-only stage: under a layer MODULATE(TEX, DIF), alpha MODULATE(DIF, TEMP)
};

struct StageOp {
    uint8_t op;   // D3DTOP_...
    uint8_t arg1; // D3DTA_...
    uint8_t arg2;
    uint8_t arg0; // MULTIPLYADD only
    // An alpha taken with SELECTARG1, or under a layer modulated by the layer's alpha in D3DTA_TEMP.
    bool layered = false;
};

struct StageDesc {
    StageTexture texture;
    StageCoords coords;
    StageTransform transform;
    StageOp color;
    StageOp alpha;
    StageSpecial special;
};

// What the blending stage of a reflection set-up becomes when the device rejects it on its own.
enum class BlendFallback : uint8_t { None, SelectTexture, Disable };

// With a layer every set-up's key grows by this, and its stages move up by one.
constexpr uint8_t kLayerKeyOffset = 32;

struct StageSetup {
    uint8_t key; // index into the validation table (without a layer)
    SetupFactor factor;
    int8_t blendStage; // -1: no second validation
    BlendFallback fallback;
    uint8_t stageCount;
    StageDesc stages[6];
};

// The row of a key, or null for a key that names no set-up.
const StageSetup* FindStageSetup(uint8_t key);
// The stages a set-up programs in the display mode, with or without a layer: a trailing stage of the
// shaded-with-edges mode exists in that mode only, and one of a layer under a layer only; elsewhere they are
// neither programmed nor counted against the device's blend stages.
int UsedStageCount(const StageSetup& setup, int32_t displayMode, bool layer = false);

// Texture factor forms: grey(x) in all four bytes, alpha(x) in the top byte, alphaWhite(x) with the low
// three bytes 0xFF; x times 255, truncated, clamped to 0..255.
uint32_t FactorGrey(float x);
uint32_t FactorAlpha(float x);
uint32_t FactorAlphaWhite(float x);

} // namespace ZTX
