/*
 * Keeps the stage set-ups as compile-time rows and offers the lookups and factor packing that go
 * with them. Small helpers build stage operations, which combine into shared stage rows and then
 * into whole set-ups identified by a key of feature bits. A caller finds a set-up by its key,
 * trims its optional trailing stages with UsedStageCount, and takes a factor form whose layout
 * matches the blend operations in the rows.
 */
#include "engine/render/material/stage_setups.h"

#include "engine/render/render_params.h"

namespace ZTX {

namespace {

constexpr uint8_t TEX = D3DTA_TEXTURE, CUR = D3DTA_CURRENT, DIF = D3DTA_DIFFUSE, TF = D3DTA_TFACTOR;

// SELECTARG1 ignores its second argument; CUR is there because the programmer writes both
// arguments for each row.
constexpr StageOp Sel1(uint8_t a) {
    return {D3DTOP_SELECTARG1, a, CUR, 0};
}
constexpr StageOp Mod(uint8_t a, uint8_t b) {
    return {D3DTOP_MODULATE, a, b, 0};
}
// Computes a0 + a1 * a2. The parameters follow the formula, while StageOp stores arg0 last, hence
// the reordering in the braces.
constexpr StageOp MulAdd(uint8_t a0, uint8_t a1, uint8_t a2) {
    return {D3DTOP_MULTIPLYADD, a1, a2, a0};
}
// Computes a * f + b * (1 - f), with f the alpha of the texture factor. Swapping the arguments
// inverts the weight.
constexpr StageOp BlendFactor(uint8_t a, uint8_t b) {
    return {D3DTOP_BLENDFACTORALPHA, a, b, 0};
}
constexpr StageOp BlendTexture(uint8_t a, uint8_t b) {
    return {D3DTOP_BLENDTEXTUREALPHA, a, b, 0};
}
// The weight is the alpha left by the previous stage, so the row before must have prepared it.
constexpr StageOp BlendCurrent(uint8_t a, uint8_t b) {
    return {D3DTOP_BLENDCURRENTALPHA, a, b, 0};
}
// An alpha taken as it is, or modulated by the layer's alpha when there is one.
constexpr StageOp Lay(uint8_t a) {
    return {D3DTOP_SELECTARG1, a, CUR, 0, true};
}
constexpr uint8_t TEMP = D3DTA_TEMP;
// An alpha the row leaves open: the incoming alpha passes.
constexpr StageOp kPass = Sel1(CUR);

using T = StageTexture;
using C = StageCoords;
using X = StageTransform;
using S = StageSpecial;

constexpr StageDesc Stage(T t, C c, X x, StageOp color, StageOp alpha, S special = S::None) {
    return {t, c, x, color, alpha, special};
}
// BUMPENVMAP shifts the texture coordinates of the stage that follows, so this row has to stand
// directly before the reflection or base row it distorts.
constexpr StageDesc kBumpStage =
    Stage(T::Bump, C::Set0, X::Bump, {D3DTOP_BUMPENVMAP, TEX, CUR, 0}, kPass, S::BumpEnvMap);
// The programmer handles the shadow texture in a branch of its own that fixes coordinate set 1 and
// an identity transform; the coordinate and transform fields given here are not read.
constexpr StageDesc Shadow(StageOp color, StageOp alpha) {
    return Stage(T::Shadow, C::Set1, X::None, color, alpha);
}
constexpr StageDesc Untextured(StageOp color, StageOp alpha) {
    return Stage(T::None, C::Set0, X::None, color, alpha);
}

// Height blend (flag 0x20000), alpha(s): height over the base by the height map's alpha.
constexpr StageDesc kHeightBase0 = Stage(T::Base, C::Base, X::Base, Sel1(TEX), kPass);
// Multiplies the diffuse colour in at the start, for the set-ups without a shadow row; those with
// one begin with kHeightBase0 instead.
constexpr StageDesc kHeightLitBase0 = Stage(T::Base, C::Base, X::Base, Mod(TEX, DIF), kPass);
// Leaves the colour alone and prepares the blend weight for kHeight2. A map alpha of 0.5 and a
// factor alpha of 0.5 give 0.25, so the next row mixes a quarter of the height colour with three
// quarters of the base.
constexpr StageDesc kHeight1 = Stage(T::Bump, C::Base, X::Bump, Sel1(CUR), Mod(TEX, TF));
// Once the weight is used, the alpha restarts from the diffuse alpha, otherwise the blend weight
// would leak into the final transparency.
constexpr StageDesc kHeight2 = Stage(T::Bump, C::Base, X::Bump, BlendCurrent(TEX, CUR), Lay(DIF));
// The base is bound again only for its alpha, which the restarted alpha still lacks; the colour
// passes through.
constexpr StageDesc kHeightBase3 = Stage(T::Base, C::Base, X::Base, Sel1(CUR), Mod(CUR, TEX));
constexpr StageDesc kHeightShadow = Shadow(Mod(TEX, CUR), Sel1(CUR));
constexpr StageDesc kHeightRefl =
    Stage(T::Reflection, C::ReflectOrBase, X::Reflection, BlendTexture(TEX, CUR), Sel1(CUR));
// Height blend variant (flag 0x40000), alphaWhite(s).
constexpr StageDesc kVariantHeight0 = Stage(T::Bump, C::Base, X::Bump, BlendFactor(TEX, TF), kPass);
// Stage 0 mixes the height colour towards the white of the factor, so this product darkens the
// base less as the strength falls. A strength of 0.25 and a height colour of 0.4 give 0.1 + 0.75 =
// 0.85 of the base; at 0 the base is unchanged.
constexpr StageDesc kVariantBase1 = Stage(T::Base, C::Base, X::Base, Mod(TEX, CUR), Lay(TEX));
constexpr StageDesc kVariantShadow = Shadow(Mod(TEX, CUR), Mod(DIF, CUR));
constexpr StageDesc kVariantLit = Untextured(Mod(DIF, CUR), Mod(DIF, CUR));

// The stage that keys 5 and 1 add under a layer: the layer's alpha taken into the result.
constexpr StageDesc kLayerAlpha = Stage(T::None, C::Set0, X::None, Sel1(CUR), Mod(CUR, TEMP), S::LayerOnly);

constexpr StageDesc kBase(StageOp color, StageOp alpha) {
    return Stage(T::Base, C::Base, X::Base, color, alpha);
}
constexpr StageDesc kRefl3(StageOp color) {
    return Stage(T::Reflection, C::Reflect3, X::Reflection, color, kPass);
}

// A key is the sum of its texture and variant bits: 23 is shadow 16, bump 4, reflection 2 and base
// 1, and 31 adds 8 for additive. Additive rows give base + r * reflection. Blend rows over a base
// carry 1 - r because the base is the first argument; without a base the reflection comes first,
// so the factor is r. The blend stage is a row index, not a device stage. The stage count must
// equal the rows listed, since the remaining ones are only zero-filled.
constexpr StageSetup kSetups[] = {
    // Height-blend set-ups. The keys are their feature codes (base 1, reflection 2, bump 4, variant 8,
    // shadow 16, height 64), so that the retry walk finds the entry of the set-up a material uses.
    {87,
     SetupFactor::AlphaS,
     -1,
     BlendFallback::None,
     6,
     {kHeightBase0, kHeight1, kHeight2, kHeightBase3, kHeightShadow, kHeightRefl}},
    {85,
     SetupFactor::AlphaS,
     -1,
     BlendFallback::None,
     5,
     {kHeightBase0, kHeight1, kHeight2, kHeightBase3, kHeightShadow}},
    {71,
     SetupFactor::AlphaS,
     -1,
     BlendFallback::None,
     5,
     {kHeightLitBase0, kHeight1, kHeight2, kHeightBase3, kHeightRefl}},
    {69,
     SetupFactor::AlphaS,
     -1,
     BlendFallback::None,
     4,
     {kHeightLitBase0, kHeight1, kHeight2, kHeightBase3}},
    {95,
     SetupFactor::AlphaWhiteS,
     -1,
     BlendFallback::None,
     4,
     {kVariantHeight0, kVariantBase1, kVariantShadow, kHeightRefl}},
    {93,
     SetupFactor::AlphaWhiteS,
     -1,
     BlendFallback::None,
     3,
     {kVariantHeight0, kVariantBase1, kVariantShadow}},
    {79,
     SetupFactor::AlphaWhiteS,
     -1,
     BlendFallback::None,
     4,
     {kVariantHeight0, kVariantBase1, kVariantLit, kHeightRefl}},
    {77, SetupFactor::AlphaWhiteS, -1, BlendFallback::None, 3, {kVariantHeight0, kVariantBase1, kVariantLit}},

    // Bump set-ups.
    {21,
     SetupFactor::None,
     -1,
     BlendFallback::None,
     3,
     {kBumpStage, kBase(Sel1(TEX), Lay(TEX)), Shadow(Mod(CUR, TEX), Mod(CUR, DIF))}},
    {5,
     SetupFactor::None,
     -1,
     BlendFallback::None,
     3,
     {kBumpStage, kBase(Mod(TEX, DIF), Mod(TEX, DIF)), kLayerAlpha}},

    // Reflection set-ups: additive (key + 8) and blend, whose marked stage is validated on its own.
    {31,
     SetupFactor::GreyR,
     -1,
     BlendFallback::None,
     4,
     {kBumpStage, kRefl3(Sel1(TEX)), kBase(MulAdd(TEX, TF, CUR), Lay(TEX)),
      Shadow(Mod(CUR, TEX), Mod(DIF, CUR))}},
    {23,
     SetupFactor::AlphaOneMinusR,
     2,
     BlendFallback::SelectTexture,
     4,
     {kBumpStage, kRefl3(Sel1(TEX)), kBase(BlendFactor(TEX, CUR), Lay(TEX)),
      Shadow(Mod(CUR, TEX), Mod(DIF, CUR))}},
    {15,
     SetupFactor::GreyR,
     -1,
     BlendFallback::None,
     4,
     {kBumpStage, kRefl3(Sel1(TEX)), kBase(MulAdd(TEX, TF, CUR), Lay(TEX)),
      Untextured(Mod(CUR, DIF), Mod(CUR, DIF))}},
    {7,
     SetupFactor::AlphaOneMinusR,
     2,
     BlendFallback::SelectTexture,
     4,
     {kBumpStage, kRefl3(Sel1(TEX)), kBase(BlendFactor(TEX, CUR), Lay(TEX)),
      Untextured(Mod(CUR, DIF), Mod(CUR, DIF))}},
    {27,
     SetupFactor::GreyR,
     -1,
     BlendFallback::None,
     3,
     {Stage(T::Reflection, C::Reflect, X::Reflection, Sel1(TEX), kPass),
      kBase(MulAdd(TEX, TF, CUR), Lay(TEX)), Shadow(Mod(CUR, TEX), Mod(CUR, DIF))}},
    {19,
     SetupFactor::AlphaOneMinusR,
     1,
     BlendFallback::SelectTexture,
     3,
     {Stage(T::Reflection, C::Reflect, X::Reflection, Sel1(TEX), kPass),
      kBase(BlendFactor(TEX, CUR), Lay(TEX)), Shadow(Mod(CUR, TEX), Mod(CUR, DIF))}},
    {11,
     SetupFactor::GreyR,
     -1,
     BlendFallback::None,
     3,
     {Stage(T::Reflection, C::Reflect, X::Reflection, Sel1(TEX), kPass),
      kBase(MulAdd(TEX, TF, CUR), Lay(TEX)), Untextured(Mod(CUR, DIF), Mod(CUR, DIF))}},
    {3,
     SetupFactor::AlphaOneMinusR,
     1,
     BlendFallback::SelectTexture,
     3,
     {Stage(T::Reflection, C::Reflect, X::Reflection, Sel1(TEX), kPass),
      kBase(BlendFactor(TEX, CUR), Lay(TEX)), Untextured(Mod(CUR, DIF), Mod(CUR, DIF))}},
    {30,
     SetupFactor::GreyR,
     -1,
     BlendFallback::None,
     4,
     {kBumpStage, kRefl3(Sel1(TEX)), Shadow(Mod(TEX, CUR), kPass), Shadow(MulAdd(CUR, TF, TEX), Lay(DIF))}},
    {22,
     SetupFactor::AlphaR,
     3,
     BlendFallback::Disable,
     4,
     {kBumpStage, kRefl3(Sel1(TEX)), Shadow(Mod(TEX, CUR), kPass), Shadow(BlendFactor(CUR, TEX), Lay(DIF))}},
    {26,
     SetupFactor::GreyR,
     -1,
     BlendFallback::None,
     3,
     {kRefl3(Sel1(TEX)), Shadow(Mod(CUR, TEX), kPass), Shadow(MulAdd(TEX, TF, CUR), Lay(DIF))}},
    {18,
     SetupFactor::AlphaR,
     2,
     BlendFallback::Disable,
     3,
     {kRefl3(Sel1(TEX)), Shadow(Mod(CUR, TEX), kPass), Shadow(BlendFactor(CUR, TEX), Lay(DIF))}},
    {14,
     SetupFactor::GreyR,
     -1,
     BlendFallback::None,
     3,
     {kBumpStage, kRefl3(Mod(DIF, TEX)), Untextured(MulAdd(DIF, TF, CUR), Lay(DIF))}},
    {6,
     SetupFactor::AlphaR,
     2,
     BlendFallback::Disable,
     3,
     {kBumpStage, kRefl3(Mod(DIF, TEX)), Untextured(BlendFactor(CUR, DIF), Lay(DIF))}},
    {10,
     SetupFactor::GreyR,
     -1,
     BlendFallback::None,
     2,
     {kRefl3(Mod(DIF, TEX)), Untextured(MulAdd(DIF, TF, CUR), Lay(DIF))}},
    {2,
     SetupFactor::AlphaR,
     1,
     BlendFallback::Disable,
     2,
     {kRefl3(Mod(DIF, TEX)), Untextured(BlendFactor(CUR, DIF), Lay(DIF))}},

    // Base and shadow set-ups.
    {17,
     SetupFactor::None,
     -1,
     BlendFallback::None,
     3,
     {Stage(T::Base, C::Base, X::Base, Sel1(TEX), Mod(TEX, DIF), S::OverrideModulates),
      Shadow(Mod(CUR, TEX), Lay(CUR)),
      Stage(T::None, C::Set0, X::None, BlendFactor(CUR, DIF), Sel1(CUR), S::ShadedEdgesOnly)}},
    {1,
     SetupFactor::None,
     -1,
     BlendFallback::None,
     2,
     {Stage(T::Base, C::Base, X::Base, Mod(TEX, DIF), Mod(TEX, DIF), S::ShadowPassColour), kLayerAlpha}},
    {16,
     SetupFactor::None,
     -1,
     BlendFallback::None,
     1,
     {Stage(T::Shadow, C::Set1, X::None, Sel1(TEX), Sel1(DIF), S::LayeredShadow)}},
};

uint8_t Byte(float x) {
    const float v = x * 255.0f;
    // Written as a negation so that NaN gives 0 along with zero and negative input.
    if (!(v > 0.0f))
        return 0;
    // The upper bound is tested before the cast, because converting a float that doesn't fit the
    // byte is undefined. 0.5 gives 127.5, truncated to 127.
    return v >= 255.0f ? 255 : uint8_t(v);
}

} // namespace

// Expects the key without the layer offset: 5 finds a row, 5 + 32 = 37 gives null. The pointer
// refers to the static table and stays valid.
const StageSetup* FindStageSetup(uint8_t key) {
    for (const StageSetup& s : kSetups)
        if (s.key == key)
            return &s;
    return nullptr;
}

// Only trailing rows are dropped, so an optional stage has to stand at the end of its set-up. Key
// 17 goes from 3 stages to 2 outside the shaded-edges mode, and key 1 from 2 to 1 without a layer.
int UsedStageCount(const StageSetup& setup, int32_t displayMode, bool layer) {
    int count = setup.stageCount;
    while (count > 0) {
        const StageSpecial last = setup.stages[count - 1].special;
        if ((last == StageSpecial::ShadedEdgesOnly && uint32_t(displayMode) != kModeShadedEdges) ||
            (last == StageSpecial::LayerOnly && !layer))
            --count;
        else
            break;
    }
    return count;
}

// The multiplication copies the byte into all four places without carries: 0x7F becomes
// 0x7F7F7F7F.
uint32_t FactorGrey(float x) {
    return 0x01010101u * Byte(x);
}

// The byte is widened before the shift, since shifting a promoted signed int would reach the sign
// bit from 0x80 upwards.
uint32_t FactorAlpha(float x) {
    return uint32_t(Byte(x)) << 24;
}

// The white low bytes matter where a row uses the factor as a colour as well as a weight, as the
// height variant's stage 0 does.
uint32_t FactorAlphaWhite(float x) {
    return FactorAlpha(x) | 0x00FFFFFFu;
}

} // namespace ZTX
