// Q7K1 objects and q7k! containers written by the test writer, read back; damaged streams, parts, headers and
// containers.

#include <gtest/gtest.h>

#include "formats/blob/q7k_object.h"
#include "tests/support/zco_writer/q7k_writer.h"

using namespace ZTX;
namespace qw = q7k_writer;

namespace {

using qw::MeshPart;
using qw::VertexOnly;

bool Decode(const qw::Part& w, Q7kPart& p, bool construction = false) {
    p = Q7kPart();
    std::copy(w.box, w.box + 10, p.box);
    p.vertex_count = w.vertices;
    p.face_count = w.faces;
    p.command_count = w.commands;
    size_t pos = 0;
    return DecodeMeshPartStream(p, w.stream, pos, construction) && pos == w.stream.size();
}

} // namespace

TEST(Q7kStream, VerticesFacesAndSharpEdges) {
    // Three vertices, then a vertex with a quad over it and the three before (offsets 0, 1, 2, 3).
    qw::Command quad;
    quad.flags = 0x0003 | 0x2000 | 0x4000;
    quad.options = 0x01 | 0x04 | 0x08;
    quad.delta[0] = 1;
    qw::Command tri; // flags 0x100: corners V - o, V - m, V - l, with a material from here on
    tri.flags = 0x100 | 0x40 | 0x8000;
    tri.material = 7;
    Q7kPart p;
    ASSERT_TRUE(Decode(MeshPart({VertexOnly(1), VertexOnly(1, 5), VertexOnly(1), quad, tri}), p));
    ASSERT_EQ(p.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(p.vertices[3].x, 4.0f);
    EXPECT_FLOAT_EQ(p.vertices[3].y, 5.0f);
    ASSERT_EQ(p.faces.size(), 2u);
    EXPECT_EQ(p.vertex_count, 4);
    const Q7kFace& q = p.faces[0];
    EXPECT_EQ(std::vector<uint32_t>(q.corners, q.corners + 4), (std::vector<uint32_t>{3, 0, 1, 2}));
    // Quad without 0x100: bit 1 from 0x2000, bit 2 from option bit 2, bit 4 from 0x4000; two-sided.
    EXPECT_EQ(q.flags, kQ7kFaceQuad | kQ7kFaceTwoSided | Q7kFaceSharpEdge(0) | Q7kFaceSharpEdge(1) |
                           Q7kFaceSharpEdge(3));
    EXPECT_EQ(q.material, 0u);
    const Q7kFace& t = p.faces[1];
    EXPECT_EQ(std::vector<uint32_t>(t.corners, t.corners + 4), (std::vector<uint32_t>{3, 2, 1, 1}));
    EXPECT_EQ(t.flags, Q7kFaceSharpEdge(2));
    EXPECT_EQ(t.material, 7u);

    // The construction flag keeps the sharp-edge bits clear.
    ASSERT_TRUE(Decode(MeshPart({VertexOnly(1), VertexOnly(1), VertexOnly(1), quad}), p, true));
    EXPECT_EQ(p.faces[0].flags, kQ7kFaceQuad | kQ7kFaceTwoSided);

    // Running sums wrap at 16 bits; flags 0x80 alone make nothing; wide back-offsets.
    qw::Command nothing;
    nothing.flags = 0x80;
    qw::Command wide;
    wide.flags = 0x200 | 0x400 | 0x800 | 0x1000;
    wide.replaced_flags = std::nullopt;
    wide.back[0] = 1;
    wide.back[1] = 0;
    wide.back[2] = 1;
    ASSERT_TRUE(Decode(MeshPart({VertexOnly(32767), VertexOnly(1), nothing, wide}), p));
    ASSERT_EQ(p.vertices.size(), 2u);
    EXPECT_FLOAT_EQ(p.vertices[1].x, -32768.0f);
    ASSERT_EQ(p.faces.size(), 1u);
    EXPECT_EQ(p.faces[0].corners[0], 0u);
    EXPECT_EQ(p.faces[0].corners[1], 0u); // without 0x100 a triangle takes V - l, then V - m
    EXPECT_EQ(p.faces[0].corners[2], 1u);
}

// Coordinates and instance positions are computed in double precision and stored as floats: in single
// precision a large share of them would differ in the last bit.
TEST(Q7kStream, CoordinatesAndInstancesInDoublePrecision) {
    std::vector<qw::Command> steps(3000, VertexOnly(7, -11));
    qw::Object o;
    o.parts = {MeshPart(steps, 3000, 0), qw::Part{}};
    o.parts[0].box[0] = -3.7f;
    o.parts[0].box[3] = 12.25f;
    o.parts[0].box[1] = 0.1f;
    o.parts[0].box[4] = 1e4f;
    o.parts[1].instance = true;
    const float m[12] = {0.3f, 0.7f, 0, -0.7f, 0.3f, 0.1f, 0, 0.2f, 1.1f, 1.7f, -2.9f, 0.05f};
    std::copy(m, m + 12, o.parts[1].matrix);
    Q7kObject obj;
    ASSERT_TRUE(ParseContainerObject(nullptr, qw::WriteObject(o), obj, false));
    ASSERT_EQ(obj.parts.size(), 2u);
    const double step_x = float((12.25 - double(-3.7f)) / 32767),
                 step_y = float((1e4 - double(0.1f)) / 32767);
    for (size_t v = 0; v < 3000; ++v) {
        const int16_t sx = int16_t(7 * (v + 1)), sy = int16_t(-11 * int(v + 1));
        const Q7kVertex& got = obj.parts[0].vertices[v];
        ASSERT_EQ(got.x, float(double(-3.7f) + step_x * sx)) << v;
        ASSERT_EQ(got.y, float(double(0.1f) + step_y * sy)) << v;
        const Q7kVertex& placed = obj.parts[1].vertices[v];
        for (int j = 0; j < 3; ++j) {
            const double p =
                double(got.x) * m[j] + double(got.y) * m[3 + j] + double(got.z) * m[6 + j] + m[9 + j];
            ASSERT_EQ((&placed.x)[j], float(p)) << v << " " << j;
        }
    }
}

TEST(Q7kStream, DamagedStreamsFailThePart) {
    qw::Command face;
    face.flags = 0;
    qw::Command far_back;
    far_back.flags = 0x400;
    far_back.back[0] = 9;
    qw::Part cut = MeshPart({VertexOnly(1), VertexOnly(1), VertexOnly(1)});
    cut.stream.pop_back();
    qw::Part too_many_commands = MeshPart({VertexOnly(1)});
    too_many_commands.commands = 2;
    const struct {
        const char* what;
        qw::Part part;
    } cases[] = {
        {"a face before three vertices", MeshPart({VertexOnly(1), VertexOnly(1), face})},
        {"a back-offset past the first vertex",
         MeshPart({VertexOnly(1), VertexOnly(1), VertexOnly(1), far_back})},
        {"more vertices than the header", MeshPart({VertexOnly(1), VertexOnly(1), VertexOnly(1)}, 2)},
        {"more faces than the header",
         MeshPart({VertexOnly(1), VertexOnly(1), VertexOnly(1), face, face}, 16, 1)},
        {"stream cut short", cut},
        {"more commands than bytes", too_many_commands},
    };
    for (const auto& c : cases) {
        Q7kPart p;
        EXPECT_FALSE(Decode(c.part, p)) << c.what;
        EXPECT_TRUE(p.vertices.empty() && p.faces.empty()) << c.what;
    }
}

TEST(Q7kObject, RecordsPartsInstancesAndChunks) {
    qw::Command face;
    face.flags = 0x2 | 0x40;
    face.delta[0] = 1;
    face.material = 1;
    qw::Object o;
    o.name = "Haus";
    o.texture_names = {"a.png", "b.png", "c.png"};
    o.lights = {{255, 128, 0, 1, 2, 3}};
    qw::Material m;
    m.opacity = 32768;
    m.diffuse = 512;
    m.texture = 2;
    m.flags = 0x21;
    o.materials = {m};
    o.parts = {MeshPart({VertexOnly(1), VertexOnly(0, 1), face}), qw::Part{}};
    o.parts[1].instance = true;
    o.parts[1].matrix[9] = 10; // translation x
    o.chunks = {{20, {1, 2, 3}}, {300, {}}};
    o.option_bits = 0x0A; // bits 1 and 3
    o.option_value = 1.5f;
    for (int guids : {0, 1, 2}) {
        o.guids = guids;
        const qw::Bytes payload = qw::WriteObject(o);
        Q7kObject obj;
        ZcoOptions opt;
        std::vector<ZcoDescriptor> d;
        bool all = false;
        ASSERT_TRUE(ParseContainerObject(&opt, payload, obj, false, &d, &all)) << guids;
        EXPECT_TRUE(all);
        EXPECT_EQ(obj.name, "Haus");
        EXPECT_EQ(obj.texture_names.size(), 3u);
        EXPECT_EQ(obj.light_points[0].rgb[1], 128);
        EXPECT_FLOAT_EQ(obj.light_points[0].position[2], 3.0f);
        EXPECT_FLOAT_EQ(obj.materials[0].opacity, 0.5f);
        EXPECT_FLOAT_EQ(obj.materials[0].diffuse_factor, 2.0f);
        EXPECT_EQ(obj.materials[0].texture_index, 2);
        EXPECT_EQ(obj.materials[0].flags, 0x21);
        EXPECT_EQ(opt.a, 1);
        EXPECT_EQ(opt.b, 0);
        EXPECT_EQ(opt.c, 1);
        EXPECT_FLOAT_EQ(opt.value, 1.5f);
        ASSERT_EQ(obj.parts.size(), 2u);
        ASSERT_EQ(obj.parts[0].faces.size(), 1u);
        EXPECT_EQ(obj.parts[0].faces[0].material, 1u);
        ASSERT_EQ(obj.parts[1].vertices.size(), 3u);
        EXPECT_FLOAT_EQ(obj.parts[1].vertices[2].x, 12.0f);
        EXPECT_EQ(obj.parts[1].faces.size(), 1u);
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0].id, 20u);
        EXPECT_EQ(d[0].size, 3u);
        EXPECT_EQ(payload[d[0].offset + 2], 3);
    }

    // Three GUIDs, a name without its zero, lists past the end: refused. A bad part ends the list there.
    o.guids = 3;
    Q7kObject obj;
    EXPECT_FALSE(ParseContainerObject(nullptr, qw::WriteObject(o), obj, false));
    o.guids = 0;
    qw::Object unterminated = o;
    unterminated.name_field = 4;
    EXPECT_FALSE(ParseContainerObject(nullptr, qw::WriteObject(unterminated), obj, false));
    qw::Bytes cut = qw::WriteObject(o);
    cut.resize(40 + 50 + 5 + 18 + 15 + 10);
    EXPECT_FALSE(ParseContainerObject(nullptr, cut, obj, false));
    EXPECT_TRUE(obj.name.empty());
    qw::Object self = o;
    self.parts[1].repeats = 1;
    bool all = true;
    ASSERT_TRUE(ParseContainerObject(nullptr, qw::WriteObject(self), obj, false, nullptr, &all));
    EXPECT_FALSE(all);
    EXPECT_EQ(obj.parts.size(), 1u);
    qw::Object first_bad = o;
    first_bad.parts[0].commands = 50;
    EXPECT_FALSE(ParseContainerObject(nullptr, qw::WriteObject(first_bad), obj, false));
}

TEST(Q7kContainer, ProbeAndUnpack) {
    qw::Object o;
    o.parts = {MeshPart({VertexOnly(1)})};
    const qw::Bytes payload = qw::WriteObject(o);
    for (uint32_t compression : {0u, 1u}) {
        const qw::Bytes c = qw::WriteContainer(payload, compression);
        EXPECT_TRUE(ProbeObjectContainer(c.data(), uint32_t(c.size()))) << compression;
        std::vector<uint8_t> out;
        ASSERT_TRUE(UnpackObjectContainer(c.data(), uint32_t(c.size()), out)) << compression;
        EXPECT_EQ(out, payload);
    }
    // A compressed stream that ends within the first 40 bytes; another compression; sizes past the data.
    const qw::Bytes short_record(payload.begin(), payload.begin() + 40);
    qw::Bytes c = qw::WriteContainer(short_record, 1);
    EXPECT_FALSE(ProbeObjectContainer(c.data(), uint32_t(c.size())));
    c = qw::WriteContainer(payload, 2);
    EXPECT_FALSE(ProbeObjectContainer(c.data(), uint32_t(c.size())));
    std::vector<uint8_t> out;
    EXPECT_FALSE(UnpackObjectContainer(c.data(), uint32_t(c.size()), out));
    c = qw::WriteContainer(payload, 0, uint32_t(payload.size() + 1));
    EXPECT_FALSE(UnpackObjectContainer(c.data(), uint32_t(c.size()), out));
    c = qw::WriteContainer(payload, 1, 0xFFFFFFF0u);
    EXPECT_FALSE(UnpackObjectContainer(c.data(), uint32_t(c.size()), out));
    EXPECT_TRUE(out.empty());
    c = qw::WriteContainer(payload, 1);
    c[c.size() / 2] ^= 0xFF;
    c[30] ^= 0xFF;
    UnpackObjectContainer(c.data(), uint32_t(c.size()), out); // a damaged stream: no fault
    c[4] = 1;
    EXPECT_FALSE(ProbeObjectContainer(c.data(), uint32_t(c.size())));
}

// A zlib stream of one stored block holding the first `keep` bytes of the payload (a stream cut short when
// keep is below the payload's size), in a container that claims the whole payload.
qw::Bytes CutZlibContainer(const qw::Bytes& payload, size_t keep) {
    qw::Bytes c = qw::WriteContainer(payload, 1);
    c.resize(24);
    const uint16_t n = uint16_t(payload.size());
    const uint8_t stream[] = {0x78, 0x01, 0x01, uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)};
    c.insert(c.end(), stream, stream + sizeof(stream));
    c.insert(c.end(), payload.begin(), payload.begin() + ptrdiff_t(keep));
    return c;
}

TEST(Q7kContainer, StreamsCutShort) {
    qw::Object o;
    o.parts = {MeshPart({VertexOnly(1)})};
    const qw::Bytes payload = qw::WriteObject(o);
    std::vector<uint8_t> out;
    qw::Bytes c = CutZlibContainer(payload, payload.size());
    ASSERT_TRUE(ProbeObjectContainer(c.data(), uint32_t(c.size())));
    ASSERT_TRUE(UnpackObjectContainer(c.data(), uint32_t(c.size()), out));
    EXPECT_EQ(out, payload);
    // 20 bytes of the record (magic and version among them) are not the 40 the probe tests.
    c = CutZlibContainer(payload, 20);
    EXPECT_FALSE(ProbeObjectContainer(c.data(), uint32_t(c.size())));
    // The unpacked payload is what the stream holds, not the size the header claims.
    c = CutZlibContainer(payload, 100);
    ASSERT_TRUE(UnpackObjectContainer(c.data(), uint32_t(c.size()), out));
    EXPECT_EQ(out, qw::Bytes(payload.begin(), payload.begin() + 100));
    Q7kObject obj;
    EXPECT_FALSE(ParseContainerObject(nullptr, out, obj, false));
}

// Any one byte of an object set to 0x00 or 0xFF parses without fault.
TEST(Q7kObject, Corruptions) {
    qw::Command quad;
    quad.flags = 0x0003 | 0x40;
    quad.options = 0x03;
    quad.delta[0] = 1;
    qw::Object o;
    o.texture_names = {"t"};
    o.lights = {{1, 1, 1, 0, 0, 0}};
    o.materials = {qw::Material{}};
    o.parts = {MeshPart({VertexOnly(1), VertexOnly(1), VertexOnly(1), quad}), qw::Part{}};
    o.parts[1].instance = true;
    o.chunks = {{1, {1}}};
    const qw::Bytes payload = qw::WriteObject(o);
    for (size_t at = 0; at < payload.size(); ++at)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF)}) {
            qw::Bytes bad = payload;
            bad[at] = value;
            Q7kObject obj;
            std::vector<ZcoDescriptor> d;
            if (!ParseContainerObject(nullptr, bad, obj, false, &d))
                continue;
            for (const auto& part : obj.parts)
                for (const auto& f : part.faces)
                    for (uint32_t c : f.corners)
                        EXPECT_LT(c, part.vertices.size()) << at;
        }
}
