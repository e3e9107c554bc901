#pragma once
// Portal culling of a frame's or a pick's objects: only what the camera's cell shows through its chain of
// portals is marked visible.

#include <cstdint>

#include "engine/frame/portal/portal_walk.h"

namespace ZTX {

class View_;
class Object_;

// Clears every object's visible byte, then marks those of the cells seen from cell through the view's
// frustum: the current part's with partProjection (the frame computes it first), else the whole window's.
void CullPortals(PortalCell_* cell, View_* view, Object_** objects, uint32_t count,
                 bool partProjection = true);

// Marks the visible objects of cell (among the count objects) through the planes and walks on through its
// portals with the eye of the view.
void CullPortalCell(PortalCell_* cell, View_* view, const std::vector<smath::Plane>& planes,
                    Object_** objects, uint32_t count);

} // namespace ZTX
