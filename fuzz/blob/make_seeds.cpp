// Writes the ZCO fuzz seeds into the folder given, each led by the byte that picks its reader: a blob with
// descriptors, a tagged container, an embedded-texture table, q7k! containers stored and deflated, and files
// that once multiplied the work (descriptors that all name the whole blob, a container stating far more than
// its stream, many instances of a large deflated part). With a
// second folder, also the Q7K1 objects of the conversion fuzzer there (led by the construction-flag byte).
#include <string>

#include "fuzz/seed_file.h"
#include "tests/support/zco_writer/blob_hostile.h"
#include "tests/support/zco_writer/q7k_writer.h"
#include "tests/support/zco_writer/zco_writer.h"

namespace zw = zco_writer;

static void Save(const std::string& dir, const char* name, uint8_t kind, const zw::Bytes& b) {
    fuzz_seeds::SaveSeed(dir + "/" + name, b, kind);
}

int main(int argc, char** argv) {
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];
    zw::Image im;
    im.light_points = {{1, 1, 1, 0, 0, 0}};
    zw::Material m;
    m.flags = 1;
    im.materials = {m};
    im.texture_names = {"t.png"};
    im.groups = {{4, 2}};
    im.normals = {{0, 0, 1}};
    im.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1, 0xFFFF}, {0, 1, 0, 0, 1, 0, 0x7E10}};
    zw::Face a, b;
    for (uint32_t k = 0; k < 3; ++k) {
        a.corners[k] = k;
        b.corners[k] = k == 0 ? 0 : k + 1;
    }
    a.neighbours[2] = 1;
    b.neighbours[0] = 0;
    a.flags = 0x4 | 0x40;
    b.flags = 0x4;
    im.faces = {a, b};
    zw::Blob blob;
    blob.payload = zw::WriteImage(im);
    blob.tail = {2, 0, 1, 0, 3, 0, 0, 0, 7, 7, 7};
    blob.inline_slots = {{256, 256, 11}, {77, 256, 4}};
    Save(dir, "blob", 0, zw::WriteBlob(blob));
    im.with_names = false;
    Save(dir, "tagged", 1, zw::WriteTagged({"t.png", "u.png"}, zw::WriteImage(im)));
    Save(dir, "textures", 2,
         zw::WriteTextureTable({{0, 3, {1, 2, 3}}, {1, int32_t(0x80000000u), {}}, {0x8000, 0x00FF8040, {}}}));
    namespace qw = q7k_writer;
    std::vector<qw::Command> commands(4);
    for (int i = 0; i < 3; ++i) {
        commands[i].flags = 0x80 | 0x2 | 0x8;
        commands[i].delta[0] = int16_t(100 * i);
        commands[i].delta[2] = 7;
    }
    commands[3].flags = 0x1 | 0x2 | 0x40 | 0x2000;
    commands[3].options = 0x0D;
    commands[3].delta[0] = 5;
    commands[3].material = 0;
    qw::Object o;
    o.texture_names = {"t.png"};
    o.lights = {{255, 255, 255, 0, 1, 0}};
    o.materials = {qw::Material{}};
    qw::Part mesh;
    mesh.vertices = 4;
    mesh.faces = 1;
    mesh.commands = 4;
    mesh.stream = qw::WriteCommands(commands);
    qw::Part instance;
    instance.instance = true;
    instance.matrix[9] = 3;
    o.parts = {mesh, instance};
    o.chunks = {{20, {1, 2, 3, 4}}};
    o.guids = 1;
    const qw::Bytes payload = qw::WriteObject(o);
    Save(dir, "q7k_stored", 3, qw::WriteContainer(payload, 0));
    Save(dir, "q7k_zlib", 3, qw::WriteContainer(payload, 1));
    Save(dir, "whole_blob_descriptors", 0, zw::BlobOfWholeBlobDescriptors(16'000));
    Save(dir, "q7k_stating_more", 3, zw::Q7kStatingMore(255u << 20, 256u << 10));
    Save(dir, "q7k_many_instances", 3, zw::Q7kManyInstances(100));
    if (argc < 3)
        return 0;
    const std::string convert_dir = argv[2];
    Save(convert_dir, "mesh_and_instance", 0, payload);
    // A strip of quads and triangles over a grid: shared edges, sharp edges, two-sided faces, two
    // materials, wide back-offsets and replaced flags.
    std::vector<qw::Command> grid;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) {
            qw::Command c;
            c.flags = 0x80 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20;
            c.delta[0] = int16_t(col == 0 ? (row ? -300 : 0) : 100);
            c.delta[1] = int16_t(col == 0 && row ? 100 : 0);
            c.delta[3] = int16_t(col * 10);
            c.delta[4] = int16_t(row * 10);
            grid.push_back(c);
        }
    qw::Command quad; // 4 0 1 5 as V - o, V - t, V - l, V - m with V = 7
    quad.flags = 0x1 | 0x400 | 0x800 | 0x1000 | 0x2000;
    quad.options = 0x01 | 0x02 | 0x04;
    quad.back[0] = 3, quad.back[1] = 2, quad.back[2] = 6, quad.back[3] = 7;
    qw::Command tri = quad; // 5 1 2 with 0x100, u16 offsets, two-sided, material 1
    tri.flags = 0x1 | 0x40 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x4000;
    tri.options = 0x08;
    tri.material = 1;
    tri.back[0] = 2, tri.back[1] = 6, tri.back[2] = 5;
    qw::Command replaced; // 0x80 | 0x400 replaced by a plain face
    replaced.flags = 0x80 | 0x400;
    replaced.replaced_flags = 0x8000;
    grid.insert(grid.end(), {quad, tri, replaced});
    qw::Part strip;
    strip.vertices = 8;
    strip.faces = 3;
    strip.commands = uint16_t(grid.size());
    strip.stream = qw::WriteCommands(grid);
    qw::Object g;
    g.name = "Gitter";
    g.texture_names = {"a.png", "b.png"};
    qw::Material textured;
    textured.flags = 0x23;
    textured.texture = 1;
    textured.opacity = 40000;
    g.materials = {qw::Material{}, textured};
    g.parts = {strip, instance};
    g.option_bits = 0x0E;
    Save(convert_dir, "grid", 0, qw::WriteObject(g));
    Save(convert_dir, "grid_construction", 1, qw::WriteObject(g));
    return 0;
}
