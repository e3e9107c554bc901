// The model constructor's engine side: material references and the model built from its arrays.

#include <new>

#include "engine/render/material/material.h"
#include "engine/scene/model/model.h"
#include "engine/scene/constructor/model_constructor.h"

namespace ZTX {

namespace {
// MaterialRefOps holds plain function pointers, so these two wrap the member calls. Ref and Unref
// filter out null before calling them.
void AddMaterialRef(Material_* m) {
    m->AddRef();
}
void ReleaseMaterialRef(Material_* m) {
    m->Release();
}
} // namespace

ModelConstructor_::ModelConstructor_()
    : ModelConstructor_(MaterialRefOps{AddMaterialRef, ReleaseMaterialRef}) {}

int32_t ModelConstructor_::CreateModel(Model_** out, uint32_t /*reserved*/, uint8_t optimise) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // Either kind of geometry is enough by itself: three corners for a triangle, or two line
    // entries for a segment.
    if (corners.size() < 3 && lines.size() < 2)
        return E_FAIL;
    Finish();
    // Tested again because the clip planes may have cut away everything that was collected.
    if (welded.size() < 3 && lineVertices.size() < 2)
        return E_FAIL;
    HRESULT hr = E_FAIL;
    Model_* model = new (std::nothrow)
        Model_(welded.data(), uint32_t(welded.size()), indices.data(), uint32_t(indices.size() / 3),
               lineVertices.empty() ? nullptr : lineVertices.data(), uint32_t(lineVertices.size()),
               subsets.empty() ? nullptr : subsets.data(), uint32_t(subsets.size()), nullptr, nullptr, &hr, 0,
               0, nullptr, optimise, 0);
    // The constructor reports failure through hr, so a non-null model can still be a failed one
    // and has to be released here.
    if (!model)
        hr = E_OUTOFMEMORY;
    else if (hr < 0) {
        model->Release();
        model = nullptr;
    }
    *out = model;
    // The model holds its own references now; the consumed lists are emptied.
    ReleaseAttributes(attributes);
    // The subset records hold raw pointers, so clearing the vector alone would leave their
    // material references counted.
    for (auto& s : subsets)
        if (s.material)
            s.material->Release();
    subsets.clear();
    corners.clear();
    lines.clear();
    welded.clear();
    indices.clear();
    lineVertices.clear();
    return hr;
}

} // namespace ZTX
