/*
 * Checks the matrix helpers and the composition of an object's world matrix without a device. The
 * first test settles the inverse and the row-vector convention, and the others rely on both when
 * they compare world, inverse and draw matrices. The last test runs a table of matrices through
 * the three outcomes of composition: kept, replaced by identity, or kept without an inverse.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/object/object_transform.h"

using namespace ZTX;
using namespace ZTX::smath;

namespace {

Mat4 Scaling(float s) {
    Mat4 m = Identity();
    m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
    return m;
}

void ExpectNear(const Mat4& a, const Mat4& b, float tol = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << i << "," << j;
}

// Scale, turn, shear and translation together, so that a transposed matrix cannot pass for the
// inverse. The determinant is 2 * 2 * 2 = 8; the shear does not change it.
Mat4 Sample() {
    Mat4 m = Multiply(Multiply(Scaling(2.0f), RotationZ(0.3f)), Identity());
    m.m[3][0] = 5;
    m.m[3][1] = -2;
    m.m[3][2] = 7;
    m.m[0][2] = 0.4f;
    return m;
}

} // namespace

TEST(ObjectTransform, InverseAndRowVectors) {
    Mat4 m = Sample(), inv;
    float det = 0;
    ASSERT_TRUE(Inverse(m, inv, &det));
    EXPECT_NEAR(det, Determinant(m), 1e-4);
    ExpectNear(Multiply(m, inv), Identity());
    // A point times the matrix: translation in row 3.
    Vec3 p = TransformCoord({0, 0, 0}, m);
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.z, 7.0f);
    // A quarter turn takes +x to +y for row vectors; with the matrix transposed, y would come out
    // as -1.
    Vec3 q = TransformCoord({1, 0, 0}, RotationZ(1.5707964f));
    EXPECT_NEAR(q.x, 0.0f, 1e-6);
    EXPECT_NEAR(q.y, 1.0f, 1e-6);
}

TEST(ObjectTransform, HalfTurnAndDrawMatrix) {
    Mat4 base = Identity();
    ObjectTransform t = ComposeObjectTransform(base, true, nullptr);
    ExpectNear(t.world, RotationZ(3.14159265f));
    ExpectNear(t.inverse, RotationZ(3.14159265f));
    EXPECT_NEAR(t.determinant, 1.0f, 1e-6);
    Mat4 m = Sample();
    ObjectTransform u = ComposeObjectTransform(base, true, &m);
    // The draw matrix takes the half turn out of the world matrix again, which leaves the caller's
    // matrix.
    ExpectNear(ComposeDrawMatrix(Identity(), true, u.world), m, 1e-4f);
    ObjectTransform plain = ComposeObjectTransform(base, false, &m);
    ExpectNear(plain.world, m);
}

TEST(ObjectTransform, DeterminantLimits) {
    // Identity only for a determinant above 1e8 in magnitude and for NaN; a singular matrix (flattened, or
    // scaled to nothing) stays as it is, without an inverse.
    Mat4 flat = Identity();
    flat.m[2][2] = 0.0f;
    flat.m[3][0] = 4.0f;
    // A uniform scale s has determinant s * s * s: 100 gives 1e6 and is kept, 1000 gives 1e9 and
    // passes the limit, and -2 gives -8, kept with its sign.
    struct Case {
        const char* name;
        Mat4 m;
        enum { kKept, kIdentity, kSingular } outcome;
        float determinant;
    } cases[] = {{"scale 100", Scaling(100.0f), Case::kKept, 1e6f},
                 {"scale 1000", Scaling(1000.0f), Case::kIdentity, 1.0f},
                 {"mirrored", Scaling(-2.0f), Case::kKept, -8.0f},
                 {"NaN", Scaling(NAN), Case::kIdentity, 1.0f},
                 {"zero scale", Scaling(0.0f), Case::kSingular, 0.0f},
                 {"flattened in z", flat, Case::kSingular, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTransform t = ComposeObjectTransform(Identity(), false, &c.m);
        EXPECT_NEAR(t.determinant, c.determinant, 1.0f);
        EXPECT_EQ(t.invertible, c.outcome != Case::kSingular);
        switch (c.outcome) {
        case Case::kKept:
            ExpectNear(t.world, c.m);
            ExpectNear(Multiply(t.world, t.inverse), Identity(), 1e-4f);
            break;
        case Case::kIdentity:
            ExpectNear(t.world, Identity());
            ExpectNear(t.inverse, Identity());
            EXPECT_EQ(t.determinant, 1.0f);
            break;
        case Case::kSingular:
            ExpectNear(t.world, c.m); // drawn flattened where it is, not full size at the origin
            // The identity here merely fills the field, so code has to look at invertible before
            // using the inverse.
            ExpectNear(t.inverse, Identity());
            break;
        }
    }
}
