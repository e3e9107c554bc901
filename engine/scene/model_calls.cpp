/*
 * Entry points that reject a null model with E_INVALIDARG before using it, then read its chunk
 * array or forward the arguments. Status comes from the model only for subset reflection; string
 * list and animation calls report S_OK once the model is non-null.
 */
#include "engine/scene/model_calls.h"

#include "engine/scene/model.h"

namespace ZTX {

HRESULT GetModelChunks(Model_* model, ModelChunkStruct_TYP** chunks, uint32_t* count) {
    if (!model || !chunks) {
        // Either argument may be the null one, so chunks is tested again before being cleared.
        if (chunks)
            *chunks = nullptr;
        return E_INVALIDARG;
    }
    if (!count) {
        *chunks = nullptr;
        return E_INVALIDARG;
    }
    *count = model->chunks.Count();
    *chunks = const_cast<ModelChunkStruct_TYP*>(model->chunks.Data());
    return S_OK;
}

HRESULT SetModelStringList(Model_* model, const char* strings, size_t limit) {
    if (!model)
        return E_INVALIDARG;
    model->strings.Set(strings, limit);
    return S_OK;
}

HRESULT SetModelSubsetReflection(Model_* model, uint32_t subsetIndex, uint32_t classWord,
                                 const SubsetReflectionStruct_TYP* record) {
    if (!model)
        return E_INVALIDARG;
    return model->SetSubsetReflection(subsetIndex, classWord, record);
}

HRESULT SetModelAnimation(Model_* model, Animation_* animation) {
    if (!model)
        return E_INVALIDARG;
    model->SetAnimation(animation);
    return S_OK;
}

} // namespace ZTX
