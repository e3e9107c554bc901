// Ids of the visibility pass and their read-back from synthetic surfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/frame/shadow/shadow_id_readback.h"

using namespace ZTX;

namespace {

// Three objects; the second has no model (no subsets).
struct Pass {
    Object_* objects[3] = {reinterpret_cast<Object_*>(0x1000), reinterpret_cast<Object_*>(0x2000),
                           reinterpret_cast<Object_*>(0x3000)};
    IdCollector_ collector;
    explicit Pass(const int32_t rect[4]) : collector(rect, 3, objects, {2, 0, 5}) {}
};

struct Surface {
    uint32_t format;
    uint32_t bytes;
    int width, height;
    std::vector<uint8_t> bits;
    Surface(uint32_t f, uint32_t b, int w, int h) : format(f), bytes(b), width(w), height(h) {
        bits.assign(size_t(w) * h * b + 16, 0);
    }
    int32_t Pitch() const { return int32_t(width * bytes + 16 / height); }
    void Put(int x, int y, uint32_t v) {
        std::memcpy(&bits[size_t(y) * Pitch() + size_t(x) * bytes], &v, bytes);
    }
    ReadBackStruct_TYP Record() {
        ReadBackStruct_TYP rb{};
        rb.partRect[2] = width;
        rb.partRect[3] = height;
        rb.format = format;
        rb.pitch = Pitch();
        rb.bits = bits.data();
        return rb;
    }
};

uint32_t Id(Pass& p, uint32_t frame, uint32_t subset) {
    uint32_t id = 77;
    GetShadowId(frame, subset, &p.collector, 0, &id);
    return id;
}

} // namespace

TEST(ShadowIds, HandedOutFromOneInFirstDrawOrder) {
    const int32_t rect[4] = {0, 0, 4, 4};
    Pass p(rect);
    EXPECT_EQ(Id(p, 2, 4), 1u);
    EXPECT_EQ(Id(p, 0, 1), 2u);
    EXPECT_EQ(Id(p, 2, 4), 1u); // drawn again: the same id
    EXPECT_EQ(Id(p, 0, 0), 3u);
    uint32_t id = 77;
    GetShadowId(0, 0, nullptr, 0, &id);
    EXPECT_EQ(id, 0u);
    p.collector.BuildIdTable();
    ASSERT_EQ(p.collector.idTable.size(), 4u);
    EXPECT_EQ(p.collector.idTable[1], std::make_pair(2u, 4u));
    EXPECT_EQ(p.collector.idTable[3], std::make_pair(0u, 0u));
}

// A 32-bit surface whose undefined top byte is set: ids inside the rectangle count, those outside it, past
// the table, on an object without a model or past the model's subsets do not.
TEST(ShadowIds, ReadBackOf32BitSurfaces) {
    const int32_t rect[4] = {0, 0, 7, 5}; // the last column and row are not read
    for (uint32_t format : {21u, 22u}) {
        Pass p(rect);
        const uint32_t a = Id(p, 0, 1), b = Id(p, 2, 4), noModel = Id(p, 1, 0), pastSubsets = Id(p, 0, 2),
                       lastColumn = Id(p, 2, 3), lastRow = Id(p, 2, 2);
        Surface s(format, 4, 8, 6);
        const uint32_t top = format == 22 ? 0xFF000000u : 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                s.Put(x, y, top | (x < 3 ? a : b));
        s.Put(5, 1, top | noModel);
        s.Put(6, 1, top | pastSubsets);
        s.Put(6, 2, top | 999); // beyond the table
        for (int y = 0; y < 6; ++y)
            s.Put(7, y, top | lastColumn);
        for (int x = 0; x < 8; ++x)
            s.Put(x, 5, top | lastRow);
        ReadBackStruct_TYP rb = s.Record();
        EXPECT_FALSE(ShadowIdReadBack(reinterpret_cast<uintptr_t>(&p.collector), &rb));
        std::vector<ShadowVisibilityStruct_TYP> seen;
        CollectVisibility(p.collector, &seen);
        ASSERT_EQ(seen.size(), 2u) << format;
        EXPECT_EQ(seen[0].objectIndex, 0u);
        EXPECT_EQ(seen[0].subsets, std::vector<uint32_t>{1});
        EXPECT_EQ(seen[1].objectIndex, 2u);
        EXPECT_EQ(seen[1].subsets, std::vector<uint32_t>{4});
    }
}

// 16-bit surfaces are read as 16-bit values; other formats and rectangles outside the part give nothing.
TEST(ShadowIds, ReadBackOfOtherSurfaces) {
    const int32_t rect[4] = {0, 0, 4, 4};
    {
        Pass p(rect);
        Id(p, 0, 0);
        const uint32_t b = Id(p, 2, 3);
        Surface s(23, 2, 4, 4);
        s.Put(1, 1, b);
        s.Put(2, 2, 0x8000u | b); // a value no subset received
        ReadBackStruct_TYP rb = s.Record();
        ShadowIdReadBack(reinterpret_cast<uintptr_t>(&p.collector), &rb);
        std::vector<ShadowVisibilityStruct_TYP> seen;
        CollectVisibility(p.collector, &seen);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].objectIndex, 2u);
        EXPECT_EQ(seen[0].subsets, std::vector<uint32_t>{3});
    }
    for (uint32_t format : {20u, 32u, 50u}) {
        Pass p(rect);
        const uint32_t a = Id(p, 0, 0);
        Surface s(format, 4, 4, 4);
        s.Put(1, 1, a);
        ReadBackStruct_TYP rb = s.Record();
        ShadowIdReadBack(reinterpret_cast<uintptr_t>(&p.collector), &rb);
        EXPECT_TRUE(p.collector.seen.empty()) << format;
    }
    const int32_t away[4] = {10, 10, 20, 20};
    Pass p(away);
    const uint32_t a = Id(p, 0, 0);
    Surface s(21, 4, 4, 4);
    s.Put(1, 1, a);
    ReadBackStruct_TYP rb = s.Record();
    ShadowIdReadBack(reinterpret_cast<uintptr_t>(&p.collector), &rb);
    EXPECT_TRUE(p.collector.seen.empty());
}
