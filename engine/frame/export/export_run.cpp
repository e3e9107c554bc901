#include "engine/frame/export/export_run.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/result_codes.h"

namespace ZTX {

namespace {

// Counts the steps and asks the callback whether to go on.
class StepCounter {
  public:
    StepCounter(uint64_t steps, ProgressCallback progress, uintptr_t userData, bool stoppable)
        : steps_(steps), progress_(progress), userData_(userData), stoppable_(stoppable) {}
    // False when the callback asked to stop and the output can stop.
    bool Step() {
        ++done_;
        if (!progress_)
            return true;
        const bool goOn = progress_(float(double(done_) / double(steps_)), userData_);
        return goOn || !stoppable_;
    }

  private:
    uint64_t steps_, done_ = 0;
    ProgressCallback progress_;
    uintptr_t userData_;
    bool stoppable_;
};

// A tile whose frame never reached the band buffer is opaque black, not what the previous band left there.
void ClearTile(const BandTarget& t) {
    for (uint32_t y = 0; y < t.tileRows; ++y)
        std::fill_n(t.band + uint64_t(y) * t.bandWidth + t.xOffset, t.tileColumns, 0xFF000000u);
}

} // namespace

ExportOutcome RunExport(const ExportPlan& plan, const ExportCamera& camera, const ViewDescStruct_TYP& view,
                        ExportTileRenderer& renderer, ExportOutput& output, ProgressCallback progress,
                        uintptr_t userData) {
    ExportOutcome outcome{ExportEnd::kComplete, 0};
    const uint64_t bandPixels = uint64_t(plan.fullWidth) * plan.bandHeight;
    std::unique_ptr<uint32_t[]> band(new (std::nothrow) uint32_t[bandPixels]);
    if (!band) {
        outcome.end = ExportEnd::kOutOfMemory;
        return outcome;
    }
    std::fill_n(band.get(), bandPixels, 0u);
    StepCounter counter(plan.steps, progress, userData, output.Stoppable());
    ViewDescStruct_TYP tileView = view;
    const uint32_t f = plan.factor;
    for (uint32_t b = 0; b < plan.fullHeight; b += plan.bandHeight) {
        const uint32_t rows = std::min(plan.bandHeight, plan.fullHeight - b);
        for (uint32_t x = 0; x < plan.fullWidth; x += plan.tileWidth) {
            const uint32_t columns = std::min(plan.tileWidth, plan.fullWidth - x);
            SetTileWindow(camera, plan, x, b, columns, rows, &tileView);
            const BandTarget target{band.get(), plan.fullWidth, plan.bandHeight, x, columns, rows};
            const ExportTileRenderer::Result r = renderer.RenderTile(tileView, target);
            if (r.frame != 0)
                outcome.frameResult = r.frame;
            // A frame that drew but could not be read back (a surface that cannot be locked or a format the
            // read-back does not know) is a failure too, not a black tile reported as success.
            if (!r.copied) {
                ClearTile(target);
                if (r.frame == 0)
                    outcome.frameResult = kEFail;
            }
            if (!counter.Step()) {
                outcome.end = ExportEnd::kCancelled;
                return outcome;
            }
        }
        if (f != 1)
            DownsampleBand(reinterpret_cast<uint8_t*>(band.get()), plan.fullWidth, rows, f);
        if (!counter.Step()) {
            outcome.end = ExportEnd::kCancelled;
            return outcome;
        }
        if (!output.WriteRows(reinterpret_cast<const uint8_t*>(band.get()), rows / f, plan.fullWidth / f)) {
            outcome.end = ExportEnd::kWriteFailed;
            return outcome;
        }
        if (!counter.Step()) {
            outcome.end = ExportEnd::kCancelled;
            return outcome;
        }
    }
    return outcome;
}

} // namespace ZTX
