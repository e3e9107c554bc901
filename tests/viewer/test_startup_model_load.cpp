// The start-up file's model load prepared ahead of the window's open is handed over only for that file, only
// when something was prepared, and only once.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/studio_writer/studio_writer.h"
#include "viewer/startup_model_load.h"

namespace sw = studio_writer;

namespace {

std::string TempFile(const sw::Bytes& bytes) {
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "vsm", 0, path);
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

sw::Bytes Triangle() {
    sw::Mesh m;
    m.name = "tri";
    m.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    m.faces = {0, 1, 2, 0};
    return sw::File({sw::MeshObject(m)});
}

TEST(StartupModelLoad, HandedOverForItsFileOnceWhenPrepared) {
    const std::string path = TempFile(Triangle());
    const std::string other = TempFile(Triangle());
    const std::string notModel = TempFile(sw::Bytes(100, 'x'));

    vi::viewer::StartupModelLoad load;
    load.Begin(path.c_str());
    ZTX::PreparedModelLoad* taken = load.Take(path.c_str());
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(taken->Ready());
    EXPECT_EQ(load.Take(path.c_str()), nullptr); // once only

    load.Begin(path.c_str());
    EXPECT_EQ(load.Take(other.c_str()), nullptr); // another path
    load.Begin(notModel.c_str());
    EXPECT_EQ(load.Take(notModel.c_str()), nullptr); // nothing to prepare
    const std::string missing = path + ".missing";
    load.Begin(missing.c_str());
    EXPECT_EQ(load.Take(missing.c_str()), nullptr);

    load.Begin(path.c_str()); // left untaken: Abandon waits for it
    load.Abandon();
    for (const std::string& f : {path, other, notModel})
        DeleteFileA(f.c_str());
}

} // namespace
