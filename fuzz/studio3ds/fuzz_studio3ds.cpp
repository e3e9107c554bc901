// 3D Studio chunk files: recognition, the parse and the model's arrays; every kept face and group entry must
// index what its mesh holds and every node's track must point at as many keys as it counts.
#include <cstdlib>

#include "formats/3ds/build_3ds.h"

using namespace ZTX;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20)
        return 0;
    const uint32_t n = uint32_t(size);
    Is3DSFile(data, n);
    Scene3DSStruct_TYP scene;
    const bool ok = Read3DS(data, n, scene);
    if (ok == scene.meshes.empty())
        std::abort();
    for (const Mesh3DSStruct_TYP& m : scene.meshes) {
        if (m.vertices.empty() || m.faces.empty() ||
            (!m.mapping.empty() && m.mapping.size() / 2 != m.VertexCount()))
            std::abort();
        for (const Face3DSStruct_TYP& f : m.faces)
            if (f.a >= m.VertexCount() || f.b >= m.VertexCount() || f.c >= m.VertexCount())
                std::abort();
        for (const MaterialGroup3DSStruct_TYP& g : m.groups)
            for (uint16_t f : g.faces)
                if (f >= m.FaceCount())
                    std::abort();
    }
    volatile float sink = 0;
    for (const KeyNode3DSStruct_TYP& node : scene.nodes)
        for (const Track3DSStruct_TYP* t : {&node.position, &node.rotation, &node.scale})
            for (uint32_t k = 0; k < t->keyCount; ++k)
                sink = sink + float(t->keys[k].frame) + t->values[k * (t == &node.rotation ? 4 : 3)];
    // The arrays of the model: every face corner within the vertices, every subset within the faces.
    Model3DSPlan plan;
    if (!Plan3DSModel(scene, false, plan))
        return 0;
    for (uint32_t corner : plan.faces)
        if (corner >= plan.vertices.size())
            std::abort();
    for (const Subset3DS& s : plan.subsets)
        if (uint64_t(s.first_face) + s.face_count > plan.faces.size() / 3)
            std::abort();
    return 0;
}
