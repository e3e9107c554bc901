#pragma once
// One mesh bucket of one model on one device: the D3DX mesh with its attribute table and map, the vertex
// buffers drawing uses (own, current, deformed variants, back-face), the index buffer and, in bucket 0, the
// model's line vertices.

#include <windows.h>
#include <d3d9.h>
#include <d3dx9mesh.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/scene/model/attribute_sort.h"
#include "engine/scene/scene_records.h"

namespace ZTX {

class Model_;
class Object_;
struct MaterialSetupStruct_TYP;

#pragma pack(push, 1)
// A vertex and index buffer locked together, as picking uses them.
struct LockedBufferPairStruct_TYP {
    IDirect3DVertexBuffer9* vertexBuffer;
    IDirect3DIndexBuffer9* indexBuffer;
    void* vertices;
    void* indices;
};
#pragma pack(pop)

class ZMXMesh_ {
  public:
    struct VariantBuffers {
        IDirect3DVertexBuffer9* deformed;
        IDirect3DVertexBuffer9* backFace; // made on first use by the drawing code
    };

    // Takes over the caller's mesh reference. subsetCount 0: the map covers the highest attribute id.
    // ranges: the attribute table when the caller already knows it (else it is read from the mesh).
    ZMXMesh_(Model_* owner, ID3DXMesh* mesh, uint32_t subsetCount, uint32_t attributeOffset,
             const std::vector<AttributeRangeStruct_TYP>* ranges = nullptr);
    // A holder without mesh for the line buffer.
    ZMXMesh_(Model_* owner, IDirect3DDevice9* device);
    virtual ~ZMXMesh_();
    ZMXMesh_(const ZMXMesh_&) = delete;
    ZMXMesh_& operator=(const ZMXMesh_&) = delete;

    // The line vertex buffer of the model's primary copy (bucket 0; a line-only holder when needed).
    static HRESULT CreateLineVertexBuffer(Model_* model, uint32_t count,
                                          const DeviceVertexStruct_TYP* vertices);
    // A new managed buffer with the deformed vertices (or line vertices), owned by the caller; null when
    // there is nothing to deform or the buffer cannot be made.
    IDirect3DVertexBuffer9* CreateDeformedVertexBuffer(bool lines, const DeformationStruct_TYP* list,
                                                       uint32_t count);
    // Exchanges the own and the current vertex buffer contents (picking runs D3DX tests on the own one).
    void SwapVertexBufferContents(LockedBufferPairStruct_TYP* pair);

    // The range of a model-wide subset index, or null.
    const D3DXATTRIBUTERANGE* RangeForAttribute(uint32_t attribId) const;
    uint32_t VertexCount() const { return mesh ? mesh->GetNumVertices() : 0; }

    // Stream 0 and the indices; with backFaces the copy with negated normals (made on first use).
    HRESULT BindBuffers(bool backFaces);
    // The subset's attribute range, then once more for every instance with its world matrix (times the
    // mirror matrix when given). A subset outside the table draws nothing.
    void DrawSubset(MaterialSetupStruct_TYP* setup, uint32_t subset, const std::vector<Object_*>* instances,
                    const D3DXMATRIX* mirror, bool maskWrite, bool stencilTest, int32_t reference);
    // The subset's line segments from the line vertex buffer bound on stream 0.
    void DrawSubsetLines(MaterialSetupStruct_TYP* setup, uint32_t subset, uint32_t count,
                         const std::vector<Object_*>* instances, const D3DXMATRIX* mirror);

    int32_t refCount = 1;
    Model_* owner;
    ID3DXMesh* mesh = nullptr;
    std::vector<D3DXATTRIBUTERANGE> attributeTable;
    std::vector<uint32_t> attributeMap; // per attribute id: index in the table, kNoAttributeRange for none
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    IDirect3DVertexBuffer9* currentVertexBuffer = nullptr;
    std::vector<VariantBuffers> variantBuffers;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    IDirect3DVertexBuffer9* lineVertexBuffer = nullptr;
    IDirect3DVertexBuffer9* currentLineVertexBuffer = nullptr;
    std::vector<IDirect3DVertexBuffer9*> variantLineBuffers;
    IDirect3DVertexBuffer9* defaultBackFaceBuffer = nullptr;
    IDirect3DVertexBuffer9** currentBackFaceSlot = nullptr;
    IDirect3DDevice9* device = nullptr;
    uint32_t vertexSize = kModelVertexSize;
    uint32_t attributeOffset = 0;
};

// Finishes a freshly filled bucket mesh: attribute ids from the subsets (when given), adjacency, cleaning,
// normals (when asked), then the engine's own attribute sort (with the optimise flag also compaction), the
// mesh's attribute table and the ZMXMesh_. Takes over the mesh reference. The steps work on the mesh's
// contents as arrays: contents, when the caller has them (taken over; the mesh, of their sizes, need not
// hold them yet), else they are read from the mesh; they are written back once. Steps that only improve
// the mesh (adjacency, cleaning, normals) may fail softly; the attribute sort may not: on its failure the
// mesh is released, the slot stays null and the error is returned.
HRESULT FinishBucketMesh(Model_* model, ID3DXMesh* mesh, ID3DXBuffer** adjacencySlot, bool computeNormals,
                         SubsetStruct_TYP* subsets, uint32_t subsetCount, uint32_t firstSubset,
                         ZMXMesh_** out, bool optimise, MeshArrays* contents = nullptr);

// A bucket's arrays through the device-free steps of FinishBucketMesh, which may run on another thread
// ahead of the device work.
struct PreparedBucketStruct_TYP {
    MeshArrays arrays; // attribute ids set before the steps
    std::vector<AttributeRangeStruct_TYP> ranges;
    bool staleVertices = false, staleIndices = false, staleAttributes = false; // what the mesh lacks
    bool sorted = false;                                                       // false: the sort failed
};

// Adjacency by position (when asked), normals (when asked: a mesh of the model's format), cleaning and the
// attribute sort, as FinishBucketMesh does them.
void PrepareBucket(PreparedBucketStruct_TYP& p, bool adjacency, bool normals, bool optimise);

// The device part of FinishBucketMesh for a prepared bucket: its arrays written into the mesh (taken over;
// of the arrays' face count), an empty adjacency slot filled with the adjacency worked out, the attribute
// table and the ZMXMesh_ (subsetCount 0 without subsets).
HRESULT FinishPreparedBucketMesh(Model_* model, ID3DXMesh* mesh, ID3DXBuffer** adjacencySlot,
                                 bool computeNormals, const PreparedBucketStruct_TYP& p, uint32_t subsetCount,
                                 uint32_t firstSubset, ZMXMesh_** out);

void UnlockBufferPair(LockedBufferPairStruct_TYP* pair);

// The buckets a model build has made and not yet handed to its device data: deleted with the build's scope,
// also when the build throws. The build clears the list once the device data holds them.
struct BucketsOfBuild {
    explicit BucketsOfBuild(std::vector<ZMXMesh_*>& list) : meshes(list) {}
    std::vector<ZMXMesh_*>& meshes;
    BucketsOfBuild(const BucketsOfBuild&) = delete;
    BucketsOfBuild& operator=(const BucketsOfBuild&) = delete;
    ~BucketsOfBuild() {
        for (ZMXMesh_*& m : meshes) {
            delete m;
            m = nullptr;
        }
    }
};

} // namespace ZTX
