/*
 * Keeps block and chunk bytes in an owned vector with a read position, and replaces them by their
 * bzip2 expansion on request. Each read works on a temporary bounded reader from rest() and stores
 * the new position only after success. Appending leaves the position at the end, so the container
 * walk rewinds a block before it reads chunks.
 */
#include "formats/y3d/blob_storage.h"

#include <bzlib.h>

#include "formats/y3d/y3d_checksums.h"
#include "formats/y3d/y3d_records.h"

namespace vi::y3d {

bool BlobStorageData::Append(const void* bytes, size_t n) {
    if (n == 0 || bytes == nullptr)
        return false;
    fmt::ByteReader src(bytes, n);
    std::span<const uint8_t> view;
    src.view(n, view);
    // Adds to what the stream already holds; a second call extends the contents.
    bytes_.insert(bytes_.end(), view.begin(), view.end());
    pos_ = bytes_.size();
    return true;
}

bool BlobStorageData::Rewind() {
    pos_ = 0;
    return true;
}

// The reader spans the whole vector and is moved to pos_, so its pos() is absolute and can be
// stored back directly. With 10 bytes and pos_ 8, ReadU32 finds only 2 left, fails, and pos_ stays
// 8.
fmt::ByteReader BlobStorageData::rest() const {
    fmt::ByteReader r(bytes_.data(), bytes_.size());
    r.seek(pos_);
    return r;
}

bool BlobStorageData::Read(void* destination, size_t n) {
    fmt::ByteReader r = rest();
    if (!r.bytes(destination, n))
        return false;
    pos_ = r.pos();
    return true;
}

bool BlobStorageData::Skip(size_t n) {
    fmt::ByteReader r = rest();
    if (!r.skip(n))
        return false;
    pos_ = r.pos();
    return true;
}

bool BlobStorageData::ReadU32(uint32_t& v) {
    fmt::ByteReader r = rest();
    if (!r.u32(v))
        return false;
    pos_ = r.pos();
    return true;
}

bool BlobStorageData::ReadF32(float& v) {
    fmt::ByteReader r = rest();
    if (!r.f32(v))
        return false;
    pos_ = r.pos();
    return true;
}

bool BlobStorageData::ReadBytes(size_t n, std::vector<uint8_t>& out) {
    fmt::ByteReader r = rest();
    std::span<const uint8_t> view;
    if (!r.view(n, view))
        return false;
    out.assign(view.begin(), view.end());
    pos_ = r.pos();
    return true;
}

bool BlobStorageData::TakeSubStream(BlobStorageData& source, size_t n) {
    fmt::ByteReader r = source.rest();
    std::span<const uint8_t> view;
    if (!r.view(n, view))
        return false;
    // Copied before either stream changes, so a failed allocation leaves both as they were.
    std::vector<uint8_t> copy(view.begin(), view.end());
    source.pos_ = r.pos();
    bytes_ = std::move(copy);
    pos_ = 0;
    return true;
}

bool BlobStorageData::ComputeCRC32(uint32_t& out) const {
    out = Crc32(bytes_.data(), bytes_.size());
    return true;
}

// The stored size times the ratio, raised to the floor for small inputs and capped at the
// per-block maximum.
size_t MaxExpandedSize(size_t stored_size) {
    size_t bound = limits::kExpansionFloor;
    size_t ratio = 0;
    if (fmt::checked_mul(stored_size, limits::kMaxExpansionRatio, ratio) && ratio > bound)
        bound = ratio;
    return bound < limits::kMaxExpandedBlock ? bound : limits::kMaxExpandedBlock;
}

bool BlobStorageData::ExpandBzip2(uint32_t raw_size, int* bz_result) {
    return ExpandBzip2From(bytes_, raw_size, bz_result);
}

bool BlobStorageData::ExpandBzip2From(std::span<const uint8_t> stored, uint32_t raw_size, int* bz_result) {
    if (bz_result)
        *bz_result = BZ_OK;
    if (raw_size > MaxExpandedSize(stored.size()))
        return false;
    // A separate buffer, because ExpandBzip2 passes this stream's own bytes_ as the source.
    std::vector<uint8_t> expanded(raw_size, 0);
    if (raw_size != 0 && !stored.empty()) {
        unsigned int dest_length = raw_size;
        // The source length fits: block stored sizes are u32 words. The decompressor only reads its source.
        int rc = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(expanded.data()), &dest_length,
                                            const_cast<char*>(reinterpret_cast<const char*>(stored.data())),
                                            static_cast<unsigned int>(stored.size()), 0, 0);
        // An error code does not fail the call: true means the size was accepted, and damaged data
        // still yields raw_size bytes.
        if (bz_result)
            *bz_result = rc;
    } else if (bz_result && raw_size != 0) {
        *bz_result = BZ_UNEXPECTED_EOF;
    }
    bytes_ = std::move(expanded);
    pos_ = 0;
    return true;
}

} // namespace vi::y3d
