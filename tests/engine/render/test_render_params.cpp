/*
 * Checks the helpers that interpret render parameters: how a mode word is normalized and
 * classified, and which values apply when optional fields of the parameter block are null or out
 * of range.
 */
#include <gtest/gtest.h>

#include "engine/render/render_params.h"

using namespace ZTX;

TEST(RenderParams, ModeWord) {
    struct {
        uint32_t word;
        uint32_t normalized;
        bool lit, line, reflections;
    } const cases[] = {
        {0, 0, true, false, false},
        {0x20000, 0x20000, true, false, true},
        {0x5 | 0x20000, 0x20005, true, false, true},
        {0x100 | 0x20000, 0x100, false, true, true}, // processed before the line mode drops the flag
        {0x102 | 0x20000, 0x102, false, true, false},
        {0x103 | 0x40000, 0x103, false, true, false},
        {8, 8, false, false, false},
        {6 | 0x10000, 0x10006, false, false, false},
    };
    for (const auto& c : cases) {
        // All four helpers receive the word as given, not its normalized form. That is how 0x20100
        // can report reflections although 0x20000 is gone from its normalized 0x100.
        EXPECT_EQ(NormalizeModeWord(c.word), c.normalized) << std::hex << c.word;
        EXPECT_EQ(IsLitMode(c.word), c.lit) << std::hex << c.word;
        EXPECT_EQ(IsLineMode(c.word), c.line) << std::hex << c.word;
        EXPECT_EQ(ReflectionsProcessed(c.word), c.reflections) << std::hex << c.word;
    }
}

TEST(RenderParams, DefaultsOfTheBlock) {
    RenderParamsStruct_TYP p{};
    EXPECT_EQ(LightFactor(p), 1.0f);
    float factor = 0.81f;
    p.lightFactor = &factor;
    EXPECT_EQ(LightFactor(p), 0.81f);

    EXPECT_EQ(ExtraClipPlaneCount(p), 0u);
    p.extraClipPlaneCount = 3; // without planes nothing counts
    EXPECT_EQ(ExtraClipPlaneCount(p), 0u);
    float planes[4] = {};
    p.extraClipPlanes = planes;
    p.extraClipPlaneCount = 0;
    // Once planes are present, a count of 0 means one plane, which is why four floats are enough
    // here.
    EXPECT_EQ(ExtraClipPlaneCount(p), 1u);
    p.extraClipPlaneCount = 0xFFFFFFFF; // every plane index keeps a bit of the enable mask
    EXPECT_EQ(ExtraClipPlaneCount(p), kMaxExtraClipPlanes);
}
