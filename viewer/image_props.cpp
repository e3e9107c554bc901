/*
 * Keeps an image's two sides in proportion and within the export's limits, and maps list indices
 * to export values; it holds no state, so each result depends on the arguments alone.
 */
#include "viewer/image_props.h"

namespace vi::viewer {

namespace {

// A truncated side, kept within int (a huge aspect must not overflow the conversion).
int Truncate(double v) {
    // The negated test also catches NaN, which fails every comparison and would make the cast
    // below undefined.
    if (!(v > -2147483648.0))
        return -2147483647 - 1;
    if (v > 2147483647.0)
        return 2147483647;
    return static_cast<int>(v);
}

} // namespace

int HeightForWidth(int width, float aspect) {
    return Truncate(double(width) * double(aspect));
}

int WidthForHeight(int height, float aspect) {
    // An aspect that is zero, negative or NaN cannot be divided by, so the height itself comes
    // back.
    return aspect > 0 ? Truncate(double(height) / double(aspect)) : height;
}

bool CorrectImageSides(int* width, int* height, float aspect) {
    const int w0 = *width, h0 = *height;
    if (*width < kMinImageSide) {
        *width = WidthForHeight(*height, aspect);
        if (*width < kMinImageSide)
            *width = kMinImageSide;
    }
    if (*height < kMinImageSide) {
        *height = HeightForWidth(*width, aspect);
        if (*height < kMinImageSide)
            *height = kMinImageSide;
    }
    // With aspect 0.75, 70000 x 52500 becomes 65535 x 49151.
    if (*width > kMaxImageSide) {
        *width = kMaxImageSide;
        *height = HeightForWidth(*width, aspect);
    }
    if (*height > kMaxImageSide) {
        *height = kMaxImageSide;
        *width = WidthForHeight(*height, aspect);
    }
    // Following a capped side can push the other below the minimum again; the minimum then wins
    // over the aspect.
    if (*width < kMinImageSide)
        *width = kMinImageSide;
    if (*height < kMinImageSide)
        *height = kMinImageSide;
    return *width != w0 || *height != h0;
}

uint32_t ExportFormatOfIndex(int formatIndex) {
    return formatIndex != 0 ? 1 : 0;
}

const char* DefaultExtensionOfIndex(int formatIndex) {
    return formatIndex != 0 ? "jpg" : "bmp";
}

uint32_t OversamplingOfIndex(int oversamplingIndex) {
    // No selection (-1) counts as none.
    return oversamplingIndex <= 0 ? 0 : oversamplingIndex >= 2 ? 8 : 4;
}

} // namespace vi::viewer
