#pragma once
// Bounded little-endian reader over a byte range. Every read is checked against what remains; a failed read
// returns false, leaves the output untouched and latches the error flag, so a decoder can read a whole record
// and test ok() once.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vi::fmt {

class ByteReader {
  public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool ok() const { return ok_; }
    bool at_end() const { return pos_ == size_; }
    const uint8_t* data() const { return data_; }
    const uint8_t* cursor() const { return data_ + pos_; }

    // Moves to an absolute offset; offsets past the end fail.
    bool seek(size_t offset) {
        if (offset > size_)
            return fail();
        pos_ = offset;
        return true;
    }
    bool skip(size_t n) {
        if (n > remaining())
            return fail();
        pos_ += n;
        return true;
    }
    bool has(size_t n) const { return n <= remaining(); }

    bool u8(uint8_t& v) { return read_le(v); }
    bool u16(uint16_t& v) { return read_le(v); }
    bool u32(uint32_t& v) { return read_le(v); }
    bool u64(uint64_t& v) { return read_le(v); }
    bool i8(int8_t& v) { return read_le(v); }
    bool i16(int16_t& v) { return read_le(v); }
    bool i32(int32_t& v) { return read_le(v); }
    bool f32(float& v) {
        uint32_t bits;
        if (!u32(bits))
            return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool f64(double& v) {
        uint64_t bits;
        if (!u64(bits))
            return false;
        std::memcpy(&v, &bits, 8);
        return true;
    }

    bool bytes(void* out, size_t n) {
        if (n > remaining())
            return fail();
        if (n)
            std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // A view of the next n bytes, consumed.
    bool view(size_t n, std::span<const uint8_t>& out) {
        if (n > remaining())
            return fail();
        out = {data_ + pos_, n};
        pos_ += n;
        return true;
    }
    // A reader over the next n bytes, consumed from this one.
    bool sub(size_t n, ByteReader& out) {
        std::span<const uint8_t> s;
        if (!view(n, s))
            return false;
        out = ByteReader(s);
        return true;
    }

    // Peeks without consuming or failing: the byte `ahead` places past the current position.
    bool peek_u8(uint8_t& v, size_t ahead = 0) const {
        if (ahead >= remaining())
            return false;
        v = data_[pos_ + ahead];
        return true;
    }
    bool peek_u32(uint32_t& v) const {
        if (remaining() < 4)
            return false;
        v = load_le<uint32_t>(data_ + pos_);
        return true;
    }

    template <typename T> static T load_le(const uint8_t* p) {
        using U = std::make_unsigned_t<T>;
        U v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v = static_cast<U>(v | (static_cast<U>(p[i]) << (8 * i)));
        return static_cast<T>(v);
    }

  private:
    template <typename T> bool read_le(T& v) {
        if (sizeof(T) > remaining())
            return fail();
        v = load_le<T>(data_ + pos_);
        pos_ += sizeof(T);
        return true;
    }
    bool fail() {
        ok_ = false;
        return false;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Multiplies two sizes, failing instead of wrapping.
inline bool checked_mul(size_t a, size_t b, size_t& out) {
    if (a != 0 && b > SIZE_MAX / a)
        return false;
    out = a * b;
    return true;
}
inline bool checked_add(size_t a, size_t b, size_t& out) {
    if (b > SIZE_MAX - a)
        return false;
    out = a + b;
    return true;
}

} // namespace vi::fmt
