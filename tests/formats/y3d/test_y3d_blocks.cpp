// The block loop: check values, compression, end and unknown blocks, truncation.
#include <gtest/gtest.h>

#include "tests/formats/y3d/y3d_test_util.h"

namespace vi::y3d::test {
namespace {

// Builds containers from a few blocks and checks which of them reach the state. Blocks in the
// table mostly carry one flags chunk of 12 bytes, an 8-byte header and one word, and a later flags
// chunk replaces an earlier one, so the flags left at the end show which block was walked last.
// The table test compares flags, outcomes and notices; the second test checks the offsets and
// sizes that the report gives.
Bytes Flags(uint32_t w) {
    return Chunk(11, SpecialFlagsPayload({w}));
}

struct BlockCase {
    const char* name;
    Bytes file;
    std::vector<uint32_t> flags; // special flags after the read (the last flags chunk read wins)
    // One entry for each block the report lists. Blocks after a stop are not listed: an end block
    // between two plain blocks gives two outcomes, not three.
    std::vector<BlockOutcome> outcomes;
    // When set, this notice must be among those reported; when empty, there must be no notices at
    // all.
    std::optional<NoticeCode> notice;
};

TEST(Y3DBlocks, TableOfBlockSequences) {
    const Bytes compressed = Bzip2Block(Flags(2));
    // A block header takes 20 bytes, so 19 is the longest cut that still leaves it incomplete.
    // This yields a notice and no outcome.
    Bytes cutHeader = EndBlock();
    cutHeader.resize(19);
    // A bad check value or an excessive raw size skips one block, while an unknown type ends the
    // reading. A stored size of 13 is one more than the 12 bytes present. A raw size of 12 + 24
    // leaves a zero tail of three whole 8-byte chunk headers, which pass quietly; 12 + 5 leaves
    // five bytes, too few for a header, hence the notice.
    const BlockCase cases[] = {
        {"plain then bzip2",
         File({PlainBlock(Flags(1)), compressed, EndBlock()}),
         {2},
         {BlockOutcome::walked, BlockOutcome::walked, BlockOutcome::end_block}},
        {"no end block", File({PlainBlock(Flags(1))}), {1}, {BlockOutcome::walked}},
        {"bad check value skipped",
         File({PlainBlock(Flags(1)), PlainBlock(Flags(2), {.check_value = 5}),
               Bzip2Block(Flags(3), {.check_value = 0})}),
         {1},
         {BlockOutcome::walked, BlockOutcome::crc_mismatch, BlockOutcome::crc_mismatch}},
        {"bad check then good",
         File({PlainBlock(Flags(1), {.check_value = 5}), PlainBlock(Flags(2))}),
         {2},
         {BlockOutcome::crc_mismatch, BlockOutcome::walked}},
        {"end block stops",
         File({PlainBlock(Flags(1)), EndBlock(), PlainBlock(Flags(2))}),
         {1},
         {BlockOutcome::walked, BlockOutcome::end_block}},
        {"unknown type stops",
         File({RawBlock(0x30000000, 8, Flags(7)), PlainBlock(Flags(2))}),
         {},
         {BlockOutcome::unknown_type}},
        {"stored size past the data",
         File({PlainBlock(Flags(1)), PlainBlock(Flags(2), {.stored_size = 13})}),
         {1},
         {BlockOutcome::walked, BlockOutcome::stored_beyond_data}},
        {"truncated block header",
         File({PlainBlock(Flags(1)), cutHeader}),
         {1},
         {BlockOutcome::walked},
         NoticeCode::block_header_truncated},
        {"zero tail of whole chunk headers",
         File({Bzip2Block(Flags(4), {.raw_size = 12 + 24})}),
         {4},
         {BlockOutcome::walked}},
        {"zero tail cut mid chunk header",
         File({Bzip2Block(Flags(4), {.raw_size = 12 + 5})}),
         {4},
         {BlockOutcome::walked},
         NoticeCode::chunk_header_truncated},
        {"raw size over the bound skipped",
         File({Bzip2Block(Flags(4), {.raw_size = 0xFFFFFFF0}), PlainBlock(Flags(5))}),
         {5},
         {BlockOutcome::expansion_over_limit, BlockOutcome::walked}},
        {"payload past its block",
         File({PlainBlock(Chunks({Flags(1), Bytes{11, 0, 0, 0, 9, 0, 0, 0, 1}})), PlainBlock(Flags(2))}),
         {2},
         {BlockOutcome::walked, BlockOutcome::walked},
         NoticeCode::chunk_payload_beyond_block},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Y3DReadReport report;
        Y3DContainerState st = ReadOk(c.file, &report);
        EXPECT_EQ(st.special_flags, c.flags);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(report.blocks.size(), c.outcomes.size());
        for (size_t i = 0; i < c.outcomes.size(); ++i)
            EXPECT_EQ(report.blocks[i].outcome, c.outcomes[i]) << "block " << i;
        if (c.notice) {
            EXPECT_TRUE(HasNotice(report, *c.notice));
        } else {
            EXPECT_TRUE(report.notices.empty());
        }
    }
}

TEST(Y3DBlocks, ReportDescribesBlocksAndChunks) {
    const Bytes chunks = Chunks({Flags(1), Chunk(2, {1, 2, 3})});
    // The chunks take 12 + 11 = 23 bytes and the raw size says 31. The eight bytes left over are
    // zero and read as one more chunk header, the third chunk below.
    const Bytes file = File({Bzip2Block(chunks, {.raw_size = uint32_t(chunks.size() + 8)}), EndBlock()});
    Y3DReadReport report;
    ReadOk(file, &report);
    ASSERT_EQ(report.blocks.size(), 2u);
    const Y3DBlockInfo& b = report.blocks[0];
    EXPECT_EQ(b.offset, 76u);
    EXPECT_EQ(b.type, kBlockBzip2);
    EXPECT_EQ(b.raw_size, chunks.size() + 8);
    EXPECT_EQ(b.check_value, b.computed_crc);
    EXPECT_EQ(b.bz_result, 0); // a complete stream shorter than the raw size; the tail stays zero
    EXPECT_EQ(b.content_size, chunks.size() + 8);
    ASSERT_EQ(b.chunks.size(), 3u);
    // Counted from the start of the inflated content, so the first chunk's 12 bytes come before
    // it.
    EXPECT_EQ(b.chunks[1].offset, 12u);
    EXPECT_EQ(b.chunks[1].kind, 2u);
    EXPECT_EQ(b.chunks[1].size, 3u);
    EXPECT_EQ(b.chunks[2].kind, 0u); // the zero tail
    // The first block starts at 76; its 20-byte header and its stored bytes, not its inflated
    // ones, lead to the next block.
    EXPECT_EQ(report.blocks[1].offset, 76u + 20 + b.stored_size);
}

} // namespace
} // namespace vi::y3d::test
