// Containers decoded on several threads reach the receiver in their order, each exactly as a decode on its
// own gives it, failures included.
#include "geometry_test_util.h"

#include "formats/geometry/geometry_batch.h"
#include "formats/geometry/geometry_container.h"
#include "tests/support/geometry_writer/container_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace vi::geometry;
using vi::geomw::Bytes;

namespace {

// A wavy grid of w x h vertices in one subset of row strips.
Bytes grid_stream(uint32_t w, uint32_t h, int32_t node) {
    vi::geomw::MeshDesc m;
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) {
            const float x = float(c) * 0.3f, y = float(r) * 0.2f, z = std::sin(x) * std::cos(y);
            m.vertices.push_back({x, y, z, 0, 0, 1, float(c) / float(w), float(r) / float(h)});
        }
    vi::geomw::SubsetDesc s;
    s.words[0] = node;
    for (uint32_t r = 0; r + 1 < h; ++r) {
        vi::geomw::StripDesc strip;
        for (uint32_t c = 0; c < w; ++c) {
            strip.vertices.push_back(r * w + c);
            strip.vertices.push_back((r + 1) * w + c);
        }
        s.strips.push_back(std::move(strip));
    }
    m.subsets.push_back(std::move(s));
    return vi::geomw::EncodeMeshStream(m, vi::geomw::StreamOptions{}).bytes;
}

Bytes container(const char* magic, std::vector<Bytes> parts) {
    vi::geomw::ContainerDesc desc;
    std::memcpy(desc.magic, magic, 5);
    desc.parts = std::move(parts);
    return vi::geomw::WriteContainer(desc);
}

template <class T> void put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T> void put_all(std::string& out, const std::vector<T>& v) {
    put(out, v.size());
    out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

std::string flatten(int32_t result, const GeometryContainer& c) {
    std::string o;
    put(o, result);
    put(o, c.magic);
    put(o, c.flag_bytes);
    put(o, c.model_value);
    put(o, c.flag_byte);
    put(o, c.crease_angle);
    put_all(o, c.light_points);
    put_all(o, c.subset_records);
    put(o, c.subset_count);
    put(o, c.fault);
    for (const GeometryNotice& n : c.notices)
        for (size_t v : {size_t(n.fault), size_t(n.table_fault), size_t(n.part), n.offset, size_t(n.kept)})
            put(o, v);
    for (const DecodedMeshPart& p : c.parts) {
        for (uint32_t v : {p.fvf, p.vertex_stride, p.vertex_count, uint32_t(p.carries_normals)})
            put(o, v);
        put_all(o, p.vertices);
        put_all(o, p.indices);
        put_all(o, p.attributes);
        for (const DecodedSubset& s : p.subsets)
            for (uint32_t v : {s.id, s.first_face, s.face_count})
                put(o, v);
    }
    return o;
}

TEST(GeometryBatch, EveryContainerAsItsOwnDecodeGivesItInOrder) {
    Bytes cut = container("ZTGE", {grid_stream(20, 9, 2)});
    cut.resize(cut.size() / 2);
    Bytes bad_part = container("ZTGX", {grid_stream(6, 6, 3), grid_stream(7, 5, 4)});
    bad_part[bad_part.size() - 9] ^= 0x5A; // the second part's stream damaged near its end
    Bytes wrong_magic = container("ZTGE", {grid_stream(5, 5, 0)});
    wrong_magic[0] = 'X';
    const std::vector<Bytes> inputs = {
        container("ZTGE", {grid_stream(40, 30, 0)}),
        cut,
        container("ZTGY", {grid_stream(10, 10, 1), grid_stream(12, 4, 5)}),
        wrong_magic,
        Bytes{1, 2, 3},
        bad_part,
        container("ZTGE", {grid_stream(64, 50, 6)}),
        container("ZTGE", {}),
        container("ZTGX", {grid_stream(3, 3, 7)}),
    };
    std::vector<std::span<const uint8_t>> views(inputs.begin(), inputs.end());
    std::vector<std::string> alone;
    for (const Bytes& b : inputs) {
        GeometryContainer c;
        const int32_t rc = ReadGeometryContainer(2, b.data(), b.size(), c);
        alone.push_back(flatten(rc, c));
    }
    for (unsigned threads : {1u, 2u, 4u, 0u}) {
        size_t next = 0;
        DecodeGeometryBatch(views, 2, threads, [&](size_t i, int32_t rc, GeometryContainer& c) {
            EXPECT_EQ(i, next++);
            EXPECT_EQ(flatten(rc, c), alone[i]) << "container " << i << ", " << threads << " threads";
        });
        EXPECT_EQ(next, inputs.size());
    }
}

} // namespace
