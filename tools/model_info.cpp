// model_info: loads a model file through the engine's model loader on a real device and prints what it made:
// buckets, vertices and faces, subsets with their materials, bounds, animation tracks, the load time and the
// peak memory. Runs under Wine (pass Z:\... or a relative path).
//
//   model_info [--no-3ds] [--no-cache] FILE

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/context/engine.h"
#include "engine/core/loaded_part.h"
#include "engine/core/resource_manager.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
#include "engine/scene/import/model_loader.h"
#include "engine/scene/model/zmx_mesh.h"

using namespace ZTX;

namespace {

// Returns either a literal or the item's own string, so the caller must not free it and should use
// it while the texture lives. "-" means no texture, "(unnamed)" a texture without an item or a
// resolved name.
const char* TextureName(const Texture_* t) {
    if (!t)
        return "-";
    const LoadedItemStruct_TYP* item = t->Item();
    return item && item->resolvedName ? item->resolvedName : "(unnamed)";
}

// Ends without a newline in both cases, because PrintModel puts the material at the end of a
// subset's line and closes that line itself.
void PrintMaterial(const Material_* m) {
    if (!m) {
        std::printf("none");
        return;
    }
    const D3DCOLORVALUE& d = m->colors.Diffuse;
    std::printf("%s diffuse %.3g %.3g %.3g %.3g base %s reflection %s bump %s",
                m->name ? m->name : "(unnamed)", d.r, d.g, d.b, d.a, TextureName(m->baseTexture),
                TextureName(m->reflectionTexture), TextureName(m->bumpTexture));
}

// A null track prints nothing, so a node lists just the tracks it has.
void PrintTrack(const char* what, const AnimTrack_* t) {
    if (!t)
        return;
    std::printf("    %s: %zu keys, %.4g to %.4g s, modes %u/%u\n", what, t->keys.size(), t->defaultStart,
                t->defaultEnd, t->defaultModeBefore, t->defaultModeAfter);
}

void PrintModel(const Model_& m) {
    const auto* meshes = m.PrimaryMeshes();
    uint32_t vertices = 0, faces = 0;
    std::printf("buckets: %u\n", m.bucketCount);
    if (meshes)
        for (size_t b = 0; b < meshes->size(); ++b) {
            const ZMXMesh_* z = (*meshes)[b];
            // An empty bucket slot still gets its line, with zero counts, so the printed numbers
            // match the bucket index the subsets refer to. Faces also need the inner mesh, which
            // is checked separately.
            const uint32_t v = z ? z->VertexCount() : 0;
            const uint32_t f = z && z->mesh ? z->mesh->GetNumFaces() : 0;
            vertices += v;
            faces += f;
            std::printf("  bucket %zu: %u vertices, %u faces\n", b, v, f);
        }
    std::printf("vertices: %u\nfaces: %u\nsubsets: %u\n", vertices, faces, m.subsetCount);
    for (uint32_t i = 0; i < m.subsetCount; ++i) {
        const SubsetStruct_TYP& s = m.subsets[i];
        // Faces are printed as first plus count: "faces 12 + 6" covers faces 12 to 17 of the
        // subset's bucket.
        std::printf("  subset %u: bucket %u, faces %u + %u, lines %u, node %d, material ", i, s.bucket,
                    s.firstFace, s.faceCount, s.lineCount, int(s.animationNodeId));
        PrintMaterial(s.material);
        std::printf("\n");
    }
    std::printf("bounds: min %.6g %.6g %.6g max %.6g %.6g %.6g centre %.6g %.6g %.6g radius %.6g\n", m.min[0],
                m.min[1], m.min[2], m.max[0], m.max[1], m.max[2], m.centre[0], m.centre[1], m.centre[2],
                m.radius);
    std::printf("detail levels: %zu, alternatives: %zu, chunks: %u\n", m.sizeList.size(),
                m.variantList.size(), m.chunks.Count());
    const Animation_* a = m.animation;
    // The node and clip lists below read through this pointer, so a model without animation has to
    // leave here.
    if (!a) {
        std::printf("animation: none\n");
        return;
    }
    std::printf("animation: %zu nodes, %zu clips, %zu node ids, %.4g frames per second\n", a->nodes.size(),
                a->clips.size(), a->nodeIdTable.size(), a->framesPerSecond);
    for (size_t n = 0; n < a->nodes.size(); ++n) {
        const AnimNodeStruct_TYP& node = a->nodes[n];
        // The parent is a pointer into the same node array, so subtracting the array's start gives
        // its index: a parent at the third element prints 2. A node without a parent prints -1.
        // The difference is a ptrdiff_t, hence %td.
        std::printf("  node %zu%s, parent %td\n", n, node.isStatic ? " (static)" : "",
                    node.parent ? node.parent - a->nodes.data() : -1);
        PrintTrack("position", node.position);
        PrintTrack("rotation", node.rotation);
        PrintTrack("scale", node.scale);
    }
    for (const AnimClipStruct_TYP& c : a->clips)
        std::printf("  clip \"%s\": %.4g to %.4g s%s%s\n", c.name.c_str(), c.start, c.end,
                    c.loop ? ", loop" : "", c.reverse ? ", reversed" : "");
}

} // namespace

int main(int argc, char** argv) {
    uint8_t allow3DS = 1, useCache = 1;
    const char* path = nullptr;
    // Anything that is not one of the two switches is taken as the file, a mistyped switch
    // included, and the last such argument wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-3ds") == 0)
            allow3DS = 0;
        else if (std::strcmp(argv[i], "--no-cache") == 0)
            useCache = 0;
        else
            path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "usage: model_info [--no-3ds] [--no-cache] FILE\n");
        return 2;
    }
    const int32_t started = ZXStart(nullptr);
    // Any nonzero result ends the run, and ZXStop is called on this path too.
    if (started != 0) {
        std::fprintf(stderr, "model_info: the engine did not start (%d)\n", started);
        ZXStop();
        return 1;
    }
    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    // The two counter readings enclose LoadModel alone, so engine start and printing do not count
    // towards the load time.
    QueryPerformanceCounter(&t0);
    Model_* model = nullptr;
    const HRESULT hr = LoadModel(path, useCache, allow3DS, &model);
    QueryPerformanceCounter(&t1);
    // Zeroed first, so that a failed query prints a peak of 0.0 MiB. The size field must be set
    // before the call. The peak covers the whole process up to this point, engine start included,
    // not just the model.
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    std::printf("file: %s\nresult: 0x%08lX\n", path, static_cast<unsigned long>(hr));
    // The pointer decides whether there is something to print; the result code decides only the
    // exit code.
    if (model)
        PrintModel(*model);
    // Ticks over ticks per second gives seconds, times 1000 for milliseconds: 25000 ticks at
    // 10000000 per second print as 2.500 ms.
    std::printf("load time: %.3f ms\npeak memory: %.1f MiB\n",
                1000.0 * double(t1.QuadPart - t0.QuadPart) / double(frequency.QuadPart),
                double(memory.PeakWorkingSetSize) / (1024.0 * 1024.0));
    // The model is released while the engine is still running, so this must stay ahead of ZXStop.
    if (model)
        model->Release();
    ZXStop();
    // Only S_OK gives exit code 0; another success code such as S_FALSE gives 1.
    return hr == S_OK ? 0 : 1;
}
