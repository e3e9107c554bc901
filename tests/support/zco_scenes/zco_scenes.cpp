/*
 * Fills the writers' structs with small scenes whose corners and indices can be worked out by
 * hand. For ZCO, Quads sets up the image's tables and calls AddQuad once per material, and Tagged
 * turns an image into bytes. For Q7K1, Strip makes the mesh, Tower wraps it in an object and
 * LitTower extends that object. Apart from Tagged's result the scenes stay structs, so a test can
 * still alter them before writing.
 */
#include "tests/support/zco_scenes/zco_scenes.h"

#include "formats/blob/zco_blob.h"
#include "formats/common/model_chunk_ids.h"

namespace zco_scenes {

namespace zw = zco_writer;
namespace qw = q7k_writer;

zw::Material Colour(float r, float g, float b, uint32_t texture, uint32_t flags) {
    zw::Material m;
    m.colour[0] = r;
    m.colour[1] = g;
    m.colour[2] = b;
    m.texture = texture;
    m.flags = flags;
    return m;
}

void AddQuad(zw::Image& im, float at, uint16_t material, float z) {
    // Corners index the image's one vertex list, so the base is taken before the pushes: a second
    // quad gets corners 4 to 7.
    const uint32_t first = uint32_t(im.vertices.size());
    im.vertices.push_back({at, 0, z, 0, 0});
    im.vertices.push_back({at + 1, 0, z, 1, 0});
    im.vertices.push_back({at + 1, 1, z, 1, 1});
    im.vertices.push_back({at, 1, z, 0, 1});
    zw::Face f;
    for (uint32_t k = 0; k < 4; ++k) {
        f.corners[k] = first + k;
        // The face is not pushed yet, so the present count is its own index.
        f.neighbours[k] = uint32_t(im.faces.size());
    }
    f.flags = ZTX::kZcoFaceQuad;
    f.material = material;
    im.faces.push_back(f);
}

zw::Image Quads(const std::vector<zw::Material>& materials, const std::vector<std::string>& textureNames) {
    zw::Image im;
    im.light_points = {{1, 0.5f, 0.25f, 3, 4, 5}};
    im.materials = materials;
    im.texture_names = textureNames;
    im.normals = {{0, 0, 1}};
    for (uint16_t m = 0; m < materials.size(); ++m)
        AddQuad(im, 2.0f * m, m);
    return im;
}

Bytes Tagged(zw::Image im) {
    // Changes only this by-value copy. Left on, the names would be written in the image as well as
    // in the container.
    im.with_names = false;
    return zw::WriteTagged(im.texture_names, zw::WriteImage(im));
}

qw::Part Strip(bool sharp) {
    // Deltas count from the vertex before: (-2, 1) steps from (2, 0) back to (0, 1).
    std::vector<qw::Command> c = {qw::VertexOnly(0),     qw::VertexOnly(1), qw::VertexOnly(1),
                                  qw::VertexOnly(-2, 1), qw::VertexOnly(1), qw::VertexOnly(1)};
    // With 0x100 and V = 5 the corners are V - o, V - m, V - l, V - t.
    auto quad = [](uint16_t o, uint16_t m, uint16_t l, uint16_t t) {
        qw::Command q;
        q.flags = 0x1 | 0x100 | 0x400 | 0x800 | 0x1000;
        q.options = 0x01 | 0x02;
        q.back[0] = o, q.back[1] = m, q.back[2] = l, q.back[3] = t;
        return q;
    };
    c.push_back(quad(5, 4, 1, 2)); // 0 1 4 3
    // Must come before the next push, while back() is still the left quad.
    if (sharp)
        c.back().flags |= 0x4000;
    c.push_back(quad(4, 3, 0, 1)); // 1 2 5 4
    c.back().flags |= 0x40;
    c.back().material = 1;
    return qw::MeshPart(c, 6, 2);
}

qw::Object Tower(const std::string& textureName, const Bytes& image) {
    qw::Object o;
    o.name = "Turm";
    o.texture_names = {textureName};
    qw::Material red, textured;
    red.colour[1] = red.colour[2] = 0;
    textured.flags = 0x01;
    o.materials = {red, textured};
    qw::Part instance;
    instance.instance = true;
    instance.matrix[11] = 2;
    o.parts = {Strip(), instance};
    o.chunks = {{vi::fmt::kChunkTextureTable, zw::WriteTextureTable({{0, int32_t(image.size()), image}})}};
    return o;
}

qw::Object LitTower(const std::string& textureName, const Bytes& image, std::size_t extraBytes) {
    qw::Object o = Tower(textureName, image);
    o.lights = {{255, 0, 51, 1, 2, 3}};
    // Appended, because assigning chunks here would drop the texture table Tower put in.
    o.chunks.push_back({273, Bytes(extraBytes, 7)});
    o.option_bits = 0x0A;
    o.option_value = 1.5f;
    return o;
}

} // namespace zco_scenes
