/*
 * Sends a chunk to the model by its id, decoding animation bytes into an engine object first.
 */
#include "codec/model_chunks.h"

#include "codec/animations.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
#include "formats/common/model_chunk_ids.h"

HRESULT ApplyModelChunk(ZTX::Model_* model, ZTX::ModelChunkStruct_TYP* chunk) {
    if (!model || !chunk)
        return E_INVALIDARG;
    if (chunk->id != vi::fmt::kChunkAnimation) {
        model->SetChunk(chunk);
        return S_OK;
    }
    // An empty animation chunk leaves the model untouched, but a refused blob still reaches
    // SetAnimation, as null.
    if (chunk->data && chunk->size) {
        ZTX::Animation_* animation =
            vi::codec::AnimationFromBlob({static_cast<const uint8_t*>(chunk->data), chunk->size});
        model->SetAnimation(animation);
        if (animation)
            animation->Release();
    }
    return S_OK;
}
