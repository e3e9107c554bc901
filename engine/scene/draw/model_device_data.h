#pragma once
// A model's data on one device: one ZMXMesh_ per bucket (null where the bucket has no mesh there) and the
// progressive meshes that stand in for buckets (nothing in the viewer makes one).

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "engine/render/device/device_data.h"

namespace ZTX {

class Model_;
class ZMXMesh_;
class ProgressiveMesh_;
struct RenderParamsStruct_TYP;
struct RenderPassStruct_TYP;

class DeviceSpecificModelData_ : public DeviceSpecificDataContainer_ {
  public:
    // Takes over the meshes and the progressive meshes (one per bucket or none, null where a bucket has none).
    DeviceSpecificModelData_(IDirect3DDevice9* device, Model_* model, std::vector<ZMXMesh_*> meshes,
                             std::vector<ProgressiveMesh_*> progressiveMeshes = {});
    ~DeviceSpecificModelData_() override;
    // Slot 0: Draw with (render parameters, pass record).
    void Apply(void* params, void* passRecord) override;
    // All subsets of the model for its current object; nothing without one. Both pointers may be null.
    void Draw(RenderParamsStruct_TYP* params, const RenderPassStruct_TYP* pass);

    Model_* model;
    std::vector<ZMXMesh_*> meshes;
    std::vector<ProgressiveMesh_*> progressiveMeshes;
};

} // namespace ZTX
