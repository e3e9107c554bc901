#pragma once
// ProgressiveMesh_: a coarse base mesh of one bucket and the vertex splits that refine it, rebuilt into a
// bucket mesh on the primary device at the level the model's detail fraction asks for.

#include <windows.h>
#include <d3d9.h>
#include <d3dx9math.h>

#include <cstdint>
#include <vector>

#include "engine/scene/model/pmesh_splits.h"

namespace ZTX {

class Model_;
class Object_;
class ZMXMesh_;
struct MaterialSetupStruct_TYP;

class ProgressiveMesh_ {
  public:
    // The base arrays are kept to restore when the level goes down. A base whose corners or positions lie
    // outside its arrays, or a mesh past 16-bit indices, never builds a mesh.
    ProgressiveMesh_(Model_* owner, PMeshLevel base, PMeshSplits splits);
    virtual ~ProgressiveMesh_();
    ProgressiveMesh_(const ProgressiveMesh_&) = delete;
    ProgressiveMesh_& operator=(const ProgressiveMesh_&) = delete;

    // The vertex capacity: the vertex count with every split applied.
    uint32_t GetFullVertexCount() const { return vertexCapacity; }
    // Refines (or restores the base and refines again) until the vertex count reaches the target or the
    // splits run out, and rebuilds the current bucket mesh. A level that could not be built is tried again
    // by the next call.
    void SetLevel(uint32_t target);
    // The current bucket mesh's subset draw; nothing without one.
    void DrawSubset(MaterialSetupStruct_TYP* setup, uint32_t subset, const std::vector<Object_*>* instances,
                    const D3DXMATRIX* mirror, bool maskWrite, bool stencilTest, int32_t reference);
    // No copy is made for another device: E_FAIL, *out null.
    HRESULT CopyForDevice(IDirect3DDevice9* device, ProgressiveMesh_** out) const;

    ZMXMesh_* CurrentMesh() const { return currentMesh; }
    const PMeshLevel& Current() const { return current; }
    uint32_t CurrentTarget() const { return currentTarget; }

  private:
    bool Rebuild();

    Model_* owner; // no reference
    PMeshLevel base;
    PMeshLevel current;
    uint32_t vertexCapacity;
    PMeshSplits splits;
    uint32_t nextSplit = 0;
    static constexpr uint32_t kNoLevel = 0xFFFFFFFFu;
    uint32_t currentTarget = kNoLevel;
    ZMXMesh_* currentMesh = nullptr;
    bool valid = false;
};

} // namespace ZTX
