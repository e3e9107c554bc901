#pragma once
// Shadow computation: the scene lit once, in advance, into a light texture (a bake) on every suitable
// subset of every object, which the frame then shows on that subset. Runs on the calling thread.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/frame/shadow/shadow_id_readback.h"
#include "engine/frame/shadow/shadow_settings.h"
#include "engine/render/render_params.h"

namespace ZTX {

class Object_;
class Light_;
class View_;
class Model_;

// Frees the bakes of every non-null object. 0 at once for count 0; E_INVALIDARG for a null array with a
// count. Takes no lock and needs no started engine: it must not run while another thread draws.
HRESULT ClearComputedShadows(uint32_t objectCount, Object_** objects);

// Bakes the shadows of the objects' subsets under the lights. lightFactor: the frame's light factor or null;
// settings: null for the defaults of set 3; progress: called at each object and after each subset, false
// stops. castersOnly: only lights that cast shadows, and only their shadows. visibilityView: when given,
// only the subsets seen from it through a window of visibilityWindowSize square pixels (0: 725) are baked,
// and unseen objects lose their bakes (unless kept). 0 also when it stopped early; E_INVALIDARG for a null
// array with a count; E_FAIL without a started engine or when the bake models cannot be made.
HRESULT ComputeShadows(uint32_t objectCount, Object_** objects, uint32_t lightCount, Light_** lights,
                       float* lightFactor, const ShadowSettingsStruct_TYP* settings,
                       ProgressCallback progress, uintptr_t userData, uint8_t castersOnly,
                       View_* visibilityView, uint32_t visibilityWindowSize);
// The same with the visibility window's width and height.
HRESULT ComputeShadowsForObjects(uint32_t objectCount, Object_** objects, uint32_t lightCount,
                                 Light_** lights, float* lightFactor,
                                 const ShadowSettingsStruct_TYP* settings, ProgressCallback progress,
                                 uintptr_t userData, uint8_t castersOnly, View_* visibilityView,
                                 uint32_t visibilityWidth, uint32_t visibilityHeight);

// The grid (360 x 360 vertices) and quad models the bakes light; each with one reference for the caller.
HRESULT BuildShadowBakeModels(Model_** grid, Model_** quad);

// Draws the objects in the id mode (9 when opaqueOnly: transparent subsets hidden) into the parameters'
// back buffer from their view and lists the subsets seen in rect (left, top, right, bottom; right and
// bottom exclusive). E_FAIL without a started engine; E_INVALIDARG for a missing block, back buffer, view,
// rectangle or result.
HRESULT RenderShadowIdPass(RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                           const int32_t rect[4], uint8_t opaqueOnly,
                           std::vector<ShadowVisibilityStruct_TYP>* result);

} // namespace ZTX
