#pragma once
// q7k! containers (stored or zlib) and the Q7K1 objects they hold: named mesh and instance parts, light
// points, materials, texture names and the extra-chunk table. Windows-free; mesh parts are decoded with the
// floating-point state pinned (double precision, rounding to nearest, exceptions masked).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/blob/zco_blob.h"

namespace ZTX {

struct Q7kLightPoint {
    uint8_t rgb[3];
    float position[3];
};
struct Q7kMaterial {
    uint8_t colour[3], specular[3];
    float opacity; // fraction, value / 65536
    float ambient_factor, diffuse_factor, specular_factor, shininess;
    uint16_t texture_index;
    uint8_t flags;
};
struct Q7kVertex {
    float x, y, z, u, v;
};
struct Q7kFace {
    uint32_t flags; // bit 0 quad, bits 1-4 sharp edges 0-3, bit 5 two-sided
    uint32_t material;
    uint32_t corners[4]; // the fourth equals the third for triangles
};
struct Q7kPart {
    bool instance = false;
    float box[10] = {}; // x, y, z min, x, y, z max, u min, u max, v min, v max
    uint16_t vertex_count = 0, face_count = 0, command_count = 0;
    float matrix[4][3] = {}; // instance parts: three linear rows, then the translation
    uint16_t repeats = 0;
    std::vector<Q7kVertex> vertices;
    std::vector<Q7kFace> faces;
};
struct Q7kObject {
    std::string name;
    std::vector<std::string> texture_names;
    std::vector<Q7kLightPoint> light_points;
    std::vector<Q7kMaterial> materials;
    std::vector<Q7kPart> parts;
    float first[3] = {}, second[3] = {};
};

// The most vertices, and the most faces, of all parts of an object together. Instance parts copy earlier
// parts with a few bytes each, and a deflated stream repeats commands for almost nothing, so the parts may
// also make no more than kQ7kElementsPerByte of each per byte of the object's source (the container as
// stored), and always kQ7kMinElementBudget (one full part).
constexpr size_t kQ7kMaxElements = size_t(1) << 22;
constexpr size_t kQ7kElementsPerByte = 16;
constexpr size_t kQ7kMinElementBudget = 65536;
// The vertices, and the faces, the parts of an object from source_size bytes may make.
size_t Q7kElementBudget(size_t source_size);

constexpr uint32_t kQ7kFaceQuad = 0x1, kQ7kFaceTwoSided = 0x20;
constexpr uint32_t Q7kFaceSharpEdge(int k) {
    return 0x2u << k;
}

bool ProbeObjectContainer(const void* bytes, uint32_t size);
// The unpacked payload, or false (and out empty).
bool UnpackObjectContainer(const void* bytes, uint32_t size, std::vector<uint8_t>& out);

// Reads the object. Descriptors (when asked) locate the chunk table's chunks in the payload. all_parts (when
// asked) tells whether every part was decoded; false when no part was. A part that would take the object
// past its element budget ends the parts like a part that fails. source_size: the bytes the payload was
// unpacked from (0: the payload is its own source).
bool ParseContainerObject(ZcoOptions* options, std::span<const uint8_t> payload, Q7kObject& object,
                          bool construction, std::vector<ZcoDescriptor>* descriptors = nullptr,
                          bool* all_parts = nullptr, size_t source_size = 0);

// Decodes a mesh part's commands from data[pos]; pos moves past them. False (and the part emptied) when a
// field lies past the data, the part would make more than its header's counts or a corner names a vertex not
// yet made.
bool DecodeMeshPartStream(Q7kPart& part, std::span<const uint8_t> data, size_t& pos, bool construction);

} // namespace ZTX
