// Instances, arrays and material descriptions from parsed 3D Studio scenes.

#include <gtest/gtest.h>

#include <cmath>

#include "formats/3ds/build_3ds.h"
#include "tests/support/studio_writer/studio_writer.h"

using namespace ZTX;
namespace sw = studio_writer;

namespace {

sw::Mesh Triangle(const std::string& name = "tri") {
    sw::Mesh m;
    m.name = name;
    m.vertices = {0, 0, 0, 100, 0, 0, 0, 100, 0};
    m.faces = {0, 1, 2, 0};
    return m;
}

sw::Node NodeOf(const std::string& name, int16_t id = -1, int16_t parent = -1) {
    sw::Node n;
    n.name = name;
    n.parent = parent;
    if (id >= 0)
        n.id = id;
    return n;
}

sw::Track Pos(float x, float y, float z) {
    return sw::Track{0, {sw::Key{0, 0, {}, {x, y, z}}}, {}};
}

struct Planned {
    Scene3DSStruct_TYP scene;
    Model3DSPlan plan;
    bool ok = false;
};

void Plan(const sw::Bytes& file, Planned& p, bool ignore_nodes = false) {
    ASSERT_TRUE(Read3DS(file.data(), uint32_t(file.size()), p.scene));
    p.ok = Plan3DSModel(p.scene, ignore_nodes, p.plan);
}

void ExpectPoint(const Vertex3DS& v, float x, float y, float z) {
    EXPECT_NEAR(v.position[0], x, 1e-4f);
    EXPECT_NEAR(v.position[1], y, 1e-4f);
    EXPECT_NEAR(v.position[2], z, 1e-4f);
}

} // namespace

TEST(Plan3DS, WithoutNodesEveryMeshScaledByTheUnit) {
    sw::Mesh quad = Triangle("quad");
    quad.vertices.insert(quad.vertices.end(), {100, 100, 0});
    quad.faces.insert(quad.faces.end(), {1, 3, 2, 0});
    quad.uv = {0, 0, 1, 0, 0, 1, 1, 1};
    quad.groups = {{"none", {1}}, {"red", {0, 1}}};
    sw::Material red;
    red.name = "red";
    Planned p;
    Plan(sw::File({sw::MaterialChunk(red), sw::MeshObject(Triangle()), sw::MeshObject(quad)}, {}, 1.0f), p);
    ASSERT_TRUE(p.ok);
    EXPECT_FALSE(p.plan.has_hierarchy);
    ASSERT_EQ(p.plan.instances.size(), 2u);
    EXPECT_STREQ(p.plan.instances[1].name, "quad");
    ASSERT_EQ(p.plan.vertices.size(), 7u);
    ExpectPoint(p.plan.vertices[1], 2.54f, 0, 0);
    EXPECT_FLOAT_EQ(p.plan.vertices[6].v, 0.0f); // stored 1, read as 1 - v
    EXPECT_FLOAT_EQ(p.plan.vertices[4].u, 1.0f);

    // The triangle: one subset, all faces, no material; the quad: a subset per group, faces as listed.
    ASSERT_EQ(p.plan.subsets.size(), 3u);
    const Subset3DS& a = p.plan.subsets[0];
    EXPECT_EQ(a.face_count, 1u);
    EXPECT_EQ(a.words[0], 0);
    EXPECT_EQ(a.words[1], 0);
    EXPECT_EQ(a.material_index, -1);
    const Subset3DS& none = p.plan.subsets[1];
    EXPECT_EQ(none.first_face, 1u);
    EXPECT_EQ(none.words[0], -1);
    EXPECT_EQ(none.words[1], -1); // a group material that matches nothing
    const Subset3DS& r = p.plan.subsets[2];
    EXPECT_EQ(r.first_face, 2u);
    EXPECT_EQ(r.face_count, 2u);
    EXPECT_EQ(r.words[1], 0);
    EXPECT_EQ(r.material_index, 0);
    EXPECT_EQ(p.plan.faces, (std::vector<uint32_t>{0, 1, 2, 4, 6, 5, 3, 4, 5, 4, 6, 5}));
    EXPECT_EQ(p.plan.subset_nodes, (std::vector<int32_t>{-1, -1, -1}));
    for (size_t i = 0; i < p.plan.subsets.size(); ++i)
        EXPECT_EQ(p.plan.subsets[i].animation_node_id, int32_t(i));
}

TEST(Plan3DS, NodesPlaceMeshesWithPivotRotationParentsAndInstanceNames) {
    sw::Node moved = NodeOf("tri", 3);
    moved.pivot = std::vector<float>{100, 0, 0};
    moved.position = Pos(1000, 0, 0);
    moved.rotation = sw::Track{0, {sw::Key{0, 0, {}, {-1.5707963f, 0, 0, 1}}}, {}};
    sw::Node child = NodeOf("tri", 4, 3);
    child.instance = "b";
    sw::Node dummy = NodeOf("$$$DUMMY");
    sw::Node unnamed = NodeOf("nomesh");
    Planned p;
    Plan(sw::File({sw::MeshObject(Triangle()), sw::MeshObject(Triangle("unused"))},
                  {sw::NodeChunk(moved), sw::NodeChunk(dummy), sw::NodeChunk(child), sw::NodeChunk(unnamed)}),
         p);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.plan.has_hierarchy);
    ASSERT_EQ(p.plan.instances.size(), 2u);
    EXPECT_STREQ(p.plan.instances[0].name, "tri");
    EXPECT_STREQ(p.plan.instances[1].name, "tri.b");
    EXPECT_EQ(p.scene.nodes[0].instance, &p.plan.instances[0]);
    EXPECT_EQ(p.scene.nodes[1].instance, nullptr);
    EXPECT_EQ(p.plan.instances[1].node, &p.scene.nodes[2]);
    EXPECT_EQ(p.plan.subset_nodes, (std::vector<int32_t>{0, 2}));
    EXPECT_FLOAT_EQ(p.plan.instances[0].pivot[0], 100.0f);

    // Vertex (100, 0, 0) sits on the pivot: it moves to the position. (0, 100, 0) is turned by minus the
    // start angle about z (a quarter turn the other way round) around the pivot: (-100, 100) becomes
    // (-100, -100) relative to it.
    const float s = 0.0254f;
    ExpectPoint(p.plan.vertices[1], 1000 * s, 0, 0);
    ExpectPoint(p.plan.vertices[2], 900 * s, -100 * s, 0);
    // The child has no keys of its own and takes its parent's matrix (no pivot): (100, 0, 0) -> (1000, 100).
    ExpectPoint(p.plan.vertices[4], 1000 * s, 100 * s, 0);
}

TEST(Plan3DS, MirroredSingularAndCyclicNodesAndLimits) {
    // A mirrored local frame: x turned back, winding swapped.
    sw::Mesh mirrored = Triangle("mir");
    mirrored.local = std::vector<float>{-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // A flat local frame cannot be inverted: the mesh is placed as stored.
    sw::Mesh flat = Triangle("flat");
    flat.local = std::vector<float>{1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0};
    // Two nodes that are each other's parent, and one that is its own.
    sw::Node a = NodeOf("mir", 1, 2), b = NodeOf("flat", 2, 1), self = NodeOf("tri", 7, 7);
    a.position = Pos(10, 0, 0);
    Planned p;
    Plan(sw::File({sw::MeshObject(mirrored), sw::MeshObject(flat), sw::MeshObject(Triangle())},
                  {sw::NodeChunk(a), sw::NodeChunk(b), sw::NodeChunk(self)}, 1 / 0.0254f),
         p);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.plan.instances.size(), 3u);
    EXPECT_FLOAT_EQ(p.scene.meshes[0].local[0], 1.0f);
    EXPECT_EQ(p.plan.faces[1], 2u);
    EXPECT_EQ(p.plan.faces[2], 1u);
    // The cycle loses the link that closes it walking from the first node, as the animation cuts it:
    // "mir" stays under "flat" (which has no keys), "flat" has no parent and stays where it is stored.
    ExpectPoint(p.plan.vertices[0], 10, 0, 0);
    ExpectPoint(p.plan.vertices[3], 0, 0, 0);
    for (const auto& v : p.plan.vertices)
        for (float c : v.position)
            EXPECT_TRUE(std::isfinite(c));

    // The same file with nodes ignored keeps the meshes where they are stored.
    Planned q;
    Plan(sw::File({sw::MeshObject(mirrored)}, {sw::NodeChunk(a)}, 1 / 0.0254f), q, true);
    ASSERT_TRUE(q.ok);
    EXPECT_EQ(q.plan.faces, (std::vector<uint32_t>{0, 1, 2}));

    // Nodes that name no mesh: no instance. Too many placed vertices: refused before any array is made.
    Planned none;
    Plan(sw::File({sw::MeshObject(Triangle())}, {sw::NodeChunk(NodeOf("other"))}), none);
    EXPECT_FALSE(none.ok);
    sw::Mesh big = Triangle("big");
    big.vertices.resize(3 * 65535);
    std::vector<sw::Chunk> nodes(300, sw::NodeChunk(NodeOf("big")));
    Planned huge;
    Plan(sw::File({sw::MeshObject(big)}, nodes), huge);
    EXPECT_FALSE(huge.ok);
    EXPECT_TRUE(huge.plan.vertices.empty());
}

// A scene not made by the reader is held to the same bounds: a face corner past its mesh's vertices and a
// group entry past its faces leave those faces out of their subset; with no face left the plan fails.
TEST(Plan3DS, IndicesOutsideTheMeshAreLeftOut) {
    sw::Mesh quad = Triangle("quad");
    quad.vertices.insert(quad.vertices.end(), {100, 100, 0});
    quad.faces.insert(quad.faces.end(), {1, 3, 2, 0});
    Planned p;
    Plan(sw::File({sw::MeshObject(quad), sw::MeshObject(Triangle())}), p);
    ASSERT_TRUE(p.ok);
    p.scene.meshes[0].faces[0].c = 4;
    p.scene.meshes[1].groups = {{"g", {0, 1, 0xFFFF}}};
    ASSERT_TRUE(Plan3DSModel(p.scene, false, p.plan));
    ASSERT_EQ(p.plan.subsets.size(), 2u);
    EXPECT_EQ(p.plan.subsets[0].face_count, 1u);
    EXPECT_EQ(p.plan.subsets[1].first_face, 1u);
    EXPECT_EQ(p.plan.subsets[1].face_count, 1u);
    EXPECT_EQ(p.plan.faces, (std::vector<uint32_t>{1, 3, 2, 4, 5, 6}));

    p.scene.meshes[1].groups.clear();
    p.scene.meshes[1].faces[0].a = 3;
    p.scene.meshes[0].faces[1].b = 9;
    EXPECT_FALSE(Plan3DSModel(p.scene, false, p.plan));
    EXPECT_TRUE(p.plan.subsets.empty());
}

TEST(Plan3DS, OnlySwitchedOnSpotlightsMakeLightPoints) {
    sw::Light spot, off, plain;
    spot.name = "spot";
    spot.position[0] = 100;
    spot.colour = std::vector<float>{1, 0.5f, 0};
    spot.multiplier = 2.0f;
    spot.spot_target = std::vector<float>{0, 0, 0};
    off = spot;
    off.name = "off";
    off.off = true;
    plain.name = "plain";
    plain.colour = std::vector<float>{1, 1, 1};
    Planned p;
    Plan(sw::File({sw::MeshObject(Triangle()), sw::LightObject(spot), sw::LightObject(off),
                   sw::LightObject(plain)}),
         p);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.plan.light_points.size(), 1u);
    EXPECT_FLOAT_EQ(p.plan.light_points[0].colour[0], 2.0f);
    EXPECT_FLOAT_EQ(p.plan.light_points[0].colour[1], 1.0f);
    EXPECT_NEAR(p.plan.light_points[0].position[0], 2.54f, 1e-5f);
}

TEST(Describe3DS, ColoursAlphaAndMaps) {
    const struct {
        float transparency;
        float alpha;
    } alphas[] = {{0.95f, 0.1f}, {0.05f, 1.0f}, {0.5f, 0.5f}, {-0.3f, 0.3f}};
    for (const auto& c : alphas) {
        Material3DSStruct_TYP m;
        m.transparency = c.transparency;
        MaterialDescStruct_TYP d;
        Describe3DSMaterial(m, d);
        EXPECT_FLOAT_EQ(d.material.Diffuse.a, c.alpha) << c.transparency;
    }

    Material3DSStruct_TYP m;
    std::fill(m.diffuse, m.diffuse + 3, 1.0f);
    std::fill(m.specular, m.specular + 3, 1.0f);
    m.shininess = 0.5f;
    m.shininess_strength = 0.25f;
    m.self_illumination = 1;
    m.self_illumination_amount = 0.5f;
    m.two_sided = 1;
    m.texture.file_name = m.opacity.file_name = "a.png";
    m.texture.amount = 0.5f;
    m.texture.u_scale = 2.0f;
    m.texture.u_offset = 0.25f;
    m.reflection.file_name = "r.png";
    m.reflection.amount = 1.5f;
    m.bump.file_name = "b.png";
    MaterialDescStruct_TYP d;
    Describe3DSMaterial(m, d);
    EXPECT_FLOAT_EQ(d.material.Diffuse.r, 0.7f);
    EXPECT_FLOAT_EQ(d.material.Ambient.g, 0.3f);
    EXPECT_FLOAT_EQ(d.material.Specular.b, 0.25f);
    EXPECT_FLOAT_EQ(d.material.Power, 25.0f);
    EXPECT_FLOAT_EQ(d.material.Emissive.r, 0.35f);
    EXPECT_EQ(d.twoSided, 1);
    // The description is packed: its pointers are copied out before they are compared.
    char* const names[4] = {d.baseTextureName, d.bumpTextureName, d.reflectionTextureName, d.name};
    EXPECT_STREQ(names[0], "a.png");
    EXPECT_STREQ(names[1], "b.png");
    EXPECT_STREQ(names[2], "r.png");
    EXPECT_EQ(names[3], nullptr);
    EXPECT_EQ(d.hasBaseTransform, 1);
    EXPECT_EQ(d.hasBumpTransform, 0);
    EXPECT_FLOAT_EQ(d.baseTransform.matrix[0][0], 2.0f);
    EXPECT_FLOAT_EQ(d.baseTransform.matrix[2][0], 0.5f); // the offset, scaled after it
    EXPECT_FLOAT_EQ(d.reflectionStrength, 0.75f);
    EXPECT_FLOAT_EQ(d.bumpStrength, 1.0f);
    EXPECT_EQ(d.alphaTest, 1);
    EXPECT_EQ(d.keepColor, 1);
    for (char* n : names)
        FreeDescString(n);

    // A given ambient is taken as it is and the diffuse stays.
    Material3DSStruct_TYP g;
    g.ambient_given = 1;
    g.ambient[0] = 0.2f;
    g.diffuse[0] = 0.8f;
    Describe3DSMaterial(g, d);
    EXPECT_FLOAT_EQ(d.material.Ambient.r, 0.2f);
    EXPECT_FLOAT_EQ(d.material.Diffuse.r, 0.8f);
    const char* no_base = d.baseTextureName;
    EXPECT_EQ(no_base, nullptr);
    EXPECT_FLOAT_EQ(d.reflectionStrength, 0.5f);
}
