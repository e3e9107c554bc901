#pragma once
// The model's small owned lists: data chunks, the string list, and the reflection settings of a subset.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/scene/scene_records.h"

namespace ZTX {

// Data chunks by id; each entry's bytes are a heap copy owned by the list.
class ModelChunkList {
  public:
    ModelChunkList() = default;
    ~ModelChunkList() { Clear(); }
    ModelChunkList(const ModelChunkList&) = delete;
    ModelChunkList& operator=(const ModelChunkList&) = delete;

    // Stores a copy; an entry with the same id gets the new bytes. E_INVALIDARG for null, or for bytes
    // missing with a non-zero size; E_OUTOFMEMORY when the copy cannot be made (nothing changes).
    int32_t Set(const ModelChunkStruct_TYP* chunk);
    const ModelChunkStruct_TYP* Data() const { return entries_.empty() ? nullptr : entries_.data(); }
    uint32_t Count() const { return uint32_t(entries_.size()); }
    void Clear();

  private:
    std::vector<ModelChunkStruct_TYP> entries_;
    std::unordered_map<uint32_t, size_t> index_; // entry of each id: a file can store thousands
};

// Zero-terminated strings followed by an empty string.
class ModelStringList {
  public:
    // Copies the strings up to the first empty one, reading at most limit bytes; a list that is not closed
    // within limit keeps its complete strings. Null clears.
    void Set(const char* strings, size_t limit);
    const char* Data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
    size_t ByteCount() const { return bytes_.size(); }
    uint32_t Count() const { return count_; }

  private:
    std::vector<char> bytes_;
    uint32_t count_ = 0;
};

// Stores the class word and, with a record, the plane, mirror plane and flags, and the normal and tangent of
// a planar subset. A plane without a direction (zero or non-finite a, b, c) is not planar, and a mirror
// plane without one does not mirror.
void ApplySubsetReflection(SubsetStruct_TYP& subset, uint32_t classWord,
                           const SubsetReflectionStruct_TYP* record);

} // namespace ZTX
