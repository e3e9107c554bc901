#include "formats/xfile/xfile_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/common/byte_reader.h"

namespace vi::xfile {

namespace {

constexpr size_t kWindow = 32768;
// Deflate cannot expand by more than this factor (258-byte matches in under two bits each).
constexpr size_t kMaxRatio = 1032;

class Inflater {
  public:
    Inflater() { ok_ = inflateInit2(&z_, -15) == Z_OK; }
    ~Inflater() {
        if (ok_)
            inflateEnd(&z_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates one block into out[0, out_size); the count produced, or false when the data is bad or
    // would produce more than out_size bytes.
    bool Block(const uint8_t* in, size_t in_size, const uint8_t* dictionary, size_t dictionary_size,
               uint8_t* out, size_t out_size, size_t& produced) {
        if (!ok_ || inflateReset(&z_) != Z_OK)
            return false;
        if (dictionary_size &&
            inflateSetDictionary(&z_, dictionary, static_cast<uInt>(dictionary_size)) != Z_OK)
            return false;
        z_.next_in = const_cast<Bytef*>(in);
        z_.avail_in = static_cast<uInt>(in_size);
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(out_size);
        const int ret = inflate(&z_, Z_FINISH);
        produced = out_size - z_.avail_out;
        if (ret == Z_STREAM_END)
            return true;
        // A block without a final deflate block: sound when all its input was used and nothing is left over.
        if ((ret != Z_OK && ret != Z_BUF_ERROR) || z_.avail_in != 0)
            return false;
        uint8_t probe = 0;
        z_.next_out = &probe;
        z_.avail_out = 1;
        const int more = inflate(&z_, Z_SYNC_FLUSH);
        return (more == Z_OK || more == Z_BUF_ERROR || more == Z_STREAM_END) && z_.avail_out == 1;
    }

  private:
    z_stream z_{};
    bool ok_ = false;
};

} // namespace

XStatus InflateXBlocks(const uint8_t* bytes, size_t size, size_t max_inflated, std::vector<uint8_t>& out,
                       size_t* offset) {
    out.clear();
    fmt::ByteReader r(bytes, size);
    auto stop = [&](XStatus status) {
        if (offset)
            *offset = r.pos();
        out.clear();
        return status;
    };
    uint32_t total = 0;
    if (!r.u32(total))
        return stop(XStatus::kTruncated);
    // The stated size counts the 16-byte header (some writers leave it out); it bounds the output.
    if (total > max_inflated)
        return stop(XStatus::kTooLarge);
    if (total / kMaxRatio > r.remaining())
        return stop(XStatus::kMalformed);
    try {
        out.reserve(total);
    } catch (const std::bad_alloc&) {
        return stop(XStatus::kTooLarge);
    }
    Inflater inflater;
    while (!r.at_end()) {
        const size_t block_start = r.pos();
        uint16_t inflated = 0, stored = 0;
        r.u16(inflated);
        r.u16(stored);
        std::span<const uint8_t> block;
        if (!r.ok() || !r.view(stored, block)) {
            r.seek(block_start);
            return stop(XStatus::kTruncated);
        }
        if (stored < 2 || block[0] != 'C' || block[1] != 'K' || out.size() + inflated > total) {
            r.seek(block_start);
            return stop(XStatus::kMalformed);
        }
        const size_t before = out.size();
        const size_t dictionary = std::min(before, kWindow);
        out.resize(before + inflated);
        size_t produced = 0;
        if (!inflater.Block(block.data() + 2, block.size() - 2, out.data() + before - dictionary, dictionary,
                            out.data() + before, inflated, produced)) {
            r.seek(block_start);
            return stop(XStatus::kMalformed);
        }
        out.resize(before + produced);
    }
    if (offset)
        *offset = r.pos();
    return XStatus::kOk;
}

} // namespace vi::xfile
