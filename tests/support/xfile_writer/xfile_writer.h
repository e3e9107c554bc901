#pragma once
// Test-only writer of .x files: one scene in the text, binary and compressed encodings, from the format's
// description (templates, data objects, tokens, MSZIP blocks).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vi::test {

struct XwMaterial {
    std::array<float, 4> face{1, 1, 1, 1};
    float power = 0;
    std::array<float, 3> specular{0, 0, 0};
    std::array<float, 3> emissive{0, 0, 0};
    std::string texture;   // TextureFilename when not empty
    std::string reference; // written as a reference to a top-level material of that name instead
};

struct XwMesh {
    std::string name;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::vector<uint32_t>> faces;
    std::vector<std::array<float, 3>> normals;                     // MeshNormals when not empty
    std::vector<std::vector<uint32_t>> normal_faces;               // as many as faces
    std::vector<std::array<float, 2>> uvs;                         // MeshTextureCoords when not empty
    std::vector<std::pair<uint32_t, std::array<float, 4>>> colors; // MeshVertexColors when not empty
    bool material_list = false;
    std::vector<uint32_t> face_materials;
    std::vector<XwMaterial> materials;
    uint32_t material_count = 0; // written count; 0: materials.size()
};

struct XwFrame {
    std::string name;
    std::optional<std::array<float, 16>> matrix;
    std::vector<XwMesh> meshes;
    std::vector<XwFrame> children;
};

struct XwScene {
    std::vector<std::pair<std::string, XwMaterial>> top_materials;
    std::vector<XwMesh> top_meshes;
    std::vector<XwFrame> frames;
    // Template declarations, an animation set and vertex duplication indices, which a reader skips.
    bool extras = true;
};

enum class XwEncoding { kText, kBinary, kTextZip, kBinaryZip };

// The scene as a file. doubles: 64-bit floats (binary float lists of doubles). block: inflated bytes a
// compressed block holds (at most 32768).
std::vector<uint8_t> WriteXFile(const XwScene& scene, XwEncoding encoding, bool doubles = false,
                                size_t block = 32768);

// Wraps a text or binary body (after its 16-byte header) into compressed blocks of the given size, each
// deflated with the output of the blocks before it as dictionary.
std::vector<uint8_t> CompressXBody(const std::vector<uint8_t>& header_and_body, size_t block);

// A cube of eight shared corners and six quads, centred on c with half size h.
XwMesh CubeMesh(std::array<float, 3> c, float h);

std::array<float, 16> Translation(float x, float y, float z);
std::array<float, 16> Scaling(float s);

} // namespace vi::test
