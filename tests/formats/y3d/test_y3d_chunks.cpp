// Every chunk kind written and read back, and the part-list rules of the walk.
#include <gtest/gtest.h>

#include "tests/formats/y3d/y3d_test_util.h"

namespace vi::y3d::test {
namespace {

// Writes chunks of each kind into a container, reads it and compares the resulting state. The part
// list follows two rules that many tests here trace: kind 1 appends a part, while kinds 5 and 8
// fill the part at a counter and then advance it, adding a part if none is there. Other chunks
// name a part by index or add to lists of their own, so the order of chunks in a file decides the
// result. The two geometry blobs differ so that a test can tell which chunk filled a part.
const Bytes kMeshA = {'Z', 'T', 'G', 'E', 1, 2, 3};
const Bytes kMeshB = {'Z', 'T', 'G', 'Y', 9};

// The light set is passed separately because a record without that word reads as 0, whatever the
// instance given to the writer held.
void ExpectInstance(const Y3DInstanceData& got, const Instance& want, uint32_t lightSet) {
    EXPECT_EQ(got.object_index, want.object_index);
    EXPECT_EQ(got.material_library, want.material_library);
    EXPECT_EQ(got.light_set, lightSet);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(got.world[i], want.world[i]) << "matrix element " << i;
}

TEST(Y3DChunks, PartsOfKinds1And5And8) {
    Instance a = Placed(2, 1.5f, -2.0f, 3.25f, 1, 0);
    a.world[1] = 0.5f;
    const Instance b = Placed(0, 4, 5, 6, 2, 0);
    const Instance c = Placed(7, 0, 0, 0, 0, 2);
    const Bytes file =
        FileOfChunks(Chunks({Chunk(1, PartKind1(kMeshA, {a, b})), Chunk(5, PartKind5(kMeshB, {b})),
                             Chunk(8, PartKind8(kMeshA, {c, a}, 76))}));
    Y3DContainerState st = ReadOk(file);
    ASSERT_EQ(st.parts.size(), 2u);
    // kind 5 fills part 0 (the counter) although kind 1 appended it; kind 8 takes part 1.
    EXPECT_EQ(st.parts[0].geometry, kMeshB);
    // Geometry is replaced but instances add up: two from kind 1 and one from kind 5.
    ASSERT_EQ(st.parts[0].instances.size(), 3u);
    ExpectInstance(st.parts[0].instances[0], a, 0);
    ExpectInstance(st.parts[0].instances[1], b, 0);
    ExpectInstance(st.parts[0].instances[2], b, 0);
    EXPECT_EQ(st.parts[1].geometry, kMeshA);
    ASSERT_EQ(st.parts[1].instances.size(), 2u);
    ExpectInstance(st.parts[1].instances[0], c, 2);
    ExpectInstance(st.parts[1].instances[1], a, a.light_set);
    // Kinds 5 and 8 advanced the counter once each; kind 1 left it alone.
    EXPECT_EQ(st.part_counter, 2u);
}

TEST(Y3DChunks, CounterAndAppendInterplay) {
    // The first kind 5 creates part 0 and moves the counter to 1. Kind 1 then appends part 1, and
    // the second kind 5 fills that same part instead of adding a third.
    const Bytes file = FileOfChunks(Chunks({Chunk(5, PartKind5(kMeshA, {})), Chunk(1, PartKind1(kMeshB, {})),
                                            Chunk(5, PartKind5(kMeshB, {Placed(3, 0, 0, 0)}))}));
    Y3DContainerState st = ReadOk(file);
    ASSERT_EQ(st.parts.size(), 2u);
    EXPECT_EQ(st.parts[0].geometry, kMeshA);
    EXPECT_EQ(st.parts[1].geometry, kMeshB);
    ASSERT_EQ(st.parts[1].instances.size(), 1u);
    EXPECT_EQ(st.parts[1].instances[0].object_index, 3u);
}

TEST(Y3DChunks, ExtraChunksGrowThePartListInFileOrder) {
    const Bytes file = FileOfChunks(
        Chunks({Chunk(7, ExtraChunksPayload({{273, 3, {1, 2, 3}}, {274, 3, {}}, {65538, 0, {9}}})),
                Chunk(1, PartKind1(kMeshA, {}))}));
    Y3DContainerState st = ReadOk(file);
    // Naming part index 3 grows the list to four parts, so the kind 1 chunk after it appends at
    // index 4. With the two chunks swapped, the geometry would be in part 0.
    ASSERT_EQ(st.parts.size(), 5u);
    EXPECT_EQ(st.parts[4].geometry, kMeshA);
    // Records for the same part keep their file order, and one with no data is still kept.
    ASSERT_EQ(st.parts[3].pending_chunks.size(), 2u);
    EXPECT_EQ(st.parts[3].pending_chunks[0].id, 273u);
    EXPECT_EQ(st.parts[3].pending_chunks[0].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(st.parts[3].pending_chunks[1].id, 274u);
    EXPECT_TRUE(st.parts[3].pending_chunks[1].data.empty());
    ASSERT_EQ(st.parts[0].pending_chunks.size(), 1u);
    EXPECT_EQ(st.parts[0].pending_chunks[0].id, 65538u);
    EXPECT_TRUE(st.parts[1].pending_chunks.empty());
}

TEST(Y3DChunks, ExtraChunkRecordHeaderThatDoesNotFitEndsTheChunk) {
    // A sound record for part 0 comes first. A record header is three words, 12 bytes, so the 11
    // bytes added below fall one short.
    Bytes payload = ExtraChunksPayload({{273, 0, {5}}});
    // 11 bytes: id 273 and length 0 would fit, the part index does not, so there is no record header.
    payload.insert(payload.end(), {0x11, 1, 0, 0, 0, 0, 0, 0, 9, 9, 9});
    Y3DContainerState st = ReadOk(FileOfChunks(Chunk(7, payload)));
    ASSERT_EQ(st.parts.size(), 1u);
    // The incomplete record adds nothing, and the one before it survives.
    EXPECT_EQ(st.parts[0].pending_chunks.size(), 1u);
}

TEST(Y3DChunks, RecordSizeOfKind8) {
    // R only says whether the light-set word is there: records are 72 or 76 bytes whatever R says beyond.
    const Instance a = Placed(1, 1, 2, 3, 1, 1);
    const Instance b = Placed(2, 4, 5, 6, 2, 2);
    // Each row gives R, the record size it must lead to and the light sets expected. Of the values
    // used, 0 and 72 mean no light-set word and those above 72 mean one; 0xFFFFFFFF has to count
    // as large, not as -1.
    struct Case {
        uint32_t r;
        size_t record_bytes;
        uint32_t light_a, light_b;
    } cases[] = {{72, 72, 0, 0},  {76, 76, 1, 2},         {74, 76, 1, 2},
                 {100, 76, 1, 2}, {0xFFFFFFFF, 76, 1, 2}, {0, 72, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        const Bytes payload = PartKind8(kMeshA, {a, b}, c.r);
        // Checks the writer's own layout before the reader is judged by it. For R = 100 that is 12
        // + 2 * 76 + 7 = 171 bytes, for R = 72 it is 163.
        ASSERT_EQ(payload.size(), 12 + 2 * c.record_bytes + kMeshA.size());
        const Bytes file = FileOfChunks(Chunks({Chunk(8, payload), Chunk(5, PartKind5(kMeshB, {b}))}));
        Y3DContainerState st = ReadOk(file);
        ASSERT_EQ(st.parts.size(), 2u);
        ASSERT_EQ(st.parts[0].instances.size(), 2u);
        ExpectInstance(st.parts[0].instances[0], a, c.light_a);
        ExpectInstance(st.parts[0].instances[1], b, c.light_b);
        EXPECT_EQ(st.parts[0].geometry, kMeshA);
        EXPECT_EQ(st.parts[1].geometry, kMeshB); // the later part is read too
    }
}

TEST(Y3DChunks, Kind8RecordsBuiltByHandWithALargeRecordSize) {
    // R = 100 with two 76-byte records, laid out without the writer's part helpers.
    ByteSink s;
    // The words are geometry length, record count and R. Geometry follows the records, so its
    // start depends on the record size: 12 + 2 * 76 = 164 here, whereas steps of 100 would look
    // for it at 212.
    s.u32(static_cast<uint32_t>(kMeshA.size())).u32(2).u32(100);
    for (uint32_t i = 0; i < 2; ++i) {
        // Two words, sixteen floats and the light-set word make 8 + 64 + 4 = 76 bytes.
        s.u32(10 + i).u32(1);
        for (int k = 0; k < 16; ++k)
            s.f32(static_cast<float>(k + 100 * i));
        s.u32(i + 1);
    }
    s.bytes(kMeshA);
    Y3DContainerState st = ReadOk(FileOfChunks(Chunk(8, s.take())));
    ASSERT_EQ(st.parts.size(), 1u);
    ASSERT_EQ(st.parts[0].instances.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const Y3DInstanceData& got = st.parts[0].instances[i];
        EXPECT_EQ(got.object_index, 10 + i);
        EXPECT_EQ(got.material_library, 1u);
        EXPECT_EQ(got.light_set, i + 1);
        // The last matrix element is 15 in the first record and 115 in the second, so a record
        // read from a shifted position would show.
        EXPECT_EQ(got.world[15], static_cast<float>(15 + 100 * i));
    }
    EXPECT_EQ(st.parts[0].geometry, kMeshA);
}

TEST(Y3DChunks, CountBeyondTheRecordsPresentAddsZeroRecords) {
    const Instance a = Placed(4, 1, 2, 3, 1);
    // The count says four records while two are written.
    Bytes payload = PartKind1Counted(kMeshA, 4, {a, a});
    payload.resize(payload.size() + 10, 0xEE); // third record: object index and half the library word
    payload[payload.size() - 10] = 9;
    // Six bytes of the third record remain: 09 EE EE EE, which is 0xEEEEEE09 with the low byte
    // first, and two bytes of the library word.
    payload.resize(payload.size() - 4);
    Y3DContainerState st = ReadOk(FileOfChunks(Chunk(1, payload)));
    ASSERT_EQ(st.parts.size(), 1u);
    ASSERT_EQ(st.parts[0].instances.size(), 4u);
    ExpectInstance(st.parts[0].instances[1], a, 0);
    EXPECT_EQ(st.parts[0].instances[2].object_index, 0xEEEEEE09u);
    // Half a word is not used: the field stays 0 and does not become 0xEEEE.
    EXPECT_EQ(st.parts[0].instances[2].material_library, 0u);
    // No byte of the fourth record exists, yet the count is honoured with a record of zeros, its
    // matrix included.
    ExpectInstance(st.parts[0].instances[3], Instance{0, 0, {}, 0}, 0);
}

// Walks the string table inside the blob and copies each view into a string of its own, so the
// result does not depend on the library staying alive.
std::vector<std::string> StringsOf(const Y3DMaterialLibData& lib) {
    std::vector<std::string> out;
    ZTX::LibraryStringWalk walk(lib.blob, lib.strings);
    std::string_view s;
    while (walk.next(s))
        out.emplace_back(s);
    return out;
}

TEST(Y3DChunks, MaterialLibrariesKeepBlobAndStrings) {
    const Bytes lib1 = MaterialLibrary({0, 0xFFFFFFFF}, {MaterialRecipe{}}, {"holz.bmp", "", "stein"});
    // The tag differs from ZTMA in its first letter. Such a blob is kept as it is and holds its
    // place in the list, but no strings are looked for in it.
    const Bytes notALib = {'X', 'T', 'M', 'A', 1};
    Y3DContainerState st = ReadOk(FileOfChunks(Chunks({Chunk(2, lib1), Chunk(2, notALib)})));
    ASSERT_EQ(st.material_libraries.size(), 2u);
    EXPECT_EQ(st.material_libraries[0].blob, lib1);
    EXPECT_EQ(StringsOf(st.material_libraries[0]), (std::vector<std::string>{"holz.bmp", "", "stein"}));
    EXPECT_EQ(st.material_libraries[1].blob, notALib);
    EXPECT_EQ(st.material_libraries[1].strings.count, 0u);
}

TEST(Y3DChunks, MaterialLibraryKeepsItsWholeStrings) {
    struct Case {
        const char* name;
        Bytes lib;
        std::vector<std::string> strings;
    };
    // A library header is 28 bytes: the tag and six words, with the string count at byte 20 and
    // the table size at byte 24. The counts are small and stored low byte first, so changing one
    // byte is enough.
    Bytes claimsMore = MaterialLibrary({}, {}, {"ab", "cd"});
    claimsMore[20] = 5; // five strings claimed, two present
    Bytes tablePast = MaterialLibrary({}, {}, {"ab", "cd"});
    tablePast[24] = 200; // table size past the blob: the strings in the bytes that are there
    Bytes unterminated = MaterialLibrary({}, {}, {"ab", "cd"});
    // Overwrites the zero that ended "cd". The string then has no end, so it is dropped whole, and
    // "ab" stays.
    unterminated.back() = 'x';
    const Case cases[] = {{"count beyond the strings", claimsMore, {"ab", "cd"}},
                          {"table past the blob", tablePast, {"ab", "cd"}},
                          {"last string unterminated", unterminated, {"ab"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Y3DReadReport report;
        Y3DContainerState st = ReadOk(FileOfChunks(Chunk(2, c.lib)), &report);
        ASSERT_EQ(st.material_libraries.size(), 1u);
        EXPECT_EQ(StringsOf(st.material_libraries[0]), c.strings);
        EXPECT_TRUE(HasNotice(report, NoticeCode::material_library_damaged));
    }
}

TEST(Y3DChunks, StringCountOfFourBillionKeepsNoCopies) {
    // A table of zero bytes with N = 0xFFFFFFFF filling a compressed block of the smallest bound: every zero
    // byte is an empty string. The library keeps where the table is and how many strings it holds.
    constexpr size_t kTable = limits::kExpansionFloor - kChunkHeaderSize - 28;
    ByteSink lib;
    // The tag and six words fill the 28 bytes that kTable leaves room for. The count claims
    // 0xFFFFFFFF strings, far more than the table has bytes.
    lib.bytes("ZTMA", 4).u32(1).u32(0).u32(0).u32(0).u32(0xFFFFFFFF).u32(static_cast<uint32_t>(kTable));
    lib.zeros(kTable);
    const Bytes payload = lib.take();
    const Bytes chunk = Chunk(2, payload);
    Y3DReadReport report;
    Y3DContainerState st = ReadOk(File({Bzip2Block(chunk), EndBlock()}), &report);
    ASSERT_EQ(report.blocks.size(), 2u);
    // The block must have been walked; if it were refused for its size, there would be no library
    // to check.
    ASSERT_EQ(report.blocks[0].outcome, BlockOutcome::walked);
    ASSERT_EQ(st.material_libraries.size(), 1u);
    const Y3DMaterialLibData& got = st.material_libraries[0];
    EXPECT_EQ(got.blob.size(), payload.size());
    EXPECT_EQ(got.strings.offset, 28u);
    EXPECT_EQ(got.strings.size, kTable);
    // The count is what the table really holds, one empty string for each zero byte, and not the
    // number claimed.
    EXPECT_EQ(got.strings.count, kTable);
    EXPECT_TRUE(HasNotice(report, NoticeCode::material_library_damaged));
    // The reader indexes only the strings a record can name.
    ZTX::MaterialLibraryReader reader;
    ASSERT_EQ(reader.open(got.blob), ZTX::kMatOk);
    EXPECT_EQ(reader.indexed_strings(), ZTX::kIndexableStrings);
    EXPECT_TRUE(reader.has(ZTX::LibraryFault::strings_missing));
}

// A binding is decided when its chunk is met. The first animation names part 0 before that part
// exists and is not kept for later, part 1 has no geometry, and part 5 does not exist: three
// notices. The second animation for part 0 binds.
TEST(Y3DChunks, AnimationBindsToAPartWithGeometry) {
    const Bytes anim = MinimalAnimation();
    const Bytes file = FileOfChunks(
        Chunks({Chunk(3, AnimationPayload(0, anim)), // no part yet
                Chunk(1, PartKind1(kMeshA, {})), Chunk(1, PartKind1({}, {})),
                Chunk(3, AnimationPayload(0, anim)), Chunk(3, AnimationPayload(1, anim)), // no geometry
                Chunk(3, AnimationPayload(5, anim))}));
    Y3DReadReport report;
    Y3DContainerState st = ReadOk(file, &report);
    ASSERT_EQ(st.parts.size(), 2u);
    EXPECT_EQ(st.parts[0].animation, anim);
    EXPECT_TRUE(st.parts[1].animation.empty());
    size_t missing = 0;
    for (const Y3DNotice& n : report.notices)
        missing += n.code == NoticeCode::animation_part_missing;
    EXPECT_EQ(missing, 3u);
}

// The two kind 1 chunks append parts 0 and 1 without moving the counter, so the two kind 5 chunks
// go back to them in order. Part 0 gets new geometry, and its animation, made for the old one,
// goes. The empty geometry for part 1 changes neither its mesh nor its animation.
TEST(Y3DChunks, NewGeometryDropsTheAnimationAndEmptyGeometryKeepsIt) {
    const Bytes anim = MinimalAnimation();
    const Bytes file =
        FileOfChunks(Chunks({Chunk(1, PartKind1(kMeshA, {})), Chunk(1, PartKind1(kMeshA, {})),
                             Chunk(3, AnimationPayload(0, anim)), Chunk(3, AnimationPayload(1, anim)),
                             Chunk(5, PartKind5(kMeshB, {})), Chunk(5, PartKind5({}, {}))}));
    Y3DContainerState st = ReadOk(file);
    ASSERT_EQ(st.parts.size(), 2u);
    EXPECT_EQ(st.parts[0].geometry, kMeshB);
    EXPECT_TRUE(st.parts[0].animation.empty());
    EXPECT_EQ(st.parts[1].geometry, kMeshA);
    EXPECT_EQ(st.parts[1].animation, anim);
}

TEST(Y3DChunks, ASecondReadAddsAndTheCounterGoesOn) {
    Y3DContainerState st = ReadOk(FileOfChunks(Chunks({Chunk(5, PartKind5(kMeshA, {})), Chunk(2, {1})})));
    AcceptedList accepted;
    // Reads into the same state, which is why ReadContainer is called here: ReadOk returns a state
    // of its own.
    ASSERT_EQ(
        ReadContainer(FileOfChunks(Chunks({Chunk(5, PartKind5(kMeshB, {})), Chunk(2, {2})})), accepted, st),
        HeaderFault::none);
    ASSERT_EQ(st.parts.size(), 2u);
    EXPECT_EQ(st.parts[0].geometry, kMeshA);
    EXPECT_EQ(st.parts[1].geometry, kMeshB);
    // The first read left the counter at 1. Had it started again at 0, the second kind 5 chunk
    // would have overwritten part 0.
    EXPECT_EQ(st.part_counter, 2u);
    EXPECT_EQ(st.material_libraries.size(), 2u);
}

TEST(Y3DChunks, Textures) {
    const Bytes bmp = SolidBmp(255, 0, 0);
    Bytes oddName = TexturePayload("a", {7});
    oddName[0] = 4; // K = 4: "a\0" then two bytes of name field skipped
    // Position 6 is just past the 4-byte length word and "a" with its zero. The name ends at its
    // zero, but the image starts after all K bytes, so the padding must not show up in either.
    oddName.insert(oddName.begin() + 6, {'q', 'q'});
    const Bytes file =
        FileOfChunks(Chunks({Chunk(4, TexturePayload("rot.bmp", bmp)),
                             Chunk(6, TexturePayloadFlags(3, "spiegel.bmp", {})), Chunk(4, oddName)}));
    Y3DContainerState st = ReadOk(file);
    ASSERT_EQ(st.textures.size(), 3u);
    EXPECT_EQ(st.textures[0].kind, 4u);
    EXPECT_EQ(st.textures[0].name, "rot.bmp");
    // Kind 4 has no flags field, so 0 is what a texture of that kind reports; kind 6 carries its
    // own value.
    EXPECT_EQ(st.textures[0].flags, 0u);
    EXPECT_EQ(st.textures[0].image, bmp);
    EXPECT_EQ(st.textures[1].kind, 6u);
    EXPECT_EQ(st.textures[1].flags, 3u);
    EXPECT_EQ(st.textures[1].name, "spiegel.bmp");
    EXPECT_TRUE(st.textures[1].image.empty());
    EXPECT_EQ(st.textures[2].name, "a");
    EXPECT_EQ(st.textures[2].image, (Bytes{7}));
}

TEST(Y3DChunks, LightSetsUseTheRecordLength) {
    const Bytes light = LightChunk(LightRecipe{});
    Bytes padded = light;
    padded.resize(200, 0xCC); // the record says 200 bytes; the light chunk itself is 153
    // Stepping by the light chunk's own 153 bytes would look for the second record inside the
    // padding. The empty chunk and the record without data test the smallest forms.
    const Bytes file = FileOfChunks(Chunks({Chunk(9, LightSetPayload({{0, padded}, {5, light}})),
                                            Chunk(9, {}), Chunk(9, LightSetPayload({{1, {}}}))}));
    Y3DContainerState st = ReadOk(file);
    ASSERT_EQ(st.light_sets.size(), 3u);
    ASSERT_EQ(st.light_sets[0].size(), 2u);
    EXPECT_EQ(st.light_sets[0][0].light_slot, 0u);
    // The padding is kept as part of the stored bytes, not trimmed to the light chunk's length.
    EXPECT_EQ(st.light_sets[0][0].chunk, padded);
    EXPECT_EQ(st.light_sets[0][1].light_slot, 5u);
    EXPECT_EQ(st.light_sets[0][1].chunk, light);
    // An empty chunk still adds a set, so the sets after it keep their position in the list.
    EXPECT_TRUE(st.light_sets[1].empty());
    ASSERT_EQ(st.light_sets[2].size(), 1u);
    EXPECT_TRUE(st.light_sets[2][0].chunk.empty());
}

TEST(Y3DChunks, SpecialFlagsReplaceAndEmpty) {
    // Nine bytes hold two whole words; the ninth byte is ignored. The result is 5 and 6 alone,
    // because a flags chunk replaces the list instead of adding to it.
    Bytes odd = SpecialFlagsPayload({5, 6});
    odd.push_back(1); // trailing partial word
    Y3DContainerState st =
        ReadOk(FileOfChunks(Chunks({Chunk(11, SpecialFlagsPayload({1, 2, 3})), Chunk(11, odd)})));
    EXPECT_EQ(st.special_flags, (std::vector<uint32_t>{5, 6}));
    // A chunk with no words is a replacement as well, and clears the list.
    st = ReadOk(FileOfChunks(Chunks({Chunk(11, SpecialFlagsPayload({1, 2, 3})), Chunk(11, {})})));
    EXPECT_TRUE(st.special_flags.empty());
}

// The flags chunk comes last to show that the walk goes on past kinds it does not use, up to the
// largest value a kind can have. The report still lists all five chunks, and skipping raises no
// notice.
TEST(Y3DChunks, SkippedKindsLeaveNoTrace) {
    Y3DReadReport report;
    Y3DContainerState st =
        ReadOk(FileOfChunks(Chunks({Chunk(0, {1, 2}), Chunk(10, {3}), Chunk(12, {}),
                                    Chunk(0xFFFFFFFF, {4, 5, 6, 7}), Chunk(11, SpecialFlagsPayload({9}))})),
               &report);
    EXPECT_TRUE(st.parts.empty());
    EXPECT_EQ(st.special_flags, (std::vector<uint32_t>{9}));
    ASSERT_EQ(report.blocks.size(), 2u);
    EXPECT_EQ(report.blocks[0].chunks.size(), 5u);
    EXPECT_TRUE(report.notices.empty());
}

} // namespace
} // namespace vi::y3d::test
