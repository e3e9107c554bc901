// Model arrays planned from ZCO images written by the test writer: material copies for face textures,
// degenerate quads, vertex splitting, groups and marks, windings, subsets, compaction, extra chunks, colour
// blocks; hostile indices and descriptors.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <tuple>

#include "formats/blob/zco_plan.h"
#include "formats/common/model_chunk_ids.h"
#include "tests/support/zco_writer/zco_writer.h"

using namespace ZTX;
namespace zw = zco_writer;

namespace {

struct Planned {
    ZcoRecords records;
    ZcoPlan plan;
};

struct Options {
    bool expanded = false, construction = false, animated = false;
    std::vector<uint8_t> base;
    std::vector<ZcoDescriptor> descriptors;
};

Planned Plan(const zw::Image& im, const Options& o = {}) {
    Planned p;
    ZcoImage image;
    const zw::Bytes bytes = zw::WriteImage(im);
    EXPECT_TRUE(FixupZCOImage(bytes, uint32_t(bytes.size()), true, image));
    EXPECT_TRUE(ReadZcoRecords(image, p.records));
    ZcoPlanInput in;
    in.records = &p.records;
    in.expanded = o.expanded;
    in.construction = o.construction;
    in.animated = o.animated;
    in.descriptor_base = o.base;
    in.descriptors = o.descriptors;
    EXPECT_TRUE(PlanZcoModel(in, p.plan));
    return p;
}

zw::Face Tri(uint32_t a, uint32_t b, uint32_t c, uint16_t material = 0) {
    zw::Face f;
    f.corners[0] = a;
    f.corners[1] = b;
    f.corners[2] = c;
    f.material = material;
    return f;
}

// The positions of a planned triangle's corners, as x + 10 y (the test meshes lie on a grid).
std::vector<int> Corners(const ZcoPlan& plan, size_t t) {
    std::vector<int> out;
    for (int k = 0; k < 3; ++k) {
        const ZcoPlanVertex& v = plan.vertices[plan.triangles[3 * t + k]];
        out.push_back(int(v.position[0]) + 10 * int(v.position[1]));
    }
    return out;
}

// Every planned index lies within its array and the subsets cover the triangles in order.
void ExpectConsistent(const ZcoPlan& plan) {
    uint32_t next = 0;
    for (const ZcoPlanSubset& s : plan.subsets) {
        EXPECT_EQ(s.first_triangle, next);
        EXPECT_GT(s.triangle_count, 0u);
        EXPECT_LT(s.material, plan.materials.size());
        next += s.triangle_count;
    }
    EXPECT_EQ(next * 3, plan.triangles.size());
    for (uint32_t t : plan.triangles)
        EXPECT_LT(t, plan.vertices.size());
}

zw::Image Quad() {
    zw::Image im;
    im.materials = {zw::Material{}};
    im.normals = {{0, 0, 1}};
    im.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
    zw::Face f;
    for (uint32_t k = 0; k < 4; ++k)
        f.corners[k] = k;
    f.flags = kZcoFaceQuad;
    im.faces = {f};
    return im;
}

// A fan of four triangles around vertex 0 at (1, 1), rim 1..4; face k has corners (0, k+1, k+2) and
// neighbours across edge 0 (face k-1) and edge 2 (face k+1).
zw::Image Fan(uint16_t centre_flags, std::vector<int> sharp_between) {
    zw::Image im;
    im.materials = {zw::Material{}};
    im.vertices = {{1, 1, 0}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    im.vertices[0].flags = centre_flags;
    for (uint32_t k = 0; k < 4; ++k) {
        zw::Face f = Tri(0, k + 1, k % 4 + 2 > 4 ? 1 : k + 2);
        f.neighbours[0] = (k + 3) % 4;
        f.neighbours[1] = k;
        f.neighbours[2] = (k + 1) % 4;
        im.faces.push_back(f);
    }
    for (int k : sharp_between) { // the edge between face k and face k + 1
        im.faces[k].flags |= ZcoFaceSharpEdge(2);
        im.faces[(k + 1) % 4].flags |= ZcoFaceSharpEdge(0);
    }
    return im;
}

} // namespace

TEST(ZcoPlan, QuadBecomesTwoTrianglesAndUnusedVerticesGo) {
    const Planned p = Plan(Quad());
    ExpectConsistent(p.plan);
    ASSERT_EQ(p.plan.triangles.size(), 6u);
    EXPECT_EQ(p.plan.vertices.size(), 4u); // vertex 4 is used by no face
    EXPECT_EQ(Corners(p.plan, 0), (std::vector<int>{0, 1, 11}));
    EXPECT_EQ(Corners(p.plan, 1), (std::vector<int>{0, 11, 10}));
    ASSERT_EQ(p.plan.subsets.size(), 1u);
    EXPECT_EQ(p.plan.subsets[0].node_id, 0);
    EXPECT_EQ(p.plan.subsets[0].texture_index, -1);
    EXPECT_EQ(p.plan.subsets[0].material, 0u);
}

TEST(ZcoPlan, WindingFollowsTheFaceNormalInCompactImagesOnly) {
    zw::Image im = Quad();
    im.normals = {{0, 0, -1}};
    EXPECT_EQ(Corners(Plan(im).plan, 0), (std::vector<int>{0, 11, 1}));
    Options converted;
    converted.expanded = true;
    EXPECT_EQ(Corners(Plan(im, converted).plan, 0), (std::vector<int>{0, 1, 11}));
}

TEST(ZcoPlan, DegenerateQuads) {
    // Equal corners 1 and 2: corner 1 goes, the triangle (0, 2, 3) stays with the quad's later edges.
    zw::Image im = Quad();
    im.faces[0].corners[1] = 2;
    im.faces[0].neighbours[2] = 7;
    im.faces[0].flags |= ZcoFaceSharpEdge(3);
    Planned p = Plan(im);
    ASSERT_EQ(p.plan.triangles.size(), 3u);
    EXPECT_EQ(Corners(p.plan, 0), (std::vector<int>{0, 11, 10}));
    // Equal corners 3 and 0: corner 3 goes.
    im = Quad();
    im.faces[0].corners[3] = 0;
    p = Plan(im);
    ASSERT_EQ(p.plan.triangles.size(), 3u);
    EXPECT_EQ(Corners(p.plan, 0), (std::vector<int>{0, 1, 11}));
    // Equal corners across the quad: the first of the pair goes, (0, 1, 0, 3) keeps (1, 0, 3) and
    // (0, 1, 2, 1) keeps (0, 2, 1), each wound to its face normal.
    for (const auto& [corners, expected] :
         {std::pair{std::array<uint32_t, 4>{0, 1, 0, 3}, std::vector<int>{1, 10, 0}},
          std::pair{std::array<uint32_t, 4>{0, 1, 2, 1}, std::vector<int>{0, 1, 11}}}) {
        im = Quad();
        std::copy(corners.begin(), corners.end(), im.faces[0].corners);
        p = Plan(im);
        ASSERT_EQ(p.plan.triangles.size(), 3u) << corners[0] << corners[1] << corners[2] << corners[3];
        EXPECT_EQ(Corners(p.plan, 0), expected);
    }
    // A triangle naming one vertex twice gives nothing.
    im = Quad();
    im.faces = {Tri(0, 1, 1)};
    p = Plan(im);
    EXPECT_TRUE(p.plan.triangles.empty());
    EXPECT_TRUE(p.plan.subsets.empty());
}

TEST(ZcoPlan, VertexSplitting) {
    struct Case {
        const char* what;
        uint32_t split;
        uint16_t flags;
        bool construction;
        size_t vertices;
    } cases[] = {
        {"shared", 0, 0, false, 4},
        {"every use its own", 0xFFFF, 0, false, 6},
        {"construction flag shares", 0xFFFF, 0, true, 4},
    };
    for (const Case& c : cases) {
        zw::Image im = Quad();
        im.faces = {Tri(0, 1, 2), Tri(0, 2, 3)};
        im.faces[0].neighbours[2] = 1;
        im.faces[1].neighbours[0] = 0;
        for (auto& v : im.vertices) {
            v.split = c.split;
            v.flags = c.flags;
        }
        Options o;
        o.construction = c.construction;
        const Planned p = Plan(im, o);
        ExpectConsistent(p.plan);
        EXPECT_EQ(p.plan.vertices.size(), c.vertices) << c.what;
    }
}

TEST(ZcoPlan, SmoothEdgeGroupsAroundAVertex) {
    struct Case {
        const char* what;
        std::vector<int> sharp;
        size_t centre_copies;
    } cases[] = {
        {"all smooth: one vertex for the whole fan", {}, 1},
        {"one sharp edge: the fan stays connected", {0}, 1},
        {"two sharp edges: two groups", {0, 2}, 2},
        {"sharp edges on both sides of a face", {0, 1}, 2},
        {"all sharp: every face its own", {0, 1, 2, 3}, 4},
    };
    for (const Case& c : cases) {
        const Planned p = Plan(Fan(kZcoVertexSmoothGroups, c.sharp));
        ExpectConsistent(p.plan);
        EXPECT_EQ(p.plan.vertices.size(), 4 + c.centre_copies) << c.what;
        // Faces of one group use the same centre vertex.
        std::set<uint32_t> centres;
        for (size_t t = 0; t < 4; ++t)
            centres.insert(p.plan.triangles[3 * t]);
        EXPECT_EQ(centres.size(), c.centre_copies) << c.what;
    }
    // Without the smooth-group bits (0x7E00 alone) the centre is shared whatever the edges.
    EXPECT_EQ(Plan(Fan(0x7E00, {0, 1, 2, 3})).plan.vertices.size(), 5u);
}

// The one-step grouping rule read literally: each use without a number takes the next one and hands it to
// the use across its single smooth edge, or, with both edges smooth, to the uses across both edges when the
// face across the first has a smooth edge to the face across the second. Returns a number per face (the
// fan's centre is every face's corner 0).
std::vector<int> OneStepGroups(const zw::Image& im) {
    std::vector<int> number(im.faces.size(), -1);
    auto sharp = [&](size_t f, int e) { return (im.faces[f].flags & ZcoFaceSharpEdge(e)) != 0; };
    int next = 0;
    for (size_t f = 0; f < im.faces.size(); ++f) {
        if (number[f] >= 0)
            continue;
        number[f] = next;
        const int from = 0, before = 2; // the edges meeting at corner 0 of a triangle
        const uint32_t a = im.faces[f].neighbours[from], b = im.faces[f].neighbours[before];
        if (sharp(f, from) != sharp(f, before)) {
            number[sharp(f, from) ? b : a] = next;
        } else if (!sharp(f, from)) {
            bool linked = false;
            for (int e = 0; e < 3; ++e)
                linked = linked || (!sharp(a, e) && im.faces[a].neighbours[e] == b);
            if (linked)
                number[a] = number[b] = next;
        }
        ++next;
    }
    return number;
}

// Smooth edges of the fan whose two faces do not share the centre: a crease the file did not ask for.
int CreasesAtSmoothEdges(const zw::Image& im, const std::vector<int>& centre_of_face) {
    int creases = 0;
    for (size_t k = 0; k < 4; ++k)
        if (!(im.faces[k].flags & ZcoFaceSharpEdge(2)) && centre_of_face[k] != centre_of_face[(k + 1) % 4])
            ++creases;
    return creases;
}

// Reading the grouping rule as one step per use splits a smooth fan of four or more faces, so a surface the
// file marks smooth shades as facets. The plan joins every use that smooth edges connect around the vertex.
TEST(ZcoPlan, SmoothEdgeGroupsReachAroundTheWholeFan) {
    const std::vector<std::vector<int>> sharp_sets = {{}, {0}, {0, 2}, {0, 1}, {0, 1, 2, 3}};
    int one_step_creases = 0;
    for (const auto& sharp : sharp_sets) {
        const zw::Image im = Fan(kZcoVertexSmoothGroups, sharp);
        const Planned p = Plan(im);
        std::vector<int> centre(4);
        for (size_t t = 0; t < 4; ++t) // the plan keeps the faces in order; corner 0 is the centre
            centre[t] = int(p.plan.triangles[3 * t]);
        EXPECT_EQ(CreasesAtSmoothEdges(im, centre), 0) << sharp.size() << " sharp edges";
        one_step_creases += CreasesAtSmoothEdges(im, OneStepGroups(im));
    }
    const std::vector<int> one_step = OneStepGroups(Fan(kZcoVertexSmoothGroups, {}));
    EXPECT_EQ(std::set<int>(one_step.begin(), one_step.end()).size(), 4u)
        << "the one-step rule gives an all-smooth fan of four faces four centre vertices";
    EXPECT_GT(one_step_creases, 0);
}

TEST(ZcoPlan, FaceTexturesGetMaterialCopies) {
    zw::Image im = Quad();
    zw::Material textured;
    textured.flags = kZcoMatTextured;
    textured.texture = 0;
    zw::Material plain;
    im.materials = {textured, plain};
    im.texture_names = {"a", "b", "c"};
    struct F {
        uint16_t material, texture;
    } faces[] = {{0, 2}, {1, 1}, {0, 1}, {1, 0}, {0, 9}};
    im.faces.clear();
    for (const F& f : faces) {
        zw::Face face = Tri(0, 1, 2, f.material);
        face.texture = f.texture;
        face.flags = kZcoFaceTextured;
        im.faces.push_back(face);
    }
    im.faces[1].flags |= kZcoFaceSecondTexture;
    const Planned p = Plan(im);
    ExpectConsistent(p.plan);
    // Copies ordered by texture, then material: (1, m0), (1, m1), (2, m0).
    ASSERT_EQ(p.plan.materials.size(), 5u);
    const uint32_t textures[] = {0, 0, 1, 1, 2};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(p.plan.materials[i].texture_index, textures[i]) << i;
        EXPECT_TRUE(p.plan.materials[i].flags & kZcoMatTextured) << i;
    }
    EXPECT_TRUE(p.plan.materials[1].flags & kZcoMatSecondTexture);
    EXPECT_TRUE(p.plan.materials[3].flags & kZcoMatSecondTexture);
    EXPECT_FALSE(p.plan.materials[0].flags & kZcoMatSecondTexture);
    // Sorted by material: faces 4, 3, 2, 1, 0; every subset names its texture.
    ASSERT_EQ(p.plan.subsets.size(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(p.plan.subsets[i].material, i);
        EXPECT_EQ(p.plan.subsets[i].texture_index, int32_t(textures[i]));
    }
    // Converted images keep their materials.
    Options converted;
    converted.expanded = true;
    EXPECT_EQ(Plan(im, converted).plan.materials.size(), 2u);
    // Nothing to do when every textured face agrees with its material.
    im.faces = {im.faces[3]};
    im.faces[0].material = 0;
    EXPECT_EQ(Plan(im).plan.materials.size(), 2u);
}

TEST(ZcoPlan, GroupsMarksAndTheSort) {
    zw::Image im = Quad();
    im.materials = {zw::Material{}, zw::Material{}};
    im.faces = {Tri(0, 1, 2, 1), Tri(0, 1, 2), Tri(0, 1, 2), Tri(0, 1, 2, 1)};
    im.groups = {{0, 1}, {0, -1}, {0, 2}};
    struct Case {
        bool animated;
        // (marked, node id, material, triangles) of each subset
        std::vector<std::tuple<int, int, uint32_t, uint32_t>> subsets;
    } cases[] = {
        {true, {{0, 0, 1, 1}, {0, 2, 0, 1}, {0, 2, 1, 1}, {1, 1, 0, 1}}},
        // Not animated: one group, subsets numbered in order.
        {false, {{0, 0, 0, 1}, {0, 1, 1, 2}, {1, 2, 0, 1}}},
    };
    for (const Case& c : cases) {
        Options o;
        o.animated = c.animated;
        const Planned p = Plan(im, o);
        ExpectConsistent(p.plan);
        ASSERT_EQ(p.plan.subsets.size(), c.subsets.size()) << c.animated;
        for (size_t i = 0; i < c.subsets.size(); ++i) {
            const ZcoPlanSubset& s = p.plan.subsets[i];
            EXPECT_EQ(std::make_tuple(int(s.marked), s.node_id, s.material, s.triangle_count), c.subsets[i])
                << c.animated << " " << i;
        }
    }
}

TEST(ZcoPlan, ExtraChunks) {
    Options o;
    o.base.assign(64, 7);
    o.descriptors = {
        {vi::fmt::kChunkAnimation, 0, 8}, {vi::fmt::kChunkTextureTable, 8, 4}, {273, 12, 20}, {274, 60, 5},
        {275, 0xFFFFFFF0u, 32},           {vi::fmt::kChunkAnimated, 32, 0},    {276, 64, 0}};
    const Planned p = Plan(Quad(), o);
    EXPECT_TRUE(p.plan.animated);
    ASSERT_TRUE(p.plan.has_animation);
    EXPECT_EQ(p.plan.animation.size(), 8u);
    ASSERT_TRUE(p.plan.has_texture_table);
    EXPECT_EQ(p.plan.texture_table.data(), o.base.data() + 8);
    // 274 and 275 lie outside the base; the animated mark is stored too.
    ASSERT_EQ(p.plan.chunks.size(), 3u);
    EXPECT_EQ(p.plan.chunks[0].id, 273u);
    EXPECT_EQ(p.plan.chunks[0].bytes.size(), 20u);
    EXPECT_EQ(p.plan.chunks[1].id, vi::fmt::kChunkAnimated);
    EXPECT_EQ(p.plan.chunks[2].id, 276u);

    Options marked;
    marked.base.assign(4, 0);
    marked.descriptors = {{vi::fmt::kChunkAnimated, 0, 4}};
    const Planned q = Plan(Quad(), marked);
    EXPECT_TRUE(q.plan.animated);
    EXPECT_FALSE(q.plan.has_animation);
    EXPECT_FALSE(Plan(Quad()).plan.animated);
}

TEST(ZcoPlan, HostileIndicesKeepTheRest) {
    struct Case {
        const char* what;
        zw::Face face;
    } cases[] = {
        {"corner past the vertices", Tri(0, 1, 99)},
        {"fourth corner of a quad past the vertices",
         [] {
             zw::Face f = Tri(0, 1, 2);
             f.corners[3] = 0xFFFF;
             f.flags = kZcoFaceQuad;
             return f;
         }()},
        {"material past the materials", Tri(0, 1, 2, 5)},
    };
    for (const Case& c : cases) {
        zw::Image im = Fan(kZcoVertexSmoothGroups, {});
        im.normals = {{0, 0, 1}};
        im.faces.push_back(c.face);
        im.faces[0].neighbours[0] = 4; // across to the bad face
        im.faces[1].normal = 60000;
        im.faces[2].neighbours[1] = 0xFFFE;
        const Planned p = Plan(im);
        ExpectConsistent(p.plan);
        EXPECT_EQ(p.plan.dropped_faces, 1u) << c.what;
        EXPECT_EQ(p.plan.triangles.size(), 12u) << c.what;
    }
    // No materials: every face goes.
    zw::Image im = Quad();
    im.materials.clear();
    const Planned p = Plan(im);
    EXPECT_TRUE(p.plan.triangles.empty());
    EXPECT_EQ(p.plan.dropped_faces, 1u);
    // Group counts past the faces and the most negative count.
    im = Quad();
    im.groups = {{0, INT32_MIN}, {0, 5}};
    Options o;
    o.animated = true;
    const Planned q = Plan(im, o);
    ASSERT_EQ(q.plan.subsets.size(), 1u);
    EXPECT_TRUE(q.plan.subsets[0].marked);
    EXPECT_EQ(q.plan.subsets[0].node_id, 0);
}

TEST(ZcoPlan, ColourBlocks) {
    ZcoMaterial m{};
    m.colour[0] = 0.5f;
    m.colour[1] = 1.0f;
    m.specular[2] = 1.0f;
    m.diffuse_factor = 0.8f;
    m.ambient_factor = 0.5f;
    m.specular_factor = 0.25f;
    m.shininess = 3;
    m.transparency = 0.25f;
    ZcoColourBlock c = ZcoMaterialColours(m);
    EXPECT_FLOAT_EQ(c.diffuse[0], 0.4f);
    EXPECT_FLOAT_EQ(c.diffuse[1], 0.8f);
    EXPECT_FLOAT_EQ(c.diffuse[3], 0.75f);
    EXPECT_FLOAT_EQ(c.ambient[0], 0.25f);
    EXPECT_FLOAT_EQ(c.ambient[3], 1.0f);
    EXPECT_FLOAT_EQ(c.specular[2], 0.25f);
    EXPECT_FLOAT_EQ(c.emissive[0], 0.0f);
    EXPECT_FLOAT_EQ(c.power, 9.0f);
    m.shininess = 1;
    m.transparency = 0;
    m.flags = kZcoMatEmissive;
    c = ZcoMaterialColours(m);
    EXPECT_FLOAT_EQ(c.power, 5.0f);
    EXPECT_FLOAT_EQ(c.diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(c.emissive[1], 0.8f);

    // A colour override: component / 255 times the diffuse factor, or times the colour when kept.
    ZcoEmbeddedTexture over{};
    over.kind = ZcoEmbeddedTexture::kColour;
    over.rgb[0] = 255;
    over.rgb[1] = 51;
    for (bool keep : {false, true}) {
        m.flags = keep ? kZcoMatKeepColour : 0;
        c = ZcoMaterialColours(m);
        ApplyZcoTableEntry(c, m, over);
        EXPECT_FLOAT_EQ(c.diffuse[0], keep ? 0.4f : 0.8f);
        EXPECT_FLOAT_EQ(c.diffuse[1], keep ? 0.16f : 0.16f);
        EXPECT_FLOAT_EQ(c.diffuse[2], 0.0f);
        EXPECT_FLOAT_EQ(c.specular[2], 0.0f);
    }
    // Reflection maps with a texture turn white unless they keep their colour.
    m.flags = kZcoMatReflection;
    c = ZcoMaterialColours(m);
    ApplyZcoReflectionRule(c, m, true);
    EXPECT_FLOAT_EQ(c.diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(c.ambient[0], 0.0f);
    c = ZcoMaterialColours(m);
    ApplyZcoReflectionRule(c, m, false);
    EXPECT_FLOAT_EQ(c.diffuse[0], 0.4f);

    std::vector<ZcoEmbeddedTexture> entries(3);
    entries[0].key = 0x8001;
    entries[1].key = 1;
    entries[2].key = 2;
    entries[2].entry = 4; // place 3 was dropped by the reader
    const ZcoTableIndex index(entries);
    EXPECT_EQ(index.First(1), &entries[0]);
    EXPECT_EQ(index.First(2), &entries[2]);
    EXPECT_EQ(index.First(3), nullptr);
    EXPECT_EQ(index.AtPlace(4), 2);
    EXPECT_EQ(index.AtPlace(3), -1);
    EXPECT_EQ(index.AtPlace(70'000), -1);
}
