#pragma once
// The benchmarks' large object file: eight parts (objects 0 to 7) of a wavy height field (about 1.03 million
// triangles) in bzip2 blocks, written by the test writers.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/support/geometry_writer/container_writer.h"
#include "tests/support/geometry_writer/mesh_stream_writer.h"
#include "tests/support/y3d_writer/y3d_writer.h"

namespace bench {

namespace gw = vi::geomw;
namespace yt = vi::y3d::test;

constexpr int kParts = 8;
constexpr uint32_t kColumns = 256, kRows = 253; // 128520 triangles per part; band edges are repeated
constexpr int kSubsetsPerPart = 3;

// A wavy height field per part: positions, analytic normals, texture coordinates.
inline gw::MeshDesc grid_part(int part) {
    gw::MeshDesc m;
    m.vertices.reserve(size_t{kColumns} * kRows);
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c) {
            const float x = static_cast<float>(c) * 0.1f, y = static_cast<float>(r) * 0.1f + part * 25.4f;
            const float z = std::sin(x * 0.7f) * std::cos(y * 0.4f) * 2.0f;
            const float dx = 0.7f * std::cos(x * 0.7f) * std::cos(y * 0.4f) * 2.0f;
            const float dy = -0.4f * std::sin(x * 0.7f) * std::sin(y * 0.4f) * 2.0f;
            const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            // Mirrored in y, so that the strips' winding faces the viewer's camera.
            m.vertices.push_back({x, -y, z, -dx / len, dy / len, 1.0f / len, c / 255.0f, r / 254.0f});
        }
    // Row bands as subsets; each band is a run of row-pair strips.
    const uint32_t band = (kRows - 1 + kSubsetsPerPart - 1) / kSubsetsPerPart;
    for (int s = 0; s < kSubsetsPerPart; ++s) {
        gw::SubsetDesc sub;
        sub.words[0] = part * kSubsetsPerPart + s;
        for (uint32_t r = s * band; r < std::min<uint32_t>((s + 1) * band, kRows - 1); ++r) {
            gw::StripDesc strip;
            for (uint32_t c = 0; c < kColumns; ++c) {
                strip.vertices.push_back(r * kColumns + c);
                strip.vertices.push_back((r + 1) * kColumns + c);
            }
            sub.strips.push_back(std::move(strip));
        }
        m.subsets.push_back(std::move(sub));
    }
    return m;
}

inline yt::Bytes build_object_file() {
    yt::Bytes file = yt::Header();
    for (int p = 0; p < kParts; ++p) {
        gw::StreamOptions o;
        o.fvf = 0x112;
        o.qp = 16;
        o.qn = 10;
        o.qt = 12;
        o.ring_bits = 11;
        const gw::EncodedStream stream = gw::EncodeMeshStream(grid_part(p), o);
        gw::ContainerDesc c;
        std::memcpy(c.magic, "ZTGE", 5);
        c.parts = {stream.bytes};
        const yt::Bytes chunk =
            yt::Chunk(1, yt::PartKind1(gw::WriteContainer(c), {yt::Placed(uint32_t(p), 0, 0, 0)}));
        const yt::Bytes block = yt::Bzip2Block(chunk);
        file.insert(file.end(), block.begin(), block.end());
    }
    const yt::Bytes end = yt::EndBlock();
    file.insert(file.end(), end.begin(), end.end());
    return file;
}

} // namespace bench
