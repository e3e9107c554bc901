#pragma once
// ZCO/LMO object blobs, tagged object containers, ZCO images and embedded-texture tables: headers checked,
// sections located and records read into plain arrays. Windows-free; nothing outside the given bytes is read.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ZTX {

// The model option fields of a blob header (or a Q7K1 object).
struct ZcoOptions {
    uint8_t a = 0, b = 0, c = 0;
    float value = 0;
    uint8_t present = 0;
};

// One extra chunk: its id and where its bytes lie in the descriptor base.
struct ZcoDescriptor {
    uint32_t id;
    uint32_t offset;
    uint32_t size;
};

enum ZcoSection : int {
    kZcoLightPoints,
    kZcoMaterials,
    kZcoTextureNames,
    kZcoGroups,
    kZcoSection4,
    kZcoNormals,
    kZcoVertices,
    kZcoFaces,
    kZcoSectionCount
};

// A ZCO image: the payload copy, its eight counts and the positions of its sections.
struct ZcoImage {
    std::vector<uint8_t> bytes;
    uint32_t counts[kZcoSectionCount] = {};
    uint32_t positions[kZcoSectionCount] = {}; // 0 for a section that is not present
    bool texture_section = false;

    uint32_t VertexRecordSize() const { return counts[kZcoVertices] > 0xFFFE ? 26 : 24; }
    uint32_t FaceRecordSize() const {
        return counts[kZcoVertices] <= 0xFFFE && counts[kZcoFaces] <= 0xFFFE ? 28 : 46;
    }
};

struct ZcoLightPoint {
    float colour[3];
    float position[3];
};
struct ZcoMaterial {
    float colour[3], specular[3];
    float transparency, ambient_factor, diffuse_factor, specular_factor, shininess;
    uint32_t texture_index, flags;
};
struct ZcoGroup {
    uint32_t vertex_count;
    int32_t face_count; // negative: the group's faces are marked
};
struct ZcoVertex {
    float position[3];
    float u, v;
    uint32_t split;
    uint16_t flags;
};
// A face in the wide form whichever form the image stores.
struct ZcoFace {
    uint32_t corners[4];
    uint32_t neighbours[4];
    uint16_t flags;
    uint32_t normal;
    uint16_t material;
    uint16_t texture;
};

// The records of an image; texture names only when the image has its texture section.
struct ZcoRecords {
    std::vector<ZcoLightPoint> light_points;
    std::vector<ZcoMaterial> materials;
    std::vector<std::string> texture_names;
    std::vector<ZcoGroup> groups;
    std::vector<std::array<float, 3>> normals;
    std::vector<ZcoVertex> vertices;
    std::vector<ZcoFace> faces;
};

// Face, material and vertex flag bits.
constexpr uint16_t kZcoFaceQuad = 0x1, kZcoFaceTextured = 0x4, kZcoFaceSecondTexture = 0x10,
                   kZcoFaceTwoSided = 0x200;
constexpr uint16_t ZcoFaceSharpEdge(int k) {
    return uint16_t(0x20u << k);
}
constexpr uint32_t kZcoMatTextured = 0x1, kZcoMatSecondTexture = 0x2, kZcoMatEmissive = 0x4,
                   kZcoMatKeepColour = 0x8, kZcoMatAlphaTest = 0x10, kZcoMatReflection = 0x20;
constexpr uint16_t kZcoVertexSmoothGroups = 0x7E10;

constexpr uint32_t kTaggedContainerMagic = 0xA7B6C5D4;

bool IsZCOBlob(const void* bytes, uint32_t size);
bool IsTaggedObjectContainer(const void* bytes, uint32_t size);

// True when the payload holds a Q7K1 object (with or without its GUID prefix).
bool IsQ7K1Payload(std::span<const uint8_t> payload);

// Copies the first payload_length bytes of the available ones into the image and locates its sections; false
// when the header or a section does not lie within them, or for a Q7K1 payload (is_q7k1 set then).
bool FixupZCOImage(std::span<const uint8_t> available, uint32_t payload_length, bool texture_section,
                   ZcoImage& image, bool* is_q7k1 = nullptr);

// A ZCO/LMO blob: the options (when asked), the object name, the extra-chunk descriptors whose bytes lie
// within the blob, and the image of its checked payload. False for a short blob, another version, a payload
// outside the blob, a wrong check value or a payload that is not a ZCO image.
bool BlobToZCORObj(ZcoOptions* options, const void* blob, uint32_t size, bool texture_section,
                   ZcoImage& image, std::string& name, std::vector<ZcoDescriptor>& descriptors);

// A tagged container: its texture names and its payload (to the end of the data).
struct TaggedContainer {
    uint32_t payload_length = 0;
    std::vector<std::string> texture_names;
    std::span<const uint8_t> name_list;
    std::span<const uint8_t> payload;
};
bool ReadTaggedContainer(const void* bytes, uint32_t size, TaggedContainer& out);

// Records of a located image.
bool ReadZcoRecords(const ZcoImage& image, ZcoRecords& out);

// Embedded-texture table (extra chunk 256).
struct ZcoEmbeddedTexture {
    uint16_t key;
    uint32_t entry; // its place in the table
    enum Kind { kImage, kReuse, kColour } kind;
    std::span<const uint8_t> image; // kImage
    uint32_t reuse_of = 0;          // kReuse: the place of an earlier entry
    uint8_t rgb[3] = {};            // kColour
    uint16_t TextureIndex() const { return uint16_t(key & 0x7FFF); }
};
// Entries whose image runs past the chunk end the table; a reuse of an entry not before it is dropped.
bool ReadEmbeddedTextures(std::span<const uint8_t> chunk, std::vector<ZcoEmbeddedTexture>& out);

} // namespace ZTX
