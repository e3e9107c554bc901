#pragma once
// Internal to the container reader: the state shared by the block loop and the chunk handlers.

#include <cstddef>
#include <cstdint>

#include "formats/y3d/blob_storage.h"
#include "formats/y3d/y3d_container.h"

namespace vi::y3d::detail {

struct WalkContext {
    Y3DContainerState& state;
    Y3DReadReport* report = nullptr;
    int block = -1;
    size_t chunk_offset = 0;
    size_t missing_instance_budget = limits::kMaxMissingInstances;
    size_t over_ratio_budget = limits::kMaxOverRatioExpansion;

    void Notice(NoticeCode code, size_t offset, uint32_t value = 0);
    void NoticeInChunk(NoticeCode code, uint32_t value = 0) { Notice(code, chunk_offset, value); }
};

// Reads one chunk payload of a kind that has a handler (1 to 9, 11).
void HandleChunk(uint32_t kind, BlobStorageData& chunk, WalkContext& ctx);

} // namespace vi::y3d::detail
