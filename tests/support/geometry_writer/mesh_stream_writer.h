#pragma once
// Test-only mesh stream encoder: strips of vertices to one compressed stream, plus what a decoder must give
// back for it (the same float reconstruction run in closed loop), for round trips.

#include "tests/support/geometry_writer/bit_writer.h"
#include "tests/support/geometry_writer/huffman_writer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vi::geomw {

struct StreamOptions {
    uint32_t version = 2;
    uint32_t fvf = 0x112; // XYZ | NORMAL | TEX1
    unsigned qp = 16, qn = 12, qt = 12, qb = 8;
    unsigned ring_bits = 5;
    bool predict = true;       // residual tables; without them every vertex is absolute
    bool ring = true;          // ring references (else back-references only)
    bool huffman = true;       // ZTHF tables (else ZTHN raw tables)
    unsigned symbol_split = 1; // residual symbols per value
    bool copies = false;       // some references become copies
    bool no_texture_bits = false;
    uint32_t seed = 1;
};

struct StripDesc {
    std::vector<uint32_t> vertices; // mesh vertex ids; at least 3 for a plain strip
    bool instanced = false;         // repeats strip `ref` of the subset under the transform below
    uint32_t ref = 0;
    int32_t rotation[4] = {8191, 0, 0, 8191}; // a, b, c, d in units of 1/8191 (-8192..8191)
    int32_t translation[3] = {0, 0, 0};       // in units of the position box
    bool s1 = false, s2 = false;
    bool has_scale = false;
    float scale = 1.0f;
};

struct SubsetDesc {
    std::vector<StripDesc> strips;
    bool no_texture = false;
    int32_t words[3] = {-1, -1, -1};
};

struct MeshDesc {
    // Per vertex the coded components in stream order: position, normal, blend weights, texture.
    std::vector<std::vector<float>> vertices;
    std::vector<SubsetDesc> subsets;
};

struct EncodedStream {
    Bytes bytes;
    // What the stream decodes to.
    uint32_t stride = 0;
    uint32_t vertex_count = 0;
    Bytes vertices; // FVF order
    std::vector<uint16_t> indices;
    std::vector<uint32_t> face_subsets;        // subset of the stream per face
    std::vector<std::array<int32_t, 3>> words; // per numbered subset
    uint32_t numbered = 0;
    bool carries_normals = false;
    uint32_t absolute = 0, predicted = 0, references = 0, copies = 0, resets = 0;
};

// Coded float components per vertex for the FVF (position, normal when qn > 0, blend weights, texture).
unsigned CodedComponents(uint32_t fvf, unsigned qn);

EncodedStream EncodeMeshStream(const MeshDesc& mesh, const StreamOptions& options);

// Fixed fields of a stream header, for streams built by hand.
struct StreamHeader {
    uint32_t version = 2, table_flags = 0x4, fvf = 0x102, k = 1, reset_count = 0;
    uint16_t subsets = 1, vertex_capacity = 16;
    uint8_t reset_width = 0, strip_width = 8, entry_width = 16, back_width = 16;
    uint8_t qp = 8, qb = 8, qt = 8, ring_bits = 1, qn = 0;
};
// Header, then each table as {u32 length, block}, then the bit stream and one pad byte.
Bytes BuildStream(const StreamHeader& header, const std::vector<Bytes>& tables, const BitWriter& bits,
                  bool pad = true);

} // namespace vi::geomw
