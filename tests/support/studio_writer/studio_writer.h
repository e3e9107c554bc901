#pragma once
// Test-only writer of 3D Studio chunk files: nested chunks with computed or forced lengths, and recipes for
// meshes, materials, lights and key-frame nodes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace studio_writer {

using Bytes = std::vector<uint8_t>;

// Little-endian payload builder.
struct Payload {
    Bytes bytes;
    Payload& U8(uint8_t v);
    Payload& U16(uint16_t v);
    Payload& I16(int16_t v) { return U16(uint16_t(v)); }
    Payload& U32(uint32_t v);
    Payload& F32(float v);
    Payload& Floats(std::initializer_list<float> v);
    Payload& Name(const std::string& s); // zero-terminated
    Payload& Raw(const Bytes& b);
};

struct Chunk {
    uint16_t id = 0;
    Bytes payload;
    std::vector<Chunk> children;
    std::optional<uint32_t> length; // written instead of the computed one
};

Chunk Make(uint16_t id, const Payload& p = {}, std::vector<Chunk> children = {});
Bytes Write(const Chunk& c);
Bytes WriteAll(const std::vector<Chunk>& chunks);

struct Group {
    std::string material;
    std::vector<uint16_t> faces;
};
struct Mesh {
    std::string name;
    std::vector<float> vertices; // 3 a vertex
    std::vector<float> uv;       // 2 a vertex, as stored
    std::vector<uint16_t> faces; // 4 a face: a, b, c, flags
    std::vector<Group> groups;   // written inside the face chunk
    std::vector<uint32_t> smoothing;
    std::optional<std::vector<float>> local; // 12 floats
    bool no_shadow = false;
};
Chunk MeshObject(const Mesh& m);

struct Map {
    uint16_t id = 0xA200;
    std::string file;
    std::optional<int16_t> percent;
    std::optional<float> u_scale, v_scale, u_offset, v_offset, rotation;
};
struct Material {
    std::string name;
    std::optional<std::vector<float>> ambient, diffuse, specular; // float colours (0x0010)
    std::optional<std::vector<uint8_t>> diffuse_bytes;            // byte colour (0x0011)
    std::optional<int16_t> shininess, strength, transparency, self_amount;
    bool self_illum = false, two_sided = false;
    std::vector<Map> maps;
};
Chunk MaterialChunk(const Material& m);

struct Light {
    std::string name;
    float position[3] = {};
    std::optional<std::vector<float>> colour;
    std::optional<std::vector<float>> spot_target;
    bool off = false;
    std::optional<float> multiplier;
};
Chunk LightObject(const Light& l);

struct Key {
    uint32_t frame = 0;
    uint16_t flags = 0;        // bits 0..4: tension, continuity, bias, ease to, ease from
    std::vector<float> extras; // one per set flag bit
    std::vector<float> value;  // 3 or 4 floats
};
struct Track {
    uint16_t flags = 0;
    std::vector<Key> keys;
    std::optional<uint32_t> count; // written instead of the number of keys
};
Chunk TrackChunk(uint16_t id, const Track& t);

struct Node {
    std::string name;
    int16_t parent = -1;
    std::optional<std::string> instance;
    std::optional<std::vector<float>> pivot;
    std::optional<Track> position, rotation, scale;
    std::optional<int16_t> id;
};
Chunk NodeChunk(const Node& n);

// A main chunk with editor data (master scale when given) and key-frame data when there are nodes.
Bytes File(const std::vector<Chunk>& editor, const std::vector<Chunk>& keyframes = {},
           std::optional<float> master_scale = {});

} // namespace studio_writer
