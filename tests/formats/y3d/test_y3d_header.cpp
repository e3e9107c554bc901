// Header probes and the header test of a read.
#include <gtest/gtest.h>

#include "tests/formats/y3d/y3d_test_util.h"

namespace vi::y3d::test {
namespace {

// One header with two expected results: readable is for the full test against the accepted
// formats, may_be_readable for the looser one that ignores the format.
struct HeaderCase {
    const char* name;
    HeaderOptions options;
    size_t size; // bytes kept of the header (76 for all)
    HeaderFault readable;
    HeaderFault may_be_readable;
};

// Fills the fields with distinct values, so that a field read from the wrong offset shows up. The
// edit runs last and can override them. It is a plain function pointer, so the lambdas passed in
// cannot capture anything.
HeaderOptions With(void (*edit)(HeaderOptions&)) {
    HeaderOptions o;
    o.word_a = 0x11111111;
    o.word_b = 0x22222222;
    o.option_word = 7;
    o.second[0] = 0xAB;
    edit(o);
    return o;
}

TEST(Y3DHeader, TableOfHeaders) {
    // The lengths sit on both sides of each bound: the full probe needs all 76 bytes, the looser
    // one is content with 40 and fails at 39. An unknown format is refused by the full probe only.
    const HeaderCase cases[] = {
        {"valid", With([](HeaderOptions&) {}), 76, HeaderFault::none, HeaderFault::none},
        {"second format", With([](HeaderOptions& o) { o.format = kViewerFormatB; }), 76, HeaderFault::none,
         HeaderFault::none},
        {"wrong signature", With([](HeaderOptions& o) { o.signature[15] ^= 1; }), 76, HeaderFault::signature,
         HeaderFault::signature},
        {"check word 1", With([](HeaderOptions& o) { o.check_word_1 = 2; }), 76, HeaderFault::check_word_1,
         HeaderFault::check_word_1},
        {"check word 2", With([](HeaderOptions& o) { o.check_word_2 = 0; }), 76, HeaderFault::check_word_2,
         HeaderFault::check_word_2},
        {"unknown format", With([](HeaderOptions& o) { o.format[0] ^= 0xFF; }), 76,
         HeaderFault::format_identifier, HeaderFault::none},
        {"75 bytes", With([](HeaderOptions&) {}), 75, HeaderFault::too_short, HeaderFault::none},
        {"40 bytes", With([](HeaderOptions&) {}), 40, HeaderFault::too_short, HeaderFault::none},
        {"39 bytes", With([](HeaderOptions&) {}), 39, HeaderFault::too_short, HeaderFault::too_short},
    };
    AcceptedList accepted;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = Header(c.options);
        // Cuts after the header is built, so the fields that remain are still valid and only the
        // length is at fault.
        bytes.resize(c.size);
        Y3DHeader h;
        EXPECT_EQ(ProbeReadable(bytes, accepted, &h), c.readable);
        if (c.readable == HeaderFault::none) {
            EXPECT_EQ(h.word_a, 0x11111111u);
            EXPECT_EQ(h.word_b, 0x22222222u);
            EXPECT_EQ(h.option_word, 7u);
            EXPECT_EQ(h.second_identifier.bytes[0], 0xAB);
        }
        Y3DHeader m;
        EXPECT_EQ(ProbeMayBeReadable(bytes, &m), c.may_be_readable);
        // Only these two words are compared, as the 40 byte case passes too and so they must lie
        // within the first 40 bytes.
        if (c.may_be_readable == HeaderFault::none) {
            EXPECT_EQ(m.word_a, 0x11111111u);
            EXPECT_EQ(m.word_b, 0x22222222u);
        }
        Y3DContainerState state;
        Y3DReadReport report;
        // A read has to refuse exactly what ProbeReadable refuses, and gives the same fault as its
        // result and in the report.
        EXPECT_EQ(ReadContainer(bytes, accepted, state, &report), c.readable);
        EXPECT_EQ(report.header_fault, c.readable);
    }
}

TEST(Y3DHeader, EmptyOrMissingAcceptedListAcceptsNothing) {
    const Bytes bytes = Header();
    // The list is an array of pointers ended by a null one, so this array is an empty list. A null
    // list has to behave the same, while the looser probe takes no list and still accepts the
    // header.
    const Guid* empty[] = {nullptr};
    EXPECT_EQ(ProbeReadable(bytes, empty, nullptr), HeaderFault::format_identifier);
    EXPECT_EQ(ProbeReadable(bytes, nullptr, nullptr), HeaderFault::format_identifier);
    EXPECT_EQ(ProbeMayBeReadable(bytes, nullptr), HeaderFault::none);
}

TEST(Y3DHeader, RefusedReadStoresNothing) {
    Bytes file = FileOfChunks(Chunk(11, SpecialFlagsPayload({1, 2})));
    // The chunk behind the header stays intact. Flags 1 and 2 would show up in the state if blocks
    // were walked before the header was judged.
    file[16] = 4; // check word 1
    Y3DContainerState state;
    AcceptedList accepted;
    EXPECT_EQ(ReadContainer(file, accepted, state), HeaderFault::check_word_1);
    EXPECT_TRUE(state.special_flags.empty());
    EXPECT_TRUE(state.parts.empty());
}

// A file may end right after its header: a missing end block is not worth a notice.
TEST(Y3DHeader, HeaderAloneReadsNothing) {
    Y3DReadReport report;
    Y3DContainerState state = ReadOk(Header(), &report);
    EXPECT_TRUE(state.parts.empty());
    EXPECT_TRUE(report.blocks.empty());
    EXPECT_TRUE(report.notices.empty());
}

} // namespace
} // namespace vi::y3d::test
