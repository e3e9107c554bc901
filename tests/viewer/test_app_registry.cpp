// The viewer's registry writes, against scratch keys standing in for HKEY_CLASSES_ROOT and
// HKEY_CURRENT_USER (the process's predefined keys are redirected for the test).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "viewer/app_registry.h"

namespace {

using vi::viewer::PlacementRect;

// Each test gets two scratch keys under the user's hive, and SetUp points the process's
// HKEY_CLASSES_ROOT and HKEY_CURRENT_USER at them. The viewer's functions then run unchanged, and
// the tests read back the raw type and bytes through Value, comparing them with what Sz and Dword
// build. The overrides hold for the whole process, so TearDown has to lift them before it can
// delete the scratch tree.
class Registry : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps two runs at the same time out of each other's keys.
        scratch_ = "Software\\vi-divedi-tests\\registry-" + std::to_string(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (scratch_ + "\\cr").c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &cr_, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (scratch_ + "\\cu").c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &cu_, nullptr),
                  ERROR_SUCCESS);
        // Both keys are already open here. Once HKEY_CURRENT_USER is redirected, the scratch path
        // would be looked up inside cu_ instead of in the real hive.
        ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, cr_), ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, cu_), ERROR_SUCCESS);
    }
    void TearDown() override {
        // A null key ends the override. This comes before the delete below because scratch_ is
        // relative to the real HKEY_CURRENT_USER.
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(cr_);
        RegCloseKey(cu_);
        RegDeleteTreeA(HKEY_CURRENT_USER, scratch_.c_str());
    }

    // The value's type and bytes, or type REG_NONE when it is missing.
    static std::pair<DWORD, std::string> Value(HKEY root, const char* key, const char* name) {
        HKEY k;
        if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
            return {REG_NONE, "<no key>"};
        char data[1024];
        DWORD type = REG_NONE, size = sizeof(data);
        // On success size becomes the number of bytes stored, so a string comes back with its
        // terminator if one was written. A value over 1024 bytes makes the call fail and reads as
        // missing.
        LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(k);
        if (rc != ERROR_SUCCESS)
            return {REG_NONE, "<no value>"};
        return {type, std::string(data, size)};
    }
    // The terminator is part of the comparison, so a string stored without it does not match.
    static std::pair<DWORD, std::string> Sz(const std::string& s) { return {REG_SZ, s + '\0'}; }
    static std::pair<DWORD, std::string> Dword(DWORD v) {
        return {REG_DWORD, std::string(reinterpret_cast<const char*>(&v), 4)};
    }
    static bool KeyExists(HKEY root, const char* key) {
        HKEY k;
        if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }

    std::string scratch_;
    HKEY cr_ = nullptr, cu_ = nullptr;
};

TEST_F(Registry, AssociationWrittenWithTheExactKeys) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    vi::viewer::RegisterFileAssociation();
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".dexalo", nullptr), Sz("dexalo_file"));
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "dexalo_file", nullptr), Sz("Korva 3D-Objekt"));
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "dexalo_file", "BrowserFlags"), Dword(8));
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "dexalo_file", "EditFlags"), Dword(0));
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "dexalo_file\\DefaultIcon", nullptr), Sz(exe));
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "dexalo_file\\shell\\Open\\command", nullptr),
              Sz(std::string("\"") + exe + "\" \"%1\""));
    // Creating the command key also creates the keys above it, but they get no default value. Only
    // the type is compared, so the text returned for a missing value does not matter.
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "dexalo_file\\shell", nullptr).first, static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "dexalo_file\\shell\\Open", nullptr).first,
              static_cast<DWORD>(REG_NONE));
    // The redirection held: the real classes root did not get the test program's command.
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    EXPECT_NE(Value(HKEY_CLASSES_ROOT, "dexalo_file\\DefaultIcon", nullptr), Sz(exe));
}

TEST_F(Registry, ExistingClassKeyIsLeftAsItIs) {
    vi::viewer::RegisterFileAssociation();
    ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, ".dexalo"), ERROR_SUCCESS);
    // The result is ignored because the key may already have gone with its tree.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ".dexalo");
    vi::viewer::RegisterFileAssociation();
    // Only .dexalo was removed. With dexalo_file still present, the second registration writes
    // nothing back.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".dexalo"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "dexalo_file\\shell\\Open\\command"));
}

TEST_F(Registry, PlacementRoundTripAndDefaults) {
    PlacementRect r{1, 2, 301, 227};
    EXPECT_FALSE(vi::viewer::LoadWindowPlacement(r)); // no key
    // A failed load leaves the caller's rectangle untouched.
    EXPECT_EQ(r, (PlacementRect{1, 2, 301, 227}));

    vi::viewer::SaveWindowPlacement(PlacementRect{50, 100, 690, 580});
    const std::string key = vi::viewer::kSettingsKey;
    // The top goes in the high word and the left in the low word: 100 and 50 give 0x00640032.
    EXPECT_EQ(Value(HKEY_CURRENT_USER, key.c_str(), "Position"), Dword(100u << 16 | 50));
    // Size holds the height above the width: 580 - 100 = 480 and 690 - 50 = 640.
    EXPECT_EQ(Value(HKEY_CURRENT_USER, key.c_str(), "Size"), Dword(480u << 16 | 640));

    PlacementRect back;
    EXPECT_TRUE(vi::viewer::LoadWindowPlacement(back));
    EXPECT_EQ(back, (PlacementRect{50, 100, 690, 580}));

    // Clamped against the real screen: a left beyond it comes back as 0, a tiny size as 300 x 225.
    HDC dc = GetDC(nullptr);
    int screenW = GetDeviceCaps(dc, HORZRES);
    ReleaseDC(nullptr, dc);
    ASSERT_GT(screenW, 0);
    // This rectangle is 100 wide and 200 high. Raised to 300 x 225 at left 0 and top 20, it ends
    // at right 300 and bottom 245.
    vi::viewer::SaveWindowPlacement(PlacementRect{screenW + 10, 20, screenW + 110, 220});
    EXPECT_TRUE(vi::viewer::LoadWindowPlacement(back));
    EXPECT_EQ(back, (PlacementRect{0, 20, 300, 245}));
}

TEST_F(Registry, ValueOfTheWrongTypeIsIgnored) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, vi::viewer::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The three bytes are the two digits and the terminator.
    RegSetValueExA(k, "Position", 0, REG_SZ, reinterpret_cast<const BYTE*>("12"), 3);
    RegCloseKey(k);
    PlacementRect r;
    EXPECT_FALSE(vi::viewer::LoadWindowPlacement(r));
    EXPECT_EQ(r, PlacementRect{});
}

} // namespace
