// ZCO/LMO blobs, tagged containers and embedded-texture tables; the first byte picks the reader (0 blob,
// 1 tagged container, 2 texture table). Accepted images have their records read; every descriptor and
// table image must lie within the input.
#include <cstdlib>

#include "formats/blob/zco_blob.h"

using namespace ZTX;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1u << 20)
        return 0;
    const uint8_t* bytes = data + 1;
    const uint32_t n = uint32_t(size - 1);
    ZcoImage image;
    bool have_image = false;
    switch (data[0] % 3) {
    case 0: {
        ZcoOptions options;
        std::string name;
        std::vector<ZcoDescriptor> descriptors;
        have_image = BlobToZCORObj(&options, bytes, n, true, image, name, descriptors);
        for (const ZcoDescriptor& d : descriptors)
            if (uint64_t(d.offset) + d.size > n)
                std::abort();
        break;
    }
    case 1: {
        TaggedContainer c;
        if (ReadTaggedContainer(bytes, n, c))
            have_image = FixupZCOImage(c.payload, c.payload_length, false, image);
        break;
    }
    default: {
        std::vector<ZcoEmbeddedTexture> entries;
        ReadEmbeddedTextures({bytes, n}, entries);
        for (const ZcoEmbeddedTexture& e : entries)
            if ((e.kind == ZcoEmbeddedTexture::kImage &&
                 (e.image.data() < bytes || e.image.data() + e.image.size() > bytes + n)) ||
                (e.kind == ZcoEmbeddedTexture::kReuse && e.reuse_of >= e.entry))
                std::abort();
        break;
    }
    }
    if (have_image) {
        ZcoRecords records;
        if (ReadZcoRecords(image, records) && records.faces.size() != image.counts[kZcoFaces])
            std::abort();
    }
    return 0;
}
