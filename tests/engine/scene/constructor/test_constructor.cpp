// Model constructor geometry: triangulation, welding, subsets, flatness, clipping and lines.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "engine/scene/constructor/model_constructor.h"

using namespace ZTX;

namespace {

// Materials are only addresses here; the ops count references per address.
std::map<Material_*, int> g_refs;
// operator[] starts a missing entry at zero, so a material's first reference counts as 1 without
// any setup.
void AddRefFake(Material_* m) {
    ++g_refs[m];
}
// Nothing stops at zero: one release too many leaves -1, which TearDown reports just as it does a
// leak.
void ReleaseFake(Material_* m) {
    --g_refs[m];
}
// Four distinct addresses, so Mat takes 0 to 3. No material lives there, so the pointers must not
// be dereferenced.
uint8_t g_materialBytes[4];
Material_* Mat(int i) {
    return reinterpret_cast<Material_*>(&g_materialBytes[i]);
}

// Replaces the reference operations with the counting ones above, so geometry can be built without
// real materials.
struct Constructor : ModelConstructor_ {
    Constructor() : ModelConstructor_(MaterialRefOps{AddRefFake, ReleaseFake}) {}
    // Makes m current with a reference of the caller's, as a material creation call would hand it over.
    void Use(Material_* m) {
        // SetMaterial takes over the reference it is handed; without this one the later release
        // would push the count below zero.
        AddRefFake(m);
        SetMaterial(m);
    }
    std::array<float, 3> Corner(size_t i) const {
        return {corners[i].position[0], corners[i].position[1], corners[i].position[2]};
    }
    // Reads welded and indices, so call it after Finish. Corners that run counter-clockwise seen
    // from +z, such as (0,0,0), (1,0,0), (1,1,0), give +z.
    smath::Vec3 FaceNormal(size_t f) const {
        auto p = [&](size_t k) { return smath::Load3(welded[indices[3 * f + k]].position); };
        return smath::Normalize(smath::Cross(smath::Sub(p(1), p(0)), smath::Sub(p(2), p(0))));
    }
};

// The counts are global, hence cleared before a test. By TearDown the constructors local to the
// test body are destroyed, so references given back on destruction are counted too.
class ConstructorTest : public ::testing::Test {
  protected:
    void SetUp() override { g_refs.clear(); }
    void TearDown() override {
        for (auto& [m, n] : g_refs)
            EXPECT_EQ(n, 0) << "references left on a material";
    }
};

// No two corners share both x and y, so those two values are enough to tell which corner was
// emitted.
const float kQuad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// A cube from -1 to 1 whose faces all wind outwards.
void AddCube(Constructor& c) {
    float p[8][3];
    // The bits of the corner number pick the side: bit 0 for x, bit 1 for y, bit 2 for z, so
    // corner 5 is (1, -1, 1).
    for (int i = 0; i < 8; ++i) {
        p[i][0] = (i & 1) ? 1.f : -1.f;
        p[i][1] = (i & 2) ? 1.f : -1.f;
        p[i][2] = (i & 4) ? 1.f : -1.f;
    }
    uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                            {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    c.AddQuads(&p[0][0], &quads[0][0], 6, nullptr);
}

} // namespace

TEST_F(ConstructorTest, PolygonsAndQuadsAreTriangulatedInOrder) {
    struct Case {
        const char* what;
        bool quads;
        uint8_t flip;
        // Numbers of kQuad corners. A flipped fan reverses each triangle, while a flipped quad is
        // reversed as a whole to 3 2 1 0 and then split by the unflipped pattern 0 1 2, 3 0 2,
        // which gives 3 2 1, 0 3 1.
        int expected[6];
    } cases[] = {
        {"polygon fan", false, 0, {0, 1, 2, 0, 2, 3}},
        {"flipped fan", false, 1, {2, 1, 0, 3, 2, 0}},
        {"quad list", true, 0, {0, 1, 2, 3, 0, 2}},
        {"flipped quad list", true, 1, {3, 2, 1, 0, 3, 1}},
    };
    for (const Case& k : cases) {
        Constructor c;
        c.flip = k.flip;
        uint32_t idx[4] = {0, 1, 2, 3};
        ASSERT_EQ(k.quads ? c.AddQuads(&kQuad[0][0], idx, 1, nullptr)
                          : c.AddPolygon(&kQuad[0][0], 4, nullptr),
                  kOk);
        ASSERT_EQ(c.corners.size(), 6u) << k.what;
        ASSERT_EQ(c.attributes.size(), 2u) << k.what;
        for (int i = 0; i < 6; ++i) {
            auto p = c.Corner(size_t(i));
            EXPECT_EQ(p[0], kQuad[k.expected[i]][0]) << k.what << " corner " << i;
            EXPECT_EQ(p[1], kQuad[k.expected[i]][1]) << k.what << " corner " << i;
        }
    }
    // Default texture coordinates: u = x, v = 1 - y.
    Constructor c;
    // Corner 2 is (1, 1, 0), hence u = 1 and v = 1 - 1 = 0.
    c.AddPolygon(&kQuad[0][0], 3, nullptr);
    EXPECT_EQ(c.corners[2].u, 1.0f);
    EXPECT_EQ(c.corners[2].v, 0.0f);
}

TEST_F(ConstructorTest, RefusalsAndEmptyInput) {
    Constructor c;
    // Fewer than three points form no triangle: the call succeeds but stores nothing, as the empty
    // corners below confirm.
    EXPECT_EQ(c.AddPolygon(&kQuad[0][0], 2, nullptr), kOk);
    EXPECT_EQ(c.AddPolygon(nullptr, 3, nullptr), kEFail);
    // With a count of zero, null arrays are accepted.
    EXPECT_EQ(c.AddTriangles(nullptr, nullptr, 0, nullptr), kOk);
    EXPECT_EQ(c.AddQuads(nullptr, nullptr, 0, nullptr), kOk);
    uint32_t idx[3] = {0, 1, 2};
    EXPECT_EQ(c.AddTriangles(nullptr, idx, 1, nullptr), kEInvalidArg);
    EXPECT_EQ(c.AddTriangles(&kQuad[0][0], nullptr, 1, nullptr), kEInvalidArg);
    uint32_t far[3] = {0, 1, (1u << 20) + 1}; // span above 2^20: refused before any corner is read
    EXPECT_EQ(c.AddTriangles(&kQuad[0][0], far, 1, nullptr), kEFail);
    EXPECT_TRUE(c.corners.empty());
    c.Finish();
    EXPECT_TRUE(c.welded.empty());
    EXPECT_TRUE(c.subsets.empty());
}

TEST_F(ConstructorTest, WeldJoinsWithinToleranceAndKeepsWhatIsApart) {
    // Two triangles sharing the edge (0,0)-(1,1); the shared corners of the second triangle carry texture
    // coordinates off by the offset.
    struct Case {
        const char* what;
        // Six corners weld to four when both shared pairs join. The cases bracket the tolerance:
        // 0.000005 still joins, 0.00002 no longer does.
        float offset;
        bool twoMaterials;
        size_t vertices, subsets;
    } cases[] = {
        {"shared corners", 0.0f, false, 4, 1},
        {"within tolerance", 0.000005f, false, 4, 1},
        {"texture coordinates apart", 0.00002f, false, 6, 1},
        {"two materials", 0.0f, true, 6, 2},
    };
    for (const Case& k : cases) {
        Constructor c;
        c.Use(Mat(0));
        float uvA[3][2] = {{0, 0}, {1, 0}, {1, 1}};
        float uvB[3][2] = {{0 + k.offset, 0}, {1 + k.offset, 1}, {0, 1}};
        const float a[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
        const float b[3][3] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        c.AddPolygon(&a[0][0], 3, &uvA[0][0]);
        // Equal corners are not joined across materials, so this case keeps six vertices although
        // its offset is zero.
        if (k.twoMaterials)
            c.Use(Mat(1));
        c.AddPolygon(&b[0][0], 3, &uvB[0][0]);
        c.Finish();
        EXPECT_EQ(c.welded.size(), k.vertices) << k.what;
        ASSERT_EQ(c.subsets.size(), k.subsets) << k.what;
        ASSERT_EQ(c.indices.size(), 6u) << k.what;
        uint32_t faces = 0;
        for (const auto& s : c.subsets) {
            // Subsets must cover the faces without gap or overlap, so each starts where the one
            // before ended. Unary plus hands the macro a copy of the value instead of a reference
            // to the field.
            EXPECT_EQ(+s.firstFace, faces) << k.what;
            faces += s.faceCount;
            EXPECT_EQ(+s.faceCount, k.subsets == 1 ? 2u : 1u) << k.what;
            for (uint32_t f = s.firstFace; f < s.firstFace + s.faceCount; ++f)
                EXPECT_GT(c.FaceNormal(f).z, 0.99f) << k.what; // winding kept
        }
        for (uint32_t i : c.indices)
            EXPECT_LT(i, c.welded.size()) << k.what;
    }
}

TEST_F(ConstructorTest, FlatSubsetsGetTheirPlaneAndCurvedOnesDoNot) {
    Constructor flat;
    flat.Use(Mat(0));
    const float raised[4][3] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    flat.AddPolygon(&raised[0][0], 4, nullptr);
    flat.current.groupId = 0;
    flat.Finish();
    ASSERT_EQ(flat.subsets.size(), 1u);
    const SubsetStruct_TYP& s = flat.subsets[0];
    EXPECT_EQ(+s.planar, 1);
    EXPECT_EQ(+s.mirror, 1);
    // The normal is +z, and the last term is minus the distance along it: 1 * 2 - 2 = 0 for points
    // at z = 2.
    const float expected[4] = {0, 0, 1, -2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s.plane[i], expected[i], 1e-6) << i;
        EXPECT_NEAR(s.mirrorPlane[i], expected[i], 1e-6) << i;
    }
    EXPECT_NEAR(s.normal[2], 1.0f, 1e-6);
    EXPECT_EQ(+s.material, Mat(0));
    EXPECT_EQ(+s.animationNodeId, 0);
    EXPECT_EQ(+s.containerWords[0], -1);
    // Either sign of an edge along x or y passes. A unit vector along the diagonal would not, as
    // 0.707 + 0.707 is about 1.414.
    EXPECT_NEAR(std::fabs(s.tangent[0]) + std::fabs(s.tangent[1]), 1.0f, 1e-5); // a unit edge direction

    Constructor cube;
    AddCube(cube);
    cube.Finish();
    ASSERT_EQ(cube.subsets.size(), 1u);
    EXPECT_EQ(+cube.subsets[0].planar, 0);
    EXPECT_EQ(+cube.subsets[0].mirror, 0);
    EXPECT_EQ(+cube.subsets[0].plane[3], 0.0f);
    // Corners at one position therefore agree in u and v on all three faces that meet there, and
    // the 36 corners weld to 8.
    EXPECT_EQ(cube.welded.size(), 8u); // default texture coordinates follow the position
    EXPECT_EQ(cube.indices.size(), 36u);
}

TEST_F(ConstructorTest, ClippingKeepsThePositiveSideAndCapsTheCut) {
    Constructor c;
    c.Use(Mat(0));
    AddCube(c);
    ClipPlaneStruct_TYP plane{};
    plane.plane[0] = 1; // keep x >= 0.5
    plane.plane[3] = -0.5f;
    plane.capMaterial = Mat(1);
    AddRefFake(Mat(1)); // the list's reference
    // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal of a 4x4 matrix, which makes it the
    // identity.
    for (int i = 0; i < 4; ++i)
        plane.capMatrix[5 * i] = 1;
    plane.capExtraWord = 9;
    c.clipPlanes.push_back(plane);
    c.Finish();
    ASSERT_FALSE(c.welded.empty());
    for (const auto& v : c.welded)
        EXPECT_GE(v.position[0], 0.5f - 1e-5f);
    ASSERT_EQ(c.subsets.size(), 2u);
    // Picked by material, so the checks do not depend on which of the two subsets comes first.
    const SubsetStruct_TYP* cap = c.subsets[0].material == Mat(1) ? &c.subsets[0] : &c.subsets[1];
    const SubsetStruct_TYP* body = cap == &c.subsets[0] ? &c.subsets[1] : &c.subsets[0];
    EXPECT_EQ(+cap->material, Mat(1));
    EXPECT_EQ(+cap->extraWord, 9u);
    EXPECT_EQ(+cap->animationNodeId, 1); // the cut's own group
    EXPECT_EQ(+body->animationNodeId, 0);
    // The cap closes the square x = 0.5, |y|, |z| <= 1: area 4, facing away from what was kept.
    float area = 0;
    // Summing triangle areas gives the same total however the cap was split into triangles.
    for (uint32_t f = cap->firstFace; f < cap->firstFace + cap->faceCount; ++f) {
        auto p = [&](int k) { return smath::Load3(c.welded[c.indices[3 * f + k]].position); };
        area += 0.5f * smath::Length(smath::Cross(smath::Sub(p(1), p(0)), smath::Sub(p(2), p(0))));
        EXPECT_LT(c.FaceNormal(f).x, -0.99f);
    }
    EXPECT_NEAR(area, 4.0f, 1e-4);
    EXPECT_EQ(+cap->planar, 1);
    // The cut body keeps four quarter side faces and the far face.
    float bodyArea = 0;
    for (uint32_t f = body->firstFace; f < body->firstFace + body->faceCount; ++f) {
        auto p = [&](int k) { return smath::Load3(c.welded[c.indices[3 * f + k]].position); };
        bodyArea += 0.5f * smath::Length(smath::Cross(smath::Sub(p(1), p(0)), smath::Sub(p(2), p(0))));
    }
    // Each side face is cut to 0.5 by 2, area 1; the far face at x = 1 stays 2 by 2, area 4.
    EXPECT_NEAR(bodyArea, 4 * 1.0f + 4, 1e-3);
    // Attributes after the cut are the ones current before it, apart from the group.
    EXPECT_EQ(+c.current.material, Mat(0));
    EXPECT_EQ(+c.current.extraWord, 0u);
}

TEST_F(ConstructorTest, PlaneThatCutsEverythingBuildsNothing) {
    Constructor c;
    c.AddPolygon(&kQuad[0][0], 4, nullptr);
    ClipPlaneStruct_TYP plane{};
    plane.plane[2] = 1;
    // The quad lies at z = 0, where the plane gives 0 - 5 = -5, so every corner is on the dropped
    // side.
    plane.plane[3] = -5; // keep z >= 5
    c.clipPlanes.push_back(plane);
    c.Finish();
    EXPECT_TRUE(c.welded.empty());
    EXPECT_TRUE(c.subsets.empty());
    EXPECT_EQ(c.corners.size(), 6u); // the geometry stays as it was
}

TEST_F(ConstructorTest, LinesWithoutFacesGetTheirOwnSubset) {
    Constructor c;
    c.Use(Mat(0));
    c.AddPolygon(&kQuad[0][0], 3, nullptr);
    ModelVertexStruct_TYP a{}, b{};
    b.position[0] = 3;
    // Two vertices and one attribute go in per line. Mat(0) also has a face, so its line joins
    // that subset; Mat(2) has none, so its two lines share a subset without faces.
    for (Material_* m : {Mat(0), Mat(2), Mat(2)}) {
        c.lines.push_back(a);
        c.lines.push_back(b);
        FaceAttributeStruct_TYP attr{};
        attr.material = m;
        // The line attribute owns this reference; Finish empties the list, and TearDown checks
        // that the count is balanced.
        AddRefFake(m);
        c.lineAttributes.push_back(attr);
    }
    c.Finish();
    ASSERT_EQ(c.subsets.size(), 2u);
    EXPECT_EQ(+c.subsets[0].lineCount, 1u);
    EXPECT_EQ(+c.subsets[1].material, Mat(2));
    EXPECT_EQ(+c.subsets[1].faceCount, 0u);
    EXPECT_EQ(+c.subsets[1].lineCount, 2u);
    // Counted in vertices, not lines: the line of Mat(0) takes vertices 0 and 1.
    EXPECT_EQ(+c.subsets[1].firstLineVertex, 2u);
    EXPECT_EQ(c.lineVertices.size(), 6u);
    EXPECT_TRUE(c.lineAttributes.empty());
}
