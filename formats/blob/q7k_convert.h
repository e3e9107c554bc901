#pragma once
// A parsed Q7K1 object as the records of a ZCO image in its wide form: light points, materials, texture
// names, one group per part, the vertices and faces of all parts, face flags from the materials, the smooth
// grouping mark on the ends of sharp edges, and the faces' neighbours. Windows-free.

#include <vector>

#include "formats/blob/q7k_object.h"
#include "formats/blob/zco_blob.h"

namespace ZTX {

// Face flags that only converted objects set.
constexpr uint16_t kZcoFaceTransparent = 0x8, kZcoFaceReflection = 0x400;

// Fills out (cleared first). False, with out empty, when the object has more vertices or faces in all than
// a parsed object may have (kQ7kMaxElements).
bool ConvertQ7kObject(const Q7kObject& object, ZcoRecords& out);

// Neighbour entries of wide faces: each entry starts as the face itself; every edge that is not sharp is
// paired with the first face, in face order, that has the same edge in the opposite direction (or, when
// either face is two-sided, in the same direction), not sharp there and not yet paired. Work grows with
// the number of edges times its logarithm, however many faces share a vertex or an edge.
void FindFaceNeighbours(std::vector<ZcoFace>& faces);

} // namespace ZTX
