#pragma once
// Models and object grids of the benchmark height field, for the benchmarks that draw it under Wine.

#include <cstdint>
#include <vector>

#include "bench/height_field.h"
#include "engine/core/resource_manager.h"
#include "engine/render/material/material.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace bench {

// The field as one model whose subsets have colours of their own (red and green by subset, blue by `copy`);
// the model holds its materials. Null when the build fails.
inline ZTX::Model_* ColouredFieldModel(const HeightField& field, int copy) {
    std::vector<ZTX::SubsetStruct_TYP> subsets = field.subsets;
    for (size_t i = 0; i < subsets.size(); ++i)
        ZTX::CreateMaterialFromColor(float(i % 2), float((i / 2) % 2), float(copy % 2), 1.0f,
                                     &subsets[i].material);
    HRESULT hr = E_FAIL;
    auto* model = new ZTX::Model_(field.vertices.data(), uint32_t(field.vertices.size()), field.faces.data(),
                                  uint32_t(field.faces.size() / 3), nullptr, 0, subsets.data(),
                                  uint32_t(subsets.size()), nullptr, nullptr, &hr, 0, 0, nullptr, 1, 0);
    for (ZTX::SubsetStruct_TYP& s : subsets) {
        ZTX::LoadedPart_* p = s.material;
        ZTX::ReleaseLoadedPart(&p);
    }
    if (FAILED(hr)) {
        model->Release();
        return nullptr;
    }
    return model;
}

// `count` coloured copies of the field (copy k as ColouredFieldModel(field, k)) in rows of `perRow`,
// `spacing` apart in x and y; appends their objects, which hold the models. False when a copy fails.
inline bool AddFieldGrid(const HeightField& field, int count, int perRow, float spacing,
                         std::vector<ZTX::Object_*>* objects) {
    for (int k = 0; k < count; ++k) {
        ZTX::Model_* model = ColouredFieldModel(field, k);
        if (!model)
            return false;
        const float matrix[16] = {
            1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(k % perRow) * spacing, float(k / perRow) * spacing,
            0, 1};
        ZTX::Object_* o = nullptr;
        ZTX::CreateObject(model, &o, matrix);
        model->Release();
        if (!o)
            return false;
        objects->push_back(o);
    }
    return true;
}

// The field as one model of one subset in one colour, with its normals given. Null when the build fails.
inline ZTX::Model_* PlainFieldModel(const HeightField& field, float r, float g, float b) {
    ZTX::SubsetStruct_TYP subset = ZTX::MakeEmptySubset();
    subset.faceCount = uint32_t(field.faces.size() / 3);
    ZTX::CreateMaterialFromColor(r, g, b, 1, &subset.material);
    HRESULT hr = E_FAIL;
    auto* model =
        new ZTX::Model_(field.vertices.data(), uint32_t(field.vertices.size()), field.faces.data(),
                        subset.faceCount, nullptr, 0, &subset, 1, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    ZTX::LoadedPart_* p = subset.material;
    ZTX::ReleaseLoadedPart(&p);
    if (FAILED(hr)) {
        model->Release();
        return nullptr;
    }
    return model;
}

} // namespace bench
