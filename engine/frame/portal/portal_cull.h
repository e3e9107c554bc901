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
void CullPortals(PortalCell_* cell, View_* view, Object_** objects, uint32_t count, bool partProjection);

} // namespace ZTX
