// A started engine: the default file loaders are registered and serve files through the registry, test
// loaders take their place in the asking order, and the last stop destroys items still alive.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/context/engine.h"

using namespace ZTX;

namespace {

// Number of TestPart objects alive. Nothing resets it between tests, so a part that leaks in one
// test also upsets the zero checks of later ones.
int g_parts = 0;

struct TestPart : LoadedPart_ {
    explicit TestPart(LoadedItemStruct_TYP* item) : LoadedPart_(item) {
        ++g_parts;
        // Attaching makes the part reachable from its item. That is what lets a later load of the
        // same name find it and count a reference, and lets the registry delete it at shutdown.
        AttachPartToItem(item, this);
    }
    ~TestPart() override { --g_parts; }
};

std::string TempFile(const char* name, const char* text) {
    // Binary mode keeps the byte count equal to the text length, as no line ending is translated.
    // "model bytes" therefore gives a file of exactly 11 bytes.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string path = std::string(temp) + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(text, f);
    std::fclose(f);
    return path;
}

class StartedEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        result = ZXStart(nullptr);
        if (result != 0) {
            // A failed start still counts and leaves a context behind, so it needs its own stop
            // before the test is skipped. Otherwise the next test would begin on the leftover
            // context.
            ZXStop();
            GTEST_SKIP() << "no Direct3D device here (start answered " << result << ")";
        }
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp. The failed start was already stopped there,
        // and one more stop would answer with an error.
        if (result == 0) {
            EXPECT_EQ(ZXStop(), 0);
            EXPECT_EQ(CurrentContext(), nullptr);
        }
    }
    // Answer of the start, and also the sign that a stop is still owed: 0 means TearDown must stop
    // the engine. A test that stops it by itself has to set another value.
    int32_t result = 0;
};

TEST_F(StartedEngine, RegistersTheDefaultFileLoadersOfKinds2And3) {
    AllGlobals_* context = CurrentContext();
    ASSERT_NE(StartedContext(), nullptr);
    for (int kind : {kKindModel, kKindFile3}) {
        FileLoaderStruct_TYP* record = context->FileLoaderFor(kind);
        ASSERT_NE(record->loader, nullptr) << kind;
        EXPECT_EQ(record->loader->kind, kind);
        // The user pointer is the record itself, so the load callback reaches the search path and
        // the second-pass flag of its own kind.
        EXPECT_EQ(record->loader->callbacks.user, record);
        EXPECT_EQ(record->searchPath, nullptr);
    }
    Loader_* before = context->FileLoaderFor(kKindModel)->loader;
    // The call answers 0 although a loader exists already, and the new path is dropped. A caller
    // can't tell from the answer whether its path was taken.
    EXPECT_EQ(RegisterModelFileLoader("C:\\ELSEWHERE", 1), 0);
    EXPECT_EQ(context->FileLoaderFor(kKindModel)->loader, before) << "already registered: nothing changes";
    EXPECT_EQ(context->FileLoaderFor(kKindModel)->searchPath, nullptr);
}

TEST_F(StartedEngine, AModelLoaderRegisteredAgainKeepsItsSearchPath) {
    FileLoaderStruct_TYP* record = CurrentContext()->FileLoaderFor(kKindModel);
    // Unregistering has to come first, because registering over an existing loader leaves the old
    // path in place.
    ASSERT_EQ(UnregisterModelFileLoader(), 0);
    EXPECT_EQ(record->loader, nullptr);
    ASSERT_EQ(RegisterModelFileLoader("c:\\models;d:\\more", 1), 0);
    ASSERT_NE(record->loader, nullptr);
    EXPECT_STREQ(record->searchPath, "C:\\MODELS;D:\\MORE");
    EXPECT_EQ(record->secondPass, 1);
    EXPECT_EQ(CurrentContext()->loaders.loaders.back(), record->loader) << "appended after other loaders";
}

TEST_F(StartedEngine, ModelFilesAreLoadedByPathAndSharedUntilShutdown) {
    const std::string path = TempFile("vi_engine_start_model.bin", "model bytes");
    ASSERT_EQ(SetUserFilePath(path.c_str()), 0); // an absolute path is opened only as the user's own
    AllLoaders_& loaders = CurrentContext()->loaders;
    LoadedItemStruct_TYP* item = nullptr;
    ASSERT_EQ(loaders.FindOrLoadSharedItem(kKindModel, path.c_str(), &item), 0);
    ASSERT_EQ(item->size, 11u);
    EXPECT_EQ(std::memcmp(item->rawBytes, "model bytes", 11), 0);
    // The raw bytes are compared before this line because attaching a part may give them back to
    // the loader.
    TestPart* part = new TestPart(item);
    LoadedItemStruct_TYP* again = nullptr;
    ASSERT_EQ(loaders.FindOrLoadSharedItem(kKindModel, path.c_str(), &again), 0);
    EXPECT_EQ(again, item);
    // One reference comes from building the part and one from the second find, which answered from
    // the registry by name.
    EXPECT_EQ(part->RefCount(), 2);
    EXPECT_EQ(loaders.FindOrLoadSharedItem(kKindModel, "Z:\\no\\such\\file.x", &again), -1);
    DeleteFileA(path.c_str());
    // The part is still held when the engine stops: shutdown deletes it with its item.
    ZXStop();
    // Any value but 0 keeps TearDown from stopping an engine that is already stopped.
    result = -99;
    EXPECT_EQ(g_parts, 0);
}

TEST_F(StartedEngine, APrependedTestLoaderAnswersBeforeTheFileLoader) {
    struct Memory {
        static int32_t Load(const LoaderRequestStruct_TYP* request, void** bytes, uint32_t* size, char**,
                            void**) {
            // This answer passes the request on to the next loader, so the default file loader
            // still serves all other model names.
            if (std::strcmp(request->name, "virtual.x") != 0)
                return kLoaderNotMine;
            *bytes = const_cast<char*>("abc");
            *size = 3;
            return kLoaderDelivered;
        }
        // Nothing is freed here: the bytes delivered are a string literal, and neither a name nor
        // a cookie is handed out.
        static void Release(void*, void*, char*, void*, LoadedPart_*) {}
    };
    LoaderCallbacksStruct_TYP callbacks{Memory::Load, Memory::Release, nullptr, nullptr, nullptr, nullptr};
    Loader_* handle = nullptr;
    ASSERT_EQ(RegisterLoader(kKindModel, &callbacks, true, &handle), 0);
    EXPECT_EQ(CurrentContext()->loaders.loaders.front(), handle);
    LoadedItemStruct_TYP* item = nullptr;
    ASSERT_EQ(CurrentContext()->loaders.FindOrLoadSharedItem(kKindModel, "virtual.x", &item), 0);
    EXPECT_EQ(item->loader, handle);
    LoadedPart_* part = new TestPart(item);
    // The last release of a shared part only moves it to the release cache, so the part is still
    // alive here. Unregistering its loader below is what destroys it.
    EXPECT_EQ(ReleaseLoadedPart(&part), 0);
    EXPECT_EQ(UnregisterLoader(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(g_parts, 0) << "its cached part went with it";
}

TEST_F(StartedEngine, TheEngineLockMayBeEnteredAgain) {
    EngineLockGuard outer;
    EngineLockGuard inner;
    // The same thread now holds the lock three times. The explicit leave pays for this entry, and
    // the two guards undo theirs at the end of the scope.
    EXPECT_TRUE(TryEnterCriticalSection(EngineLock()));
    LeaveCriticalSection(EngineLock());
}

} // namespace
