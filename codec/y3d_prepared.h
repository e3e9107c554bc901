#pragma once
// An object file decoded ahead of the reader together with the device-free build steps of its models, done
// on any thread and without the engine, for a fresh reader's read of the same bytes to take.

#include <vector>

#include "engine/scene/model/prepared_smoothing.h"
#include "formats/y3d/y3d_decoded.h"

namespace vi::codec {

struct Y3DPreparedFile {
    vi::y3d::Y3DDecodedFile decoded;
    // One a part: the device-free build of the model a fresh read makes for it; empty for a part that gets
    // no model, or whose build steps are left to the model build.
    std::vector<ZTX::PreparedGeometryStruct_TYP> models;
};

// The model build of a decoded part worked out ahead (threads for its parts and buckets, 0: the hardware's);
// nothing for a container that did not decode or when the steps fail (memory), so that the model's own
// build does or fails as it would.
ZTX::PreparedGeometryStruct_TYP PrepareDecodedPart(const vi::y3d::DecodedGeometry& part, unsigned threads);

// Fills file.models from file.decoded, the parts on up to `threads` threads (0: the hardware's).
void PrepareDecodedModels(Y3DPreparedFile& file, unsigned threads = 0);

} // namespace vi::codec
