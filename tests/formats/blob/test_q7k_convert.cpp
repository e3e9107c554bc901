// Q7K1 objects written by the test writer, parsed and turned into wide ZCO image records: records, groups,
// offsets, face and vertex flags, and the neighbour search against a literal per-vertex search.

#include <gtest/gtest.h>

#include <random>

#include "formats/blob/q7k_convert.h"
#include "tests/support/zco_writer/q7k_writer.h"

using namespace ZTX;
namespace qw = q7k_writer;

namespace {

using qw::MeshPart;
using qw::VertexOnly;

ZcoFace Face(std::initializer_list<uint32_t> corners, uint16_t flags = 0) {
    ZcoFace f{};
    size_t k = 0;
    for (uint32_t c : corners)
        f.corners[k++] = c;
    if (k == 3)
        f.corners[3] = f.corners[2];
    else
        flags |= kZcoFaceQuad;
    f.flags = flags;
    return f;
}

std::vector<uint32_t> Neighbours(const ZcoFace& f) {
    return {f.neighbours, f.neighbours + 4};
}

// The search as stated: for each face and free smooth edge, the faces using the edge's first vertex in face
// order, each face's free edges in order, sharp or not.
void LiteralNeighbours(std::vector<ZcoFace>& faces) {
    auto edges = [](const ZcoFace& f) { return (f.flags & kZcoFaceQuad) ? 4u : 3u; };
    auto sharp = [](const ZcoFace& f, uint32_t k) { return (f.flags & ZcoFaceSharpEdge(int(k))) != 0; };
    uint32_t vertex_count = 0;
    for (auto& f : faces)
        for (uint32_t k = 0; k < 4; ++k)
            vertex_count = std::max(vertex_count, f.corners[k] + 1);
    std::vector<std::vector<uint32_t>> users(vertex_count);
    for (uint32_t i = 0; i < faces.size(); ++i) {
        for (uint32_t k = 0; k < 4; ++k)
            faces[i].neighbours[k] = i;
        for (uint32_t k = 0; k < edges(faces[i]); ++k)
            if (users[faces[i].corners[k]].empty() || users[faces[i].corners[k]].back() != i)
                users[faces[i].corners[k]].push_back(i);
    }
    for (uint32_t i = 0; i < faces.size(); ++i) {
        ZcoFace& f = faces[i];
        const uint32_t n = edges(f);
        for (uint32_t k = 0; k < n; ++k) {
            if (sharp(f, k) || f.neighbours[k] != i)
                continue;
            const uint32_t a = f.corners[k], b = f.corners[(k + 1) % n];
            bool found = false;
            for (uint32_t g : users[a]) {
                if (g == i || found)
                    continue;
                ZcoFace& o = faces[g];
                const bool either = ((f.flags | o.flags) & kZcoFaceTwoSided) != 0;
                for (uint32_t j = 0; j < edges(o) && !found; ++j) {
                    const uint32_t c = o.corners[j], d = o.corners[(j + 1) % edges(o)];
                    if (o.neighbours[j] != g)
                        continue;
                    if ((c == b && d == a) || (either && c == a && d == b)) {
                        f.neighbours[k] = g;
                        o.neighbours[j] = i;
                        found = true;
                    }
                }
            }
        }
    }
}

} // namespace

TEST(Q7kConvert, RecordsGroupsOffsetsAndFlags) {
    // Part 0: four vertices, a quad with a sharp first edge (0x2000) and a two-sided triangle of material 1.
    qw::Command quad;
    quad.flags = 0x0003 | 0x2000;
    quad.options = 0x01;
    quad.delta[0] = 1;
    qw::Command two_sided;
    two_sided.flags = 0x1 | 0x40;
    two_sided.options = 0x08;
    two_sided.material = 1;
    qw::Object o;
    o.name = "Turm";
    o.texture_names = {"holz.png", std::string(300, 'x')};
    o.lights = {{255, 51, 0, 1, 2, 3}};
    qw::Material plain, textured;
    plain.colour[0] = 51;
    plain.specular[2] = 255;
    plain.ambient = 128;
    plain.shininess = 1024;
    textured.opacity = 32768;
    textured.texture = 1;
    textured.flags = 0x01 | 0x02 | 0x20 | 0xC0; // bits 6 and 7 are not material flags
    o.materials = {plain, textured};
    qw::Part faceless = MeshPart({VertexOnly(9)}, 1, 0); // a vertex, no faces: an empty group
    o.parts = {MeshPart({VertexOnly(0), VertexOnly(0, 1), VertexOnly(1), quad, two_sided}), faceless,
               qw::Part{}};
    o.parts[2].instance = true; // repeats part 0
    o.parts[2].matrix[9] = 5;
    Q7kObject obj;
    ASSERT_TRUE(ParseContainerObject(nullptr, qw::WriteObject(o), obj, false));
    ZcoRecords r;
    ASSERT_TRUE(ConvertQ7kObject(obj, r));

    ASSERT_EQ(r.light_points.size(), 1u);
    EXPECT_FLOAT_EQ(r.light_points[0].colour[1], 0.2f);
    EXPECT_FLOAT_EQ(r.light_points[0].position[2], 3.0f);
    ASSERT_EQ(r.materials.size(), 2u);
    EXPECT_FLOAT_EQ(r.materials[0].colour[0], 0.2f);
    EXPECT_FLOAT_EQ(r.materials[0].specular[2], 1.0f);
    EXPECT_EQ(r.materials[0].transparency, 0.0f); // opacity 0 is opaque
    EXPECT_FLOAT_EQ(r.materials[0].ambient_factor, 0.5f);
    EXPECT_FLOAT_EQ(r.materials[0].shininess, 4.0f);
    EXPECT_FLOAT_EQ(r.materials[1].transparency, 0.5f);
    EXPECT_EQ(r.materials[1].texture_index, 1u);
    EXPECT_EQ(r.materials[1].flags, 0x23u);
    ASSERT_EQ(r.texture_names.size(), 2u);
    EXPECT_EQ(r.texture_names[0], "holz.png");
    EXPECT_EQ(r.texture_names[1].size(), 255u);

    ASSERT_EQ(r.groups.size(), 3u);
    EXPECT_EQ(r.groups[0].vertex_count, 4u);
    EXPECT_EQ(r.groups[0].face_count, 2);
    EXPECT_EQ(r.groups[1].vertex_count, 0u);
    EXPECT_EQ(r.groups[1].face_count, 0);
    EXPECT_EQ(r.groups[2].face_count, 2);
    ASSERT_EQ(r.vertices.size(), 9u);
    EXPECT_FLOAT_EQ(r.vertices[4].position[0], 9.0f);
    EXPECT_FLOAT_EQ(r.vertices[6].position[0], 5.0f);
    EXPECT_FLOAT_EQ(r.vertices[6].position[1], 1.0f);
    EXPECT_EQ(r.vertices[6].split, 0u);
    ASSERT_EQ(r.faces.size(), 4u);

    // Quad (3, 0, 1, 2): sharp edge 0 runs 3 -> 0, so vertices 3 and 0 (and 8 and 5 in the instance) group.
    const ZcoFace& q = r.faces[0];
    EXPECT_EQ(std::vector<uint32_t>(q.corners, q.corners + 4), (std::vector<uint32_t>{3, 0, 1, 2}));
    EXPECT_EQ(q.flags, kZcoFaceQuad | ZcoFaceSharpEdge(0));
    EXPECT_EQ(q.material, 0);
    EXPECT_EQ(q.texture, 0);
    const uint16_t grouped[9] = {0x7E10, 0, 0, 0x7E10, 0, 0x7E10, 0, 0, 0x7E10};
    for (int v = 0; v < 9; ++v)
        EXPECT_EQ(r.vertices[v].flags, grouped[v]) << v;
    // The triangle of the textured, half-transparent reflection material.
    const ZcoFace& t = r.faces[1];
    EXPECT_EQ(t.flags, kZcoFaceTwoSided | kZcoFaceTextured | kZcoFaceTransparent | kZcoFaceSecondTexture |
                           kZcoFaceReflection);
    EXPECT_EQ(t.material, 1);
    EXPECT_EQ(t.texture, 1);
    // The instance's faces name its own vertices.
    EXPECT_EQ(std::vector<uint32_t>(r.faces[2].corners, r.faces[2].corners + 4),
              (std::vector<uint32_t>{8, 5, 6, 7}));
    EXPECT_EQ(r.faces[3].corners[0], 8u);
    // The two-sided triangle (3, 1, 2) runs along the quad's edges 1 -> 2 and 2 -> 3 in the same direction;
    // the instance's faces pair among themselves.
    EXPECT_EQ(Neighbours(r.faces[0]), (std::vector<uint32_t>{0, 0, 1, 1}));
    EXPECT_EQ(Neighbours(r.faces[1]), (std::vector<uint32_t>{1, 0, 0, 1}));
    EXPECT_EQ(Neighbours(r.faces[2]), (std::vector<uint32_t>{2, 2, 3, 3}));
    EXPECT_EQ(Neighbours(r.faces[3]), (std::vector<uint32_t>{3, 2, 2, 3}));

    // A face of a material the object does not have keeps its index and takes no material flags.
    obj.parts[0].faces[0].material = 9;
    ASSERT_TRUE(ConvertQ7kObject(obj, r));
    EXPECT_EQ(r.faces[0].material, 9);
    EXPECT_EQ(r.faces[0].flags, kZcoFaceQuad | ZcoFaceSharpEdge(0));
}

TEST(Q7kConvert, NeighbourPairs) {
    const uint16_t two = kZcoFaceTwoSided;
    const struct {
        const char* what;
        std::vector<ZcoFace> faces;
        std::vector<std::vector<uint32_t>> expected;
    } cases[] = {
        {"opposite directions pair", {Face({0, 1, 2}), Face({2, 1, 3})}, {{0, 1, 0, 0}, {0, 1, 1, 1}}},
        {"the same direction does not pair one-sided faces",
         {Face({0, 1, 2}), Face({1, 2, 3})},
         {{0, 0, 0, 0}, {1, 1, 1, 1}}},
        {"the same direction pairs when the first face is two-sided",
         {Face({0, 1, 2}, two), Face({1, 2, 3})},
         {{0, 1, 0, 0}, {0, 1, 1, 1}}},
        {"the same direction pairs when the second face is two-sided",
         {Face({0, 1, 2}), Face({1, 2, 3}, two)},
         {{0, 1, 0, 0}, {0, 1, 1, 1}}},
        {"a smooth edge pairs with the edge that the other face marks sharp, earlier or later",
         {Face({0, 1, 2}, ZcoFaceSharpEdge(1)), Face({2, 1, 3}), Face({4, 5, 6}),
          Face({6, 5, 7}, ZcoFaceSharpEdge(0))},
         {{0, 1, 0, 0}, {0, 1, 1, 1}, {2, 3, 2, 2}, {2, 3, 3, 3}}},
        {"an edge sharp in both faces stays unpaired",
         {Face({0, 1, 2}, ZcoFaceSharpEdge(1)), Face({2, 1, 3}, ZcoFaceSharpEdge(0))},
         {{0, 0, 0, 0}, {1, 1, 1, 1}}},
        {"a sharp edge taken by the first smooth one leaves the second unpaired",
         {Face({1, 0, 3}, ZcoFaceSharpEdge(0)), Face({0, 1, 2}), Face({0, 1, 4})},
         {{1, 0, 0, 0}, {0, 1, 1, 1}, {2, 2, 2, 2}}},
        {"of three faces on one edge the first two pair",
         {Face({0, 1, 2}), Face({1, 0, 3}), Face({1, 0, 4})},
         {{1, 0, 0, 0}, {0, 1, 1, 1}, {2, 2, 2, 2}}},
        {"a later match is found past a paired one",
         {Face({1, 0, 3}), Face({0, 1, 2}), Face({0, 1, 4}), Face({1, 0, 5})},
         {{1, 0, 0, 0}, {0, 1, 1, 1}, {3, 2, 2, 2}, {2, 3, 3, 3}}},
        {"quad edges, the last one back to corner 0",
         {Face({0, 1, 2, 3}), Face({0, 3, 4}), Face({2, 1, 5})},
         {{0, 2, 0, 1}, {0, 1, 1, 1}, {0, 2, 2, 2}}},
        {"the first matching edge of a face in edge order",
         {Face({0, 1, 2}, two), Face({1, 0, 1, 0})},
         {{1, 0, 0, 0}, {0, 1, 1, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<ZcoFace> faces = c.faces;
        FindFaceNeighbours(faces);
        ASSERT_EQ(faces.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < faces.size(); ++i)
            EXPECT_EQ(Neighbours(faces[i]), c.expected[i]) << c.what << ", face " << i;
        std::vector<ZcoFace> literal = c.faces;
        LiteralNeighbours(literal);
        for (size_t i = 0; i < faces.size(); ++i)
            EXPECT_EQ(Neighbours(faces[i]), Neighbours(literal[i])) << c.what << ", face " << i;
    }
}

// Random meshes over few vertices (many shared and repeated edges, quads, two-sided and sharp faces) give
// the pairs of the literal search.
TEST(Q7kConvert, NeighboursMatchTheLiteralSearch) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const uint32_t vertices = 3 + rng() % 12, count = 1 + rng() % 120;
        std::vector<ZcoFace> faces(count);
        for (ZcoFace& f : faces) {
            f = ZcoFace{};
            for (uint32_t& c : f.corners)
                c = rng() % vertices;
            f.flags = uint16_t(rng() & (kZcoFaceQuad | kZcoFaceTwoSided | 0x1E0));
            if (!(f.flags & kZcoFaceQuad))
                f.corners[3] = f.corners[2];
        }
        std::vector<ZcoFace> literal = faces;
        FindFaceNeighbours(faces);
        LiteralNeighbours(literal);
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(Neighbours(faces[i]), Neighbours(literal[i])) << "round " << round << ", face " << i;
    }
}

// A fan of many faces on one edge (a hostile object) pairs them off in face order without a search over
// every earlier face.
TEST(Q7kConvert, ManyFacesOnOneEdge) {
    const uint32_t count = 1u << 16;
    std::vector<ZcoFace> faces(count);
    for (uint32_t i = 0; i < count; ++i)
        faces[i] = (i & 1) ? Face({1, 0, 2 + i}) : Face({0, 1, 2 + i});
    FindFaceNeighbours(faces);
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(faces[i].neighbours[0], i ^ 1) << i;
}

TEST(Q7kConvert, ObjectsPastTheElementLimit) {
    // Instance parts copy with a few bytes each: the parser stops at the budget of the object's bytes (or
    // of the smaller source it was unpacked from), the converter refuses an object beyond the limit.
    std::vector<qw::Command> commands;
    for (int i = 0; i < 3; ++i)
        commands.push_back(VertexOnly(1, int16_t(i)));
    qw::Command face;
    face.flags = 0;
    commands.resize(3 + 60000, face);
    qw::Object o;
    o.parts = {MeshPart(commands, 3, 60000)};
    qw::Part instance;
    instance.instance = true;
    o.parts.resize(kQ7kMaxElements / 60000 + 10, instance);
    const std::vector<uint8_t> bytes = qw::WriteObject(o);
    EXPECT_EQ(Q7kElementBudget(bytes.size()), 16 * bytes.size());
    EXPECT_EQ(Q7kElementBudget(443), kQ7kMinElementBudget);
    EXPECT_EQ(Q7kElementBudget(size_t(1) << 30), kQ7kMaxElements);
    const struct {
        size_t source, parts;
    } cases[] = {
        {0, Q7kElementBudget(bytes.size()) / 60000}, {443, 1}, {size_t(1) << 30, kQ7kMaxElements / 60000}};
    for (const auto& c : cases) {
        Q7kObject obj;
        bool all = true;
        ASSERT_TRUE(ParseContainerObject(nullptr, bytes, obj, false, nullptr, &all, c.source));
        EXPECT_FALSE(all);
        EXPECT_EQ(obj.parts.size(), c.parts) << c.source;
    }
    Q7kObject big;
    big.parts.resize(2);
    big.parts[0].faces.resize(kQ7kMaxElements);
    big.parts[1].faces.resize(1);
    ZcoRecords r;
    r.faces.resize(1);
    EXPECT_FALSE(ConvertQ7kObject(big, r));
    EXPECT_TRUE(r.faces.empty() && r.vertices.empty());
}
