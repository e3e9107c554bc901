#pragma once
// What the reader hands out after a read, decided on the plain records: the size of the object vector, the
// light set that carries the scene's own lights, the reflection records of a model's extra chunk 276 and
// the fields of an embedded texture chunk. No engine types here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/y3d/y3d_records.h"

namespace vi::y3d {

// Largest object index an instance record may carry; records beyond it are skipped by the hand-out (the
// object vector is sized by the largest index, so the bound is the vector's bound).
inline constexpr uint32_t kMaxObjectIndex = 65535;

// The instance lists of all parts, in part order.
using InstanceLists = std::span<const std::span<const Y3DInstanceData>>;

// Entries the object vector needs: the largest object index within the bound, plus one; one entry when no
// record is within the bound.
size_t ObjectVectorSize(InstanceLists parts);

// The light set handed out as the scene's lights: the first (0-based) that no instance record names
// (light-set numbers count from 1; 0 and numbers beyond the list name nothing). nullopt when every set is
// named.
std::optional<size_t> UnnamedLightSet(InstanceLists parts, size_t light_set_count);

// One 38-byte reflection record of extra chunk 276.
inline constexpr size_t kReflectionRecordSize = 38;
struct ReflectionRecord {
    uint32_t class_word = 0;
    float plane[4] = {};
    float mirror_plane[4] = {};
    uint8_t planar = 0;
    uint8_t mirror = 0;
};
// The records for a model of subset_count subsets: one per subset while the chunk holds a whole record;
// records beyond the subset count are not read.
std::vector<ReflectionRecord> ReflectionRecords(std::span<const uint8_t> chunk, uint32_t subset_count);

// Chunk kinds 4 and 6: [u32 flags,] u32 name length K, K bytes holding the zero-terminated name, the image
// to the end of the payload. nullopt when the name's bytes run past the payload or hold no zero byte.
std::optional<Y3DTextureData> ParseTextureChunk(std::span<const uint8_t> payload, bool flags_word);

} // namespace vi::y3d
