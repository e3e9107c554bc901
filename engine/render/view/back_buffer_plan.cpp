/*
 * Plans the parts with pure rectangle arithmetic on lists of rectangles that stand for regions.
 * BandedRegion brings a list into its normal form, and IntersectRegion moves, clips and then bands
 * again. PlanBackBufferParts clips the window by the desktop once, then intersects the result with
 * the device area for each step across its bounding box.
 */
#include "engine/render/view/back_buffer_plan.h"

#include <algorithm>

namespace ZTX {

namespace {
struct Span {
    int32_t left, right;
    bool operator==(const Span&) const = default;
};
} // namespace

// Cuts the plane at each distinct top and bottom, so a rectangle spans a band fully or not at all.
// (0, 0, 10, 10) and (5, 5, 15, 15) give bands at 0, 5 and 10 with the spans 0..10, 0..15 and
// 5..15.
std::vector<PixelRect> BandedRegion(const std::vector<PixelRect>& rects) {
    std::vector<int32_t> ys;
    for (const PixelRect& r : rects)
        if (!r.Empty()) {
            ys.push_back(r.top);
            ys.push_back(r.bottom);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<PixelRect> out;
    std::vector<Span> previous;
    size_t previousStart = 0; // first rectangle of the previous band in out
    int32_t previousBottom = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int32_t y0 = ys[i], y1 = ys[i + 1];
        std::vector<Span> spans;
        for (const PixelRect& r : rects)
            if (!r.Empty() && r.top <= y0 && r.bottom >= y1)
                spans.push_back({r.left, r.right});
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
        std::vector<Span> merged;
        for (const Span& s : spans) {
            // With spans sorted by left edge, only the last merged one can touch the next. The
            // maximum matters for a contained span: 0..10 followed by 2..5 must stay 0..10.
            if (!merged.empty() && s.left <= merged.back().right)
                merged.back().right = std::max(merged.back().right, s.right);
            else
                merged.push_back(s);
        }
        // A gap leaves previousBottom behind, so the band after it cannot be joined to the one
        // before it.
        if (merged.empty())
            continue;
        if (!out.empty() && previousBottom == y0 && merged == previous) {
            for (size_t k = previousStart; k < out.size(); ++k)
                out[k].bottom = y1;
        } else {
            previousStart = out.size();
            for (const Span& s : merged)
                out.push_back({s.left, y0, s.right, y1});
            previous = merged;
        }
        previousBottom = y1;
    }
    return out;
}

std::vector<PixelRect> IntersectRegion(const std::vector<PixelRect>& region, int32_t dx, int32_t dy,
                                       const PixelRect& clip) {
    std::vector<PixelRect> parts;
    for (const PixelRect& r : region) {
        PixelRect c{std::max(r.left + dx, clip.left), std::max(r.top + dy, clip.top),
                    std::min(r.right + dx, clip.right), std::min(r.bottom + dy, clip.bottom)};
        if (!c.Empty())
            parts.push_back(c);
    }
    // Clipping can make neighbouring bands equal, so they are banded again: the three bands of the
    // example above, clipped to x 5..10, become one rectangle.
    return BandedRegion(parts);
}

PixelRect RegionBox(const std::vector<PixelRect>& region) {
    if (region.empty())
        return {0, 0, 0, 0};
    // Starts from a real rectangle, since a zero box would pull the origin into the result.
    PixelRect box = region.front();
    for (const PixelRect& r : region) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

std::vector<PlannedPart> PlanBackBufferParts(const PixelRect& screen, const std::vector<PixelRect>& desktop,
                                             const PixelRect& area) {
    std::vector<PlannedPart> parts;
    const std::vector<PixelRect> window = IntersectRegion(desktop, 0, 0, screen);
    const int32_t stepX = area.Width(), stepY = area.Height();
    if (window.empty() || stepX <= 0 || stepY <= 0)
        return parts; // a step without size would never end
    const PixelRect box = RegionBox(window);
    // A window at (100, 50) of 1500 x 600 with a 1024 x 768 area takes steps at x = 100 and 1124,
    // giving parts 1024 and 476 wide. The 64-bit counters keep the last addition from overflowing
    // near the end of the 32-bit range.
    for (int64_t y = box.top; y < box.bottom; y += stepY)
        for (int64_t x = box.left; x < box.right; x += stepX)
            for (const PixelRect& r : IntersectRegion(window, int32_t(-x), int32_t(-y), area))
                parts.push_back({r, int32_t(x), int32_t(y)});
    return parts;
}

} // namespace ZTX
