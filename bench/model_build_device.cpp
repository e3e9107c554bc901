// Times building a model on the engine's device at 250k and 1M triangles: the array constructor (bucket plan,
// device meshes, adjacency, normals, attribute sort) and crease smoothing in place (gather, vertex split,
// rebuild). Prints the times and the 1M / 250k ratio; exits non-zero when the growth is clearly worse than
// linear, 2 when the engine does not start.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/height_field.h"
#include "engine/context/engine.h"
#include "engine/scene/model.h"

using namespace ZTX;

namespace {

struct Times {
    double build = 0, smooth = 0;
    uint32_t triangles = 0, buckets = 0;
    bool ok = false;
    double Total() const { return build + smooth; }
};

double Seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

Times Run(uint32_t triangles) {
    bench::HeightField a = bench::MakeHeightField(triangles);
    Times t;
    t.triangles = uint32_t(a.faces.size() / 3);
    HRESULT hr = E_FAIL;
    auto start = std::chrono::steady_clock::now();
    Model_* m =
        new Model_(a.vertices.data(), uint32_t(a.vertices.size()), a.faces.data(), t.triangles, nullptr, 0,
                   a.subsets.data(), uint32_t(a.subsets.size()), nullptr, nullptr, &hr, 0, 0, nullptr, 1, 0);
    t.build = Seconds(start);
    if (SUCCEEDED(hr)) {
        start = std::chrono::steady_clock::now();
        t.ok = m->SmoothNormals(0.5235988f, nullptr);
        t.smooth = Seconds(start);
        t.buckets = m->bucketCount;
    }
    m->Release();
    return t;
}

} // namespace

int main() {
    if (ZXStart(nullptr) != 0) {
        std::fprintf(stderr, "engine did not start\n");
        return 2;
    }
    Run(50000); // warm-up
    Times small{}, large{};
    for (int i = 0; i < 2; ++i) {
        Times s = Run(250000), l = Run(1000000);
        if (i == 0 || s.Total() < small.Total())
            small = s;
        if (i == 0 || l.Total() < large.Total())
            large = l;
    }
    ZXStop();
    if (!small.ok || !large.ok) {
        std::fprintf(stderr, "build or smoothing failed\n");
        return 1;
    }
    for (const Times* t : {&small, &large})
        std::printf(
            "%8u triangles on the device (%u buckets after smoothing): build %.1f ms, smoothing %.1f ms, "
            "total %.1f ms\n",
            t->triangles, t->buckets, t->build * 1e3, t->smooth * 1e3, t->Total() * 1e3);
    const double ratio = large.Total() / small.Total();
    std::printf("1M / 250k time ratio on the device: %.2f (linear growth is 4)\n", ratio);
    return ratio <= 4.5 ? 0 : 1;
}
