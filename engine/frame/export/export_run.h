#pragma once
// The walk of an image export over its bands and tiles: each tile rendered into the band buffer, the band
// averaged down, its rows handed to the output, every step counted and reported to the progress callback,
// which may stop the export. Windows-free: the renderer and the output are given.

#include <cstdint>

#include "engine/frame/export/export_plan.h"

namespace ZTX {

class ExportTileRenderer {
  public:
    virtual ~ExportTileRenderer() = default;
    struct Result {
        int32_t frame; // the frame's result, 0 or a failure
        bool copied;   // whether the tile's pixels reached the band buffer
    };
    // Renders the view whose primary window is the tile's into the tile of the band target.
    virtual Result RenderTile(const ViewDescStruct_TYP& tileView, const BandTarget& target) = 0;
};

class ExportOutput {
  public:
    virtual ~ExportOutput() = default;
    // rows of width 32-bit pixels (blue, green, red, fourth byte), one after another.
    virtual bool WriteRows(const uint8_t* pixels, uint32_t rows, uint32_t width) = 0;
    // Whether a stop asked by the progress callback ends the export.
    virtual bool Stoppable() const { return true; }
};

enum class ExportEnd { kComplete, kCancelled, kWriteFailed, kOutOfMemory };
struct ExportOutcome {
    ExportEnd end;
    int32_t frameResult; // the last failure of a tile's frame, else 0
};

// view: the description of the image's view, its window copy already the image's (ImageCamera).
ExportOutcome RunExport(const ExportPlan& plan, const ExportCamera& camera, const ViewDescStruct_TYP& view,
                        ExportTileRenderer& renderer, ExportOutput& output, ProgressCallback progress,
                        uintptr_t userData);

} // namespace ZTX
