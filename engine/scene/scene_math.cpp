/*
 * Implements 4x4 matrix arithmetic for row vectors: a point is multiplied from the left and the
 * translation sits in row 3, so Multiply(a, b) applies a first and b second. Determinant and
 * Inverse share one expansion, Adjugate, carried out in double to limit rounding. TransformCoord
 * applies a finished matrix to a point.
 */
#include "engine/scene/scene_math.h"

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
    // The angle is in radians and turns x towards y: a quarter turn takes (1, 0, 0) to (0, 1, 0).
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
    // s0 to s5 are the 2x2 determinants of rows 0 and 1, c0 to c5 those of rows 2 and 3. Each s
    // pairs with the c of the other two columns, as s0 with c5. For diag(2, 3, 4, 1) s0 is 6, c5
    // is 4 and det is 24; c[0][0] is 3 * 4 = 12, and 12 / 24 gives the inverse's 1/2.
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

// Returns false and leaves out untouched when the determinant is zero or not finite, though det is
// written either way. Go by the result, not by det: a tiny double can round to 0 as a float and
// still be inverted. The adjugate is held apart, so out may be a itself.
bool Inverse(const Mat4& a, Mat4& out, float* det) {
    double c[4][4];
    double d = Adjugate(a, c);
    if (det)
        *det = float(d);
    if (d == 0.0 || !std::isfinite(d))
        return false;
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
    // A zero w leaves the sums undivided. With w = 2, (4, 2, 1) becomes (2, 1, 0.5).
    if (w != 0.0f && w != 1.0f) {
        x /= w;
        y /= w;
        z /= w;
    }
    return {x, y, z};
}

} // namespace ZTX::smath
