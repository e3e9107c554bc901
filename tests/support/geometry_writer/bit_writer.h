/*
 * Collects bytes and bits for the geometry writers. ByteWriter builds whole-byte headers and
 * blocks, while BitWriter packs fields that ignore byte boundaries; a finished bit stream enters a
 * byte stream through bytes() and append.
 */
#pragma once
// Little-endian byte writer and least-significant-bit-first bit writer for geometry fixtures.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vi::geomw {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
  public:
    void u8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    // The array reference takes four letters plus the terminator, which is not written.
    void tag(const char (&t)[5]) {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<uint8_t>(t[i]));
    }
    void append(const Bytes& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    // Overwrites bytes written earlier, so at + 4 must not exceed size().
    void patch_u32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    size_t size() const { return out_.size(); }
    const Bytes& bytes() const { return out_; }
    // Moves the buffer out, so call it last.
    Bytes take() { return std::move(out_); }

  private:
    Bytes out_;
};

class BitWriter {
  public:
    // Appends the n low bits of value (n <= 64), least significant first.
    void put(uint64_t value, unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            bit(static_cast<unsigned>((value >> i) & 1u));
    }
    // A zero byte is opened at every eighth bit, so unused high bits of the last byte stay zero;
    // put(5, 3) on an empty writer gives 0x05.
    void bit(unsigned b) {
        if (count_ % 8 == 0)
            out_.push_back(0);
        if (b)
            out_.back() = static_cast<uint8_t>(out_.back() | (1u << (count_ % 8)));
        ++count_;
    }
    void f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        put(v, 32);
    }
    // Goes bit by bit because this writer may stand in the middle of a byte.
    void append(const BitWriter& other) {
        for (uint64_t i = 0; i < other.count_; ++i)
            bit((other.out_[i / 8] >> (i % 8)) & 1u);
    }
    uint64_t bit_count() const { return count_; }
    const Bytes& bytes() const { return out_; }

  private:
    Bytes out_;
    uint64_t count_ = 0;
};

} // namespace vi::geomw
