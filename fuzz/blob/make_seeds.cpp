// Writes the ZCO fuzz seeds into the folder given, each led by the byte that picks its reader: a blob with
// descriptors, a tagged container, an embedded-texture table, q7k! containers stored and deflated.
#include <cstdio>
#include <string>

#include "tests/support/zco_writer/q7k_writer.h"
#include "tests/support/zco_writer/zco_writer.h"

namespace zw = zco_writer;

static void Save(const std::string& dir, const char* name, uint8_t kind, const zw::Bytes& b) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f)
        return;
    std::fputc(kind, f);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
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
    return 0;
}
