// An outside program's use of the reader exported by vi-divedi.exe: it links the executable's import
// library, so the reader's code runs in the executable's image (which the program relocates and whose
// imports it binds first, as the loader does that for DLLs only). The engine is not started here, so the
// hand-out has no models: objects stay null, lights (which need no device) and flags come through.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/y3d_codec.h"
#include "engine/scene/light/light.h"
#include "platform/module/module_imports.h"
#include "tests/support/y3d_writer/y3d_writer.h"

using namespace vi::y3d::test;

namespace {

bool InModule(HMODULE module, const void* address) {
    HMODULE found = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCSTR>(address), &found) &&
           found == module;
}

class BoundExecutable : public ::testing::Environment {
  public:
    void SetUp() override {
        HMODULE exe = GetModuleHandleA("vi-divedi.exe");
        ASSERT_NE(exe, nullptr) << "the executable is not mapped as the client's dependency";
        ASSERT_TRUE(vi::platform::PrepareLoadedExecutable(exe));
    }
};
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new BoundExecutable);

} // namespace

TEST(CodecClient, ReadsAFileThroughTheExportedReader) {
    HMODULE exe = GetModuleHandleA("vi-divedi.exe");

    HeaderOptions options;
    options.word_a = 0x1234;
    options.word_b = 0x5678;
    options.option_word = 1;
    LightRecipe sun;
    LightRecipe point;
    point.type = 1;
    const Bytes file =
        Concat({Header(options),
                PlainBlock(Chunks({
                    Chunk(9, LightSetPayload({{0, LightChunk(point), std::nullopt}})),
                    Chunk(9, LightSetPayload(
                                 {{0, LightChunk(sun), std::nullopt}, {1, LightChunk(point), std::nullopt}})),
                    Chunk(1, PartKind1(Bytes(16, 0), {Placed(0, 0, 0, 0), Placed(2, 1, 0, 0)})),
                    Chunk(8, PartKind8({}, {Placed(1, 0, 0, 0, 0, 1)}, 76)),
                    Chunk(11, SpecialFlagsPayload({0, 1, 0x3F})),
                })),
                EndBlock()});
    GUID format;
    std::memcpy(&format, kViewerFormatA.data(), sizeof format);
    const GUID* accepted[] = {&format, nullptr};

    CY3DReadCodec* reader = new CY3DReadCodec(nullptr);
    // The object's virtual table lies in the executable: the constructor ran there.
    EXPECT_TRUE(InModule(exe, *reinterpret_cast<void**>(reader)));

    unsigned long a = 0, b = 0, opt = 0;
    GUID second{};
    ASSERT_TRUE(reader->IsReadable(file.data(), ULONG(file.size()), &a, &b, &second, &opt, accepted));
    EXPECT_EQ(a, 0x1234u);
    EXPECT_EQ(b, 0x5678u);
    EXPECT_EQ(opt, 1u);
    ASSERT_TRUE(reader->Read(file.data(), ULONG(file.size()), &a, &b, accepted));

    std::vector<ZTX::Object_*> objects;
    ASSERT_TRUE(reader->GetObjects(objects, false));
    EXPECT_EQ(objects.size(), 3u);
    for (ZTX::Object_* o : objects)
        EXPECT_EQ(o, nullptr);
    EXPECT_FALSE(reader->HasChunks());

    std::vector<ZTX::Light_*> lights;
    ASSERT_TRUE(reader->GetLights(lights));
    ASSERT_EQ(lights.size(), 2u); // the second set: the first is named by the kind 8 instance
    EXPECT_EQ(lights[0]->desc.light.Type, 3u);
    EXPECT_EQ(lights[1]->desc.light.Type, 1u);

    unsigned long count = 0;
    const unsigned long* flags = reader->GetKORVASpecialFlags(&count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(flags[2], 0x3Fu);

    delete reader; // the exported virtual destructor; the handed-out lights keep the caller's reference
    EXPECT_EQ(lights[0]->refCount, 1);
}

TEST(CodecClient, CompanionClassesConstructCopyAndDestroy) {
    CY3DPreviewCodec preview;
    EXPECT_EQ(preview.GetPreview(), nullptr);
    CY3DPreviewCodec copy(preview);
    copy = preview;
    CY3DStatisticsCodec stats(nullptr);
    CY3DStatisticsCodec statsCopy(stats);
    statsCopy = stats;
    CY3DWriteCodec writer(nullptr);
    CY3DWriteCodec writerCopy(writer);
    writerCopy = writer;
    CY3DCodec base;
    CY3DCodec baseCopy(base);
    baseCopy = base;
}
