// ZT3D and Q3DD models: every accepted part must lie within the input, the input must stay unwritten, and
// a Q3DD name is never empty.
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "formats/zt3d/zt3d_parts.h"

using namespace ZTX;

namespace {

void CheckInside(std::span<const uint8_t> part, const uint8_t* data, size_t size) {
    if (part.empty())
        return;
    if (part.data() < data || part.data() + part.size() > data + size)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20)
        return 0;
    const std::vector<uint8_t> before(data, data + size);
    const uint32_t n = uint32_t(size);
    Zt3dParts z;
    if (ReadZT3D(data, n, z)) {
        if (!IsZT3DModel(data, n))
            std::abort();
        CheckInside(z.animation, data, size);
        CheckInside(z.materials, data, size);
        CheckInside(z.geometry, data, size);
    }
    Q3ddParts q;
    if (ReadQ3DD(data, n, q)) {
        if (!IsQ3DDModel(data, n))
            std::abort();
        CheckInside(q.geometry, data, size);
        CheckInside(q.animation, data, size);
        for (const std::string& name : q.materialNames)
            if (name.empty())
                std::abort();
    }
    if (size && std::memcmp(before.data(), data, size) != 0)
        std::abort();
    return 0;
}
