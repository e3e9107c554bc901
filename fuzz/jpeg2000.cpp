// Fuzz target for embedded textures: the input is a texture chunk's payload (the first byte chooses whether
// it carries a flags word); when the fields fit, the image is decoded as a JPEG-2000 code stream and the
// pixels written as PNG. Inputs that start like a code stream are also decoded whole.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/jpeg2000/j2k_image.h"
#include "formats/y3d/y3d_handout.h"

namespace {

void Decode(std::span<const uint8_t> bytes) {
    vi::jpeg2000::Image image;
    if (vi::jpeg2000::DecodeCodeStream(bytes, image) == vi::jpeg2000::J2kFault::none)
        (void)vi::jpeg2000::BuildPng(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::span<const uint8_t> all(data, size);
    if (size >= 2 && data[0] == 0xFF && data[1] == 0x4F) { // SOC marker
        Decode(all);
        return 0;
    }
    if (auto tex = vi::y3d::ParseTextureChunk(all.subspan(1), (data[0] & 1) != 0))
        Decode(tex->image);
    return 0;
}
