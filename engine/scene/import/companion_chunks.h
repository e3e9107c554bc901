#pragma once
// The companion chunks of a model name (resource kind 4), which the model loader hands to the builders of
// Q3DD models and tagged containers.

#include <cstdint>
#include <vector>

#include "engine/scene/scene_records.h"

namespace ZTX {

class AllLoaders_;

// Companion chunks (kind 4): a record {u32 count, pointer to count {u32 id, pointer, u32 size}} built in
// memory by its loader. The chunks are copied; the record goes back to its loader.
struct CompanionChunks {
    std::vector<ModelChunkStruct_TYP> chunks;
    std::vector<std::vector<uint8_t>> bytes;
};

// Copies the companion chunks delivered for the name, if any; the loaded item is discarded.
void LoadCompanions(AllLoaders_& loaders, const char* name, bool useCache, CompanionChunks& out);

} // namespace ZTX
