/*
 * Turns the rows of a StageSetup into Direct3D 9 stage, sampler and transform calls for one
 * material pass. ProgramLayer has to run before Program, because it sets the layered state that
 * moves rows up one device stage and makes layered alphas multiply by the layer's alpha. Program
 * then sends each row through ProgramStage, which reads the public textures and alpha at that
 * moment, so textures must be dropped beforehand. Validates judges whatever the device holds when
 * it is called, so it belongs after programming.
 */
#include "engine/render/material/stage_programmer.h"

#include <cstring>

#include "engine/render/material/material.h"
#include "engine/render/material/material_setup.h"
#include "engine/render/material/texture_transform.h"
#include "engine/render/render_globals.h"

namespace ZTX {

namespace {

// Stage states travel as DWORDs, so a float has to keep its bit pattern: 1.0f becomes 0x3F800000,
// whereas a plain cast would pass 1.
DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

} // namespace

// The device is read from c in the initialiser list, so c must not be null. Without a render
// context maxStages_ stays 0, which Validates takes as no limit.
StageProgrammer::StageProgrammer(Material_* m, MaterialSetupStruct_TYP* c, uint32_t nowMs)
    : m_(m), c_(c), d_(c->device), now_(nowMs) {
    if (const RenderGlobals_* context = CurrentRenderContext())
        maxStages_ = context->devices.MaxTextureBlendStages();
}

// The end is exclusive: rows 0 to 3 under a layer fill device stages 1 to 3 and disable stage 4.
// Stages before the first row keep their state.
void StageProgrammer::Program(const StageSetup& setup, int from, int to) {
    for (int i = from; i < to; ++i)
        ProgramStage(setup.stages[i], StageOf(i));
    DisableAt(to);
}

// Direct3D stops the cascade at the first stage whose colour operation is disabled, so later
// stages can hold old state without effect.
void StageProgrammer::DisableAt(int row) {
    d_->SetTextureStageState(StageOf(row), D3DTSS_COLOROP, D3DTOP_DISABLE);
}

// A null layer still needs a call, since an earlier layer may have left stage 0 writing to
// D3DTA_TEMP.
void StageProgrammer::ProgramLayer(const MaterialLayerStruct_TYP* layer) {
    layered_ = layer != nullptr;
    if (!layer) {
        d_->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
        return;
    }
    // Direct3D extends a two-component coordinate with a 1 in third place, so the offsets in the
    // third row are the ones that move it. With uScale 2 and uOffset 0.5, u = 0.25 becomes 1.0.
    const D3DMATRIX m = {{{layer->uScale, 0, 0, 0, 0, layer->vScale, 0, 0, layer->uOffset, layer->vOffset, 1,
                           0, layer->uOffset, layer->vOffset, 0, 1}}};
    d_->SetTexture(0, layer->texture);
    d_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d_->SetTransform(D3DTS_TEXTURE0, &m);
    d_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // Outside 0..1 the border colour gives alpha 0, so rows that multiply by the layer's alpha
    // fade out there instead of repeating the image.
    d_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    d_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
    d_->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0);
    const RenderGlobals_* context = CurrentRenderContext();
    d_->SetSamplerState(0, D3DSAMP_MAGFILTER, context ? context->magFilter : D3DTEXF_LINEAR);
    d_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Keeping the result in TEMP leaves CURRENT untouched for row 0, which runs on stage 1, while
    // later rows can still fetch the layer's alpha.
    d_->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    d_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

uint32_t StageProgrammer::Factor(const StageSetup& setup) const {
    const float r = m_->reflectionStrength, s = m_->bumpStrength;
    switch (setup.factor) {
    case SetupFactor::GreyR:
        return FactorGrey(r);
    case SetupFactor::AlphaR:
        return FactorAlpha(r);
    case SetupFactor::AlphaOneMinusR:
        return FactorAlpha(1.0f - r);
    case SetupFactor::AlphaS:
        return FactorAlpha(s);
    case SetupFactor::AlphaWhiteS:
        return FactorAlphaWhite(s);
    default:
        return 0;
    }
}

// Takes the index of the last row, not a count. With a limit of 4 stages, row 3 passes without a
// layer (3 < 4) but fails under one (4 < 4).
bool StageProgrammer::Validates(int lastRow) {
    DWORD passes = 0;
    const bool ok = d_->ValidateDevice(&passes) == D3D_OK;
    return ok && (maxStages_ == 0 || StageOf(lastRow) < maxStages_);
}

// Replaces only the colour operation; the row's alpha operation and texture stay as programmed.
void StageProgrammer::SelectTextureAt(int row) {
    d_->SetTextureStageState(StageOf(row), D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d_->SetTextureStageState(StageOf(row), D3DTSS_COLORARG1, D3DTA_TEXTURE);
}

const TexTrafStruct_TYP* StageProgrammer::Record(StageTransform x) const {
    switch (x) {
    case StageTransform::Base:
        return m_->baseTransform;
    case StageTransform::Bump:
        return (m_->flags & kMatFlagBumpFromBase) ? m_->baseTransform : m_->bumpTransform;
    case StageTransform::Reflection:
        return m_->reflectionTransform;
    default:
        return nullptr;
    }
}

DWORD StageProgrammer::BaseCoords() const {
    return IsProjective(m_->baseTransform) ? D3DTSS_TCI_CAMERASPACEPOSITION : 0;
}

// Outside its display mode the row is replaced by a disabled one. Its special is None, so the
// recursion goes one level deep.
void StageProgrammer::ProgramStage(const StageDesc& st, uint32_t s) {
    if (st.special == StageSpecial::ShadedEdgesOnly && (uint32_t(c_->displayMode) != kModeShadedEdges))
        return ProgramStage(StageDesc{StageTexture::None,
                                      StageCoords::Set0,
                                      StageTransform::None,
                                      {D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_CURRENT, 0},
                                      {D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_CURRENT, 0},
                                      StageSpecial::None},
                            s);
    // Untextured rows read entry 0, which has to stay null for them to unbind the stage's texture.
    d_->SetTexture(s, textures[int(st.texture)]);
    if (st.texture == StageTexture::Shadow) {
        static const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
        d_->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, 1);
        d_->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        d_->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + s), &identity);
        d_->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d_->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    } else {
        // The transform is applied before the coordinate source and count are set below, so the
        // three-coordinate flag written last is the one that stands.
        if (st.transform != StageTransform::None) {
            const TexTrafStruct_TYP* record = Record(st.transform);
            uint8_t* animated = c_->params ? c_->params->textureAnimationRuns : nullptr;
            ApplyTextureTransform(TexEffectFor(record), c_->object ? c_->object->inverseWorld : nullptr, d_,
                                  m_->creationTime, record, animated, 0, s, s, now_);
        }
        DWORD coords = 0;
        bool three = false;
        switch (st.coords) {
        case StageCoords::Set1:
            coords = 1;
            break;
        case StageCoords::Base:
            coords = BaseCoords();
            break;
        case StageCoords::Reflect:
            coords = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
            break;
        case StageCoords::Reflect3:
            coords = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
            three = true;
            break;
        case StageCoords::ReflectOrBase:
            three = (m_->flags & kMatFlagReflectionVector) != 0;
            coords = three ? D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR : BaseCoords();
            break;
        default:
            break;
        }
        d_->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, coords);
        if (three)
            d_->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    }
    StageOp color = st.color;
    StageOp alpha = st.alpha;
    // The plain SELECTARG1 becomes a product with the layer's alpha: 0.5 from the texture and 0.5
    // from the layer give 0.25. The specials below come later and can still replace the result.
    if (alpha.layered && layered_)
        alpha = {D3DTOP_MODULATE, alpha.arg1, D3DTA_TEMP, 0};
    switch (st.special) {
    case StageSpecial::BumpEnvMap:
        // These two matrix entries scale the bump map's two components into the U shift of the
        // next stage's coordinates.
        d_->SetTextureStageState(s, D3DTSS_BUMPENVMAT00, FloatBits(m_->bumpStrength));
        d_->SetTextureStageState(s, D3DTSS_BUMPENVMAT10, FloatBits(m_->bumpStrength));
        break;
    case StageSpecial::OverrideModulates:
        if (c_->object && c_->object->colorOverrideOn)
            color = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0};
        break;
    case StageSpecial::ShadowPassColour:
        if (uint32_t(c_->displayMode) == kModeShadowDepth)
            color = ShadowPassColour(s);
        break;
    case StageSpecial::LayeredShadow:
        if (layered_) {
            color = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0};
            alpha = {D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TEMP, 0};
        }
        break;
    default:
        break;
    }
    d_->SetTextureStageState(s, D3DTSS_COLOROP, color.op);
    d_->SetTextureStageState(s, D3DTSS_COLORARG1, color.arg1);
    d_->SetTextureStageState(s, D3DTSS_COLORARG2, color.arg2);
    // Of the operations in the rows only MULTIPLYADD reads a third argument, so a stale one does
    // no harm elsewhere.
    if (color.op == D3DTOP_MULTIPLYADD)
        d_->SetTextureStageState(s, D3DTSS_COLORARG0, color.arg0);
    d_->SetTextureStageState(s, D3DTSS_ALPHAOP, alpha.op);
    d_->SetTextureStageState(s, D3DTSS_ALPHAARG1, alpha.arg1);
    d_->SetTextureStageState(s, D3DTSS_ALPHAARG2, alpha.arg2);
}

// At full pass alpha the texture is ignored and the diffuse colour passes. Otherwise a
// shadowPassColor of 0, or no base transform, keeps texture times diffuse; 2 selects opaque white,
// and other values opaque black, through the constant of this stage.
StageOp StageProgrammer::ShadowPassColour(uint32_t s) {
    const StageOp modulate = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0};
    if (alpha == 1.0f)
        return {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0};
    if (!m_->baseTransform || m_->baseTransform->shadowPassColor == 0)
        return modulate;
    d_->SetTextureStageState(s, D3DTSS_CONSTANT,
                             m_->baseTransform->shadowPassColor == 2 ? 0xFFFFFFFFu : 0xFF000000u);
    return {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CONSTANT, 0};
}

} // namespace ZTX
