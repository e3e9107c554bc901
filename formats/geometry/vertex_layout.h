#pragma once
// Vertex formats of the mesh streams: the decoding layout a stream's FVF code gives (which float components
// are coded, in which groups) and where each group lands in Direct3D's vertex of that format.

#include <cstdint>

namespace vi::geometry {

// Direct3D FVF bits used here.
constexpr uint32_t kFvfReserved0 = 0x1;
constexpr uint32_t kFvfPositionMask = 0x400E;
constexpr uint32_t kFvfXyz = 0x2;
constexpr uint32_t kFvfXyzRhw = 0x4;
constexpr uint32_t kFvfXyzW = 0x4002;
constexpr uint32_t kFvfNormal = 0x10;
constexpr uint32_t kFvfPointSize = 0x20;
constexpr uint32_t kFvfDiffuse = 0x40;
constexpr uint32_t kFvfSpecular = 0x80;
constexpr uint32_t kFvfLastBetaUbyte4 = 0x1000;
constexpr uint32_t kFvfReservedBit13 = 0x2000;
constexpr uint32_t kFvfLastBetaColor = 0x8000;

enum class ComponentGroup : uint8_t { position, normal, blend, texture };

// Float components per group as the stream codes them.
struct VertexLayout {
    uint32_t fvf = 0;
    uint8_t position = 0; // places 0 to 3
    uint8_t blend = 0;    // places 4 to 6
    uint8_t normal = 0;   // places 42 to 44
    uint8_t texture = 0;  // all sets together, places 9 on
    uint8_t texture_sets = 0;
    uint8_t set_components[8] = {};

    unsigned coded() const { return position + normal + blend + texture; }
};

// The stream's layout rules; qn is the stream's normal width (0: no normals are coded).
VertexLayout VertexLayoutFromFVF(uint32_t fvf, unsigned qn);

// Direct3D's vertex of an FVF code, in floats (a packed last blend weight counts as one).
struct FvfVertex {
    uint32_t size = 0;           // in bytes, as D3DXGetFVFVertexSize gives it; 0 when no such vertex exists
    uint8_t position_floats = 0; // x, y, z and the RHW or W float
    uint8_t weights_at = 0;      // blend weights follow the position
    uint8_t weight_floats = 0;   // weights held as floats (a packed last weight is not one)
    uint8_t normal_at = 0;       // offsets in floats, valid when the format has the element
    uint8_t texture_sets = 0;    // as Direct3D counts them
    uint8_t set_at[8] = {};
    uint8_t set_floats[8] = {};
};
FvfVertex FvfVertexOf(uint32_t fvf);

// For coded component i (order: position, normal, blend weights, texture), its group and its float offset
// in Direct3D's vertex.
struct CodedComponent {
    ComponentGroup group;
    uint8_t place;   // in the stream's 45-float decoding vertex
    uint16_t offset; // in floats from the start of the output vertex
};

// Places every coded group where Direct3D's vertex of the layout's format holds that element: position
// components from x on, blend weights from the first weight on, the normal at the normal, each texture set
// at that set. False when the format has no Direct3D vertex or a group does not fit where it belongs (so
// the four position components of XYZB1 and XYZB5 are refused); else count components are set.
bool MeshVertexOffsets(const VertexLayout& layout, CodedComponent (&out)[45], unsigned& count);

} // namespace vi::geometry
