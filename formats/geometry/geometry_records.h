#pragma once
// Plain records of a decoded geometry container: per part the vertex, face and subset arrays that one device
// mesh is made from, and for the whole container the light points, the header values the model keeps and one
// three-word record per numbered subset. No Direct3D types: the engine creates the meshes from these arrays
// (vertex bytes are already in the part's FVF layout, indices are 16-bit, one attribute id per face).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vi::geometry {

// HRESULT-style results (the same values as the Windows codes).
constexpr int32_t kGeomOk = 0;
constexpr int32_t kGeomFail = static_cast<int32_t>(0x80004005u);       // E_FAIL
constexpr int32_t kGeomInvalidArg = static_cast<int32_t>(0x80070057u); // E_INVALIDARG

// Highest mesh-stream version the engine accepts.
constexpr uint32_t kMaxMeshStreamVersion = 2;
// Most faces one part may have; a stream that makes more ends its decode there.
constexpr uint32_t kMaxMeshPartFaces = uint32_t{1} << 20;

// Why a container, a code table or a mesh stream was refused, or why a stream's decode ended early.
enum class GeometryFault : uint8_t {
    none,
    // Containers (the container is refused).
    container_too_short,        // below 12 bytes
    container_magic,            // not ZTGY, ZTGX or ZTGE
    container_total_size,       // total size above the bytes given
    container_header_truncated, // the header does not fit in the total size
    // Code tables (the table, and the stream that carries it, are refused).
    table_too_short,    // below 6 bytes, or a ZTHF block below 16
    table_magic,        // neither ZTHN nor ZTHF
    table_version,      // ZTHF version other than 1
    table_symbol_width, // ZTHF symbol width 0 or above 32
    table_value_width,  // value width above 32
    table_tree_nodes,   // the tree needs more nodes than its count (or than the reader's bound)
    table_tree_bits,    // the tree runs past the block
    // Mesh stream header, tables and first pass (the stream is refused).
    stream_too_short,    // below the 38-byte header
    stream_version,      // not 1 or 2, or above the caller's highest
    vertex_format,       // no Direct3D vertex, or coded groups that do not fit in it
    field_width,         // a raw field or a normal width above 32 bits
    quantisation_width,  // a coded group with 0 or more than 32 bits
    ring_bits,           // ring width outside 1 to 17
    strip_table_missing, // table flag 0x4 not set
    table_beyond_stream, // a {length, block} that does not end before the stream's last byte
    table_refused,       // a block the table reader refused (its reason in the report's table_fault)
    counts_truncated,    // the first pass ran out of bits
    // Second pass (the decode ends; the faces before stay).
    bits_ended,             // the bit stream ended or a code did not decode
    vertex_capacity,        // a new or copied vertex beyond the stream's vertex capacity
    reference_not_created,  // a back-reference or ring entry naming no created vertex
    ring_table_missing,     // a ring reference without a ring-reference table
    residual_table_missing, // a predicted vertex whose group has no residual table
    strips_overrun_entries, // a strip beyond the subset's entry count
    strip_reference,        // an instanced strip naming no earlier strip
    face_limit,             // the part reached kMaxMeshPartFaces
    // Result.
    no_faces,      // the stream made no face: no part
    out_of_memory, // an allocation failed: no part
};
const char* GeometryFaultName(GeometryFault fault);

#pragma pack(push, 1)

// One light point of a ZTGY container; the 28-byte layout of the engine's light-point record.
struct GeometryLightPoint {
    float position[3];
    float color[4]; // r, g, b, a
};
static_assert(sizeof(GeometryLightPoint) == 28, "light point record is 28 bytes");

// The three words a mesh stream gives each subset: node id and two further words; -1 stands for none.
struct SubsetRecord {
    int32_t a;
    int32_t b;
    int32_t c;
};
static_assert(sizeof(SubsetRecord) == 12, "subset record is three words");

#pragma pack(pop)

// One numbered subset of a part: its model-wide id and its faces, which lie back to back in the part.
struct DecodedSubset {
    uint32_t id = 0;         // model-wide subset index (attribute id of its faces)
    uint32_t first_face = 0; // index into the part's faces
    uint32_t face_count = 0; // may be 0 for a subset before the part's last subset with faces
};

// One decoded mesh stream: what one device mesh is made from.
struct DecodedMeshPart {
    uint32_t fvf = 0;                   // vertex format of the mesh
    uint32_t vertex_stride = 0;         // bytes per vertex, the FVF's vertex size
    uint32_t vertex_count = 0;          // vertices created (new and copied), at most 65535
    bool carries_normals = false;       // the vertices hold decoded normals (else the model computes them)
    std::vector<uint8_t> vertices;      // vertex_count * vertex_stride bytes in FVF order; unused slots zero
    std::vector<uint16_t> indices;      // three per face
    std::vector<uint32_t> attributes;   // one per face: the model-wide subset id
    std::vector<DecodedSubset> subsets; // the subsets this part numbered, in order

    size_t face_count() const { return attributes.size(); }
};

// A part the container reader could not keep whole: the part that ended the part loop (refused), or a
// part whose decode ended early (kept with the faces before the fault).
struct GeometryNotice {
    GeometryFault fault = GeometryFault::none;
    GeometryFault table_fault = GeometryFault::none; // for table_refused
    uint32_t part = 0;                               // index of the part in the container
    size_t offset = 0;                               // of the part's length word in the container
    bool kept = false;                               // the part was kept (its decode ended early)
};

// A whole container as the model constructor receives it.
struct GeometryContainer {
    uint32_t magic = 0;                           // "ZTGY", "ZTGX" or "ZTGE" as a little-endian word
    uint8_t flag_bytes[4] = {};                   // ZTGY/ZTGX header bytes 12..15, kept by the model
    float model_value = 0.0f;                     // ZTGY/ZTGX header float at 16, kept by the model
    uint8_t flag_byte = 0;                        // ZTGY header byte 24, kept by the model
    float crease_angle = 0.0f;                    // ZTGY, radians; 0 = no smoothing
    std::vector<GeometryLightPoint> light_points; // ZTGY only
    std::vector<DecodedMeshPart> parts;           // the parts decoded before the first failing one
    std::vector<SubsetRecord> subset_records;     // indexed by model-wide subset id
    uint32_t subset_count = 0;                    // subsets numbered over all parts
    GeometryFault fault = GeometryFault::none;    // why the container was refused
    std::vector<GeometryNotice> notices;          // parts refused or cut short, in part order

    void clear() { *this = GeometryContainer{}; }
};

} // namespace vi::geometry
