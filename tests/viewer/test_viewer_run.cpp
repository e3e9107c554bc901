// Whole runs of the viewer executable, driven from here: the child is started, its windows are found
// and answered, and its exit code, registry values and files are checked. Every wait has a timeout and a
// child still running at the end of a test is terminated, so no modal box is ever left hanging.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/support/wine_kit/wine_path.h"

namespace {

constexpr DWORD kStartTimeoutMs = 90000;
constexpr DWORD kExitTimeoutMs = 60000;
const char* const kSettingsKey = "Software\\Korva Software GmbH\\vi-Divedi";

std::string ViewerExe() {
    const char* unixPath = std::getenv("VI_VIEWER_EXE");
    if (!unixPath)
        return {};
    return wine_kit::WinePath(unixPath);
}

class Child {
  public:
    ~Child() {
        if (pi_.hProcess) {
            if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(pi_.hProcess, 99);
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
        }
    }
    bool Start(const std::string& exe, const std::string& args) {
        std::string cmd = "\"" + exe + "\" " + args;
        STARTUPINFOA si{};
        si.cb = sizeof(si);
        return CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                              &pi_);
    }
    DWORD pid() const { return pi_.dwProcessId; }
    // Waits until the child's message loop waits for input (its start-up is done).
    void WaitIdle() {
        WaitForInputIdle(pi_.hProcess, 10000);
        Sleep(100);
    }
    bool Running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code, or STILL_ACTIVE after the timeout.
    DWORD WaitExit(DWORD ms = kExitTimeoutMs) {
        if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0)
            return STILL_ACTIVE;
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }

  private:
    PROCESS_INFORMATION pi_{};
};

std::string ClassOf(HWND w) {
    char name[256] = {};
    GetClassNameA(w, name, sizeof(name));
    return name;
}

std::wstring TextOf(HWND w) {
    wchar_t text[1024] = {};
    GetWindowTextW(w, text, 1024);
    return text;
}

std::vector<HWND> VisibleWindowsOf(DWORD pid) {
    struct Ctx {
        DWORD pid;
        std::vector<HWND> found;
    } ctx{pid, {}};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == c->pid && IsWindowVisible(w))
                c->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

// The first visible window of the child whose class starts with prefix; null after the timeout or when
// the child ended.
HWND WaitForWindow(Child& child, const std::string& classPrefix, DWORD timeoutMs = kStartTimeoutMs) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs && child.Running()) {
        for (HWND w : VisibleWindowsOf(child.pid()))
            if (ClassOf(w).rfind(classPrefix, 0) == 0)
                return w;
        Sleep(50);
    }
    return nullptr;
}

std::wstring MessageBoxText(HWND box) {
    std::wstring longest;
    EnumChildWindows(
        box,
        [](HWND w, LPARAM p) -> BOOL {
            auto* best = reinterpret_cast<std::wstring*>(p);
            if (_stricmp(ClassOf(w).c_str(), "Static") == 0) {
                std::wstring t = TextOf(w);
                if (t.size() > best->size())
                    *best = t;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&longest));
    return longest;
}

void DeleteSettings() {
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
}

bool ReadSetting(const char* name, DWORD& value) {
    DWORD size = sizeof(value);
    return RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
           ERROR_SUCCESS;
}

void WriteSetting(const char* name, DWORD value) {
    HKEY k;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
        ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(k);
}

RECT WindowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// Starts the viewer, waits for its window, lets act change it, closes it and expects exit code 1.
// Returns the window rectangle seen right after start.
RECT RunAndClose(const std::string& exe, const std::string& args, void (*act)(HWND) = nullptr) {
    Child child;
    EXPECT_TRUE(child.Start(exe, args));
    HWND w = WaitForWindow(child, "Afx:");
    EXPECT_NE(w, nullptr) << "no viewer window";
    if (!w)
        return {};
    EXPECT_EQ(TextOf(w), L"vi-Divedi");
    child.WaitIdle();
    for (HWND other : VisibleWindowsOf(child.pid()))
        EXPECT_EQ(ClassOf(other).rfind("Afx:", 0), 0u) << "unexpected window " << ClassOf(other);
    RECT first = WindowRect(w);
    if (act)
        act(w);
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(child.WaitExit(), 1u);
    return first;
}

void ExpectDirectXQuestionAndAnswerNo() {
    std::string exe = ViewerExe();
    ASSERT_FALSE(exe.empty());
    Child child;
    ASSERT_TRUE(child.Start(exe, "Z:\\no\\such\\model.dexalo"));
    HWND box = WaitForWindow(child, "#32770");
    ASSERT_NE(box, nullptr) << "no question box";
    EXPECT_EQ(TextOf(box), L"vi-Divedi");
    EXPECT_EQ(MessageBoxText(box),
              L"Einige für die Ausführung diese Viewers benötigte DirectX Komponenten fehlen "
              L"auf Ihrem System.\r\nMöchten Sie diese jetzt installieren?");
    EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
    HWND no = GetDlgItem(box, IDNO);
    ASSERT_NE(no, nullptr);
    for (HWND w : VisibleWindowsOf(child.pid()))
        EXPECT_EQ(ClassOf(w), "#32770") << "a window besides the question";
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(no));
    // After "Nein" no window follows; the process ends with code 1.
    DWORD start = GetTickCount();
    while (child.Running() && GetTickCount() - start < kExitTimeoutMs) {
        for (HWND w : VisibleWindowsOf(child.pid()))
            EXPECT_EQ(ClassOf(w), "#32770") << "a window after the question";
        Sleep(50);
    }
    EXPECT_EQ(child.WaitExit(0), 1u);
}

// Run with Direct3D or D3DX switched off (by the test's DLL overrides, which the child inherits).
TEST(ViewerRun, DirectXMissingAsksAndShowsNoWindow) {
    ExpectDirectXQuestionAndAnswerNo();
}

TEST(ViewerRun, PlacementIsStoredOnlyAfterAResizeAndRestored) {
    std::string exe = ViewerExe();
    ASSERT_FALSE(exe.empty());
    DeleteSettings();

    // No stored placement: 300 x 225, centred; moving it stores nothing.
    RECT first = RunAndClose(exe, "", [](HWND w) {
        SetWindowPos(w, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Sleep(200);
    });
    EXPECT_EQ(first.right - first.left, 300);
    EXPECT_EQ(first.bottom - first.top, 225);
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_NEAR((first.left + first.right) / 2, (area.left + area.right) / 2, 1);
    DWORD value = 0;
    EXPECT_FALSE(ReadSetting("Position", value));
    EXPECT_FALSE(ReadSetting("Size", value));

    // A resize is stored at the end.
    RunAndClose(exe, "", [](HWND w) {
        SetWindowPos(w, nullptr, 70, 60, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
        Sleep(200);
    });
    ASSERT_TRUE(ReadSetting("Position", value));
    EXPECT_EQ(value, 60u << 16 | 70);
    ASSERT_TRUE(ReadSetting("Size", value));
    EXPECT_EQ(value, 480u << 16 | 640);

    // Closed while minimised: the size before minimising is kept, not the icon's rectangle.
    RunAndClose(exe, "", [](HWND w) {
        SetWindowPos(w, nullptr, 70, 60, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(w, SW_MINIMIZE);
        Sleep(200);
    });
    ASSERT_TRUE(ReadSetting("Size", value));
    EXPECT_EQ(value, 480u << 16 | 640);

    // The next start comes back there, and a start without changes stores nothing new.
    first = RunAndClose(exe, "");
    EXPECT_EQ(first.left, 70);
    EXPECT_EQ(first.top, 60);
    EXPECT_EQ(first.right - first.left, 640);
    EXPECT_EQ(first.bottom - first.top, 480);

    // A stored size below the minimum comes back as 300 x 225.
    WriteSetting("Size", 200u << 16 | 100);
    first = RunAndClose(exe, "");
    EXPECT_EQ(first.left, 70);
    EXPECT_EQ(first.right - first.left, 300);
    EXPECT_EQ(first.bottom - first.top, 225);
    ASSERT_TRUE(ReadSetting("Size", value));
    EXPECT_EQ(value, 200u << 16 | 100); // unchanged: the window was not resized
}

// In this build tree's prefix only this executable registers the association, so it names this file.
TEST(ViewerRun, RegistersTheAssociationForItself) {
    std::string exe = ViewerExe();
    ASSERT_FALSE(exe.empty());
    RunAndClose(exe, "");
    char command[1024] = {};
    DWORD size = sizeof(command);
    ASSERT_EQ(RegGetValueA(HKEY_CLASSES_ROOT, "dexalo_file\\shell\\Open\\command", nullptr, RRF_RT_REG_SZ,
                           nullptr, command, &size),
              ERROR_SUCCESS);
    std::string expected = "\"" + exe + "\" \"%1\"";
    EXPECT_EQ(_stricmp(command, expected.c_str()), 0) << command;
    char type[256] = {};
    size = sizeof(type);
    ASSERT_EQ(RegGetValueA(HKEY_CLASSES_ROOT, ".dexalo", nullptr, RRF_RT_REG_SZ, nullptr, type, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(type, "dexalo_file");
}

std::vector<uint8_t> ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string TempDir() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return dir;
}

std::set<std::string> TempCopies(const std::string& dir = TempDir()) {
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "dexalo_tmpobj*.dexalo").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(dir + fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// A temporary folder of the test's own for the children it starts (TMP and TEMP are inherited), so that
// viewers of other tests running at the same time cannot add to or take from what it sees.
class PrivateTemp {
  public:
    PrivateTemp() : dir_(TempDir() + "vi_run_" + std::to_string(GetCurrentProcessId()) + "\\") {
        CreateDirectoryA(dir_.c_str(), nullptr);
        for (const char* name : {"TMP", "TEMP"}) {
            char old[MAX_PATH] = {};
            saved_.push_back(GetEnvironmentVariableA(name, old, MAX_PATH) ? old : "");
            SetEnvironmentVariableA(name, dir_.c_str());
        }
    }
    ~PrivateTemp() {
        const char* names[] = {"TMP", "TEMP"};
        for (size_t i = 0; i < saved_.size(); ++i)
            SetEnvironmentVariableA(names[i], saved_[i].empty() ? nullptr : saved_[i].c_str());
        RemoveDirectoryA(dir_.c_str());
    }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
    std::vector<std::string> saved_;
};

std::string SourceFile(const char* relative) {
    const char* root = std::getenv("VI_SOURCE_DIR");
    return wine_kit::WinePath(std::string(root ? root : ".") + "/" + relative);
}

// A copy of the viewer with object appended as its embedded object.
std::string WriteSelfContained(const std::string& exe, const std::vector<uint8_t>& object, const char* tag) {
    std::vector<uint8_t> image = ReadAll(exe);
    EXPECT_GT(image.size(), 1000u);
    uint32_t fields[3] = {static_cast<uint32_t>(image.size()), static_cast<uint32_t>(object.size()),
                          0x6B765631};
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + tag + std::to_string(GetCurrentProcessId()) + ".exe";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), image.size());
    out.write(reinterpret_cast<const char*>(object.data()), object.size());
    out.write(reinterpret_cast<const char*>(fields), sizeof(fields));
    return path;
}

TEST(ViewerRun, SelfContainedCopyLivesAsLongAsTheViewer) {
    std::string exe = ViewerExe();
    ASSERT_FALSE(exe.empty());
    const std::vector<uint8_t> object = ReadAll(SourceFile("samples/sample.dexalo"));
    ASSERT_GT(object.size(), 100u);
    std::string selfContained = WriteSelfContained(exe, object, "vi_selfcontained_");
    // Without an association, a self-contained viewer still registers none for itself.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "dexalo_file");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "dexalo_file");
    std::set<std::string> before = TempCopies();
    Child child;
    ASSERT_TRUE(child.Start(selfContained, "Z:\\other\\file.dexalo"));
    ASSERT_NE(WaitForWindow(child, "Afx:"), nullptr);
    child.WaitIdle();
    Sleep(500);
    EXPECT_TRUE(child.Running()) << "the embedded sample did not open";
    std::string copy;
    for (const std::string& name : TempCopies())
        if (!before.count(name) && ReadAll(name) == object)
            copy = name;
    EXPECT_FALSE(copy.empty()) << "no temporary copy of the embedded object";
    for (HWND w : VisibleWindowsOf(child.pid()))
        PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(child.WaitExit(), 1u);
    if (!copy.empty()) {
        EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES) << "copy left behind";
    }
    char command[1024] = {};
    DWORD size = sizeof(command);
    if (RegGetValueA(HKEY_CLASSES_ROOT, "dexalo_file\\shell\\Open\\command", nullptr, RRF_RT_REG_SZ, nullptr,
                     command, &size) == ERROR_SUCCESS) { // another viewer of this run may have written it
        EXPECT_EQ(std::string(command).find("vi_selfcontained_"), std::string::npos) << command;
    }
    DeleteFileA(selfContained.c_str());
}

// An embedded object that cannot be read ends the viewer on its first timer tick, cleanly and without
// leaving its temporary copy behind.
TEST(ViewerRun, UnreadableStartUpFileEndsTheViewer) {
    std::string exe = ViewerExe();
    ASSERT_FALSE(exe.empty());
    std::vector<uint8_t> object(777);
    for (size_t i = 0; i < object.size(); ++i)
        object[i] = static_cast<uint8_t>(GetCurrentProcessId() + i * 13);
    std::string selfContained = WriteSelfContained(exe, object, "vi_broken_");
    {
        PrivateTemp temp;
        Child child;
        ASSERT_TRUE(child.Start(selfContained, ""));
        EXPECT_EQ(child.WaitExit(), 1u);
        EXPECT_TRUE(TempCopies(temp.dir()).empty()) << "a temporary copy was left behind";
    }
    // A start-up path that does not exist ends it the same way.
    Child missing;
    ASSERT_TRUE(missing.Start(exe, "Z:\\no\\such\\model.dexalo"));
    EXPECT_EQ(missing.WaitExit(), 1u);
    DeleteFileA(selfContained.c_str());
}

// The export table of the executable names zlib's decompression interface and nothing else of C linkage.
TEST(ViewerRun, ExportsZlibDecompressionByName) {
    std::string exe = ViewerExe();
    ASSERT_FALSE(exe.empty());
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
    auto* base = reinterpret_cast<const uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> exported;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        exported.insert(reinterpret_cast<const char*>(base + names[i]));

    const std::set<std::string> zlib = {"zlibVersion",
                                        "zError",
                                        "inflateInit_",
                                        "inflateInit2_",
                                        "inflate",
                                        "inflateEnd",
                                        "inflateReset",
                                        "inflateReset2",
                                        "inflateResetKeep",
                                        "inflateSetDictionary",
                                        "inflateGetDictionary",
                                        "inflateSync",
                                        "inflateSyncPoint",
                                        "inflateCopy",
                                        "inflatePrime",
                                        "inflateMark",
                                        "inflateGetHeader",
                                        "inflateBackInit_",
                                        "inflateBack",
                                        "inflateBackEnd",
                                        "inflateUndermine",
                                        "inflateValidate",
                                        "inflateCodesUsed",
                                        "adler32",
                                        "adler32_z",
                                        "adler32_combine",
                                        "crc32",
                                        "crc32_z",
                                        "crc32_combine",
                                        "get_crc_table"};
    for (const std::string& name : zlib) {
        EXPECT_TRUE(exported.count(name)) << name;
        EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << name;
    }
    for (const std::string& name : exported)
        if (name.rfind("_Z", 0) != 0) { // C++ class interfaces are exported with mangled names
            EXPECT_TRUE(zlib.count(name)) << "unexpected export " << name;
        }

    // Functions that need no imports can be called even from an unresolved image.
    auto version =
        reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "zlibVersion")));
    auto crc = reinterpret_cast<unsigned long (*)(unsigned long, const unsigned char*, unsigned)>(
        reinterpret_cast<void*>(GetProcAddress(module, "crc32")));
    ASSERT_TRUE(version && crc);
    EXPECT_STREQ(version(), ZLIB_VERSION);
    EXPECT_EQ(crc(0, reinterpret_cast<const unsigned char*>("123456789"), 9), 0xCBF43926ul);
    FreeLibrary(module);
}

} // namespace
