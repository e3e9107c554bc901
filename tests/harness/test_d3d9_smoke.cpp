// Direct3D 9 works under Wine, through the Wine test kit: a device of its own, cleared to pure red, a
// rectangle filled with pure green, both read back well inside their areas.
#include "tests/support/wine_kit/wine_kit.h"

namespace {

constexpr UINT kWidth = 256;
constexpr UINT kHeight = 192;

TEST(D3d9Smoke, ClearAndFillReadBackTheirColours) {
    wine_kit::Device device(kWidth, kHeight);
    WINE_KIT_REQUIRE_DEVICE(device);
    ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0));
    ASSERT_EQ(D3D_OK, wine_kit::FillRect(device.get(), 0, 0, kWidth / 2, kHeight, D3DCOLOR_XRGB(0, 255, 0)));
    const struct {
        UINT x, y;
        D3DCOLOR expected;
    } probes[] = {{kWidth / 4, kHeight / 2, D3DCOLOR_XRGB(0, 255, 0)},
                  {kWidth * 3 / 4, kHeight / 2, D3DCOLOR_XRGB(255, 0, 0)},
                  {kWidth / 4, kHeight / 8, D3DCOLOR_XRGB(0, 255, 0)},
                  {kWidth * 3 / 4, kHeight * 7 / 8, D3DCOLOR_XRGB(255, 0, 0)}};
    for (const auto& p : probes) {
        const D3DCOLOR got = wine_kit::ReadPixel(device.get(), p.x, p.y);
        EXPECT_TRUE(wine_kit::ColorMatch(got, p.expected, 2))
            << std::hex << got << " at " << std::dec << p.x << "," << p.y;
    }
    EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
}

TEST(D3d9Smoke, ColourMatchIsPerChannel) {
    EXPECT_TRUE(wine_kit::ColorMatch(0xFF102030u, 0xFF121f31u, 2));
    EXPECT_FALSE(wine_kit::ColorMatch(0xFF102030u, 0xFF102033u, 2)); // blue off by 3
    EXPECT_FALSE(wine_kit::ColorMatch(0xFF102030u, 0xFC102030u, 2)); // alpha off by 3
    EXPECT_FALSE(wine_kit::ColorMatch(0xFF000000u, 0xFFFF0000u, 254));
}

TEST(D3d9Smoke, ReadingOutsideTheTargetGivesNoPixel) {
    wine_kit::Device device(64, 32);
    WINE_KIT_REQUIRE_DEVICE(device);
    EXPECT_EQ(wine_kit::ReadPixel(device.get(), 64, 0), wine_kit::kNoPixel);
    EXPECT_EQ(wine_kit::ReadPixel(nullptr, 0, 0), wine_kit::kNoPixel);
}

} // namespace
