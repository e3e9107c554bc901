#pragma once
// Models from parsed 3D Studio scenes: the placed meshes as one array model, the scene's materials converted,
// light points from the spotlights and, with key-frame nodes, the animation of the nodes.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "formats/3ds/scene_3ds.h"

namespace ZTX {

class Model_;
class Material_;
struct LoadedItemStruct_TYP;

// E_FAIL (out null) when no mesh instance results or the vertex, face or subset count is 0; otherwise the
// array constructor's result with the model in out (attached to the item when one is given). The scene's
// meshes may be made right-handed in place; its nodes keep no pointer into the build.
HRESULT Build3DSModel(Scene3DSStruct_TYP& scene, uint8_t ignoreNodes, LoadedItemStruct_TYP* item,
                      Model_** out);

// A 3D Studio file read, planned and its model build prepared ahead without the engine (on any thread);
// Build then makes the model Build3DSModelFromBytes makes from the same bytes, with the device work alone.
class Prepared3DSModel {
  public:
    Prepared3DSModel();
    ~Prepared3DSModel();
    Prepared3DSModel(const Prepared3DSModel&) = delete;
    Prepared3DSModel& operator=(const Prepared3DSModel&) = delete;

    // False when the bytes cannot be read or planned, or their build cannot be planned: nothing is kept
    // (a load of them then fails as it does without preparation).
    bool Prepare(const uint8_t* bytes, uint32_t size);
    bool Ready() const { return state_ != nullptr; }
    // Materials, animation and the model on the started engine's device; once (E_FAIL when not ready).
    HRESULT Build(LoadedItemStruct_TYP* item, Model_** out);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// A new material (one reference) from the 3D Studio material, or null when it cannot be made.
void Convert3DSMaterial(const Material3DSStruct_TYP& material, Material_** out);

} // namespace ZTX
