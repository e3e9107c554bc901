// Device manager construction on a fake Direct3D: adapter survey, main adapter, depth formats, multisampling,
// creation flags and parameters, the creation fallbacks and the stop that releases everything.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/render/device/all_devices.h"
#include "tests/engine/render/device/fake_direct3d.h"

using namespace ZTX;
using fake::Adapter;
using fake::FakeDirect3D;

namespace {

// Builds the device manager on a scripted Direct3D and compares what it requested with what it
// ended up holding. A test shapes the fake first (adapters, caps, accepted formats, a creation
// policy), because the manager's constructor does the whole survey and all device creation before
// it returns. The fake logs creation calls, broadcasts and multisample checks in order, and the
// tests read those logs beside the manager's getters. The fake is declared before the manager so
// that it is destroyed after it and is still there when the manager releases its references.
EngineSettingsStruct_TYP Settings() {
    return DefaultEngineSettings();
}

// Neither argument outlives construction by much: h dies when this returns, and a caller's
// temporary Settings() dies at the end of its statement. A manager that went on using either
// address afterwards would read dead memory.
std::unique_ptr<AllDevices_> Make(FakeDirect3D& d3d, const EngineSettingsStruct_TYP& s) {
    DeviceManagerHooks h = d3d.Hooks();
    return std::make_unique<AllDevices_>(&s, &h);
}

// Lists the requested back buffer sizes in call order, failed attempts included, so a fallback
// chain can be compared as one value.
std::vector<std::pair<UINT, UINT>> Sizes(const FakeDirect3D& d3d) {
    std::vector<std::pair<UINT, UINT>> v;
    for (const fake::CreateCall& c : d3d.creates)
        v.push_back({c.pp.BackBufferWidth, c.pp.BackBufferHeight});
    return v;
}

// The baseline case: one adapter, default settings and a first attempt that succeeds. The other
// tests change one condition at a time against the values pinned here.
TEST(DeviceManager, OneHalAdapterGivesOneMainDeviceMadeOnTheWorker) {
    FakeDirect3D d3d;
    d3d.adapters.resize(1);
    // This id is what turns VendorFlag() on below; the limits test keeps the fake's default id and
    // expects the flag off.
    d3d.adapters[0].vendorId = 0x10DE;
    // MONITOR_DEFAULTTOPRIMARY yields the primary monitor even if no monitor contains the point,
    // so the adapter gets a real handle for the monitor list and the desktop region.
    d3d.adapters[0].monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    auto m = Make(d3d, Settings());
    ASSERT_TRUE(m->ok());
    EXPECT_EQ(m->code(), 0);
    ASSERT_EQ(m->Devices().Count(), 1u);
    Device_* d = m->MainDevice();
    ASSERT_EQ(d, m->Devices().At(0));
    EXPECT_EQ(d->D3DDevice(), d3d.devices[0].get());
    EXPECT_EQ(d->DeviceType(), static_cast<uint32_t>(D3DDEVTYPE_HAL));
    EXPECT_FALSE(d->NeedsResize());
    // No size is set in this test, so 1600 x 1200 comes from the fake's defaults. The fallback
    // tests start from the same pair.
    EXPECT_EQ(d->DisplayWidth(), 1600u);
    EXPECT_EQ(d->BackBufferArea().right, 1600);
    EXPECT_EQ(d->BackBufferArea().bottom, 1200);
    EXPECT_EQ(m->MainWidth(), 1600);
    EXPECT_EQ(m->MainHeight(), 1200);
    EXPECT_EQ(m->MaxTextureWidth(), 4096u);
    EXPECT_EQ(m->MaxTextureBlendStages(), 8u);
    EXPECT_EQ(m->MaxSimultaneousTextures(), 8u);
    // The limit is 8 while the main device has hardware lighting; with software vertex processing
    // it is -1, as the limits test shows.
    EXPECT_EQ(m->LightLimit(), 8);
    EXPECT_TRUE(m->VendorFlag());
    EXPECT_FALSE(m->Monitors().empty());
    RECT box;
    EXPECT_NE(GetRgnBox(m->DesktopRegion(), &box), NULLREGION);

    ASSERT_EQ(d3d.creates.size(), 1u);
    const fake::CreateCall& c = d3d.creates[0];
    // Direct3D 9 wants a device reset on the thread that created it, so the creating thread is
    // part of the contract. The second check rules out that the caller's own thread made it.
    EXPECT_EQ(c.threadId, m->Devices().ThreadId());
    EXPECT_NE(c.threadId, GetCurrentThreadId());
    // Mixed processing follows from the default caps. The multithreaded flag is needed because one
    // thread creates the device and another draws with it, and the FPU flag keeps Direct3D from
    // switching the calling thread to single precision.
    EXPECT_EQ(c.flags, static_cast<DWORD>(D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE |
                                          D3DCREATE_MULTITHREADED));
    // Focus and device window: the worker's hidden window, not the desktop.
    EXPECT_EQ(c.focus, m->Devices().DeviceWindow());
    EXPECT_EQ(c.pp.hDeviceWindow, m->Devices().DeviceWindow());
    EXPECT_NE(c.pp.hDeviceWindow, GetDesktopWindow());
    EXPECT_EQ(c.pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(c.pp.BackBufferCount, 1u);
    // Discard is the one swap effect Direct3D 9 allows with multisampling, so the multisampled
    // cases depend on it too.
    EXPECT_EQ(c.pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_TRUE(c.pp.Windowed);
    EXPECT_TRUE(c.pp.EnableAutoDepthStencil);
    EXPECT_EQ(c.pp.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(c.pp.Flags, static_cast<DWORD>(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
    EXPECT_EQ(c.pp.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_DEFAULT));
    // A first attempt that succeeds must not ask other programs to give up their graphics devices.
    EXPECT_EQ(d3d.broadcasts, 0);
}

// The manager lives in an inner scope so that its destructor does the stop, and the counts are
// read afterwards from the fake, which keeps its device objects alive past their last release.
TEST(DeviceManager, StopReleasesEveryDeviceAndDirect3DAndEndsTheThread) {
    FakeDirect3D d3d;
    d3d.adapters.resize(2);
    HANDLE thread = NULL;
    {
        auto m = Make(d3d, Settings());
        ASSERT_TRUE(m->ok());
        // A duplicate handle stays valid whatever the manager does with its own, so the thread can
        // still be queried after the stop.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), m->Devices().ThreadHandle(), GetCurrentProcess(),
                                    &thread, 0, FALSE, DUPLICATE_SAME_ACCESS));
        // One reference is the fake's own and one the manager's; after the scope only the first
        // may remain.
        EXPECT_EQ(d3d.refs, 2);
    }
    ASSERT_EQ(d3d.devices.size(), 2u);
    for (auto& dev : d3d.devices)
        EXPECT_EQ(dev->refs, 0);
    EXPECT_EQ(d3d.refs, 1);
    // The zero timeout makes this strict: the thread must have ended by the time the destructor
    // returned, not some time later.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
}

// Separates the two failure codes: -1 when there is no Direct3D object at all, -2 when there is
// one but no device came out of it.
TEST(DeviceManager, StartResultsWithoutRuntimeOrUsableAdapter) {
    DeviceManagerHooks none;
    none.createDirect3D = [](void*) -> IDirect3D9* { return nullptr; };
    AllDevices_ noRuntime(nullptr, &none);
    EXPECT_EQ(noRuntime.code(), -1);
    EXPECT_FALSE(noRuntime.ok());

    // No resize here, so the survey finds nothing to create a device on.
    FakeDirect3D noAdapters;
    auto a = Make(noAdapters, Settings());
    EXPECT_EQ(a->code(), -2);
    EXPECT_FALSE(a->ok());

    FakeDirect3D noDepth;
    noDepth.adapters.resize(1);
    // An adapter without a depth format is dropped during the survey, before any creation call,
    // which is why the creation log must stay empty.
    noDepth.adapters[0].depthFormats.clear();
    auto b = Make(noDepth, Settings());
    EXPECT_EQ(b->code(), -2);
    EXPECT_TRUE(noDepth.creates.empty());
    EXPECT_EQ(b->MainDevice(), nullptr);
}

// The search has a fixed order of preference, whatever order a set is written in. With D16 and D32
// both supported, D32 is chosen; with D24X4S4 and D15S1, D24X4S4 is.
TEST(DeviceManager, DepthFormatIsTheFirstThatPassesBothChecks) {
    struct Case {
        std::set<D3DFORMAT> formats, mismatch;
        bool found;
        // Compared only when found is true; the last case fills it just to complete the row.
        D3DFORMAT chosen;
    } cases[] = {
        {{D3DFMT_D24S8, D3DFMT_D16}, {}, true, D3DFMT_D24S8},
        {{D3DFMT_D16, D3DFMT_D32}, {}, true, D3DFMT_D32},
        {{D3DFMT_D16}, {D3DFMT_D24S8, D3DFMT_D15S1}, true, D3DFMT_D16},
        {{D3DFMT_D24X4S4, D3DFMT_D15S1}, {}, true, D3DFMT_D24X4S4},
        {{}, {D3DFMT_D24S8}, false, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        FakeDirect3D d3d;
        d3d.adapters.resize(1);
        d3d.adapters[0].depthFormats = c.formats;
        d3d.adapters[0].depthMismatch = c.mismatch;
        auto m = Make(d3d, Settings());
        // The method is called directly on a hand-made record, because in the last case the
        // manager has no device to inspect. It has to work even on a manager whose start failed.
        AdapterStruct_TYP rec{};
        rec.deviceType = D3DDEVTYPE_HAL;
        rec.displayFormat = D3DFMT_X8R8G8B8;
        EXPECT_EQ(m->ChooseDepthFormat(&rec), c.found);
        if (c.found) {
            EXPECT_EQ(rec.depthFormat, static_cast<uint32_t>(c.chosen));
        }
    }
}

// The main adapter is ranked by device type first, then by an A8R8G8B8 display format, and by
// texture units. Within one adapter HAL is preferred to SW and SW to REF. An example of the first
// rule: a HAL adapter with 4 units stays ahead of a REF one with 16.
TEST(DeviceManager, DeviceTypesAndTheMainAdapter) {
    auto adapter = [](std::set<D3DDEVTYPE> types, D3DFORMAT format, DWORD textures) {
        Adapter a;
        a.types = std::move(types);
        a.format = format;
        a.caps.MaxSimultaneousTextures = textures;
        return a;
    };
    const D3DFORMAT X = D3DFMT_X8R8G8B8, A = D3DFMT_A8R8G8B8;
    struct Case {
        const char* name;
        std::vector<Adapter> adapters;
        // Index into the created devices, not the adapters. In the last case the HAL adapter is
        // number 1, but adapter 0 got no device, so the main device is at 0.
        size_t main;
        // One entry per device that should exist, in adapter order; adapters without a usable type
        // have no entry.
        std::vector<D3DDEVTYPE> types;
    } cases[] = {
        {"REF only", {adapter({D3DDEVTYPE_REF}, X, 8)}, 0, {D3DDEVTYPE_REF}},
        {"HAL before SW and REF",
         {adapter({D3DDEVTYPE_REF, D3DDEVTYPE_SW, D3DDEVTYPE_HAL}, X, 8)},
         0,
         {D3DDEVTYPE_HAL}},
        {"SW before REF", {adapter({D3DDEVTYPE_REF, D3DDEVTYPE_SW}, X, 8)}, 0, {D3DDEVTYPE_SW}},
        {"HAL then REF",
         {adapter({D3DDEVTYPE_HAL}, X, 8), adapter({D3DDEVTYPE_REF}, X, 8)},
         0,
         {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}},
        {"REF then HAL",
         {adapter({D3DDEVTYPE_REF}, X, 8), adapter({D3DDEVTYPE_HAL}, X, 8)},
         1,
         {D3DDEVTYPE_REF, D3DDEVTYPE_HAL}},
        {"REF with a better format or more units stays behind HAL",
         {adapter({D3DDEVTYPE_HAL}, X, 4), adapter({D3DDEVTYPE_REF}, A, 8), adapter({D3DDEVTYPE_REF}, X, 16)},
         0,
         {D3DDEVTYPE_HAL, D3DDEVTYPE_REF, D3DDEVTYPE_REF}},
        {"HAL with A8R8G8B8 wins",
         {adapter({D3DDEVTYPE_HAL}, D3DFMT_R5G6B5, 8), adapter({D3DDEVTYPE_HAL}, A, 8)},
         1,
         {D3DDEVTYPE_HAL, D3DDEVTYPE_HAL}},
        {"more texture units win",
         {adapter({D3DDEVTYPE_HAL}, X, 4), adapter({D3DDEVTYPE_HAL}, X, 8)},
         1,
         {D3DDEVTYPE_HAL, D3DDEVTYPE_HAL}},
        {"adapter without a type gets nothing",
         {adapter({}, X, 8), adapter({D3DDEVTYPE_HAL}, X, 8)},
         0,
         {D3DDEVTYPE_HAL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDirect3D d3d;
        d3d.adapters = c.adapters;
        auto m = Make(d3d, Settings());
        ASSERT_TRUE(m->ok());
        // Must stop the test on a mismatch, since the loop below indexes the devices by the
        // expected count.
        ASSERT_EQ(m->Devices().Count(), c.types.size());
        for (size_t i = 0; i < c.types.size(); ++i)
            EXPECT_EQ(m->Devices().At(i)->DeviceType(), static_cast<uint32_t>(c.types[i]));
        EXPECT_EQ(m->MainDevice(), m->Devices().At(c.main));
    }
}

// Each texture size limit is a maximum taken per field, so the reported pair can belong to no
// single adapter: here the width 8192 comes from adapter 0 and the height 16384 from adapter 1.
TEST(DeviceManager, LimitsAreTheLargestOverAdaptersAndTheMainGivesTexturesAndLights) {
    FakeDirect3D d3d;
    d3d.adapters.resize(2);
    d3d.adapters[0].caps.MaxTextureWidth = 8192;
    d3d.adapters[0].caps.MaxTextureHeight = 2048;
    d3d.adapters[0].caps.MaxTextureBlendStages = 4;
    d3d.adapters[0].caps.MaxSimultaneousTextures = 4;
    d3d.adapters[1].caps.MaxTextureWidth = 4096;
    d3d.adapters[1].caps.MaxTextureHeight = 16384;
    d3d.adapters[1].caps.MaxTextureBlendStages = 8;
    d3d.adapters[1].caps.MaxSimultaneousTextures = 6;
    d3d.adapters[1].caps.MaxActiveLights = 4; // below 8: software vertex processing
    auto m = Make(d3d, Settings());
    ASSERT_TRUE(m->ok());
    EXPECT_EQ(m->MaxTextureWidth(), 8192u);
    EXPECT_EQ(m->MaxTextureHeight(), 16384u);
    EXPECT_EQ(m->MaxTextureBlendStages(), 8u);
    ASSERT_EQ(m->MainDevice(), m->Devices().At(1)); // more texture units
    EXPECT_EQ(m->MaxSimultaneousTextures(), 6u);
    // The main device is the one with only 4 lights, hence software processing and -1 instead of a
    // count.
    EXPECT_EQ(m->LightLimit(), -1);
    // One creation per adapter in order makes entry 1 the second adapter. The mask leaves just the
    // two vertex processing bits, so the other flags don't matter here.
    EXPECT_EQ(d3d.creates[1].flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING),
              static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    EXPECT_FALSE(m->VendorFlag());
}

// With hardware lighting gone and FPU preservation switched off, the multithreaded flag must still
// be there: it depends on neither the caps nor this setting.
TEST(DeviceManager, CreationFlagsFollowCapsAndSettings) {
    FakeDirect3D d3d;
    d3d.adapters.resize(1);
    d3d.adapters[0].caps.DevCaps = 0; // no hardware transform and lighting
    EngineSettingsStruct_TYP s = Settings();
    s.keepFpuPrecision = 0;
    auto m = Make(d3d, s);
    ASSERT_EQ(d3d.creates.size(), 1u);
    EXPECT_EQ(d3d.creates[0].flags,
              static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED));
}

// An adapter lowers the type until it accepts one, and the next adapter starts from that result.
// For 4 with {4} and {2}, adapter 0 keeps 4, then adapter 1 refuses 4 and 3 and takes 2. Both
// devices are then created at 2, so the type has to be settled for all adapters before the first
// creation.
TEST(DeviceManager, MultisampleTypeIsLoweredUntilAcceptedAndCarriesOver) {
    struct Case {
        uint32_t asked;
        // The sample types each adapter accepts; an empty set refuses multisampling altogether.
        std::set<UINT> first, second;
        uint32_t result;
    } cases[] = {
        {4, {2}, {2}, 2},        {4, {4}, {4}, 4},
        {4, {}, {}, 0},          {4, {4}, {2}, 2}, // the second adapter lowers it for both
        {3, {1}, {1}, 0},                          // 3 -> 2 -> 0: 1 is never asked
        {0xFFFFFFFF, {}, {}, 0},                   // bounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        FakeDirect3D d3d;
        d3d.adapters.resize(2);
        d3d.adapters[0].multisample = c.first;
        d3d.adapters[1].multisample = c.second;
        EngineSettingsStruct_TYP s = Settings();
        s.multisampleType = c.asked;
        auto m = Make(d3d, s);
        ASSERT_TRUE(m->ok());
        for (const fake::CreateCall& call : d3d.creates) {
            EXPECT_EQ(call.pp.MultiSampleType, static_cast<D3DMULTISAMPLE_TYPE>(c.result));
            // Direct3D 9 doesn't combine a lockable back buffer with multisampling, so the flag
            // appears only when the type ended at 0.
            EXPECT_EQ(call.pp.Flags,
                      c.result == 0 ? static_cast<DWORD>(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) : 0u);
        }
        EXPECT_EQ(m->Devices().At(0)->MultisampleType(), c.result);
        // Type 1 is Direct3D's non-maskable mode, whose meaning depends on a quality level rather
        // than a sample count, so stepping down must jump over it.
        for (UINT checked : d3d.multisampleChecks)
            EXPECT_NE(checked, 1u);
    }
}

// The chain for one adapter is the full size, a broadcast, the full size again, the fixed smaller
// sizes and at last one pixel. It stops at the first success, and the next adapter starts over at
// its display size.
TEST(DeviceManager, CreationFallsBackThroughBroadcastSmallerSizesAndOnePixel) {
    using Sizes_ = std::vector<std::pair<UINT, UINT>>;
    const Sizes_ full = {{1600, 1200}, {1600, 1200}};
    struct Case {
        const char* name;
        // The width at which the first adapter succeeds. The value 0xFFFF is a marker instead:
        // fail the first call and accept the later ones.
        UINT acceptWidth; // 0: nothing succeeds
        // Sizes expected for the first adapter only; an empty list stands for the two full-size
        // attempts.
        Sizes_ tried;
        int broadcasts;
        bool ok;
        // What the device's parameters hold after creation, which can differ from the size
        // requested: the one-pixel device was created at 1 x 1 but reports 0 x 0.
        UINT ppWidth, ppHeight;
        // The area the device works with. After the one-pixel fallback it keeps 640 x 480, the
        // last real size tried.
        LONG areaRight, areaBottom;
        bool needsResize;
    } cases[] = {
        {"second attempt after the broadcast", 0xFFFF, {}, 1, true, 1600, 1200, 1600, 1200, false},
        {"1280 x 1024",
         1280,
         {{1600, 1200}, {1600, 1200}, {1280, 1024}},
         1,
         true,
         1280,
         1024,
         1280,
         1024,
         false},
        {"640 x 480",
         640,
         {{1600, 1200}, {1600, 1200}, {1280, 1024}, {1024, 768}, {800, 600}, {640, 480}},
         1,
         true,
         640,
         480,
         640,
         480,
         false},
        {"one pixel: 0 x 0 and needs resize",
         1,
         {{1600, 1200}, {1600, 1200}, {1280, 1024}, {1024, 768}, {800, 600}, {640, 480}, {1, 1}},
         1,
         true,
         0,
         0,
         640,
         480,
         true},
        {"nothing",
         0,
         {{1600, 1200}, {1600, 1200}, {1280, 1024}, {1024, 768}, {800, 600}, {640, 480}, {1, 1}},
         1,
         false,
         0,
         0,
         0,
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDirect3D d3d;
        d3d.adapters.resize(2);
        int calls = 0;
        d3d.createPolicy = [&](const fake::CreateCall& call) {
            ++calls;
            if (c.acceptWidth == 0xFFFF)
                return calls >= 2 ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
            // The second adapter accepts anything, so the first alone walks the fallbacks. An
            // acceptWidth of 0 matches no request, since no attempt asks for width 0.
            return call.adapter != 0 || call.pp.BackBufferWidth == c.acceptWidth ? D3D_OK
                                                                                 : D3DERR_OUTOFVIDEOMEMORY;
        };
        auto m = Make(d3d, Settings());
        EXPECT_EQ(m->ok(), c.ok);
        EXPECT_EQ(d3d.broadcasts, c.broadcasts);
        ASSERT_EQ(d3d.broadcastAt.size(), 1u);
        // The entry is the number of creation calls made when the broadcast went out.
        EXPECT_EQ(d3d.broadcastAt[0], 1u); // after the first attempt
        Sizes_ tried = Sizes(d3d);
        Sizes_ expected = c.tried.empty() ? full : c.tried;
        if (c.ok)
            expected.push_back({1600, 1200}); // the second adapter
        EXPECT_EQ(tried, expected);
        if (!c.ok) {
            EXPECT_EQ(m->code(), -2);
            EXPECT_EQ(m->Devices().Count(), 0u); // the adapter after the failing one gets none
            continue;
        }
        Device_* d = m->Devices().At(0);
        EXPECT_EQ(d->PresentParams().BackBufferWidth, c.ppWidth);
        EXPECT_EQ(d->PresentParams().BackBufferHeight, c.ppHeight);
        EXPECT_EQ(d->BackBufferArea().left, 0);
        EXPECT_EQ(d->BackBufferArea().right, c.areaRight);
        EXPECT_EQ(d->BackBufferArea().bottom, c.areaBottom);
        EXPECT_EQ(d->NeedsResize(), c.needsResize);
        EXPECT_EQ(d->DisplayWidth(), 1600u); // taken before the fallbacks
        // The main size follows the device's current area, not the display: 640 in the one-pixel
        // case although the display is 1600 wide.
        EXPECT_EQ(m->MainWidth(), c.areaRight);
    }
}

// The survey accepts 4 samples on both adapters, yet creation fails with them. Multisampling is
// then given up before any size is reduced, and for all devices, not just the failing one.
TEST(DeviceManager, MultisampledCreationFailureDropsMultisamplingWithASecondBroadcast) {
    FakeDirect3D d3d;
    d3d.adapters.resize(2);
    d3d.adapters[0].multisample = {4};
    d3d.adapters[1].multisample = {4};
    // Refuses by sample type alone, so a smaller back buffer wouldn't help.
    d3d.createPolicy = [](const fake::CreateCall& call) {
        return call.pp.MultiSampleType == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
    };
    EngineSettingsStruct_TYP s = Settings();
    s.multisampleType = 4;
    auto m = Make(d3d, s);
    ASSERT_TRUE(m->ok());
    // One broadcast follows the first failure, the other goes with dropping multisampling.
    EXPECT_EQ(d3d.broadcasts, 2);
    ASSERT_EQ(d3d.creates.size(), 4u); // 4x, 4x after the broadcast, none, then the second adapter at none
    EXPECT_EQ(d3d.creates[2].pp.BackBufferWidth, 1600u);
    EXPECT_EQ(d3d.creates[3].pp.MultiSampleType, D3DMULTISAMPLE_NONE);
    for (Device_* d : m->Devices()) {
        EXPECT_EQ(d->MultisampleType(), 0u);
        // Without multisampling the back buffer is lockable, for read-back.
        EXPECT_EQ(d->PresentParams().Flags, static_cast<DWORD>(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
    }
}

// The setting makes one pixel the first and only attempt. The area stays at the display width of
// 1600, unlike the fallback case, where it had already shrunk to 640.
TEST(DeviceManager, OnePixelSettingStartsEveryDeviceAtZeroSizeNeedingResize) {
    FakeDirect3D d3d;
    d3d.adapters.resize(2);
    EngineSettingsStruct_TYP s = Settings();
    s.onePixelBackBuffers = 1;
    auto m = Make(d3d, s);
    ASSERT_TRUE(m->ok());
    EXPECT_EQ(Sizes(d3d), (std::vector<std::pair<UINT, UINT>>{{1, 1}, {1, 1}}));
    for (Device_* d : m->Devices()) {
        EXPECT_TRUE(d->NeedsResize());
        EXPECT_EQ(d->PresentParams().BackBufferWidth, 0u);
        EXPECT_EQ(d->AreaWidth(), 1600);
    }

    // With nothing smaller left to try, one failure ends the start: a single attempt, no broadcast
    // and no retry.
    FakeDirect3D failing;
    failing.adapters.resize(1);
    failing.createPolicy = [](const fake::CreateCall&) { return D3DERR_NOTAVAILABLE; };
    auto f = Make(failing, s);
    EXPECT_EQ(f->code(), -2);
    EXPECT_EQ(failing.creates.size(), 1u);
    EXPECT_EQ(failing.broadcasts, 0);
}

// Creations 0 and 1 are the usual windowed devices, one per adapter, and the extra full-screen one
// comes last. Two adapters therefore give three calls, not four.
TEST(DeviceManager, SecondDeviceIsFullScreenOnTheFirstAdapterOnly) {
    FakeDirect3D d3d;
    d3d.adapters.resize(2);
    EngineSettingsStruct_TYP s = Settings();
    s.secondDevicePerAdapter = 1;
    auto m = Make(d3d, s);
    ASSERT_TRUE(m->ok());
    ASSERT_EQ(d3d.creates.size(), 3u);
    EXPECT_EQ(d3d.creates[2].adapter, 0u);
    EXPECT_FALSE(d3d.creates[2].pp.Windowed);
    EXPECT_EQ(d3d.creates[2].pp.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_ONE));
    EXPECT_TRUE(d3d.creates[0].pp.Windowed);
    EXPECT_EQ(m->SecondDeviceCount(), 1u);
    // The extra device must not take over as main, although it sits on the same adapter.
    EXPECT_EQ(m->MainDevice(), m->Devices().At(0));
}

// Reports over four billion adapters while one exists. The survey must cap its loop and skip
// adapters whose display mode can't be read, or this test would not finish in useful time.
TEST(DeviceManager, BogusAdapterCountIsBounded) {
    FakeDirect3D d3d;
    d3d.adapters.resize(1);
    d3d.adapterCount = 0xFFFFFFFF; // the others fail GetAdapterDisplayMode
    auto m = Make(d3d, Settings());
    EXPECT_TRUE(m->ok());
    EXPECT_EQ(m->Devices().Count(), 1u);
}

} // namespace
