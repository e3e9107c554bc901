#include "engine/frame/export/export_plan.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ZTX {

uint32_t ClampOversampling(uint32_t factor) {
    if (factor == 0)
        return 1;
    return std::min(factor, kMaxOversampling);
}

bool PlanExport(uint32_t width, uint32_t height, uint32_t factor, uint32_t mainWidth, uint32_t mainHeight,
                ExportPlan* plan) {
    const uint32_t f = ClampOversampling(factor);
    if (width == 0 || height == 0 || mainWidth < f || mainHeight < f)
        return false;
    ExportPlan p{};
    p.factor = f;
    p.fullWidth = width * f; // at most 65,535 x 8 for the export's 16-bit sizes
    p.fullHeight = height * f;
    p.tileWidth = std::min(p.fullWidth, mainWidth);
    uint64_t bh = std::min(p.fullHeight, mainHeight);
    if (uint64_t(p.fullWidth) * bh > kMaxBandPixels)
        bh = kMaxBandPixels / p.fullWidth;
    bh -= bh % f;
    if (bh == 0)
        return false;
    p.bandHeight = uint32_t(bh);
    p.bands = (p.fullHeight + p.bandHeight - 1) / p.bandHeight;
    p.tilesPerBand = (p.fullWidth + p.tileWidth - 1) / p.tileWidth;
    p.steps = uint64_t(p.bands) * (uint64_t(p.tilesPerBand) + 2);
    *plan = p;
    return true;
}

ExportCamera ImageCamera(ViewDescStruct_TYP* desc, uint32_t imageWidth, uint32_t imageHeight) {
    ExportCamera c{};
    c.left = desc->copyLeft;
    c.width = desc->copyRight - desc->copyLeft;
    c.height = float(double(imageHeight) * c.width / imageWidth);
    const float centre = (desc->copyTop + desc->copyBottom) / 2;
    c.top = centre + c.height / 2;
    desc->copyTop = c.top;
    desc->copyBottom = centre - c.height / 2;
    return c;
}

void SetTileWindow(const ExportCamera& camera, const ExportPlan& plan, uint32_t x, uint32_t y,
                   uint32_t columns, uint32_t rows, ViewDescStruct_TYP* desc) {
    // In double, so that the edge that one tile ends on is the edge the next one starts from.
    const double W = plan.fullWidth, H = plan.fullHeight;
    const double left = camera.left + x * double(camera.width) / W;
    const double top = camera.top - y * double(camera.height) / H;
    desc->left = float(left);
    desc->right = float(left + columns * double(camera.width) / W);
    desc->top = float(top);
    desc->bottom = float(top - rows * double(camera.height) / H);
}

uint32_t ReadBackBytesPerPixel(uint32_t format) {
    switch (format) {
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
        return 4;
    case kFormatR5G6B5:
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
        return 2;
    default:
        return 0;
    }
}

namespace {

inline uint32_t Widen565(uint16_t p) {
    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return (r << 19) | (g << 10) | (b << 3);
}

inline uint32_t Widen1555(uint16_t p) {
    const uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
    return (r << 19) | (g << 11) | (b << 3);
}

} // namespace

bool CopyPartToBand(const ReadBackStruct_TYP& rb, int32_t partX, int32_t partY, const BandTarget& t) {
    const uint32_t bpp = ReadBackBytesPerPixel(rb.format);
    if (bpp == 0 || !rb.bits || !t.band)
        return false;
    // The part's own width and height, placed where the part lies in the tile: a part that does not start
    // at the device's origin must not run past the tile's columns or the band's rows.
    const int64_t partW = int64_t(rb.partRect[2]) - rb.partRect[0];
    const int64_t partH = int64_t(rb.partRect[3]) - rb.partRect[1];
    if (partW <= 0 || partH <= 0 || partX < 0 || partY < 0 || rb.partRect[0] < 0 || rb.partRect[1] < 0)
        return false;
    const uint32_t tileColumns =
        std::min(t.tileColumns, t.bandWidth > t.xOffset ? t.bandWidth - t.xOffset : 0);
    const uint32_t tileRows = std::min(t.tileRows, t.bandRows);
    if (uint32_t(partX) >= tileColumns || uint32_t(partY) >= tileRows)
        return false;
    const uint32_t cols = uint32_t(std::min<int64_t>(partW, tileColumns - uint32_t(partX)));
    const uint32_t rows = uint32_t(std::min<int64_t>(partH, tileRows - uint32_t(partY)));
    const auto* src = static_cast<const uint8_t*>(rb.bits);
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* s = src + (int64_t(rb.partRect[1]) + y) * rb.pitch + int64_t(rb.partRect[0]) * bpp;
        uint32_t* d = t.band + (uint64_t(partY) + y) * t.bandWidth + t.xOffset + uint32_t(partX);
        if (bpp == 4) {
            std::memcpy(d, s, size_t(cols) * 4);
            continue;
        }
        for (uint32_t x = 0; x < cols; ++x) {
            uint16_t p;
            std::memcpy(&p, s + size_t(x) * 2, 2);
            d[x] = rb.format == kFormatR5G6B5 ? Widen565(p) : Widen1555(p);
        }
    }
    return true;
}

namespace {

// One block row at a time: its f rows are added byte by byte into 16-bit sums (at most 64 x 255), which the
// compiler does 16 bytes at a time; then each block's f sums of a row are added and divided. Output row k
// lies before block row k's first byte for k > 0 and is written only after block row k was read, so the
// average can go in place. F is a constant, so that the block sums unroll and the division becomes a
// multiplication.
template <uint32_t F> void DownsampleFixed(uint8_t* band, uint32_t width, uint32_t rows) {
    const uint32_t blocksX = width / F, blocksY = rows / F;
    const size_t rowBytes = size_t(blocksX) * F * 4;
    std::vector<uint16_t> sums(rowBytes);
    for (uint32_t by = 0; by < blocksY; ++by) {
        std::fill(sums.begin(), sums.end(), uint16_t(0));
        for (uint32_t y = 0; y < F; ++y) {
            const uint8_t* p = band + (uint64_t(by) * F + y) * width * 4;
            uint16_t* s = sums.data();
            for (size_t i = 0; i < rowBytes; ++i)
                s[i] = uint16_t(s[i] + p[i]);
        }
        uint8_t* out = band + uint64_t(by) * blocksX * 4;
        const uint16_t* s = sums.data();
        for (uint32_t bx = 0; bx < blocksX; ++bx, s += 4 * F, out += 4)
            for (uint32_t c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (uint32_t x = 0; x < F; ++x)
                    sum += s[4 * x + c];
                out[c] = uint8_t(sum / (F * F));
            }
    }
}

} // namespace

void DownsampleBand(uint8_t* band, uint32_t width, uint32_t rows, uint32_t factor) {
    if (!band)
        return;
    switch (factor) {
    case 2:
        return DownsampleFixed<2>(band, width, rows);
    case 3:
        return DownsampleFixed<3>(band, width, rows);
    case 4:
        return DownsampleFixed<4>(band, width, rows);
    case 5:
        return DownsampleFixed<5>(band, width, rows);
    case 6:
        return DownsampleFixed<6>(band, width, rows);
    case 7:
        return DownsampleFixed<7>(band, width, rows);
    case 8:
        return DownsampleFixed<8>(band, width, rows);
    default: // 1 (nothing to average) or beyond the clamp
        return;
    }
}

} // namespace ZTX
