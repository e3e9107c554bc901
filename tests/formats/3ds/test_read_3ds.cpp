// 3D Studio files written by the test writer, read back; damaged and hostile chunk trees.

#include <gtest/gtest.h>

#include "formats/3ds/scene_3ds.h"
#include "tests/support/studio_writer/studio_writer.h"

using namespace ZTX;
namespace sw = studio_writer;

namespace {

// Builds small 3D Studio files in memory with studio_writer, reads them with Read3DS and compares
// the resulting scene with what was written. The helpers supply a small valid mesh or track key,
// and each test then changes a length, a count, an index or a name to reach one rule of the
// reader. The tests go from a full round trip through recognition, damaged chunks and damaged
// tracks to files cut or altered at every byte. One rule runs through them: a read succeeds only
// if at least one mesh was kept, so a file without a usable mesh is a failed read.
bool Read(const sw::Bytes& b, Scene3DSStruct_TYP& s) {
    return Read3DS(b.data(), uint32_t(b.size()), s);
}

// A face takes four numbers, three corner indices and a fourth value that no check here looks at;
// the vertices are a flat list of x, y, z.
sw::Mesh Triangle(const std::string& name = "tri") {
    sw::Mesh m;
    m.name = name;
    m.vertices = {0, 0, 0, 100, 0, 0, 0, 100, 0};
    m.faces = {0, 1, 2, 7};
    return m;
}

// Two triangles over four vertices.
sw::Mesh Quad() {
    sw::Mesh m;
    m.name = "quad";
    m.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    m.faces = {0, 1, 2, 0, 0, 2, 3, 0};
    return m;
}

// The value comes before flags and extras, unlike the field order of sw::Key, so a plain key needs
// only a frame and a value. Each flag bit that is set goes with one float in extras.
sw::Key K(uint32_t frame, std::vector<float> value, uint16_t flags = 0, std::vector<float> extras = {}) {
    return sw::Key{frame, flags, std::move(extras), std::move(value)};
}

} // namespace

TEST(Read3DS, RoundTripOfEveryRecordKind) {
    sw::Mesh mesh = Quad();
    // One u, v pair per vertex. The 0.25 is the only v whose flip gives something other than 0 or
    // 1: it is number 5 in the list and reads back as 0.75.
    mesh.uv = {0, 0, 1, 0, 1, 0.25f, 0, 1};
    mesh.local = std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7};
    // Face 1 belongs to both groups and no material in this file is called blue. Both groups are
    // still expected, so a group depends neither on a matching material nor on having its faces to
    // itself.
    mesh.groups = {{"red", {1}}, {"blue", {0, 1}}};
    mesh.smoothing = {1, 2};
    mesh.no_shadow = true;

    sw::Material mat;
    mat.name = "red";
    mat.ambient = std::vector<float>{0.1f, 0.2f, 0.3f};
    // Colours can be stored as bytes too; they are read as fractions of 255, so 51 becomes 0.2.
    mat.diffuse_bytes = std::vector<uint8_t>{255, 0, 51};
    mat.specular = std::vector<float>{0.5f, 0.5f, 0.5f};
    // These amounts are written as percentages and read as fractions: a shininess of 40 comes back
    // as 0.4.
    mat.shininess = 40;
    mat.strength = 20;
    mat.transparency = 50;
    mat.self_amount = 30;
    mat.self_illum = mat.two_sided = true;
    // The chunk id decides which slot of the material a map fills: 0xA200 texture, 0xA210 opacity,
    // 0xA220 reflection, 0xA230 bump. The opacity map states no amount and must read as 1.0, not
    // 0.
    mat.maps = {{0xA200, "wood.png", 60, 2.0f, 3.0f, 0.5f, 0.25f, 90.0f},
                {0xA210, "alpha.png", {}, {}, {}, {}, {}, {}},
                {0xA220, "sky.png", 40, {}, {}, {}, {}, {}},
                {0xA230, "bump.png", {}, {}, {}, {}, {}, {}}};

    sw::Light lamp;
    lamp.name = "lamp";
    lamp.position[0] = 1;
    lamp.position[1] = 2;
    lamp.position[2] = 3;
    lamp.colour = std::vector<float>{1, 0.5f, 0};
    // The target is all zeros on purpose of the check below: the light must count as a spotlight
    // because a target is present, whatever its coordinates.
    lamp.spot_target = std::vector<float>{0, 0, 0};
    lamp.multiplier = 2.0f;
    lamp.off = true;

    sw::Node node;
    node.name = "quad";
    node.parent = 4;
    node.instance = "b";
    node.pivot = std::vector<float>{1, 2, 3};
    // The keys are out of frame order. They must stay in file order, frame 10 first, while the
    // start position comes from frame 5. Flags 3 sets bits 0 and 1, so two extras follow: tension
    // 0.5, then continuity 0.25.
    node.position = sw::Track{2, {K(10, {1, 1, 1}, 3, {0.5f, 0.25f}), K(5, {2, 2, 2})}, {}};
    node.rotation = sw::Track{0, {K(0, {0.5f, 0, 0, 0})}, {}};
    node.id = 9;
    sw::Node second;
    second.name = "other";

    Scene3DSStruct_TYP s;
    ASSERT_TRUE(Read(sw::File({sw::MaterialChunk(mat), sw::MeshObject(mesh), sw::LightObject(lamp)},
                              {sw::NodeChunk(node), sw::NodeChunk(second)}, 2.5f),
                     s));
    EXPECT_FLOAT_EQ(s.master_scale, 2.5f);

    // ASSERT leaves the test at once where EXPECT would go on, so a size is asserted before an
    // element is indexed; otherwise a missing mesh would become a read past the end.
    ASSERT_EQ(s.meshes.size(), 1u);
    const Mesh3DSStruct_TYP& m = s.meshes[0];
    EXPECT_EQ(m.name, "quad");
    EXPECT_EQ(m.casts_no_shadow, 1);
    EXPECT_EQ(m.VertexCount(), 4);
    EXPECT_EQ(m.vertices, mesh.vertices);
    ASSERT_EQ(m.mapping.size(), 8u);
    EXPECT_FLOAT_EQ(m.mapping[5], 0.75f); // v stored as 1 - v
    // The last three of the twelve numbers, 5, 6 and 7, follow the nine of the axes, so index 9 is
    // the first of them.
    EXPECT_FLOAT_EQ(m.local[9], 5.0f);
    ASSERT_EQ(m.FaceCount(), 2);
    EXPECT_EQ(m.faces[1].c, 3);
    EXPECT_EQ(m.smoothing, (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(m.groups.size(), 2u);
    EXPECT_EQ(m.groups[1].name, "blue");
    EXPECT_EQ(m.groups[1].faces, (std::vector<uint16_t>{0, 1}));

    ASSERT_EQ(s.materials.size(), 1u);
    const Material3DSStruct_TYP& t = s.materials[0];
    EXPECT_EQ(t.name, "red");
    EXPECT_EQ(t.ambient_given, 1);
    EXPECT_FLOAT_EQ(t.ambient[2], 0.3f);
    EXPECT_FLOAT_EQ(t.diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(t.diffuse[2], 0.2f);
    // Only three components were written; the fourth is filled in as 1.
    EXPECT_FLOAT_EQ(t.diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(t.specular[1], 0.5f);
    EXPECT_FLOAT_EQ(t.shininess, 0.4f);
    EXPECT_FLOAT_EQ(t.shininess_strength, 0.2f);
    EXPECT_FLOAT_EQ(t.transparency, 0.5f);
    EXPECT_FLOAT_EQ(t.self_illumination_amount, 0.3f);
    EXPECT_EQ(t.self_illumination, 1);
    EXPECT_EQ(t.two_sided, 1);
    EXPECT_EQ(t.texture.file_name, "wood.png");
    EXPECT_FLOAT_EQ(t.texture.amount, 0.6f);
    EXPECT_FLOAT_EQ(t.texture.v_scale, 3.0f);
    EXPECT_FLOAT_EQ(t.texture.v_offset, 0.25f);
    EXPECT_FLOAT_EQ(t.texture.rotation, 90.0f);
    EXPECT_EQ(t.opacity.file_name, "alpha.png");
    EXPECT_FLOAT_EQ(t.opacity.amount, 1.0f);
    EXPECT_EQ(t.reflection.file_name, "sky.png");
    EXPECT_EQ(t.bump.file_name, "bump.png");

    ASSERT_EQ(s.lights.size(), 1u);
    const Light3DSStruct_TYP& l = s.lights[0];
    EXPECT_EQ(l.name, "lamp");
    EXPECT_FLOAT_EQ(l.position[2], 3.0f);
    EXPECT_FLOAT_EQ(l.colour[1], 0.5f);
    EXPECT_FLOAT_EQ(l.colour[3], 1.0f);
    EXPECT_FLOAT_EQ(l.multiplier, 2.0f);
    EXPECT_TRUE(l.spotlight);
    EXPECT_EQ(l.off, 1);

    ASSERT_EQ(s.nodes.size(), 2u);
    const KeyNode3DSStruct_TYP& n = s.nodes[0];
    EXPECT_STREQ(n.name, "quad");
    EXPECT_STREQ(n.instanceName, "b");
    EXPECT_EQ(n.parentId, 4);
    EXPECT_EQ(n.nodeId, 9);
    EXPECT_FLOAT_EQ(n.pivot[1], 2.0f);
    ASSERT_EQ(n.position.keyCount, 2u);
    EXPECT_EQ(n.position.flags, 2);
    EXPECT_EQ(n.position.keys[0].frame, 10u);
    EXPECT_FLOAT_EQ(n.position.keys[0].tension, 0.5f);
    EXPECT_FLOAT_EQ(n.position.keys[0].continuity, 0.25f);
    // Values lie flat, three to a position key, so index 3 is the first number of the second key.
    // Rotation keys take four, an angle and then the axis.
    EXPECT_FLOAT_EQ(n.position.values[3], 2.0f);
    EXPECT_FLOAT_EQ(n.startPosition[0], 2.0f); // the key with the lowest frame
    // A rotation about no axis turns about z; a node without scale keys starts at unit scale.
    EXPECT_FLOAT_EQ(n.startRotation[0], 0.5f);
    EXPECT_FLOAT_EQ(n.startRotation[3], 1.0f);
    EXPECT_FLOAT_EQ(n.rotation.values[3], 1.0f);
    EXPECT_FLOAT_EQ(n.startScale[2], 1.0f);
    EXPECT_EQ(n.scale.keyCount, 0u);
    // Only the instance name comes from the file; the pointer is still null after reading.
    EXPECT_EQ(n.instance, nullptr);
    EXPECT_STREQ(s.nodes[1].name, "other");
    EXPECT_EQ(s.nodes[1].nodeId, 1); // its place among the object nodes
    EXPECT_EQ(s.nodes[1].parentId, -1);

    // The node records stay valid when the scene moves.
    Scene3DSStruct_TYP moved = std::move(s);
    // A record that still pointed into storage given up by the move would show here as a wrong
    // name or key value.
    EXPECT_STREQ(moved.nodes[0].name, "quad");
    EXPECT_FLOAT_EQ(moved.nodes[0].position.values[0], 1.0f);
}

TEST(Read3DS, Recognition) {
    // A chunk begins with a two-byte id and a four-byte length, both low byte first, and the
    // length counts these six bytes. A length of 6 is therefore an empty chunk, and 7 claims one
    // byte more than the data holds.
    const struct {
        const char* what;
        sw::Bytes bytes;
        bool is_3ds;
    } cases[] = {
        {"main chunk of six bytes", {0x4D, 0x4D, 6, 0, 0, 0}, true},
        {"alternative main id", {0x3D, 0xC2, 6, 0, 0, 0}, true},
        {"five bytes", {0x4D, 0x4D, 5, 0, 0}, false},
        {"length past the data", {0x4D, 0x4D, 7, 0, 0, 0}, false},
        {"other id", {0x4D, 0x4E, 6, 0, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Is3DSFile(c.bytes.data(), uint32_t(c.bytes.size())), c.is_3ds) << c.what;
    // The size of 100 would satisfy a length test, so the null pointer itself has to be refused
    // before the first byte is read.
    EXPECT_FALSE(Is3DSFile(nullptr, 100));
    Scene3DSStruct_TYP s;
    EXPECT_FALSE(Read3DS(nullptr, 100, s));
    EXPECT_FALSE(Read(cases[0].bytes, s)); // recognised, but no mesh
}

TEST(Read3DS, DamagedChunkTrees) {
    using sw::Make;
    using sw::Payload;
    // Takes the chunk by value, so the caller's copy keeps its own length and can be reused in
    // other cases.
    auto with_length = [](sw::Chunk c, uint32_t length) {
        c.length = length;
        return c;
    };
    // Wraps the chunks in the usual two outer levels, main chunk 0x4D4D and editor chunk 0x3D3D,
    // so a case lists only what lies inside the editor data.
    auto main_of = [](std::vector<sw::Chunk> editor) {
        return sw::Write(Make(0x4D4D, {}, {Make(0x3D3D, {}, std::move(editor))}));
    };
    sw::Mesh bad_corner = Quad();
    // The second face names corner 9 of four vertices and goes, so old face 2 becomes face 1.
    // Group m, {2, 1}, shrinks to {1}; group n held only the lost face and disappears with it.
    bad_corner.faces = {0, 1, 2, 0, 0, 2, 9, 0, 1, 2, 3, 0};
    bad_corner.groups = {{"m", {2, 1}}, {"n", {1}}};
    sw::Mesh bad_group = Quad();
    // Index 5 lies past the two faces: only that entry is dropped, and the group keeps face 1.
    bad_group.groups = {{"m", {5, 1}}};
    sw::Mesh mismatched_uv = Quad();
    mismatched_uv.uv = {0, 0, 1, 1};
    sw::Mesh no_faces = Triangle("empty");
    no_faces.faces.clear();
    sw::Mesh long_group = Quad();
    long_group.groups = {{"seventeen_chars_x", {0}}};

    // Faces whose corner lies beyond the vertices are dropped and the groups renumbered.
    {
        Scene3DSStruct_TYP s;
        ASSERT_TRUE(Read(main_of({sw::MeshObject(bad_corner)}), s));
        const auto& m = s.meshes[0];
        ASSERT_EQ(m.FaceCount(), 2);
        EXPECT_EQ(m.faces[1].a, 1);
        ASSERT_EQ(m.groups.size(), 1u);
        EXPECT_EQ(m.groups[0].name, "m");
        EXPECT_EQ(m.groups[0].faces, (std::vector<uint16_t>{1}));
    }
    {
        Scene3DSStruct_TYP s;
        ASSERT_TRUE(Read(main_of({sw::MeshObject(bad_group)}), s));
        EXPECT_EQ(s.meshes[0].groups[0].faces, (std::vector<uint16_t>{1}));
    }

    // Each case: the file, the meshes it keeps (by name).
    const sw::Chunk tri = sw::MeshObject(Triangle());
    sw::Chunk past_parent = sw::MeshObject(Triangle("late"));
    // The length reaches far past the end of the enclosing chunk, although the mesh data inside is
    // whole.
    past_parent.length = 4000;
    sw::Chunk tiny_vertices = sw::MeshObject(Triangle("tiny"));
    // The count promises 60000 vertices of twelve bytes each, but one float follows. The count has
    // to be held against the bytes left in the chunk before it is used.
    tiny_vertices.children[0].children[0].payload = Payload().U16(60000).F32(1).bytes; // count past the chunk
    sw::Chunk huge_faces = sw::MeshObject(Triangle("huge"));
    huge_faces.children[0].children[1].payload = Payload().U16(0xFFFF).bytes;
    // Almost every file also holds the sound mesh tri, which shows how far the damage reaches.
    // Where tri follows the bad chunk, only that chunk may be lost. Where the level ends, as with
    // length 0 or 5, the quad behind it must be missing: a length below six cannot lead past its
    // own header, and stepping by 0 would never advance.
    const struct {
        const char* what;
        sw::Bytes file;
        std::vector<std::string> meshes;
    } cases[] = {
        {"chunk length 0 ends its level",
         main_of({tri, with_length(Make(0x0100), 0), sw::MeshObject(Quad())}),
         {"tri"}},
        {"chunk length 5 ends its level",
         main_of({tri, with_length(Make(0x0100), 5), sw::MeshObject(Quad())}),
         {"tri"}},
        {"a chunk longer than its parent ends the parent", main_of({tri, past_parent}), {"tri"}},
        {"main chunk longer than the file",
         sw::Write(with_length(Make(0x4D4D, {}, {Make(0x3D3D, {}, {tri})}), 9999)),
         {}},
        {"vertex count past its chunk", main_of({tiny_vertices, tri}), {"tri"}},
        {"face count past its chunk", main_of({huge_faces, tri}), {"tri"}},
        {"mesh without faces", main_of({sw::MeshObject(no_faces), tri}), {"tri"}},
        {"object name of 11 characters", main_of({sw::MeshObject(Triangle("elevenchars")), tri}), {"tri"}},
        {"object name without terminator", main_of({Make(0x4000, Payload().U8('a').U8('b')), tri}), {"tri"}},
        {"editor data at the top level", sw::Write(Make(0x3D3D, {}, {tri})), {"tri"}},
        {"unknown chunks skipped", main_of({Make(0x1234, Payload().U32(7)), tri}), {"tri"}},
        {"light shorter than its position",
         main_of({Make(0x4000, Payload().Name("l"), {Make(0x4600, Payload().F32(1))}), tri}),
         {"tri"}},
    };
    for (const auto& c : cases) {
        Scene3DSStruct_TYP s;
        const bool ok = Read(c.file, s);
        EXPECT_EQ(ok, !c.meshes.empty()) << c.what;
        std::vector<std::string> names;
        for (const auto& m : s.meshes)
            names.push_back(m.name);
        // Compares the whole list, so an extra mesh or a changed order fails as well as a missing
        // one.
        EXPECT_EQ(names, c.meshes) << c.what;
    }

    // Mapping coordinates that do not match the vertex count are dropped; a long group name drops the group.
    Scene3DSStruct_TYP s;
    // Both meshes must survive; only the part that does not fit is left out.
    ASSERT_TRUE(Read(main_of({sw::MeshObject(mismatched_uv), sw::MeshObject(long_group)}), s));
    EXPECT_TRUE(s.meshes[0].mapping.empty());
    EXPECT_TRUE(s.meshes[1].groups.empty());
}

TEST(Read3DS, DamagedTracks) {
    sw::Node n;
    n.name = "tri";
    // Declares four keys, holds two starting after frame 0: the count is the keys read, the start the lowest.
    n.scale = sw::Track{0, {K(20, {3, 3, 3}), K(10, {2, 2, 2})}, 4u};
    sw::Node huge;
    huge.name = "tri";
    // One key is present but the count is the largest 32-bit value. Unlike the count of 4 above,
    // which keeps the keys found, this one costs the whole track: no keys, and a start position of
    // 0 instead of 1.
    huge.position = sw::Track{0, {K(0, {1, 1, 1})}, 0xFFFFFFFFu};
    sw::Node cut;
    cut.name = "tri";
    // Flags 31 sets five bits, so five extras come before the value and the fifth, 5.0, is
    // easeFrom. The second key has three of its four rotation numbers and is dropped without
    // harming the first.
    cut.rotation =
        sw::Track{0, {K(1, {1, 0, 1, 0}, 31, {1, 2, 3, 4, 5}), K(2, {1, 0, 1})}, {}}; // value cut short

    Scene3DSStruct_TYP s;
    ASSERT_TRUE(Read(
        sw::File({sw::MeshObject(Triangle())}, {sw::NodeChunk(n), sw::NodeChunk(huge), sw::NodeChunk(cut)}),
        s));
    ASSERT_EQ(s.nodes.size(), 3u);
    EXPECT_EQ(s.nodes[0].scale.keyCount, 2u);
    EXPECT_FLOAT_EQ(s.nodes[0].startScale[0], 2.0f);
    EXPECT_EQ(s.nodes[1].position.keyCount, 0u);
    EXPECT_FLOAT_EQ(s.nodes[1].startPosition[0], 0.0f);
    ASSERT_EQ(s.nodes[2].rotation.keyCount, 1u);
    EXPECT_FLOAT_EQ(s.nodes[2].rotation.keys[0].easeFrom, 5.0f);
    EXPECT_FLOAT_EQ(s.nodes[2].startRotation[2], 1.0f); // axis (0, 1, 0) kept
    // The z component stays 0: turning about z is the fallback for a zero axis only.
    EXPECT_FLOAT_EQ(s.nodes[2].startRotation[3], 0.0f);
}

// A full file cut short, or with any one byte set to 0x00 or 0xFF (lengths, counts and indices at every
// level), reads without fault; a cut file's main chunk runs past the data, so nothing of it is kept.
TEST(Read3DS, TruncationsCorruptionsAndDeepNesting) {
    sw::Node node;
    node.name = "quad";
    node.position = sw::Track{0, {K(0, {1, 2, 3}, 1, {0.5f})}, {}};
    sw::Material mat;
    mat.name = "m";
    mat.diffuse = std::vector<float>{1, 1, 1};
    mat.maps = {{0xA200, "t.png", 50, 2.0f, {}, {}, {}, {}}};
    sw::Mesh mesh = Quad();
    mesh.groups = {{"m", {0, 1}}};
    mesh.uv = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh.smoothing = {1, 1};
    // With two meshes in the file, damage to one can still leave the other, so both outcomes of a
    // read occur in the loops below.
    const sw::Bytes file = sw::File(
        {sw::MaterialChunk(mat), sw::MeshObject(mesh), sw::MeshObject(Triangle())}, {sw::NodeChunk(node)});
    for (size_t n = 0; n < file.size(); ++n) {
        Scene3DSStruct_TYP s;
        EXPECT_FALSE(Read3DS(file.data(), uint32_t(n), s)) << n;
        // A failed read must also leave the scene empty, with no materials or nodes from the part
        // that was present.
        EXPECT_TRUE(s.meshes.empty() && s.nodes.empty() && s.materials.empty());
    }
    for (size_t at = 0; at < file.size(); ++at)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF)}) {
            sw::Bytes bad = file;
            bad[at] = value;
            Scene3DSStruct_TYP s;
            const bool ok = Read(bad, s);
            // No fixed result can be expected, since some bytes already hold the value written and
            // others do not matter. What must hold is that success and a kept mesh go together,
            // and that each remaining corner lies within its mesh.
            EXPECT_EQ(ok, !s.meshes.empty());
            for (const auto& m : s.meshes)
                for (const auto& f : m.faces)
                    EXPECT_TRUE(f.a < m.VertexCount() && f.b < m.VertexCount() && f.c < m.VertexCount())
                        << at;
        }

    sw::Bytes nested = sw::Write(sw::Make(0x3D3D, {}, {sw::MeshObject(Triangle())}));
    // Each round puts six more bytes of main chunk header around the file, 30000 bytes in all. A
    // reader that called itself for each level would go 5000 calls deep.
    for (int i = 0; i < 5000; ++i) {
        const uint32_t length = uint32_t(nested.size() + 6);
        // The length counts the new header too. Its top byte can stay 0 because the file remains
        // far below 16 MB.
        sw::Bytes outer = {0x4D, 0x4D, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), 0};
        outer.insert(outer.end(), nested.begin(), nested.end());
        nested.swap(outer);
    }
    Scene3DSStruct_TYP s;
    EXPECT_FALSE(Read(nested, s)); // a main chunk inside a main chunk is skipped
}
