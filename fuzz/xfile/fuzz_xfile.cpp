// .x files in every encoding: read into one mesh and check what the mesh promises.
#include "formats/xfile/xfile_reader.h"

#include <cstdlib>

using namespace vi::xfile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XMesh m;
    const XStatus status = ReadXFile(data, size, m);
    if (status != XStatus::kOk) {
        if (!m.vertices.empty() || !m.indices.empty() || !m.materials.empty())
            std::abort();
        return 0;
    }
    if (m.indices.size() != size_t(m.attributes.size()) * 3 || m.attributes.empty() || m.materials.empty())
        std::abort();
    for (uint32_t i : m.indices)
        if (i >= m.vertices.size())
            std::abort();
    for (uint32_t a : m.attributes)
        if (a >= m.materials.size())
            std::abort();
    return 0;
}
