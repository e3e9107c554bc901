/*
 * Fetches the companion record of a model name, copies its chunks into the caller's storage and
 * gives the item back, whether the copy succeeds or throws.
 */
#include "engine/scene/import/companion_chunks.h"

#include <cstring>

#include "engine/core/resource_load.h"
#include "engine/core/resource_manager.h"

namespace ZTX {

namespace {

constexpr uint32_t kMaxCompanionChunks = 65536;

// The record as the loader built it; chunk bytes are copied.
void CopyCompanions(const uint8_t* raw, uint32_t size, CompanionChunks& out) {
    // The pointer follows the 4-byte count without padding, so both are read with memcpy; a 64-bit
    // build needs 12 bytes.
    if (raw && size >= 4 + sizeof(void*)) {
        uint32_t count = 0;
        const ModelChunkStruct_TYP* entries = nullptr;
        std::memcpy(&count, raw, 4);
        std::memcpy(&entries, raw + 4, sizeof(entries));
        if (entries && count <= kMaxCompanionChunks) {
            out.bytes.reserve(count);
            for (uint32_t i = 0; i < count; ++i) {
                const ModelChunkStruct_TYP e = entries[i];
                const uint8_t* data = static_cast<const uint8_t*>(e.data);
                // Null data gives an empty chunk that keeps its id, whatever size the entry
                // states.
                out.bytes.emplace_back(data, data ? data + e.size : data);
                // Points into the copy, not the record, so the chunk outlives the item but depends
                // on out.bytes.
                out.chunks.push_back({e.id, out.bytes.back().data(), uint32_t(out.bytes.back().size())});
            }
        }
    }
}

} // namespace

void LoadCompanions(AllLoaders_& loaders, const char* name, bool useCache, CompanionChunks& out) {
    LoadedItemStruct_TYP* item = nullptr;
    if (loaders.FindOrLoadItem(kKindModelCompanion, name, useCache, &item) != kLoaderDelivered || !item)
        return;
    const uint8_t* raw = static_cast<const uint8_t*>(item->rawBytes);
    try {
        CopyCompanions(raw, item->size, out);
    } catch (...) {
        DiscardUnbuiltItem(loaders, item);
        throw;
    }
    DiscardUnbuiltItem(loaders, item);
}

} // namespace ZTX
