// .x models on the engine's device: several meshes in frames, every encoding, models past 16-bit indices.

#include <d3dx9.h>

#include <algorithm>
#include <cmath>

#include "engine/render/material/material.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/model/zmx_mesh.h"
#include "tests/engine/scene/scene_env.h"
#include "tests/support/xfile_writer/xfile_writer.h"

using namespace ZTX;
using scene_wine::EngineEnvironment;
namespace xw = vi::test;

namespace {

struct Totals {
    uint32_t vertices = 0, faces = 0, buckets = 0;
};

Totals Count(const Model_& m) {
    Totals t;
    for (ZMXMesh_* z : *m.PrimaryMeshes())
        if (z && z->mesh) {
            t.vertices += z->VertexCount();
            t.faces += z->mesh->GetNumFaces();
            ++t.buckets;
        }
    return t;
}

Model_* Load(const std::vector<uint8_t>& file, HRESULT* hr) {
    return new Model_(file.data(), uint32_t(file.size()), nullptr, hr);
}

// Two cubes without normals, the second in a child frame that scales and moves it; they share no vertex.
xw::XwScene TwoCubes() {
    xw::XwScene scene;
    xw::XwFrame root{"Root", xw::Translation(0, 0, 4), {xw::CubeMesh({0, 0, 0}, 1)}, {}};
    xw::XwMesh second = xw::CubeMesh({0, 0, 0}, 1);
    second.material_list = true;
    xw::XwMaterial red, blue;
    red.face = {1, 0, 0, 1};
    blue.face = {0, 0, 1, 1};
    second.materials = {red, blue};
    second.face_materials = {0, 0, 0, 1};
    root.children.push_back(xw::XwFrame{"Child", xw::Scaling(2), {second}, {}});
    scene.frames.push_back(root);
    return scene;
}

} // namespace

// Meshes in nested frames load as one model in every encoding: each mesh's faces use its own vertices, the
// frame transforms are applied, normals are computed, and the materials follow the meshes.
TEST(XFileModel, SeveralMeshesInFramesFromEveryEncoding) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    for (auto e : {xw::XwEncoding::kText, xw::XwEncoding::kBinary, xw::XwEncoding::kTextZip,
                   xw::XwEncoding::kBinaryZip}) {
        SCOPED_TRACE(int(e));
        HRESULT hr = E_FAIL;
        Model_* m = Load(xw::WriteXFile(TwoCubes(), e, false, 512), &hr);
        ASSERT_EQ(hr, S_OK);
        const Totals t = Count(*m);
        EXPECT_EQ(t.vertices, 16u);
        EXPECT_EQ(t.faces, 24u);
        // The first cube's default material, then the second cube's two.
        ASSERT_EQ(m->subsetCount, 3u);
        EXPECT_EQ(+m->subsets[0].faceCount, 12u);
        EXPECT_EQ(+m->subsets[1].faceCount, 6u);
        EXPECT_EQ(+m->subsets[2].faceCount, 6u);
        EXPECT_EQ(m->subsets[2].material->colors.Diffuse.b, 1.0f);
        // The loader's default material is grey with alpha 0; the model draws it opaque.
        EXPECT_EQ(m->subsets[0].material->colors.Diffuse.r, 0.5f);
        EXPECT_EQ(m->subsets[0].material->colors.Diffuse.a, 1.0f);
        for (uint32_t s = 0; s < 3; ++s)
            EXPECT_EQ(+m->subsets[s].materialSlot, s);
        // The first cube around (0, 0, 4), the second scaled by 2 by its own frame, then moved with the
        // first.
        const float lo[3] = {-2, -2, 2}, hi[3] = {2, 2, 6};
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(m->min[k], lo[k]);
            EXPECT_FLOAT_EQ(m->max[k], hi[k]);
        }
        EXPECT_FLOAT_EQ(m->subsets[0].min[2], 3.0f);
        EXPECT_FLOAT_EQ(m->subsets[1].min[2], 2.0f);
        // Computed normals: unit length everywhere (the corners are shared, so they lean outwards).
        for (ZMXMesh_* z : *m->PrimaryMeshes()) {
            void* p = nullptr;
            ASSERT_EQ(z->vertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY), S_OK);
            for (uint32_t i = 0; i < z->VertexCount(); ++i) {
                const float* n = static_cast<const DeviceVertexStruct_TYP*>(p)[i].normal;
                EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-4);
            }
            z->vertexBuffer->Unlock();
        }
        m->Release();
    }
}

// A mesh of more vertices than 16-bit indices reach is built in several buckets and keeps every face.
TEST(XFileModel, MeshPast16BitIndicesKeepsEveryVertexAndFace) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    const uint32_t w = 300, h = 260; // 301 x 261 = 78561 vertices, 156000 faces
    xw::XwMesh grid;
    for (uint32_t y = 0; y <= h; ++y)
        for (uint32_t x = 0; x <= w; ++x)
            grid.positions.push_back({float(x), float(y), 0});
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t a = y * (w + 1) + x;
            grid.faces.push_back({a, a + 1, a + w + 2, a + w + 1});
        }
    xw::XwScene scene;
    scene.extras = false;
    scene.top_meshes.push_back(grid);
    HRESULT hr = E_FAIL;
    Model_* m = Load(xw::WriteXFile(scene, xw::XwEncoding::kBinary), &hr);
    ASSERT_EQ(hr, S_OK);
    const Totals t = Count(*m);
    EXPECT_GT(t.buckets, 1u);
    EXPECT_GE(t.vertices, (w + 1) * (h + 1));
    EXPECT_EQ(t.faces, 2 * w * h);
    uint32_t subsetFaces = 0;
    for (uint32_t s = 0; s < m->subsetCount; ++s)
        subsetFaces += m->subsets[s].faceCount;
    EXPECT_EQ(subsetFaces, 2 * w * h);
    EXPECT_FLOAT_EQ(m->max[0], float(w));
    EXPECT_FLOAT_EQ(m->max[1], float(h));
    m->Release();
}

// Files the reader refuses fail with the model empty; no file crashes the constructor.
TEST(XFileModel, RefusedFilesLeaveAnEmptyModel) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    std::vector<uint8_t> file = xw::WriteXFile(TwoCubes(), xw::XwEncoding::kBinaryZip, false, 256);
    for (size_t cut : {size_t(0), size_t(17), file.size() / 2, file.size() - 1}) {
        SCOPED_TRACE(cut);
        HRESULT hr = S_OK;
        Model_* m = new Model_(file.data(), uint32_t(cut), nullptr, &hr);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(m->subsetCount, 0u);
        EXPECT_EQ(m->PrimaryMeshes(), nullptr);
        m->Release();
    }
}
