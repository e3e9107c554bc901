// Times the device-free steps of building a model from arrays at 250k and 1M triangles: the bucket plan
// (renumbering and splitting into 16-bit buckets), the attribute sort and vertex-cache order of every
// bucket and crease smoothing. Prints the times and the 1M / 250k ratio with a warm heap, then 250k, 1M and
// 4M each built once in a fresh process (where arrays touched for the first time cost page faults) with the
// ratio per fourfold; exits non-zero when the growth is clearly worse than linear.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#define VI_BENCH_FORK 1
#endif

#include "bench/height_field.h"
#include "engine/scene/model/attribute_sort.h"
#include "engine/scene/model/crease_smoothing.h"
#include "engine/scene/model/model_build_plan.h"
#include "engine/scene/model/vertex_cache.h"

using namespace ZTX;

namespace {

struct Times {
    double plan = 0, sort = 0, smooth = 0;
    uint32_t triangles = 0, buckets = 0, vertices = 0;
    double Total() const { return plan + sort + smooth; }
};

double Seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

Times Run(uint32_t triangles) {
    bench::HeightField m = bench::MakeHeightField(triangles);
    Times t;
    t.triangles = uint32_t(m.faces.size() / 3);

    // Crease smoothing on the model-wide arrays, as the rebuild does before planning again.
    auto start = std::chrono::steady_clock::now();
    SplitVerticesByCrease(m.vertices, m.faces, kDefaultCreaseAngle);
    t.smooth = Seconds(start);
    t.vertices = uint32_t(m.vertices.size());

    ModelBuildInput in;
    in.vertices = m.vertices.data();
    in.vertexCount = uint32_t(m.vertices.size());
    in.faces = m.faces.data();
    in.faceCount = uint32_t(m.faces.size() / 3);
    in.subsets = m.subsets.data();
    in.subsetCount = uint32_t(m.subsets.size());
    ModelBuildPlan plan;
    start = std::chrono::steady_clock::now();
    if (PlanModelBuild(in, plan) != 0) {
        std::fprintf(stderr, "plan failed\n");
        return t;
    }
    t.plan = Seconds(start);
    t.buckets = uint32_t(plan.buckets.size());

    // Fill each bucket as the device mesh would be filled, then sort it.
    start = std::chrono::steady_clock::now();
    std::vector<AttributeRangeStruct_TYP> ranges;
    for (const auto& b : plan.buckets) {
        MeshArrays mesh;
        mesh.vertices.resize(size_t(b.vertexCount) * mesh.stride);
        for (uint32_t v = 0; v < b.vertexCount; ++v)
            std::memcpy(&mesh.vertices[size_t(v) * mesh.stride], b.vertices[v].position, 12);
        mesh.indices.resize(size_t(b.faceCount) * 3);
        for (size_t c = 0; c < mesh.indices.size(); ++c)
            mesh.indices[c] = uint16_t(b.faces[c] - b.firstVertexIndex);
        // Reverse the subsets' order so the sort has work to do.
        mesh.attributes = BucketFaceAttributes(b.faceCount, b.subsets, b.subsetCount, b.firstSubset);
        for (auto& id : mesh.attributes)
            id = 0xFFFFu - id;
        if (SortMeshByAttribute(mesh, true, ranges))
            OrderForVertexCache(mesh, ranges);
    }
    t.sort = Seconds(start);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2) { // one size alone, for a profiler
        const Times t = Run(uint32_t(std::atoi(argv[1])));
        std::printf(
            "%u triangles: smoothing %.1f ms, buckets %.1f ms, attribute sort and cache order %.1f ms\n",
            t.triangles, t.smooth * 1e3, t.plan * 1e3, t.sort * 1e3);
        return 0;
    }
#ifdef VI_BENCH_FORK
    // Each size once in a fresh process: the child reports its total through a pipe.
    double fresh[3] = {};
    const uint32_t sizes[3] = {250000, 1000000, 4000000};
    for (int i = 0; i < 3; ++i) {
        int fds[2];
        if (pipe(fds) != 0)
            return 2;
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            const double total = Run(sizes[i]).Total();
            (void)!write(fds[1], &total, sizeof total);
            _exit(0);
        }
        close(fds[1]);
        if (child < 0 || read(fds[0], &fresh[i], sizeof fresh[i]) != sizeof fresh[i])
            return 2;
        close(fds[0]);
        waitpid(child, nullptr, 0);
    }
#endif
    Run(50000); // warm-up
    Times small{}, large{};
    // Best of three runs each, to keep noise out of the ratio.
    for (int i = 0; i < 3; ++i) {
        Times s = Run(250000), l = Run(1000000);
        if (i == 0 || s.Total() < small.Total())
            small = s;
        if (i == 0 || l.Total() < large.Total())
            large = l;
    }
    for (const Times* t : {&small, &large})
        std::printf(
            "%8u triangles (%u vertices after smoothing, %u buckets): smoothing %.1f ms, buckets %.1f ms, "
            "attribute sort and cache order %.1f ms, total %.1f ms\n",
            t->triangles, t->vertices, t->buckets, t->smooth * 1e3, t->plan * 1e3, t->sort * 1e3,
            t->Total() * 1e3);
    double ratio = large.Total() / small.Total();
    std::printf("1M / 250k time ratio: %.2f (linear growth is 4)\n", ratio);

#ifdef VI_BENCH_FORK
    std::printf(
        "fresh process: 250k %.1f ms, 1M %.1f ms, 4M %.1f ms; per fourfold %.2f and %.2f (target at most "
        "4.4)\n",
        fresh[0] * 1e3, fresh[1] * 1e3, fresh[2] * 1e3, fresh[1] / fresh[0], fresh[2] / fresh[1]);
#endif
    return ratio <= 4.5 ? 0 : 1;
}
