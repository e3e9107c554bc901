#pragma once
// The world matrix of a placed object: base x optional half turn about z x given matrix (row vectors),
// with its inverse and determinant.

#include "engine/core/scene_math.h"

namespace ZTX {

constexpr float kMaxWorldDeterminant = 1e8f;

struct ObjectTransform {
    smath::Mat4 world;
    smath::Mat4 inverse; // identity when the world matrix has no inverse
    float determinant;
    bool invertible; // false for a singular (flattened or zero-scale) world matrix
};

// given may be null. A matrix whose determinant is above 1e8 in magnitude, and one with NaN in it, give
// identity world and inverse and determinant 1. A singular matrix stays as it is (the object is drawn
// flattened) without an inverse: what needs one skips the object.
ObjectTransform ComposeObjectTransform(const smath::Mat4& base, bool halfTurn, const smath::Mat4* given);

// prefix x [half turn] x world: the matrix an object of a half-turn model was created with (times prefix).
smath::Mat4 ComposeDrawMatrix(const smath::Mat4& prefix, bool halfTurn, const smath::Mat4& world);

} // namespace ZTX
