// ZCO blobs and q7k! containers built to multiply work or memory: descriptors that all name the whole
// blob, containers that state far more than their stream holds, instance parts repeated past what the
// file's bytes could describe.

#include <gtest/gtest.h>

#include "formats/blob/q7k_object.h"
#include "formats/blob/zco_plan.h"
#include "tests/support/alloc_count/alloc_count.h"
#include "tests/support/zco_writer/blob_hostile.h"

using namespace ZTX;

// The chunks kept for the model hold no more than the blob: one descriptor per id, the rest dropped.
TEST(BlobWork, DescriptorsNamingTheWholeBlob) {
    const uint32_t count = 16'000;
    const std::vector<uint8_t> blob = zco_writer::BlobOfWholeBlobDescriptors(count);
    ZcoImage image;
    std::string name;
    std::vector<ZcoDescriptor> descriptors;
    ZcoRecords records;
    ASSERT_TRUE(BlobToZCORObj(nullptr, blob.data(), uint32_t(blob.size()), true, image, name, descriptors));
    ASSERT_TRUE(ReadZcoRecords(image, records));
    ASSERT_EQ(count + 3, descriptors.size());
    ZcoPlanInput in;
    in.records = &records;
    in.descriptor_base = blob;
    in.descriptors = descriptors;
    ZcoPlan plan;
    ASSERT_TRUE(PlanZcoModel(in, plan));
    size_t bytes = 0;
    for (const ZcoChunk& c : plan.chunks)
        bytes += c.bytes.size();
    EXPECT_LE(bytes, blob.size());
    ASSERT_EQ(4u, plan.chunks.size()); // the three empty inline chunks and the first whole-blob one
    EXPECT_EQ(1000u, plan.chunks[3].id);
    EXPECT_EQ(count - 1, plan.dropped_chunks);

    // A later descriptor of an id takes the earlier one's place, as the model keeps chunks.
    const ZcoDescriptor same[] = {{7, 0, 10}, {8, 0, 5}, {7, 10, 20}};
    in.descriptors = same;
    ASSERT_TRUE(PlanZcoModel(in, plan));
    ASSERT_EQ(2u, plan.chunks.size());
    EXPECT_EQ(7u, plan.chunks[0].id);
    EXPECT_EQ(blob.data() + 10, plan.chunks[0].bytes.data());
    EXPECT_EQ(20u, plan.chunks[0].bytes.size());
}

// A stated size the stream does not fill costs nothing: the buffer grows with what the stream gives.
TEST(BlobWork, UnpackedSizeStatedPastTheStream) {
    const std::vector<uint8_t> file = zco_writer::Q7kStatingMore(255u << 20, 256u << 10);
    std::vector<uint8_t> payload;
    vi::test::AllocationCount count;
    ASSERT_TRUE(UnpackObjectContainer(file.data(), uint32_t(file.size()), payload));
    EXPECT_LT(count.bytes(), size_t(1) << 20);
    EXPECT_LT(payload.size(), 1024u);
    Q7kObject object;
    EXPECT_TRUE(ParseContainerObject(nullptr, payload, object, false));

    // Past the limit of what a model can use, the claim is refused.
    const std::vector<uint8_t> huge = zco_writer::Q7kStatingMore(257u << 20, 256u << 10);
    EXPECT_FALSE(UnpackObjectContainer(huge.data(), uint32_t(huge.size()), payload));
}

// Instance parts of a large deflated part stop at the budget of the container's bytes.
TEST(BlobWork, InstancesPastTheBytesOfTheFile) {
    const std::vector<uint8_t> file = zco_writer::Q7kManyInstances(100);
    ASSERT_LT(file.size(), 4096u);
    std::vector<uint8_t> payload;
    ASSERT_TRUE(UnpackObjectContainer(file.data(), uint32_t(file.size()), payload));
    Q7kObject object;
    bool all = true;
    ASSERT_TRUE(ParseContainerObject(nullptr, payload, object, false, nullptr, &all, file.size()));
    EXPECT_FALSE(all);
    size_t faces = 0;
    for (const Q7kPart& p : object.parts)
        faces += p.faces.size();
    EXPECT_EQ(60'000u, faces);
    EXPECT_LE(faces, Q7kElementBudget(file.size()));
}
