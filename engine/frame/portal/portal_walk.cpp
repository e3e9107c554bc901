/*
 * Builds the frustum's planes and walks recursively from the eye's cell through open portals. The
 * plane list ties the parts together: entries 0 and 1 are near and far and pass through each
 * portal unchanged, while those from 2 on are sides, rebuilt at each portal from the eye and the
 * portal's edges. All normals point inward, so a negative distance means outside. The visitor sees
 * each cell with the planes valid for the path taken, and may see the same cell again by another
 * path.
 */
#include "engine/frame/portal/portal_walk.h"

#include <cmath>

namespace ZTX {

using namespace smath;

namespace {

Vec3 Corner(const PortalStruct_TYP& p, uint32_t k) {
    return Load3(p.corners + 3 * size_t(k));
}

// Needs at least one corner, or it divides by zero; the walk skips portals with fewer than three
// before calling it.
Vec3 Centroid(const PortalStruct_TYP& p) {
    Vec3 c{0, 0, 0};
    for (uint32_t k = 0; k < p.cornerCount; ++k)
        c = Add(c, Corner(p, k));
    return Scale(c, 1.0f / float(p.cornerCount));
}

// The plane with its positive side toward inside; false for one without a direction.
bool Oriented(Plane plane, Vec3 inside, Plane* out) {
    // Points on one line give a zero normal. The negated test refuses that and also a normal that
    // is not a number.
    if (!(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c > 0.0f))
        return false;
    // Negating all four coefficients keeps the same plane and swaps its sides.
    if (PlaneDotCoord(plane, inside) < 0.0f)
        plane = {-plane.a, -plane.b, -plane.c, -plane.d};
    *out = plane;
    return true;
}

} // namespace

std::vector<Plane> FrustumPlanesFromInverse(const Mat4& m) {
    Vec3 c[8];
    // The bits of i pick the corner: 5 has bits 0 and 2 set, so it is x = 1, y = -1, z = 1.
    for (int i = 0; i < 8; ++i)
        c[i] = TransformCoord({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : 0.0f}, m);
    Vec3 centre{0, 0, 0};
    for (const Vec3& v : c)
        centre = Add(centre, v);
    centre = Scale(centre, 1.0f / 8.0f);
    // Corner triples of near (z 0), far (z 1), left (x -1), right (x 1), bottom (y -1), top (y 1).
    const int faces[6][3] = {{0, 1, 2}, {4, 6, 5}, {0, 2, 4}, {1, 5, 3}, {0, 4, 1}, {2, 3, 6}};
    std::vector<Plane> planes;
    for (const auto& f : faces) {
        Plane p{};
        // The frustum's middle decides each normal's sign, so the order of the corners in a triple
        // does not matter.
        if (Oriented(PlaneFromPoints(c[f[0]], c[f[1]], c[f[2]]), centre, &p))
            planes.push_back(p);
    }
    return planes;
}

// Errs toward visible: a box that is outside the frustum but not wholly behind any single plane
// returns false. A corner exactly on a plane counts as inside, and an empty list puts nothing
// outside.
bool BoxOutsidePlanes(const float mn[3], const float mx[3], const std::vector<Plane>& planes) {
    for (const Plane& p : planes) {
        bool allOutside = true;
        for (int k = 0; k < 8 && allOutside; ++k) {
            const Vec3 v{k & 1 ? mx[0] : mn[0], k & 2 ? mx[1] : mn[1], k & 4 ? mx[2] : mn[2]};
            allOutside = PlaneDotCoord(p, v) < 0.0f;
        }
        if (allOutside)
            return true;
    }
    return false;
}

void CullPortalCell(PortalCell_& cell, Vec3 eye, const std::vector<Plane>& planes,
                    PortalCellVisitor& visitor) {
    // The busy mark ends loops such as A to B and back to A. It covers only the current path, so
    // the cell can be entered again once this call has returned.
    if (cell.busy || planes.size() == 2)
        return;
    // Busy while on the path, however the walk below ends.
    struct Busy {
        PortalCell_& cell;
        explicit Busy(PortalCell_& c) : cell(c) { cell.busy = 1; }
        ~Busy() { cell.busy = 0; }
    } busy(cell);
    visitor.VisitCell(cell, planes);
    for (PortalLink_* link : cell.links) {
        if (!link)
            continue;
        // A link can be followed from either end, so the neighbour is whichever end is not this
        // cell.
        PortalCell_* other = link->a == &cell ? link->b : link->a;
        if (!other)
            continue;
        for (const PortalStruct_TYP& portal : link->portals) {
            if (portal.type == kPortalClosed || !portal.corners || portal.cornerCount < 3)
                continue;
            const Plane portalPlane{portal.plane[0], portal.plane[1], portal.plane[2], portal.plane[3]};
            const float eyeSide = PlaneDotCoord(portalPlane, eye);
            const bool front = !(eyeSide < 0.0f);
            // The one-way rule applies only when leaving the link's cell a; from b the portal is
            // passable on either side. An eye exactly on the plane counts as in front.
            if (link->a == &cell && portal.type == kPortalOneWay && front)
                continue;
            // Without a frustum, or with the eye in the doorway, the portal narrows nothing.
            const float scale = std::sqrt(portalPlane.a * portalPlane.a + portalPlane.b * portalPlane.b +
                                          portalPlane.c * portalPlane.c);
            // The plane need not have a unit normal: eyeSide grows with the normal's length, and
            // so does the tolerance, which keeps it at 1e-6 units of distance. The size test also
            // protects the copy of the first two planes below.
            if (planes.size() < 2 || std::fabs(eyeSide) <= 1e-6f * scale) {
                CullPortalCell(*other, eye, planes, visitor);
                continue;
            }
            std::vector<Plane> narrowed(planes.begin(), planes.begin() + 2);
            const Vec3 inside = Centroid(portal);
            for (uint32_t k = 0; k < portal.cornerCount; ++k) {
                // The last edge closes the polygon: with four corners, k = 3 joins corner 3 to
                // corner 0.
                const Vec3 first = Corner(portal, k), second = Corner(portal, (k + 1) % portal.cornerCount);
                bool outside = false;
                // Both ends must be behind the same side plane. Ends behind two different planes
                // do not count, since the edge may still cross the view between them.
                for (size_t s = 2; s < planes.size() && !outside; ++s)
                    outside =
                        PlaneDotCoord(planes[s], first) < 0.0f && PlaneDotCoord(planes[s], second) < 0.0f;
                if (outside)
                    continue;
                // Oriented by the portal's middle, whichever way its corners run; an edge the eye lies on
                // gives no plane.
                Plane p{};
                if (Oriented(front ? PlaneFromPoints(eye, second, first)
                                   : PlaneFromPoints(eye, first, second),
                             inside, &p))
                    narrowed.push_back(p);
            }
            if (narrowed.size() <= 2)
                continue;
            for (size_t s = 2; s < planes.size(); ++s) {
                bool someOutside = false, someInside = false;
                for (uint32_t k = 0; k < portal.cornerCount; ++k) {
                    const bool out = PlaneDotCoord(planes[s], Corner(portal, k)) < 0.0f;
                    someOutside = someOutside || out;
                    someInside = someInside || !out;
                }
                // An old side plane is kept only if it cuts the portal, with corners on both
                // sides. One that has all corners on its inner side takes nothing away from the
                // opening.
                if (someOutside && someInside)
                    narrowed.push_back(planes[s]);
            }
            CullPortalCell(*other, eye, narrowed, visitor);
        }
    }
}

} // namespace ZTX
