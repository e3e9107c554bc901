#pragma once
// Mesh stream decoder: one compressed part of a geometry container to vertex, face and subset arrays.

#include "formats/geometry/geometry_records.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vi::geometry {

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

// What a decode found and the work it did.
struct MeshStreamReport {
    GeometryFault fault = GeometryFault::none; // why the stream was refused, or why its decode ended early
    GeometryFault table_fault = GeometryFault::none; // the table reader's reason, for table_refused
    uint32_t subset = 0;                             // subset being decoded when a second-pass fault ended it
    uint64_t bit_offset = 0;                         // position in the bit stream where decoding ended
    // Work: bits taken from the bit stream, code-tree walks (symbol decodes), faces and vertices made, and
    // what was allocated for them.
    uint64_t bits_read = 0;
    uint64_t values = 0; // coded values read (table values and residuals)
    uint64_t symbol_walks = 0;
    uint32_t faces = 0;
    uint32_t vertices = 0;
    uint64_t face_slots = 0;
    uint64_t vertex_bytes = 0;
};

// Decodes one stream into *part. The subsets that take a number (all up to the last one with a face) are
// numbered from subset_counter on, which advances by that many, and their records are appended to records,
// so that records stay indexed by subset id. Returns false for a stream refused by its header, tables or
// first pass, for a stream without any face, and for a null part; then nothing is changed. A decode that
// ends early (bad data in the second pass, or kMaxMeshPartFaces reached) keeps the faces before it.
bool DecodeMeshStream(uint32_t max_version, std::span<const uint8_t> stream, DecodedMeshPart* part,
                      uint32_t& subset_counter, std::vector<SubsetRecord>& records,
                      MeshStreamReport* report = nullptr);
bool DecodeMeshStream(uint32_t max_version, const uint8_t* bytes, size_t size, DecodedMeshPart* part,
                      uint32_t& subset_counter, std::vector<SubsetRecord>& records,
                      MeshStreamReport* report = nullptr);

} // namespace vi::geometry
