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

// Plane a x + b y + c z + d = 0 (the layout of D3DXPLANE).
struct Plane {
    float a, b, c, d;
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
// Direction times the matrix's upper 3x3 (D3DXVec3TransformNormal).
Vec3 TransformNormal(Vec3 p, const Mat4& a);
Mat4 Translation(float x, float y, float z);

// Camera and projections with the parameter meanings of the D3DX right-handed helpers.
Mat4 LookAtRH(Vec3 eye, Vec3 target, Vec3 up);
Mat4 PerspectiveOffCenterRH(float l, float r, float b, float t, float zn, float zf);
Mat4 OrthoOffCenterRH(float l, float r, float b, float t, float zn, float zf);

// Planes as D3DX builds them: the normal of (p1 - p0) x (p2 - p0), normalised, through p0.
Plane PlaneFromPoints(Vec3 p0, Vec3 p1, Vec3 p2);
inline float PlaneDotCoord(const Plane& p, Vec3 v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}
// Where the line through a and b meets the plane; false when they are parallel (the line, not the segment).
bool PlaneIntersectLine(const Plane& p, Vec3 a, Vec3 b, Vec3* out);

// True when the ray from origin along dir (t >= 0) meets the box.
bool RayMeetsBox(const float min[3], const float max[3], Vec3 origin, Vec3 dir);
// Ray against a triangle, both sides: t in units of dir (t >= 0), point = p0 + u (p1 - p0) + v (p2 - p0).
bool RayTriangle(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 origin, Vec3 dir, float* u, float* v, float* t);

} // namespace ZTX::smath
