// Without d3d9.dll (disabled for this test) the device manager reports -1 and still stops cleanly.
#include <gtest/gtest.h>

#include <windows.h>

#include "engine/context/engine.h"
#include "engine/render/device/all_devices.h"

using namespace ZTX;

namespace {

// Runs the manager and the engine where Direct3D can't be loaded, checking that the worker thread,
// which is started even then, has ended once the manager is destroyed.
TEST(NoDirect3D, ManagerReportsMissingRuntime) {
    ASSERT_EQ(LoadLibraryA("d3d9.dll"), nullptr) << "d3d9 is expected to be disabled for this test";
    HANDLE thread = NULL;
    {
        AllDevices_ m(nullptr);
        EXPECT_EQ(m.code(), -1);
        EXPECT_FALSE(m.ok());
        EXPECT_EQ(m.MainDevice(), nullptr);
        EXPECT_EQ(m.Devices().Count(), 0u);
        EXPECT_EQ(m.Direct3D(), nullptr);
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), m.Devices().ThreadHandle(), GetCurrentProcess(),
                                    &thread, 0, FALSE, DUPLICATE_SAME_ACCESS));
    }
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
}

// A start that failed with -1 still leaves something to stop, so the first stop succeeds and only
// the second, with nothing left, returns E_FAIL.
TEST(NoDirect3D, EngineStartReturnsMinusOneAndStops) {
    EXPECT_EQ(ZXStart(nullptr), -1);
    EXPECT_EQ(ZXStop(), 0);
    EXPECT_EQ(ZXStop(), static_cast<int32_t>(E_FAIL));
}

} // namespace
