// The line display modes drawn by RenderScene: wire-frame edges without faces, hidden edges over faces in
// the fill colour, shaded faces with edges. Edges are found by counting the rows of a band around them that
// hold the edge colour.
#include "engine/frame/frame_renderer.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/object/object.h"
#include "frame_env.h"
#include "frame_models.h"

using namespace ZTX;
using namespace frame_test;

namespace {

constexpr uint32_t kSky = 0xFF3A6EA5;
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr int kCx = kWidth / 2, kCy = kHeight / 2;

class EdgeModesWine : public PlacedFrameTest {
  protected:
    void SetUp() override {
        PlacedFrameTest::SetUp();
        stage.params.headlight = 1;
        stage.params.edgeColor = kGreen;
        stage.params.fillColor = kBlue;
    }
    // Rows y0..y1 with a pixel of the colour between x0 and x1, both inclusive.
    int RowsWith(uint32_t color, int x0, int x1, int y0, int y1) const {
        int rows = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (ColorMatch(stage.At(x, y), color, 8)) {
                    ++rows;
                    break;
                }
        return rows;
    }
    // Columns x0..x1 with a pixel of the colour between y0 and y1.
    int ColumnsWith(uint32_t color, int x0, int x1, int y0, int y1) const {
        int columns = 0;
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                if (ColorMatch(stage.At(x, y), color, 8)) {
                    ++columns;
                    break;
                }
        return columns;
    }
    // A red colour material glowing green: what the line modes draw with it shows without lights.
    static Model_* GlowingModel(const Mesh& mesh) {
        Material_* mat = nullptr;
        if (CreateMaterialFromColor(1, 0, 0, 1, &mat) != S_OK)
            return nullptr;
        mat->colors.Emissive = {0, 1, 0, 1};
        return MakeModel(mesh, mat);
    }
};

} // namespace

// Wire-frame: the cube seen face-on shows the outline of its front face (40 pixels a unit at the target,
// 44 at the front face: x and y +-44 around the centre) in its own material, and no face.
TEST_F(EdgeModesWine, WireFrameDrawsTheOutlineWithoutFaces) {
    Place(GlowingModel(Cube()), 0, 0, 0);
    Draw(kModeWireFrame);
    EXPECT_GE(RowsWith(kGreen, kCx + 40, kCx + 48, kCy - 30, kCy + 30), 55); // right edge
    EXPECT_GE(RowsWith(kGreen, kCx - 48, kCx - 40, kCy - 30, kCy + 30), 55); // left edge
    for (const auto& [x, y] :
         {std::pair{kCx, kCy}, std::pair{kCx + 20, kCy - 20}, std::pair{kCx - 25, kCy + 15}})
        EXPECT_PRED3(ColorMatch, stage.At(x, y), kSky, 2) << x << "," << y;
}

// A square in front of a smaller cube: wire-frame shows the cube's outline through the square; hidden edges
// paint the square in the fill colour with its border in the edge colour, and the cube's outline behind it
// does not show.
TEST_F(EdgeModesWine, HiddenEdgesShowOnlyWhatIsInFront) {
    Place(GlowingModel(Quad(0, 1.0f)), 0, 0, 2); // 50 pixels a unit: +-50 around the centre
    Place(GlowingModel(Cube()), 0, 0, -3);       // front face at z = -2: +-33
    Draw(kModeWireFrame);
    EXPECT_GE(RowsWith(kGreen, kCx + 30, kCx + 37, kCy - 20, kCy + 20), 38); // the cube through the square
    EXPECT_GE(RowsWith(kGreen, kCx + 46, kCx + 54, kCy - 30, kCy + 30), 55); // the square's border
    EXPECT_PRED3(ColorMatch, stage.At(kCx + 15, kCy - 10), kSky, 2);

    Draw(kModeHiddenEdges);
    EXPECT_EQ(RowsWith(kGreen, kCx + 30, kCx + 37, kCy - 20, kCy + 20), 0); // hidden
    EXPECT_PRED3(ColorMatch, stage.At(kCx + 33, kCy), kBlue, 3);
    EXPECT_GE(RowsWith(kGreen, kCx + 46, kCx + 54, kCy - 30, kCy + 30), 55);
    EXPECT_PRED3(ColorMatch, stage.At(kCx, kCy), kBlue, 3);
    EXPECT_PRED3(ColorMatch, stage.At(kCx + 15, kCy - 10), kBlue, 3);
    EXPECT_PRED3(ColorMatch, stage.At(6, 6), kSky, 2);
}

// Shaded with edges: the lit faces in their own colour and the outline in the edge colour.
TEST_F(EdgeModesWine, ShadedWithEdgesDrawsLitFacesAndTheirOutline) {
    Place(MakeModel(Cube(), 1, 0, 0, 1), 0, 0, 0);
    stage.params.fillColor = 0xFFFFFFFF; // an opaque fill leaves the faces' own colours
    Draw(kModeShadedEdges);
    EXPECT_PRED3(ColorMatch, stage.At(kCx, kCy), kRed, 3);
    EXPECT_PRED3(ColorMatch, stage.At(kCx + 25, kCy + 20), kRed, 3);
    EXPECT_GE(RowsWith(kGreen, kCx + 40, kCx + 48, kCy - 30, kCy + 30), 55);
    EXPECT_GE(ColumnsWith(kGreen, kCx - 30, kCx + 30, kCy - 48, kCy - 40), 55); // top edge
    EXPECT_PRED3(ColorMatch, stage.At(6, 6), kSky, 2);
}

// Two subsets of one textured material side by side: the second keeps its texture after the first one's
// edges have switched texture stage 0 off.
TEST_F(EdgeModesWine, SubsetAfterEdgesKeepsItsSharedTexture) {
    std::vector<uint32_t> texels(16, kGreen);
    Texture_* texture = nullptr;
    ASSERT_EQ(CreateTextureFromPixels(texels.data(), nullptr, 4, 4, nullptr, &texture), S_OK);
    D3DMATERIAL9 colors{};
    colors.Diffuse = {1, 1, 1, 1};
    auto* material =
        new Material_(&colors, texture, nullptr, nullptr, true, false, false, 1, 1, false, false);
    material->AddRef(); // one reference for each subset
    Mesh mesh;
    const float left[3] = {-1, 0, 0}, right[3] = {1, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
    AddRectFace(mesh, left, u, v, 0.8f, 0.8f);
    AddRectFace(mesh, right, u, v, 0.8f, 0.8f);
    Place(MakeModel(mesh, {2, 2}, {material, material}), 0, 0, 0);
    stage.params.fillColor = 0xFFFFFFFF;
    stage.params.edgeColor = kRed;
    Draw(kModeShadedEdges);
    EXPECT_PRED3(ColorMatch, stage.At(kCx - 40, kCy), kGreen, 3);
    EXPECT_PRED3(ColorMatch, stage.At(kCx + 40, kCy), kGreen, 3);
    ReleaseTexture(&texture);
}
