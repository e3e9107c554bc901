#pragma once
// A model's extra data chunk applied to the model: id 20 becomes its animation, any other id is stored on
// the model (which keeps its own copy).

#include <windows.h>

#include "engine/scene/scene_records.h"

namespace ZTX {
class Model_;
}

// E_INVALIDARG when either is null; 0 otherwise.
HRESULT ApplyModelChunk(ZTX::Model_* model, ZTX::ModelChunkStruct_TYP* chunk);
