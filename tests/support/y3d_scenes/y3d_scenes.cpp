/*
 * Produces box geometry and a complete object file for tests. BoxContainer describes a box as a
 * mesh of strips, encodes it as a stream and wraps that in a container. CubeSceneFile uses such a
 * container as the geometry of an instanced part, adds materials, lights and extra records as
 * chunks, and puts the chunks in one uncompressed block between the file header and the end block.
 */
#include "tests/support/y3d_scenes/y3d_scenes.h"

#include <cstring>

#include "tests/support/geometry_writer/container_writer.h"
#include "tests/support/geometry_writer/mesh_stream_writer.h"

namespace vi::y3d::test {

namespace {

struct Vec3 {
    float x, y, z;
};
Vec3 Add(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Scale(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

Bytes BoxContainer(const float centre[3], const float half[3], uint32_t lightPoints, float creaseAngle) {
    struct Side {
        Vec3 n, up;
    } sides[] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                 {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}}};
    const Vec3 c0{centre[0], centre[1], centre[2]};
    // Scales each axis by its own half size. The side vectors lie along the axes, so they keep
    // their direction and only change length.
    auto scaled = [&](Vec3 v) { return Vec3{v.x * half[0], v.y * half[1], v.z * half[2]}; };
    vi::geomw::MeshDesc mesh;
    vi::geomw::SubsetDesc subset;
    for (const Side& s : sides) {
        // For the side with n = +x and up = +y this gives right = +z. With centre 0 and half size
        // 1 the corners are then (1,1,-1), (1,1,1), (1,-1,-1) and (1,-1,1): upper pair first, as a
        // strip needs. The first triangle's edges have a cross product along +x, out of the box.
        const Vec3 right = Cross(s.n, s.up);
        const Vec3 c = Add(c0, scaled(s.n));
        const Vec3 u = scaled(s.up), r = scaled(right);
        const Vec3 corners[4] = {Add(Add(c, u), Scale(r, -1)), Add(Add(c, u), r),
                                 Add(Add(c, Scale(u, -1)), Scale(r, -1)), Add(Add(c, Scale(u, -1)), r)};
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        // Each side gets four vertices of its own, 24 in all, because a corner has different
        // texture coordinates on each side it touches. The third side's strip is 8, 9, 10, 11.
        vi::geomw::StripDesc strip;
        for (int k = 0; k < 4; ++k) {
            strip.vertices.push_back(static_cast<uint32_t>(mesh.vertices.size()));
            mesh.vertices.push_back({corners[k].x, corners[k].y, corners[k].z, uv[k][0], uv[k][1]});
        }
        subset.strips.push_back(strip);
    }
    mesh.subsets.push_back(subset);
    vi::geomw::StreamOptions options;
    options.fvf = 0x102; // position and one texture set; normals are computed
    options.qn = 0;
    options.predict = false;
    options.ring = false;
    options.huffman = false;
    vi::geomw::ContainerDesc container;
    // Without light points or a crease angle the container keeps its default magic. The five bytes
    // copied include the literal's terminating zero.
    if (lightPoints || creaseAngle != 0.0f) {
        std::memcpy(container.magic, "ZTGY", 5);
        container.crease_angle = creaseAngle;
        for (uint32_t i = 0; i < lightPoints; ++i)
            container.light_points.push_back({{centre[0], centre[1], centre[2]}, {1, 1, 1, 1}});
    }
    container.parts.push_back(vi::geomw::EncodeMeshStream(mesh, options).bytes);
    return vi::geomw::WriteContainer(container);
}

CubeScene CubeSceneFile() {
    CubeScene scene;
    const float centre[3] = {0, 0, 0}, half[3] = {1, 1, 1};
    const Bytes cube = BoxContainer(centre, half, 1);

    MaterialRecipe red;
    red.name = "Wuerfel";
    // Taken from the scene struct, so the colour a test compares with and the one in the file stay
    // the same.
    red.diffuse = scene.cube_diffuse;
    red.ambient = 0xFF000000;

    LightRecipe point;
    point.type = 1;
    point.diffuse[1] = point.diffuse[2] = 0;
    LightRecipe sun;
    sun.direction[0] = 0;
    sun.direction[1] = 0;
    sun.direction[2] = 1;

    ByteSink reflections;
    // A record takes 4 + 32 + 2 = 38 bytes. The two differ in the first word, the fourth float and
    // the last byte, which is 1 for the first record only.
    for (uint32_t k = 0; k < 2; ++k) {
        reflections.u32(0x2000 + k);
        const float values[8] = {0, 1, 0, float(k), 0, 0, 1, 0};
        for (float v : values)
            reflections.f32(v);
        reflections.u8(1).u8(uint8_t(k == 0));
    }
    const float target[3] = {0, 0, 0}, eye[3] = {0, 0, -10};

    // The order of the two light chunks matters, as instances name a light set by number counted
    // from 1, with 0 for none. The record size of 76 is needed too: at 72 PartKind8 would leave
    // the light set out of the records.
    const Bytes chunks = Chunks({
        Chunk(2, MaterialLibrary({0}, {red})),
        Chunk(9, LightSetPayload({{0, LightChunk(point), std::nullopt}})),
        Chunk(9, LightSetPayload({{0, LightChunk(sun), std::nullopt}})),
        Chunk(8, PartKind8(cube, {Placed(0, -2, 0, 0, 1, 1), Placed(1, 2, 0, 0, 1, 0)}, 76)),
        Chunk(7, ExtraChunksPayload(
                     {{273, 0, Viewpoint(target, eye, 0.785398f)}, {276, 0, reflections.take()}})),
        Chunk(11, SpecialFlagsPayload({0, 0, 0})),
    });
    scene.file = Concat({Header(), PlainBlock(chunks), EndBlock()});
    return scene;
}

} // namespace vi::y3d::test
