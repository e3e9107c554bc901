// A progressive mesh standing in for a model's bucket on the real device: at its full vertex count it draws
// what the model draws, lowered it has fewer faces, and raised again it has the model's faces again.
#include <d3dx9.h>

#include <cstring>

#include "engine/frame/frame_renderer.h"
#include "engine/render/material/material.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/progressive_mesh.h"
#include "engine/scene/model/zmx_mesh.h"
#include "engine/scene/object/object.h"
#include "tests/engine/frame/frame_env.h"
#include "tests/engine/scene/model/pmesh_fixture.h"
#include "tests/support/pmesh_builder/pmesh_builder.h"

using namespace ZTX;
using namespace frame_test;
using pmesh_fixture::Faces;

// GoogleTest takes ownership of the environment and sets it up before the first test. The const
// pointer has internal linkage, so the same name in another test source does not clash.
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

namespace {

// The field's triangles ordered by attribute, as the model's two subsets take them.
PMeshLevel SortedField() {
    PMeshLevel m = pmesh_fixture::HeightField(8, 1.4f);
    // The model wants one unbroken run of faces per subset. The stable sort keeps triangles of
    // equal attribute in field order.
    std::stable_sort(m.triangles.begin(), m.triangles.end(),
                     [](const PMeshTriangleStruct_TYP& a, const PMeshTriangleStruct_TYP& b) {
                         return a.attribute < b.attribute;
                     });
    return m;
}

// A model of the field: subset 0 red, subset 1 green, the field's own normals.
Model_* FieldModel(const PMeshLevel& m) {
    // Expects triangles sorted with attribute 0 first, since the subsets are cut by count alone.
    // Returns null if a material or the build fails; otherwise the caller owns a reference.
    std::vector<ModelVertexStruct_TYP> vertices;
    for (const PMeshVertexStruct_TYP& v : m.vertices) {
        ModelVertexStruct_TYP x{};
        std::memcpy(x.position, m.positions[v.position].data(), sizeof x.position);
        std::memcpy(x.normal, v.normal, sizeof x.normal);
        x.u = v.u;
        x.v = v.v;
        vertices.push_back(x);
    }
    std::vector<uint32_t> faces;
    uint32_t left = 0;
    for (const PMeshTriangleStruct_TYP& t : m.triangles) {
        faces.insert(faces.end(), t.corner, t.corner + 3);
        // With attributes 0, 0, 1 this ends at 2: subset 0 takes faces 0 and 1, subset 1 starts at
        // face 2 and has 3 - 2 = 1 face.
        left += t.attribute == 0;
    }
    SubsetStruct_TYP subsets[2] = {MakeEmptySubset(), MakeEmptySubset()};
    subsets[0].faceCount = left;
    subsets[1].firstFace = left;
    subsets[1].faceCount = uint32_t(m.triangles.size()) - left;
    const float colours[2][3] = {{1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 2; ++i) {
        Material_* mat = nullptr;
        if (CreateMaterialFromColor(colours[i][0], colours[i][1], colours[i][2], 1, &mat) != S_OK)
            return nullptr;
        subsets[i].material = mat;
    }
    HRESULT hr = E_FAIL;
    auto* model =
        new Model_(vertices.data(), uint32_t(vertices.size()), faces.data(), uint32_t(m.triangles.size()),
                   nullptr, 0, subsets, 2, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    // The creation references may go only after the constructor has had its chance to take its
    // own, and they go after a failed build too.
    for (SubsetStruct_TYP& s : subsets) {
        LoadedPart_* p = s.material;
        ReleaseLoadedPart(&p); // the model's subsets hold their own
    }
    if (hr != S_OK) {
        model->Release();
        return nullptr;
    }
    return model;
}

// The faces of the mesh a progressive mesh draws now.
std::vector<pmesh_fixture::Face> MeshFaces(ZMXMesh_* zm) {
    PMeshLevel level;
    ID3DXMesh* mesh = zm ? zm->mesh : nullptr;
    if (!mesh)
        return {};
    void* vertices = nullptr;
    void* indices = nullptr;
    DWORD* attributes = nullptr;
    if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
        for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
            const auto* v = static_cast<const DeviceVertexStruct_TYP*>(vertices) + i;
            level.positions.push_back({v->position[0], v->position[1], v->position[2]});
            // Each device vertex gets a position entry under its own index, so the corners from
            // the index buffer can be used unchanged.
            level.vertices.push_back({uint32_t(i), {}, 0, 0});
        }
        mesh->UnlockVertexBuffer();
    }
    if (SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices)) &&
        SUCCEEDED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes))) {
        for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
            // Indices are read as 16-bit values, three per face: face 2 starts at index 6.
            const uint16_t* c = static_cast<const uint16_t*>(indices) + 3 * f;
            level.triangles.push_back({{c[0], c[1], c[2]}, {}, attributes[f]});
        }
        mesh->UnlockAttributeBuffer();
        mesh->UnlockIndexBuffer();
    }
    return Faces(level);
}

// The member initialisers run before the constructor body, so the field is ready when the model is
// built from it. Failures leave null pointers for the test to check. The destructor lets the
// object go before the model and also runs when an assertion ends the test early.
struct Scene {
    Scene() {
        model = FieldModel(full);
        if (model)
            CreateObject(model, &object, nullptr);
        LightDescStruct_TYP desc;
        SetLightDescDefaults(&desc);
        desc.light.Type = 3;
        desc.light.Ambient = {0, 0, 0, 1};
        CreateLight(&desc, &light);
        const float dir[3] = {0.5f, -0.6f, -1.0f};
        if (light)
            SetLightDirection(light, dir);
    }
    ~Scene() {
        ReleaseLight(&light);
        ReleaseObject(&object);
        if (model)
            model->Release();
    }
    // Resetting the counter makes the check mean one capture from this very call. The pixels are
    // returned by value, so a later draw cannot change a picture kept for comparison. EXPECT is
    // used because ASSERT needs a function returning void.
    std::vector<uint32_t> Draw() {
        stage.captures = 0;
        EXPECT_EQ(RenderScene(&stage.params, 1, &object, 1, &light), S_OK);
        EXPECT_EQ(stage.captures, 1);
        return stage.pixels;
    }
    Stage stage;
    PMeshLevel full = SortedField();
    Model_* model = nullptr;
    Object_* object = nullptr;
    Light_* light = nullptr;
};

// Sample points every 8 pixels, well inside the picture.
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
    int differing = 0;
    for (int y = 8; y < kHeight - 8; y += 8)
        for (int x = 8; x < kWidth - 8; x += 8) {
            const size_t i = size_t(y) * kWidth + x;
            differing += !ColorMatch(a.at(i), b.at(i), tolerance);
        }
    return differing;
}

} // namespace

TEST(ProgressiveMeshWine, FullLevelDrawsTheModelAndLowerLevelsHaveFewerFaces) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    Scene s;
    ASSERT_NE(s.model, nullptr);
    ASSERT_NE(s.object, nullptr);
    // Taken before a progressive mesh is attached, this picture is the reference for all later
    // comparisons.
    const std::vector<uint32_t> plain = s.Draw();
    ASSERT_EQ(plain.size(), size_t(kWidth) * kHeight);

    pmesh_builder::Built built = pmesh_builder::BuildProgressive(s.full, 12);
    // A base below a quarter of the faces leaves room for the lowered level to pass the check for
    // under half of them.
    ASSERT_LT(built.base.triangles.size(), s.full.triangles.size() / 4);
    auto* pm = new ProgressiveMesh_(s.model, built.base, built.splits);
    EXPECT_EQ(pm->GetFullVertexCount(), s.full.vertices.size());
    DeviceSpecificModelData_* data = s.model->PrimaryModelData();
    ASSERT_NE(data, nullptr);
    // The list gets one empty slot per mesh first, so that slot 0 exists when the progressive mesh
    // is stored in it.
    data->progressiveMeshes.assign(data->meshes.size(), nullptr);
    data->progressiveMeshes[0] = pm; // the model's data owns it now

    // Full detail: the model's picture, drawn from the refined mesh.
    const std::vector<uint32_t> refined = s.Draw();
    ASSERT_NE(pm->CurrentMesh(), nullptr);
    EXPECT_EQ(MeshFaces(pm->CurrentMesh()), Faces(s.full));
    EXPECT_EQ(Differing(plain, refined, 2), 0);

    // A tenth of the detail: fewer faces, a different picture.
    s.model->detailFraction = 0.1f;
    const std::vector<uint32_t> coarse = s.Draw();
    ASSERT_NE(pm->CurrentMesh(), nullptr);
    EXPECT_LT(pm->CurrentMesh()->mesh->GetNumFaces(), s.full.triangles.size() / 2);
    // The limit is twice the requested tenth: for 100 full vertices, 10 are asked for and up to 20
    // accepted.
    EXPECT_LE(pm->Current().vertices.size(), s.full.vertices.size() / 5);
    // The tolerance is wider than the 2 used for equal pictures, so small rounding differences do
    // not count as a change.
    EXPECT_GT(Differing(plain, coarse, 6), 0);

    // Back to full: the original faces and picture again.
    s.model->detailFraction = 1.0f;
    const std::vector<uint32_t> again = s.Draw();
    EXPECT_EQ(MeshFaces(pm->CurrentMesh()), Faces(s.full));
    EXPECT_EQ(Differing(plain, again, 2), 0);

    // Another device gets no copy.
    ProgressiveMesh_* copy = pm;
    // The pointer starts non-null, so finding null afterwards proves that the failing call cleared
    // it.
    EXPECT_EQ(pm->CopyForDevice(nullptr, &copy), E_FAIL);
    EXPECT_EQ(copy, nullptr);
}
