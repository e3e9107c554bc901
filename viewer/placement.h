#pragma once
// The window placement as the registry keeps it: "Position" (top << 16 | left) and "Size"
// (height << 16 | width), each half an unsigned 16-bit number, and the rules that fit a stored placement
// to the screen. Windows-free.

#include <cstdint>
#include <optional>

namespace vi::viewer {

struct PlacementRect {
    int32_t left = 0, top = 0, right = 300, bottom = 225;
    bool operator==(const PlacementRect&) const = default;
};

inline constexpr int32_t kMinPlacementWidth = 300;
inline constexpr int32_t kMinPlacementHeight = 225;

// Applies the stored values to rect (which holds the placement so far) for a screen of screenW x screenH
// pixels (0 when unknown: no screen limit then). Returns true when a value was present.
bool ApplyStoredPlacement(PlacementRect& rect, std::optional<uint32_t> position, std::optional<uint32_t> size,
                          uint32_t screenW, uint32_t screenH);

uint32_t EncodePlacementPosition(const PlacementRect& rect);
uint32_t EncodePlacementSize(const PlacementRect& rect);

} // namespace vi::viewer
