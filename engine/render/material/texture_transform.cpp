/*
 * Writes the texture-coordinate transform, coordinate flags and sampler states of one or two
 * stages to the device. A null record gives an identity transform with wrapped addressing.
 * Otherwise the record's matrix takes one of three paths: combined with an animated effect, turned
 * into a projection from camera space, or used as it is with its translation moved. The effect
 * comes from the current render context's table through TexEffectFor, and the context also
 * supplies the default magnification filter.
 */
#include "engine/render/material/texture_transform.h"

#include <mmsystem.h>

#include <cstring>

#include "engine/core/scene_math.h"
#include "engine/render/render_globals.h"
#include "engine/render/material/tex_effect.h"

namespace ZTX {

using namespace smath;

namespace {

Mat4 Load(const float* p) {
    Mat4 m;
    std::memcpy(m.m, p, sizeof m.m);
    return m;
}

// Where the fixed-function pipeline takes the translation of 2-element coordinates.
void MoveTranslationToRow2(Mat4& m) {
    m.m[2][0] = m.m[3][0];
    m.m[2][1] = m.m[3][1];
}

uint32_t DefaultMagFilter() {
    const RenderGlobals_* context = CurrentRenderContext();
    return context ? context->magFilter : uint32_t(D3DTEXF_LINEAR);
}

} // namespace

// An index at or beyond the count falls back to effect 0: with three effects, index 7 selects the
// first. The table keeps ownership of the result.
CTexEffect* TexEffectFor(const TexTrafStruct_TYP* record) {
    const RenderGlobals_* context = CurrentRenderContext();
    if (!context || !context->texEffects || context->texEffectCount == 0)
        return nullptr;
    const uint32_t index = record ? record->effectIndex : 0;
    return context->texEffects[index < context->texEffectCount ? index : 0];
}

void ApplyTextureTransform(const CTexEffect* effect, const float* objectMatrix, IDirect3DDevice9* d,
                           uint32_t timeOrigin, const TexTrafStruct_TYP* t, uint8_t* animatedFlag,
                           uint32_t base, uint32_t a, uint32_t b, uint32_t nowMs) {
    const uint32_t stages[2] = {base + a, base + b};
    // Equal offsets mean one stage, which is then set once. With base 2, a 0 and b 1, stages 2 and
    // 3 get the same states.
    const int count = a == b ? 1 : 2;
    const uint32_t magFilter = DefaultMagFilter();
    if (!t) {
        const Mat4 identity = effect ? Load(effect->Identity()) : Identity();
        for (int i = 0; i < count; ++i) {
            const uint32_t s = stages[i];
            d->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            d->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + s),
                            reinterpret_cast<const D3DMATRIX*>(&identity));
            d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
            d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
            d->SetSamplerState(s, D3DSAMP_MAGFILTER, magFilter);
        }
        return;
    }
    const bool projective = IsProjective(t);
    Mat4 m = Load(&t->matrix[0][0]);
    if (t->animated) {
        // The flag is only ever raised here, so one byte can collect the result of many calls; the
        // caller clears it. Speed 0 still applies the effect, at a fixed phase.
        if (t->speed != 0.0f && animatedFlag)
            *animatedFlag = 1;
        const float phase = TexAnimationPhase(nowMs, timeOrigin, t->speed, t->pingPong != 0);
        Mat4 e = Identity();
        if (effect) {
            // The word is split low byte first: 0x1234 becomes 0x34, 0x12, followed by the extra
            // byte.
            const uint8_t extra[3] = {uint8_t(t->effectExtraWord & 0xFF), uint8_t(t->effectExtraWord >> 8),
                                      t->effectExtraByte};
            effect->ComputeMatrix(phase, t->effectParams, extra, &e.m[0][0]);
        }
        m = Multiply(m, e);
        // Two-element coordinates reach the matrix as (u, v, 1, 0), so an offset left in row 3
        // would be multiplied by 0 and have no effect.
        MoveTranslationToRow2(m);
    } else if (projective) {
        D3DMATRIX view{};
        Mat4 inverseView = Identity();
        if (SUCCEEDED(d->GetTransform(D3DTS_VIEW, &view))) {
            Mat4 v = Load(&view.m[0][0]);
            if (!Inverse(v, inverseView, nullptr))
                inverseView = Identity();
        }
        const Mat4 object = objectMatrix ? Load(objectMatrix) : Identity();
        // Goes from camera space to world, then to object space, then through the record's matrix.
        m = Multiply(Multiply(inverseView, object), m);
        // The projected divide uses the third output when three are requested, so the divisor
        // moves from column 3 to column 2.
        for (int row = 0; row < 4; ++row)
            m.m[row][2] = m.m[row][3];
    } else {
        MoveTranslationToRow2(m);
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t s = stages[i];
        d->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS,
                                projective ? (D3DTTFF_COUNT3 | D3DTTFF_PROJECTED) : D3DTTFF_COUNT2);
        d->SetSamplerState(s, D3DSAMP_ADDRESSU, t->addressU);
        d->SetSamplerState(s, D3DSAMP_ADDRESSV, t->addressV);
        d->SetSamplerState(s, D3DSAMP_BORDERCOLOR, t->borderColor);
        d->SetSamplerState(s, D3DSAMP_MAGFILTER, t->pointMagnification ? uint32_t(D3DTEXF_POINT) : magFilter);
        d->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + s), reinterpret_cast<const D3DMATRIX*>(&m));
    }
}

void ApplyTextureTransform(const CTexEffect* effect, const float* objectMatrix, IDirect3DDevice9* device,
                           uint32_t timeOrigin, const TexTrafStruct_TYP* record, uint8_t* animatedFlag,
                           uint32_t base, uint32_t a, uint32_t b) {
    // The clock is read on each call; pass nowMs to the other overload to hold several calls at
    // one instant.
    ApplyTextureTransform(effect, objectMatrix, device, timeOrigin, record, animatedFlag, base, a, b,
                          timeGetTime());
}

} // namespace ZTX
