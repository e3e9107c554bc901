// Texture effects and the animation phase, without a device.

#include <gtest/gtest.h>

#include <typeinfo>

#include "engine/render/material/tex_effect.h"

using namespace ZTX;

namespace {

// Row-major 4 x 4 matrix: at(3, 0) reads m[12], so the offsets for u and v sit in m[12] and m[13].
struct Matrix {
    float m[16];
    float at(int row, int column) const { return m[row * 4 + column]; }
    // (u, v) as a row vector (u, v, 0, 1) times the matrix.
    void Map(float u, float v, float* out) const {
        out[0] = u * at(0, 0) + v * at(1, 0) + at(3, 0);
        out[1] = u * at(0, 1) + v * at(1, 1) + at(3, 1);
    }
};

// Runs one effect with up to three parameters and zeroed extra bytes. The matrix starts at zero,
// so an element the effect leaves unwritten reads as 0.
Matrix Compute(const CTexEffect& e, float phase, float a, float b, float c) {
    const float params[3] = {a, b, c};
    const unsigned char extra[3] = {};
    Matrix m{};
    e.ComputeMatrix(phase, params, extra, m.m);
    return m;
}

} // namespace

TEST(TexEffects, PhaseOfTheClock) {
    struct Case {
        const char* what;
        uint32_t now, origin;
        float speed;
        bool pingPong;
        float phase;
    };
    // Speed is in cycles a second and time in milliseconds: (1300 - 1000) x 2 / 1000 = 0.6.
    // Unsigned subtraction survives the clock's wrap: 0x100 - 0xFFFFFF00 = 0x200, or 512 ms. In
    // ping-pong, 1250 ms is a quarter into odd cycle 1, so the phase is 1 - 0.25.
    const Case cases[] = {
        {"half a cycle", 500, 0, 1.0f, false, 0.5f},
        {"wraps after a cycle", 1500, 0, 1.0f, false, 0.5f},
        {"ping-pong, even cycle runs forward", 250, 0, 1.0f, true, 0.25f},
        {"ping-pong, odd cycle runs backwards", 1250, 0, 1.0f, true, 0.75f},
        {"two cycles a second", 1300, 1000, 2.0f, false, 0.6f},
        {"the millisecond clock wraps", 0x100, 0xFFFFFF00u, 1.0f, false, 0.512f},
        {"speed 0 stays at 0", 12345, 0, 0.0f, false, 0.0f},
        {"negative speed stays at 0", 500, 0, -1.0f, false, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TexAnimationPhase(c.now, c.origin, c.speed, c.pingPong), c.phase, 1e-4) << c.what;
}

TEST(TexEffects, ScrollSpriteSheetAndSpiral) {
    uint32_t count = 0;
    CTexEffect** table = nullptr;
    ASSERT_TRUE(CreateTexEffectTable(&count, &table));
    ASSERT_EQ(count, 3u);
    // The order matters, since a transform's effectIndex selects by position. typeid on the
    // dereferenced pointer gives the dynamic type.
    EXPECT_EQ(typeid(*table[0]), typeid(CFloatingTexEffect));
    EXPECT_EQ(typeid(*table[1]), typeid(CSubPicAnimTexEffect));
    EXPECT_EQ(typeid(*table[2]), typeid(CSpiralEffect));
    const uint32_t paramCounts[3] = {2, 2, 3};
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t n = 0;
        const float *d = nullptr, *lo = nullptr, *hi = nullptr;
        // table serves only as a non-null start value, so the null checks prove that GetParamInfo
        // writes both pointers.
        void *r0 = table, *r1 = table;
        table[i]->GetParamInfo(&n, &d, &lo, &hi, &r0, &r1);
        EXPECT_EQ(n, paramCounts[i]);
        EXPECT_TRUE(d && lo && hi);
        EXPECT_EQ(r0, nullptr);
        EXPECT_EQ(r1, nullptr);
    }

    struct Case {
        const char* what;
        int effect;
        float phase, a, b, c;
        float u, v;             // a point
        float mappedU, mappedV; // where it goes
    };
    // For the 4 x 2 sheet, 0.7 x 8 = 5.6 selects frame 5, which is column 1 of row 1. Its origin
    // is (0.25, 0.5) and its far corner (0.5, 1). Phase 1 would be frame 8 and wraps to 0. The
    // scroll adds 0.5 x 0.5 to u.
    const Case cases[] = {
        {"scroll by speed x phase", 0, 0.5f, 0.5f, 0.0f, 0, 0.1f, 0.2f, 0.35f, 0.2f},
        {"sprite sheet 4 x 2 at 0.7 shows frame 5", 1, 0.7f, 4, 2, 0, 1.0f, 1.0f, 0.5f, 1.0f},
        {"sprite sheet origin of frame 5", 1, 0.7f, 4, 2, 0, 0.0f, 0.0f, 0.25f, 0.5f},
        {"sprite sheet at phase 1 is frame 0 again", 1, 1.0f, 4, 2, 0, 0.0f, 0.0f, 0.0f, 0.0f},
        {"sprite sheet of zero columns and rows is one frame", 1, 0.5f, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f},
        {"spiral without turns or zoom is the identity", 2, 0.3f, 0, 1, 1, 0.2f, 0.7f, 0.2f, 0.7f},
        {"spiral zoom 0 counts as 1", 2, 0.3f, 0, 0, 0, 0.2f, 0.7f, 0.2f, 0.7f},
        // Zoom 2: the centre goes to 0.5 / z, as the composition gives it.
        {"spiral zoom 2 moves the centre to 0.25", 2, 0.5f, 0, 2, 2, 0.5f, 0.5f, 0.25f, 0.25f},
        {"spiral half a turn turns about the centre", 2, 0.5f, 1, 1, 1, 0.25f, 0.5f, 0.75f, 0.5f},
    };
    for (const Case& c : cases) {
        const Matrix m = Compute(*table[c.effect], c.phase, c.a, c.b, c.c);
        float out[2];
        m.Map(c.u, c.v, out);
        EXPECT_NEAR(out[0], c.mappedU, 1e-5) << c.what;
        EXPECT_NEAR(out[1], c.mappedV, 1e-5) << c.what;
    }
    // Clears both the count and the pointer, so the effects must not be used after this.
    FreeTexEffectTable(&count, &table);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(table, nullptr);
}
