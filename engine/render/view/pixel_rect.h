#pragma once
// An integer rectangle (left and top inside, right and bottom outside), laid out like RECT. Windows-free.

#include <cstdint>

namespace ZTX {

struct PixelRect {
    int32_t left, top, right, bottom;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelRect&) const = default;
};

} // namespace ZTX
