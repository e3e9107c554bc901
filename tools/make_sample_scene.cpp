// The sample scene (z up): two instances of a red box standing on a textured grey plate, two material
// libraries, an embedded texture, six standard lights (camera light, sun and counter-sun for day, then for
// night), two named viewpoints, a background record, and a plate that takes computed shadows; and the same
// scene with the plate a mirror.
#include "tools/make_sample_scene.h"

#include <cstring>

#include "tests/support/bmp_writer/bmp_writer.h"
#include "tests/support/y3d_scenes/y3d_scenes.h"
#include "tests/support/y3d_writer/y3d_writer.h"

namespace vi::tools {

using namespace vi::y3d::test;

namespace {

struct Vec3 {
    float x, y, z;
};

// A ZTGE container of one box.
Bytes Box(Vec3 centre, Vec3 half) {
    const float c[3] = {centre.x, centre.y, centre.z}, h[3] = {half.x, half.y, half.z};
    return BoxContainer(c, h);
}

// An 8x8 24-bit BMP in two greys, checkered in 2x2 squares.
Bytes CheckerBmp() {
    return bmp_writer::Bmp24(8, 8, [](uint32_t x, uint32_t y) {
        const uint8_t v = ((x / 2 + (7 - y) / 2) % 2) ? 0xA0 : 0x70;
        return bmp_writer::Rgb{v, v, v};
    });
}

LightRecipe Directional(float r, float g, float b, Vec3 dir) {
    LightRecipe l;
    l.type = 3;
    l.diffuse[0] = r;
    l.diffuse[1] = g;
    l.diffuse[2] = b;
    l.direction[0] = dir.x;
    l.direction[1] = dir.y;
    l.direction[2] = dir.z;
    return l;
}

std::vector<uint8_t> Scene(bool mirrorPlate) {
    const Bytes box = Box({0, 0, 1}, {1, 1, 1});
    const Bytes plate = Box({0, 0, -0.1f}, {5, 5, 0.1f});

    MaterialRecipe red;
    red.name = "Kiste";
    red.diffuse = 0xFFD02020;
    red.ambient = 0xFF401010;
    MaterialRecipe grey;
    grey.name = "Platte";
    grey.diffuse = 0xFFB0B0B0;
    grey.ambient = 0xFF303030;
    grey.base_texture = "platte.bmp";
    if (mirrorPlate) {
        // The mirror class: the plate's subset below is a mirror at the viewer's reflection level, and shows
        // 0.6 of its reflection under 0.4 of its own colour.
        grey.name = "Spiegel";
        grey.flags = 0x10000;
        grey.mirror = 0.6f;
    }

    std::vector<LightRecord> lights;
    const LightRecipe standard[6] = {
        Directional(0.5f, 0.5f, 0.5f, {0, 1, 0}),           // camera light, day
        Directional(1.0f, 0.95f, 0.85f, {-0.5f, 0.3f, -1}), // sun, day
        Directional(0.3f, 0.3f, 0.35f, {0.5f, -0.3f, 1}),   // counter-sun, day
        Directional(0.2f, 0.2f, 0.3f, {0, 1, 0}),           // camera light, night
        Directional(0.25f, 0.25f, 0.4f, {-0.5f, 0.3f, -1}), // moon, night
        Directional(0.1f, 0.1f, 0.15f, {0.5f, -0.3f, 1}),   // counter-light, night
    };
    for (const LightRecipe& l : standard)
        lights.push_back({0, LightChunk(l), std::nullopt});

    const float target[3] = {0, 0, 1};
    const float front[3] = {4, -10, 5};
    const float side[3] = {-11, 2, 3};
    const Bytes viewpoints =
        Concat({Viewpoint(target, front, 0.785398f), Viewpoint(target, side, 0.785398f)});
    // Name entries: 2 unread bytes, the name, 0x01 and 0x00.
    ByteSink names;
    for (const char* name : {"Vorne", "Seite"})
        names.u16(0).bytes(name, std::strlen(name)).u8(1).u8(0);
    // The marked background form: "ZXBG", 4 bytes, then the 140-byte record (a gradient sky, no textures).
    ByteSink background;
    background.bytes("ZXBG", 4).u32(0).u32(1);
    const float colours[16] = {26 / 255.f, 102 / 255.f, 1, 1, 202 / 255.f, 218 / 255.f, 251 / 255.f, 1,
                               21 / 255.f, 74 / 255.f,  0, 1, 60 / 255.f,  214 / 255.f, 0,           1};
    for (float c : colours)
        background.f32(c);
    background.u32(0).u32(0).f32(0).f32(0).f32(1.0471976f).f32(0).u8(1).u8(0).u16(0);
    background.f32(0).f32(1).f32(0).f32(1).u32(0).u32(0).u32(0).u8(0).u8(0).u16(0).u32(0).u32(0).f32(0);

    // The plate's one subset takes computed shadows: class 0x2000 with a mirror plane, its top face (z = 0).
    // Without the mirror material's flag it reflects nothing, so it draws as a plain plate.
    ByteSink reflection;
    reflection.u32(0x2000).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).u8(0).u8(1);
    const Bytes bakeable = reflection.take();

    const Bytes geometry =
        Chunks({Chunk(8, PartKind8(box, {Placed(0, -2.5f, 0, 0, 1, 0), Placed(1, 2.5f, 1, 0, 1, 0)}, 76)),
                Chunk(8, PartKind8(plate, {Placed(2, 0, 0, 0, 2, 0)}, 76))});
    const Bytes scene = Chunks({
        Chunk(4, TexturePayload("platte.bmp", CheckerBmp())),
        Chunk(2, MaterialLibrary({0}, {red})),
        Chunk(2, MaterialLibrary({0}, {grey})),
        Chunk(9, LightSetPayload(lights)),
        Chunk(7, ExtraChunksPayload({{273, 1, viewpoints},
                                     {65538, 1, names.take()},
                                     {274, 1, background.take()},
                                     {276, 1, bakeable}})),
        Chunk(11, SpecialFlagsPayload({0, 1, 0x3F})),
    });
    HeaderOptions header;
    header.option_word = 1; // offer the stored viewpoints
    return Concat({Header(header), Bzip2Block(geometry), PlainBlock(scene), EndBlock()});
}

} // namespace

std::vector<uint8_t> SampleScene() {
    return Scene(false);
}

std::vector<uint8_t> MirrorScene() {
    return Scene(true);
}

} // namespace vi::tools
