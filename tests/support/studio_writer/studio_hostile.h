#pragma once
// Test-only writers of 3D Studio files that once multiplied the importer's work or memory.

#include <cstdint>

#include "tests/support/studio_writer/studio_writer.h"

namespace studio_writer {

// One triangle "tri" (corners at the origin, x = 100 and y = 100) placed by `nodes` nodes in one parent
// chain: node i has id i and parent i - 1; every 1000th node moves by x = 1.
Bytes ParentChain(int nodes);

// One triangle "tri" with `groups` material groups of that face, group k naming material "m<k % materials>";
// `materials` materials of those names and `nodes` nodes placing the mesh (none: no key-frame data).
Bytes ManyGroups(int groups, int materials, int nodes);

// A mesh of `faces` faces whose face chunk holds `chunks` empty smoothing chunks, then one that gives face i
// the smoothing value i + 1.
Bytes EmptySmoothingChunks(int faces, int chunks);

} // namespace studio_writer
