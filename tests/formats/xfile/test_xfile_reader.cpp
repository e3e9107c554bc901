// The .x reader: what one mesh of a file's meshes looks like, from every encoding of the same scene.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/formats/xfile/xfile_test_util.h"

namespace vi::xfile {
namespace {

using test::CubeMesh;
using test::XwEncoding;
using test::XwFrame;
using test::XwMaterial;
using test::XwMesh;
using test::XwScene;

void ExpectSameMesh(const XMesh& a, const XMesh& b) {
    EXPECT_EQ(a.has_normals, b.has_normals);
    EXPECT_EQ(a.has_texcoords, b.has_texcoords);
    EXPECT_EQ(a.has_colors, b.has_colors);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&a.vertices[i], &b.vertices[i], sizeof(XVertex))) << "vertex " << i;
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.attributes, b.attributes);
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) {
        EXPECT_EQ(0, std::memcmp(a.materials[i].diffuse, b.materials[i].diffuse, 16 * 4 + 4))
            << "material " << i;
        EXPECT_EQ(a.materials[i].texture, b.materials[i].texture);
    }
}

// Reads the scene in every encoding (and with 64-bit floats); all must give the text's result.
XMesh ReadAll(const XwScene& scene) {
    XMesh text;
    EXPECT_EQ(XStatus::kOk, Read(test::WriteXFile(scene, XwEncoding::kText), text));
    for (XwEncoding e : kAllEncodings) {
        for (bool doubles : {false, true}) {
            XMesh other;
            // Small blocks so that the compressed files have several, each referring back into the others.
            XReadInfo info;
            EXPECT_EQ(XStatus::kOk, Read(test::WriteXFile(scene, e, doubles, 700), other, &info))
                << EncodingName(e) << " doubles " << doubles << " at " << info.offset;
            SCOPED_TRACE(std::string(EncodingName(e)) + (doubles ? " 64-bit" : " 32-bit"));
            ExpectSameMesh(text, other);
        }
    }
    return text;
}

void Bounds(const XMesh& m, size_t first, size_t count, float lo[3], float hi[3]) {
    for (int k = 0; k < 3; ++k) {
        lo[k] = 1e30f;
        hi[k] = -1e30f;
    }
    for (size_t v = first; v < first + count; ++v)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], m.vertices[v].position[k]);
            hi[k] = std::max(hi[k], m.vertices[v].position[k]);
        }
}

TEST(XFileReader, OneMeshSharedCornersPolygonsAsFans) {
    XwScene scene;
    scene.top_meshes.push_back(CubeMesh({0, 0, 0}, 1));
    // A pentagon as well: five corners give three triangles around the first.
    XwMesh& m = scene.top_meshes[0];
    m.faces.push_back({0, 1, 3, 7, 6});
    const XMesh x = ReadAll(scene);
    EXPECT_FALSE(x.has_normals);
    EXPECT_FALSE(x.has_texcoords);
    ASSERT_EQ(8u, x.vertices.size());
    ASSERT_EQ(15u, x.TriangleCount());
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 3, 0, 3, 1}),
              std::vector<uint32_t>(x.indices.begin(), x.indices.begin() + 6));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 3, 0, 3, 7, 0, 7, 6}),
              std::vector<uint32_t>(x.indices.end() - 9, x.indices.end()));
    ASSERT_EQ(1u, x.materials.size()); // no material list: one default material
    EXPECT_FLOAT_EQ(0.5f, x.materials[0].diffuse[0]);
    EXPECT_TRUE(std::all_of(x.attributes.begin(), x.attributes.end(), [](uint32_t a) { return a == 0; }));
    for (const XVertex& v : x.vertices) {
        EXPECT_EQ(0.0f, v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
        EXPECT_EQ(0xFFFFFFFFu, v.color);
    }
    float lo[3], hi[3];
    Bounds(x, 0, 8, lo, hi);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(-1.0f, lo[k]);
        EXPECT_EQ(1.0f, hi[k]);
    }
}

TEST(XFileReader, MeshesOfNestedFramesUnderTheirTransformsWithOwnIndices) {
    XwScene scene;
    XwFrame outer{"Outer", test::Translation(10, 0, 0), {CubeMesh({0, 0, 0}, 1)}, {}};
    XwFrame inner{"Inner", test::Scaling(2), {CubeMesh({0, 0, 0}, 1)}, {}};
    XwFrame innermost{"Innermost", test::Translation(0, 5, 0), {CubeMesh({0, 0, 0}, 1)}, {}};
    inner.children.push_back(innermost);
    outer.children.push_back(inner);
    scene.frames.push_back(outer);
    scene.top_meshes.push_back(CubeMesh({0, 0, -5}, 0.5f)); // outside every frame: as written
    const XMesh x = ReadAll(scene);
    ASSERT_EQ(32u, x.vertices.size());
    ASSERT_EQ(48u, x.TriangleCount());
    ASSERT_EQ(1u, x.materials.size()); // meshes without material list share the default
    // Meshes in file order: the top-level mesh, then the frames depth first.
    struct Expect {
        float lo[3], hi[3];
    } expect[4] = {
        {{-0.5f, -0.5f, -5.5f}, {0.5f, 0.5f, -4.5f}}, // top level
        {{9, -1, -1}, {11, 1, 1}},                    // translated
        {{8, -2, -2}, {12, 2, 2}},                    // scaled, then translated
        {{8, 8, -2}, {12, 12, 2}},                    // translated in the scaled frame: the shift scales too
    };
    for (uint32_t mesh = 0; mesh < 4; ++mesh) {
        SCOPED_TRACE(mesh);
        float lo[3], hi[3];
        Bounds(x, mesh * 8, 8, lo, hi);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(expect[mesh].lo[k], lo[k]);
            EXPECT_FLOAT_EQ(expect[mesh].hi[k], hi[k]);
        }
        // Each mesh's triangles use only its own vertices.
        for (uint32_t t = mesh * 12; t < mesh * 12 + 12; ++t) {
            EXPECT_EQ(0u, x.attributes[t]);
            for (int c = 0; c < 3; ++c) {
                EXPECT_GE(x.indices[t * 3 + c], mesh * 8);
                EXPECT_LT(x.indices[t * 3 + c], mesh * 8 + 8);
            }
        }
    }
}

// A cube with one normal a side: every corner carries three normals and becomes three vertices, which keep
// the corner's coordinates and colour.
TEST(XFileReader, IndexedNormalsSplitVerticesThatKeepCoordinatesAndColours) {
    XwMesh cube = CubeMesh({0, 0, 0}, 1);
    cube.normals = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (uint32_t f = 0; f < 6; ++f)
        cube.normal_faces.push_back({f, f, f, f});
    for (int i = 0; i < 8; ++i)
        cube.uvs.push_back({i * 0.125f, 1 - i * 0.125f});
    cube.colors = {{0, {1, 0, 0, 1}}, {7, {0, 0, 1, 0.5f}}};
    XwScene scene;
    // A scaling frame: normals stay unit length and keep their direction.
    scene.frames.push_back(XwFrame{"Big", test::Scaling(3), {cube}, {}});
    const XMesh x = ReadAll(scene);
    EXPECT_TRUE(x.has_normals);
    EXPECT_TRUE(x.has_texcoords);
    EXPECT_TRUE(x.has_colors);
    ASSERT_EQ(24u, x.vertices.size());
    ASSERT_EQ(12u, x.TriangleCount());
    for (uint32_t t = 0; t < 12; ++t) {
        const auto& n = cube.normals[t / 2];
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = x.indices[t * 3 + c];
            const uint32_t source = cube.faces[t / 2][c == 0 ? 0 : (t % 2) + c];
            const XVertex& out = x.vertices[v];
            for (int k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(n[k], out.normal[k]) << "triangle " << t;
                EXPECT_FLOAT_EQ(cube.positions[source][k] * 3, out.position[k]);
            }
            EXPECT_EQ(cube.uvs[source][0], out.uv[0]);
            EXPECT_EQ(cube.uvs[source][1], out.uv[1]);
            const uint32_t color = source == 0 ? 0xFFFF0000u : source == 7 ? 0x800000FFu : 0xFFFFFFFFu;
            EXPECT_EQ(color, out.color);
        }
    }
    // The first eight vertices are the file's own, each with the first normal it met.
    EXPECT_FLOAT_EQ(-1.0f, x.vertices[0].normal[2]);
}

TEST(XFileReader, MaterialsWithTexturesReferencesAndShortFaceLists) {
    XwScene scene;
    XwMaterial glass;
    glass.face = {0.2f, 0.4f, 0.6f, 0.5f};
    glass.power = 30;
    glass.texture = "maps\\glass.bmp";
    scene.top_materials.push_back({"Glass", glass});
    XwMesh m = CubeMesh({0, 0, 0}, 1);
    m.material_list = true;
    XwMaterial wood;
    wood.face = {0.5f, 0.25f, 0.0f, 1.0f};
    wood.power = 8;
    wood.specular = {0.1f, 0.2f, 0.3f};
    wood.emissive = {0.01f, 0.02f, 0.03f};
    wood.texture = "wood.png";
    XwMaterial plain;
    plain.face = {1, 1, 1, 1};
    XwMaterial ref;
    ref.reference = "Glass";
    m.materials = {wood, plain, ref};
    // Fewer face entries than faces: the last one goes on.
    m.face_materials = {2, 0, 1};
    scene.top_meshes.push_back(m);
    const XMesh x = ReadAll(scene);
    ASSERT_EQ(3u, x.materials.size());
    EXPECT_EQ("wood.png", x.materials[0].texture);
    EXPECT_EQ("", x.materials[1].texture);
    EXPECT_EQ("maps\\glass.bmp", x.materials[2].texture);
    EXPECT_FLOAT_EQ(0.25f, x.materials[0].diffuse[1]);
    EXPECT_FLOAT_EQ(8.0f, x.materials[0].power);
    EXPECT_FLOAT_EQ(0.3f, x.materials[0].specular[2]);
    EXPECT_FLOAT_EQ(1.0f, x.materials[0].specular[3]);
    EXPECT_FLOAT_EQ(0.03f, x.materials[0].emissive[2]);
    EXPECT_FLOAT_EQ(0.5f, x.materials[2].diffuse[3]);
    EXPECT_FLOAT_EQ(30.0f, x.materials[2].power);
    const std::vector<uint32_t> expect = {2, 2, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(expect, x.attributes);
}

// Two meshes with material lists: the second one's ids follow the first one's materials.
TEST(XFileReader, MaterialIdsOfLaterMeshesFollowEarlierMaterials) {
    XwScene scene;
    XwMesh a = CubeMesh({0, 0, 0}, 1), b = CubeMesh({3, 0, 0}, 1);
    for (XwMesh* m : {&a, &b}) {
        m->material_list = true;
        m->materials = {XwMaterial{}, XwMaterial{}};
        m->face_materials = {0, 1, 0, 1, 0, 1};
    }
    scene.frames.push_back(XwFrame{"Root", std::nullopt, {a, b}, {}});
    const XMesh x = ReadAll(scene);
    ASSERT_EQ(4u, x.materials.size());
    EXPECT_EQ(0u, x.attributes[0]);
    EXPECT_EQ(1u, x.attributes[2]);
    EXPECT_EQ(2u, x.attributes[12]);
    EXPECT_EQ(3u, x.attributes[14]);
}

// What the merging loader of Direct3D gives for the same bytes.
const char* kTri = "3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;";

std::string Text(const std::string& body) {
    return "xof 0303txt 0032\n" + body;
}

// A frame's matrices place what follows them, a later one inside the earlier: the mesh before any matrix
// stays as written, the mesh after a translation is moved, the mesh after a scaling as well is scaled, then
// moved; a child frame after both is placed by both.
TEST(XFileReader, FrameMatricesApplyToWhatFollowsThem) {
    const std::string translate = "FrameTransformMatrix{1,0,0,0,0,1,0,0,0,0,1,0,10,0,0,1;;}";
    const std::string scale = "FrameTransformMatrix{2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1;;}";
    const std::string file = Text("Frame F{Mesh{" + std::string(kTri) + "}" + translate + "Mesh{" + kTri +
                                  "}" + scale + "Mesh{" + kTri + "}Frame G{Mesh{" + kTri + "}}}");
    XMesh x;
    ASSERT_EQ(XStatus::kOk, Read(Bytes(file), x));
    ASSERT_EQ(12u, x.vertices.size());
    const float expect_x1[4] = {1, 11, 12, 12}; // the second corner of each mesh, (1, 0, 0) as written
    for (int mesh = 0; mesh < 4; ++mesh) {
        SCOPED_TRACE(mesh);
        EXPECT_FLOAT_EQ(expect_x1[mesh], x.vertices[mesh * 3 + 1].position[0]);
        EXPECT_FLOAT_EQ(expect_x1[mesh] - 1 - (mesh >= 2 ? 1 : 0), x.vertices[mesh * 3].position[0]);
    }
    EXPECT_FLOAT_EQ(2, x.vertices[8].position[1]);
}

// Meshes without a material list share one default material, Direct3D's: grey diffuse and specular with
// alpha 0, black ambient and emissive with alpha 0, power 0.
TEST(XFileReader, OneDefaultMaterialForMeshesWithoutList) {
    const std::string file =
        Text(std::string("Mesh{") + kTri + "}Mesh{" + kTri +
             "MeshMaterialList{1;1;0;;Material{1;0;0;1;;5;0;0;0;;0;0;0;;}}}Mesh{" + kTri + "}");
    XMesh x;
    ASSERT_EQ(XStatus::kOk, Read(Bytes(file), x));
    ASSERT_EQ(2u, x.materials.size());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0}), x.attributes);
    const XMaterial& d = x.materials[0];
    EXPECT_TRUE(d.is_default);
    EXPECT_FALSE(x.materials[1].is_default);
    const float diffuse[4] = {0.5f, 0.5f, 0.5f, 0}, specular[4] = {0.5f, 0.5f, 0.5f, 0},
                zero[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(diffuse[k], d.diffuse[k]) << k;
        EXPECT_EQ(specular[k], d.specular[k]) << k;
        EXPECT_EQ(zero[k], d.ambient[k]) << k;
        EXPECT_EQ(zero[k], d.emissive[k]) << k;
    }
    EXPECT_EQ(0.0f, d.power);
}

// Template and keyword names in any case, as files written by other programs spell them.
TEST(XFileReader, NamesWithoutRegardToCase) {
    const std::string file =
        Text("TEMPLATE Extra{<00000000-0000-0000-0000-000000000000> DWORD x;}frame F{"
             "frameTransformMatrix{1,0,0,0,0,1,0,0,0,0,1,0,0,0,5,1;;}mesh{" +
             std::string(kTri) +
             "meshNORMALS{1;0;0;1;;1;3;0,0,0;;}MeshMaterialList{1;1;0;;material{1;1;1;1;;0;0;0;0;;0;0;"
             "0;;TextureFileName{\"wood.png\";}}}}}");
    XMesh x;
    ASSERT_EQ(XStatus::kOk, Read(Bytes(file), x));
    ASSERT_EQ(1u, x.materials.size());
    EXPECT_EQ("wood.png", x.materials[0].texture);
    EXPECT_TRUE(x.has_normals);
    EXPECT_FLOAT_EQ(5, x.vertices[0].position[2]);
}

} // namespace
} // namespace vi::xfile
