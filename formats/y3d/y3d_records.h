#pragma once
// Plain records of a decoded object file: what the container walk collects before the engine hand-out turns
// geometry, material libraries, lights, animations and textures into engine objects. No engine types here;
// every embedded item is kept as the bytes the file holds for it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/material/material_library.h"

namespace vi::y3d {

// A GUID in the file's byte order (Windows layout: u32, u16, u16, 8 bytes, little-endian).
struct Guid {
    uint8_t bytes[16] = {};
    bool operator==(const Guid&) const = default;
};

// The 76-byte header.
struct Y3DHeader {
    uint8_t signature[16] = {};
    uint32_t check_word_1 = 0;
    uint32_t check_word_2 = 0;
    uint32_t word_a = 0;
    uint32_t word_b = 0;
    Guid format_identifier;
    Guid second_identifier;
    uint32_t option_word = 0;
};

// One placement of a part. Memory order as the reader keeps it (the file has index, library, matrix, set).
struct Y3DInstanceData {
    float world[16] = {};
    uint32_t material_library = 0; // 1-based position in the library list, 0 = none
    uint32_t object_index = 0;
    uint32_t light_set = 0; // 1-based position in the light-set list, 0 = none
};

// An extra data chunk waiting for its part's model.
struct Y3DExtraChunk {
    uint32_t id = 0;
    std::vector<uint8_t> data;
};

struct Y3DPartData {
    std::vector<uint8_t> geometry;  // geometry container; empty: no model
    std::vector<uint8_t> animation; // animation chunk bound to the model; empty: none
    std::vector<Y3DInstanceData> instances;
    std::vector<Y3DExtraChunk> pending_chunks;
};

struct Y3DMaterialLibData {
    std::vector<uint8_t> blob; // the whole library
    // Where its string table lies in the blob and how many whole strings it holds (none when the blob is no
    // valid library); LibraryStringWalk lists them.
    ZTX::LibraryStringTable strings;
};

struct Y3DLightLink {
    uint32_t light_slot = 0;    // light point on the object's model
    std::vector<uint8_t> chunk; // the light chunk, exactly the bytes its record holds
};
using Y3DLightSet = std::vector<Y3DLightLink>;

// An embedded texture (chunk kinds 4 and 6).
struct Y3DTextureData {
    uint32_t kind = 4;
    uint32_t flags = 0; // kind 6 only; bit 0 marks the texture
    std::string name;
    std::vector<uint8_t> image;
};

// Everything a read collects. Reading adds to what is already held; the part counter keeps counting.
struct Y3DContainerState {
    std::vector<Y3DPartData> parts;
    std::vector<Y3DMaterialLibData> material_libraries;
    std::vector<Y3DLightSet> light_sets;
    std::vector<Y3DTextureData> textures;
    uint32_t part_counter = 0;
    std::vector<uint32_t> special_flags; // empty: none
};

// Bounds the reader applies to counts and sizes it would otherwise take as they stand.
namespace limits {
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Largest expanded size of one compressed block.
inline constexpr size_t kMaxExpandedBlock = size_t{256} << 20;
// Largest expansion ratio of a compressed block (raw size over stored size), with a floor for tiny blocks.
inline constexpr size_t kMaxExpansionRatio = 1024;
inline constexpr size_t kExpansionFloor = size_t{1} << 20;
// Raw bytes that blocks claim beyond the ratio (leaning on the floor), summed over one read; without it every
// 20-byte block header could claim the floor.
inline constexpr size_t kMaxOverRatioExpansion = size_t{16} << 20;
// Largest part list; kind 7 indices and the part counter beyond it are dropped.
inline constexpr size_t kMaxParts = 65536;
// Instance records that lie wholly beyond their payload (appended as zero records) over one read.
inline constexpr size_t kMaxMissingInstances = 65536;
// Contents of blocks decoded ahead of the walk, held at once (the blocks in flight times the largest).
inline constexpr size_t kMaxBytesInFlight = 2 * kMaxExpandedBlock;
#else
// Fuzz builds scale the bounds down so that every run stays short; the checks themselves are the same.
inline constexpr size_t kMaxExpandedBlock = size_t{4} << 20;
inline constexpr size_t kMaxExpansionRatio = 1024;
inline constexpr size_t kExpansionFloor = size_t{64} << 10;
inline constexpr size_t kMaxOverRatioExpansion = size_t{256} << 10;
inline constexpr size_t kMaxParts = 1024;
inline constexpr size_t kMaxMissingInstances = 1024;
inline constexpr size_t kMaxBytesInFlight = 2 * kMaxExpandedBlock;
#endif
} // namespace limits

} // namespace vi::y3d
