// The start-up file decoded ahead of the window's open, with its models' build steps done, is handed over
// only for that file with the bytes it decoded, and only once.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/file/mapped_file.h"
#include "tests/support/y3d_scenes/y3d_scenes.h"
#include "tests/support/y3d_writer/y3d_writer.h"
#include "viewer/startup_decode.h"

using namespace vi::y3d::test;

namespace {

std::string TempFile(const Bytes& bytes) {
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "vsd", 0, path);
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

Bytes FlagsFile(uint32_t word) {
    return Concat({Header(), Bzip2Block(Chunk(11, SpecialFlagsPayload({word}))), EndBlock()});
}

TEST(StartupDecode, HandedOverForItsFileWithItsBytesOnce) {
    const Bytes file = FlagsFile(7);
    const std::string path = TempFile(file);
    const std::string other = TempFile(FlagsFile(8));
    const std::string notObject = TempFile(Bytes(100, 'x'));
    CMappedFile mapped(path.c_str(), true);
    ASSERT_NE(mapped.GetData(), nullptr);

    vi::viewer::StartupDecode decode;
    decode.Begin(path.c_str());
    auto taken = decode.Take(path.c_str(), mapped.GetData(), mapped.GetSize());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->decoded.state.special_flags, std::vector<uint32_t>{7});
    EXPECT_EQ(decode.Take(path.c_str(), mapped.GetData(), mapped.GetSize()), nullptr); // once only

    decode.Begin(path.c_str());
    EXPECT_EQ(decode.Take(other.c_str(), mapped.GetData(), mapped.GetSize()), nullptr); // another path

    // The file changed between the decode and the open: the open reads it itself.
    decode.Begin(other.c_str());
    CMappedFile changed(path.c_str(), true);
    EXPECT_EQ(decode.Take(other.c_str(), changed.GetData(), changed.GetSize()), nullptr);

    decode.Begin(notObject.c_str());
    CMappedFile x(notObject.c_str(), true);
    EXPECT_EQ(decode.Take(notObject.c_str(), x.GetData(), x.GetSize()), nullptr);

    const std::string missing = path + ".missing";
    decode.Begin(missing.c_str());
    EXPECT_EQ(decode.Take(missing.c_str(), nullptr, 0), nullptr);

    decode.Begin(path.c_str()); // left untaken: the destructor waits for it
    mapped.Close();
    changed.Close();
    x.Close();
    DeleteFileA(other.c_str());
    DeleteFileA(notObject.c_str());
    decode.Abandon();
    DeleteFileA(path.c_str());
}

TEST(StartupDecode, HandsOverTheModelsBuildStepsWithTheDecode) {
    const float centre[3] = {0, 0, 0}, half[3] = {1, 2, 3};
    const Bytes file =
        Concat({Header(), PlainBlock(Chunk(11, SpecialFlagsPayload({1}))),
                Bzip2Block(Chunk(1, PartKind1(BoxContainer(centre, half, 0, 0.5f), {Placed(0, 0, 0, 0)}))),
                EndBlock()});
    const std::string path = TempFile(file);
    CMappedFile mapped(path.c_str(), true);
    vi::viewer::StartupDecode decode;
    decode.Begin(path.c_str());
    auto taken = decode.Take(path.c_str(), mapped.GetData(), mapped.GetSize());
    ASSERT_NE(taken, nullptr);
    ASSERT_EQ(taken->models.size(), taken->decoded.state.parts.size());
    ASSERT_EQ(taken->models.size(), 1u);
    EXPECT_NE(taken->models[0].smoothing, nullptr); // the smoothed rebuild worked out too
    mapped.Close();
    DeleteFileA(path.c_str());
}

} // namespace
