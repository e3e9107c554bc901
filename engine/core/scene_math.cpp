/*
 * Builds and applies 4x4 transforms and answers plane, box and triangle queries for lines and
 * rays. The builders put translation in the fourth row, so a point multiplies from the left and
 * the left factor of Multiply acts first. Determinant and Inverse share one cofactor routine; the
 * camera, plane and ray code rests on the inline vector helpers. No state is kept between calls.
 */
#include "engine/core/scene_math.h"

#include <algorithm>
#include <utility>

namespace ZTX::smath {

Mat4 Identity() {
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0f;
    return r;
}

Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Mat4 RotationZ(float angle) {
    Mat4 r = Identity();
    float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

namespace {
// Cofactor expansion in double precision; c receives the adjugate (transposed cofactors).
double Adjugate(const Mat4& a, double c[4][4]) {
    const float(*m)[4] = a.m;
    // s0 to s5 are the 2x2 determinants of the top two rows and c0 to c5 those of the bottom two,
    // for the column pairs 01, 02, 03, 12, 13, 23. Each s pairs with the c of the other two
    // columns, such as s0 with c5. The casts make the products double, where two floats multiply
    // without rounding.
    double s0 = double(m[0][0]) * m[1][1] - double(m[1][0]) * m[0][1];
    double s1 = double(m[0][0]) * m[1][2] - double(m[1][0]) * m[0][2];
    double s2 = double(m[0][0]) * m[1][3] - double(m[1][0]) * m[0][3];
    double s3 = double(m[0][1]) * m[1][2] - double(m[1][1]) * m[0][2];
    double s4 = double(m[0][1]) * m[1][3] - double(m[1][1]) * m[0][3];
    double s5 = double(m[0][2]) * m[1][3] - double(m[1][2]) * m[0][3];
    double c5 = double(m[2][2]) * m[3][3] - double(m[3][2]) * m[2][3];
    double c4 = double(m[2][1]) * m[3][3] - double(m[3][1]) * m[2][3];
    double c3 = double(m[2][1]) * m[3][2] - double(m[3][1]) * m[2][2];
    double c2 = double(m[2][0]) * m[3][3] - double(m[3][0]) * m[2][3];
    double c1 = double(m[2][0]) * m[3][2] - double(m[3][0]) * m[2][2];
    double c0 = double(m[2][0]) * m[3][1] - double(m[3][0]) * m[2][1];
    double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (c) {
        c[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
        c[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
        c[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
        c[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;
        c[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
        c[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
        c[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
        c[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;
        c[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
        c[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
        c[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
        c[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;
        c[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
        c[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
        c[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
        c[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
    }
    return det;
}
} // namespace

float Determinant(const Mat4& a) {
    return float(Adjugate(a, nullptr));
}

bool Inverse(const Mat4& a, Mat4& out, float* det) {
    double c[4][4];
    double d = Adjugate(a, c);
    if (det)
        *det = float(d);
    // The test uses the double, so a tiny determinant still inverts: a uniform scale of 1e-16 has
    // about 1e-48, which reaches det as 0 although the call returns true. isfinite also turns away
    // NaN, which the comparison with 0 lets through.
    if (d == 0.0 || !std::isfinite(d))
        return false;
    // The adjugate is complete before out is written, so out may be the same matrix as a.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = float(c[i][j] / d);
    return true;
}

Vec3 TransformCoord(Vec3 p, const Mat4& a) {
    float x = p.x * a.m[0][0] + p.y * a.m[1][0] + p.z * a.m[2][0] + a.m[3][0];
    float y = p.x * a.m[0][1] + p.y * a.m[1][1] + p.z * a.m[2][1] + a.m[3][1];
    float z = p.x * a.m[0][2] + p.y * a.m[1][2] + p.z * a.m[2][2] + a.m[3][2];
    float w = p.x * a.m[0][3] + p.y * a.m[1][3] + p.z * a.m[2][3] + a.m[3][3];
    // A point with w = 0 has no finite image; its coordinates are returned undivided.
    if (w != 0.0f && w != 1.0f) {
        x /= w;
        y /= w;
        z /= w;
    }
    return {x, y, z};
}

Vec3 TransformNormal(Vec3 p, const Mat4& a) {
    return {p.x * a.m[0][0] + p.y * a.m[1][0] + p.z * a.m[2][0],
            p.x * a.m[0][1] + p.y * a.m[1][1] + p.z * a.m[2][1],
            p.x * a.m[0][2] + p.y * a.m[1][2] + p.z * a.m[2][2]};
}

Mat4 Translation(float x, float y, float z) {
    Mat4 r = Identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Mat4 LookAtRH(Vec3 eye, Vec3 target, Vec3 up) {
    // z points from the target back to the eye, so things in view have negative z: with the eye at
    // (0, 0, 5), a target at the origin lands at z = -5. An eye equal to the target gives zero
    // axes and a matrix without an inverse.
    const Vec3 z = Normalize(Sub(eye, target));
    const Vec3 x = Normalize(Cross(up, z));
    const Vec3 y = Cross(z, x);
    Mat4 r = Identity();
    r.m[0][0] = x.x, r.m[1][0] = x.y, r.m[2][0] = x.z;
    r.m[0][1] = y.x, r.m[1][1] = y.y, r.m[2][1] = y.z;
    r.m[0][2] = z.x, r.m[1][2] = z.y, r.m[2][2] = z.z;
    r.m[3][0] = -Dot(x, eye);
    r.m[3][1] = -Dot(y, eye);
    r.m[3][2] = -Dot(z, eye);
    return r;
}

Mat4 PerspectiveOffCenterRH(float l, float r, float b, float t, float zn, float zf) {
    // Starting from zero leaves m[3][3] at 0, so w becomes -z. Depth runs from 0 at zn to 1 at zf:
    // with zn = 1 and zf = 3 both z terms are -1.5, so z = -3 gives 4.5 - 1.5 = 3, divided by w =
    // 3.
    Mat4 m{};
    m.m[0][0] = 2.0f * zn / (r - l);
    m.m[1][1] = 2.0f * zn / (t - b);
    m.m[2][0] = (l + r) / (r - l);
    m.m[2][1] = (t + b) / (t - b);
    m.m[2][2] = zf / (zn - zf);
    m.m[2][3] = -1.0f;
    m.m[3][2] = zn * zf / (zn - zf);
    return m;
}

Mat4 OrthoOffCenterRH(float l, float r, float b, float t, float zn, float zf) {
    Mat4 m = Identity();
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    // w stays 1 here, so depth is linear in z, from 0 at -zn to 1 at -zf.
    m.m[2][2] = 1.0f / (zn - zf);
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    m.m[3][2] = zn / (zn - zf);
    return m;
}

Plane PlaneFromPoints(Vec3 p0, Vec3 p1, Vec3 p2) {
    const Vec3 n = Normalize(Cross(Sub(p1, p0), Sub(p2, p0)));
    return {n.x, n.y, n.z, -Dot(n, p0)};
}

bool PlaneIntersectLine(const Plane& p, Vec3 a, Vec3 b, Vec3* out) {
    const Vec3 dir = Sub(b, a);
    const float dot = p.a * dir.x + p.b * dir.y + p.c * dir.z;
    if (dot == 0.0f)
        return false;
    // t is negated, hence the subtraction below: for the plane z = 0, a = (0, 0, 2) and b = (0, 0,
    // 1), dot is -1 and t is -2, which gives the origin, beyond b.
    const float t = PlaneDotCoord(p, a) / dot;
    *out = Sub(a, Scale(dir, t));
    return true;
}

bool RayMeetsBox(const float min[3], const float max[3], Vec3 origin, Vec3 dir) {
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {dir.x, dir.y, dir.z};
    float lo = 0.0f, hi = INFINITY;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces can't be divided by d[i]; it misses unless the
        // origin lies between them, faces included.
        if (d[i] == 0.0f) {
            if (o[i] < min[i] || o[i] > max[i])
                return false;
            continue;
        }
        float t0 = (min[i] - o[i]) / d[i];
        float t1 = (max[i] - o[i]) / d[i];
        if (t0 > t1)
            std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        // lo starts at 0, so a box behind the origin fails here: an interval of -3 to -1 leaves lo
        // = 0 and hi = -1. Touching an edge, lo equal to hi, counts as a hit.
        if (!(lo <= hi))
            return false;
    }
    return true;
}

bool RayTriangle(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 origin, Vec3 dir, float* u, float* v, float* t) {
    const Vec3 e1 = Sub(p1, p0), e2 = Sub(p2, p0);
    const Vec3 p = Cross(dir, e2);
    const float det = Dot(e1, p);
    // Only a zero or non-finite det is refused; a negative one means the ray comes from the other
    // side, and inv carries that sign into a, b and dist.
    if (det == 0.0f || !std::isfinite(det))
        return false;
    const float inv = 1.0f / det;
    const Vec3 s = Sub(origin, p0);
    const float a = Dot(s, p) * inv;
    if (a < 0.0f || a > 1.0f)
        return false;
    const Vec3 q = Cross(s, e1);
    const float b = Dot(dir, q) * inv;
    if (b < 0.0f || a + b > 1.0f)
        return false;
    const float dist = Dot(e2, q) * inv;
    if (!(dist >= 0.0f))
        return false;
    *u = a;
    *v = b;
    *t = dist;
    return true;
}

} // namespace ZTX::smath
