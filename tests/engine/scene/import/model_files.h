#pragma once
// Small model files of the model loader tests: a text .x quad and a geometry container of one quad.

#include <cstdint>
#include <vector>

#include "tests/support/geometry_writer/container_writer.h"
#include "tests/support/geometry_writer/mesh_stream_writer.h"

namespace model_files {

using Bytes = std::vector<uint8_t>;

inline Bytes TextX() {
    const char x[] = "xof 0303txt 0032\n"
                     "Mesh quad {\n 4;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 1.0;1.0;0.0;,\n 0.0;1.0;0.0;;\n"
                     " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n}\n";
    return Bytes(x, x + sizeof(x) - 1);
}

// One subset (animation node 0) of one strip over four vertices with a texture-coordinate pair.
inline Bytes QuadContainer() {
    namespace gw = vi::geomw;
    gw::MeshDesc m;
    for (uint32_t i = 0; i < 4; ++i)
        m.vertices.push_back({float(i & 1), float(i >> 1 & 1), 0.0f, float(i & 1), float(i >> 1 & 1)});
    gw::SubsetDesc s;
    s.strips.push_back({{0, 1, 2, 3}});
    s.words[0] = 0; // animation node id 0
    m.subsets.push_back(s);
    gw::StreamOptions o;
    o.fvf = 0x102;
    o.qn = 0;
    gw::ContainerDesc desc;
    desc.parts.push_back(gw::EncodeMeshStream(m, o).bytes);
    return gw::WriteContainer(desc);
}

} // namespace model_files
