// The context menu's contents for the window's state, the state commands, the image dialog's arithmetic
// and the texts of the long operations.
#include <gtest/gtest.h>

#include <algorithm>

#include "viewer/context_menu.h"
#include "viewer/image_props.h"
#include "viewer/operation_texts.h"
#include "viewer/resource_ids.h"

namespace {

using namespace vi::viewer;

bool Has(const std::vector<uint32_t>& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(ContextMenu, ViewpointItemsNamesAndLimit) {
    const std::vector<std::string> names = {"Vorne", "A&B", "", "Hinten"};
    MenuInputs in;
    in.optionWord = 1;
    in.viewpointCount = 4;
    in.viewpointNames = &names;
    const ContextMenuModel m = BuildContextMenuModel(in);
    EXPECT_EQ(m.menuResource, 2001u);
    ASSERT_EQ(m.viewpoints.size(), 4u);
    EXPECT_EQ(m.viewpoints[0].id, 600u);
    EXPECT_EQ(m.viewpoints[0].text, "Vorne");
    EXPECT_EQ(m.viewpoints[1].text, "A&&B"); // shown as typed, not as a mnemonic
    EXPECT_EQ(m.viewpoints[2].id, 602u);
    EXPECT_EQ(m.viewpoints[2].text, "Sichtpunkt"); // a viewpoint whose model names none of its own
    EXPECT_EQ(m.viewpoints[3].text, "Hinten");
    in.viewpointCount = 5;
    EXPECT_EQ(BuildContextMenuModel(in).viewpoints[4].text, "Sichtpunkt"); // fewer names than viewpoints

    in.optionWord = 0; // the file does not offer its viewpoints
    EXPECT_TRUE(BuildContextMenuModel(in).viewpoints.empty());

    // Ids run from 600 by index, so the cap of 200 entries ends at 600 + 199 = 799.
    in.optionWord = 1;
    in.viewpointCount = 250;
    const ContextMenuModel many = BuildContextMenuModel(in);
    ASSERT_EQ(many.viewpoints.size(), 200u);
    EXPECT_EQ(many.viewpoints.back().id, 799u);

    // The option word and the 250 viewpoints are still set, so the empty list comes from the
    // running computation alone.
    in.shadowComputationRunning = true; // only the cancel menu
    const ContextMenuModel running = BuildContextMenuModel(in);
    EXPECT_EQ(running.menuResource, 541u);
    EXPECT_TRUE(running.viewpoints.empty());
    EXPECT_TRUE(running.checked.empty());
}

TEST(ContextMenu, CheckMarksAndGreying) {
    struct Case {
        const char* what;
        uint32_t mode;
        bool night, walk, shadows;
        size_t lights;
        uint32_t standard, mask;
        float speed;
        std::vector<uint32_t> checked, grayed;
    };
    // Third row: the 0x102 part of the mode ticks 503 and its 0x20000 bit ticks 513, while mask
    // 0x3 by day ticks 529 (bit 0) and 527 (bit 1). At night the same three lights use bits 3 to
    // 5, so 0x30 ticks 527 and 528 but not 529. The speed's sign picks 531 or 532, and 0.00005 is
    // close enough to zero to count as off, 530.
    const Case cases[] = {
        {"defaults, no lights", 0, false, false, false, 0, 0, 0, 0, {500, 530}, {510, 527, 528, 529}},
        {"lights but no standard lights",
         1,
         false,
         false,
         false,
         2,
         0,
         0,
         0,
         {501, 530},
         {510, 527, 528, 529}},
        {"by day: camera light and sun on",
         0x20102,
         false,
         true,
         true,
         6,
         6,
         0x3,
         0.04f,
         {503, 511, 512, 513, 529, 527, 532},
         {}},
        {"at night: bits 3 to 5",
         0x100,
         true,
         false,
         false,
         6,
         6,
         0x30,
         -0.04f,
         {502, 510, 527, 528, 531},
         {}},
        {"shaded with edges, almost still",
         0x103,
         false,
         false,
         false,
         6,
         6,
         0x4,
         0.00005f,
         {504, 528, 530},
         {}},
    };
    for (const Case& c : cases) {
        MenuInputs in;
        in.displayMode = c.mode;
        in.nightView = c.night;
        in.walkMode = c.walk;
        in.shadowsOn = c.shadows;
        in.lightCount = c.lights;
        // Greying follows this count, not lightCount: the second row has two lights but no
        // standard ones, and its light items are still grey.
        in.standardLightCount = c.standard;
        in.lightMask = c.mask;
        in.autoRotationSpeed = c.speed;
        const ContextMenuModel m = BuildContextMenuModel(in);
        // Two unequal truth values mean that the id is in exactly one of the lists. An id in
        // neither would keep whatever mark the menu had, and one in both would depend on the order
        // of setting.
        for (uint32_t id : {500u, 501u, 502u, 503u, 504u, 510u, 511u, 512u, 513u, 530u, 531u, 532u})
            EXPECT_NE(Has(m.checked, id), Has(m.unchecked, id)) << c.what << ": " << id << " set once";
        // Compares absence as well as presence, so a tick the row does not list also fails. Ids
        // outside this list are not looked at.
        for (uint32_t id :
             {500u, 501u, 502u, 503u, 504u, 510u, 511u, 512u, 513u, 527u, 528u, 529u, 530u, 531u, 532u})
            EXPECT_EQ(Has(m.checked, id), Has(c.checked, id)) << c.what << ": check of " << id;
        for (uint32_t id : {510u, 527u, 528u, 529u})
            EXPECT_EQ(Has(m.grayed, id), Has(c.grayed, id)) << c.what << ": greying of " << id;
    }
}

TEST(Commands, DisplayModesKeepReflectionsAndLightBitsFollowTheTimeOfDay) {
    // A mode command replaces the mode bits and carries 0x20000 over: 0x20102 becomes 0x20001. The
    // reflections command flips only that bit, and a command that is no display mode, such as
    // shadows, returns the value unchanged.
    EXPECT_EQ(DisplayModeAfterCommand(0x20102, ID_MODE_COLOURED), 0x20001u);
    EXPECT_EQ(DisplayModeAfterCommand(0x20001, ID_REFLECTIONS), 1u);
    EXPECT_EQ(DisplayModeAfterCommand(1, ID_REFLECTIONS), 0x20001u);
    EXPECT_EQ(DisplayModeAfterCommand(0, ID_MODE_WIREFRAME), 0x100u);
    EXPECT_EQ(DisplayModeAfterCommand(0x20000, ID_MODE_HIDDEN_EDGES), 0x20102u);
    EXPECT_EQ(DisplayModeAfterCommand(0x20100, ID_MODE_SHADED_EDGES), 0x20103u);
    EXPECT_EQ(DisplayModeAfterCommand(0x103, ID_MODE_TEXTURED), 0u);
    EXPECT_EQ(DisplayModeAfterCommand(0x103, ID_SHADOWS), 0x103u);

    // Night adds 3 to the day's bit, as in 2 to 5 for the counter sun. Bit 0 is a real light, so
    // "not a light command" has to be -1, and a caller must test for it before shifting.
    EXPECT_EQ(LightMaskBitOfCommand(ID_LIGHT_CAMERA, false), 0);
    EXPECT_EQ(LightMaskBitOfCommand(ID_LIGHT_CAMERA, true), 3);
    EXPECT_EQ(LightMaskBitOfCommand(ID_LIGHT_SUN, false), 1);
    EXPECT_EQ(LightMaskBitOfCommand(ID_LIGHT_COUNTER_SUN, true), 5);
    EXPECT_EQ(LightMaskBitOfCommand(ID_INFO, false), -1);

    // Left is negative and right positive, the signs by which the menu model ticks 531 and 532.
    EXPECT_FLOAT_EQ(AutoRotationSpeedOfCommand(ID_ROTATION_LEFT), -0.04363323f);
    EXPECT_FLOAT_EQ(AutoRotationSpeedOfCommand(ID_ROTATION_RIGHT), 0.04363323f);
    EXPECT_EQ(AutoRotationSpeedOfCommand(ID_ROTATION_OFF), 0.0f);
}

TEST(ImageDialog, AspectLockAndCorrections) {
    // A 1000 x 500 window: width 800 gives height 400, height 100 gives width 200.
    EXPECT_EQ(HeightForWidth(800, 0.5f), 400);
    // The aspect is height over width, so a width comes from dividing: 100 / 0.5 = 200.
    EXPECT_EQ(WidthForHeight(100, 0.5f), 200);
    EXPECT_EQ(HeightForWidth(333, 0.75f), 249); // truncated

    struct Case {
        int w, h;
        float aspect;
        int wantW, wantH;
        bool corrected;
    };
    // A side that is too small is rebuilt from the other one, 480 / 0.75 = 640; when both are too
    // small each becomes 5 and the aspect is given up. A side that is too large is cut to 65535
    // and the other derived from it, truncated: 65535 * 0.5 gives 32767. In the last row this
    // replaces even the width of 100, which was within range by itself.
    const Case cases[] = {
        {640, 480, 0.75f, 640, 480, false},
        {3, 480, 0.75f, 640, 480, true}, // width from the height
        {3, 2, 0.75f, 5, 5, true},       // both at least 5
        {800, 0, 0.5f, 800, 400, true},  // height from the width
        {-7, 100, 0.5f, 200, 100, true},
        {70000, 35000, 0.5f, 65535, 32767, true}, // 16-bit sides, the aspect kept
        {100, 90000, 2.0f, 32767, 65535, true},
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        // The sides are corrected in place, hence the copies; the result tells whether either was
        // changed.
        EXPECT_EQ(CorrectImageSides(&w, &h, c.aspect), c.corrected) << c.w << " x " << c.h;
        EXPECT_EQ(w, c.wantW) << c.w << " x " << c.h;
        EXPECT_EQ(h, c.wantH) << c.w << " x " << c.h;
    }

    EXPECT_EQ(ExportFormatOfIndex(0), 0u);
    EXPECT_EQ(ExportFormatOfIndex(1), 1u);
    EXPECT_STREQ(DefaultExtensionOfIndex(0), "bmp");
    EXPECT_STREQ(DefaultExtensionOfIndex(1), "jpg");
    EXPECT_EQ(OversamplingOfIndex(0), 0u);
    EXPECT_EQ(OversamplingOfIndex(1), 4u);
    EXPECT_EQ(OversamplingOfIndex(2), 8u);
    // An index of -1 gives the same value as the first entry.
    EXPECT_EQ(OversamplingOfIndex(-1), 0u);
}

TEST(OperationTexts, TitleRedrawPacingHelpNameVersion) {
    EXPECT_EQ(ProgressTitle("vi-Divedi", 0.5f), "vi-Divedi (50.00%)");
    // Rounded to two decimals, not cut off: 12.345 becomes 12.35.
    EXPECT_EQ(ProgressTitle("x", 0.12345f), "x (12.35%)");
    EXPECT_EQ(ProgressTitle("x", 1.0f), "x (100.00%)");

    // Reports every 10 ms over two seconds redraw four times, one each 500 ms.
    const uint32_t start = 0xFFFFFF00u; // the clock wraps on the way
    uint32_t last = start, redraws = 0;
    // The end is tested with != because start + 2010 wraps to 1754, below the first t, so a <
    // would end the loop at once. The redraws fall at 500, 1000, 1500 and 2000 ms after the start.
    for (uint32_t t = start + 10; t != start + 2010; t += 10)
        if (ProgressRedrawDue(t, last)) {
            // Moves only on a redraw. Moved on every report, the gap would stay at 10 ms and no
            // redraw would come due.
            last = t;
            ++redraws;
        }
    EXPECT_EQ(redraws, 4u);
    // The 500 ms limit is inclusive.
    EXPECT_FALSE(ProgressRedrawDue(499, 0));
    EXPECT_TRUE(ProgressRedrawDue(500, 0));

    EXPECT_EQ(HelpFileNameOf("C:\\temp\\korA1B2.tmp"), "C:\\temp\\korA1B2.chm");
    EXPECT_EQ(HelpFileNameOf("C:\\a.tmp\\korA1.TMP"), "C:\\a.tmp\\korA1.chm"); // only the suffix
    // Without the suffix the name comes back unchanged, also when it is shorter than the suffix
    // itself, as "mp" is.
    EXPECT_EQ(HelpFileNameOf("C:\\temp\\kor1"), "C:\\temp\\kor1");
    EXPECT_EQ(HelpFileNameOf("mp"), "mp");

    // Each word holds two 16-bit parts, the high one first. They are unsigned, so 0xFFFF reads as
    // 65535 and not as -1.
    EXPECT_EQ(FormatFileVersion(0x00010002, 0x00030004), "1.2.3.4");
    EXPECT_EQ(FormatFileVersion(0xFFFF0000, 0), "65535.0.0.0");
}

} // namespace
