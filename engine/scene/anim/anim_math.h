#pragma once
// Four-component values, quaternions and the matrices built from them, with the conventions of D3DX: row
// vectors, a quaternion (x, y, z, w), the product of Multiply(a, b) being "a then b".

#include <cmath>

#include "engine/core/scene_math.h"

namespace ZTX::amath {

struct Vec4 {
    float x, y, z, w;
};

inline Vec4 Add(Vec4 a, Vec4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vec4 Sub(Vec4 a, Vec4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vec4 Scale(Vec4 a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}

// Hermite spline between v1 and v2 with tangents t1 and t2 at s in [0, 1] (D3DXVec4Hermite).
inline Vec4 Hermite(Vec4 v1, Vec4 t1, Vec4 v2, Vec4 t2, float s) {
    float s2 = s * s, s3 = s2 * s;
    float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h2 = s3 - 2.0f * s2 + s;
    float h3 = -2.0f * s3 + 3.0f * s2;
    float h4 = s3 - s2;
    return Add(Add(Scale(v1, h1), Scale(t1, h2)), Add(Scale(v2, h3), Scale(t2, h4)));
}

// A zero quaternion stays zero.
inline Vec4 QuaternionNormalize(Vec4 q) {
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(len > 0.0f))
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return Scale(q, 1.0f / len);
}

// Rotation by a, then by b (D3DXQuaternionMultiply(a, b), the product b * a).
inline Vec4 QuaternionMultiply(Vec4 a, Vec4 b) {
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

// Rotation about the (normalised) axis by angle radians.
inline Vec4 QuaternionRotationAxis(smath::Vec3 axis, float angle) {
    smath::Vec3 n = smath::Normalize(axis);
    float s = std::sin(angle * 0.5f);
    return {n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)};
}

inline smath::Mat4 Translation(float x, float y, float z) {
    smath::Mat4 m = smath::Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

inline smath::Mat4 Scaling(float x, float y, float z) {
    smath::Mat4 m = smath::Identity();
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

// D3DXMatrixRotationQuaternion.
inline smath::Mat4 RotationQuaternion(Vec4 q) {
    smath::Mat4 m = smath::Identity();
    m.m[0][0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    m.m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
    m.m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
    m.m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
    m.m[1][1] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    m.m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
    m.m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
    m.m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
    m.m[2][2] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return m;
}

} // namespace ZTX::amath
