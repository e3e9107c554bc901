#include "engine/scene/frame_scene.h"

#include "engine/render/back_buffer.h"
#include "engine/render/device.h"
#include "engine/scene/frame_lights.h"
#include "engine/scene/model.h"
#include "engine/scene/object.h"

namespace ZTX {

void GatherScene(FrameDrawList& list, RenderParamsStruct_TYP*, uint32_t objectCount, Object_** objects,
                 uint32_t, View_*, const float*, const std::vector<smath::Plane>&, const smath::Mat4&,
                 const smath::Mat4&, uint32_t, uint32_t, const float*, SavedNearFar*) {
    list.entries.clear();
    for (uint32_t i = 0; i < objectCount; ++i) {
        Object_* o = objects ? objects[i] : nullptr;
        if (o && o->visible && o->model)
            list.entries.push_back({o, o->model});
    }
}

void ReleaseDrawList(FrameDrawList& list) {
    list.entries.clear();
}

HRESULT DrawSceneObject(Object_* o, BackBufferPart_* part, const float* eye, uint32_t mode,
                        RenderParamsStruct_TYP* params, Light_* light, RenderPassStruct_TYP* pass, void*) {
    Model_* m = o ? o->model : nullptr;
    if (!m)
        return E_FAIL;
    if (m->subsetCount == 0)
        return 0;
    if (eye)
        TransformPoint(&o->inverse->m[0][0], eye, m->eye);
    else
        m->eye[0] = m->eye[1] = m->eye[2] = 0.0f;
    m->currentObject = o;
    m->currentFrameIndex = o->frameIndex;
    m->SelectVariant(o);
    m->drawMode = mode;
    m->drawPassContext = part->device->ValidationTable();
    m->drawShadowLight = light;
    m->GetDeviceSpecificData(part->device->D3DDevice(), params, pass);
    return 0;
}

} // namespace ZTX
