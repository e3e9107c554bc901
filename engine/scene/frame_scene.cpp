/*
 * Hands one object's draw on to Object_::Draw and returns its result; a null object gives E_FAIL.
 */
#include "engine/scene/frame_scene.h"

#include "engine/render/back_buffer.h"
#include "engine/render/device.h"
#include "engine/scene/frame_lights.h"
#include "engine/scene/model.h"
#include "engine/scene/object.h"

namespace ZTX {

HRESULT DrawSceneObject(Object_* o, BackBufferPart_* part, const float* eye, uint32_t mode,
                        RenderParamsStruct_TYP* params, Light_* light, RenderPassStruct_TYP* pass,
                        void* lightView) {
    if (!o)
        return E_FAIL;
    // The renderer carries lightView untyped, so it must be null or really point to such a record;
    // the cast checks nothing.
    return o->Draw(part, eye, mode, params, light, pass,
                   static_cast<const LightViewRecordStruct_TYP*>(lightView));
}

} // namespace ZTX
