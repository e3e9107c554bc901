#pragma once
// The bake square of an object's subset set up in its bake record, and the camera from a light through it.

#include <windows.h>

#include <cstdint>

#include "engine/core/scene_math.h"
#include "engine/frame/shadow/bake_square.h"

namespace ZTX {

class Object_;
class View_;

// Where the subset lies in the world: its animation node's matrix at the object's time and clip times the
// world matrix, or the world matrix.
smath::Mat4 SubsetPlacement(Object_* object, uint32_t subset);

// Fills the subset's bake record (matrices, texture size, bake view) and writes the subset's second texture
// coordinates into the locked bucket. faces: the subset's range in the bucket. False, with nothing written,
// when the square cannot be made (the record keeps no view then).
bool SetupShadowBake(Object_* object, uint32_t subset, int32_t bakeLevel, const BakeMeshView& mesh,
                     uint32_t firstFace, uint32_t faceCount);

// The perspective camera from the light position through the subset's square, with one reference for the
// caller; made is 0 (and view null) when there is none. mirrored (optional): the square is seen from its
// back. placement: where the subset lies (SubsetPlacement).
void BuildLightView(Object_* object, const float light[3], uint8_t directional, uint8_t twoSided,
                    const float offset[2], float nearSpan, uint32_t subset, const smath::Mat4& placement,
                    View_** view, uint8_t* made, uint8_t* mirrored);

} // namespace ZTX
