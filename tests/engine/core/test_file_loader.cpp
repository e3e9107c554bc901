// The default file loader's search on a real directory tree: search-path order, the secondary directory,
// the second pass through subdirectories, resolved names, and its -1 / -2 answers.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/core_globals.h"
#include "engine/core/file_loader.h"

using namespace ZTX;

namespace {

// Changes ASCII letters only. The loader reports resolved names in upper case while the temporary
// directory may hold lower case, so expected names go through here.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

class FileLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context = new CoreGlobals_(EngineSettingsStruct_TYP{});
        SetCurrentCoreContext(context);
        char temp[MAX_PATH];
        ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
        // The process id keeps test programs running at the same time out of each other's tree.
        base = std::string(temp) + "vi_file_loader_" + std::to_string(GetCurrentProcessId()) + "\\";
        // Parents come before children, since CreateDirectoryA makes only the last part of a path.
        // The empty name makes the base directory itself.
        for (const char* dir : {"", "A", "B", "B\\SUB", "A\\.HIDDEN", "C"})
            CreateDirectoryA((base + dir).c_str(), nullptr);
        Write("A\\FILE.X", "from a");
        Write("B\\FILE.X", "from b");
        Write("B\\SUB\\FILE.PNG", "deep");
        Write("A\\.HIDDEN\\SECRET.PNG", "hidden");
        Write("C\\S.PNG", "secondary");
        Write("A\\EMPTY.BIN", "");
    }
    void TearDown() override {
        // The current pointer is cleared before the delete so that it never points at a freed
        // context.
        SetCurrentCoreContext(nullptr);
        delete context;
        // The record owns both strings. A test that frees one by hand must set it again before it
        // ends, or it would be freed twice here; a null pointer is fine.
        std::free(record.searchPath);
        std::free(record.secondaryDir);
        for (const char* f : {"A\\FILE.X", "B\\FILE.X", "B\\SUB\\FILE.PNG", "A\\.HIDDEN\\SECRET.PNG",
                              "C\\S.PNG", "A\\EMPTY.BIN"})
            DeleteFileA((base + f).c_str());
        // The reverse order of creation: RemoveDirectoryA takes only empty directories, so files
        // and subdirectories go first.
        for (const char* dir : {"A\\.HIDDEN", "B\\SUB", "A", "B", "C", ""})
            RemoveDirectoryA((base + dir).c_str());
    }

    void Write(const std::string& relative, const std::string& text) {
        FILE* f = std::fopen((base + relative).c_str(), "wb");
        ASSERT_NE(f, nullptr) << relative;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Overwrites the record's strings without freeing them, so a test that has already set them
    // frees them before a second call. An empty argument means a null pointer, that is, no such
    // setting.
    void Settings(const std::string& searchPath, const std::string& secondary = "", uint8_t secondPass = 0) {
        record.searchPath = searchPath.empty() ? nullptr : UpperCaseCopy(searchPath.c_str());
        record.secondaryDir = secondary.empty() ? nullptr : UpperCaseCopy(secondary.c_str());
        record.secondPass = secondPass;
    }

    struct Result {
        int32_t code;
        std::string text, resolved;
    };
    Result Load(const char* name) {
        LoaderRequestStruct_TYP request{name, &record};
        void* bytes = nullptr;
        uint32_t size = 0;
        char* resolved = nullptr;
        // Starts as a value that is not null, so the check after a successful load proves that the
        // loader wrote it.
        void* cookie = reinterpret_cast<void*>(1);
        Result r{LoadFromFileSystem(&request, &bytes, &size, &resolved, &cookie), "", ""};
        if (r.code == 0) {
            // Text and name are copied here because the buffers are given back before the function
            // returns.
            r.text.assign(static_cast<const char*>(bytes), size);
            r.resolved = resolved;
            EXPECT_EQ(cookie, nullptr);
        } else {
            EXPECT_EQ(bytes, nullptr);
        }
        // Called after failures too, so the release must cope with null bytes and a null name.
        ReleaseFileData(&record, bytes, resolved, cookie, nullptr);
        return r;
    }

    std::string base;
    FileLoaderStruct_TYP record{};
    CoreGlobals_* context = nullptr; // the user path lives in the core context
};

TEST_F(FileLoaderTest, TheFirstRootOfTheSearchPathWins) {
    // One root is written without a trailing backslash and one with it. Both hold FILE.X, so the
    // text shows which root answered, and '>' in the resolved name parts the root from the rest.
    Settings(base + "A;" + base + "B\\");
    Result r = Load("file.x");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "from a");
    EXPECT_EQ(r.resolved, Upper(base + "A>FILE.X"));
}

TEST_F(FileLoaderTest, AResolvedNameIsSearchedUnderItsRootFirst) {
    // Entries with and without their trailing backslash both count as the root.
    for (const std::string& path : {base + "B;" + base + "A", base + "B\\;" + base + "A\\"}) {
        Settings(path);
        // B is listed first and has its own FILE.X, so a plain search would give "from b". The
        // root before '>' moves A to the front.
        Result r = Load((base + "A>FILE.X").c_str());
        ASSERT_EQ(r.code, 0) << path;
        EXPECT_EQ(r.text, "from a") << path;
        EXPECT_EQ(r.resolved, Upper(base + "A>FILE.X"));
        // Each round sets a new path, and Settings doesn't free the old one.
        std::free(record.searchPath);
    }
    // A root that is not listed is not tried first: the search path's own order applies.
    Settings(base + "B");
    Result r = Load((base + "A>FILE.X").c_str());
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "from b");
}

TEST_F(FileLoaderTest, SubdirectoriesAreSearchedOnlyInTheSecondPass) {
    Settings(base + "A;" + base + "B", base + "C");
    // No root has a TEX directory and C holds no FILE.PNG, so the first pass and the secondary
    // directory both miss.
    EXPECT_EQ(Load("TEX\\FILE.PNG").code, -1);
    std::free(record.searchPath);
    std::free(record.secondaryDir);
    Settings(base + "A;" + base + "B", base + "C", 1);
    // The second pass looks for the bare name below each root: TEX is dropped, A has no match, and
    // B\SUB holds FILE.PNG. The resolved name keeps the subdirectory after '>'.
    Result r = Load("TEX\\FILE.PNG");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "deep");
    EXPECT_EQ(r.resolved, Upper(base + "B>SUB\\FILE.PNG"));
    EXPECT_EQ(Load("SECRET.PNG").code, -1) << "directories beginning with '.' are never searched";
}

TEST_F(FileLoaderTest, TheBareFileNameIsTriedInTheSecondaryDirectory) {
    Settings(base + "A", base + "C");
    // The directories in the request exist nowhere. Only S.PNG is left to try in C.
    Result r = Load("models\\tex\\s.png");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "secondary");
    EXPECT_EQ(r.resolved, Upper(base + "C>S.PNG"));
}

TEST_F(FileLoaderTest, ADrivePathIsTriedAsItStandsAfterTheSearch) {
    // A texture named inside a model by a drive path, with no copy beside the model.
    const std::string full = base + "B\\FILE.X";
    // Neither a search path nor a secondary directory is set, so only the path itself can answer.
    // Its resolved name has no '>' because no root took part.
    Result r = Load(full.c_str());
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "from b");
    EXPECT_EQ(r.resolved, Upper(full));
    // The search comes first: a copy of the bare name in the secondary directory wins.
    Settings("", base + "A");
    r = Load(full.c_str());
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "from a");
    EXPECT_EQ(r.resolved, Upper(base + "A>FILE.X"));
}

TEST_F(FileLoaderTest, OnlyTheUsersOwnNetworkOrNamespacePathIsOpenedAsItStands) {
    for (const char* name : {"\\\\HOST\\SHARE\\A.X", "//HOST/SHARE/A.X", "\\\\?\\C:\\A.X", "\\\\.\\PIPE\\A"})
        EXPECT_FALSE(MayOpenAsPath(name)) << name;
    for (const char* name : {"C:\\MAPS\\WOOD.JPG", "C:WOOD.JPG", "\\MAPS\\WOOD.JPG", "MAPS\\WOOD.JPG"})
        EXPECT_TRUE(MayOpenAsPath(name)) << name;
    // Set in lower case and asked for in upper case below: the comparison takes no regard of case.
    ASSERT_EQ(SetUserFilePath("\\\\host\\share\\a.x"), 0);
    EXPECT_TRUE(MayOpenAsPath("\\\\HOST\\SHARE\\A.X"));
    // The whole path has to match. Another file on the same share stays refused.
    EXPECT_FALSE(MayOpenAsPath("\\\\HOST\\SHARE\\B.X"));
    // Null takes the permission back, so the same name is refused again.
    SetUserFilePath(nullptr);
    EXPECT_FALSE(MayOpenAsPath("\\\\HOST\\SHARE\\A.X"));
}

TEST_F(FileLoaderTest, NamesThatArePathsOrDevicesAreRefused) {
    Settings(base + "A", base + "C");
    struct Case {
        const char* name;
        int32_t code;
        const char* text;
    } cases[] = {
        {"\\\\host\\share\\NOPE.PNG", -1, ""},
        {"//host/share/NOPE.PNG", -1, ""},
        {"\\\\.\\PIPE\\X", -1, ""},
        {"CON", -1, ""},
        {"nul.png", -1, ""},
        {"TEX\\COM1.PNG", -1, ""},
        {"LPT9", -1, ""},
        // The bare file name of a path from a file is still found beside the model.
        {"Q:\\ELSEWHERE\\S.PNG", 0, "secondary"},
        {"\\\\host\\share\\S.PNG", 0, "secondary"},
        {"CONSOLE.X", -1, ""},
    };
    // The checks are not fatal and print the name, so one bad case doesn't hide the others.
    for (const Case& c : cases) {
        Result r = Load(c.name);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
    }
    // A device name counts even behind a directory and with an extension.
    EXPECT_TRUE(NamesDevice("A\\AUX.TXT"));
    EXPECT_TRUE(NamesDevice("C:\\DATA\\CONOUT$"));
    EXPECT_FALSE(NamesDevice("C:\\DATA\\CONSOLE.X"));
    // Only a single digit after COM makes a device name, and CONSOLE above shows that merely
    // beginning like one is not enough.
    EXPECT_FALSE(NamesDevice("COM10"));
}

TEST_F(FileLoaderTest, MissingFilesUnreadableFilesAndNonFileNames) {
    Settings(base + "A");
    EXPECT_EQ(Load("NOPE.X").code, -1);
    // The code tells the two failures apart: -1 when no file was found, -2 when one was found but
    // gave no data.
    EXPECT_EQ(Load("EMPTY.BIN").code, -2) << "an empty file is a read error";
    EXPECT_EQ(Load((base + "A").c_str()).code, -1) << "a directory is not a file";
    EXPECT_EQ(Load((base + "A\\").c_str()).code, -1) << "a directory is not a file";
    // Taken as a pattern, "*FILE.X" would match A\FILE.X. The answer -1 shows that wildcards in a
    // name are not expanded.
    for (const char* name : {"*", "*FILE.X", " "})
        EXPECT_EQ(Load(name).code, -1) << name;
    EXPECT_EQ(Load(nullptr).code, -1);
}

} // namespace
