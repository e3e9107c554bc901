#pragma once
// The 12-byte trailer at the end of a self-contained viewer: u32 offset and u32 size of the appended
// object file, then the magic 0x6B765631, all little-endian. Windows-free.

#include <cstdint>
#include <span>

namespace vi::viewer {

inline constexpr uint32_t kEmbeddedTrailerMagic = 0x6B765631;
inline constexpr uint64_t kEmbeddedTrailerSize = 12;

enum class TrailerStatus { Valid, TooShort, WrongMagic, Empty, OutOfRange };

struct EmbeddedRange {
    uint64_t offset = 0;
    uint64_t size = 0;
};

// fileSize is the whole file's length; tail holds its last min(12, fileSize) bytes. The object must be
// non-empty and lie before the trailer.
TrailerStatus ParseEmbeddedTrailer(uint64_t fileSize, std::span<const uint8_t> tail, EmbeddedRange& range);

} // namespace vi::viewer
