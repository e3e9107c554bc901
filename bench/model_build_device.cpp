// Times building a model on the engine's device and the same build without a device, in one run, at 250k
// and 1M triangles: the array constructor (bucket plan, bucket meshes, adjacency, normals, attribute sort,
// bounds) and crease smoothing in place (gather, vertex split, rebuild). The device-free build runs the same
// steps on plain arrays. Prints both, the device / device-free ratio and the 1M / 250k growth; exits 1 when
// the device build takes more than 1.5 times the device-free one at 1M or grows clearly worse than linearly,
// 2 when the engine does not start.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/array_build.h"
#include "bench/height_field.h"
#include "engine/context/engine.h"
#include "engine/scene/model/attribute_sort.h"
#include "engine/scene/model/crease_smoothing.h"
#include "engine/scene/model/mesh_steps.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_bounds.h"
#include "engine/scene/model/model_build_plan.h"

using namespace ZTX;
using bench::ArrayModel;
using bench::BuildArrays;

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

Times RunOnDevice(const bench::HeightField& a) {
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
        t.ok = m->SmoothNormals(kDefaultCreaseAngle, nullptr);
        t.smooth = Seconds(start);
        t.buckets = m->bucketCount;
    }
    m->Release();
    return t;
}

// Model-wide arrays from the buckets, as smoothing gathers them from the device.
void GatherArrays(const ArrayModel& m, std::vector<ModelVertexStruct_TYP>& vertices,
                  std::vector<uint32_t>& faces, std::vector<SubsetStruct_TYP>& subsets) {
    std::vector<uint32_t> firstFace(m.buckets.size(), 0);
    for (size_t i = 0; i < m.buckets.size(); ++i) {
        const MeshArrays& a = m.buckets[i];
        const uint32_t base = uint32_t(vertices.size());
        firstFace[i] = uint32_t(faces.size() / 3);
        for (uint32_t v = 0; v < a.VertexCount(); ++v) {
            DeviceVertexStruct_TYP d;
            std::memcpy(&d, &a.vertices[size_t(v) * a.stride], sizeof(d));
            ModelVertexStruct_TYP mv{};
            std::memcpy(mv.position, d.position, sizeof(mv.position));
            std::memcpy(mv.normal, d.normal, sizeof(mv.normal));
            mv.u = d.u0;
            mv.v = d.v0;
            vertices.push_back(mv);
        }
        for (uint16_t c : a.indices)
            faces.push_back(base + c);
    }
    subsets = m.subsets;
    for (SubsetStruct_TYP& s : subsets)
        s.firstFace += firstFace[s.bucket];
}

Times RunWithoutDevice(const bench::HeightField& a) {
    Times t;
    t.triangles = uint32_t(a.faces.size() / 3);
    ArrayModel m;
    auto start = std::chrono::steady_clock::now();
    t.ok = BuildArrays(a.vertices, a.faces, a.subsets, false, m);
    t.build = Seconds(start);
    start = std::chrono::steady_clock::now();
    std::vector<ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces;
    std::vector<SubsetStruct_TYP> subsets;
    GatherArrays(m, vertices, faces, subsets);
    SplitVerticesByCrease(vertices, faces, kDefaultCreaseAngle);
    ArrayModel smoothed;
    t.ok = t.ok && BuildArrays(vertices, faces, subsets, false, smoothed);
    t.smooth = Seconds(start);
    t.buckets = uint32_t(smoothed.buckets.size());
    return t;
}

struct Pair {
    Times device, arrays;
};

Pair Best(uint32_t triangles, int runs) {
    const bench::HeightField a = bench::MakeHeightField(triangles);
    Pair best;
    for (int i = 0; i < runs; ++i) {
        Times d = RunOnDevice(a), c = RunWithoutDevice(a);
        if (i == 0 || d.Total() < best.device.Total())
            best.device = d;
        if (i == 0 || c.Total() < best.arrays.Total())
            best.arrays = c;
    }
    return best;
}

void Print(const char* what, const Times& t) {
    std::printf("%8u triangles %-14s (%u buckets after smoothing): build %7.1f ms, smoothing %7.1f ms, "
                "total %7.1f ms\n",
                t.triangles, what, t.buckets, t.build * 1e3, t.smooth * 1e3, t.Total() * 1e3);
}

} // namespace

int main() {
    if (ZXStart(nullptr) != 0) {
        std::fprintf(stderr, "engine did not start\n");
        return 2;
    }
    Best(50000, 1); // warm-up
    const Pair small = Best(250000, 2), large = Best(1000000, 2);
    ZXStop();
    for (const Times* t : {&small.device, &small.arrays, &large.device, &large.arrays})
        if (!t->ok) {
            std::fprintf(stderr, "build or smoothing failed\n");
            return 1;
        }
    Print("on the device", small.device);
    Print("without device", small.arrays);
    Print("on the device", large.device);
    Print("without device", large.arrays);
    const double smallRatio = small.device.Total() / small.arrays.Total();
    const double largeRatio = large.device.Total() / large.arrays.Total();
    const double growth = large.device.Total() / small.device.Total();
    std::printf("device / device-free time ratio: %.2f at 250k, %.2f at 1M (at most 1.5 wanted)\n",
                smallRatio, largeRatio);
    std::printf("1M / 250k time ratio on the device: %.2f (linear growth is 4)\n", growth);
    return largeRatio <= 1.5 && growth <= 4.5 ? 0 : 1;
}
