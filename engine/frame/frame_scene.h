#pragma once
// What the frame renderer draws of one part: the draw list gathered from the call's objects, and the
// hand-over of one object's draw to its model.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/core/scene_math.h"
#include "engine/render/render_params.h"

namespace ZTX {

class Object_;
class Model_;
class Light_;
class View_;
class BackBufferPart_;

struct FrameDrawEntry {
    Object_* object;
    Model_* model; // the model chosen for the draw
};

struct FrameDrawList {
    std::vector<FrameDrawEntry> entries;
    std::vector<Model_*> modelsWithHeads; // models whose head lists hold instancing heads this part
    std::vector<Object_*> impostors;      // objects drawn as impostors this part
};

// The view's near and far as read before the first automatic fit of a frame.
struct SavedNearFar {
    bool saved = false;
    float nearPlane = 0.0f, farPlane = 0.0f;
};

// The draw list of a part: the visible non-null objects that pass the frustum planes, with the model chosen
// by variant mask and screen size, in the order: objects that are not instanced, objects of models that
// cannot be instanced (instances before their head), then the heads of instancing models (their instance
// lists attached). Fits the view's near and far when it asks for it, keeping its own values in saved once.
void GatherScene(FrameDrawList& list, RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                 uint32_t mode, View_* view, const float* mirror, const std::vector<smath::Plane>& planes,
                 const smath::Mat4& viewProj, const smath::Mat4& inverseViewProj, uint32_t width,
                 uint32_t height, const float eye[3], SavedNearFar* saved);
// Releases the instance and head lists and empties the list.
void ReleaseDrawList(FrameDrawList& list);

// The object's draw on the part's device (Object_::Draw); eye in world space, lightView the light-view
// record.
HRESULT DrawSceneObject(Object_* object, BackBufferPart_* part, const float* eye, uint32_t mode,
                        RenderParamsStruct_TYP* params, Light_* light, RenderPassStruct_TYP* pass,
                        void* lightView);

} // namespace ZTX
