/*
 * Checks four helpers on data built in memory, so no container file is read here. Two of them take
 * the instance lists of all parts: one gives the length an object vector needs, the other picks a
 * light set that no instance names. The other two cut raw chunk bytes into reflection records and
 * texture fields, and must stop at the end of those bytes. The tests run tables of named cases,
 * except the one for reflection records, which builds a single chunk and shortens it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "formats/y3d/y3d_handout.h"
#include "tests/support/y3d_writer/y3d_writer.h"

using namespace vi::y3d;
using vi::y3d::test::Bytes;
using vi::y3d::test::ByteSink;

namespace {

// Light set 0 names no set, so a test that only cares about object indices can leave it out.
Y3DInstanceData Rec(uint32_t object, uint32_t lightSet = 0) {
    Y3DInstanceData r;
    r.object_index = object;
    r.light_set = lightSet;
    return r;
}

} // namespace

TEST(Y3DHandout, ObjectVectorIsSizedByTheLargestIndexWithinTheBound) {
    struct Case {
        const char* name;
        std::vector<std::vector<Y3DInstanceData>> parts;
        size_t size;
    };
    // The size is the largest accepted index plus one, and at least 1. Indices 2, 1 and 9 give 10.
    // For 0xFFFFFFFF the plus one would wrap to 0 in 32 bits, so that index is passed over and
    // index 3 decides: 4.
    const Case cases[] = {
        {"no parts", {}, 1},
        {"parts without instances", {{}, {}}, 1},
        {"indices 0 and 5", {{Rec(0)}, {Rec(5)}}, 6},
        {"largest index in a later part", {{Rec(2), Rec(1)}, {}, {Rec(9)}}, 10},
        {"index at the bound", {{Rec(kMaxObjectIndex)}}, size_t{kMaxObjectIndex} + 1},
        {"index near 2^32 is skipped, not wrapped", {{Rec(0xFFFFFFFF), Rec(3)}}, 4},
        {"only indices beyond the bound", {{Rec(kMaxObjectIndex + 1)}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::span<const Y3DInstanceData>> lists(c.parts.begin(), c.parts.end());
        EXPECT_EQ(ObjectVectorSize(lists), c.size);
    }
}

TEST(Y3DHandout, SceneLightsAreTheFirstSetNoInstanceNames) {
    struct Case {
        const char* name;
        std::vector<Y3DInstanceData> instances;
        size_t sets;
        std::optional<size_t> chosen;
    };
    // Instances count sets from 1, while the result is an index from 0. With sets 1 and 3 of 3
    // named, number 2 is free and the result is 1.
    const Case cases[] = {
        {"no sets", {Rec(0, 1)}, 0, std::nullopt},
        {"sets 1 and 3 named", {Rec(0, 1), Rec(1, 3)}, 3, 1},
        {"every set named", {Rec(0, 1), Rec(1, 2), Rec(2, 3)}, 3, std::nullopt},
        {"number 0 and numbers beyond the list name nothing",
         {Rec(0, 0), Rec(1, 7), Rec(2, 0xFFFFFFFF)},
         2,
         0},
        {"first set named, second free", {Rec(0, 1)}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::span<const Y3DInstanceData> lists[] = {c.instances};
        EXPECT_EQ(UnnamedLightSet(lists, c.sets), c.chosen);
    }
}

TEST(Y3DHandout, ReflectionRecordsStopAtSubsetsAndAtTheChunksEnd) {
    // A record takes 4 + 8 * 4 + 2 = 38 bytes with no padding. Record 1 holds the floats 10 to 17,
    // four for each plane.
    ByteSink s;
    for (uint32_t k = 0; k < 3; ++k) {
        s.u32(0x2000 + k);
        for (int i = 0; i < 8; ++i)
            s.f32(float(k * 10 + i));
        s.u8(uint8_t(k & 1)).u8(1);
    }
    const Bytes chunk = s.take();
    // More records than subsets: the extra ones are not read.
    std::vector<ReflectionRecord> two = ReflectionRecords(chunk, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].class_word, 0x2001u);
    EXPECT_EQ(two[1].plane[0], 10.0f);
    EXPECT_EQ(two[1].mirror_plane[3], 17.0f);
    EXPECT_EQ(two[1].planar, 1);
    EXPECT_EQ(two[1].mirror, 1);
    // Fewer records than subsets, the last one cut: only whole records.
    const Bytes cut(chunk.begin(), chunk.end() - 1);
    // 113 bytes hold two records of 38 and a rest of 37, which is dropped.
    EXPECT_EQ(ReflectionRecords(cut, 10).size(), 2u);
    EXPECT_TRUE(ReflectionRecords({}, 4).empty());
}

TEST(Y3DHandout, TextureChunkFieldsStayInsideThePayload) {
    struct Case {
        const char* name;
        Bytes payload;
        bool flags_word;
        std::optional<std::string> name_out;
        uint32_t flags;
        size_t image;
    };
    const Bytes image = {1, 2, 3, 4, 5};
    // K counts the whole name field with its zero, and the image starts after K bytes, not after
    // the first zero. "ab", its zero and three more zeros fill K = 6. With K = 3 and "abc" the
    // zero lies just outside the field, so the chunk is refused.
    const Case cases[] = {
        {"kind 4", vi::y3d::test::TexturePayload("a.bmp", image), false, "a.bmp", 0, 5},
        {"kind 6 with flag", vi::y3d::test::TexturePayloadFlags(3, "b.png", image), true, "b.png", 3, 5},
        {"name shorter than K", ByteSink().u32(6).cstr("ab").zeros(3).bytes(image).take(), false, "ab", 0, 5},
        {"no image", ByteSink().u32(2).cstr("x").take(), false, "x", 0, 0},
        {"empty name", ByteSink().u32(1).u8(0).bytes(image).take(), false, "", 0, 5},
        {"K past the payload", ByteSink().u32(0xFFFFFFFF).cstr("abc").take(), false, std::nullopt, 0, 0},
        {"no zero within K", ByteSink().u32(3).bytes("abc", 3).u8(0).take(), false, std::nullopt, 0, 0},
        {"kind 6 cut in its flags word", Bytes{1, 0}, true, std::nullopt, 0, 0},
        {"empty payload", {}, false, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Y3DTextureData> tex = ParseTextureChunk(c.payload, c.flags_word);
        // Stops the test on a mismatch, so name_out has a value wherever tex does below.
        ASSERT_EQ(tex.has_value(), c.name_out.has_value());
        if (!tex)
            continue;
        EXPECT_EQ(tex->name, *c.name_out);
        EXPECT_EQ(tex->flags, c.flags);
        EXPECT_EQ(tex->image.size(), c.image);
        EXPECT_EQ(tex->kind, c.flags_word ? 6u : 4u);
    }
}
