// make_model_samples DIR: writes a small model of each format the model loader opens besides object files,
// for opening in the viewer by hand: box.3ds (a box with a red, a green and a textured material, its
// checker image beside it as checker.bmp), box.zco (a ZCO blob of a box in six colours, one side with
// an embedded image), box.tag (the same box in a tagged container) and tower.q7k / tower_z.q7k (a strip of
// two quads and an instance of it, stored and deflated).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/blob/zco_blob.h"
#include "formats/common/model_chunk_ids.h"
#include "tests/support/bmp_writer/bmp_writer.h"
#include "tests/support/studio_writer/studio_writer.h"
#include "tests/support/zco_scenes/zco_scenes.h"
#include "tests/support/zco_writer/q7k_writer.h"
#include "tests/support/zco_writer/zco_writer.h"

namespace sw = studio_writer;
namespace zw = zco_writer;
namespace qw = q7k_writer;
using Bytes = std::vector<uint8_t>;
using vi::fmt::kChunkTextureTable;
using ZTX::kZcoFaceQuad;
using ZTX::kZcoMatTextured;

namespace {

bool Save(const std::string& path, const Bytes& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

// A side x side 24-bit BMP: a checker of 8 x 8 cells, yellow and blue, a red top-left cell.
Bytes Checker(uint32_t side) {
    const uint32_t cell = side / 8;
    return bmp_writer::Bmp24(side, side, [&](uint32_t x, uint32_t y) {
        const uint32_t cx = x / cell, cy = y / cell;
        if (cx == 0 && cy == 0)
            return bmp_writer::Rgb{255, 0, 0};
        return (cx + cy) % 2 ? bmp_writer::Rgb{30, 60, 200} : bmp_writer::Rgb{255, 220, 0};
    });
}

// The six sides of the box [lo, hi]^3 as quads of four corners each, counter-clockwise seen from outside.
std::vector<std::vector<float>> BoxSides(float lo, float hi) {
    return {
        {lo, lo, hi, hi, lo, hi, hi, hi, hi, lo, hi, hi}, // +z
        {hi, lo, lo, lo, lo, lo, lo, hi, lo, hi, hi, lo}, // -z
        {hi, lo, hi, hi, lo, lo, hi, hi, lo, hi, hi, hi}, // +x
        {lo, lo, lo, lo, lo, hi, lo, hi, hi, lo, hi, lo}, // -x
        {lo, hi, hi, hi, hi, hi, hi, hi, lo, lo, hi, lo}, // +y
        {lo, lo, lo, hi, lo, lo, hi, lo, hi, lo, lo, hi}, // -y
    };
}

Bytes StudioBox() {
    sw::Mesh box;
    box.name = "box";
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    for (const auto& side : BoxSides(-50, 50)) {
        const uint16_t first = uint16_t(box.vertices.size() / 3);
        box.vertices.insert(box.vertices.end(), side.begin(), side.end());
        box.uv.insert(box.uv.end(), uv, uv + 8);
        // Both triangles of the side, as its corners run.
        box.faces.insert(box.faces.end(), {first, uint16_t(first + 1), uint16_t(first + 2), 7, first,
                                           uint16_t(first + 2), uint16_t(first + 3), 7});
    }
    box.groups = {{"checker", {0, 1, 4, 5}}, {"red", {2, 3, 6, 7}}, {"green", {8, 9, 10, 11}}};
    box.smoothing.assign(12, 0);
    for (uint32_t f = 0; f < 12; ++f)
        box.smoothing[f] = 1u << (f / 2);
    sw::Material checker, red, green;
    checker.name = "checker";
    checker.diffuse = std::vector<float>{1, 1, 1};
    checker.maps = {sw::Map{0xA200, "checker.bmp", 100, {}, {}, {}, {}, {}}};
    red.name = "red";
    red.ambient = std::vector<float>{0.3f, 0, 0};
    red.diffuse = std::vector<float>{0.9f, 0.1f, 0.1f};
    red.specular = std::vector<float>{1, 1, 1};
    red.shininess = 40;
    green.name = "green";
    green.diffuse = std::vector<float>{0.1f, 0.8f, 0.2f};
    return sw::File(
        {sw::MaterialChunk(checker), sw::MaterialChunk(red), sw::MaterialChunk(green), sw::MeshObject(box)});
}

zw::Image ZcoBox(bool with_names) {
    zw::Image im;
    im.with_names = with_names;
    const float colours[6][3] = {{1, 1, 1},          {0.9f, 0.1f, 0.1f}, {0.1f, 0.8f, 0.2f},
                                 {0.2f, 0.3f, 0.9f}, {0.9f, 0.9f, 0.1f}, {0.8f, 0.4f, 0.1f}};
    for (int m = 0; m < 6; ++m) {
        zw::Material mat;
        for (int k = 0; k < 3; ++k)
            mat.colour[k] = colours[m][k];
        mat.ambient = 0.4f;
        if (m == 0)
            mat.flags = kZcoMatTextured, mat.texture = 0;
        im.materials.push_back(mat);
    }
    im.texture_names = {"zco_checker.bmp"}; // in the blob's table, and beside the tagged container
    im.normals = {{0, 0, 1}};
    const float uv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    uint16_t m = 0;
    for (const auto& side : BoxSides(-1, 1)) {
        const uint32_t first = uint32_t(im.vertices.size());
        for (int k = 0; k < 4; ++k)
            im.vertices.push_back({side[3 * k], side[3 * k + 1], side[3 * k + 2], uv[2 * k], uv[2 * k + 1]});
        zw::Face f;
        for (uint32_t k = 0; k < 4; ++k) {
            f.corners[k] = first + k;
            f.neighbours[k] = uint32_t(im.faces.size());
        }
        f.flags = kZcoFaceQuad;
        f.material = m++;
        im.faces.push_back(f);
    }
    return im;
}

Bytes ZcoBlobBox() {
    const Bytes table = zw::WriteTextureTable({{0, int32_t(Checker(64).size()), Checker(64)}});
    zw::Blob b;
    b.name = "Kiste";
    b.tail = table;
    b.inline_slots = {{kChunkTextureTable, 256, uint32_t(table.size())}};
    b.payload = zw::WriteImage(ZcoBox(true));
    return zw::WriteBlob(b);
}

qw::Object Tower() {
    return zco_scenes::Tower("q7k_missing.bmp", Checker(64)); // the image is in the object's table
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_model_samples DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const Bytes object = qw::WriteObject(Tower());
    const bool ok = Save(dir + "box.3ds", StudioBox()) && Save(dir + "checker.bmp", Checker(64)) &&
                    Save(dir + "box.zco", ZcoBlobBox()) &&
                    Save(dir + "box.tag", zco_scenes::Tagged(ZcoBox(false))) &&
                    Save(dir + "zco_checker.bmp", Checker(64)) &&
                    Save(dir + "tower.q7k", qw::WriteContainer(object, 0)) &&
                    Save(dir + "tower_z.q7k", qw::WriteContainer(object, 1));
    if (!ok)
        std::fprintf(stderr, "make_model_samples: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
