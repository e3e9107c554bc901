// Mesh streams at full size from small inputs: u16 size in KiB (at most 2048) and a fill byte, then a
// stream that is extended with the fill byte to that size. Reaches the decoder's real limits (faces per
// part, work per bit) that short inputs cannot, and checks the work it does against its counters.
#include "formats/geometry/mesh_stream.h"

#include <cstdlib>
#include <vector>

using namespace vi::geometry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const size_t target = std::min<size_t>(data[0] | (data[1] << 8), 2048) * 1024;
    std::vector<uint8_t> stream(data + 3, data + size);
    if (stream.size() < target)
        stream.resize(target, data[2]);
    DecodedMeshPart part;
    std::vector<SubsetRecord> records;
    uint32_t counter = 0;
    MeshStreamReport report;
    const bool ok = DecodeMeshStream(2, stream.data(), stream.size(), &part, counter, records, &report);
    // Each code-tree walk takes a bit; each value at most a vertex's components per entry bit.
    if (report.symbol_walks > report.bits_read || report.values > 64 * (report.bits_read + 1))
        std::abort();
    if (report.faces > kMaxMeshPartFaces || report.face_slots > kMaxMeshPartFaces)
        std::abort();
    if (ok && (part.face_count() != report.faces || part.face_count() == 0))
        std::abort();
    return 0;
}
