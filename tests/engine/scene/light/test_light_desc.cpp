/*
 * Exercises light descriptions as plain data: the defaults, the attenuation modes, the parsing of
 * a packed ZXLG chunk, and the matrix that carries a light's position and direction. MakeChunk
 * builds the byte record that the parsing tests hand to ParseLightChunk, with the size word, the
 * byte count or the magic varied. Each test fills descriptions and buffers of its own, so no state
 * passes from one to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/scene/light/light_desc.h"

using namespace ZTX;

namespace {

// A 153-byte ZXLG chunk: size word, a spot light at (1, 2, 3) looking along (0, 0, 2), and the settings.
std::vector<uint8_t> MakeChunk(uint32_t sizeWord) {
    // The last field is a 4-byte float at offset 149, so it ends at 149 + 4 = 153, exactly the end
    // of the buffer. Offsets not written below stay zero.
    std::vector<uint8_t> c(153, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&c[at], &v, 4); };
    // A byte copy rather than a store through a float pointer, because the softness lands on
    // offset 149, which is not a multiple of four.
    auto putf = [&](size_t at, float v) { std::memcpy(&c[at], &v, 4); };
    std::memcpy(&c[0], "ZXLG", 4);
    put32(4, sizeWord);
    put32(8, 2);
    putf(12, 0.25f); // diffuse r
    putf(60, 1.0f);  // position
    putf(64, 2.0f);
    putf(68, 3.0f);
    putf(80, 2.0f);  // direction z
    putf(84, 75.0f); // range
    c[112] = 1;
    c[113] = 0;
    c[114] = 1;
    c[115] = 1;
    put32(116, 3);
    put32(120, 2);
    put32(124, 4);
    putf(128, 2.5f);
    putf(132, 10.0f);
    putf(136, 0.75f);
    putf(140, 0.0f); // flare intensity 0: 0.5
    putf(144, 0.3f);
    c[148] = 1;       // no shadow
    putf(149, 0.25f); // softness, unaligned
    return c;
}

} // namespace

TEST(LightDesc, Defaults) {
    LightDescStruct_TYP d;
    // Filling with 0xAB first makes a field that the defaults skip show up as garbage instead of
    // passing as a lucky zero.
    std::memset(&d, 0xAB, sizeof(d));
    FillLightDescDefaults(d);
    EXPECT_EQ(d.light.Type, 1u);
    EXPECT_EQ(d.light.Specular.r, 0.6f);
    EXPECT_EQ(d.light.Direction[2], -1.0f);
    EXPECT_EQ(d.light.Range, 50.0f);
    EXPECT_EQ(d.light.Attenuation1, 1.0f);
    EXPECT_EQ(d.light.Theta, 0.6283185f);
    EXPECT_EQ(d.attenuationMode, 4u);
    EXPECT_EQ(d.flareSize, 30.0f);
    EXPECT_EQ(d.castsShadows, 1u);
    EXPECT_EQ(d.spotFalloffDimsFlare, 0);
}

TEST(LightDesc, AttenuationModes) {
    // The attenuation starts at 7, 8, 9, so a row that expects 7, 8, 9 means the mode writes
    // nothing (0 and 7), while 1, 3 and 6 overwrite all three values.
    struct Case {
        uint32_t mode;
        float a0, a1, a2;
    } cases[] = {{1, 1, 0, 0}, {3, 1, 0.01f, 0}, {6, 1, 1, 0}, {0, 7, 8, 9}, {7, 7, 8, 9}};
    for (const auto& c : cases) {
        LightDescStruct_TYP d;
        FillLightDescDefaults(d);
        d.attenuationMode = c.mode;
        d.light.Attenuation0 = 7;
        d.light.Attenuation1 = 8;
        d.light.Attenuation2 = 9;
        ApplyAttenuationMode(d);
        EXPECT_EQ(d.light.Attenuation0, c.a0) << c.mode;
        EXPECT_EQ(d.light.Attenuation1, c.a1) << c.mode;
        EXPECT_EQ(d.light.Attenuation2, c.a2) << c.mode;
    }
}

TEST(LightDesc, ParsesAFullChunk) {
    auto c = MakeChunk(153);
    LightDescStruct_TYP d;
    uint32_t used = 0;
    ASSERT_TRUE(ParseLightChunk(c.data(), c.size(), d, &used));
    EXPECT_EQ(used, 153u);
    EXPECT_EQ(d.light.Type, 2u);
    EXPECT_EQ(d.light.Diffuse.r, 0.25f);
    EXPECT_EQ(d.light.Position[1], 2.0f);
    EXPECT_EQ(d.light.Direction[2], 2.0f);
    EXPECT_EQ(d.light.Range, 75.0f);
    EXPECT_EQ(d.flareUsesSpecular, 0);
    EXPECT_EQ(d.spotFalloffDimsFlare, 1);
    EXPECT_EQ(d.attenuationMode, 3u);
    // The glow type is stored at 120, ahead of the flare type at 124; the values 2 and 4 differ so
    // that a swap of the two is noticed.
    EXPECT_EQ(d.glowType, 2u);
    EXPECT_EQ(d.flareType, 4u);
    EXPECT_EQ(d.glowSize, 2.5f);
    EXPECT_EQ(d.shadowWeight, 0.75f);
    EXPECT_EQ(d.flareIntensity, 0.5f);
    EXPECT_EQ(d.glowIntensity, 0.3f);
    // The byte at 148 means "no shadow", so its 1 turns into castsShadows 0.
    EXPECT_EQ(d.castsShadows, 0u);
    // The chunk stores softness, the description hardness: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(d.shadowHardness, 0.75f);
}

TEST(LightDesc, ChunkSizes) {
    LightDescStruct_TYP d;
    uint32_t used = 99;
    // A size word above 153 reads the 153-byte record and reports the word.
    auto big = MakeChunk(400);
    // Accepted although only 153 bytes stand behind a size word of 400.
    ASSERT_TRUE(ParseLightChunk(big.data(), big.size(), d, &used));
    EXPECT_EQ(used, 400u);
    EXPECT_EQ(d.light.Range, 75.0f);
    // A short record (an older chunk) leaves the rest zero: no shadow byte 0 casts shadows, softness 0.
    auto small = MakeChunk(116);
    // The buffer still holds nonzero settings past byte 116, and d still holds those of the
    // previous parse. Mode 0 below therefore shows that neither the bytes beyond the record nor
    // the old values are used; the glow intensity reads as zero and becomes 0.5.
    ASSERT_TRUE(ParseLightChunk(small.data(), 116, d, &used));
    EXPECT_EQ(used, 116u);
    EXPECT_EQ(d.light.Range, 75.0f);
    EXPECT_EQ(d.attenuationMode, 0u);
    EXPECT_EQ(d.glowIntensity, 0.5f);
    EXPECT_EQ(d.castsShadows, 1u);
    EXPECT_EQ(d.shadowHardness, 1.0f);
    // Fewer bytes than the size word promises, a wrong magic, or no size word: refused.
    struct Bad {
        std::vector<uint8_t> bytes;
        // What the parser is told, while the vectors keep all 153 bytes: 152 is one short of its
        // word, 7 cuts into the size word at 4 to 7, and 100 is below 120.
        size_t size;
    } bad[] = {{MakeChunk(153), 152}, {MakeChunk(153), 7}, {MakeChunk(120), 100}};
    bad[1].bytes[0] = 'Z';
    std::vector<uint8_t> wrong = MakeChunk(153);
    wrong[3] = 'X';
    for (const auto& b : bad) {
        // Set back to 99 so that the 0 below proves a refused chunk clears the count.
        used = 99;
        EXPECT_FALSE(ParseLightChunk(b.bytes.data(), b.size, d, &used)) << b.size;
        EXPECT_EQ(used, 0u);
    }
    EXPECT_FALSE(ParseLightChunk(wrong.data(), wrong.size(), d, &used));
    EXPECT_FALSE(ParseLightChunk(nullptr, 153, d, &used));
}

TEST(LightDesc, LightMatrixGivesBackPositionAndDirection) {
    // Lengths other than 1 are deliberate, since only the unit direction comes back: (1, 2, -2)
    // has length 3 and returns as (1/3, 2/3, -2/3). The vertical (0, -3, 0) covers a direction
    // parallel to the y axis.
    const float dirs[][3] = {{1, 0, 0}, {0, 0, 2}, {0, -3, 0}, {1, 2, -2}, {-0.5f, 0, 0.5f}};
    const float p[3] = {4, -5, 6};
    for (const auto& d : dirs) {
        float m[16], pos[3], dir[3];
        BuildLightMatrix(p, d, m);
        LightPositionDirection(m, pos, dir);
        float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(pos[i], p[i], 1e-5);
            EXPECT_NEAR(dir[i], d[i] / len, 1e-5);
        }
    }
    // A chunk's zero direction keeps the position and gives a zero direction, not NaN.
    const float zero[3] = {0, 0, 0};
    float m[16], pos[3], dir[3];
    BuildLightMatrix(p, zero, m);
    LightPositionDirection(m, pos, dir);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pos[i], p[i], 1e-5);
        EXPECT_EQ(dir[i], 0.0f);
    }
}
