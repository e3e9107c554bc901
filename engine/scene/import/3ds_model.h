#pragma once
// Models from parsed 3D Studio scenes: the placed meshes as one array model, the scene's materials converted,
// light points from the spotlights and, with key-frame nodes, the animation of the nodes.

#include <windows.h>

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

// A new material (one reference) from the 3D Studio material, or null when it cannot be made.
void Convert3DSMaterial(const Material3DSStruct_TYP& material, Material_** out);

} // namespace ZTX
