#pragma once
// Test-only writers of Q7K1 objects, their mesh command streams and q7k! containers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace q7k_writer {

using Bytes = std::vector<uint8_t>;

// One mesh command, written field by field as the flags call for.
struct Command {
    uint16_t flags = 0;
    std::optional<uint16_t> replaced_flags; // written after flags (with 0x80 and 0x400)
    uint8_t options = 0;
    int16_t delta[5] = {};
    uint16_t material = 0;
    uint16_t back[4] = {0, 1, 2, 3}; // o, m, l, t as written
};
Bytes WriteCommands(const std::vector<Command>& commands);

struct Part {
    bool instance = false;
    float box[10] = {0, 0, 0, 32767, 32767, 32767, 0, 32767, 0, 32767}; // unit steps
    uint16_t vertices = 0, faces = 0, commands = 0;
    float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    uint16_t repeats = 0;
    Bytes stream; // mesh parts
};
struct Material {
    uint8_t colour[3] = {255, 255, 255}, specular[3] = {};
    uint16_t opacity = 0, ambient = 256, diffuse = 256, specular_factor = 0, shininess = 0, texture = 0;
    uint8_t flags = 0;
};
struct Chunk {
    uint32_t id;
    Bytes data;
};
struct Object {
    int guids = 0;
    std::string name = "obj";
    uint16_t name_field = 0; // 0: the name and its zero
    std::vector<std::string> texture_names;
    std::vector<std::vector<float>> lights; // r, g, b bytes as floats, x, y, z
    std::vector<Material> materials;
    std::vector<Part> parts;
    std::vector<Chunk> chunks;
    uint8_t option_bits = 0;
    float option_value = 0;
};
Bytes WriteObject(const Object& o);

// A command that makes a vertex only (x and, when not 0, y deltas).
Command VertexOnly(int16_t dx, int16_t dy = 0);
// A mesh part of the given commands with room for what they make.
Part MeshPart(const std::vector<Command>& commands, uint16_t vertices = 16, uint16_t faces = 16);

// compression 0 stores, 1 deflates; unpacked defaults to the payload's size.
Bytes WriteContainer(const Bytes& payload, uint32_t compression, std::optional<uint32_t> unpacked = {});

} // namespace q7k_writer
