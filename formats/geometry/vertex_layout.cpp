/*
 * Turns a Direct3D FVF code into two descriptions of a vertex and maps one onto the other. The
 * first is the set of floats a mesh stream codes, the second the full vertex in memory.
 * MeshVertexOffsets derives the second itself from the layout's fvf, so a caller needs only the
 * layout. A coded group wider than its place in the memory vertex makes the mapping fail.
 */
#include "formats/geometry/vertex_layout.h"

namespace vi::geometry {
namespace {

// The lowest set bit decides, so this is not Direct3D's count: 0x300 gives 1 set here, while
// FvfVertexOf reads 3 from the same bits.
unsigned StreamTextureSets(uint32_t fvf) {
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

uint32_t SetFormat(uint32_t fvf, unsigned set) {
    return (fvf >> (16 + 2 * set)) & 3u;
}

} // namespace

VertexLayout VertexLayoutFromFVF(uint32_t fvf, unsigned qn) {
    VertexLayout l;
    l.fvf = fvf;
    // Bits are tested one by one, not as a position type: XYZB1 (0x6) gives 4 position floats and
    // 1 blend weight, XYZB3 (0xA) gives 3 and 2.
    l.position = static_cast<uint8_t>(((fvf & 0x2) ? 3 : 0) + ((fvf & 0x4) ? 1 : 0));
    l.blend = static_cast<uint8_t>(((fvf & 0x6) == 0x6 ? 1 : 0) + ((fvf & 0x8) ? 1 : 0) +
                                   ((fvf & 0xA) == 0xA ? 1 : 0));
    l.normal = static_cast<uint8_t>((fvf & kFvfNormal) && qn != 0 ? 3 : 0);
    l.texture_sets = static_cast<uint8_t>(StreamTextureSets(fvf));
    for (unsigned i = 0; i < l.texture_sets; ++i) {
        // Format 3 is a one-float set; of sets with 3 or 4 floats just the first two are coded.
        l.set_components[i] = SetFormat(fvf, i) == 3 ? 1 : 2;
        l.texture = static_cast<uint8_t>(l.texture + l.set_components[i]);
    }
    return l;
}

FvfVertex FvfVertexOf(uint32_t fvf) {
    FvfVertex v;
    unsigned weights = 0;
    switch (fvf & kFvfPositionMask) {
    case 0x0:
        break;
    case kFvfXyz:
        v.position_floats = 3;
        break;
    case kFvfXyzRhw:
    case kFvfXyzW:
        v.position_floats = 4;
        break;
    case 0x6:
    case 0x8:
    case 0xA:
    case 0xC:
    case 0xE:
        v.position_floats = 3;
        weights = ((fvf & kFvfPositionMask) - 0x4) / 2; // XYZB1 to XYZB5
        break;
    default:
        return {};
    }
    if (fvf & (kFvfReserved0 | kFvfReservedBit13))
        return {};
    const uint32_t packed = fvf & (kFvfLastBetaUbyte4 | kFvfLastBetaColor);
    if (packed == (kFvfLastBetaUbyte4 | kFvfLastBetaColor) || (packed && weights == 0))
        return {};
    v.weights_at = v.position_floats;
    // A packed last weight is no float but still takes its slot: XYZB2 with one gives
    // weight_floats 1 and normal_at 3 + 2 = 5.
    v.weight_floats = static_cast<uint8_t>(weights - (packed ? 1 : 0));
    unsigned at = v.position_floats + weights;
    v.normal_at = static_cast<uint8_t>(at);
    if (fvf & kFvfNormal)
        at += 3;
    at += ((fvf & kFvfPointSize) ? 1 : 0) + ((fvf & kFvfDiffuse) ? 1 : 0) + ((fvf & kFvfSpecular) ? 1 : 0);
    const uint32_t sets = (fvf >> 8) & 0xF;
    // set_at and set_floats hold eight entries, while the four-bit field can say up to 15.
    if (sets > 8)
        return {};
    static constexpr uint8_t kSetFloats[4] = {2, 3, 4, 1};
    v.texture_sets = static_cast<uint8_t>(sets);
    for (uint32_t i = 0; i < sets; ++i) {
        v.set_at[i] = static_cast<uint8_t>(at);
        v.set_floats[i] = kSetFloats[SetFormat(fvf, i)];
        at += v.set_floats[i];
    }
    v.size = at * 4;
    return v;
}

bool MeshVertexOffsets(const VertexLayout& l, CodedComponent (&out)[45], unsigned& count) {
    const FvfVertex d = FvfVertexOf(l.fvf);
    count = 0;
    if (d.size == 0 || l.position > d.position_floats || l.blend > d.weight_floats ||
        l.texture_sets > d.texture_sets)
        return false;
    for (unsigned s = 0; s < l.texture_sets; ++s)
        if (l.set_components[s] > d.set_floats[s])
            return false;
    unsigned n = 0;
    for (unsigned i = 0; i < l.position; ++i)
        out[n++] = {ComponentGroup::position, static_cast<uint8_t>(i), static_cast<uint16_t>(i)};
    // The normal has no check above: VertexLayoutFromFVF codes it only if the same fvf has the
    // normal bit.
    for (unsigned i = 0; i < l.normal; ++i)
        out[n++] = {ComponentGroup::normal, static_cast<uint8_t>(42 + i),
                    static_cast<uint16_t>(d.normal_at + i)};
    for (unsigned i = 0; i < l.blend; ++i)
        out[n++] = {ComponentGroup::blend, static_cast<uint8_t>(4 + i),
                    static_cast<uint16_t>(d.weights_at + i)};
    unsigned place = 9;
    for (unsigned s = 0; s < l.texture_sets; ++s)
        for (unsigned i = 0; i < l.set_components[s]; ++i)
            out[n++] = {ComponentGroup::texture, static_cast<uint8_t>(place++),
                        static_cast<uint16_t>(d.set_at[s] + i)};
    count = n;
    return true;
}

} // namespace vi::geometry
