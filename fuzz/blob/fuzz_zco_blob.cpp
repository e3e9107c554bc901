// ZCO/LMO blobs, tagged containers, embedded-texture tables and q7k! containers; the first byte picks the
// reader (0 blob, 1 tagged container, 2 texture table, 3 q7k! container). Accepted images have their records
// read; every descriptor and table image must lie within the input, every part corner within its vertices.
#include <cstdlib>

#include "formats/blob/q7k_object.h"

using namespace ZTX;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1u << 20)
        return 0;
    const uint8_t* bytes = data + 1;
    const uint32_t n = uint32_t(size - 1);
    ZcoImage image;
    bool have_image = false;
    switch (data[0] % 4) {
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
    case 3: {
        ProbeObjectContainer(bytes, n);
        std::vector<uint8_t> payload;
        if (!UnpackObjectContainer(bytes, n, payload))
            break;
        Q7kObject object;
        std::vector<ZcoDescriptor> descriptors;
        if (!ParseContainerObject(nullptr, payload, object, data[0] & 4, &descriptors))
            break;
        for (const ZcoDescriptor& d : descriptors)
            if (uint64_t(d.offset) + d.size > payload.size())
                std::abort();
        for (const Q7kPart& part : object.parts)
            for (const Q7kFace& f : part.faces)
                for (uint32_t c : f.corners)
                    if (c >= part.vertices.size())
                        std::abort();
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
