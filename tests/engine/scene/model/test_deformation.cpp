/*
 * Checks how a slab record moves vertices along its plane normal, alone and in a list. AtZ makes
 * vertices that differ in z and Record a slab across z, so a result comes down to one coordinate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/scene/model/deformation.h"

using namespace ZTX;

namespace {
std::vector<DeviceVertexStruct_TYP> AtZ(std::initializer_list<float> zs) {
    std::vector<DeviceVertexStruct_TYP> v;
    for (float z : zs) {
        DeviceVertexStruct_TYP d{};
        d.position[2] = z;
        d.normal[0] = 0.5f;
        d.u0 = z;
        v.push_back(d);
    }
    return v;
}
// The plane lies where nz * z + d = 0, so d = -3.5 puts it at z = 3.5; nz = 0 gives a zero normal.
DeformationStruct_TYP Record(float width, float newWidth, float d = 0.0f, float nz = 1.0f) {
    return DeformationStruct_TYP{{0, 0, nz}, d, width, newWidth, 0};
}
} // namespace

TEST(Deformation, SlabStretch) {
    auto in = AtZ({3, -3, 0.5f, 0});
    std::vector<DeviceVertexStruct_TYP> out(in.size());
    // Half widths go from 1 to 2. Outside the slab a vertex shifts by the difference, 3 to 4;
    // inside it scales, 0.5 to 1.0.
    ApplyDeformation(in.data(), in.data(), 4, Record(2, 4), out.data());
    const float expected[] = {4, -4, 1.0f, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[i].position[2], expected[i]) << i;
        EXPECT_EQ(out[i].normal[0], 0.5f);
        EXPECT_EQ(out[i].u0, in[i].u0);
    }
}

TEST(Deformation, RecordsTestUndeformedPositionsAndAdd) {
    auto in = AtZ({3});
    DeformationStruct_TYP list[2] = {Record(2, 4), Record(2, 4, -3.5f)}; // second plane at z = 3.5
    std::vector<DeviceVertexStruct_TYP> out(1);
    // Had the second record seen the moved z = 4, its t would be +0.5 and the result 4.5.
    ApplyDeformationList(in.data(), 1, list, 2, out.data());
    // +1 from the first; the second tests z = 3 (t = -0.5 inside its slab): +1 * (-0.5) = -0.5.
    EXPECT_FLOAT_EQ(out[0].position[2], 3.5f);
}

TEST(Deformation, DegenerateRecordsGiveNoNaN) {
    auto in = AtZ({2, -2, 0});
    struct Case {
        DeformationStruct_TYP r;
        float expected[3];
    } cases[] = {{Record(0, 4), {4, -4, 0}}, {Record(2, 4, 0, 0), {2, -2, 0}}, {Record(NAN, 4), {2, -2, 0}}};
    // Width 0 still shifts outer vertices by 4 / 2 = 2 and leaves the one on the plane; a zero
    // normal or NaN width moves nothing.
    for (const auto& c : cases) {
        std::vector<DeviceVertexStruct_TYP> out(3);
        ApplyDeformation(in.data(), in.data(), 3, c.r, out.data());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i].position[2], c.expected[i]) << i;
    }
}

TEST(Deformation, ListEquality) {
    DeformationStruct_TYP a[2] = {Record(1, 2), Record(3, 4)};
    DeformationStruct_TYP b[2] = {Record(1, 2), Record(3, 4)};
    EXPECT_TRUE(DeformationListsEqual(a, 2, b, 2));
    EXPECT_FALSE(DeformationListsEqual(a, 2, b, 1));
    // The widths stay equal, so the flag alone must make the lists differ.
    b[1].flag = 1;
    EXPECT_FALSE(DeformationListsEqual(a, 2, b, 2));
}
