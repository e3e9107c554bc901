#pragma once
// Small vector and matrix kit with the conventions of D3DX: row vectors (a point times the matrix),
// matrices stored row by row, TransformCoord dividing by w.

#include <cmath>
#include <cstdint>

namespace ZTX::smath {

struct Vec3 {
    float x, y, z;
};

struct Mat4 {
    float m[4][4];
};

inline Vec3 Sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 Add(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 Scale(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}
// A zero vector stays zero.
inline Vec3 Normalize(Vec3 a) {
    float len = Length(a);
    if (!(len > 0.0f))
        return {0.0f, 0.0f, 0.0f};
    return Scale(a, 1.0f / len);
}
inline Vec3 Load3(const float* p) {
    return {p[0], p[1], p[2]};
}
inline void Store3(Vec3 v, float* p) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

Mat4 Identity();
// a x b.
Mat4 Multiply(const Mat4& a, const Mat4& b);
// Rotation about z by angle radians (D3DXMatrixRotationZ).
Mat4 RotationZ(float angle);
// Determinant of the whole 4x4 matrix.
float Determinant(const Mat4& a);
// Inverse; false (out untouched) when the determinant is 0. det receives the determinant either way.
bool Inverse(const Mat4& a, Mat4& out, float* det);
// Point times matrix, divided by w (D3DXVec3TransformCoord).
Vec3 TransformCoord(Vec3 p, const Mat4& a);

} // namespace ZTX::smath
