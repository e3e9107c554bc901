#pragma once
// Planning an image export: the oversampled image cut into bands no taller than the main back buffer and
// bounded in pixels, each band into tiles no wider than it; the camera window of the image and of each tile;
// and the pixel work on the band buffer (a read-back part copied in, blocks averaged down). Windows-free.

#include <cstdint>

#include "engine/render/render_params.h"
#include "engine/render/view/view.h"

namespace ZTX {

constexpr uint32_t kMaxOversampling = 8;
// The band buffer never holds more pixels than this (300 MiB at 4 bytes a pixel).
constexpr uint64_t kMaxBandPixels = 0x4B00000;

// 0 means 1; above 8 means 8.
uint32_t ClampOversampling(uint32_t factor);

struct ExportPlan {
    uint32_t factor;       // f
    uint32_t fullWidth;    // W = width x f
    uint32_t fullHeight;   // H = height x f
    uint32_t tileWidth;    // no wider than the main back buffer
    uint32_t bandHeight;   // no taller than it, a multiple of f, W x bandHeight within kMaxBandPixels
    uint32_t bands;        // ceil(H / bandHeight)
    uint32_t tilesPerBand; // ceil(W / tileWidth)
    uint64_t steps;        // bands x (tilesPerBand + 2): tiles, the averaging and the writing of each band
};

// False for an empty image, or when the main back buffer is smaller than f in either direction (no tile or
// band could be formed).
bool PlanExport(uint32_t width, uint32_t height, uint32_t factor, uint32_t mainWidth, uint32_t mainHeight,
                ExportPlan* plan);

// The camera window of the whole image: the view's window copy keeps its horizontal extent and vertical
// centre, its height follows the image's aspect.
struct ExportCamera {
    float left, width; // L, Wv
    float top, height; // T, Hv
};
// Takes the window copy of desc and writes the image's top and bottom back into it.
ExportCamera ImageCamera(ViewDescStruct_TYP* desc, uint32_t imageWidth, uint32_t imageHeight);

// Sets the primary window of desc to the share of the image that the tile of columns x rows at oversampled
// column x and row y covers. The window copy stays the whole image's.
void SetTileWindow(const ExportCamera& camera, const ExportPlan& plan, uint32_t x, uint32_t y,
                   uint32_t columns, uint32_t rows, ViewDescStruct_TYP* desc);

// Surface formats the read-back knows (D3DFORMAT values).
constexpr uint32_t kFormatA8R8G8B8 = 21, kFormatX8R8G8B8 = 22, kFormatR5G6B5 = 23, kFormatX1R5G5B5 = 24,
                   kFormatA1R5G5B5 = 25;
// 4 or 2; 0 for a format the read-back does not know.
uint32_t ReadBackBytesPerPixel(uint32_t format);

// Where a read-back part goes: the band buffer of bandWidth x bandRows 32-bit pixels, the current tile of
// tileColumns x tileRows at column xOffset of the band, and the part's place inside the tile.
struct BandTarget {
    uint32_t* band;
    uint32_t bandWidth, bandRows;
    uint32_t xOffset;
    uint32_t tileColumns, tileRows;
};
// Copies the locked part of rb (its device rectangle) to (partX, partY) of the tile, clipped to the tile, as
// 32-bit blue, green, red, fourth-byte pixels: 32-bit formats unchanged, 16-bit ones widened (5 bits times 8,
// 6 bits times 4, fourth byte 0). False with nothing copied for an unknown format or an empty part.
bool CopyPartToBand(const ReadBackStruct_TYP& rb, int32_t partX, int32_t partY, const BandTarget& target);

// Averages each f x f block of the band (width x rows 32-bit pixels, each of the four bytes on its own,
// rounded down) and writes the averages one after another from the start of the buffer: rows of width / f
// pixels. Only whole blocks are read.
void DownsampleBand(uint8_t* band, uint32_t width, uint32_t rows, uint32_t factor);

} // namespace ZTX
