/*
 * Checks length, magic, size and bounds in that order and reports the first failure, so range is
 * written only when the result is Valid.
 */
#include "viewer/embedded_trailer.h"

#include "formats/common/byte_reader.h"

namespace vi::viewer {

TrailerStatus ParseEmbeddedTrailer(uint64_t fileSize, std::span<const uint8_t> tail, EmbeddedRange& range) {
    if (fileSize < kEmbeddedTrailerSize || tail.size() < kEmbeddedTrailerSize)
        return TrailerStatus::TooShort;
    vi::fmt::ByteReader reader(tail.last(kEmbeddedTrailerSize));
    uint32_t offset = 0, size = 0, magic = 0;
    reader.u32(offset);
    reader.u32(size);
    reader.u32(magic);
    if (magic != kEmbeddedTrailerMagic)
        return TrailerStatus::WrongMagic;
    if (size == 0)
        return TrailerStatus::Empty;
    // 64-bit sums: offset + size cannot wrap.
    if (uint64_t{offset} + uint64_t{size} > fileSize - kEmbeddedTrailerSize)
        return TrailerStatus::OutOfRange;
    // In a 1000-byte file, offset plus size may reach 988, where the trailer itself begins.
    range.offset = offset;
    range.size = size;
    return TrailerStatus::Valid;
}

} // namespace vi::viewer
