/*
 * Checks the small record holders of a model: ModelStringList and ModelChunkList, which take raw
 * data through Set and hand it back through Count and Data, and ApplySubsetReflection, which fills
 * a subset's plane fields. The list tests call Set repeatedly on one object, as replacing earlier
 * contents is part of what they check.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/result_codes.h"
#include "engine/scene/model/model_records.h"

using namespace ZTX;

TEST(ModelRecords, StringList) {
    ModelStringList list;
    const char two[] = "a\0bc\0\0zz";
    // The list ends at the empty string: 2 bytes for a, 3 for bc and 1 closing zero make 6, and
    // the zz behind it is ignored.
    list.Set(two, sizeof(two));
    EXPECT_EQ(list.Count(), 2u);
    ASSERT_EQ(list.ByteCount(), 6u);
    EXPECT_EQ(std::memcmp(list.Data(), "a\0bc\0\0", 6), 0);
    // Not closed within the limit: the complete strings stay, the list is closed.
    list.Set("abc\0defg", 6);
    EXPECT_EQ(list.Count(), 1u);
    // Six bytes reach only to "de", which has no end, so "abc" with its zero and the closing zero
    // remain: 5 bytes.
    EXPECT_EQ(list.ByteCount(), 5u);
    list.Set(nullptr, 100);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Data(), nullptr);
}

TEST(ModelRecords, ChunksReplaceByIdAndAppend) {
    ModelChunkList chunks;
    EXPECT_EQ(chunks.Data(), nullptr);
    char a[] = "one", b[] = "second", c[] = "x";
    ModelChunkStruct_TYP c1{273, a, 4}, c2{274, b, 7}, c3{273, c, 2};
    EXPECT_EQ(chunks.Set(&c1), kOk);
    EXPECT_EQ(chunks.Set(&c2), kOk);
    EXPECT_EQ(chunks.Set(&c3), kOk);
    ASSERT_EQ(chunks.Count(), 2u);
    // The third chunk has the id of the first and takes over its place, so the order stays that of
    // first insertion.
    EXPECT_EQ(chunks.Data()[0].size, 2u);
    EXPECT_STREQ(static_cast<const char*>(chunks.Data()[0].data), "x");
    EXPECT_NE(static_cast<void*>(chunks.Data()[0].data), static_cast<void*>(c));
    ModelChunkStruct_TYP broken{5, nullptr, 3};
    EXPECT_EQ(chunks.Set(&broken), kEInvalidArg);
    EXPECT_EQ(chunks.Set(nullptr), kEInvalidArg);
    EXPECT_EQ(chunks.Count(), 2u);

    // A file can store tens of thousands of chunks: each one is found by its id, not by a walk.
    ModelChunkList many;
    // One byte serves every call, so the values read at the end are right only if Set copies the
    // data.
    uint8_t byte = 0;
    for (uint32_t round = 0; round < 2; ++round)
        for (uint32_t id = 0; id < 65'536; ++id) {
            byte = uint8_t(round);
            ModelChunkStruct_TYP chunk{id * 7, &byte, 1};
            ASSERT_EQ(many.Set(&chunk), kOk);
        }
    ASSERT_EQ(many.Count(), 65'536u);
    EXPECT_EQ(many.Data()[12'345].id, 12'345u * 7);
    EXPECT_EQ(*static_cast<uint8_t*>(many.Data()[12'345].data), 1);
}

TEST(ModelRecords, SubsetReflection) {
    struct Case {
        float plane[4];
        float normal[3], tangent[3];
        uint8_t planar;
    } cases[] = {{{0, 0, 1, 5}, {0, 0, 1}, {1, 0, 0}, 1},
                 {{2, 0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1},
                 {{0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0}, 0}};
    for (const auto& c : cases) {
        SubsetStruct_TYP s = MakeEmptySubset();
        SubsetReflectionStruct_TYP r{};
        std::memcpy(r.plane, c.plane, sizeof(r.plane));
        std::memcpy(r.mirrorPlane, c.plane, sizeof(r.mirrorPlane));
        r.planar = 1;
        r.mirror = 1;
        ApplySubsetReflection(s, 7, &r);
        EXPECT_EQ(+s.materialClass, 7u);
        // planar in the table is the expected value for both flags. A plane without a direction,
        // the third case, clears them although the input sets both.
        EXPECT_EQ(+s.planar, +c.planar);
        EXPECT_EQ(+s.mirror, +c.planar);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(s.normal[i], c.normal[i]);
            EXPECT_FLOAT_EQ(s.tangent[i], c.tangent[i]);
        }
    }
    SubsetStruct_TYP s = MakeEmptySubset();
    ApplySubsetReflection(s, 3, nullptr);
    EXPECT_EQ(+s.materialClass, 3u);
    EXPECT_EQ(+s.planar, 0);
}
