#include "formats/geometry/vertex_layout.h"

namespace vi::geom {
namespace {

unsigned texture_set_count(uint32_t fvf) {
    if (fvf & 0x100)
        return 1;
    if (fvf & 0x200)
        return 2;
    if (fvf & 0x400)
        return 4;
    if (fvf & 0x800)
        return 8;
    return 0;
}

uint32_t set_format(uint32_t fvf, unsigned set) {
    return (fvf >> (16 + 2 * set)) & 3u;
}

} // namespace

VertexLayout VertexLayoutFromFVF(uint32_t fvf, unsigned qn) {
    VertexLayout l;
    l.fvf = fvf;
    l.position = static_cast<uint8_t>(((fvf & 0x2) ? 3 : 0) + ((fvf & 0x4) ? 1 : 0));
    l.blend = static_cast<uint8_t>(((fvf & 0x6) == 0x6 ? 1 : 0) + ((fvf & 0x8) ? 1 : 0) +
                                   ((fvf & 0xA) == 0xA ? 1 : 0));
    l.normal = static_cast<uint8_t>((fvf & kFvfNormal) && qn != 0 ? 3 : 0);
    l.texture_sets = static_cast<uint8_t>(texture_set_count(fvf));
    for (unsigned i = 0; i < l.texture_sets; ++i) {
        l.set_components[i] = set_format(fvf, i) == 3 ? 1 : 2;
        l.texture = static_cast<uint8_t>(l.texture + l.set_components[i]);
    }
    l.diffuse = (fvf & kFvfDiffuse) != 0;
    l.specular = (fvf & kFvfSpecular) != 0;
    // What is laid down per vertex: position and place 3, blend weights, the normal slot, point size,
    // diffuse, specular, texture components.
    l.written_floats = l.position + l.blend + ((fvf & kFvfNormal) ? 3 : 0) + ((fvf & kFvfPointSize) ? 1 : 0) +
                       (l.diffuse ? 1 : 0) + (l.specular ? 1 : 0) + l.texture;
    return l;
}

uint32_t FvfVertexSize(uint32_t fvf) {
    uint32_t floats = 0;
    switch (fvf & kFvfPositionMask) {
    case 0x0:
        break;
    case 0x2:
        floats = 3;
        break; // XYZ
    case 0x4:
        floats = 4;
        break; // XYZRHW
    case 0x6:
        floats = 4;
        break; // XYZB1
    case 0x8:
        floats = 5;
        break; // XYZB2
    case 0xA:
        floats = 6;
        break; // XYZB3
    case 0xC:
        floats = 7;
        break; // XYZB4
    case 0xE:
        floats = 8;
        break; // XYZB5
    case 0x4002:
        floats = 4;
        break; // XYZW
    default:
        return 0;
    }
    if (fvf & kFvfNormal)
        floats += 3;
    if (fvf & kFvfPointSize)
        floats += 1;
    if (fvf & kFvfDiffuse)
        floats += 1;
    if (fvf & kFvfSpecular)
        floats += 1;
    const uint32_t sets = (fvf >> 8) & 0xF;
    if (sets > 8)
        return 0;
    static constexpr uint32_t kSetFloats[4] = {2, 3, 4, 1};
    for (uint32_t i = 0; i < sets; ++i)
        floats += kSetFloats[set_format(fvf, i)];
    return floats * 4;
}

bool FvfLayoutIsExact(uint32_t fvf) {
    if ((fvf & kFvfPositionMask) != kFvfXyz)
        return false;
    const uint32_t sets = (fvf >> 8) & 0xF;
    if (sets != texture_set_count(fvf))
        return false;
    for (uint32_t i = 0; i < sets; ++i) {
        const uint32_t f = set_format(fvf, i);
        if (f != 0 && f != 3)
            return false;
    }
    const VertexLayout l = VertexLayoutFromFVF(fvf, 1);
    return l.written_floats * 4 == FvfVertexSize(fvf);
}

unsigned MeshVertexOffsets(const VertexLayout& l, CodedComponent (&out)[45]) {
    // Output order: position, place 3, blend weights, normal slot, point size, diffuse, specular, texture.
    const unsigned normal_at = l.position + l.blend;
    unsigned tex_at = normal_at + ((l.fvf & kFvfNormal) ? 3 : 0) + ((l.fvf & kFvfPointSize) ? 1 : 0) +
                      (l.diffuse ? 1 : 0) + (l.specular ? 1 : 0);
    unsigned n = 0;
    for (unsigned i = 0; i < l.position; ++i)
        out[n++] = {ComponentGroup::Position, 0, static_cast<uint16_t>(i)};
    for (unsigned i = 0; i < l.normal; ++i)
        out[n++] = {ComponentGroup::Normal, 0, static_cast<uint16_t>(normal_at + i)};
    for (unsigned i = 0; i < l.blend; ++i)
        out[n++] = {ComponentGroup::Blend, 0, static_cast<uint16_t>(l.position + i)};
    for (unsigned s = 0; s < l.texture_sets; ++s)
        for (unsigned i = 0; i < l.set_components[s]; ++i)
            out[n++] = {ComponentGroup::Texture, static_cast<uint8_t>(s), static_cast<uint16_t>(tex_at++)};
    return n;
}

} // namespace vi::geom
