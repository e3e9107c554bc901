/*
 * Runs objects and lights through their public calls on a started engine and checks the results
 * against D3DX, reference counts and the C heap. The object tests place a unit square, read back
 * its matrices and bounds, and follow who holds the model, materials and lights as objects come
 * and go. The heap test counts blocks before and after a release to show that owned buffers are
 * freed. The light test sends descriptions and a binary chunk through creation and reads them
 * back.
 */
#include <d3dx9.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "engine/render/material/material.h"
#include "engine/scene/light/light.h"
#include "engine/scene/object/object.h"
#include "tests/engine/scene/scene_env.h"

using namespace ZTX;
using namespace scene_wine;

namespace {

// Two faces over x and y from 0 to 1 in one subset without a material. The caller gets the model
// with one reference and has to release it. halfTurn goes to the model, and lightPoints sets how
// many light slots its objects have.
Model_* UnitSquare(uint8_t halfTurn, uint32_t lightPoints = 0) {
    auto g = Grid(1, 1);
    SubsetStruct_TYP s = S(0, 2);
    std::vector<LightPointInputStruct_TYP> points(lightPoints,
                                                  LightPointInputStruct_TYP{{1, 1, 1}, {0, 0, 1}, {}});
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(g.vertices.data(), 4, g.faces.data(), 2, nullptr, 0, &s, 1, nullptr, nullptr, &hr,
                           halfTurn, lightPoints, points.empty() ? nullptr : points.data(), 0, 1);
    EXPECT_EQ(hr, S_OK);
    return m;
}

// D3DXMatrixScaling writes the whole matrix, so the translation has to be set after it.
void Scale(D3DXMATRIX& m, float s, float tx = 0) {
    D3DXMatrixScaling(&m, s, s, s);
    m._41 = tx;
}

} // namespace

TEST(SceneObject, WorldMatrixBoundsAndReferences) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    Model_* m = UnitSquare(0);
    Object_* o = nullptr;
    D3DXMATRIX world;
    Scale(world, 2.0f, 10.0f);
    EXPECT_EQ(CreateObject(nullptr, &o, nullptr), E_INVALIDARG);
    ASSERT_EQ(CreateObject(m, &o, &world._11), S_OK);
    // One reference is the test's and one the object's. The model also counts its objects and
    // lists them, and both have to drop back when the object goes.
    EXPECT_EQ(m->RefCount(), 2);
    EXPECT_EQ(m->objectCount, 1u);
    ASSERT_EQ(m->objects.size(), 1u);
    float lo[3], hi[3];
    ASSERT_EQ(GetObjectBounds(o, lo, hi), S_OK);
    // The square's x from 0 to 1 becomes 0 * 2 + 10 = 10 to 1 * 2 + 10 = 12.
    EXPECT_FLOAT_EQ(lo[0], 10.0f);
    EXPECT_FLOAT_EQ(hi[0], 12.0f);
    EXPECT_FLOAT_EQ(hi[1], 2.0f);
    // The object's inverse agrees with D3DX.
    D3DXMATRIX inv;
    float det = 0;
    D3DXMatrixInverse(&inv, &det, &world);
    EXPECT_NEAR(o->determinant, det, 1e-4);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR((&o->inverse->m[0][0])[i], (&inv._11)[i], 1e-5);
    Model_* back = nullptr;
    EXPECT_EQ(GetObjectModel(o, &back), S_OK);
    EXPECT_EQ(back, m);
    // GetObjectModel hands out a reference of its own. The Release below gives back one of the
    // test's two, and the object's goes with the object, which leaves 1.
    EXPECT_EQ(m->RefCount(), 3);
    m->Release();
    EXPECT_EQ(ReleaseObject(&o), S_OK);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(m->objectCount, 0u);
    EXPECT_TRUE(m->objects.empty());
    EXPECT_EQ(m->RefCount(), 1);
    // The pointer was set to null by the first release, so releasing through it again does nothing
    // and succeeds.
    EXPECT_EQ(ReleaseObject(&o), S_OK);
    m->Release();
}

TEST(SceneObject, HalfTurnDrawMatrixAndDeterminantLimit) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    Model_* m = UnitSquare(1);
    Object_* o = nullptr;
    ASSERT_EQ(CreateObject(m, &o, nullptr), S_OK);
    D3DXMATRIX rz;
    D3DXMatrixRotationZ(&rz, D3DX_PI);
    // Without a matrix from the caller, the world matrix is the model's half turn alone.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR((&o->world->m[0][0])[i], (&rz._11)[i], 1e-6);
    EXPECT_NEAR(o->determinant, 1.0f, 1e-6);
    ReleaseObject(&o);
    D3DXMATRIX given;
    Scale(given, 3.0f, 5.0f);
    ASSERT_EQ(CreateObject(m, &o, &given._11), S_OK);
    float draw[16];
    o->GetDrawMatrix(draw);
    // The half turn is part of the world matrix but not of the draw matrix, which gives back the
    // caller's matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(draw[i], (&given._11)[i], 1e-5);
    ReleaseObject(&o);
    Scale(given, 1000.0f);
    ASSERT_EQ(CreateObject(m, &o, &given._11), S_OK);
    EXPECT_EQ(o->determinant, 1.0f);
    // 1000 cubed is 1e9, above the limit of 1e8, so the world becomes plain identity. The half
    // turn goes too: with it this element would be -1.
    EXPECT_EQ(o->world->m[0][0], 1.0f);
    ReleaseObject(&o);
    // The square flattened onto a line at x = 7 (a zero x scale from a file) stays there, without an
    // inverse; it is not drawn full size at the origin.
    D3DXMatrixScaling(&given, 0.0f, 2.0f, 1.0f);
    given._41 = 7.0f;
    ASSERT_EQ(CreateObject(m, &o, &given._11), S_OK);
    EXPECT_EQ(o->invertible, 0);
    EXPECT_EQ(o->determinant, 0.0f);
    float lo[3], hi[3];
    o->GetBounds(lo, hi);
    EXPECT_NEAR(lo[0], 7.0f, 1e-5);
    EXPECT_NEAR(hi[0], 7.0f, 1e-5);
    // Compared as a difference because the half turn can put the square on either side of y = 0;
    // its height is 1 * 2 = 2.
    EXPECT_NEAR(hi[1] - lo[1], 2.0f, 1e-5);
    ReleaseObject(&o);
    m->Release();
}

TEST(SceneObject, TransparencyAndLightSlots) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    Model_* m = UnitSquare(0, 2);
    Object_* o = nullptr;
    ASSERT_EQ(CreateObject(m, &o, nullptr), S_OK);
    EXPECT_FALSE(o->HasTransparency()); // no material at all
    Material_* glass = nullptr;
    // Alpha just under 1 is already enough to count as transparent.
    ASSERT_EQ(CreateMaterialFromColor(1, 1, 1, 0.999f, &glass), S_OK);
    o->overrides[0] = glass;
    // The slot takes over the reference from creation. This second one belongs to the test and
    // keeps the material readable after the object is gone.
    glass->AddRef();
    EXPECT_TRUE(o->HasTransparency());
    // Starts at a value that is neither 0 nor 1, so the 0 below must have been written: the
    // material came from the object's override.
    uint8_t fromModel = 9;
    Material_* got = o->GetSubsetMaterial(0, &fromModel);
    EXPECT_EQ(got, glass);
    EXPECT_EQ(fromModel, 0);
    got->Release();

    LightDescStruct_TYP desc;
    SetLightDescDefaults(&desc);
    Light_ *a = nullptr, *b = nullptr;
    ASSERT_EQ(CreateLight(&desc, &a), S_OK);
    ASSERT_EQ(CreateLight(&desc, &b), S_OK);
    // The model has two light points, so slots 0 and 1 exist and index 2 is refused.
    EXPECT_EQ(SetObjectLight(o, 2, a), E_FAIL);
    EXPECT_EQ(SetObjectLight(o, 1, a), S_OK);
    EXPECT_EQ(SetObjectLight(o, 1, b), S_OK);
    // Putting b in the slot gave back the object's reference to a, which leaves the test's own.
    EXPECT_EQ(a->refCount, 1);
    EXPECT_EQ(b->refCount, 2);
    EXPECT_EQ(SetObjectLight(o, 1, nullptr), S_OK);
    // A null light is accepted but does not empty the slot: b stays until the object is released.
    EXPECT_EQ(o->lightPointSlots[1], b);
    ReleaseObject(&o);
    EXPECT_EQ(b->refCount, 1);
    EXPECT_EQ(glass->RefCount(), 1);
    ReleaseLight(&a);
    ReleaseLight(&b);
    // ReleaseLoadedPart takes the address of a base pointer, and the address of a Material_
    // pointer does not convert to that, hence the copy.
    LoadedPart_* p = glass;
    ReleaseLoadedPart(&p);
    m->Release();
}

namespace {
// Owned buffers get a size nothing else in the program allocates, so the heap can be searched for them.
constexpr size_t kOwnedBufferSize = 4093;

// Zeroed records with buffers in words 0, 2, 3, 4 and 5, five for each record; word 1 stays zero.
// Array and buffers come from the C heap, where the walk below can count the buffers.
OwnedRecordStruct_TYP* OwnedRecords(uint32_t count) {
    auto* records = static_cast<OwnedRecordStruct_TYP*>(std::calloc(count, sizeof(OwnedRecordStruct_TYP)));
    for (uint32_t i = 0; i < count; ++i)
        for (int w : {0, 2, 3, 4, 5})
            records[i].words[w] = std::malloc(kOwnedBufferSize);
    return records;
}

// Blocks of the C heap in use with exactly that size; -1 when the heap cannot be walked.
int LiveBlocksOfSize(size_t size) {
    // _heapwalk begins at the first block when the entry is zeroed, and each call moves it on by
    // one.
    _HEAPINFO entry{};
    int count = 0, status;
    while ((status = _heapwalk(&entry)) == _HEAPOK)
        if (entry._useflag == _USEDENTRY && entry._size == size)
            ++count;
    return status == _HEAPEND ? count : -1;
}
} // namespace

TEST(SceneObject, OwnedRecordsAreFreed) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    OwnedRecordStruct_TYP* none = nullptr;
    EXPECT_EQ(FreeOwnedRecordArray(&none, 0), S_OK);
    // Pointer and count have to agree: null with 0 is an empty array, null with 3 is an error.
    EXPECT_EQ(FreeOwnedRecordArray(&none, 3), E_FAIL);
    // The tests below compare with this starting count, so blocks of that size already in use do
    // not matter.
    const int before = LiveBlocksOfSize(kOwnedBufferSize);
    ASSERT_GE(before, 0);
    OwnedRecordStruct_TYP* records = OwnedRecords(2);
    ASSERT_EQ(LiveBlocksOfSize(kOwnedBufferSize), before + 10);
    // The opposite mismatch, an array with a count of 0, is refused and leaves the array with the
    // caller.
    EXPECT_EQ(FreeOwnedRecordArray(&records, 0), E_FAIL);
    EXPECT_NE(records, nullptr);
    EXPECT_EQ(LiveBlocksOfSize(kOwnedBufferSize), before + 10); // nothing freed
    EXPECT_EQ(FreeOwnedRecordArray(&records, 2), S_OK);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(LiveBlocksOfSize(kOwnedBufferSize), before);
    // An object frees its records and their block with itself.
    Model_* m = UnitSquare(0);
    Object_* o = nullptr;
    ASSERT_EQ(CreateObject(m, &o, nullptr), S_OK);
    // From here the object owns the records, and the count has to match the array for all of them
    // to be freed.
    o->ownedRecords = OwnedRecords(3);
    o->ownedRecordCount = 3;
    o->ownedBlock = _aligned_malloc(64, 16);
    // Three records with five buffers each make 15. The aligned block has another size and is not
    // counted.
    EXPECT_EQ(LiveBlocksOfSize(kOwnedBufferSize), before + 15);
    EXPECT_EQ(ReleaseObject(&o), S_OK);
    EXPECT_EQ(LiveBlocksOfSize(kOwnedBufferSize), before);
    EXPECT_EQ(m->objectCount, 0u);
    m->Release();
}

TEST(SceneLight, DescriptionsAndChunks) {
    LightDescStruct_TYP desc;
    SetLightDescDefaults(&desc);
    desc.light.Position[0] = 1;
    desc.light.Position[1] = 2;
    desc.light.Position[2] = 3;
    desc.light.Direction[0] = 1;
    desc.light.Direction[2] = 0;
    desc.light.Diffuse.a = 0.2f;
    desc.attenuationMode = 3;
    Light_* l = nullptr;
    ASSERT_EQ(CreateLight(&desc, &l), S_OK);
    LightDescStruct_TYP out;
    ASSERT_EQ(GetLightDesc(l, &out), S_OK);
    EXPECT_EQ(out.light.Position[0], 0.0f); // the identity transform wins
    EXPECT_EQ(out.light.Direction[2], -1.0f);
    // The alpha of 0.2 given above is not kept; the light reports 1.
    EXPECT_EQ(out.light.Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(out.light.Attenuation1, 0.01f);
    // The vector sets both parts: the light moves to (0, 0, 5), and its direction is the same
    // vector at length 1.
    const float v[3] = {0, 0, 5};
    ASSERT_EQ(SetLightDirection(l, v), S_OK);
    GetLightDesc(l, &out);
    EXPECT_EQ(out.light.Position[2], 5.0f);
    EXPECT_EQ(out.light.Direction[2], 1.0f);
    // Setting the description again puts the identity transform back, so position and direction
    // return to what they were after creation.
    SetLightDesc(l, &desc);
    GetLightDesc(l, &out);
    EXPECT_EQ(out.light.Position[2], 0.0f);
    EXPECT_EQ(out.light.Direction[2], -1.0f);
    EXPECT_EQ(AddRefLight(nullptr), S_OK);
    EXPECT_EQ(ReleaseLight(&l), S_OK);
    EXPECT_EQ(ReleaseLight(&l), S_OK);
    // A null address is an error, unlike the address of a null pointer just above.
    EXPECT_EQ(ReleaseLight(nullptr), E_INVALIDARG);

    // A chunk: position (1, 2, 3), direction (0, 3, 0).
    std::vector<uint8_t> chunk(153, 0);
    std::memcpy(chunk.data(), "ZXLG", 4);
    uint32_t size = 153, type = 1;
    float pos[3] = {1, 2, 3}, dir[3] = {0, 3, 0};
    std::memcpy(&chunk[4], &size, 4);
    std::memcpy(&chunk[8], &type, 4);
    std::memcpy(&chunk[60], pos, 12);
    std::memcpy(&chunk[72], dir, 12);
    uint32_t used = 0;
    ASSERT_EQ(CreateLightFromChunk(chunk.data(), 153, &l, &used), S_OK);
    EXPECT_EQ(used, 153u);
    GetLightDesc(l, &out);
    EXPECT_NEAR(out.light.Position[1], 2.0f, 1e-5);
    // The direction is brought to unit length: (0, 3, 0) reads back as (0, 1, 0).
    EXPECT_NEAR(out.light.Direction[1], 1.0f, 1e-5);
    EXPECT_NEAR(out.light.Direction[0], 0.0f, 1e-5);
    ReleaseLight(&l);
    EXPECT_EQ(CreateLightFromChunk(chunk.data(), 100, &l, &used), E_FAIL); // shorter than its record
    // A failed read reports nothing consumed and leaves the light pointer null.
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(l, nullptr);
    // Breaks the tag while the size stays right, so the tag alone causes the refusal.
    chunk[0] = 'Q';
    EXPECT_EQ(CreateLightFromChunk(chunk.data(), 153, &l, &used), E_FAIL);
    EXPECT_EQ(CreateLightFromChunk(chunk.data(), 153, nullptr, &used), E_INVALIDARG);
}
