// Mesh streams: decode and check that the arrays agree with each other.
#include "formats/geometry/mesh_stream.h"

#include <cstdlib>

using namespace vi::geometry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedMeshPart part;
    std::vector<SubsetRecord> records;
    uint32_t counter = 3;
    MeshStreamReport report;
    const bool ok = DecodeMeshStream(2, data, size, &part, counter, records, &report);
    // The work is bounded by the bits: each code-tree walk takes one, and each value at most a vertex's
    // components per entry bit.
    if (report.symbol_walks > report.bits_read || report.values > 64 * (report.bits_read + 1))
        std::abort();
    if (report.faces > kMaxMeshPartFaces || report.face_slots > kMaxMeshPartFaces)
        std::abort();
    if (!ok) {
        if (counter != 3 || !records.empty() || report.fault == GeometryFault::none)
            std::abort();
        return 0;
    }
    if (part.vertices.size() != size_t{part.vertex_count} * part.vertex_stride || part.vertex_count > 65535)
        std::abort();
    if (part.indices.size() != part.attributes.size() * 3 || part.attributes.empty())
        std::abort();
    for (uint16_t i : part.indices)
        if (i >= part.vertex_count)
            std::abort();
    if (records.size() != counter - 3 || part.subsets.size() != records.size())
        std::abort();
    for (uint32_t a : part.attributes)
        if (a < 3 || a >= counter)
            std::abort();
    return 0;
}
