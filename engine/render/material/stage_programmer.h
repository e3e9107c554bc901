#pragma once
// One material's pass on a device: the textures left after the display mode's choice, and the programming
// of the texture stages from the rows of a stage set-up.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

#include "engine/render/material/stage_setups.h"

namespace ZTX {

class Material_;
struct MaterialSetupStruct_TYP;
struct MaterialLayerStruct_TYP;
struct TexTrafStruct_TYP;

class StageProgrammer {
  public:
    StageProgrammer(Material_* m, MaterialSetupStruct_TYP* c, uint32_t nowMs);

    IDirect3DTexture9* textures[5] = {}; // by StageTexture
    float alpha = 1.0f;                  // the pass's diffuse alpha

    uint8_t Present() const {
        return uint8_t((Has(StageTexture::Base) ? kSetupBase : 0) |
                       (Has(StageTexture::Reflection) ? kSetupReflection : 0) |
                       (Has(StageTexture::Bump) ? kSetupBump : 0) |
                       (Has(StageTexture::Shadow) ? kSetupShadow : 0));
    }
    bool Has(StageTexture t) const { return textures[int(t)] != nullptr; }
    void Drop(StageTexture t) { textures[int(t)] = nullptr; }

    // Programs the rows of the set-up from row `from` to before `to`, then disables the stage after. Rows
    // are stages from s0, which is stage 1 under a layer.
    void Program(const StageSetup& setup, int from, int to);
    uint32_t Factor(const StageSetup& setup) const;
    bool Validates(int lastRow);
    void SelectTextureAt(int row);
    void DisableAt(int row);

    // The layer on stage 0 (its texture, transform and border, its alpha into D3DTA_TEMP) and the alpha
    // blend states it draws with; without one, stage 0 writes to D3DTA_CURRENT.
    void ProgramLayer(const MaterialLayerStruct_TYP* layer);
    bool Layered() const { return layered_; }
    // The device stage of a row.
    DWORD StageOf(int row) const { return DWORD(row + (layered_ ? 1 : 0)); }

  private:
    const TexTrafStruct_TYP* Record(StageTransform x) const;
    DWORD BaseCoords() const;
    void ProgramStage(const StageDesc& st, uint32_t s);
    // The base stage in the transparency pass of shadow computation.
    StageOp ShadowPassColour(uint32_t s);

    Material_* m_;
    MaterialSetupStruct_TYP* c_;
    IDirect3DDevice9* d_;
    uint32_t now_;
    uint32_t maxStages_ = 0;
    bool layered_ = false;
};

} // namespace ZTX
