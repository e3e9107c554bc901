// Coplanar mirrors share a group; numbers count from 2 in order of first use.
#include <gtest/gtest.h>

#include "engine/frame/reflection/mirror_groups.h"

using namespace ZTX;

// Each case passes a list of planes and expects one group number per plane back, in input order,
// plus one stored plane per group. In {2, 3, 2} the third plane gets the first one's number
// although another group was opened between them.
TEST(MirrorGroups, CoplanarPlanesShareAGroup) {
    const struct {
        const char* name;
        std::vector<MirrorPlane> planes;
        std::vector<int32_t> groups;
        size_t count;
    } cases[] = {
        {"one plane, two subsets", {{0, 0, 1, 0}, {0, 0, 1, 0.005f}}, {2, 2}, 1},
        {"parallel, 0.02 apart", {{0, 0, 1, 0}, {0, 0, 1, 0.02f}}, {2, 3}, 2},
        {"tilted beyond 0.999", {{0, 0, 1, 0}, {0, 0.05f, 0.99875f, 0}}, {2, 3}, 2},
        {"tilted within 0.999", {{0, 0, 1, 0}, {0, 0.04f, 0.9992f, 0}}, {2, 2}, 1},
        {"facing away", {{0, 0, 1, 0}, {0, 0, -1, 0}}, {2, 3}, 2},
        {"later plane joins the first group", {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}, {2, 3, 2}, 2},
        // A world matrix scaled by 3 leaves D3DXPlaneTransform's planes unnormalised: the same planes still.
        {"scaled planes", {{0, 0, 3, 0}, {0, 0, 1, 0}}, {2, 2}, 1},
        {"scaled, tilted apart", {{0, 0, 3, 0}, {0, 0.6f, 2.94f, 0}}, {2, 3}, 2},
    };
    for (const auto& c : cases) {
        std::vector<MirrorPlane> groupPlanes;
        EXPECT_EQ(GroupMirrorPlanes(c.planes, &groupPlanes), c.groups) << c.name;
        EXPECT_EQ(groupPlanes.size(), c.count) << c.name;
    }
    std::vector<MirrorPlane> groupPlanes;
    // The group's plane is stored normalised, its distance divided by the same length as its
    // normal: {0, 0, 2, -4} has length 2 and becomes {0, 0, 1, -2}.
    GroupMirrorPlanes({{0, 0, 2, -4}}, &groupPlanes);
    EXPECT_EQ(groupPlanes.at(0), (MirrorPlane{0, 0, 1, -2}));
}
