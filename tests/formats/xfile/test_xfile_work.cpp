// .x files built to multiply work or memory: counts raised as far as the bytes allow, optional parts
// repeated, many small meshes. What a read allocates, reallocations included, stays a small multiple of
// the bytes it reads.

#include <string>

#include "tests/formats/xfile/xfile_test_util.h"
#include "tests/support/alloc_count/alloc_count.h"
#include "tests/support/xfile_writer/xfile_hostile.h"

namespace vi::xfile {
namespace {

// Bytes a read may allocate per byte of (inflated) .x text: a file of many tiny meshes, the worst sound
// case, needs about 40.
constexpr size_t kBytesPerByte = 64;

struct Counted {
    XStatus status;
    XMesh mesh;
    size_t allocated;
};

Counted ReadCounted(const std::vector<uint8_t>& file) {
    Counted c;
    test::AllocationCount count;
    c.status = ReadXFile(file.data(), file.size(), c.mesh);
    c.allocated = count.bytes();
    return c;
}

// Materials that neither a record nor a face gives are not made.
TEST(XFileWork, MaterialCountPastTheRecords) {
    const std::string text = test::XMaterialCountPastTheRecords(15'000'000);
    const std::vector<uint8_t> file = test::XCompressedText(text);
    ASSERT_LT(file.size(), 64u << 10);
    const Counted c = ReadCounted(file);
    ASSERT_EQ(XStatus::kOk, c.status);
    ASSERT_EQ(1u, c.mesh.materials.size());
    EXPECT_FLOAT_EQ(1.0f, c.mesh.materials[0].diffuse[0]);
    EXPECT_LT(c.allocated, 2 * text.size() + (1u << 20)); // the inflated text and little beside it

    // A face that names the last declared material keeps every slot up to it, the others defaults.
    const std::string named = "xof 0303txt 0032\nMesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;"
                              "MeshMaterialList{3;1;2;;Material{1;0;0;1;;5;0;0;0;;0;0;0;;}}}";
    XMesh x;
    ASSERT_EQ(XStatus::kOk, Read(Bytes(named), x));
    ASSERT_EQ(3u, x.materials.size());
    EXPECT_EQ(2u, x.attributes[0]);
}

// Broken optional parts are left out, and none costs more than the entries it held.
TEST(XFileWork, RepeatedOptionalPartsCostWhatTheyHold) {
    const struct {
        const char* name;
        test::XRepeatedPart part;
    } parts[] = {
        {"normals", test::XRepeatedPart::kNormals},
        {"texture coordinates", test::XRepeatedPart::kTextureCoords},
        {"vertex colours", test::XRepeatedPart::kVertexColors},
        {"material lists", test::XRepeatedPart::kMaterialList},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        const std::string text = test::XRepeatedBrokenParts(p.part, 60'000, 1u << 20);
        const Counted c = ReadCounted(Bytes(text));
        ASSERT_EQ(XStatus::kOk, c.status);
        EXPECT_EQ(1u, c.mesh.TriangleCount());
        EXPECT_LT(c.allocated, kBytesPerByte * text.size());
    }
    // Vertex colours that hold their entries are kept, however often they come; the last one holds.
    std::string text = test::XRepeatedBrokenParts(test::XRepeatedPart::kVertexColors, 60'000, 0);
    text.pop_back();
    while (text.size() < (1u << 20))
        text += "MeshVertexColors{1;0;0;1;0;1;;}";
    text += "MeshVertexColors{1;0;1;0;0;1;;}}";
    const Counted c = ReadCounted(Bytes(text));
    ASSERT_EQ(XStatus::kOk, c.status);
    EXPECT_TRUE(c.mesh.has_colors);
    EXPECT_EQ(0xFFFF0000u, c.mesh.vertices[0].color);
    EXPECT_EQ(0xFFFFFFFFu, c.mesh.vertices[1].color);
    EXPECT_LT(c.allocated, kBytesPerByte * text.size());
}

// Many one-triangle meshes merge in memory linear in their number.
TEST(XFileWork, ManySmallMeshes) {
    const std::string text = test::XManyTriangleMeshes(100'000);
    const Counted c = ReadCounted(Bytes(text));
    ASSERT_EQ(XStatus::kOk, c.status);
    EXPECT_EQ(100'000u, c.mesh.TriangleCount());
    EXPECT_LT(c.allocated, kBytesPerByte * text.size());
}

} // namespace
} // namespace vi::xfile
