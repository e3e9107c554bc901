// Models from Q7K1 objects: the object becomes a ZCO image in its wide form, built like any ZCO image and
// named after the object. The model loader reaches them through q7k! containers.

#include "engine/scene/model/model.h"
#include "engine/scene/import/model_format_hooks.h"
#include "engine/scene/import/zco_model.h"
#include "formats/blob/q7k_convert.h"

namespace ZTX {

HRESULT ConvertContainerObject(const Q7kObject& object, ZcoModelInput& input, Model_** out) {
    *out = nullptr;
    // A caller's name list (a tagged container's) stands for the object's texture names.
    std::vector<std::string> names = std::move(input.records.texture_names);
    if (!ConvertQ7kObject(object, input.records))
        return E_FAIL;
    if (!names.empty())
        input.records.texture_names = std::move(names);
    input.expanded = true;
    const HRESULT hr = BuildModelFromZCO(input, out);
    if (SUCCEEDED(hr) && *out)
        (*out)->SetName(object.name.c_str());
    input.records = ZcoRecords();
    return hr;
}

HRESULT BuildObjectContainerModel(const ModelBuildRequest& request, Model_** out) {
    *out = nullptr;
    std::vector<uint8_t> payload;
    if (!UnpackObjectContainer(request.bytes, request.size, payload))
        return E_FAIL;
    Q7kObject object;
    ZcoOptions options;
    ZcoModelInput input;
    if (!ParseContainerObject(&options, payload, object, request.constructionFlag != 0, &input.descriptors,
                              nullptr, request.size))
        return E_FAIL;
    input.construction = request.constructionFlag != 0;
    input.options = &options;
    input.descriptor_base = payload;
    input.item = request.item;
    return ConvertContainerObject(object, input, out);
}

} // namespace ZTX
