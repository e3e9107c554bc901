// The trailer of a self-contained viewer: which trailers name an embedded object.
#include <gtest/gtest.h>

#include <vector>

#include "viewer/embedded_trailer.h"

namespace {

using vi::viewer::EmbeddedRange;
using vi::viewer::ParseEmbeddedTrailer;
using vi::viewer::TrailerStatus;

// Trailers are built in memory and given to ParseEmbeddedTrailer with a file size, then the status
// and the range it reports are checked. FileWithTrailer appends offset, size and magic, low byte
// first, after a filler body. The size is a separate argument, so the second test can describe a
// file of several gigabytes with just its last 12 bytes.
std::vector<uint8_t> FileWithTrailer(size_t bodySize, uint32_t offset, uint32_t size, uint32_t magic) {
    std::vector<uint8_t> f(bodySize, 0xAB);
    for (uint32_t v : {offset, size, magic})
        for (int i = 0; i < 4; ++i)
            f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return f;
}

TEST(EmbeddedTrailer, Cases) {
    constexpr uint32_t kMagic = vi::viewer::kEmbeddedTrailerMagic;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        TrailerStatus status;
        // Rows that are not Valid expect 0 and 0: a rejected trailer reports no range.
        uint64_t offset, size;
    };
    // With a 100-byte body the object must end by byte 100, so 40 + 60 passes and 41 + 60 does
    // not. In 32 bits 0xFFFFFFF0 + 0x20 would wrap to 0x10 and seem to fit. Eleven bytes are one
    // short of a trailer.
    const Case cases[] = {
        {"no trailer (plain bytes)", std::vector<uint8_t>(100, 0), TrailerStatus::WrongMagic, 0, 0},
        {"wrong magic", FileWithTrailer(100, 10, 20, kMagic ^ 1), TrailerStatus::WrongMagic, 0, 0},
        {"valid", FileWithTrailer(100, 40, 60, kMagic), TrailerStatus::Valid, 40, 60},
        {"valid, object at the start", FileWithTrailer(100, 0, 1, kMagic), TrailerStatus::Valid, 0, 1},
        {"object overlaps the trailer", FileWithTrailer(100, 41, 60, kMagic), TrailerStatus::OutOfRange, 0,
         0},
        {"offset past the end", FileWithTrailer(100, 200, 1, kMagic), TrailerStatus::OutOfRange, 0, 0},
        {"offset + size wraps in 32 bits", FileWithTrailer(100, 0xFFFFFFF0u, 0x20, kMagic),
         TrailerStatus::OutOfRange, 0, 0},
        {"size 0", FileWithTrailer(100, 10, 0, kMagic), TrailerStatus::Empty, 0, 0},
        {"trailer alone names nothing", FileWithTrailer(0, 0, 1, kMagic), TrailerStatus::OutOfRange, 0, 0},
        {"11 bytes", std::vector<uint8_t>(11, 0x31), TrailerStatus::TooShort, 0, 0},
        {"empty file", {}, TrailerStatus::TooShort, 0, 0},
    };
    for (const Case& c : cases) {
        EmbeddedRange r;
        EXPECT_EQ(ParseEmbeddedTrailer(c.file.size(), c.file, r), c.status) << c.what;
        EXPECT_EQ(r.offset, c.offset) << c.what;
        EXPECT_EQ(r.size, c.size) << c.what;
    }
}

TEST(EmbeddedTrailer, RangeIsCheckedAgainstTheWholeFileSize) {
    // Only the tail is at hand; the file size decides the bounds (64-bit sizes included).
    std::vector<uint8_t> tail =
        FileWithTrailer(0, 0xFFFFFFFFu, 0xFFFFFFFFu, vi::viewer::kEmbeddedTrailerMagic);
    // Offset and size are both 0xFFFFFFFF and add up to 0x1FFFFFFFE. With 12 more bytes for the
    // trailer the object just fits; with 11 it runs one byte into it.
    EmbeddedRange r;
    EXPECT_EQ(ParseEmbeddedTrailer(0x1FFFFFFFEull + 12, tail, r), TrailerStatus::Valid);
    EXPECT_EQ(r.offset + r.size, 0x1FFFFFFFEull);
    EXPECT_EQ(ParseEmbeddedTrailer(0x1FFFFFFFEull + 11, tail, r), TrailerStatus::OutOfRange);
}

} // namespace
