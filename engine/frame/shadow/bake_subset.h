#pragma once
// What the baking of one subset holds while it runs: the record, the bake objects and material, the
// off-screen window with its back buffer and render parameters, the light, mask and result targets and the
// shared depth surface, and the sums of its light passes. Everything it takes is given back by its
// destructor, the device's render target and depth surface first.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <memory>

#include "engine/core/com_ref.h"
#include "engine/frame/shadow/bake_light_plan.h"
#include "engine/frame/shadow/shadow_settings.h"
#include "engine/render/render_params.h"

class CZXBackBWnd;

namespace ZTX {

class Object_;
class Model_;
class Light_;
class Material_;
class BackBuffer_;
class View_;
struct ShadowBakeStruct_TYP;
struct SubsetStruct_TYP;
struct LightViewRecordStruct_TYP;

// The scene and lights a bake draws, as the driver handed them over.
struct BakeScene {
    uint32_t objectCount;
    Object_** objects;
    uint32_t lightCount;
    Light_** lights;
    float* lightFactor;
    const ShadowSettingsStruct_TYP* settings;
    uint8_t castersOnly;
    LightViewRecordStruct_TYP* lightView;
};

class SubsetBake {
  public:
    SubsetBake(Object_* object, uint32_t subset, Model_* grid, Model_* quad, const BakeScene& scene);
    ~SubsetBake();
    SubsetBake(const SubsetBake&) = delete;
    SubsetBake& operator=(const SubsetBake&) = delete;

    // Material, bake objects, targets, depth surface, window and render parameters. False when something
    // could not be made (the caller frees the record and stops).
    bool Prepare();
    // One light's shadow passes and light image. False when the light loop ends (shadow-casters-only mode
    // once a light drew its shadows).
    bool LightPass(Light_* light);
    // Light from the whole sky.
    void SkyTerm();
    // Copies the result into a managed texture on the record, unless in shadow-casters-only mode no
    // shadow was drawn or the subset failed.
    void Finish();

    bool Failed() const { return failed_; }

  private:
    void SetTargets(IDirect3DSurface9* target);
    // Draws the scene from a light view in the shadow mode into the current target.
    void DrawShadowPass(View_* view, Light_* light);
    // Reverses the pixels of every row of a 32-bit target (an image seen from the back of its square).
    void MirrorRows(IDirect3DSurface9* surface);
    void DrawPanelSubstitute(Light_* light);
    void ReleaseTargets();

    Object_* object_;
    uint32_t index_;
    ShadowBakeStruct_TYP* record_;
    SubsetStruct_TYP* subset_;
    Model_* grid_;
    Model_* quad_;
    BakeScene scene_;
    bool panel_;
    float farDistance_, nearSpan_;
    smath::Mat4 placement_;

    IDirect3DDevice9* device_ = nullptr;
    Material_* material_ = nullptr;
    std::unique_ptr<Object_> gridObject_, quadObject_;
    std::unique_ptr<CZXBackBWnd> window_;
    BackBuffer_* buffer_ = nullptr;
    RenderParamsStruct_TYP block_{};
    ComRef<IDirect3DSurface9> oldTarget_, oldDepth_;
    bool targetsChanged_ = false;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    ComRef<IDirect3DTexture9> light_, mask_, result_;
    ComRef<IDirect3DSurface9> lightSurface_, maskSurface_, resultSurface_;
    IDirect3DSurface9* depth_ = nullptr; // the context's bake depth surface

    SkySums sky_{};
    bool shadowMade_ = false, lightShadowed_ = false, firstLightDone_ = false, failed_ = false;
};

} // namespace ZTX
