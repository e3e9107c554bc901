// Hostile files: every case must end, read nothing outside the data and allocate only within bounds.
#include <gtest/gtest.h>

#include "tests/formats/y3d/y3d_test_util.h"

namespace vi::y3d::test {
namespace {

// Writes the words as they are, so a count or length can claim more than the bytes that follow.
Bytes U32s(std::initializer_list<uint32_t> words) {
    ByteSink s;
    for (uint32_t w : words)
        s.u32(w);
    return s.take();
}

struct HostileCase {
    const char* name;
    Bytes chunks;
    // Without a value only the bounds on parts and instances are checked, and any notice is
    // accepted.
    std::optional<NoticeCode> notice;
};

// Adds up all parts, because the bound on missing instances covers the whole read and not each
// part.
size_t InstanceCount(const Y3DContainerState& st) {
    size_t n = 0;
    for (const Y3DPartData& p : st.parts)
        n += p.instances.size();
    return n;
}

TEST(Y3DHostile, TableOfDamagedChunks) {
    // Most cases claim a size near 2^32, where adding an offset in 32 bits would wrap and slip
    // under a bound check. The short light record is different: its length of 20 matches the five
    // words that follow, so only the record itself is too small. The cut chunk header has 7 of the
    // 8 bytes that kind and size need.
    const HostileCase cases[] = {
        {"kind 7 part index that wraps", Chunk(7, ExtraChunksPayload({{273, 0xFFFFFFFF, {1}}})),
         NoticeCode::part_index_over_limit},
        {"kind 7 part index over the limit", Chunk(7, ExtraChunksPayload({{273, 70000, {}}})),
         NoticeCode::part_index_over_limit},
        {"kind 7 length past the payload", Chunk(7, U32s({273, 0xFFFFFFF0, 0, 1})),
         NoticeCode::extra_chunk_beyond_payload},
        {"kind 1 count of 4 billion", Chunk(1, U32s({0, 0xFFFFFFFF})), NoticeCode::instances_over_limit},
        {"kind 5 count of 4 billion", Chunk(5, U32s({0, 0xFFFFFFFF})), NoticeCode::instances_over_limit},
        {"kind 8 stride of 4 billion", Chunk(8, U32s({0, 0xFFFFFFFF, 0xFFFFFFFF, 1, 2})),
         NoticeCode::instances_over_limit},
        {"kind 1 mesh length past the payload", Chunk(1, U32s({0xFFFFFFFF, 5})),
         NoticeCode::geometry_beyond_payload},
        {"kind 8 mesh length past the payload", Chunk(8, U32s({100, 0, 76, 1})),
         NoticeCode::geometry_beyond_payload},
        {"kind 9 length past the payload", Chunk(9, U32s({0, 0xFFFFFFFF, 1})),
         NoticeCode::light_chunk_beyond_payload},
        {"kind 9 short light record", Chunk(9, U32s({0, 20, 0x474C585A, 153, 0, 0, 0})), std::nullopt},
        {"kind 9 cut record header", Chunk(9, Bytes{1, 0, 0, 0, 2}), NoticeCode::light_record_truncated},
        {"kind 3 part index past the list", Chunk(3, U32s({0xFFFFFFFF, 1})),
         NoticeCode::animation_part_missing},
        {"kind 3 without index", Chunk(3, Bytes{1}), NoticeCode::animation_truncated},
        {"kind 4 name length past the payload", Chunk(4, U32s({0xFFFFFFFF})), NoticeCode::texture_malformed},
        {"kind 4 name without zero", Chunk(4, Bytes{3, 0, 0, 0, 'a', 'b', 'c', 1, 2}),
         NoticeCode::texture_malformed},
        {"kind 6 without flags word", Chunk(6, Bytes{1, 2}), NoticeCode::texture_malformed},
        {"kind 2 slot count past the blob",
         Chunk(2, Concat({Bytes{'Z', 'T', 'M', 'A'}, U32s({1, 0, 0xFFFFFFFF, 0, 0, 0})})),
         NoticeCode::material_library_damaged},
        {"chunk size past the block", U32s({11, 0xFFFFFFFF, 1}), NoticeCode::chunk_payload_beyond_block},
        {"skipped kind past the block", U32s({0, 0x7FFFFFFF}), NoticeCode::chunk_payload_beyond_block},
        {"cut chunk header", Bytes{11, 0, 0, 0, 4, 0, 0}, NoticeCode::chunk_header_truncated},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Y3DReadReport report;
        Y3DContainerState st = ReadOk(FileOfChunks(c.chunks), &report);
        EXPECT_LE(st.parts.size(), limits::kMaxParts);
        // The limit covers instances that have no bytes in the payload. One more is let through
        // here on top of it.
        EXPECT_LE(InstanceCount(st), limits::kMaxMissingInstances + 1);
        // Looks only for the expected notice, so further notices do not fail a case.
        if (c.notice) {
            EXPECT_TRUE(HasNotice(report, *c.notice));
        }
    }
}

// Each of the 100 chunks claims 0xFFFFFFFF instances and stores none. They draw on one shared
// allowance, so the total is the limit and not 100 times the limit. Using it up costs a chunk its
// instances but not its part, which is why 100 parts remain.
TEST(Y3DHostile, MissingInstanceBoundHoldsOverManyChunks) {
    ByteSink chunks;
    for (int i = 0; i < 100; ++i)
        chunks.bytes(Chunk(1, U32s({0, 0xFFFFFFFF})));
    Y3DReadReport report;
    Y3DContainerState st = ReadOk(FileOfChunks(chunks.data()), &report);
    EXPECT_EQ(st.parts.size(), 100u);
    EXPECT_EQ(InstanceCount(st), limits::kMaxMissingInstances);
    EXPECT_TRUE(HasNotice(report, NoticeCode::instances_over_limit));
}

// A block may claim up to the floor however few bytes it stores, but what it claims beyond the
// ratio is charged to an allowance shared by the whole read. Without that sharing, many tiny
// blocks could each demand the full floor.
TEST(Y3DHostile, BlocksLeaningOnTheExpansionFloorShareOneAllowance) {
    // Forty empty compressed blocks of 20 bytes each claiming 1 MiB, then a block of real chunks.
    constexpr size_t kBlocks = 40;
    ByteSink s;
    s.bytes(Header({}));
    for (size_t i = 0; i < kBlocks; ++i)
        s.bytes(RawBlock(kBlockBzip2, static_cast<uint32_t>(limits::kExpansionFloor), {}));
    // Comes after the refused blocks and must still be walked: a refusal skips one block and does
    // not end the read.
    s.bytes(PlainBlock(Chunk(11, SpecialFlagsPayload({5}))));
    Y3DReadReport report;
    Y3DContainerState st = ReadOk(s.take(), &report);
    EXPECT_EQ(st.special_flags, (std::vector<uint32_t>{5}));
    // Refused blocks are listed as well, so the index in the report matches the order in the file.
    // The loop below relies on this count.
    ASSERT_EQ(report.blocks.size(), kBlocks + 1);
    size_t walked = 0, expanded = 0;
    for (size_t i = 0; i < kBlocks; ++i) {
        const Y3DBlockInfo& b = report.blocks[i];
        if (b.outcome == BlockOutcome::walked) {
            ++walked;
            expanded += b.content_size;
        } else {
            EXPECT_EQ(b.outcome, BlockOutcome::expansion_over_limit) << "block " << i;
        }
    }
    // With no stored bytes the ratio grants nothing, so each claim is charged in full. The exact
    // count only works while kBlocks is at least this quotient; raise kBlocks if the limits change
    // that.
    EXPECT_EQ(walked, limits::kMaxOverRatioExpansion / limits::kExpansionFloor);
    EXPECT_LE(expanded, limits::kMaxOverRatioExpansion);
    EXPECT_EQ(report.blocks.back().outcome, BlockOutcome::walked);
}

TEST(Y3DHostile, BlocksJustBeyondTheRatioPayOnlyTheExcess) {
    // Twenty blocks of 1000 stored bytes, each claiming 4 KiB more than the ratio allows: together they claim
    // over the allowance, what they claim beyond the ratio stays well inside it.
    constexpr size_t kBlocks = 20, kStored = 1000;
    const uint32_t raw = static_cast<uint32_t>(kStored * limits::kMaxExpansionRatio + 4096);
    // Keeps the test meaningful when limits change. If the full claims fitted into the allowance,
    // charging them whole would pass as well. The excess is just 20 * 4096 = 81920 bytes.
    static_assert(kBlocks * (kStored * limits::kMaxExpansionRatio + 4096) > limits::kMaxOverRatioExpansion);
    ByteSink s;
    s.bytes(Header({}));
    for (size_t i = 0; i < kBlocks; ++i)
        s.bytes(RawBlock(kBlockBzip2, raw, Bytes(kStored, 0x5A)));
    Y3DReadReport report;
    ReadOk(s.take(), &report);
    ASSERT_EQ(report.blocks.size(), kBlocks);
    for (size_t i = 0; i < kBlocks; ++i)
        EXPECT_EQ(report.blocks[i].outcome, BlockOutcome::walked) << "block " << i;
}

// Kind 5 takes its part index from part_counter, which lives in the state and carries over from
// one read to the next. Starting at kMaxParts, the first index is already one too high, although
// the part list is empty.
TEST(Y3DHostile, PartCounterBeyondTheLimitDropsTheChunk) {
    Y3DContainerState st;
    st.part_counter = static_cast<uint32_t>(limits::kMaxParts);
    AcceptedList accepted;
    Y3DReadReport report;
    ASSERT_EQ(ReadContainer(FileOfChunks(Chunk(5, PartKind5({1}, {}))), accepted, st, &report),
              HeaderFault::none);
    EXPECT_TRUE(st.parts.empty());
    // The counter moves on even for a dropped chunk, so later chunks of this kind keep the numbers
    // they would have had.
    EXPECT_EQ(st.part_counter, limits::kMaxParts + 1);
    EXPECT_TRUE(HasNotice(report, NoticeCode::part_index_over_limit));
}

// Kind 1 appends to the list instead of using the counter, so here the length of the list decides.
// The parts already there must stay.
TEST(Y3DHostile, AppendedPartBeyondTheLimitIsDropped) {
    Y3DContainerState st;
    st.parts.resize(limits::kMaxParts);
    AcceptedList accepted;
    Y3DReadReport report;
    ASSERT_EQ(ReadContainer(FileOfChunks(Chunk(1, PartKind1({1}, {}))), accepted, st, &report),
              HeaderFault::none);
    EXPECT_EQ(st.parts.size(), limits::kMaxParts);
    EXPECT_TRUE(HasNotice(report, NoticeCode::part_index_over_limit));
}

TEST(Y3DHostile, ReadWithoutReportAndEveryTruncationEnds) {
    // Every prefix of a file holding each chunk kind reads to an end, with and without a report.
    const Bytes chunks = Chunks(
        {Chunk(1, PartKind1({1, 2}, {Placed(0, 1, 1, 1)})), Chunk(2, MaterialLibrary({0}, {{}})),
         Chunk(3, AnimationPayload(0, MinimalAnimation())), Chunk(4, TexturePayload("t", {1})),
         Chunk(5, PartKind5({3}, {})), Chunk(6, TexturePayloadFlags(1, "u", {})),
         Chunk(7, ExtraChunksPayload({{273, 0, {1}}})), Chunk(8, PartKind8({4}, {Placed(1, 0, 0, 0)}, 76)),
         Chunk(9, LightSetPayload({{0, LightChunk({})}})), Chunk(11, SpecialFlagsPayload({1}))});
    // The same chunks appear plain and compressed, so cuts fall inside chunk headers and payloads
    // as well as inside a bzip2 stream.
    const Bytes full = File({PlainBlock(chunks), Bzip2Block(chunks), EndBlock()});
    AcceptedList accepted;
    // Starts at 76 because a shorter prefix would fail the header test. The lengths run 76, 83, 90
    // and so on; as the step is odd, the cuts reach every offset within a 4 byte word.
    for (size_t n = 76; n <= full.size(); n += 7) {
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        Y3DContainerState st;
        ASSERT_EQ(ReadContainer(cut, accepted, st), HeaderFault::none);
        Y3DReadReport report;
        Y3DContainerState st2;
        ASSERT_EQ(ReadContainer(cut, accepted, st2, &report), HeaderFault::none);
        // The report is optional and must not influence what is read.
        EXPECT_EQ(st.parts.size(), st2.parts.size());
    }
}

} // namespace
} // namespace vi::y3d::test
