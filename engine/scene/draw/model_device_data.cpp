/*
 * Ties one device's copy of a model to that model: construction takes over the meshes and enters
 * the copy in the model's deviceCopies, destruction takes it out there and deletes the meshes.
 */
#include "engine/scene/draw/model_device_data.h"

#include <algorithm>

#include "engine/scene/model/model.h"
#include "engine/scene/model/progressive_mesh.h"
#include "engine/scene/model/zmx_mesh.h"

namespace ZTX {

DeviceSpecificModelData_::DeviceSpecificModelData_(IDirect3DDevice9* device, Model_* model,
                                                   std::vector<ZMXMesh_*> meshes,
                                                   std::vector<ProgressiveMesh_*> progressiveMeshes)
    : DeviceSpecificDataContainer_(device), model(model), meshes(std::move(meshes)),
      progressiveMeshes(std::move(progressiveMeshes)) {
    if (model)
        model->deviceCopies.push_back(this);
}

DeviceSpecificModelData_::~DeviceSpecificModelData_() {
    if (model) {
        auto it = std::find(model->deviceCopies.begin(), model->deviceCopies.end(), this);
        // The entry may already be gone from the list, and erasing end() is undefined.
        if (it != model->deviceCopies.end())
            model->deviceCopies.erase(it);
    }
    for (ZMXMesh_* m : meshes)
        delete m;
    for (ProgressiveMesh_* m : progressiveMeshes)
        delete m;
}

} // namespace ZTX
