// Writes the 3D Studio fuzz seeds into the folder given: a textured, grouped mesh with a material, a
// spotlight and an animated node; a bare mesh; a mirrored mesh with two nodes in a parent chain; and files at
// the sizes that once multiplied the importer's work (a long parent chain, many groups placed many times,
// many smoothing chunks).
#include <string>

#include "fuzz/seed_file.h"
#include "tests/support/studio_writer/studio_hostile.h"
#include "tests/support/studio_writer/studio_writer.h"

namespace sw = studio_writer;

static void Save(const std::string& dir, const char* name, const sw::Bytes& b) {
    fuzz_seeds::SaveSeed(dir + "/" + name, b);
}

int main(int argc, char** argv) {
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];
    sw::Mesh quad;
    quad.name = "quad";
    quad.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    quad.uv = {0, 0, 1, 0, 1, 1, 0, 1};
    quad.faces = {0, 1, 2, 0, 0, 2, 3, 0};
    quad.groups = {{"red", {0, 1}}};
    quad.smoothing = {1, 1};
    sw::Material red;
    red.name = "red";
    red.diffuse = std::vector<float>{1, 0, 0};
    red.transparency = 20;
    red.maps = {{0xA200, "red.png", 80, 2.0f, 2.0f, 0.5f, 0, 45.0f}};
    sw::Light spot;
    spot.name = "spot";
    spot.colour = std::vector<float>{1, 1, 1};
    spot.spot_target = std::vector<float>{0, 0, 0};
    sw::Node node;
    node.name = "quad";
    node.pivot = std::vector<float>{0.5f, 0.5f, 0};
    node.position = sw::Track{0, {{0, 1, {0.5f}, {0, 0, 0}}, {30, 0, {}, {1, 2, 3}}}, {}};
    node.rotation = sw::Track{2, {{0, 0, {}, {0.5f, 0, 0, 1}}}, {}};
    node.scale = sw::Track{0, {{0, 0, {}, {1, 1, 1}}}, {}};
    Save(dir, "full",
         sw::File({sw::MaterialChunk(red), sw::MeshObject(quad), sw::LightObject(spot)},
                  {sw::NodeChunk(node)}, 1.0f));

    sw::Mesh tri;
    tri.name = "tri";
    tri.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    tri.faces = {0, 1, 2, 0};
    Save(dir, "bare", sw::File({sw::MeshObject(tri)}));

    tri.local = std::vector<float>{-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    sw::Node parent, child;
    parent.name = "tri";
    parent.id = 5;
    child.name = "tri";
    child.instance = "b";
    child.parent = 5;
    Save(dir, "chain", sw::File({sw::MeshObject(tri)}, {sw::NodeChunk(parent), sw::NodeChunk(child)}));
    Save(dir, "long_chain", sw::ParentChain(30'000));
    Save(dir, "many_groups", sw::ManyGroups(40'000, 1, 400));
    Save(dir, "many_materials", sw::ManyGroups(20'000, 20'000, 1));
    Save(dir, "many_smoothing", sw::EmptySmoothingChunks(65'535, 40'000));
    return 0;
}
