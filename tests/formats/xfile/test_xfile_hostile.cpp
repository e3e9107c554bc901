// Hostile .x files: every one ends in a clean failure (or, for a broken optional part, without that part).

#include <cstring>

#include "tests/formats/xfile/xfile_test_util.h"

namespace vi::xfile {
namespace {

using test::XwEncoding;

// Each test hands the reader bytes that are cut, patched or written by hand, then checks the
// returned status and what is left in the mesh. FullScene describes a sound scene with normals,
// coordinates, colours and materials, so that cuts and patches land in real data of many kinds;
// the writer turns it into each encoding. Cube and Nested make text files directly, where a single
// count or tail can be set wrong. HostileCases gathers such files with their expected status, and
// CleanFailures runs them in turn. The last two tests cover a sound mesh with broken extras and a
// sound file over a caller's limit.
test::XwScene FullScene() {
    test::XwScene scene;
    test::XwMesh m = test::CubeMesh({0, 0, 0}, 1);
    m.normals = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (uint32_t f = 0; f < 6; ++f)
        m.normal_faces.push_back({f, f, f, f});
    for (int i = 0; i < 8; ++i)
        m.uvs.push_back({0.5f, 0.25f});
    m.colors = {{3, {1, 1, 0, 1}}};
    m.material_list = true;
    test::XwMaterial a, b;
    a.texture = "a.png";
    m.materials = {a, b};
    // Two entries serve six faces: the last entry goes on for the remaining faces, so this short
    // list is valid input.
    m.face_materials = {0, 1};
    scene.frames.push_back(test::XwFrame{"Root", test::Translation(1, 2, 3), {m}, {}});
    return scene;
}

// Where the frame that holds the mesh ends: a prefix cut before that point cannot be a whole file. The
// animation set after it is written with a name token (two bytes and a count) in binary files.
size_t GeometryEnd(const std::vector<uint8_t>& file, bool binary) {
    // Both searches need the name in plain bytes, so this works on uncompressed files and not on
    // the zip encodings.
    const std::string s(file.begin(), file.end());
    const size_t at = s.find("AnimationSet");
    // The binary name token takes 2 + 4 = 6 bytes before its characters, so the frame ends six
    // bytes before the name. In text the nearest closing brace before the name ends the frame, and
    // adding 1 makes the result a length that includes that brace.
    return binary ? at - 6 : s.rfind('}', at) + 1;
}

TEST(XFileHostile, EveryCutBeforeTheGeometryEndsFails) {
    for (XwEncoding e : kAllEncodings) {
        SCOPED_TRACE(EncodingName(e));
        // The block size of 300 splits the compressed files into small blocks, so that cuts can
        // fall in block headers and between blocks as well as inside deflate data.
        const std::vector<uint8_t> file = test::WriteXFile(FullScene(), e, false, 300);
        XMesh full;
        // The whole file must read first. Otherwise a reader that refuses everything would pass
        // the loop below.
        ASSERT_EQ(XStatus::kOk, Read(file, full));
        const bool compressed = e == XwEncoding::kTextZip || e == XwEncoding::kBinaryZip;
        // A compressed file must fail when even its last byte is missing, so its limit is the full
        // size. An uncompressed one may be complete once the geometry is closed, and a cut in the
        // animation set after it is not tested.
        const size_t end = compressed ? file.size() : GeometryEnd(file, e == XwEncoding::kBinary);
        // Starts at 0, so empty input is covered too. The limit itself is left out because a
        // prefix of that length holds the whole frame.
        for (size_t cut = 0; cut < end; ++cut) {
            XMesh x;
            const XStatus s = ReadXFile(file.data(), cut, x);
            ASSERT_NE(XStatus::kOk, s) << "cut at " << cut;
            EXPECT_TRUE(x.vertices.empty() && x.indices.empty() && x.materials.empty());
        }
    }
}

// Eight corners and two triangles. The vertex count is passed as text so that it can exceed what
// an integer type holds, and faces_tail lands inside the mesh's braces, after the faces, where
// optional parts belong. The header line is 17 characters with its line break, which is what
// substr(17) removes when a case wraps the mesh in a frame.
std::string Cube(const std::string& faces_tail = "", const std::string& vertex_count = "8") {
    return "xof 0303txt 0032\nMesh {\n" + vertex_count +
           ";\n-1;-1;-1;,1;-1;-1;,-1;1;-1;,1;1;-1;,-1;-1;1;,1;-1;1;,-1;1;1;,1;1;1;;\n"
           "2;\n3;0,1,2;,3;1,3,2;;\n" +
           faces_tail + "}\n";
}

// Opens and closes the same number of objects, so the braces balance and depth alone is what the
// reader can object to.
std::string Nested(const std::string& type, int depth) {
    std::string s = "xof 0303txt 0032\n";
    for (int i = 0; i < depth; ++i)
        s += type + " {\n";
    for (int i = 0; i < depth; ++i)
        s += "}\n";
    return s;
}

struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    XStatus expect;
};

// Works on its own copy, so one sound file can serve several cases. It overwrites without changing
// the length; at plus the patch size must stay within b, since memcpy checks nothing.
std::vector<uint8_t> Patched(std::vector<uint8_t> b, size_t at, std::vector<uint8_t> with) {
    std::memcpy(&b[at], with.data(), with.size());
    return b;
}

std::vector<Case> HostileCases() {
    // The patches below rely on this layout after the 16 header bytes: the total size at 16, then
    // for the first block its inflated size at 20, its stored size at 22, its mark at 24 and its
    // deflate data from 26.
    const std::vector<uint8_t> zip = test::WriteXFile(FullScene(), XwEncoding::kTextZip, false, 4096);
    const std::vector<uint8_t> bin = test::WriteXFile(FullScene(), XwEncoding::kBinary);
    // The size is stored low byte first: bytes 0x34 0x12 would give 0x1234, or 4660. The case that
    // lowers it by one splits it back into bytes in the same order.
    const uint32_t first_block = zip[20] | (zip[21] << 8);
    std::vector<uint8_t> unknown_token = bin;
    // Goes in straight after the 16-byte header, where the reader expects its first token; the
    // sound tokens follow unchanged.
    unknown_token.insert(unknown_token.begin() + 16, {0x63, 0x00});
    std::vector<uint8_t> huge_list = Bytes("xof 0303bin 0032");
    // A name token with its count 4 and the name Mesh, an opening brace, then an integer list that
    // claims 0x7fffffff entries while the file ends at once.
    huge_list.insert(huge_list.end(),
                     {1, 0, 4, 0, 0, 0, 'M', 'e', 's', 'h', 10, 0, 6, 0, 0xff, 0xff, 0xff, 0x7f});
    std::vector<uint8_t> huge_name = Bytes("xof 0303bin 0032");
    // The name claims 0xffffffff characters and has one. A length that large must not wrap around
    // when it is added to a position.
    huge_name.insert(huge_name.end(), {1, 0, 0xff, 0xff, 0xff, 0xff, 'M'});
    // The expected status separates a count the data cannot back from a value that is wrong in
    // itself. 100000000 vertices fit in 32 bits but run out of data, so the file is truncated;
    // 99999999999 is above 4294967295, so it is malformed however much data follows.
    return {
        {"no header", Bytes("xo"), XStatus::kNotXFile},
        {"other magic", Bytes("xog 0303txt 0032 Mesh{}"), XStatus::kNotXFile},
        {"unknown encoding", Bytes("xof 0303abc 0032 Mesh{}"), XStatus::kUnsupported},
        {"unknown float size", Bytes("xof 0303txt 0016 Mesh{}"), XStatus::kUnsupported},
        {"no mesh", Bytes("xof 0303txt 0032\nFrame A { }\n"), XStatus::kNoMesh},
        {"vertex count past the data", Bytes(Cube("", "100000000")), XStatus::kTruncated},
        {"vertex count past 32 bits", Bytes(Cube("", "99999999999")), XStatus::kMalformed},
        {"index past the vertices",
         Bytes("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,3;; }"), XStatus::kMalformed},
        {"polygon corner count past the data",
         Bytes("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 4000000000; 0,1,2;; }"),
         XStatus::kTruncated},
        {"a number where a word is", Bytes("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;zero;0;, 0;1;0;; }"),
         XStatus::kMalformed},
        {"closing brace too many", Bytes(Cube() + "}\n"), XStatus::kMalformed},
        {"closing brace missing", Bytes("xof 0303txt 0032\nFrame A {\n" + Cube().substr(17)),
         XStatus::kTruncated},
        {"material index past the materials",
         Bytes(Cube("MeshMaterialList { 2; 2; 0, 5;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }")),
         XStatus::kMalformed},
        {"unterminated string",
         Bytes(Cube("MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
                    "TextureFilename { \"a.png }}}")),
         XStatus::kTruncated},
        {"frames nested too deep", Bytes(Nested("Frame", 200)), XStatus::kTooLarge},
        {"unknown objects nested too deep", Bytes(Nested("Whatever", 200)), XStatus::kTooLarge},
        {"binary: unknown token", unknown_token, XStatus::kMalformed},
        {"binary: list longer than the data", huge_list, XStatus::kTruncated},
        {"binary: name longer than the data", huge_name, XStatus::kTruncated},
        // The first block's inflated size one byte short of what it inflates to.
        {"block inflates past its stated size",
         Patched(zip, 20, {uint8_t(first_block - 1), uint8_t((first_block - 1) >> 8)}), XStatus::kMalformed},
        {"blocks inflate past the stated total", Patched(zip, 16, {100, 0, 0, 0}), XStatus::kMalformed},
        {"stated total beyond any inflation", Patched(zip, 16, {0xff, 0xff, 0xff, 0x3f}),
         XStatus::kMalformed},
        {"block without its mark", Patched(zip, 24, {'C', 'X'}), XStatus::kMalformed},
        {"block with bad deflate data", Patched(zip, 26, {0xff, 0xff, 0xff, 0xff}), XStatus::kMalformed},
        {"block stored size past the data", Patched(zip, 22, {0xff, 0xff}), XStatus::kTruncated},
    };
}

TEST(XFileHostile, CleanFailures) {
    for (const Case& c : HostileCases()) {
        XMesh x;
        XReadInfo info;
        // The limits are spelled out as defaults because info comes after them in the parameter
        // list; info supplies the offset for the failure message.
        EXPECT_EQ(c.expect, ReadXFile(c.bytes.data(), c.bytes.size(), x, XLimits{}, &info))
            << c.name << ": " << XStatusText(info.status) << " at " << info.offset;
        EXPECT_TRUE(x.vertices.empty() && x.indices.empty()) << c.name;
    }
}

// Parts of a mesh whose data breaks the format are left out; the mesh stays.
TEST(XFileHostile, BrokenOptionalPartsAreLeftOut) {
    // Each tail is put into Cube, which has eight vertices and two triangles. One normal polygon
    // for two faces, index 3 among one normal, or four corners on a triangle therefore breaks the
    // normals. One material is expected where no list is kept, because the mesh then gets the
    // default. In the last case the unresolved reference to Nowhere still fills the second slot,
    // giving two.
    const struct {
        const char* name;
        std::string tail;
        bool normals, texcoords;
        size_t materials;
    } cases[] = {
        {"normals of fewer faces", "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }", false, false, 1},
        {"normal index past the normals", "MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,1;; }", false, false,
         1},
        {"normal polygon of another size", "MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 4;0,0,0,0;; }", false,
         false, 1},
        {"coordinates of fewer vertices", "MeshTextureCoords { 2; 0;0;, 1;1;; }", false, false, 1},
        {"sound parts after a broken one",
         "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } MeshTextureCoords { 8; "
         "0;0;,0;0;,0;0;,0;0;,0;0;,0;0;,0;0;,1;1;; "
         "} MeshMaterialList { 2; 2; 0, 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } { Nowhere } }",
         false, true, 2},
    };
    for (const auto& c : cases) {
        XMesh x;
        XReadInfo info;
        ASSERT_EQ(XStatus::kOk, Read(Bytes(Cube(c.tail)), x, &info)) << c.name << " at " << info.offset;
        // Leaving a part out must be reported, not silent.
        EXPECT_GE(info.dropped_parts, 1u) << c.name;
        // The counts are those of the bare cube, so a dropped normal list must not have split any
        // vertices.
        EXPECT_EQ(8u, x.vertices.size()) << c.name;
        EXPECT_EQ(2u, x.TriangleCount()) << c.name;
        EXPECT_EQ(c.normals, x.has_normals) << c.name;
        EXPECT_EQ(c.texcoords, x.has_texcoords) << c.name;
        EXPECT_EQ(c.materials, x.materials.size()) << c.name;
    }
}

TEST(XFileHostile, OutputLimitsHold) {
    XLimits limits;
    // One below the eight vertices of Cube, so this sound file is refused for its size alone.
    limits.max_vertices = 7;
    XMesh x;
    const std::string file = Cube();
    // Calls the reader directly because the Read helper fixes the limits at their defaults.
    EXPECT_EQ(XStatus::kTooLarge,
              ReadXFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), x, limits));
}

} // namespace
} // namespace vi::xfile
