#pragma once
// The ids of a model's data chunks: one numbering for every format that carries them (the extra chunks of
// object files, the descriptors of ZCO/LMO blobs). Ids without a meaning here are stored on the model as
// they come.

#include <cstdint>

namespace vi::fmt {

constexpr uint32_t kChunkAnimation = 20;          // a blob animation, built into the model's animation
constexpr uint32_t kChunkTextureTable = 256;      // ZCO embedded-texture table
constexpr uint32_t kChunkViewpoints = 273;        // stored viewpoints, 32 bytes each
constexpr uint32_t kChunkBackground = 274;        // the background record with its texture names
constexpr uint32_t kChunkSubsetReflections = 276; // one 38-byte reflection record a subset
constexpr uint32_t kChunkViewpointNames = 65538;  // the names of the stored viewpoints
constexpr uint32_t kChunkAnimated = 0x10000;      // marks an animated model (also stored as a chunk)

} // namespace vi::fmt
