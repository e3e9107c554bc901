#pragma once
// Bounded bit reader over a byte range. Bits are taken from each byte starting with its least significant
// bit, bytes in increasing order; a multi-bit value is assembled with its first bit as its least significant
// bit. A read that would pass the end fails, returns false and leaves the position and the output untouched.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vi::fmt {

class BitReader {
  public:
    BitReader() = default;
    BitReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit BitReader(std::span<const uint8_t> bytes) : BitReader(bytes.data(), bytes.size()) {}

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    uint64_t size_bits() const { return static_cast<uint64_t>(size_) * 8; }
    uint64_t pos() const { return pos_; }
    uint64_t remaining() const { return size_bits() - pos_; }
    bool at_end() const { return pos_ >= size_bits(); }
    bool has(uint64_t n) const { return n <= remaining(); }

    bool seek(uint64_t bit_pos) {
        if (bit_pos > size_bits())
            return false;
        pos_ = bit_pos;
        return true;
    }
    bool skip(uint64_t n) {
        if (n > remaining())
            return false;
        pos_ += n;
        return true;
    }

    // Advances by n bits that the caller has already checked to remain.
    void advance_unchecked(uint64_t n) { pos_ += n; }

    bool bit(uint32_t& v) {
        if (pos_ >= size_bits())
            return false;
        v = (data_[pos_ >> 3] >> (pos_ & 7)) & 1u;
        ++pos_;
        return true;
    }

    // Reads n bits (0 to 32); n = 0 gives 0 without reading.
    bool bits(unsigned n, uint32_t& v) {
        if (n > 32 || n > remaining())
            return false;
        v = peek_unchecked(n);
        pos_ += n;
        return true;
    }

    // The next n bits (n <= 32) without consuming them; bits past the end read as 0.
    uint32_t peek(unsigned n) const {
        if (n == 0)
            return 0;
        return peek_unchecked(n > 32 ? 32 : n);
    }
    // The next 32 bits when at least 64 remain (checked by the caller).
    uint32_t peek32_far_from_end() const {
        return static_cast<uint32_t>(load_word(data_ + (pos_ >> 3)) >> (pos_ & 7));
    }
    // The bits from bit_pos on as a word (at least 57 of them valid); bits past the end read as 0.
    uint64_t window_at(uint64_t bit_pos) const {
        const size_t byte = static_cast<size_t>(bit_pos >> 3);
        if (byte + 8 <= size_)
            return load_word(data_ + byte) >> (bit_pos & 7);
        if (bit_pos >= size_bits())
            return 0;
        uint64_t word = 0;
        for (size_t i = 0; byte + i < size_; ++i)
            word |= static_cast<uint64_t>(data_[byte + i]) << (8 * i);
        return word >> (bit_pos & 7);
    }
    // Eight bytes at p as a little-endian word.
    static uint64_t load_word(const uint8_t* p) {
        uint64_t word;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(&word, p, 8);
#else
        word = 0;
        for (unsigned i = 0; i < 8; ++i)
            word |= static_cast<uint64_t>(p[i]) << (8 * i);
#endif
        return word;
    }

  private:
    uint32_t peek_unchecked(unsigned n) const {
        if (n == 0)
            return 0;
        const size_t byte = static_cast<size_t>(pos_ >> 3);
        const unsigned shift = static_cast<unsigned>(pos_ & 7);
        uint64_t word = 0;
        if (byte + 8 <= size_) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            std::memcpy(&word, data_ + byte, 8);
#else
            for (unsigned i = 0; i < 8; ++i)
                word |= static_cast<uint64_t>(data_[byte + i]) << (8 * i);
#endif
        } else {
            for (size_t i = 0; byte + i < size_; ++i)
                word |= static_cast<uint64_t>(data_[byte + i]) << (8 * i);
        }
        word >>= shift; // at least 57 valid bits remain, enough for 32
        const uint64_t mask = (n == 32) ? 0xFFFFFFFFull : ((1ull << n) - 1);
        return static_cast<uint32_t>(word & mask);
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    uint64_t pos_ = 0;
};

} // namespace vi::fmt
