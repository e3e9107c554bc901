// Device meshes get their back-facing vertices split: a two-sided square whose back faces reuse the front's
// vertices draws lit on both sides, as the same square with the back side on vertices of its own.
#include <d3dx9.h>

#include "engine/frame/frame_renderer.h"
#include "engine/render/material/material.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/zmx_mesh.h"
#include "engine/scene/object/object.h"
#include "tests/engine/frame/frame_env.h"

using namespace ZTX;
using namespace frame_test;

const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

namespace {

// A red square of 3 x 3 units in the plane z = 0, drawn from both sides: front faces on vertices 0-3, back
// faces on the same vertices or, with ownBack, on copies 4-7. Normals are computed by the model.
Model_* TwoSidedSquare(bool ownBack) {
    std::vector<ModelVertexStruct_TYP> vertices;
    const float corners[4][2] = {{-1.5f, -1.5f}, {1.5f, -1.5f}, {1.5f, 1.5f}, {-1.5f, 1.5f}};
    for (int copy = 0; copy < (ownBack ? 2 : 1); ++copy)
        for (const auto& c : corners)
            vertices.push_back({{c[0], c[1], 0}, 0, 0, {0, 0, 0}});
    const uint32_t b = ownBack ? 4 : 0;
    const uint32_t faces[] = {0, 1, 2, 0, 2, 3, b, b + 2, b + 1, b, b + 3, b + 2};
    SubsetStruct_TYP subset = MakeEmptySubset();
    subset.faceCount = 4;
    Material_* material = nullptr;
    if (CreateMaterialFromColor(1, 0, 0, 1, &material) != S_OK)
        return nullptr;
    subset.material = material;
    HRESULT hr = E_FAIL;
    auto* model = new Model_(vertices.data(), uint32_t(vertices.size()), faces, 4, nullptr, 0, &subset, 1,
                             nullptr, nullptr, &hr, 0, 0, nullptr, 1, 0);
    LoadedPart_* part = material;
    ReleaseLoadedPart(&part); // the subset holds its own
    if (hr != S_OK) {
        model->Release();
        return nullptr;
    }
    return model;
}

// A full bucket: separate triangles on every vertex the bucket takes, the first backFaces of them also drawn
// the other way round, so that each back face asks for three copies.
Model_* FullBucket(uint32_t backFaces) {
    std::vector<ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces;
    for (uint32_t i = 0; i < kBucketVertexLimit / 3; ++i) {
        const float x = float(i);
        vertices.push_back({{x, 0, 0}, 0, 0, {0, 0, 0}});
        vertices.push_back({{x, 1, 0}, 0, 0, {0, 0, 0}});
        vertices.push_back({{x, 0, 1}, 0, 0, {0, 0, 0}});
        faces.insert(faces.end(), {3 * i, 3 * i + 1, 3 * i + 2});
    }
    for (uint32_t i = 0; i < backFaces; ++i)
        faces.insert(faces.end(), {3 * i, 3 * i + 2, 3 * i + 1});
    SubsetStruct_TYP subset = MakeEmptySubset();
    subset.faceCount = uint32_t(faces.size() / 3);
    HRESULT hr = E_FAIL;
    auto* model = new Model_(vertices.data(), uint32_t(vertices.size()), faces.data(), subset.faceCount,
                             nullptr, 0, &subset, 1, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 0);
    if (hr != S_OK) {
        model->Release();
        return nullptr;
    }
    return model;
}

uint32_t VertexCount(Model_* model) {
    const auto* meshes = model->PrimaryMeshes();
    return meshes && !meshes->empty() && (*meshes)[0] && (*meshes)[0]->mesh
               ? (*meshes)[0]->mesh->GetNumVertices()
               : 0;
}

// The square drawn by a camera on +z or -z with a directional light shining from the camera.
struct Side {
    explicit Side(float z) {
        const float eye[3] = {0, 0, z}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        ReleaseView(&stage.view);
        CreateView(eye, target, up, 0, 4.0f, 3.0f, 1.0f, 100.0f, &stage.view);
        stage.params.view = stage.view;
        LightDescStruct_TYP desc;
        SetLightDescDefaults(&desc);
        desc.light.Type = 3;
        desc.light.Ambient = {0, 0, 0, 1};
        CreateLight(&desc, &light);
        const float dir[3] = {0, 0, -z};
        if (light)
            SetLightDirection(light, dir);
    }
    ~Side() { ReleaseLight(&light); }
    // The centre pixels of the frame with the model, background where it fails.
    std::vector<uint32_t> Centre(Model_* model) {
        Object_* object = nullptr;
        CreateObject(model, &object, nullptr);
        stage.captures = 0;
        EXPECT_EQ(RenderScene(&stage.params, 1, &object, 1, &light), S_OK);
        ReleaseObject(&object);
        std::vector<uint32_t> out;
        if (stage.captures != 1 || stage.pixels.size() != size_t(kWidth) * kHeight)
            return out;
        for (int y = kHeight / 2 - 20; y <= kHeight / 2 + 20; y += 10)
            for (int x = kWidth / 2 - 20; x <= kWidth / 2 + 20; x += 10)
                out.push_back(stage.At(x, y));
        return out;
    }
    Stage stage;
    Light_* light = nullptr;
};

} // namespace

TEST(MeshCleaningWine, BackToBackFacesGetTheirOwnVerticesAndNormals) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    Model_* shared = TwoSidedSquare(false);
    Model_* apart = TwoSidedSquare(true);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(apart, nullptr);
    EXPECT_EQ(VertexCount(shared), 8u);
    EXPECT_EQ(VertexCount(apart), 8u);
    for (float z : {10.0f, -10.0f}) {
        SCOPED_TRACE(z > 0 ? "front" : "back");
        Side side(z);
        const std::vector<uint32_t> got = side.Centre(shared), want = side.Centre(apart);
        ASSERT_EQ(got.size(), want.size());
        ASSERT_FALSE(got.empty());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_GE((want[i] >> 16) & 0xFF, 0xC0u) << "lit red expected, pixel " << i;
            EXPECT_PRED3(ColorMatch, got[i], want[i], 2) << "pixel " << i;
        }
    }
    shared->Release();
    apart->Release();
}

TEST(MeshCleaningWine, CopiesThatWouldPassSixteenBitIndicesLeaveTheMeshUncleaned) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    static_assert(kBucketVertexLimit + 3 * 85 == 0xFFFF, "85 back faces just fill 16-bit indices");
    const struct { uint32_t backFaces, vertices; } cases[] = {{85, 0xFFFF}, {86, kBucketVertexLimit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backFaces);
        Model_* model = FullBucket(c.backFaces);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->bucketCount, 1u);
        EXPECT_EQ(VertexCount(model), c.vertices);
        // Cleaned or not, the bucket keeps its faces in one range.
        const auto* meshes = model->PrimaryMeshes();
        ASSERT_TRUE(meshes && !meshes->empty() && (*meshes)[0]);
        const D3DXATTRIBUTERANGE* range = (*meshes)[0]->RangeForAttribute(0);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->FaceCount, kBucketVertexLimit / 3 + c.backFaces);
        model->Release();
    }
}
