// Stored window placement: decoding, fitting to the screen, encoding.
#include <gtest/gtest.h>

#include "viewer/placement.h"

namespace {

using vi::viewer::ApplyStoredPlacement;
using vi::viewer::PlacementRect;

// Feeds packed 32-bit values to ApplyStoredPlacement and compares the fitted rectangle, then
// checks the two encoders and a round trip through all three functions. Pack puts the vertical
// number (top or height) in the high half and the horizontal one (left or width) in the low half,
// so Pack(100, 50) means left 50, top 100. It does not mask low, so a value above 0xFFFF would
// spill into the high half.
constexpr uint32_t Pack(uint32_t high, uint32_t low) {
    return high << 16 | low;
}

TEST(Placement, StoredValuesFittedToTheScreen) {
    struct Case {
        const char* what;
        // An empty optional stands for a value that is not stored, which differs from a stored 0.
        std::optional<uint32_t> position, size;
        uint32_t w, h;
        PlacementRect expected;
        bool loaded;
    };
    // Limits count as exceeded when reached: top 1080 on a 1080 screen becomes 0. For 301 x 10 the
    // low height gives way to 3/4 of the width, 225.75, rounded to 226.
    const Case cases[] = {
        {"nothing stored", {}, {}, 1920, 1080, {0, 0, 300, 225}, false},
        {"position 50/100, size 100x200 raised",
         Pack(100, 50),
         Pack(200, 100),
         1920,
         1080,
         {50, 100, 350, 325},
         true},
        {"plain size kept", Pack(10, 20), Pack(600, 800), 1920, 1080, {20, 10, 820, 610}, true},
        {"left beyond the screen", Pack(0, 2000), Pack(480, 640), 1920, 1080, {0, 0, 640, 480}, true},
        {"top beyond the screen", Pack(1080, 5), Pack(480, 640), 1920, 1080, {5, 0, 645, 480}, true},
        {"width beyond the screen", Pack(0, 0), Pack(700, 2500), 1920, 1080, {0, 0, 1920, 700}, true},
        {"height at the screen: 3/4 of the width",
         Pack(0, 0),
         Pack(1080, 1000),
         1920,
         1080,
         {0, 0, 1000, 750},
         true},
        {"3/4 of the width taller than the screen",
         Pack(0, 0),
         Pack(2000, 2500),
         1920,
         1080,
         {0, 0, 1920, 1080},
         true},
        {"rounding of 3/4", Pack(0, 0), Pack(10, 301), 0, 0, {0, 0, 301, 226}, true},
        {"no screen: no screen limits",
         Pack(3000, 4000),
         Pack(5000, 6000),
         0,
         0,
         {4000, 3000, 10000, 8000},
         true},
        {"position alone keeps the size", Pack(400, 500), {}, 1920, 1080, {500, 400, 800, 625}, true},
        {"size alone", {}, Pack(300, 400), 1920, 1080, {0, 0, 400, 300}, true},
        {"halves are unsigned",
         Pack(0xFFF8, 0xFFF8),
         Pack(0xFFFF, 0xFFFF),
         1920,
         1080,
         {0, 0, 1920, 1080},
         true},
    };
    for (const Case& c : cases) {
        PlacementRect r;
        EXPECT_EQ(ApplyStoredPlacement(r, c.position, c.size, c.w, c.h), c.loaded) << c.what;
        EXPECT_EQ(r, c.expected) << c.what << ": " << r.left << "," << r.top << "," << r.right << ","
                                 << r.bottom;
    }
}

TEST(Placement, EncodingMasksEachHalfToSixteenBits) {
    PlacementRect r{50, 100, 350, 325};
    EXPECT_EQ(vi::viewer::EncodePlacementPosition(r), Pack(100, 50));
    EXPECT_EQ(vi::viewer::EncodePlacementSize(r), Pack(225, 300));
    // As 16 bits -8 is 0xFFF8; the size is 1928 + 8 = 1936 by 1088 + 8 = 1096.
    PlacementRect negative{-8, -8, 1928, 1088};
    EXPECT_EQ(vi::viewer::EncodePlacementPosition(negative), Pack(0xFFF8, 0xFFF8));
    EXPECT_EQ(vi::viewer::EncodePlacementSize(negative), Pack(1096, 1936));
    // What is saved comes back unchanged when it fits the screen.
    PlacementRect back{7, 7, 7, 7};
    PlacementRect saved{120, 80, 1020, 780};
    // back starts with 7 in each field, so a field left unwritten would show.
    ApplyStoredPlacement(back, vi::viewer::EncodePlacementPosition(saved),
                         vi::viewer::EncodePlacementSize(saved), 1920, 1080);
    EXPECT_EQ(back, saved);
}

} // namespace
