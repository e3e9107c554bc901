// Q7K1 objects parsed and converted into wide ZCO image records; the first byte's bit 0 is the construction
// flag. Every corner names a converted vertex, every neighbour a face that names this face back, and each
// group holds its part's vertices and faces (none for a part without either).
#include <cstdlib>

#include "formats/blob/q7k_convert.h"

using namespace ZTX;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1u << 16)
        return 0;
    Q7kObject object;
    std::vector<ZcoDescriptor> descriptors;
    if (!ParseContainerObject(nullptr, {data + 1, size - 1}, object, data[0] & 1, &descriptors))
        return 0;
    size_t faces = 0;
    for (const Q7kPart& p : object.parts)
        faces += p.faces.size();
    if (faces > 1u << 18) // instances multiply what few bytes make; the limit itself is tested natively
        return 0;
    ZcoRecords r;
    if (!ConvertQ7kObject(object, r) || r.faces.size() != faces || r.groups.size() != object.parts.size())
        std::abort();
    size_t vertices = 0;
    for (size_t i = 0; i < r.groups.size(); ++i) {
        const Q7kPart& p = object.parts[i];
        vertices += p.vertices.size();
        const bool empty = p.vertices.empty() || p.faces.empty();
        if (r.groups[i].vertex_count != (empty ? 0 : p.vertices.size()) ||
            r.groups[i].face_count != (empty ? 0 : int32_t(p.faces.size())))
            std::abort();
    }
    if (vertices != r.vertices.size())
        std::abort();
    for (const ZcoVertex& v : r.vertices)
        if (v.flags != 0 && v.flags != kZcoVertexSmoothGroups)
            std::abort();
    for (uint32_t f = 0; f < r.faces.size(); ++f) {
        const ZcoFace& face = r.faces[f];
        for (uint32_t c : face.corners)
            if (c >= r.vertices.size())
                std::abort();
        for (uint32_t g : face.neighbours) {
            if (g >= r.faces.size())
                std::abort();
            if (g == f)
                continue;
            bool back = false;
            for (uint32_t n : r.faces[g].neighbours)
                back = back || n == f;
            if (!back)
                std::abort();
        }
    }
    return 0;
}
