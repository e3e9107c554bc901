// Fuzz target for the object-file container walk. An input that starts like a signature is read as a file.
// Any other gets a valid header in place of its first byte, so that mutations reach the block and chunk walk
// without having to keep the signature intact; when that first byte is odd the check value of every block is
// also set to match, so that mutated chunk contents reach the chunk handlers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/common/byte_reader.h"
#include "formats/y3d/y3d_checksums.h"
#include "formats/y3d/y3d_container.h"

namespace {

const vi::y3d::Guid kFormat = {
    {0x73, 0x2b, 0x35, 0xaf, 0x5d, 0xe5, 0x8d, 0x4f, 0xb8, 0x07, 0x78, 0xd4, 0xcd, 0x74, 0xe7, 0x6c}};

std::vector<uint8_t> ValidHeader() {
    std::vector<uint8_t> h(vi::y3d::kHeaderSize, 0);
    vi::y3d::ComputeSignature(h.data());
    h[16] = 3;
    h[20] = 1;
    std::memcpy(h.data() + 40, kFormat.bytes, 16);
    return h;
}

// Sets each block's check value to the CRC-32 of its stored bytes, for as long as blocks fit.
void FixCheckValues(std::vector<uint8_t>& file) {
    vi::fmt::ByteReader r(file.data(), file.size());
    r.seek(vi::y3d::kHeaderSize);
    uint32_t reserved = 0, type = 0, raw = 0, stored = 0, check = 0;
    while (r.u32(reserved) && r.u32(type) && r.u32(raw) && r.u32(stored) && r.u32(check)) {
        const size_t checkAt = r.pos() - 4;
        std::span<const uint8_t> bytes;
        if (!r.view(stored, bytes))
            return;
        const uint32_t crc = vi::y3d::Crc32(bytes.data(), bytes.size());
        for (int i = 0; i < 4; ++i)
            file[checkAt + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
}

// What a threaded read and a serial read of the same bytes must agree on.
bool SameRead(const vi::y3d::Y3DContainerState& a, const vi::y3d::Y3DReadReport& ra,
              const vi::y3d::Y3DContainerState& b, const vi::y3d::Y3DReadReport& rb) {
    if (a.parts.size() != b.parts.size() || a.part_counter != b.part_counter ||
        a.special_flags != b.special_flags || a.textures.size() != b.textures.size() ||
        a.light_sets.size() != b.light_sets.size() ||
        a.material_libraries.size() != b.material_libraries.size() || ra.blocks.size() != rb.blocks.size() ||
        ra.notices.size() != rb.notices.size())
        return false;
    for (size_t i = 0; i < a.parts.size(); ++i)
        if (a.parts[i].geometry != b.parts[i].geometry ||
            a.parts[i].instances.size() != b.parts[i].instances.size() ||
            a.parts[i].pending_chunks.size() != b.parts[i].pending_chunks.size())
            return false;
    for (size_t i = 0; i < ra.blocks.size(); ++i)
        if (ra.blocks[i].outcome != rb.blocks[i].outcome ||
            ra.blocks[i].content_size != rb.blocks[i].content_size)
            return false;
    for (size_t i = 0; i < ra.notices.size(); ++i)
        if (ra.notices[i].code != rb.notices[i].code || ra.notices[i].offset != rb.notices[i].offset)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> header = ValidHeader();
    std::vector<uint8_t> file;
    if (size > 0 && data[0] != header[0]) {
        file = header;
        file.insert(file.end(), data + 1, data + size);
        if (data[0] & 1)
            FixCheckValues(file);
    } else {
        file.assign(data, data + size);
    }
    const vi::y3d::Guid* accepted[] = {&kFormat, nullptr};
    vi::y3d::Y3DContainerState state;
    vi::y3d::Y3DReadReport report;
    vi::y3d::ReadContainer(file, accepted, state, &report);
    // A library keeps where its strings are, never a copy per string: the table lies in the blob and each
    // string takes at least its terminator.
    for (const vi::y3d::Y3DMaterialLibData& lib : state.material_libraries) {
        const ZTX::LibraryStringTable& t = lib.strings;
        if (t.offset > lib.blob.size() || t.size > lib.blob.size() - t.offset || t.count > t.size)
            std::abort();
    }
    // Blocks decoded on threads give what the serial read gives.
    vi::y3d::Y3DContainerState serial;
    vi::y3d::Y3DReadReport serialReport;
    vi::y3d::ReadContainer(file, accepted, serial, &serialReport, {1});
    if (!SameRead(state, report, serial, serialReport))
        std::abort();
    vi::y3d::ProbeMayBeReadable(file, nullptr);
    // A second read on the same state exercises the growing lists and the running part counter.
    vi::y3d::ReadContainer(file, accepted, state, nullptr);
    return 0;
}
