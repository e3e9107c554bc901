// Copying the object appended to an executable into a new temporary file.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "viewer/embedded_object.h"
#include "viewer/embedded_trailer.h"

namespace {

// The tests build imitation executables in the temporary directory, run the extraction on them and
// compare the copies byte for byte with the object that went in. SelfContained lays out the bytes,
// WriteFixture puts them on disk and ReadAll fetches a copy back. Fixtures are not removed
// automatically, so a test that writes one also deletes it.
std::string TempDir() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return dir;
}

std::string WriteFixture(const char* tag, const std::vector<uint8_t>& bytes) {
    // The name depends on the tag and the process id, so reusing a tag within one run overwrites
    // the earlier fixture.
    std::string name = TempDir() + "vi_embed_" + tag + "_" + std::to_string(GetCurrentProcessId()) + ".exe";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its name is returned.
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return name;
}

std::vector<uint8_t> ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void PutU32(std::vector<uint8_t>& f, uint32_t v) {
    // Least significant byte first: 5000, or 0x1388, is written as 88 13 00 00.
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A program body, the object, and the trailer naming it.
std::vector<uint8_t> SelfContained(const std::vector<uint8_t>& object, uint32_t magic) {
    std::vector<uint8_t> f(5000, 'P');
    // Taken before the object is appended, so it is the object's start, 5000.
    uint32_t offset = static_cast<uint32_t>(f.size());
    f.reserve(f.size() + object.size() + 12);
    for (uint8_t b : object)
        f.push_back(b);
    PutU32(f, offset);
    PutU32(f, static_cast<uint32_t>(object.size()));
    PutU32(f, magic);
    return f;
}

TEST(EmbeddedObject, ValidTrailerCopiesTheObjectToANewFileEachTime) {
    std::vector<uint8_t> object(0x80000 + 123); // more than one copy chunk
    // As 31 is odd, each run of 256 bytes holds every byte value, including zero.
    for (size_t i = 0; i < object.size(); ++i)
        object[i] = static_cast<uint8_t>(i * 31 + 7);
    std::string exe = WriteFixture("valid", SelfContained(object, vi::viewer::kEmbeddedTrailerMagic));
    EXPECT_TRUE(vi::viewer::HasEmbeddedObject(exe.c_str()));

    CString first, second;
    ASSERT_TRUE(vi::viewer::ExtractEmbeddedObject(exe.c_str(), first));
    ASSERT_TRUE(vi::viewer::ExtractEmbeddedObject(exe.c_str(), second));
    // The first copy still exists here, so the second call has to find another name.
    EXPECT_NE(first, second);
    for (const CString* copy : {&first, &second}) {
        std::string name = copy->GetString();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(name.rfind(TempDir() + "dexalo_tmpobj", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 7), ".dexalo");
        EXPECT_EQ(ReadAll(name), object);
    }
    vi::viewer::RemoveEmbeddedObjectCopy(first);
    vi::viewer::RemoveEmbeddedObjectCopy(second);
    EXPECT_EQ(GetFileAttributesA(first), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(second), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(exe.c_str());
}

TEST(EmbeddedObject, RejectedFilesLeaveNothingBehind) {
    std::vector<uint8_t> object(64, 'o');
    std::vector<uint8_t> outOfRange = SelfContained(object, vi::viewer::kEmbeddedTrailerMagic);
    // The size field starts 8 bytes before the end. Its low byte goes from 64 to 255, so the
    // object would end at 5255 while the trailer starts at 5064.
    outOfRange[outOfRange.size() - 8] = 0xFF; // size now reaches past the trailer
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"plain", std::vector<uint8_t>(4096, 'P')},
        {"magic", SelfContained(object, vi::viewer::kEmbeddedTrailerMagic + 1)},
        {"range", outOfRange},
        {"tiny", std::vector<uint8_t>(5, 1)},
        {"empty", {}},
    };
    for (const auto& [tag, bytes] : cases) {
        std::string exe = WriteFixture(tag, bytes);
        // Starting with text in the string shows that a failed extraction clears it.
        CString temp("stale");
        EXPECT_FALSE(vi::viewer::ExtractEmbeddedObject(exe.c_str(), temp)) << tag;
        EXPECT_TRUE(temp.IsEmpty()) << tag;
        EXPECT_FALSE(vi::viewer::HasEmbeddedObject(exe.c_str())) << tag;
        DeleteFileA(exe.c_str());
    }
    CString temp;
    EXPECT_FALSE(vi::viewer::ExtractEmbeddedObject("Z:\\no\\such\\viewer.exe", temp));
}

TEST(EmbeddedObject, ThisTestProgramHasNoEmbeddedObject) {
    CString temp;
    EXPECT_FALSE(vi::viewer::HasEmbeddedObject(""));
    EXPECT_FALSE(vi::viewer::ExtractEmbeddedObject("", temp));
}

} // namespace
