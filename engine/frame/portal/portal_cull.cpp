/*
 * Turns the portal walk into visible bytes on the objects. CullPortals clears the bytes, derives
 * the frustum planes from the inverted view matrix and starts the walk, which calls ObjectVisitor
 * for each cell it reaches.
 */
#include "engine/frame/portal/portal_cull.h"

#include <algorithm>

#include "engine/render/view/view.h"
#include "engine/scene/object/object.h"

namespace ZTX {

using namespace smath;

namespace {

// Marks the call's objects that belong to a visited cell and are not outside its planes.
class ObjectVisitor final : public PortalCellVisitor {
  public:
    ObjectVisitor(Object_** objects, uint32_t count) : objects(objects), count(count) {}
    // portalMarker is scratch space: it is set on the cell's objects, tested while going through
    // the call's list, then cleared. That finds the objects in both lists without a nested search,
    // and the next cell relies on the markers being 0 again.
    void VisitCell(PortalCell_& cell, const std::vector<Plane>& planes) override {
        for (Object_* o : cell.objects)
            if (o)
                o->portalMarker = 1;
        for (uint32_t i = 0; i < count; ++i) {
            Object_* o = objects[i];
            // A cell can be reached through several portals, each with its own planes. An object
            // already seen through one must not be hidden again by another.
            if (!o || o->visible || !o->portalMarker)
                continue;
            float mn[3], mx[3];
            o->GetBounds(mn, mx); // recomputed when not valid
            o->visible = planes.empty() || !BoxOutsidePlanes(mn, mx, planes);
        }
        for (Object_* o : cell.objects)
            if (o)
                o->portalMarker = 0;
    }

  private:
    Object_** objects;
    uint32_t count;
};

} // namespace

void CullPortals(PortalCell_* cell, View_* view, Object_** objects, uint32_t count, bool partProjection) {
    if (!objects)
        count = 0;
    // Done before the early returns, so that a missing cell or view, or a matrix that fails or has
    // no inverse, leaves nothing visible.
    for (uint32_t i = 0; i < count; ++i)
        if (objects[i])
            objects[i]->visible = 0;
    if (!cell || !view)
        return;
    Mat4 viewProjection{}, inverse{};
    const int32_t hr = partProjection ? view->GetViewPartProjectionMatrix(&viewProjection.m[0][0])
                                      : view->GetViewProjectionMatrix(&viewProjection.m[0][0]);
    if (hr != 0)
        return;
    float det = 0.0f;
    if (!Inverse(viewProjection, inverse, &det))
        return;
    CullPortalCell(cell, view, FrustumPlanesFromInverse(inverse), objects, count);
}

void CullPortalCell(PortalCell_* cell, View_* view, const std::vector<Plane>& planes, Object_** objects,
                    uint32_t count) {
    if (!cell || !view)
        return;
    float eye[3] = {0, 0, 0};
    view->GetEyeAtUp(eye, nullptr, nullptr);
    ObjectVisitor visitor(objects, objects ? count : 0);
    CullPortalCell(*cell, Load3(eye), planes, visitor);
}

} // namespace ZTX
