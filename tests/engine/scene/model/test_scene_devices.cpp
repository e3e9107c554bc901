// A model's copy on a second device and the deformation variants shown by its objects, on both devices.

#include <d3dx9.h>

#include <cstring>

#include "engine/context/all_globals.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/object/object.h"
#include "engine/scene/model/zmx_mesh.h"
#include "tests/engine/scene/scene_env.h"
#include "tests/support/wine_kit/wine_kit.h"

using namespace ZTX;
using namespace scene_wine;

namespace {

// A second device on the engine's adapter, through the engine's Direct3D object.
struct SecondDevice : wine_kit::Device {
    SecondDevice()
        : wine_kit::Device(64, 64, StartedContext() ? StartedContext()->devices.Direct3D() : nullptr) {}
};

std::vector<DeviceVertexStruct_TYP> Read(IDirect3DVertexBuffer9* vb, uint32_t n) {
    std::vector<DeviceVertexStruct_TYP> out(n);
    void* p = nullptr;
    if (vb && SUCCEEDED(vb->Lock(0, 0, &p, D3DLOCK_READONLY))) {
        std::memcpy(out.data(), p, n * sizeof(DeviceVertexStruct_TYP));
        vb->Unlock();
    }
    return out;
}

// x after the stretch of the plane x = 1 with width 0 and new width 2.
float Stretched(float x) {
    return x < 1 ? x - 1 : x > 1 ? x + 1 : x;
}

} // namespace

TEST(SceneDevices, SecondDeviceCopyAndVariantGroupOnBoth) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    SecondDevice second;
    ASSERT_NE(second.get(), nullptr) << second.reason();

    auto g = Grid(2, 1); // x from 0 to 2
    std::vector<ModelVertexStruct_TYP> lines = {V(0, 0, 1), V(2, 0, 1)};
    SubsetStruct_TYP s = S(0, 4, 0, 1);
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(g.vertices.data(), uint32_t(g.vertices.size()), g.faces.data(), 4, lines.data(), 2,
                           &s, 1, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    ASSERT_EQ(hr, S_OK);

    // The copy: write-only clones with the primary's attribute table and vertices, and the line buffer.
    auto* copy =
        static_cast<DeviceSpecificModelData_*>(m->GetDeviceSpecificData(second.get(), nullptr, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Device(), second.get());
    EXPECT_EQ(m->GetDeviceSpecificData(second.get(), nullptr, nullptr), copy); // made once
    ASSERT_EQ(m->deviceCopies.size(), 2u);
    ZMXMesh_* primary = (*m->PrimaryMeshes())[0];
    ZMXMesh_* other = copy->meshes.at(0);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->mesh, nullptr);
    EXPECT_EQ(other->device, second.get());
    EXPECT_EQ(other->mesh->GetOptions() & D3DXMESH_WRITEONLY, DWORD(D3DXMESH_WRITEONLY));
    ASSERT_EQ(other->attributeTable.size(), primary->attributeTable.size());
    EXPECT_EQ(other->attributeTable[0].FaceCount, primary->attributeTable[0].FaceCount);
    EXPECT_EQ(other->attributeMap, primary->attributeMap);
    const uint32_t n = primary->VertexCount();
    ASSERT_EQ(other->VertexCount(), n);
    auto a = Read(primary->vertexBuffer, n), b = Read(other->vertexBuffer, n);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), n * sizeof(DeviceVertexStruct_TYP)), 0);
    auto la = Read(primary->lineVertexBuffer, 2), lb = Read(other->lineVertexBuffer, 2);
    EXPECT_EQ(std::memcmp(la.data(), lb.data(), 2 * sizeof(DeviceVertexStruct_TYP)), 0);

    // Two objects with one list (a zero-width stretch of the plane x = 1 and a record with a zero normal,
    // which moves nothing) share one variant group, built on both devices.
    Object_ *o1 = nullptr, *o2 = nullptr;
    ASSERT_EQ(CreateObject(m, &o1, nullptr), S_OK);
    ASSERT_EQ(CreateObject(m, &o2, nullptr), S_OK);
    const std::vector<DeformationStruct_TYP> list = {{{1, 0, 0}, -1, 0, 2, 0}, {{0, 0, 0}, 5, 1, 9, 0}};
    o1->deformations = o2->deformations = list;
    m->SelectVariant(o1);
    m->SelectVariant(o2);
    ASSERT_EQ(m->variantGroups.size(), 1u);
    EXPECT_EQ(m->variantGroups[0].objects->size(), 2u);
    for (DeviceSpecificModelData_* c : m->deviceCopies) {
        ZMXMesh_* z = c->meshes[0];
        ASSERT_EQ(z->variantBuffers.size(), 1u);
        ASSERT_NE(z->variantBuffers[0].deformed, nullptr);
        EXPECT_EQ(z->currentVertexBuffer, z->variantBuffers[0].deformed);
        auto before = Read(z->vertexBuffer, n), after = Read(z->currentVertexBuffer, n);
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(after[i].position[0], Stretched(before[i].position[0])) << i;
            EXPECT_EQ(after[i].position[1], before[i].position[1]);
        }
        ASSERT_EQ(z->variantLineBuffers.size(), 1u);
        auto deformedLines = Read(z->currentLineVertexBuffer, 2);
        EXPECT_FLOAT_EQ(deformedLines[0].position[0], -1.0f);
        EXPECT_FLOAT_EQ(deformedLines[1].position[0], 3.0f);
    }
    EXPECT_FLOAT_EQ(m->currentMin[0], -1.0f);
    EXPECT_FLOAT_EQ(m->currentMax[0], 3.0f);
    EXPECT_FLOAT_EQ(m->subsets[0].currentMax[0], 3.0f);
    EXPECT_EQ(m->max[0], 2.0f); // the undeformed box stays

    // The group lives until its last object goes, then leaves every copy.
    ASSERT_EQ(ReleaseObject(&o1), S_OK);
    ASSERT_EQ(m->variantGroups.size(), 1u);
    ASSERT_EQ(ReleaseObject(&o2), S_OK);
    EXPECT_TRUE(m->variantGroups.empty());
    for (DeviceSpecificModelData_* c : m->deviceCopies) {
        ZMXMesh_* z = c->meshes[0];
        EXPECT_TRUE(z->variantBuffers.empty());
        EXPECT_TRUE(z->variantLineBuffers.empty());
        EXPECT_EQ(z->currentVertexBuffer, z->vertexBuffer);
        EXPECT_EQ(z->currentLineVertexBuffer, z->lineVertexBuffer);
    }

    m->ReleaseSecondaryDeviceData();
    EXPECT_EQ(m->deviceCopies.size(), 1u);
    m->Release();
}

TEST(SceneDevices, ANewCopyShowsTheCurrentObjectsVariant) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    SecondDevice second;
    ASSERT_NE(second.get(), nullptr) << second.reason();
    auto g = Grid(2, 1);
    SubsetStruct_TYP s = S(0, 4, 0, 0);
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(g.vertices.data(), uint32_t(g.vertices.size()), g.faces.data(), 4, nullptr, 0, &s,
                           1, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    ASSERT_EQ(hr, S_OK);
    Object_* o = nullptr;
    ASSERT_EQ(CreateObject(m, &o, nullptr), S_OK);
    o->deformations = {{{1, 0, 0}, -1, 0, 2, 0}};
    o->frameIndex = 3;
    m->SelectVariant(o); // only the primary copy exists yet
    ASSERT_EQ(m->variantGroups.size(), 1u);

    // The object being drawn asks for the second device's data: the new copy follows its variant.
    m->currentObject = o;
    m->currentFrameIndex = 0;
    auto* copy =
        static_cast<DeviceSpecificModelData_*>(m->GetDeviceSpecificData(second.get(), nullptr, nullptr));
    ASSERT_NE(copy, nullptr);
    ZMXMesh_* z = copy->meshes.at(0);
    ASSERT_EQ(z->variantBuffers.size(), 1u);
    EXPECT_EQ(z->currentVertexBuffer, z->variantBuffers[0].deformed);
    EXPECT_EQ(m->currentFrameIndex, 3u);

    // Without a current object a new copy shows the plain buffers.
    m->ReleaseSecondaryDeviceData();
    m->currentObject = nullptr;
    copy = static_cast<DeviceSpecificModelData_*>(m->GetDeviceSpecificData(second.get(), nullptr, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->meshes.at(0)->currentVertexBuffer, copy->meshes.at(0)->vertexBuffer);

    // A released current object is no longer the model's: the next copy does not reach it.
    m->currentObject = o;
    ASSERT_EQ(ReleaseObject(&o), S_OK);
    EXPECT_EQ(m->currentObject, nullptr);
    m->ReleaseSecondaryDeviceData();
    EXPECT_NE(m->GetDeviceSpecificData(second.get(), nullptr, nullptr), nullptr);
    m->Release();
}
