#pragma once
// The engine, and GDI+ for image decoding, started once before a test program's first test and stopped after
// its last. A test program registers it once:
//   const auto* const g_env = ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);
// and its tests read EngineEnvironment::startResult (ZXStart's result, -1 before the start).

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/context/engine.h"

namespace engine_env {

class EngineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        gdiplus_ = Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr) == Gdiplus::Ok;
        EXPECT_TRUE(gdiplus_) << "GDI+ did not start";
        startResult = ZTX::ZXStart(nullptr);
    }
    void TearDown() override {
        ZTX::ZXStop();
        if (gdiplus_)
            Gdiplus::GdiplusShutdown(gdiplusToken_);
    }
    static bool Started() { return startResult == 0; }
    static inline int32_t startResult = -1;

  private:
    ULONG_PTR gdiplusToken_ = 0;
    bool gdiplus_ = false;
};

} // namespace engine_env
