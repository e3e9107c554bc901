// Writes the seed inputs of the .x fuzzer: one scene with every part the reader reads, in every encoding, and
// compressed texts at the sizes that once multiplied the reader's work or memory.
#include "fuzz/seed_file.h"
#include "tests/support/xfile_writer/xfile_hostile.h"
#include "tests/support/xfile_writer/xfile_writer.h"

#include <cstdio>
#include <string>

using namespace vi::test;

namespace {
void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    fuzz_seeds::SaveSeed(path, bytes);
}
} // namespace

// Without an argument the seeds go to the current folder. A file that cannot be opened is skipped
// and main still returns 0.
int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    XwScene scene;
    XwMesh m = CubeMesh({0, 0, 0}, 1);
    // A face of five corners, so that the mesh is not made of quads alone; its counterpart is the
    // five-entry normal face added after the loop.
    m.faces.push_back({0, 1, 3, 7, 6});
    m.normals = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (uint32_t f = 0; f < 6; ++f)
        m.normal_faces.push_back({f, f, f, f});
    m.normal_faces.push_back({0, 1, 2, 3, 4});
    for (int i = 0; i < 8; ++i)
        m.uvs.push_back({i * 0.1f, 1 - i * 0.1f});
    m.colors = {{1, {1, 0, 0, 1}}};
    m.material_list = true;
    XwMaterial a, b;
    a.texture = "a.png";
    // b carries just a name, which refers to the top-level material added to the scene below.
    b.reference = "Shared";
    m.materials = {a, b};
    // Three entries, fewer than the seven faces listed in normal_faces.
    m.face_materials = {0, 1, 1};
    scene.top_materials.push_back({"Shared", XwMaterial{}});
    XwFrame inner{"Inner", Scaling(2), {CubeMesh({1, 1, 1}, 0.5f)}, {}};
    // The braces copy m and inner into the frame, so both must be complete here; later changes to
    // them would not reach the scene.
    scene.frames.push_back(XwFrame{"Root", Translation(1, 2, 3), {m}, {inner}});
    const struct {
        const char* name;
        XwEncoding encoding;
        bool doubles;
    } files[] = {{"text", XwEncoding::kText, false},
                 {"binary", XwEncoding::kBinary, false},
                 {"binary64", XwEncoding::kBinary, true},
                 {"text_zip", XwEncoding::kTextZip, false},
                 {"binary_zip", XwEncoding::kBinaryZip, false}};
    for (const auto& f : files)
        Write(dir + "/" + f.name, WriteXFile(scene, f.encoding, f.doubles, 512));
    // The remaining inputs do not use the scene: each text is generated from the sizes given and
    // compressed before it is saved.
    Write(dir + "/material_count", XCompressedText(XMaterialCountPastTheRecords(15'000'000)));
    Write(dir + "/repeated_normals",
          XCompressedText(XRepeatedBrokenParts(XRepeatedPart::kNormals, 60'000, 1u << 20)));
    Write(dir + "/repeated_colors",
          XCompressedText(XRepeatedBrokenParts(XRepeatedPart::kVertexColors, 60'000, 1u << 20)));
    Write(dir + "/many_meshes", XCompressedText(XManyTriangleMeshes(100'000)));
    return 0;
}
