// ZT3D and Q3DD models: the 20-byte header and the parts it bundles, each bounded by the file.

#include "formats/zt3d/zt3d_parts.h"

#include <cstring>

#include "formats/common/byte_reader.h"

namespace ZTX {

using vi::fmt::ByteReader;

namespace {

constexpr uint32_t kHeaderSize = 20;

bool HasMagic(const void* bytes, uint32_t size, const char* magic) {
    return bytes && size >= 4 && std::memcmp(bytes, magic, 4) == 0;
}

// Does no bounds check of its own: callers must first have shown that offset plus length stays
// within the bytes.
std::span<const uint8_t> Slice(const void* bytes, uint64_t offset, uint64_t length) {
    return {static_cast<const uint8_t*>(bytes) + offset, size_t(length)};
}

} // namespace

bool IsZT3DModel(const void* bytes, uint32_t size) {
    return size >= kHeaderSize && HasMagic(bytes, size, "ZT3D");
}

bool ReadZT3D(const void* bytes, uint32_t size, Zt3dParts& out) {
    if (!IsZT3DModel(bytes, size))
        return false;
    ByteReader r(bytes, size);
    uint32_t a = 0, m = 0, g = 0;
    r.seek(8);
    r.u32(a);
    r.u32(m);
    r.u32(g);
    // The sum is taken in 64 bits so that large lengths cannot wrap past the test, and the
    // subtraction cannot underflow because the magic test required 20 bytes. With size 100 and
    // lengths 50, 20 and 10, the parts start at 20, 70 and 90. On failure out is left untouched.
    if (!r.ok() || uint64_t(a) + m + g > size - kHeaderSize)
        return false;
    out.animation = Slice(bytes, kHeaderSize, a);
    out.materials = Slice(bytes, uint64_t(kHeaderSize) + a, m);
    out.geometry = Slice(bytes, uint64_t(kHeaderSize) + a + m, g);
    return true;
}

bool IsQ3DDModel(const void* bytes, uint32_t size) {
    return size >= kHeaderSize && (HasMagic(bytes, size, "Q3DD") || HasMagic(bytes, size, "Q3dD"));
}

bool ReadQ3DD(const void* bytes, uint32_t size, Q3ddParts& out) {
    if (!IsQ3DDModel(bytes, size))
        return false;
    ByteReader r(bytes, size);
    uint32_t n = 0, g = 0;
    r.seek(12);
    r.u32(n);
    r.u32(g);
    // A list of one byte is refused because n - 2 below would wrap around; zero means no list at
    // all.
    if (!r.ok() || uint64_t(g) + n > size - kHeaderSize || (n != 0 && n < 2))
        return false;
    out.geometry = Slice(bytes, kHeaderSize, g);
    out.materialNames.clear();
    if (n != 0) {
        // Names up to the first empty one; the list's last two bytes count as zero.
        std::span<const uint8_t> list = Slice(bytes, uint64_t(kHeaderSize) + g, n);
        // For the six bytes "ab", 0, "c", 0, 0 this is 4: the names are "ab" and "c", and start
        // then reaches 5, which ends the loop. A name without a terminator is cut at this bound.
        const size_t usable = n - 2;
        size_t start = 0;
        while (start < usable) {
            size_t end = start;
            while (end < usable && list[end] != 0)
                ++end;
            if (end == start)
                break;
            out.materialNames.emplace_back(reinterpret_cast<const char*>(list.data()) + start, end - start);
            start = end + 1;
        }
    }
    const uint64_t tail = uint64_t(kHeaderSize) + g + n;
    // The 48 is the 20-byte header plus the 28 bytes the tail must at least have; a shorter tail
    // gives an empty animation, not a failure.
    out.animation =
        uint64_t(n) + g + 48 <= size ? Slice(bytes, tail, size - tail) : std::span<const uint8_t>{};
    return true;
}

} // namespace ZTX
