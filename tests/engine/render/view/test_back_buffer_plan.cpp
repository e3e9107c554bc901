/*
 * Checks the integer geometry that cuts a window into drawable parts, with no window or device
 * involved. PlanBackBufferParts clips the window's screen rectangle to the desktop and divides it
 * into pieces that fit the device's area, each returned as a device rectangle plus an origin.
 * BandedRegion turns loose rectangles into bands ordered from top to bottom, and left to right
 * within a band.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/view/back_buffer_plan.h"

using namespace ZTX;

namespace {

struct PlanCase {
    const char* name;
    std::vector<PixelRect> desktop;
    PixelRect area;
    PixelRect screen;
    std::vector<PixelRect> partsOnScreen; // device rectangle moved by the origin, in order
};

} // namespace

TEST(BackBufferPlan, PartsOfTheWindow) {
    const std::vector<PixelRect> primary{{0, 0, 1600, 1200}};
    const std::vector<PixelRect> twoMonitors{{0, 0, 1600, 1200}, {1600, 0, 2880, 1024}};
    // In the second case 1000 x 800 is cut by 640 x 480 into columns of 640 and 360 and rows of
    // 480 and 320. In the two-monitor case the right screen ends at y 1024, so the band below
    // keeps only the left screen's columns, 1500 to 1600.
    const PlanCase cases[] = {
        {"one part, steps from the window's corner",
         primary,
         {0, 0, 1600, 1200},
         {100, 100, 1100, 900},
         {{100, 100, 1100, 900}}},
        {"four parts, rows first",
         primary,
         {0, 0, 640, 480},
         {0, 0, 1000, 800},
         {{0, 0, 640, 480}, {640, 0, 1000, 480}, {0, 480, 640, 800}, {640, 480, 1000, 800}}},
        {"clipped by the desktop",
         primary,
         {0, 0, 1600, 1200},
         {-100, 1000, 300, 1400},
         {{0, 1000, 300, 1200}}},
        {"across two monitors of different heights",
         twoMonitors,
         {0, 0, 1600, 1200},
         {1500, 900, 1700, 1100},
         {{1500, 900, 1700, 1024}, {1500, 1024, 1600, 1100}}},
        {"off the desktop", primary, {0, 0, 1600, 1200}, {2000, 0, 2400, 300}, {}},
        {"empty window", primary, {0, 0, 1600, 1200}, {10, 10, 10, 50}, {}},
        {"back buffer without size", primary, {0, 0, 0, 480}, {0, 0, 100, 100}, {}},
    };
    for (const PlanCase& c : cases) {
        std::vector<PlannedPart> parts = PlanBackBufferParts(c.screen, c.desktop, c.area);
        ASSERT_EQ(parts.size(), c.partsOnScreen.size()) << c.name;
        for (size_t i = 0; i < parts.size(); ++i) {
            const PlannedPart& p = parts[i];
            // Every part fits the device's back buffer.
            EXPECT_GE(p.deviceRect.left, c.area.left) << c.name;
            EXPECT_LE(p.deviceRect.right, c.area.right) << c.name;
            EXPECT_LE(p.deviceRect.bottom, c.area.bottom) << c.name;
            // Only the sum of device rectangle and origin is compared, so a part may lie anywhere
            // in the back buffer as long as it fits.
            const PixelRect onScreen{p.deviceRect.left + p.originX, p.deviceRect.top + p.originY,
                                     p.deviceRect.right + p.originX, p.deviceRect.bottom + p.originY};
            EXPECT_EQ(onScreen, c.partsOnScreen[i]) << c.name << " part " << i;
        }
    }
}

TEST(BackBufferPlan, RegionsAreBandedLikeGdi) {
    // Side by side with equal heights: one rectangle; touching bands with equal spans join.
    EXPECT_EQ(BandedRegion({{0, 0, 100, 50}, {100, 0, 200, 50}}), (std::vector<PixelRect>{{0, 0, 200, 50}}));
    EXPECT_EQ(BandedRegion({{0, 0, 100, 50}, {0, 50, 100, 80}}), (std::vector<PixelRect>{{0, 0, 100, 80}}));
    // An L shape: two bands, the lower one narrower; a gap in a band stays two rectangles.
    EXPECT_EQ(BandedRegion({{0, 0, 200, 50}, {0, 0, 100, 100}}),
              (std::vector<PixelRect>{{0, 0, 200, 50}, {0, 50, 100, 100}}));
    // Input order does not matter, and the rectangle without width adds nothing: if it counted,
    // the band would be split at y 5.
    EXPECT_EQ(BandedRegion({{150, 0, 200, 10}, {0, 0, 100, 10}, {0, 0, 0, 5}}),
              (std::vector<PixelRect>{{0, 0, 100, 10}, {150, 0, 200, 10}}));
}
