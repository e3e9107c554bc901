/*
 * Starts from one simple mesh and multiplies what it stands for through a count, a size or
 * repeated parts. The ZCO case lists the whole blob under many ids. The q7k! cases state a chosen
 * unpacked size or repeat one mesh by instances, both through WriteObject and then WriteContainer.
 */
#include "tests/support/zco_writer/blob_hostile.h"

#include "tests/support/zco_writer/q7k_writer.h"
#include "tests/support/zco_writer/zco_writer.h"

namespace zco_writer {

namespace qw = q7k_writer;

std::vector<uint8_t> BlobOfWholeBlobDescriptors(uint32_t count) {
    Image image;
    image.materials.resize(1);
    image.groups = {{3, 1}};
    image.vertices = {Vertex{0, 0, 0}, Vertex{1, 0, 0}, Vertex{0, 1, 0}};
    Face f;
    f.corners[0] = 0, f.corners[1] = 1, f.corners[2] = 2, f.corners[3] = 2;
    image.faces = {f};
    Blob blob;
    blob.payload = WriteImage(image);
    // Header, 16 bytes per overflow descriptor, payload. Each descriptor holds this total, so it
    // is needed before the tail is built.
    const uint32_t size = 256 + 16 * count + uint32_t(blob.payload.size());
    // The fourth slot points to the overflow list at 256, where the tail begins; its count
    // includes the three inline slots.
    blob.inline_slots = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0xFFFFFFFFu, 256, count + 3}};
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t word : {1000 + i, 0u, size, 0u})
            for (int b = 0; b < 4; ++b)
                blob.tail.push_back(uint8_t(word >> (8 * b)));
    return WriteBlob(blob);
}

namespace {

qw::Object Triangle() {
    qw::Object o;
    qw::Command face;
    o.parts = {qw::MeshPart({qw::VertexOnly(0), qw::VertexOnly(1), qw::VertexOnly(0, 1), face}, 3, 1)};
    o.materials.resize(1);
    return o;
}

} // namespace

std::vector<uint8_t> Q7kStatingMore(uint32_t unpacked, size_t padding) {
    std::vector<uint8_t> file = qw::WriteContainer(qw::WriteObject(Triangle()), 1, unpacked);
    file.resize(file.size() + padding, 0);
    return file;
}

std::vector<uint8_t> Q7kManyInstances(int instances) {
    std::vector<qw::Command> commands = {qw::VertexOnly(0), qw::VertexOnly(1), qw::VertexOnly(0, 1)};
    // Adds 60,000 default commands, one face each; 60,003 commands still fit the part's 16-bit
    // count.
    commands.resize(3 + 60000, qw::Command{});
    qw::Object o;
    o.materials.resize(1);
    o.parts = {qw::MeshPart(commands, 3, 60000)};
    qw::Part instance;
    instance.instance = true;
    // The mesh stays part 0 and only instances are added: 1000 of them stand for 60 million more
    // faces.
    o.parts.resize(1 + size_t(instances), instance);
    return qw::WriteContainer(qw::WriteObject(o), 1);
}

} // namespace zco_writer
