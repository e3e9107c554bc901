#pragma once
// Test-only writers of ZCO images, ZCO/LMO blobs, tagged object containers and embedded-texture tables.

#include <cstdint>
#include <string>
#include <vector>

namespace zco_writer {

using Bytes = std::vector<uint8_t>;

struct Material {
    float colour[3] = {1, 1, 1}, specular[3] = {};
    float transparency = 0, ambient = 1, diffuse = 1, specular_factor = 0, shininess = 0;
    uint32_t texture = 0, flags = 0;
};
struct Vertex {
    float x = 0, y = 0, z = 0, u = 0, v = 0;
    uint32_t split = 0;
    uint16_t flags = 0;
};
struct Face {
    uint32_t corners[4] = {};
    uint32_t neighbours[4] = {};
    uint16_t flags = 0;
    uint32_t normal = 0;
    uint16_t material = 0, texture = 0;
};
struct Image {
    std::vector<std::vector<float>> light_points; // r, g, b, x, y, z
    std::vector<Material> materials;
    std::vector<std::string> texture_names;           // written only with with_names
    std::vector<std::pair<uint32_t, int32_t>> groups; // vertex count, face count
    uint32_t section4 = 0;
    std::vector<std::vector<float>> normals;
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    bool with_names = true;
    // Records are written in the form the counts call for unless these force the wide one.
    bool wide_vertices = false, wide_faces = false;
};
Bytes WriteImage(const Image& image);

struct Descriptor {
    uint32_t id, offset, size;
};
struct Blob {
    std::string version = "ZCO V1.1";
    std::string name = "object";
    uint32_t option_bits = 0;
    float option_value = 0;
    std::vector<Descriptor> inline_slots; // up to four
    Bytes tail;                           // bytes after the header, before the payload
    Bytes payload;
    int32_t check_delta = 0; // added to the byte sum
};
// The header, the tail at 256 and the payload after it.
Bytes WriteBlob(const Blob& b);
uint32_t PayloadOffset(const Blob& b);

Bytes WriteTagged(const std::vector<std::string>& names, const Bytes& payload);

struct TextureEntry {
    uint16_t key;
    int32_t value; // written as given
    Bytes image;   // appended to the images
};
Bytes WriteTextureTable(const std::vector<TextureEntry>& entries);

} // namespace zco_writer
