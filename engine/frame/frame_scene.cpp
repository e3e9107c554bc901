/*
 * Forwards one object's draw to Object_::Draw, giving the untyped light-view pointer its record
 * type on the way.
 */
#include "engine/frame/frame_scene.h"

#include "engine/render/view/back_buffer.h"
#include "engine/render/device/device.h"
#include "engine/frame/frame_lights.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace ZTX {

HRESULT DrawSceneObject(Object_* o, BackBufferPart_* part, const float* eye, uint32_t mode,
                        RenderParamsStruct_TYP* params, Light_* light, RenderPassStruct_TYP* pass,
                        void* lightView) {
    // A null object is answered with E_FAIL here, before the member call below.
    if (!o)
        return E_FAIL;
    return o->Draw(part, eye, mode, params, light, pass,
                   static_cast<const LightViewRecordStruct_TYP*>(lightView));
}

} // namespace ZTX
