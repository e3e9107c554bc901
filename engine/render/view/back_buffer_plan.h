#pragma once
// How a window's area on the desktop is cut into back-buffer parts: the window's screen rectangle, clipped
// by the desktop, is walked in steps of the main device's back-buffer size (rows first, from the window's
// top-left corner); each step yields one part per rectangle of its clipped region. Regions are kept as GDI
// keeps them: rectangles in bands from top to bottom, each band left to right, touching rectangles merged
// and equal neighbouring bands joined. Windows-free.

#include <cstdint>
#include <vector>

#include "engine/render/view/pixel_rect.h"

namespace ZTX {

struct PlannedPart {
    PixelRect deviceRect;     // the part's place in the device's back buffer
    int32_t originX, originY; // screen position of the step the part belongs to
};

// The banded form of the union of the rectangles (empty ones are ignored).
std::vector<PixelRect> BandedRegion(const std::vector<PixelRect>& rects);
// The banded form of region AND clip, with the region first moved by (dx, dy).
std::vector<PixelRect> IntersectRegion(const std::vector<PixelRect>& region, int32_t dx, int32_t dy,
                                       const PixelRect& clip);
PixelRect RegionBox(const std::vector<PixelRect>& region);

// The parts of a window whose client area lies at screen on a desktop made of the given rectangles, for a
// main device whose back-buffer area is area. An area without width or height gives no parts.
std::vector<PlannedPart> PlanBackBufferParts(const PixelRect& screen, const std::vector<PixelRect>& desktop,
                                             const PixelRect& area);

} // namespace ZTX
