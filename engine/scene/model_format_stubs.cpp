// The model formats whose readers are not part of the engine yet: recognisers decline, builders fail.

#include "engine/scene/model_format_hooks.h"
#include "engine/scene/zco_model.h"

namespace ZTX {

HRESULT Build3DSModelFromBytes(const ModelBuildRequest&, Model_** out) {
    *out = nullptr;
    return E_FAIL;
}

bool ProbeObjectContainer(const void*, uint32_t) {
    return false;
}

HRESULT BuildObjectContainerModel(const ModelBuildRequest&, Model_** out) {
    *out = nullptr;
    return E_FAIL;
}

bool IsZCOBlob(const void*, uint32_t) {
    return false;
}

HRESULT BuildZCOBlobModel(const ModelBuildRequest&, Model_** out) {
    *out = nullptr;
    return E_FAIL;
}

HRESULT BuildTaggedContainerModel(const ModelBuildRequest&, Model_** out) {
    *out = nullptr;
    return E_FAIL;
}

HRESULT BuildModelFromZCO(ZcoModelInput&, Model_** out) {
    *out = nullptr;
    return E_FAIL;
}

HRESULT ConvertContainerObject(const Q7kObject&, ZcoModelInput&, Model_** out) {
    *out = nullptr;
    return E_FAIL;
}

} // namespace ZTX
