#include "engine/frame/shadow/shadow_compute.h"

#include "engine/scene/object/object.h"

namespace ZTX {

HRESULT ClearComputedShadows(uint32_t objectCount, Object_** objects) {
    if (objectCount == 0)
        return S_OK;
    if (!objects)
        return E_INVALIDARG;
    for (uint32_t i = 0; i < objectCount; ++i)
        if (objects[i])
            objects[i]->FreeShadowBakes();
    return S_OK;
}

} // namespace ZTX
