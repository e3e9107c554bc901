// The model formats whose readers are not part of the engine yet: recognisers decline, builders fail.

#include "engine/scene/model_format_hooks.h"
#include "engine/scene/zco_model.h"

namespace ZTX {

HRESULT BuildObjectContainerModel(const ModelBuildRequest&, Model_** out) {
    *out = nullptr;
    return E_FAIL;
}

HRESULT ConvertContainerObject(const Q7kObject&, ZcoModelInput&, Model_** out) {
    *out = nullptr;
    return E_FAIL;
}

} // namespace ZTX
