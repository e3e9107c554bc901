#pragma once
// Mirror groups: coplanar mirror planes share one group, numbered from 2 upward in order of first use (the
// stencil value of the group's pixels). Windows-free.

#include <array>
#include <cstdint>
#include <vector>

namespace ZTX {

using MirrorPlane = std::array<float, 4>; // a, b, c, d

// Planes whose unit normals agree within 0.999 (dot) and whose offsets within 0.01 form one group. Planes are
// compared normalised, so that a scaled world matrix neither merges nor splits them. Returns each plane's
// group number; groupPlanes receives each group's plane (its first member's, normalised).
std::vector<int32_t> GroupMirrorPlanes(const std::vector<MirrorPlane>& planes,
                                       std::vector<MirrorPlane>* groupPlanes);

// The plane scaled to a unit normal; a plane without normal stays as it is.
MirrorPlane NormalizedPlane(const MirrorPlane& p);

} // namespace ZTX
