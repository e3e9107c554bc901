#pragma once
// The object file's byte stream: an owned byte vector and a read position. Every read checks the bytes that
// remain and leaves the position unchanged when they do not suffice.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/common/byte_reader.h"

namespace vi::y3d {

class BlobStorageData {
  public:
    // Holds a copy of the n bytes, position at their end; n = 0 fails.
    bool Append(const void* bytes, size_t n);
    bool Rewind();
    bool Read(void* destination, size_t n);
    bool Skip(size_t n);
    // This stream becomes a copy of the source's next n bytes (position 0) and the source moves past them.
    bool TakeSubStream(BlobStorageData& source, size_t n);
    bool ReadHeader(void* destination76) { return Read(destination76, 76); }
    // CRC-32 of all bytes, whatever the position.
    bool ComputeCRC32(uint32_t& out) const;
    // Replaces the contents by their bzip2 expansion into raw_size zeroed bytes (position 0). Bytes the
    // decompressor does not write stay zero. Fails, changing nothing, when raw_size is over the reader's
    // bound.
    bool ExpandBzip2(uint32_t raw_size, int* bz_result = nullptr);
    // The same expansion of stored bytes held elsewhere: this stream becomes their expansion.
    bool ExpandBzip2From(std::span<const uint8_t> stored, uint32_t raw_size, int* bz_result = nullptr);

    // Typed little-endian reads; on failure the value and the position are unchanged.
    bool ReadU32(uint32_t& v);
    bool ReadF32(float& v);
    // Copies the next n bytes into out.
    bool ReadBytes(size_t n, std::vector<uint8_t>& out);

    size_t position() const { return pos_; }
    size_t size() const { return bytes_.size(); }
    size_t remaining() const { return bytes_.size() - pos_; }
    std::span<const uint8_t> bytes() const { return bytes_; }
    // A bounded reader over the bytes not yet read.
    fmt::ByteReader rest() const;

  private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

// Largest raw size ExpandBzip2 accepts for stored bytes of the given count.
size_t MaxExpandedSize(size_t stored_size);

} // namespace vi::y3d
