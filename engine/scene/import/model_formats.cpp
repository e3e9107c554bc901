// Model file recognition and the tagged containers of the model loader.

#include "engine/scene/import/model_formats.h"

#include <cstring>

#include "formats/common/byte_reader.h"

namespace ZTX {

using vi::fmt::ByteReader;

namespace {

// Recognises .x files by their first four bytes and splits a tagged container into its name list
// and payload, both views into the caller's bytes, which must outlive them.
bool HasMagic(const void* bytes, uint32_t size, const char* magic) {
    return bytes && size >= 4 && std::memcmp(bytes, magic, 4) == 0;
}

std::span<const uint8_t> Slice(const void* bytes, uint64_t offset, uint64_t length) {
    return {static_cast<const uint8_t*>(bytes) + offset, size_t(length)};
}

} // namespace

bool IsXFile(const void* bytes, uint32_t size) {
    return size > 3 && HasMagic(bytes, size, "xof ");
}

bool ReadTaggedContainer(const void* bytes, uint32_t size, TaggedParts& out) {
    if (!IsTaggedObjectContainer(bytes, size))
        return false;
    ByteReader r(bytes, size);
    uint32_t n = 0;
    r.seek(8);
    r.u32(out.word8);
    r.u32(n);
    // With at least 48 bytes checked above, the subtraction cannot wrap. In a 100-byte container n
    // may reach 52, which leaves an empty payload.
    if (!r.ok() || n > size - 48)
        return false;
    out.textureNames = Slice(bytes, 48, n);
    out.payload = Slice(bytes, uint64_t(48) + n, size - 48 - uint64_t(n));
    return true;
}

} // namespace ZTX
