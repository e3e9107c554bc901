#pragma once
// Background_: what the frame paints behind the objects of every part (a colour, a sky dome, a sky box, a
// panorama or a backdrop, built once with the model constructor and drawn centred on the eye with the depth
// test off) and the overlay image it places over a finished frame; the fog clear and the stencil-masked
// colour fill that the clears use.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "engine/core/scene_math.h"
#include "engine/frame/background/background_desc.h"
#include "engine/render/render_params.h"
#include "engine/render/view/view.h"

namespace ZTX {

class Model_;
class Material_;
class View_;
class BackBufferPart_;

class Background_ {
  public:
    // From the record (null: all zero, mode 0); its textures and overlay get references of their own.
    explicit Background_(const BackgroundDescStruct_TYP* desc);
    ~Background_();
    Background_(const Background_&) = delete;
    Background_& operator=(const Background_&) = delete;

    // Clears and draws the background of one part. eye: the frame's eye (the temporary object's model-space
    // eye comes from it), or null for the view's. out: world x view-projection when given.
    HRESULT Draw(View_* view, BackBufferPart_* part, RenderParamsStruct_TYP* params,
                 RenderPassStruct_TYP* pass, float* outMatrix);
    // The scene model; none in this system.
    void DrawSceneObjects(RenderParamsStruct_TYP* params, BackBufferPart_* part, RenderPassStruct_TYP* pass);
    // The overlay image at its pixel position in the part's viewport; nothing without an overlay.
    void DrawOverlay(IDirect3DDevice9* device, const D3DVIEWPORT9& partViewport);
    bool HasOverlay() const { return overlay != nullptr; }
    void ReleaseResources();

    Model_* skyModel = nullptr;
    Model_* sceneModel = nullptr;
    int32_t refCount = 1;
    BackgroundDescStruct_TYP desc{};
    uint32_t clearColor = 0;
    smath::Mat4 placement = smath::Identity();
    std::vector<Texture_*> textures; // one reference each; null entries allowed
    Texture_* overlay = nullptr;

  private:
    void BuildGeometry();
    void SetPanTransform(const ViewDescStruct_TYP& view, float width, float height, uint32_t imageWidth,
                         uint32_t imageHeight);
    Material_* FaceMaterial(uint32_t texture) const;
};

// E_FAIL before engine start; E_INVALIDARG for a null output; a new background (null when memory runs out).
HRESULT CreateBackground(const BackgroundDescStruct_TYP* desc, Background_** out);
// E_FAIL before engine start; E_INVALIDARG for a null pointer-to-pointer; drops one reference and clears it.
HRESULT ReleaseBackground(Background_** background);

// The fog-coloured clear that stands in for the background.
void ApplyFogClear(const FogRecordStruct_TYP* fog, IDirect3DDevice9* device,
                   const RenderPassStruct_TYP* pass);
// Fills the viewport with the colour through the stencil of the pass (see the definition); depth cleared.
HRESULT FillViewportColor(IDirect3DDevice9* device, D3DCOLOR color, const RenderPassStruct_TYP* pass);

} // namespace ZTX
