#pragma once
// Builds a progressive mesh from a full mesh: edges are collapsed, shortest first, until the vertex count
// reaches a target or no edge can go without tearing the surface; the collapses, undone in reverse order,
// are the vertex splits. Applying every split gives the full mesh's triangles again (renumbered).

#include <cstdint>

#include "engine/scene/model/pmesh_splits.h"

namespace pmesh_builder {

struct Built {
    ZTX::PMeshLevel base;
    ZTX::PMeshSplits splits;
};

// full: every vertex used by some triangle; neighbours are not read.
Built BuildProgressive(const ZTX::PMeshLevel& full, uint32_t targetVertices);

} // namespace pmesh_builder
