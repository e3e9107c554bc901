// The view window's chunk readers: viewpoints, background records and viewpoint names, and the special
// flags of the standard lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "viewer/scene_chunks.h"

namespace {

using namespace vi::viewer;
using Bytes = std::vector<uint8_t>;

// Builds chunks byte by byte in memory and hands them to the readers for viewpoints, viewpoint
// names and background records, then checks the texture name splitter and the light flags
// directly. Much of the input is cut short or carries odd counts, because the readers must stop at
// the end of the data. PutU32 writes in the machine's own byte order and does not grow the buffer,
// so at + 4 must lie within it.
void PutU32(Bytes& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

TEST(SceneChunks, ViewpointsAreWhole32ByteRecords) {
    Bytes chunk(64 + 31, 0);
    // Seven floats fill the first 28 of a record's 32 bytes: target, eye, then viewValue.
    const float first[7] = {1, 2, 3, 4, 5, 6, 0.5f};
    std::memcpy(chunk.data(), first, sizeof first);
    // Sizes around the record boundary: 95 bytes hold two records and 31 spare bytes, which are
    // ignored; 63 hold one and 31 none.
    for (size_t size : {size_t(95), size_t(64), size_t(63), size_t(31), size_t(0)}) {
        std::vector<Viewpoint> vps;
        EXPECT_EQ(AppendViewpoints({chunk.data(), size}, vps), size / 32) << size;
        ASSERT_EQ(vps.size(), size / 32);
        if (!vps.empty()) {
            EXPECT_EQ(vps[0].target[2], 3.0f);
            EXPECT_EQ(vps[0].eye[0], 4.0f);
            EXPECT_EQ(vps[0].viewValue, 0.5f);
        }
    }
}

TEST(SceneChunks, ViewpointNames) {
    struct Case {
        const char* what;
        Bytes chunk;
        std::vector<std::string> want;
    } cases[] = {
        {"two entries, the first with its zero",
         {9, 9, 'a', 'b', 'c', 1, 0, 9, 9, 'd', 'e', 1},
         {"abc", "de"}},
        {"no 0x01 in the rest", {9, 9, 'a', 'b', 'c', 1, 0, 9, 9, 'd', 'e'}, {"abc"}},
        {"a zero inside ends the name", {9, 9, 'a', 0, 'c', 1}, {"a"}},
        {"empty name", {9, 9, 1}, {""}},
        {"too short", {9, 9}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        AppendViewpointNames(c.chunk, names);
        EXPECT_EQ(names, c.want) << c.what;
    }
    // A limit stops the reading: a chunk of a million empty names makes only the names asked for.
    Bytes empties;
    for (int i = 0; i < (1 << 20); ++i)
        empties.insert(empties.end(), {9, 9, 1});
    std::vector<std::string> names;
    AppendViewpointNames(empties, names, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"", ""}));
}

// Names pair with the viewpoints of their own model: a model with viewpoints but no names does not take
// the next model's names.
TEST(SceneChunks, ViewpointNamesPairWithinEachModel) {
    const Bytes two(64, 0), one(32, 0);
    const Bytes names_ab = {9, 9, 'a', 1, 9, 9, 'b', 1},
                names_xyz = {9, 9, 'x', 1, 9, 9, 'y', 1, 9, 9, 'z', 1};
    std::vector<Viewpoint> viewpoints;
    std::vector<std::string> names;
    const ModelChunkBytes unnamed[] = {{273, two}};
    const ModelChunkBytes named[] = {{65538, names_ab}, {273, one}}; // names before the viewpoints
    const ModelChunkBytes extra[] = {{273, one}, {65538, names_xyz}};
    const ModelChunkBytes none[] = {{65538, names_ab}};
    for (std::span<const ModelChunkBytes> model :
         {std::span<const ModelChunkBytes>(unnamed), std::span<const ModelChunkBytes>(named),
          std::span<const ModelChunkBytes>(extra), std::span<const ModelChunkBytes>(none)})
        AppendModelViewpoints(model, viewpoints, names);
    EXPECT_EQ(viewpoints.size(), 4u);
    EXPECT_EQ(names, (std::vector<std::string>{"", "", "a", "x"}));
}

// size picks the form, 140 bytes or the older 136. It must be at least 72, since the count takes
// bytes 68 to 71.
Bytes BackgroundDesc(uint32_t mode, uint32_t count, size_t size = 140) {
    Bytes d(size, 0);
    PutU32(d, 0, mode);
    PutU32(d, 68, count);
    return d;
}

TEST(SceneChunks, BackgroundMarkedAndOlderForms) {
    // 200 bytes with the marker: 8 bytes, the 140-byte record, 52 bytes of names.
    Bytes marked = {'Z', 'X', 'B', 'G', 0, 0, 0, 0};
    Bytes desc = BackgroundDesc(3, 2);
    desc[136] = 0x11; // the last field, present in this form
    marked.insert(marked.end(), desc.begin(), desc.end());
    const std::string names = "sky.jpg\nground.jpg";
    marked.insert(marked.end(), names.begin(), names.end());
    // The names end at 8 + 140 + 18 = 166, so the 34 added zeros also terminate them.
    marked.resize(200, 0);
    BackgroundRecord rec;
    ASSERT_TRUE(ReadBackgroundChunk(marked, &rec));
    EXPECT_EQ(rec.Mode(), 3u);
    EXPECT_EQ(rec.TextureCount(), 2u);
    EXPECT_EQ(rec.desc[136], 0x11);
    EXPECT_EQ(rec.textureNames, (std::vector<std::string>{"sky.jpg", "ground.jpg"}));

    // The same bytes without the marker are the older layout: 136 bytes of description, names after.
    Bytes older = BackgroundDesc(4, 1, 136);
    const std::string one = "pano.png";
    older.insert(older.end(), one.begin(), one.end());
    older.push_back(0);
    // rec is reused on purpose: its byte 136 still holds 0x11 from the first read, so the check
    // for four zeros below proves that the older form clears the tail.
    ASSERT_TRUE(ReadBackgroundChunk(older, &rec));
    EXPECT_EQ(rec.Mode(), 4u);
    EXPECT_EQ(std::count(rec.desc.begin() + 136, rec.desc.end(), 0), 4);
    EXPECT_EQ(rec.textureNames, (std::vector<std::string>{"pano.png"}));
}

TEST(SceneChunks, BackgroundBoundsAreEnforced) {
    BackgroundRecord rec;
    EXPECT_FALSE(ReadBackgroundChunk(Bytes(135, 0), &rec)) << "shorter than the older description";
    Bytes unterminated = BackgroundDesc(3, 1, 136);
    unterminated.push_back('a');
    EXPECT_FALSE(ReadBackgroundChunk(unterminated, &rec)) << "names without their zero";
    EXPECT_TRUE(ReadBackgroundChunk(BackgroundDesc(1, 0, 136), &rec)) << "no textures, no names needed";
    EXPECT_TRUE(rec.textureNames.empty());

    // A huge count asks for no more slots than there are names.
    Bytes huge = BackgroundDesc(4, 0xFFFFFFFFu, 136);
    const std::string names = "a\nb";
    huge.insert(huge.end(), names.begin(), names.end());
    huge.push_back(0);
    ASSERT_TRUE(ReadBackgroundChunk(huge, &rec));
    EXPECT_EQ(rec.TextureCount(), 2u);
    EXPECT_EQ(rec.textureNames.size(), 2u);
    // A moderate count keeps its empty slots.
    Bytes four = BackgroundDesc(4, 4, 136);
    four.insert(four.end(), names.begin(), names.end());
    four.push_back(0);
    ASSERT_TRUE(ReadBackgroundChunk(four, &rec));
    EXPECT_EQ(rec.textureNames, (std::vector<std::string>{"a", "b", "", ""}));

    // A huge count over megabytes of names keeps no more slots than any background draws from.
    Bytes many = BackgroundDesc(5, 0xFFFFFFFFu, 136);
    for (int i = 0; i < (1 << 20); ++i) {
        many.push_back('a');
        many.push_back('\n');
    }
    many.push_back(0);
    ASSERT_TRUE(ReadBackgroundChunk(many, &rec));
    EXPECT_EQ(rec.TextureCount(), kMaxBackgroundSlots);
    ASSERT_EQ(rec.textureNames.size(), kMaxBackgroundSlots);
    EXPECT_EQ(rec.textureNames.back(), "a");
}

TEST(SceneChunks, TextureNameSplit) {
    using N = std::vector<std::string>;
    EXPECT_EQ(SplitBackgroundTextureNames("a\nb", 2), (N{"a", "b"}));
    EXPECT_EQ(SplitBackgroundTextureNames("\na\nb", 2), (N{"\na", "b"})); // a leading line feed stays
    EXPECT_EQ(SplitBackgroundTextureNames("a", 3), (N{"a", "", ""}));
    EXPECT_EQ(SplitBackgroundTextureNames("a\nb\nc", 1), (N{"a"}));
    EXPECT_EQ(SplitBackgroundTextureNames("", 1), (N{""}));
    // Megabytes of names split in one pass (each split once copied the rest of the text).
    std::string lines;
    for (int i = 0; i < (1 << 20); ++i)
        lines += "a\n";
    const N split = SplitBackgroundTextureNames(lines, (1u << 20) + 1);
    ASSERT_EQ(split.size(), (1u << 20) + 1);
    EXPECT_EQ(split.front(), "a");
    EXPECT_EQ(split.back(), "");
}

TEST(SceneChunks, StandardLightFlags) {
    // The second word switches the lights on and the third is their mask. 0x2D is binary 101101,
    // four of six lights, yet the count stays 6. With the switch at 0, or with the mask word
    // absent, the count is 0.
    const unsigned long on[3] = {0, 1, 0x2D}, off[3] = {0, 0, 0x3F}, shortFlags[2] = {0, 1};
    EXPECT_EQ(StandardLightsFromFlags(on, 3).count, 6u);
    EXPECT_EQ(StandardLightsFromFlags(on, 3).mask, 0x2Du);
    EXPECT_EQ(StandardLightsFromFlags(off, 3).count, 0u);
    EXPECT_EQ(StandardLightsFromFlags(shortFlags, 2).count, 0u);
    EXPECT_EQ(StandardLightsFromFlags(nullptr, 0).count, 0u);
}

} // namespace
