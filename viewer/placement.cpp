/*
 * Turns two packed 32-bit values into a window rectangle, and a rectangle back into such values.
 * Reading applies the position first, since the size is measured from the left and top it leaves.
 * Writing does no screen check, so the limits take effect only when the values are read.
 */
#include "viewer/placement.h"

namespace vi::viewer {

bool ApplyStoredPlacement(PlacementRect& rect, std::optional<uint32_t> position, std::optional<uint32_t> size,
                          uint32_t screenW, uint32_t screenH) {
    bool loaded = false;
    if (position) {
        // Without a stored size the window keeps the size it has, at the stored position.
        int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
        // A negative coordinate comes back as a large number: a left of -8 is stored as 0xFFF8,
        // reads as 65528 and becomes 0 when the screen width is known and smaller.
        uint32_t left = *position & 0xFFFF, top = *position >> 16;
        if (screenW != 0 && left >= screenW)
            left = 0;
        if (screenH != 0 && top >= screenH)
            top = 0;
        rect.left = static_cast<int32_t>(left);
        rect.top = static_cast<int32_t>(top);
        rect.right = rect.left + w;
        rect.bottom = rect.top + h;
        loaded = true;
    }
    if (size) {
        uint32_t w = *size & 0xFFFF, h = *size >> 16;
        if (w < kMinPlacementWidth)
            w = kMinPlacementWidth;
        else if (screenW != 0 && w >= screenW)
            w = screenW;
        if (h < kMinPlacementHeight || (screenH != 0 && h >= screenH)) {
            // Adding 0.5 rounds to the nearest pixel: on a 1920 x 1080 screen a stored 1000 x 100
            // becomes 1000 x 750.
            h = static_cast<uint32_t>(w * 0.75 + 0.5);
            // Three quarters of a screen-wide window can still be taller than the screen.
            if (screenH != 0 && h > screenH)
                h = screenH;
        }
        rect.right = rect.left + static_cast<int32_t>(w);
        rect.bottom = rect.top + static_cast<int32_t>(h);
        loaded = true;
    }
    return loaded;
}

uint32_t EncodePlacementPosition(const PlacementRect& rect) {
    return (static_cast<uint32_t>(rect.top) & 0xFFFF) << 16 | (static_cast<uint32_t>(rect.left) & 0xFFFF);
}

uint32_t EncodePlacementSize(const PlacementRect& rect) {
    return (static_cast<uint32_t>(rect.bottom - rect.top) & 0xFFFF) << 16 |
           (static_cast<uint32_t>(rect.right - rect.left) & 0xFFFF);
}

} // namespace vi::viewer
