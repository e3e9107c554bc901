/*
 * Checks which per-device copy a handler returns, when it makes one and when it deletes one. Each
 * test starts from a FakeResource whose primary copy belongs to device 1; a first lookup for
 * another device goes through CreateDeviceSpecificData, and the counters show what happened.
 * Applying is part of the lookup, so applies counts the successful lookups of a copy.
 */
#include "engine/render/device/device_data.h"

#include <gtest/gtest.h>

#include <map>

using namespace ZTX;

namespace {

// Fake devices are distinct addresses; copies count their Apply calls.
IDirect3DDevice9* FakeDevice(int n) {
    // 1 becomes 0x1000 and 2 becomes 0x2000: usable as keys, but not to be dereferenced. 0 would
    // give a null pointer.
    return reinterpret_cast<IDirect3DDevice9*>(uintptr_t(0x1000 * n));
}

// The deletion counter lives in the resource, so it can be read after the copy is gone.
struct CountingCopy : DeviceSpecificDataContainer_ {
    CountingCopy(IDirect3DDevice9* d, int* deleted) : DeviceSpecificDataContainer_(d), deleted(deleted) {}
    ~CountingCopy() override { ++*deleted; }
    void Apply(void* pass, void* extra) override {
        ++applies;
        lastExtra = reinterpret_cast<uintptr_t>(extra);
    }
    int applies = 0;
    uintptr_t lastExtra = 0;
    int* deleted;
};

struct FakeResource : DeviceSpecificDataHandler_ {
    explicit FakeResource(bool canCopy = true) : canCopy(canCopy) {
        SetPrimaryData(new CountingCopy(FakeDevice(1), &deleted));
    }
    DeviceSpecificDataContainer_* CreateDeviceSpecificData(IDirect3DDevice9* device) override {
        // Counts attempts, including those that return null.
        ++created;
        return canCopy ? new CountingCopy(device, &deleted) : nullptr;
    }
    void PrepareNewDeviceData(DeviceSpecificDataContainer_* copy) override { ++prepared; }
    void ReplacePrimary(int device) { SetPrimaryData(new CountingCopy(FakeDevice(device), &deleted)); }
    CountingCopy* Get(int device, uintptr_t extra = 0) {
        // The downcast holds because every container this resource installs is a CountingCopy;
        // null stays null.
        return static_cast<CountingCopy*>(
            GetDeviceSpecificData(FakeDevice(device), nullptr, reinterpret_cast<void*>(extra)));
    }
    bool canCopy;
    int created = 0, prepared = 0, deleted = 0;
};

} // namespace

TEST(DeviceData, PrimaryDeviceNeverGetsACopy) {
    FakeResource r;
    CountingCopy* primary = r.Get(1, 7);
    EXPECT_EQ(primary, r.PrimaryData());
    EXPECT_EQ(primary->applies, 1);
    EXPECT_EQ(primary->lastExtra, 7u);
    r.Get(2);
    EXPECT_EQ(r.Get(1), primary); // also after another device was the last one
    EXPECT_EQ(r.created, 1);
    EXPECT_EQ(primary->applies, 2);
}

TEST(DeviceData, AlternatingDevicesMakeOneCopyEach) {
    FakeResource r;
    std::map<int, CountingCopy*> first;
    // Device 2 comes first, third and fifth and device 3 fourth, sixth and eighth, hence three
    // applies each; device 1 uses the primary and adds no copy.
    const int order[] = {2, 1, 2, 3, 2, 3, 1, 3};
    for (int d : order) {
        CountingCopy* c = r.Get(d);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Device(), FakeDevice(d));
        if (!first.count(d))
            first[d] = c;
        EXPECT_EQ(c, first[d]);
    }
    EXPECT_EQ(r.created, 2);
    EXPECT_EQ(r.prepared, 2);
    EXPECT_EQ(r.SecondaryCount(), 2u);
    EXPECT_EQ(first[2]->applies, 3); // once per lookup, the creating one included
    EXPECT_EQ(first[3]->applies, 3);
}

TEST(DeviceData, ReleasingSecondaryCopiesKeepsThePrimary) {
    FakeResource r;
    DeviceSpecificDataContainer_* primary = r.PrimaryData();
    r.Get(2);
    r.Get(3);
    r.ReleaseSecondaryDeviceData();
    EXPECT_EQ(r.deleted, 2);
    EXPECT_EQ(r.SecondaryCount(), 0u);
    EXPECT_EQ(r.PrimaryData(), primary);
    r.Get(2);
    // Two copies before the release and one after it, since device 2 has to be copied again.
    EXPECT_EQ(r.created, 3);
    EXPECT_EQ(r.Get(1), primary);
}

TEST(DeviceData, MissingCopiesAreNeverListed) {
    FakeResource r(false);
    EXPECT_EQ(r.Get(2), nullptr);
    EXPECT_EQ(r.Get(2), nullptr);
    EXPECT_EQ(r.SecondaryCount(), 0u);
    // A null result is not remembered, so the second lookup tries again.
    EXPECT_EQ(r.created, 2);

    // Without a primary copy the primary device is looked up like any other.
    FakeResource all;
    all.Get(2);
    all.ReleaseAllDeviceData();
    EXPECT_EQ(all.deleted, 2);
    EXPECT_EQ(all.PrimaryData(), nullptr);
    CountingCopy* c = all.Get(1);
    ASSERT_NE(c, nullptr);
    // One for device 2 and one for device 1, which no longer has a primary to use.
    EXPECT_EQ(all.created, 2);
}

TEST(DeviceData, ReplacedPrimaryIsNotReusedAsLastCopy) {
    // The replaced primary was the last one used; a lookup for another device must not touch it.
    FakeResource r;
    r.Get(1);
    r.ReplacePrimary(5);
    EXPECT_EQ(r.deleted, 1);
    CountingCopy* c = r.Get(2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Device(), FakeDevice(2));
    EXPECT_EQ(r.Get(5), r.PrimaryData());
    // Only device 2 needed a copy; device 5 is served by the new primary.
    EXPECT_EQ(r.created, 1);
}
