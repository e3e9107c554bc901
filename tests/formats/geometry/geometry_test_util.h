#pragma once
// Helpers of the geometry tests: hand-built streams and reading decoded vertices back.

#include "formats/geometry/mesh_stream.h"
#include "tests/support/geometry_writer/huffman_writer.h"
#include "tests/support/geometry_writer/mesh_stream_writer.h"

#include <cstring>
#include <initializer_list>

namespace geomtest {

using vi::geomw::BitWriter;
using vi::geomw::Bytes;

// Bit stream of a hand-built stream, with the entry kinds spelled out.
struct Script {
    BitWriter bits;
    void raw(uint32_t v, unsigned n) { bits.put(v, n); }
    void box(float lo, float hi) {
        bits.f32(lo);
        bits.f32(hi);
    }
    void words(uint16_t a, uint16_t b, uint16_t c) {
        raw(a, 16);
        raw(b, 16);
        raw(c, 16);
    }
    void fresh(std::initializer_list<uint32_t> codes, unsigned width) {
        bits.bit(0);
        for (uint32_t c : codes)
            raw(c, width);
    }
    void ring(uint32_t value, unsigned r) {
        bits.bit(1);
        bits.bit(0);
        raw(value, r);
    }
    void back(uint32_t value, bool copy, unsigned width = 16) {
        bits.bit(1);
        bits.bit(1);
        bits.bit(copy ? 1 : 0);
        raw(value, width);
    }
};

struct Decoded {
    bool ok = false;
    vi::geometry::DecodedMeshPart part;
    std::vector<vi::geometry::SubsetRecord> records;
    uint32_t counter = 0;
    vi::geometry::MeshStreamReport report;
};

inline Decoded decode(const Bytes& stream, uint32_t max_version = 2, uint32_t counter = 0) {
    Decoded d;
    d.counter = counter;
    d.ok = vi::geometry::DecodeMeshStream(max_version, stream.data(), stream.size(), &d.part, d.counter,
                                          d.records, &d.report);
    return d;
}

inline float vf(const vi::geometry::DecodedMeshPart& p, uint32_t vertex, unsigned slot) {
    float f;
    std::memcpy(&f, p.vertices.data() + size_t{vertex} * p.vertex_stride + slot * 4u, 4);
    return f;
}

inline std::vector<uint16_t> faces(std::initializer_list<uint16_t> f) {
    return std::vector<uint16_t>(f);
}

} // namespace geomtest
