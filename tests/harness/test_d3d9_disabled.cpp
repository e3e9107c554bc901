// Run with the DLL override "d3d9=": Wine then refuses to load d3d9, the path the engine reports as -1.
#include <windows.h>

#include <gtest/gtest.h>

TEST(WineOverrides, DisabledD3d9DoesNotLoad) {
    HMODULE d3d9 = LoadLibraryA("d3d9.dll");
    EXPECT_EQ(nullptr, d3d9);
    if (d3d9)
        FreeLibrary(d3d9);
}

// The override is per test: other system DLLs still load.
TEST(WineOverrides, OtherDllsStillLoad) {
    HMODULE gdi = LoadLibraryA("gdi32.dll");
    EXPECT_NE(nullptr, gdi);
    if (gdi)
        FreeLibrary(gdi);
}
