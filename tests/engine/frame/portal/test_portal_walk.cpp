// The portal walk: which cells a camera sees through chains of portals, and the frustum each is seen through.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/frame/portal/portal_walk.h"

using namespace ZTX;
using namespace ZTX::smath;

namespace {

// A camera at the origin looking down -z, 90 degrees wide, near 1, far 100.
std::vector<Plane> CameraFrustum() {
    const Mat4 view = LookAtRH({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    const Mat4 projection = PerspectiveOffCenterRH(-1, 1, -1, 1, 1, 100);
    Mat4 inverse{};
    float det = 0;
    EXPECT_TRUE(Inverse(Multiply(view, projection), inverse, &det));
    return FrustumPlanesFromInverse(inverse);
}

bool Inside(const std::vector<Plane>& planes, Vec3 p) {
    for (const Plane& q : planes)
        if (PlaneDotCoord(q, p) < 0)
            return false;
    return true;
}

// A square doorway in the plane z = z0 spanning x0..x1, y0..y1; its plane faces +z (toward the camera).
struct Door {
    Door(float z0, float x0, float x1, float y0, float y1, uint32_t type = 2)
        : corners{x0, y0, z0, x1, y0, z0, x1, y1, z0, x0, y1, z0} {
        portal = {corners, 4, type, {0, 0, 1, -z0}};
    }
    Door(const Door&) = delete; // the portal points into the door's own corners
    float corners[12];
    PortalStruct_TYP portal{};
};

struct Recorder final : PortalCellVisitor {
    void VisitCell(PortalCell_& cell, const std::vector<Plane>& planes) override {
        order += names.at(&cell);
        seen[names.at(&cell)] = planes;
    }
    std::map<const PortalCell_*, char> names;
    std::string order;
    std::map<char, std::vector<Plane>> seen;
};

} // namespace

TEST(PortalWalk, FrustumPlanesHoldThePointsInsideTheView) {
    const std::vector<Plane> planes = CameraFrustum();
    ASSERT_EQ(planes.size(), 6u);
    EXPECT_TRUE(Inside(planes, {0, 0, -10}));
    EXPECT_TRUE(Inside(planes, {9, -9, -10}));
    EXPECT_FALSE(Inside(planes, {11, 0, -10}));  // right of the view
    EXPECT_FALSE(Inside(planes, {0, 0, -0.5f})); // before the near plane
    EXPECT_FALSE(Inside(planes, {0, 0, -101}));  // past the far plane
    const float mn[3] = {12, -1, -11}, mx[3] = {13, 1, -9};
    EXPECT_TRUE(BoxOutsidePlanes(mn, mx, planes));
    const float across[3] = {9, -1, -11};
    EXPECT_FALSE(BoxOutsidePlanes(across, mx, planes));
}

// A, B and C in a row down -z; the second door lies off to the right of the first one's middle.
TEST(PortalWalk, AChainOfThreeCellsNarrowsTheFrustumTwice) {
    PortalCell_ a, b, c;
    Door first(-10, -1, 1, -1, 1), second(-20, 0.5f, 1.5f, -0.5f, 0.5f);
    PortalLink_ ab{&a, &b, {first.portal}}, bc{&b, &c, {second.portal}};
    a.links = {&ab};
    b.links = {&ab, &bc};
    c.links = {&bc};
    Recorder r;
    r.names = {{&a, 'A'}, {&b, 'B'}, {&c, 'C'}};
    CullPortalCell(a, {0, 0, 0}, CameraFrustum(), r);
    EXPECT_EQ(r.order, "ABC");
    ASSERT_EQ(r.seen['B'].size(), 6u); // near, far and the first door's four edges
    ASSERT_EQ(r.seen['C'].size(), 6u); // near, far and the second door's four edges
    const Vec3 wideOfTheFirstDoor{3, 0, -15}, throughTheFirst{0, 0, -15};
    const Vec3 leftThroughBoth{-1.5f, 0, -30}, rightThroughBoth{1.5f, 0, -30};
    EXPECT_TRUE(Inside(r.seen['A'], wideOfTheFirstDoor));
    EXPECT_FALSE(Inside(r.seen['B'], wideOfTheFirstDoor));
    EXPECT_TRUE(Inside(r.seen['B'], throughTheFirst));
    EXPECT_TRUE(Inside(r.seen['B'], leftThroughBoth)); // through the first door only
    EXPECT_FALSE(Inside(r.seen['C'], leftThroughBoth));
    EXPECT_TRUE(Inside(r.seen['C'], rightThroughBoth));
    EXPECT_FALSE(a.busy || b.busy || c.busy);
}

TEST(PortalWalk, PortalsThatAreClosedFacingAwayOrOutOfViewAreNotFollowed) {
    struct Case {
        const char* what;
        Door door;
        bool fromB; // the walk starts in B, the link's second cell
        bool flipPlane;
        const char* order;
    } cases[] = {
        {"open", Door(-10, -1, 1, -1, 1), false, false, "AB"},
        {"closed", Door(-10, -1, 1, -1, 1, kPortalClosed), false, false, "A"},
        {"one-way seen from its front in A", Door(-10, -1, 1, -1, 1, kPortalOneWay), false, false, "A"},
        {"one-way seen from its back in A", Door(-10, -1, 1, -1, 1, kPortalOneWay), false, true, "AB"},
        {"one-way from B", Door(-10, -1, 1, -1, 1, kPortalOneWay), true, false, "BA"},
        {"beside the view", Door(-10, 30, 32, -1, 1), false, false, "A"},
        {"behind the camera", Door(10, -1, 1, -1, 1), false, false, "A"},
    };
    for (Case& c : cases) {
        if (c.flipPlane)
            for (float& f : c.door.portal.plane)
                f = -f;
        PortalCell_ a, b;
        PortalLink_ ab{&a, &b, {c.door.portal}};
        a.links = {&ab};
        b.links = {&ab};
        Recorder r;
        r.names = {{&a, 'A'}, {&b, 'B'}};
        CullPortalCell(c.fromB ? b : a, {0, 0, 0}, CameraFrustum(), r);
        EXPECT_EQ(r.order, c.order) << c.what;
    }
}

// A, B and C each joined to the other two, every door in view: each cell is entered once per path, and the
// walk ends.
TEST(PortalWalk, ACycleOfCellsEnds) {
    PortalCell_ a, b, c;
    Door ab1(-10, -2, 2, -2, 2), bc1(-20, -1, 1, -1, 1), ca1(-30, -0.5f, 0.5f, -0.5f, 0.5f);
    PortalLink_ ab{&a, &b, {ab1.portal}}, bc{&b, &c, {bc1.portal}}, ca{&c, &a, {ca1.portal}};
    a.links = {&ab, &ca};
    b.links = {&ab, &bc};
    c.links = {&bc, &ca};
    Recorder r;
    r.names = {{&a, 'A'}, {&b, 'B'}, {&c, 'C'}};
    CullPortalCell(a, {0, 0, 0}, CameraFrustum(), r);
    EXPECT_EQ(r.order, "ABCC"); // C through B, and C straight through its own door
    EXPECT_FALSE(a.busy || b.busy || c.busy);
    // Without a frustum every portal is followed and every cell seen, with no planes.
    Recorder all;
    all.names = r.names;
    CullPortalCell(a, {0, 0, 0}, {}, all);
    EXPECT_EQ(all.order, "ABCCB");
    EXPECT_TRUE(all.seen['C'].empty());
}
