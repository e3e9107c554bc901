/*
 * Checks PlanModelBuild, which turns a ModelBuildInput of vertices, faces, subsets, line vertices
 * and light points into a ModelBuildPlan of buckets and renumbered subsets. Each planning test
 * points the input at local arrays, runs the planner and reads the plan back, so those arrays have
 * to outlive the call. Several tests lower vertexLimit or faceLimit so that a small grid already
 * splits. ExpectConsistent checks the index ranges of a plan, while SubsetCornerX turns a stored
 * subset back into values that can be compared with the source mesh. LineNormal is tested on its
 * own, without a plan.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/core/result_codes.h"
#include "engine/scene/model/model_build_plan.h"
#include "scene_fixtures.h"

using namespace ZTX;
using scene_test::MakeGrid;
using scene_test::Subset;
using scene_test::Vertex;

namespace {

// Every bucket's faces index only that bucket's vertices, within the limits, and each subset's faces lie
// inside its bucket.
void ExpectConsistent(const ModelBuildPlan& plan, uint32_t vertexLimit, uint32_t faceLimit) {
    for (const auto& b : plan.buckets) {
        EXPECT_LE(b.vertexCount, vertexLimit);
        // The unary plus hands gtest a temporary value instead of a reference to the struct's
        // field, and widens a narrow integer so that it prints as a number.
        EXPECT_LE(+b.faceCount, faceLimit);
        for (size_t c = 0; c < size_t(b.faceCount) * 3; ++c) {
            // Face indices count from the start of the plan's vertices, not the bucket's. This
            // check has to come first: with an index below firstVertexIndex the unsigned
            // subtraction in the next check would wrap to a huge number.
            ASSERT_GE(b.faces[c], b.firstVertexIndex);
            ASSERT_LT(b.faces[c] - b.firstVertexIndex, b.vertexCount);
        }
    }
    for (const auto& s : plan.subsets) {
        // Stops the helper before a bad bucket number is used as an index in the next check.
        ASSERT_LT(+s.bucket, plan.buckets.size());
        EXPECT_LE(+s.firstFace + +s.faceCount, +plan.buckets[s.bucket].faceCount);
    }
}

// The positions of a subset's faces, in order, as the plan stores them.
std::vector<float> SubsetCornerX(const ModelBuildPlan& plan, const SubsetStruct_TYP& s) {
    // Packs x and y of a corner into one float, x + 100000 * y, so that x 3, y 2 becomes 200003.
    // Whole numbers up to 2^24 are exact in a float, which lets callers compare with ==. The z
    // coordinate is not covered.
    std::vector<float> xs;
    const auto& b = plan.buckets[s.bucket];
    // firstFace counts from the start of the subset's bucket, so it indexes b.faces directly,
    // whereas the stored vertex indices first need firstVertexIndex taken off.
    for (uint32_t f = s.firstFace; f < s.firstFace + s.faceCount; ++f)
        for (int j = 0; j < 3; ++j)
            xs.push_back(b.vertices[b.faces[size_t(f) * 3 + j] - b.firstVertexIndex].position[0] +
                         100000.0f * b.vertices[b.faces[size_t(f) * 3 + j] - b.firstVertexIndex].position[1]);
    return xs;
}

} // namespace

TEST(ModelBuildPlan, BucketLimitIsInclusive) {
    // 65280 faces on 65280 vertices (degenerate triangles over a strip) is one bucket; one more face splits.
    for (uint32_t faces : {65280u, 65281u}) {
        std::vector<ModelVertexStruct_TYP> v(65280, Vertex(0, 0, 0));
        for (uint32_t i = 0; i < v.size(); ++i)
            v[i].position[0] = float(i);
        std::vector<uint32_t> f;
        for (uint32_t i = 0; i < faces; ++i) {
            // Keeps a + 2 within the strip: the largest a is 65277, whose last corner is vertex
            // 65279. Face 65278 starts again at vertex 0, so the last faces repeat earlier ones
            // and must still be counted.
            uint32_t a = i % 65278;
            f.insert(f.end(), {a, a + 1, a + 2});
        }
        SubsetStruct_TYP s = Subset(0, faces);
        ModelBuildInput in;
        in.vertices = v.data();
        in.vertexCount = uint32_t(v.size());
        in.faces = f.data();
        in.faceCount = faces;
        in.subsets = &s;
        in.subsetCount = 1;
        ModelBuildPlan plan;
        ASSERT_EQ(PlanModelBuild(in, plan), kOk);
        // The limits are left at their defaults here, so 65280 has to fit and 65281 has to be the
        // first count that splits.
        EXPECT_EQ(plan.split, faces > 65280) << faces;
        EXPECT_EQ(plan.buckets.size(), faces > 65280 ? 2u : 1u) << faces;
        ExpectConsistent(plan, kBucketVertexLimit, kBucketFaceLimit);
        uint32_t total = 0;
        for (const auto& p : plan.subsets)
            total += p.faceCount;
        // A split may cut the subset into pieces, but no face may be lost or doubled, not even the
        // repeated ones.
        EXPECT_EQ(total, faces);
    }
}

TEST(ModelBuildPlan, LargeSubsetBecomesPiecesWithTheSameSourceAndGeometry) {
    auto g = MakeGrid(20, 10); // 400 faces, 231 vertices
    // The three subsets cover all 400 faces: 0 to 9, none, and 10 to 399. The empty one in the
    // middle shows that source numbers are input positions and do not close up when a subset is
    // dropped.
    SubsetStruct_TYP subsets[3] = {Subset(0, 10), Subset(10, 0), Subset(10, 390)};
    ModelBuildInput in;
    in.vertices = g.vertices.data();
    in.vertexCount = uint32_t(g.vertices.size());
    in.faces = g.faces.data();
    in.faceCount = uint32_t(g.faces.size() / 3);
    in.subsets = subsets;
    in.subsetCount = 3;
    in.vertexLimit = 64;
    in.faceLimit = 50;
    ModelBuildPlan plan;
    ASSERT_EQ(PlanModelBuild(in, plan), kOk);
    ExpectConsistent(plan, 64, 50);
    // Integer division makes this bound 1 + 7 = 8. It is only a lower bound because the limit of
    // 64 vertices can end a piece before it reaches 50 faces.
    ASSERT_GE(plan.subsets.size(), 1u + 390 / 50);
    // The subset without faces and lines is dropped; the big one becomes pieces of at most 50 faces that
    // keep its material slot, so materials given by the input's subset index still find them.
    EXPECT_EQ(plan.subsetSource[0], 0u);
    for (size_t i = 1; i < plan.subsets.size(); ++i)
        EXPECT_EQ(plan.subsetSource[i], 2u) << i;
    uint32_t pieceFaces = 0, offset = 0;
    std::vector<float> rebuilt;
    for (size_t i = 0; i < plan.subsets.size(); ++i) {
        // modelFaceOffset runs on over the whole plan, unlike firstFace, which starts again in
        // each bucket. With 10 faces in the first subset, the first piece of the big one has
        // offset 10.
        EXPECT_EQ(+plan.subsets[i].modelFaceOffset, offset);
        offset += plan.subsets[i].faceCount;
        EXPECT_EQ(+plan.subsets[i].materialSlot, plan.subsetSource[i]);
        if (plan.subsetSource[i] == 2) {
            EXPECT_LE(+plan.subsets[i].faceCount, 50u);
            pieceFaces += plan.subsets[i].faceCount;
            auto xs = SubsetCornerX(plan, plan.subsets[i]);
            rebuilt.insert(rebuilt.end(), xs.begin(), xs.end());
        }
    }
    EXPECT_EQ(pieceFaces, 390u);
    // The pieces hold the original faces in their original order.
    std::vector<float> original;
    // Starts at corner 30 to skip the 10 faces of subset 0, three corners each. The formula must
    // stay the same as in SubsetCornerX, since the two lists are compared for exact equality.
    for (size_t c = 30; c < g.faces.size(); ++c)
        original.push_back(g.vertices[g.faces[c]].position[0] +
                           100000.0f * g.vertices[g.faces[c]].position[1]);
    EXPECT_EQ(rebuilt, original);
}

TEST(ModelBuildPlan, IndexSpanSplitsEvenWithFewFaces) {
    std::vector<ModelVertexStruct_TYP> v;
    for (int i = 0; i < 300; ++i)
        v.push_back(Vertex(float(i), 0, 0));
    // Subset 0: two faces far apart in the input (renumbering packs them). Subset 1: 50 faces on 150
    // distinct vertices, more than the span limit of 100, in two pieces of 33 and 17 faces.
    std::vector<uint32_t> f = {0, 1, 2, 250, 251, 252};
    // Uses vertices 100 to 249, so the two subsets share none and the second needs all 150 for
    // itself.
    for (uint32_t i = 0; i < 50; ++i)
        f.insert(f.end(), {100 + 3 * i, 101 + 3 * i, 102 + 3 * i});
    SubsetStruct_TYP s[2] = {Subset(0, 2), Subset(2, 50)};
    ModelBuildInput in;
    in.vertices = v.data();
    in.vertexCount = 300;
    in.faces = f.data();
    in.faceCount = 52;
    in.subsets = s;
    in.subsetCount = 2;
    in.vertexLimit = 100;
    ModelBuildPlan plan;
    ASSERT_EQ(PlanModelBuild(in, plan), kOk);
    ExpectConsistent(plan, 100, in.faceLimit);
    ASSERT_EQ(plan.subsets.size(), 3u);
    EXPECT_EQ(+plan.subsets[0].faceCount, 2u);
    // 33 faces take 99 vertices and a 34th would need 102, over the limit of 100; the 17 faces
    // left take 51.
    EXPECT_EQ(+plan.subsets[1].faceCount, 33u);
    EXPECT_EQ(+plan.subsets[2].faceCount, 17u);
    EXPECT_EQ(plan.subsetSource, (std::vector<uint32_t>{0, 1, 1}));
    // Subset 0 uses 6 vertices of its bucket, yet subset 1 does not fill up the rest: that would
    // give pieces of 31 and 19 faces. It starts in a bucket of its own, and its second piece opens
    // the third.
    EXPECT_EQ(plan.buckets.size(), 3u);
}

TEST(ModelBuildPlan, LinesSurviveSplittingAndStayWithTheirSubsets) {
    auto g = MakeGrid(10, 10); // 200 faces
    std::vector<ModelVertexStruct_TYP> lines;
    for (int i = 0; i < 10; ++i)
        lines.push_back(Vertex(float(i), 0, float(i % 2))); // x marks the vertex
    // Subset 0: faces and two lines; subset 1: lines only; subset 2: neither; subset 3: faces and a line.
    SubsetStruct_TYP subsets[4] = {Subset(0, 150, 0, 2), Subset(150, 0, 4, 2), Subset(150, 0),
                                   Subset(150, 50, 8, 1)};
    ModelBuildInput in;
    in.vertices = g.vertices.data();
    in.vertexCount = uint32_t(g.vertices.size());
    in.faces = g.faces.data();
    in.faceCount = 200;
    in.subsets = subsets;
    in.subsetCount = 4;
    in.lineVertices = lines.data();
    in.lineVertexCount = uint32_t(lines.size());
    // Subset 0 has 150 faces, so at 64 to a bucket it needs at least three pieces, while its two
    // lines must still appear once.
    in.faceLimit = 64;
    ModelBuildPlan plan;
    ASSERT_EQ(PlanModelBuild(in, plan), kOk);
    ASSERT_TRUE(plan.split);
    ASSERT_EQ(plan.lineVertices.size(), 10u);
    ASSERT_EQ(plan.subsetFirstLines.size(), plan.subsets.size());
    // Collected over all pieces in plan order, so a line copied into two pieces of a subset, or
    // left out of all, changes the list. Which piece carries the lines is not checked.
    std::vector<std::pair<uint32_t, float>> seen; // (source subset, line vertex x)
    for (size_t i = 0; i < plan.subsets.size(); ++i) {
        const auto& s = plan.subsets[i];
        EXPECT_EQ(plan.subsetFirstLines[i], +s.firstLineVertex);
        // A line is two vertices, and firstLineVertex indexes the plan's own lineVertices.
        for (uint32_t k = 0; k < 2 * s.lineCount; ++k)
            seen.push_back({plan.subsetSource[i], plan.lineVertices[s.firstLineVertex + k].position[0]});
    }
    std::vector<std::pair<uint32_t, float>> expected = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4},
                                                        {1, 5}, {1, 6}, {1, 7}, {3, 8}, {3, 9}};
    EXPECT_EQ(seen, expected);
    // The line-only subset stays, the empty one is dropped; every subset keeps its input's slot.
    EXPECT_EQ(std::count(plan.subsetSource.begin(), plan.subsetSource.end(), 1u), 1);
    EXPECT_EQ(std::count(plan.subsetSource.begin(), plan.subsetSource.end(), 2u), 0);
    for (size_t i = 0; i < plan.subsets.size(); ++i)
        EXPECT_EQ(+plan.subsets[i].materialSlot, plan.subsetSource[i]) << i;
}

TEST(ModelBuildPlan, LineClampKeepsWholeSegmentsThatFit) {
    std::vector<ModelVertexStruct_TYP> lines(10, Vertex(0, 0, 0));
    struct Case {
        // expected is the smaller of count and the whole pairs left after first. With 10 vertices,
        // first 8 leaves one pair of the 3 asked for, first 9 leaves a lone vertex and so none,
        // and first 2 leaves 8 vertices or 4 lines. A first of 40 lies past the end and must give
        // 0, not a wrapped difference.
        uint32_t first, count, expected;
    } cases[] = {{0, 5, 5}, {8, 3, 1}, {9, 1, 0}, {10, 1, 0}, {40, 2, 0}, {2, 100, 4}};
    for (const auto& c : cases) {
        SubsetStruct_TYP s = Subset(0, 0, c.first, c.count);
        ModelBuildInput in;
        in.subsets = &s;
        in.subsetCount = 1;
        in.lineVertices = lines.data();
        in.lineVertexCount = 10;
        ModelBuildPlan plan;
        ASSERT_EQ(PlanModelBuild(in, plan), kOk);
        // Reads subsets[0] in every case, so the subset has to stay in the plan even when the
        // clamp leaves it with neither faces nor lines. The split plans above drop such subsets.
        EXPECT_EQ(+plan.subsets[0].lineCount, c.expected) << c.first << " " << c.count;
        EXPECT_EQ(plan.lineVertices.size(), 2u * c.expected);
    }
}

TEST(ModelBuildPlan, LineNormals) {
    const float a[3] = {1, 2, 3}, up[3] = {1, 2, 7}, side[3] = {2, 2, 4};
    float n[3];
    // Here d = (0, 0, 4), straight along z. The result is exactly (1, 1, 0), which is not scaled
    // to unit length, unlike the next one.
    LineNormal(a, up, n);
    EXPECT_EQ(n[0], 1.0f);
    EXPECT_EQ(n[1], 1.0f);
    EXPECT_EQ(n[2], 0.0f);
    LineNormal(a, side, n); // d = (1, 0, 1): (-1, 0, 1) normalised
    EXPECT_NEAR(n[0], -0.7071068f, 1e-6);
    EXPECT_NEAR(n[1], 0.0f, 1e-6);
    EXPECT_NEAR(n[2], 0.7071068f, 1e-6);
}

TEST(ModelBuildPlan, RefusesBadInput) {
    std::vector<ModelVertexStruct_TYP> v(3, Vertex(0, 0, 0));
    // Index 3 is the first one past the three vertices.
    std::vector<uint32_t> f = {0, 1, 3};
    ModelBuildInput in;
    in.vertices = v.data();
    in.vertexCount = 3;
    in.faces = f.data();
    in.faceCount = 1;
    ModelBuildPlan plan;
    EXPECT_EQ(PlanModelBuild(in, plan), kEFail);
    in.faces = nullptr;
    EXPECT_EQ(PlanModelBuild(in, plan), kEFail);
    // A subset past the faces is clamped, not trusted.
    f[2] = 2;
    in.faces = f.data();
    SubsetStruct_TYP s = Subset(0, 5);
    in.subsets = &s;
    in.subsetCount = 1;
    // The same plan object is used again after two refused calls and must come out complete.
    ASSERT_EQ(PlanModelBuild(in, plan), kOk);
    EXPECT_EQ(+plan.subsets[0].faceCount, 1u);
}

TEST(ModelBuildPlan, LightPointsGetAlphaOne) {
    // The input lists the colour's three floats before the position; the plan's colour has a
    // fourth, the alpha. Light points alone, without vertices, faces or subsets, are a valid
    // input.
    LightPointInputStruct_TYP p{{0.1f, 0.2f, 0.3f}, {4, 5, 6}, {}};
    ModelBuildInput in;
    in.lightPoints = &p;
    in.lightPointCount = 1;
    ModelBuildPlan plan;
    ASSERT_EQ(PlanModelBuild(in, plan), kOk);
    ASSERT_EQ(plan.lightPoints.size(), 1u);
    EXPECT_EQ(plan.lightPoints[0].position[2], 6.0f);
    EXPECT_EQ(plan.lightPoints[0].color[1], 0.2f);
    EXPECT_EQ(plan.lightPoints[0].color[3], 1.0f);
}

// Vertices given as bytes (position and u, v first, as a reader's own records hold them) plan as the same
// vertices in the model's format, the normal zero where the records end: without and with the bucket split.
// Records shorter than position and u, v are refused.
TEST(ModelBuildPlan, VerticesGivenAsBytesPlanAsModelVertices) {
    struct Record {
        float position[3];
        float u, v;
    };
    // The 8 x 6 grid has 63 vertices, which fit the normal limit in one bucket but not a limit of
    // 20.
    for (const uint32_t limit : {kBucketVertexLimit, 20u}) {
        SCOPED_TRACE(limit);
        scene_test::Grid g = MakeGrid(8, 6);
        std::vector<Record> records;
        for (ModelVertexStruct_TYP& v : g.vertices) {
            v.u = v.position[0] * 0.5f;
            // Negative zero equals zero for ==, but has other bytes, so the memcmp below notices
            // if the sign is lost on the way.
            v.v = -0.0f;
            records.push_back({{v.position[0], v.position[1], v.position[2]}, v.u, v.v});
        }
        const SubsetStruct_TYP s[2] = {Subset(0, 40), Subset(40, uint32_t(g.faces.size() / 3) - 40)};
        ModelBuildInput in;
        in.vertices = g.vertices.data();
        in.vertexCount = uint32_t(g.vertices.size());
        in.faces = g.faces.data();
        in.faceCount = uint32_t(g.faces.size() / 3);
        in.subsets = s;
        in.subsetCount = 2;
        in.vertexLimit = limit;
        ModelBuildPlan want;
        ASSERT_EQ(PlanModelBuild(in, want), kOk);
        EXPECT_EQ(want.split, limit != kBucketVertexLimit);

        ModelBuildInput bytes = in;
        // Cleared so that the bytes are the only source of vertices in this input.
        bytes.vertices = nullptr;
        bytes.vertexBytes = reinterpret_cast<const uint8_t*>(records.data());
        bytes.vertexStride = sizeof(Record);
        ModelBuildPlan got;
        ASSERT_EQ(PlanModelBuild(bytes, got), kOk);
        ASSERT_EQ(got.vertices.size(), want.vertices.size());
        EXPECT_EQ(std::memcmp(got.vertices.data(), want.vertices.data(),
                              want.vertices.size() * sizeof(ModelVertexStruct_TYP)),
                  0);
        EXPECT_EQ(got.faces, want.faces);
        ASSERT_EQ(got.subsets.size(), want.subsets.size());
        EXPECT_EQ(std::memcmp(got.subsets.data(), want.subsets.data(),
                              want.subsets.size() * sizeof(SubsetStruct_TYP)),
                  0);

        // A Record is five floats, 20 bytes, so 19 is the longest stride that cannot hold position
        // and u, v.
        bytes.vertexStride = 19;
        EXPECT_EQ(PlanModelBuild(bytes, got), kEFail);
    }
}
