#pragma once
// Mesh stream decoder: one compressed part of a geometry container to vertex, face and subset arrays.

#include "formats/geometry/geometry_records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vi::geom {

constexpr size_t kMeshStreamHeaderSize = 38;

// Table-flag bits of the stream header.
constexpr uint32_t kTableNoTextureBits = 0x1;
constexpr uint32_t kTableReset = 0x2;
constexpr uint32_t kTableStripLength = 0x4;
constexpr uint32_t kTableRing = 0x8;
constexpr uint32_t kTablePosition = 0x10;
constexpr uint32_t kTableBlend = 0x20;
constexpr uint32_t kTableTexture = 0x40;
constexpr uint32_t kTableUnused1 = 0x80;
constexpr uint32_t kTableUnused2 = 0x100;
constexpr uint32_t kTableNormal = 0x200;

// Bits needed to write x (0 for 0).
unsigned BitsFor(uint32_t x);

// Decodes the stream of size bytes into *part. The subsets that take a number (all up to the last one with a
// face) are numbered from subset_counter on, which advances by that many, and their records are appended to
// records, so that records stay indexed by subset id. Returns false for a stream refused by its header,
// tables or first pass, for a stream without any face, and for a null part; then nothing is changed.
bool DecodeMeshStream(uint32_t max_version, const uint8_t* bytes, size_t size, DecodedMeshPart* part,
                      uint32_t& subset_counter, std::vector<SubsetRecord>& records);

} // namespace vi::geom
