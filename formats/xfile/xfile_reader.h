#pragma once
// Reader of DirectX .x files (text, binary and their MSZIP-compressed forms, 32- or 64-bit floats). It gives
// what the mesh loader of a .x file gives: one mesh of all the file's meshes, each under the transforms of
// its frames, polygons as triangle fans, vertices split where a position carries several normals, and the
// material records with the attribute id of every triangle. Templates and data objects the model does not
// use are skipped by their braces. Windows-free.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vi::xfile {

enum class XStatus {
    kOk,
    kNotXFile,    // no "xof " header
    kUnsupported, // an encoding or float size this reader does not know
    kTruncated,   // the data ends inside a structure
    kMalformed,   // a token, count or index that breaks the format
    kTooLarge,    // beyond the reader's limits
    kNoMesh,      // a sound file without any mesh with faces
};
const char* XStatusText(XStatus status);

struct XMaterial {
    float diffuse[4] = {0, 0, 0, 0}; // the face colour, red, green, blue, alpha
    float ambient[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 1};
    float emissive[4] = {0, 0, 0, 1};
    float power = 0;
    std::string texture;     // the TextureFilename, empty for none
    bool is_default = false; // made by the reader, not given by the file
};

struct XVertex {
    float position[3];
    float normal[3]; // (0, 0, 0) where the file gives none
    float uv[2];     // (0, 0) where the file gives none
    uint32_t color;  // 0xAARRGGBB, 0xFFFFFFFF where the file gives none
};

struct XMesh {
    bool has_normals = false;   // some mesh of the file carries MeshNormals
    bool has_texcoords = false; // some mesh carries MeshTextureCoords
    bool has_colors = false;    // some mesh carries MeshVertexColors
    std::vector<XVertex> vertices;
    std::vector<uint32_t> indices;    // three a triangle
    std::vector<uint32_t> attributes; // material index of each triangle
    std::vector<XMaterial> materials; // every attribute id is below materials.size()

    uint32_t TriangleCount() const { return uint32_t(attributes.size()); }
};

struct XLimits {
    uint32_t max_depth = 64;               // nested data objects and braces
    size_t max_vertices = size_t(1) << 26; // output vertices
    size_t max_triangles = size_t(1) << 26;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    size_t max_inflated = size_t(64) << 20; // bytes of a compressed file once inflated
#else
    size_t max_inflated = size_t(1) << 30;
#endif
};

struct XReadInfo {
    XStatus status = XStatus::kOk;
    size_t offset = 0;          // where reading stopped (in the inflated data for compressed files)
    uint32_t dropped_parts = 0; // optional parts (normals, coordinates, colours, material lists) left out
};

// Reads the file into out (cleared first). A file that fails gives an empty mesh.
XStatus ReadXFile(const uint8_t* bytes, size_t size, XMesh& out, const XLimits& limits = {},
                  XReadInfo* info = nullptr);

// The material of meshes without material list (one for all of them) and of list slots past the list's
// records, as Direct3D's loader gives it: diffuse and specular (0.5, 0.5, 0.5) with alpha 0, ambient and
// emissive zero with alpha 0, power 0.
XMaterial DefaultXMaterial();

} // namespace vi::xfile
