#pragma once
// The bake record of one subset of an object: where the subset lies in its bake square, the camera that
// looks at the square and the light texture shadow computation made for it. The object owns its records.
// Windows-free.

#include <cstdint>

#include "engine/core/scene_math.h"

namespace ZTX {

class View_;
class Texture_;

#pragma pack(push, 1)
struct ShadowBakeStruct_TYP {
    smath::Mat4 squareMatrix;        // model space to the bake square
    smath::Mat4 inverseSquareMatrix; // the square to model space
    smath::Mat4 worldToSquare;
    smath::Mat4 squareToWorld; // world matrix of the bake objects: the unit square lands on the subset
    View_* bakeView;           // orthographic camera on the square; one reference
    Texture_* bakeTexture;     // the finished light texture, or null; one reference
    uint32_t width, height;    // texels
    uint8_t done;              // the texture was made
};
#pragma pack(pop)

} // namespace ZTX
