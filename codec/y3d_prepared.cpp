/*
 * Runs the device-free build steps of a decoded file's models on several threads and files the
 * results by part index. PrepareDecodedModels selects the parts with geometry and shares out the
 * threads; PrepareDecodedPart does one part and turns a failure into an empty result.
 */
#include "codec/y3d_prepared.h"

#include <algorithm>

#include "formats/common/ordered_work.h"
#include "formats/geometry/geometry_records.h"

namespace vi::codec {

ZTX::PreparedGeometryStruct_TYP PrepareDecodedPart(const vi::y3d::DecodedGeometry& part, unsigned threads) {
    try {
        if (part.result == vi::geometry::kGeomOk)
            return ZTX::PrepareGeometryParts(part.container, 0, threads);
    } catch (...) {
        // Nothing ahead: the model's own build meets the same failure where it reports it.
    }
    return ZTX::PreparedGeometryStruct_TYP{};
}

void PrepareDecodedModels(Y3DPreparedFile& file, unsigned threads) {
    const vi::y3d::Y3DDecodedFile& d = file.decoded;
    file.models.clear();
    if (d.fault != vi::y3d::HeaderFault::none || d.geometry.size() != d.state.parts.size())
        return;
    // The parts a fresh read builds models for: those with geometry.
    std::vector<size_t> built;
    for (size_t i = 0; i < d.state.parts.size(); ++i)
        if (!d.state.parts[i].geometry.empty())
            built.push_back(i);
    const unsigned total = threads ? threads : vi::fmt::HardwareThreads();
    // With 8 threads, 3 models get 2 each, while 20 models would get 0 and are raised to 1. The
    // inner max avoids a division by zero when nothing is built.
    const unsigned perModel = unsigned(std::max<size_t>(1, total / std::max<size_t>(1, built.size())));
    file.models.resize(d.state.parts.size());
    vi::fmt::OrderedWork<ZTX::PreparedGeometryStruct_TYP> work(
        built.size(), total, [&](size_t k) { return PrepareDecodedPart(d.geometry[built[k]], perModel); });
    // Result k belongs to part built[k]; entries of parts without geometry stay empty.
    for (size_t k = 0; k < built.size(); ++k)
        file.models[built[k]] = work.Take();
}

} // namespace vi::codec
