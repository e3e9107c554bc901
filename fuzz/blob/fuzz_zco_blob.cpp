// ZCO/LMO blobs, tagged containers, embedded-texture tables and q7k! containers; the first byte picks the
// reader (0 blob, 1 tagged container, 2 texture table, 3 q7k! container). Accepted images have their records
// read and planned into model arrays; every descriptor and table image must lie within the input, every part
// corner within its vertices, every planned index within its array.
#include <cstdlib>

#include "formats/blob/q7k_object.h"
#include "formats/blob/zco_plan.h"

using namespace ZTX;

// Input that a reader refuses ends the run quietly with 0; abort is kept for accepted results that
// break a promise.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1u << 20)
        return 0;
    const uint8_t* bytes = data + 1;
    const uint32_t n = uint32_t(size - 1);
    ZcoImage image;
    bool have_image = false;
    std::vector<ZcoDescriptor> descriptors;
    // The low two bits pick the reader, while bits 2 and 3 stay free as construction and expanded
    // flags further down: 0x0C is the blob reader with both set.
    switch (data[0] % 4) {
    case 0: {
        ZcoOptions options;
        std::string name;
        have_image = BlobToZCORObj(&options, bytes, n, true, image, name, descriptors);
        // Checked whether or not the blob was accepted; the 64-bit sum keeps a large offset plus
        // size from wrapping to a small value.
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
        // The result is dropped: the call only runs the probe on the same bytes.
        ProbeObjectContainer(bytes, n);
        std::vector<uint8_t> payload;
        if (!UnpackObjectContainer(bytes, n, payload))
            break;
        Q7kObject object;
        std::vector<ZcoDescriptor> table;
        if (!ParseContainerObject(nullptr, payload, object, data[0] & 4, &table, nullptr, n))
            break;
        // These descriptors are measured against the unpacked payload, not against the input bytes
        // as in the blob case.
        for (const ZcoDescriptor& d : table)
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
        // A reuse entry must point to an earlier one, so entry 3 may reuse 0 to 2 but never
        // itself.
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
        if (!ReadZcoRecords(image, records))
            return 0;
        if (records.faces.size() != image.counts[kZcoFaces])
            std::abort();
        ZcoPlanInput in;
        in.records = &records;
        in.construction = data[0] & 4;
        in.expanded = data[0] & 8;
        in.descriptor_base = {bytes, n};
        // Filled by the blob reader alone; for a tagged container the list is empty.
        in.descriptors = descriptors;
        ZcoPlan plan;
        if (!PlanZcoModel(in, plan))
            return 0;
        // Subsets must tile the triangle list in order, without gap or overlap: subsets of 2 and 3
        // triangles start at 0 and 2, and the list then holds 15 indices.
        size_t covered = 0;
        for (const ZcoPlanSubset& s : plan.subsets) {
            if (s.first_triangle != covered || s.material >= plan.materials.size())
                std::abort();
            covered += s.triangle_count;
        }
        if (covered * 3 != plan.triangles.size())
            std::abort();
        for (uint32_t t : plan.triangles)
            if (t >= plan.vertices.size())
                std::abort();
    }
    return 0;
}
