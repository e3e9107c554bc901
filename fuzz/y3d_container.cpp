// Fuzz target for the object-file container walk. An input that starts like a signature is read as a file;
// any other gets a valid header in place of its first byte, so that mutations reach the block and chunk walk
// without having to keep the signature intact.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> header = ValidHeader();
    std::vector<uint8_t> file;
    if (size > 0 && data[0] != header[0]) {
        file = header;
        file.insert(file.end(), data + 1, data + size);
    } else {
        file.assign(data, data + size);
    }
    const vi::y3d::Guid* accepted[] = {&kFormat, nullptr};
    vi::y3d::Y3DContainerState state;
    vi::y3d::Y3DReadReport report;
    vi::y3d::ReadContainer(file, accepted, state, &report);
    vi::y3d::ProbeMayBeReadable(file, nullptr);
    // A second read on the same state exercises the growing lists and the running part counter.
    vi::y3d::ReadContainer(file, accepted, state, nullptr);
    return 0;
}
