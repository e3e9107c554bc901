/*
 * Builds chunk files around one shared triangle mesh, with the function arguments setting how
 * often nodes, groups, faces or chunks repeat. Mesh, material and node descriptions become Chunk
 * trees, and File turns those into bytes. EmptySmoothingChunks edits the tree between these two
 * steps, since a Mesh description has no field for repeated smoothing chunks.
 */
#include "tests/support/studio_writer/studio_hostile.h"

#include <string>

namespace studio_writer {

namespace {

Mesh Tri() {
    Mesh m;
    m.name = "tri";
    m.vertices = {0, 0, 0, 100, 0, 0, 0, 100, 0};
    m.faces = {0, 1, 2, 0};
    return m;
}

} // namespace

Bytes ParentChain(int nodes) {
    std::vector<Chunk> chain;
    for (int i = 0; i < nodes; ++i) {
        Node n;
        n.name = "tri";
        // Node 0 gets parent -1, the default of Node. Ids stay distinct and non-negative up to
        // 32768 nodes, the range of int16_t.
        n.id = int16_t(i);
        n.parent = int16_t(i - 1);
        if (i % 1000 == 0)
            n.position = Track{0, {Key{0, 0, {}, {1, 0, 0}}}, {}};
        chain.push_back(NodeChunk(n));
    }
    return File({MeshObject(Tri())}, chain, 1 / 0.0254f);
}

Bytes ManyGroups(int groups, int materials, int nodes) {
    Mesh m = Tri();
    // The modulo makes groups share materials: 5 groups over 2 materials name m0, m1, m0, m1, m0.
    // With any groups at all, materials must be nonzero.
    for (int k = 0; k < groups; ++k)
        m.groups.push_back({"m" + std::to_string(k % materials), {0}});
    std::vector<Chunk> editor;
    for (int k = 0; k < materials; ++k) {
        Material mat;
        mat.name = "m" + std::to_string(k);
        editor.push_back(MaterialChunk(mat));
    }
    editor.push_back(MeshObject(m));
    std::vector<Chunk> placed;
    for (int i = 0; i < nodes; ++i) {
        Node n;
        n.name = "tri";
        placed.push_back(NodeChunk(n));
    }
    return File(editor, placed, 1 / 0.0254f);
}

Bytes EmptySmoothingChunks(int faces, int chunks) {
    Mesh m = Tri();
    m.faces.clear();
    for (int f = 0; f < faces; ++f)
        m.faces.insert(m.faces.end(), {0, 1, 2, 0});
    Chunk object = MeshObject(m);
    for (Chunk& c : object.children[0].children)
        if (c.id == 0x4120) {
            for (int k = 0; k < chunks; ++k)
                c.children.push_back(Make(0x4150));
            Payload values;
            for (int f = 0; f < faces; ++f)
                values.U32(uint32_t(f + 1));
            c.children.push_back(Make(0x4150, values));
        }
    return File({object});
}

} // namespace studio_writer
