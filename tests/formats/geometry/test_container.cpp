#include "geometry_test_util.h"

#include "formats/geometry/geometry_container.h"
#include "tests/support/geometry_writer/container_writer.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

using namespace geomtest;
using namespace vi::geometry;
using vi::geomw::ContainerDesc;
using vi::geomw::EncodeMeshStream;
using vi::geomw::MeshDesc;
using vi::geomw::StreamOptions;
using vi::geomw::WriteContainer;

namespace {

// A quad in one subset with the words {node, 1, 2}; optionally a second subset without faces.
Bytes quad_stream(int32_t node, bool trailing_empty_subset = false) {
    MeshDesc m;
    m.vertices = {{0, 0, 0, 0, 0, 1, 0, 0},
                  {1, 0, 0, 0, 0, 1, 1, 0},
                  {0, 1, 0, 0, 0, 1, 0, 1},
                  {1, 1, 0, 0, 0, 1, 1, 1}};
    vi::geomw::SubsetDesc s;
    s.strips.push_back({{0, 1, 2, 3}});
    s.words[0] = node;
    s.words[1] = 1;
    s.words[2] = 2;
    m.subsets.push_back(s);
    if (trailing_empty_subset) {
        vi::geomw::SubsetDesc empty;
        empty.strips.push_back({{0, 1, 1}}); // a repeated vertex: no face
        empty.words[0] = 99;
        m.subsets.push_back(empty);
    }
    return EncodeMeshStream(m, StreamOptions{}).bytes;
}

ContainerDesc container(const char* magic, std::vector<Bytes> parts) {
    ContainerDesc desc;
    std::memcpy(desc.magic, magic, 5);
    desc.parts = std::move(parts);
    return desc;
}

GeometryContainer read(const Bytes& b, int32_t expected = kGeomOk) {
    GeometryContainer c;
    EXPECT_EQ(ReadGeometryContainer(2, b.data(), b.size(), c), expected);
    return c;
}

} // namespace

TEST(GeometryContainer, ZtgyHeaderLightPointsAndParts) {
    ContainerDesc desc = container("ZTGY", {quad_stream(4), quad_stream(5)});
    desc.flag_bytes[0] = 1;
    desc.flag_bytes[3] = 9;
    desc.model_value = 2.5f;
    desc.flag_byte = 7;
    desc.crease_angle = 0.75f;
    desc.light_points = {{{1, 2, 3}, {0.5f, 0.25f, 1, 1}}, {{-1, 0, 4}, {1, 0, 0, 0.5f}}};
    const GeometryContainer c = read(WriteContainer(desc));
    EXPECT_EQ(c.magic, kMagicZTGY);
    EXPECT_EQ(c.flag_bytes[0], 1);
    EXPECT_EQ(c.flag_bytes[3], 9);
    EXPECT_EQ(c.model_value, 2.5f);
    EXPECT_EQ(c.flag_byte, 7);
    EXPECT_EQ(c.crease_angle, 0.75f);
    ASSERT_EQ(c.light_points.size(), 2u);
    EXPECT_EQ(c.light_points[1].position[2], 4.0f);
    EXPECT_EQ(c.light_points[1].color[3], 0.5f);
    ASSERT_EQ(c.parts.size(), 2u);
    EXPECT_EQ(c.subset_count, 2u);
    ASSERT_EQ(c.subset_records.size(), 2u);
    EXPECT_EQ(c.subset_records[1].a, 5);
    EXPECT_EQ(c.subset_records[1].c, 2);
    EXPECT_EQ(c.parts[1].attributes, (std::vector<uint32_t>{1, 1}));
}

TEST(GeometryContainer, HeaderVariants) {
    const GeometryContainer y =
        read(WriteContainer(container("ZTGY", {quad_stream(0)}))); // P = 0: parts at 64
    EXPECT_TRUE(y.light_points.empty());
    EXPECT_EQ(y.parts.size(), 1u);

    ContainerDesc x = container("ZTGX", {quad_stream(0)});
    x.model_value = -3.0f;
    x.flag_bytes[2] = 4;
    const GeometryContainer gx = read(WriteContainer(x));
    EXPECT_EQ(gx.model_value, -3.0f);
    EXPECT_EQ(gx.flag_bytes[2], 4);
    EXPECT_EQ(gx.parts.size(), 1u);

    EXPECT_EQ(read(WriteContainer(container("ZTGE", {quad_stream(0)}))).parts.size(), 1u);
}

TEST(GeometryContainer, FailingPartEndsTheLoopWithoutFailingTheContainer) {
    Bytes broken = quad_stream(0);
    broken[0] = 3; // version 3
    const GeometryContainer a = read(WriteContainer(container("ZTGE", {broken, quad_stream(1)})));
    EXPECT_EQ(a.parts.size(), 0u);
    EXPECT_EQ(a.subset_count, 0u);

    const GeometryContainer b =
        read(WriteContainer(container("ZTGE", {quad_stream(1), quad_stream(2), broken, quad_stream(3)})));
    EXPECT_EQ(b.parts.size(), 2u);
    EXPECT_EQ(b.subset_records.size(), 2u);
}

TEST(GeometryContainer, RecordsStayIndexedBySubsetAcrossParts) {
    // Part 0 reads two subsets but numbers one; part 1's subset must get its own record.
    const GeometryContainer c =
        read(WriteContainer(container("ZTGE", {quad_stream(10, true), quad_stream(20)})));
    ASSERT_EQ(c.parts.size(), 2u);
    EXPECT_EQ(c.subset_count, 2u);
    ASSERT_EQ(c.subset_records.size(), 2u);
    EXPECT_EQ(c.subset_records[0].a, 10);
    EXPECT_EQ(c.subset_records[1].a, 20);
    EXPECT_EQ(c.parts[1].attributes[0], 1u);
}

TEST(GeometryContainer, PartIsBoundedByItsLengthWord) {
    // The first part's length word claims 6 bytes fewer than its stream: the stream ends there, so the
    // first part does not decode and the loop stops, instead of the stream running on into the second part.
    const Bytes stream = quad_stream(0);
    Bytes bytes = WriteContainer(container("ZTGE", {stream, quad_stream(1)}));
    const uint32_t shorter = static_cast<uint32_t>(stream.size() - 6);
    for (int i = 0; i < 4; ++i)
        bytes[12 + i] = static_cast<uint8_t>(shorter >> (8 * i));
    const GeometryContainer c = read(bytes);
    EXPECT_TRUE(c.parts.empty());
}

TEST(GeometryContainer, ComputesUnderItsOwnFloatingPointStateAndRestoresTheCallers) {
    MeshDesc m;
    vi::geomw::SubsetDesc s;
    std::vector<uint32_t> strip;
    for (uint32_t i = 0; i < 40; ++i) {
        m.vertices.push_back(
            {std::sin(i * 0.7f) * 3, std::cos(i * 0.3f), i * 0.01f, 0, 0, 1, 0.1f * i, 0.5f});
        strip.push_back(i);
    }
    s.strips.push_back({strip});
    m.subsets.push_back(s);
    const auto enc = EncodeMeshStream(m, StreamOptions{});
    const Bytes bytes = WriteContainer(container("ZTGE", {enc.bytes}));
    const GeometryContainer nearest = read(bytes);
    ASSERT_EQ(nearest.parts.size(), 1u);
    EXPECT_EQ(nearest.parts[0].vertices, enc.vertices);

    std::fesetround(FE_UPWARD);
    GeometryContainer upward;
    ReadGeometryContainer(2, bytes.data(), bytes.size(), upward);
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(mode, FE_UPWARD);
    ASSERT_EQ(upward.parts.size(), 1u);
    EXPECT_EQ(upward.parts[0].vertices, nearest.parts[0].vertices);
}
