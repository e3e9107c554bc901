#pragma once
// Vertex formats of the mesh streams: the decoding layout a stream's FVF code gives (which float components
// are coded, in which groups) and where each coded component lands in a vertex of the output mesh.

#include <cstdint>

namespace vi::geom {

// Direct3D FVF bits used here.
constexpr uint32_t kFvfPositionMask = 0x400E;
constexpr uint32_t kFvfXyz = 0x2;
constexpr uint32_t kFvfNormal = 0x10;
constexpr uint32_t kFvfPointSize = 0x20;
constexpr uint32_t kFvfDiffuse = 0x40;
constexpr uint32_t kFvfSpecular = 0x80;

enum class ComponentGroup : uint8_t { Position, Normal, Blend, Texture };

struct VertexLayout {
    uint32_t fvf = 0;
    uint8_t position = 0; // float components per group, as the stream codes them
    uint8_t blend = 0;
    uint8_t normal = 0;
    uint8_t texture = 0; // all sets together
    uint8_t texture_sets = 0;
    uint8_t set_components[8] = {};
    bool diffuse = false;
    bool specular = false;
    uint32_t written_floats = 0; // floats one output vertex takes when laid down in FVF order

    unsigned coded() const { return position + normal + blend + texture; }
};

// The stream's layout rules; qn is the stream's normal width (0: no normals are coded).
VertexLayout VertexLayoutFromFVF(uint32_t fvf, unsigned qn);

// Bytes of one vertex of the FVF as Direct3D lays it out; 0 for a code Direct3D does not accept.
uint32_t FvfVertexSize(uint32_t fvf);

// True when the stream's rules give exactly Direct3D's layout for the FVF (position XYZ, 0, 1, 2, 4 or 8
// texture sets of 1 or 2 components). Other codes would put components at wrong offsets or past the vertex.
bool FvfLayoutIsExact(uint32_t fvf);

// For coded component i (order: position, normal, blend weights, texture), its group and its float offset in
// an output vertex. Only meaningful for a code FvfLayoutIsExact accepts. Returns the number of components.
struct CodedComponent {
    ComponentGroup group;
    uint8_t set;     // texture set of a texture component
    uint16_t offset; // in floats from the start of the output vertex
};
unsigned MeshVertexOffsets(const VertexLayout& layout, CodedComponent (&out)[45]);

} // namespace vi::geom
