/*
 * Multiplies the optional parts on the right in a fixed order, so that with row vectors the base
 * acts first, and replaces unusable results by identity.
 */
#include "engine/scene/object/object_transform.h"

#include <cmath>

namespace ZTX {

ObjectTransform ComposeObjectTransform(const smath::Mat4& base, bool halfTurn, const smath::Mat4* given) {
    using namespace smath;
    ObjectTransform t;
    t.world = base;
    if (halfTurn)
        t.world = Multiply(t.world, RotationZ(3.14159265358979f));
    if (given)
        t.world = Multiply(t.world, *given);
    // Set beforehand because Inverse leaves its output untouched when the determinant is 0.
    t.inverse = Identity();
    t.invertible = Inverse(t.world, t.inverse, &t.determinant);
    // NaN fails every comparison, so the limit test alone would let it through.
    bool nan = std::isnan(t.determinant);
    for (const auto& row : t.world.m)
        for (float x : row)
            nan = nan || std::isnan(x);
    if (nan || std::fabs(t.determinant) > kMaxWorldDeterminant) {
        t.world = Identity();
        t.inverse = Identity();
        t.determinant = 1.0f;
        t.invertible = true;
    }
    return t;
}

smath::Mat4 ComposeDrawMatrix(const smath::Mat4& prefix, bool halfTurn, const smath::Mat4& world) {
    using namespace smath;
    Mat4 r = prefix;
    if (halfTurn)
        r = Multiply(r, RotationZ(3.14159265358979f));
    return Multiply(r, world);
}

} // namespace ZTX
