// 3D Studio files through the model loader on a started engine: meshes, subsets, converted materials with
// their textures, light points, the key-frame animation posed at two times, and damaged files.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
#include "engine/scene/import/3ds_model.h"
#include "engine/scene/import/model_format_hooks.h"
#include "engine/frame/frame_renderer.h"
#include "engine/scene/import/model_loader.h"
#include "engine/scene/object/object.h"
#include "engine/scene/model/zmx_mesh.h"
#include "tests/engine/frame/frame_env.h"
#include "tests/support/bmp_writer/bmp_writer.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/studio_writer/studio_writer.h"
#include "tests/support/y3d_writer/y3d_writer.h"

using namespace ZTX;
namespace sw = studio_writer;

namespace {

const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);

constexpr float kInch = 0.0254f;

class StudioModels : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        dir = std::string(temp) + "vi_studio_" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    static void TearDownTestSuite() {
        for (const std::string& f : written)
            DeleteFileA(f.c_str());
        RemoveDirectoryA(dir.c_str());
    }
    void SetUp() override {
        ASSERT_EQ(engine_env::EngineEnvironment::startResult, 0) << "engine did not start";
    }
    void TearDown() override {
        for (Model_* m : held)
            m->Release();
    }

    static std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        written.push_back(path);
        return path;
    }
    // Loads the file by path, without the cache; the model is released after the test.
    HRESULT Load(const std::string& name, const std::vector<uint8_t>& bytes, Model_** out,
                 uint8_t allow3DS = 1) {
        const HRESULT hr = LoadModel(Write(name, bytes).c_str(), 0, allow3DS, out);
        if (*out)
            held.push_back(*out);
        return hr;
    }

    static inline std::string dir;
    static inline std::vector<std::string> written;
    std::vector<Model_*> held;
};

sw::Mesh Triangle(const std::string& name) {
    sw::Mesh m;
    m.name = name;
    m.vertices = {0, 0, 0, 100, 0, 0, 0, 100, 0};
    m.faces = {0, 1, 2, 0};
    return m;
}

// Two triangles over a square of side 100 in z = 10.
sw::Mesh Quad(const std::string& name) {
    sw::Mesh m;
    m.name = name;
    m.vertices = {0, 0, 10, 100, 0, 10, 0, 100, 10, 100, 100, 10};
    m.uv = {0, 0, 1, 0, 0, 1, 1, 1};
    m.faces = {0, 1, 2, 0, 1, 3, 2, 0};
    return m;
}

sw::Track Positions(std::vector<std::pair<uint32_t, float>> keys) {
    sw::Track t;
    for (auto [frame, x] : keys)
        t.keys.push_back(sw::Key{frame, 0, {}, {x, 0, 0}});
    return t;
}

uint32_t DeviceFaces(const Model_& m) {
    uint32_t faces = 0;
    for (ZMXMesh_* z : *m.PrimaryMeshes())
        if (z && z->mesh)
            faces += z->mesh->GetNumFaces();
    return faces;
}

void ExpectBox(const float* lo, const float* hi, std::vector<float> want) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lo[k], want[k], 1e-4f) << "min " << k;
        EXPECT_NEAR(hi[k], want[k + 3], 1e-4f) << "max " << k;
    }
}

// The point transformed by the subset's node at time t of the model's clip.
void Pose(Model_& m, uint32_t subset, float t, const float* p, float* out) {
    const smath::Mat4* w = nullptr;
    m.animation->EvaluateNode(static_cast<AnimNodeStruct_TYP*>(m.subsets[subset].animationNode),
                              &m.animation->clips[0], t, &w);
    ASSERT_NE(w, nullptr);
    for (int j = 0; j < 3; ++j)
        out[j] = p[0] * w->m[0][j] + p[1] * w->m[1][j] + p[2] * w->m[2][j] + w->m[3][j];
}

// A 16 x 16 24-bit BMP in four solid 8 x 8 quadrants: top left, top right, bottom left, bottom right.
std::vector<uint8_t> QuadrantBmp(const uint8_t (&rgb)[4][3]) {
    constexpr uint32_t kSide = 16;
    return bmp_writer::Bmp24(kSide, kSide, [&](uint32_t x, uint32_t y) {
        const uint8_t* c = rgb[(y < kSide / 2 ? 0 : 2) + (x < kSide / 2 ? 0 : 1)];
        return bmp_writer::Rgb{c[0], c[1], c[2]};
    });
}

} // namespace

// A scene without key-frame data: every mesh placed once at the file's unit (inches to metres), a subset per
// material group and one for a mesh without groups, the group materials converted (no ambient given: 0.3 of
// the diffuse is ambient, 0.7 stays), a group whose material matches nothing drawn without one, and the
// switched-on spotlight as a light point. Not allowed, the same file is refused with -2.
TEST_F(StudioModels, ASceneLoadsWithMeshesSubsetsMaterialsLightsAndBounds) {
    sw::Mesh quad = Quad("quad");
    quad.groups = {{"red", {0}}, {"nothing", {1}}};
    sw::Material red;
    red.name = "red";
    red.diffuse = std::vector<float>{1, 0, 0};
    red.specular = std::vector<float>{1, 1, 1};
    red.shininess = 50;
    red.strength = 50;
    red.two_sided = true;
    sw::Light spot, lamp;
    spot.name = "spot";
    spot.position[2] = 200;
    spot.colour = std::vector<float>{1, 0.5f, 0.25f};
    spot.multiplier = 2.0f;
    spot.spot_target = std::vector<float>{0, 0, 0};
    lamp.name = "lamp";
    lamp.colour = std::vector<float>{1, 1, 1};
    const sw::Bytes file =
        sw::File({sw::MaterialChunk(red), sw::MeshObject(quad), sw::MeshObject(Triangle("tri")),
                  sw::LightObject(spot), sw::LightObject(lamp)},
                 {}, 1.0f);

    Model_* m = reinterpret_cast<Model_*>(1);
    EXPECT_EQ(Load("refused.3ds", file, &m, 0), -2);
    EXPECT_EQ(m, nullptr);

    ASSERT_EQ(Load("scene.3ds", file, &m), S_OK);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(DeviceFaces(*m), 3u);
    EXPECT_EQ(m->animation, nullptr);
    ASSERT_EQ(m->subsetCount, 3u);
    const struct {
        uint32_t faces;
        bool material;
        int32_t words[2];
    } want[] = {{1, true, {-1, 0}}, {1, false, {-1, -1}}, {1, false, {0, 0}}};
    for (uint32_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(m->subsets[s].faceCount, want[s].faces);
        EXPECT_EQ(m->subsets[s].material != nullptr, want[s].material);
        EXPECT_EQ(m->subsets[s].containerWords[0], want[s].words[0]);
        EXPECT_EQ(m->subsets[s].containerWords[1], want[s].words[1]);
        EXPECT_EQ(m->subsets[s].materialSlot, s);
    }
    const Material_* mat = m->subsets[0].material;
    EXPECT_FLOAT_EQ(mat->colors.Diffuse.r, 0.7f);
    EXPECT_FLOAT_EQ(mat->colors.Diffuse.g, 0.0f);
    EXPECT_FLOAT_EQ(mat->colors.Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(mat->colors.Ambient.r, 0.3f);
    EXPECT_FLOAT_EQ(mat->colors.Specular.g, 0.5f);
    EXPECT_FLOAT_EQ(mat->colors.Power, 25.0f);
    EXPECT_NE(mat->flags & kMatFlagTwoSided, 0u);
    EXPECT_EQ(mat->baseTexture, nullptr);
    EXPECT_EQ(mat->RefCount(), 1) << "only the subset holds the converted material";

    // Inches to metres: 100 becomes 2.54.
    ExpectBox(m->min, m->max, {0, 0, 0, 100 * kInch, 100 * kInch, 10 * kInch});
    ExpectBox(m->subsets[0].min, m->subsets[0].max, {0, 0, 10 * kInch, 100 * kInch, 100 * kInch, 10 * kInch});
    ExpectBox(m->subsets[2].min, m->subsets[2].max, {0, 0, 0, 100 * kInch, 100 * kInch, 0});

    ASSERT_EQ(m->lightPointCount, 1u);
    EXPECT_FLOAT_EQ(m->lightPoints[0].color[0], 2.0f);
    EXPECT_FLOAT_EQ(m->lightPoints[0].color[2], 0.5f);
    EXPECT_FLOAT_EQ(m->lightPoints[0].color[3], 1.0f);
    EXPECT_NEAR(m->lightPoints[0].position[2], 200 * kInch, 1e-5f);
}

// Materials as the importer converts them: the diffuse alpha from the transparency, clamped at both ends; a
// texture map's file found beside the model and loaded, with its scale as a transform and alpha test when the
// opacity map names the same file; an ambient colour given keeps the diffuse as it is.
TEST_F(StudioModels, MaterialsGetAlphaTexturesAndTransforms) {
    Write("tex.bmp", vi::y3d::test::SolidBmp(0, 255, 0));
    const struct {
        const char* name;
        int16_t transparency;
        float alpha;
    } alphas[] = {{"clear", 95, 0.1f}, {"solid", 5, 1.0f}, {"half", 50, 0.5f}};
    std::vector<sw::Chunk> editor;
    sw::Mesh mesh = Quad("quad");
    mesh.faces.insert(mesh.faces.end(), {0, 3, 2, 0, 0, 1, 3, 0});
    for (uint16_t i = 0; i < 3; ++i) {
        sw::Material mat;
        mat.name = alphas[i].name;
        mat.diffuse = std::vector<float>{0.5f, 0.5f, 0.5f};
        mat.transparency = alphas[i].transparency;
        editor.push_back(sw::MaterialChunk(mat));
        mesh.groups.push_back({alphas[i].name, {i}});
    }
    sw::Material textured;
    textured.name = "textured";
    textured.ambient = std::vector<float>{0.2f, 0.2f, 0.2f};
    textured.diffuse = std::vector<float>{1, 1, 1};
    sw::Map base;
    base.file = "tex.bmp";
    base.u_scale = 2.0f;
    sw::Map opacity = base;
    opacity.id = 0xA210;
    textured.maps = {base, opacity};
    editor.push_back(sw::MaterialChunk(textured));
    mesh.groups.push_back({"textured", {3}});
    editor.push_back(sw::MeshObject(mesh));

    Model_* m = nullptr;
    ASSERT_EQ(Load("materials.3ds", sw::File(editor), &m), S_OK);
    ASSERT_EQ(m->subsetCount, 4u);
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_NE(m->subsets[i].material, nullptr) << alphas[i].name;
        EXPECT_FLOAT_EQ(m->subsets[i].material->colors.Diffuse.a, alphas[i].alpha) << alphas[i].name;
    }
    const Material_* t = m->subsets[3].material;
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->colors.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(t->colors.Ambient.r, 0.2f);
    ASSERT_NE(t->baseTexture, nullptr) << "tex.bmp beside the model";
    uint32_t w = 0, h = 0;
    ASSERT_EQ(t->baseTexture->GetImageSize(&w, &h), S_OK);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);
    EXPECT_NE(t->flags & kMatFlagBaseTransform, 0u);
    ASSERT_NE(t->baseTransform, nullptr);
    EXPECT_FLOAT_EQ(t->baseTransform->matrix[0][0], 2.0f);
    EXPECT_NE(t->flags & kMatFlagAlphaTest, 0u);
    EXPECT_EQ(t->flags & kMatFlagKeepColor, 0u);
}

// Key-frame nodes: the first node moves its mesh from x = 0 at frame 0 to x = 100 at frame 30 (two seconds
// at 15 frames a second); a second node places the same mesh again as "tri.b", a "$$$DUMMY" node places
// nothing, a mesh no node names is not built. Each subset follows its own instance's node.
TEST_F(StudioModels, AnimatedObjectIsPosedByItsNodeAtTwoTimes) {
    sw::Node moving;
    moving.name = "tri";
    moving.position = Positions({{0, 0}, {30, 100}});
    sw::Node dummy;
    dummy.name = "$$$DUMMY";
    dummy.position = Positions({{0, 500}});
    sw::Node again;
    again.name = "tri";
    again.instance = "b";
    again.position = Positions({{0, -200}});
    const sw::Bytes file = sw::File({sw::MeshObject(Triangle("tri")), sw::MeshObject(Triangle("unused"))},
                                    {sw::NodeChunk(moving), sw::NodeChunk(dummy), sw::NodeChunk(again)});

    Model_* m = nullptr;
    ASSERT_EQ(Load("animated.3ds", file, &m), S_OK);
    ASSERT_EQ(m->subsetCount, 2u);
    EXPECT_EQ(DeviceFaces(*m), 2u);
    ASSERT_NE(m->animation, nullptr);
    ASSERT_EQ(m->animation->clips.size(), 1u);
    EXPECT_EQ(m->animation->clips[0].name, "3DS-Animation");
    EXPECT_FLOAT_EQ(m->animation->clips[0].start, 0.0f);
    EXPECT_FLOAT_EQ(m->animation->clips[0].end, 2.0f);
    ASSERT_NE(m->subsets[0].animationNode, nullptr);
    ASSERT_NE(m->subsets[1].animationNode, nullptr);
    EXPECT_EQ(m->subsets[0].animationNode, &m->animation->nodes[0]);
    EXPECT_EQ(m->subsets[1].animationNode, &m->animation->nodes[2]);

    // Built at the start pose: the first instance at x = 0, the second at x = -200.
    ExpectBox(m->subsets[0].min, m->subsets[0].max, {0, 0, 0, 100 * kInch, 100 * kInch, 0});
    ExpectBox(m->subsets[1].min, m->subsets[1].max, {-200 * kInch, 0, 0, -100 * kInch, 100 * kInch, 0});

    const float corner[3] = {100 * kInch, 0, 0};
    float at0[3], at2[3], still[3];
    Pose(*m, 0, 0.0f, corner, at0);
    Pose(*m, 0, 2.0f, corner, at2);
    EXPECT_NEAR(at0[0], 100 * kInch, 1e-4f);
    EXPECT_NEAR(at2[0], 200 * kInch, 1e-4f);
    EXPECT_NEAR(at2[1], 0.0f, 1e-4f);
    const float other[3] = {-100 * kInch, 0, 0};
    Pose(*m, 1, 2.0f, other, still);
    EXPECT_NEAR(still[0], -100 * kInch, 1e-4f) << "a node of one key stays";
}

// What the build adds to the reader's bounds: faces naming vertices past their mesh and group entries past
// the faces are left out and the rest loads; a file left without any sound face, a file whose nodes name no
// mesh and a file without meshes fail cleanly, never with a model.
TEST_F(StudioModels, DamagedFilesLoadWhatIsSoundOrFailCleanly) {
    sw::Mesh broken = Quad("broken");
    broken.faces.insert(broken.faces.end(), {0, 1, 4, 0, 9, 1, 2, 0});
    broken.groups = {{"m", {0, 2, 7, 1}}};
    sw::Material mat;
    mat.name = "m";
    Model_* m = nullptr;
    ASSERT_EQ(Load("broken.3ds", sw::File({sw::MaterialChunk(mat), sw::MeshObject(broken)}), &m), S_OK);
    ASSERT_EQ(m->subsetCount, 1u);
    EXPECT_EQ(m->subsets[0].faceCount, 2u);
    EXPECT_EQ(DeviceFaces(*m), 2u);
    EXPECT_NE(m->subsets[0].material, nullptr);

    sw::Mesh none = Triangle("none");
    none.faces = {0, 1, 3, 0};
    sw::Node nobody;
    nobody.name = "other";
    nobody.position = Positions({{0, 0}, {10, 1}});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } refused[] = {
        {"no_sound_face.3ds", sw::File({sw::MeshObject(none)})},
        {"nodes_name_nothing.3ds", sw::File({sw::MeshObject(Triangle("tri"))}, {sw::NodeChunk(nobody)})},
        {"no_mesh.3ds", {0x4D, 0x4D, 6, 0, 0, 0}},
    };
    for (const auto& c : refused) {
        Model_* r = reinterpret_cast<Model_*>(1);
        EXPECT_EQ(Load(c.name, c.bytes, &r), E_FAIL) << c.name;
        EXPECT_EQ(r, nullptr) << c.name;
    }
}

// Any one byte of a file with materials, groups, a light and animated nodes set to 0x00 or 0xFF (lengths,
// counts, indices, names, node ids and parents): the build gives a model or E_FAIL without one, never more
// faces than the file has.
TEST_F(StudioModels, CorruptedBytesNeverBreakTheBuild) {
    sw::Mesh quad = Quad("quad");
    quad.groups = {{"m", {0, 1}}};
    sw::Material mat;
    mat.name = "m";
    mat.transparency = 30;
    sw::Light spot;
    spot.name = "spot";
    spot.spot_target = std::vector<float>{0, 0, 0};
    sw::Node parent, child;
    parent.name = "quad";
    parent.id = 0;
    parent.position = Positions({{0, 0}, {15, 10}});
    child.name = "tri";
    child.id = 1;
    child.parent = 0;
    child.rotation =
        sw::Track{0, {sw::Key{0, 1, {0.5f}, {1.0f, 0, 0, 1}}, sw::Key{20, 0, {}, {0.5f, 0, 1, 0}}}, {}};
    const sw::Bytes file = sw::File({sw::MaterialChunk(mat), sw::MeshObject(quad),
                                     sw::MeshObject(Triangle("tri")), sw::LightObject(spot)},
                                    {sw::NodeChunk(parent), sw::NodeChunk(child)});
    uint32_t built = 0;
    for (size_t at = 0; at < file.size(); ++at)
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF)}) {
            sw::Bytes bad = file;
            bad[at] = value;
            ModelBuildRequest request{bad.data(), uint32_t(bad.size()), 0, nullptr, 0, {}, {}, nullptr, 0};
            Model_* r = nullptr;
            const HRESULT hr = Build3DSModelFromBytes(request, &r);
            if (hr == S_OK) {
                ASSERT_NE(r, nullptr) << at;
                EXPECT_LE(DeviceFaces(*r), 3u) << at;
                ++built;
            } else {
                EXPECT_EQ(r, nullptr) << at;
            }
            if (r)
                r->Release();
        }
    EXPECT_GT(built, file.size()) << "most single-byte changes leave a model";
}

// A textured square drawn in a frame: its mapping coordinates reach the device with v turned (3D Studio
// counts v from the image's bottom), so the square seen from its front (the camera on +z, y up, x to the
// right) shows the image upright and unmirrored.
TEST_F(StudioModels, TexturedSquareShowsItsImageCornersWhereTheyAreMapped) {
    const uint8_t corners[4][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}};
    Write("quads.bmp", QuadrantBmp(corners));
    sw::Mesh square;
    square.name = "square";
    square.vertices = {-1.5f, -1.5f, 0, 1.5f, -1.5f, 0, -1.5f, 1.5f, 0, 1.5f, 1.5f, 0};
    square.uv = {0, 0, 1, 0, 0, 1, 1, 1};
    square.faces = {0, 1, 3, 0, 0, 3, 2, 0};
    square.groups = {{"pic", {0, 1}}};
    sw::Material pic;
    pic.name = "pic";
    pic.diffuse = std::vector<float>{1, 1, 1};
    sw::Map map;
    map.file = "quads.bmp";
    pic.maps = {map};
    Model_* m = nullptr;
    ASSERT_EQ(
        Load("square.3ds", sw::File({sw::MaterialChunk(pic), sw::MeshObject(square)}, {}, 1 / kInch), &m),
        S_OK);
    ASSERT_NE(m->subsets[0].material->baseTexture, nullptr);

    frame_test::Stage stage;
    ASSERT_NE(stage.buffer, nullptr);
    Object_* object = nullptr;
    ASSERT_EQ(CreateObject(m, &object, nullptr), S_OK);
    stage.params.headlight = 1; // white along the view
    EXPECT_EQ(RenderScene(&stage.params, 1, &object, 0, nullptr), S_OK);
    ASSERT_EQ(stage.captures, 1);
    // 40 pixels a unit: the square spans 60 pixels each side of the centre; quadrant centres 30 away.
    const int cx = frame_test::kWidth / 2, cy = frame_test::kHeight / 2;
    const struct {
        const char* where;
        int x, y;
        uint32_t colour;
    } samples[] = {
        {"top left", cx - 30, cy - 30, 0xFFFF0000},
        {"top right", cx + 30, cy - 30, 0xFF0000FF},
        {"bottom left", cx - 30, cy + 30, 0xFF00FF00},
        {"bottom right", cx + 30, cy + 30, 0xFFFFFFFF},
        {"outside", 6, 6, 0xFF3A6EA5},
    };
    for (const auto& p : samples)
        EXPECT_PRED3(wine_kit::ColorMatch, stage.At(p.x, p.y), p.colour, 6)
            << p.where << std::hex << " " << stage.At(p.x, p.y);
    ReleaseObject(&object);
}
