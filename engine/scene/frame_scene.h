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
};

// The view's near and far as read before the first automatic fit of a frame.
struct SavedNearFar {
    bool saved = false;
    float nearPlane = 0.0f, farPlane = 0.0f;
};

// The draw list of a part: every visible non-null object of the call with its own model.
void GatherScene(FrameDrawList& list, RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                 uint32_t mode, View_* view, const float* mirror, const std::vector<smath::Plane>& planes,
                 const smath::Mat4& viewProj, const smath::Mat4& inverseViewProj, uint32_t width,
                 uint32_t height, const float eye[3], SavedNearFar* saved);
void ReleaseDrawList(FrameDrawList& list);

// The object's draw on the part's device: eye in object space, the model's draw words, the model's data
// for the device.
HRESULT DrawSceneObject(Object_* object, BackBufferPart_* part, const float* eye, uint32_t mode,
                        RenderParamsStruct_TYP* params, Light_* light, RenderPassStruct_TYP* pass,
                        void* lightView);

} // namespace ZTX
