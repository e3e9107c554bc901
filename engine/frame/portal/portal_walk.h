#pragma once
// Cells joined by portals, and the walk that narrows the view frustum at every portal to the planes through
// the eye and the portal's edges. What is visible in a cell is decided by a visitor, so the walk needs no
// object type. Windows-free.

#include <cstdint>
#include <vector>

#include "engine/core/scene_math.h"

namespace ZTX {

class Object_;
struct PortalCell_;

// Portal types: 0 one-way (passable from cell A only with the eye behind its plane), 1 closed, any other
// value open both ways.
constexpr uint32_t kPortalOneWay = 0;
constexpr uint32_t kPortalClosed = 1;

#pragma pack(push, 1)
// A convex polygon in a doorway: cornerCount points of three floats each.
struct PortalStruct_TYP {
    const float* corners;
    uint32_t cornerCount;
    uint32_t type;
    float plane[4]; // a, b, c, d
};
#pragma pack(pop)

struct PortalLink_ {
    PortalCell_* a;
    PortalCell_* b;
    std::vector<PortalStruct_TYP> portals;
};

struct PortalCell_ {
    std::vector<PortalLink_*> links;
    std::vector<Object_*> objects;
    uint8_t busy = 0; // set while the cell is being visited
};

// Decides what of a cell is visible through the planes (normals inward; plane 0 near, 1 far, the others
// the sides; none: everything).
class PortalCellVisitor {
  public:
    virtual void VisitCell(PortalCell_& cell, const std::vector<smath::Plane>& planes) = 0;

  protected:
    ~PortalCellVisitor() = default;
};

// The six planes of the frustum whose clip-space box (x, y from -1 to 1, z from 0 to 1) the inverse
// view-projection matrix maps to world space: near, far, left, right, bottom, top, inside positive.
std::vector<smath::Plane> FrustumPlanesFromInverse(const smath::Mat4& inverseViewProjection);

// True when all eight corners of the box lie on the negative side of one of the planes.
bool BoxOutsidePlanes(const float boxMin[3], const float boxMax[3], const std::vector<smath::Plane>& planes);

// Visits the cell and, through every portal that stays open and lies in the frustum, its neighbours with the
// frustum narrowed to that portal. A cell already on the path is not entered again; a frustum cut down to
// its near and far planes shows nothing more.
void CullPortalCell(PortalCell_& cell, smath::Vec3 eye, const std::vector<smath::Plane>& planes,
                    PortalCellVisitor& visitor);

} // namespace ZTX
