// Recognition of the model loader's formats and the bounds of ZT3D, Q3DD and tagged containers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/scene/import/model_formats.h"

using namespace ZTX;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v little-endian at offset at, growing the buffer when the four bytes do not fit. Because
// of that growth, the builders below cut their result back to total.
void Put32(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Builds a 20-byte header: the magic, then three size words at 8, 12 and 16. For a total of 19,
// the write at 16 grows the buffer to 20 and the last resize trims it again, so the truncated
// cases really are one byte short.
Bytes Header(const char* magic, uint32_t w8, uint32_t w12, uint32_t w16, size_t total) {
    Bytes b(total, 0);
    std::memcpy(b.data(), magic, 4);
    Put32(b, 8, w8);
    Put32(b, 12, w12);
    Put32(b, 16, w16);
    b.resize(total);
    return b;
}

// The signature goes at 0 and the length of the name list at 12; the words at 4 and 8 stay zero.
Bytes Tagged(uint32_t n, size_t total) {
    Bytes b(total, 0);
    Put32(b, 0, 0xA7B6C5D4u);
    Put32(b, 12, n);
    b.resize(total);
    return b;
}

} // namespace

TEST(ModelFormats, EachFormatIsRecognisedAndOthersRefused) {
    Bytes x = {'x', 'o', 'f', ' ', '0', '3', '0', '3'};
    Bytes threeDs(16, 0);
    threeDs[0] = 0x4D;
    threeDs[1] = 0x4D;
    Put32(threeDs, 2, 16);
    Bytes threeDsLong = threeDs;
    // The length word at offset 2 says 17 while the buffer holds 16 bytes.
    Put32(threeDsLong, 2, 17); // claims more bytes than there are
    Bytes editor = threeDs;
    editor[0] = 0x3D;
    editor[1] = 0xC2;
    Bytes taggedBad = Tagged(0, 48);
    Put32(taggedBad, 4, 1);
    struct Case {
        const char* what;
        Bytes bytes;
        bool zt3d, q3dd, xfile, threeDs, tagged;
    } cases[] = {
        {"ZT3D", Header("ZT3D", 0, 0, 0, 20), true, false, false, false, false},
        {"ZT3D of 19 bytes", Header("ZT3D", 0, 0, 0, 19), false, false, false, false, false},
        {"Q3DD", Header("Q3DD", 0, 0, 0, 20), false, true, false, false, false},
        {"Q3dD", Header("Q3dD", 0, 0, 0, 20), false, true, false, false, false},
        {"Q3DD of 19 bytes", Header("Q3DD", 0, 0, 0, 19), false, false, false, false, false},
        {"text .x", x, false, false, true, false, false},
        {"three bytes of .x", Bytes{'x', 'o', 'f'}, false, false, false, false, false},
        {"3D Studio", threeDs, false, false, false, true, false},
        {"3D Studio editor chunk", editor, false, false, false, true, false},
        {"3D Studio longer than the file", threeDsLong, false, false, false, false, false},
        {"tagged container", Tagged(0, 48), false, false, false, false, true},
        {"tagged container of 47 bytes", Tagged(0, 47), false, false, false, false, false},
        {"tagged container without the zero word", taggedBad, false, false, false, false, false},
        {"nothing known", Bytes(64, 0x55), false, false, false, false, false},
    };
    // Each sample goes through all five checks, so a sample claimed by a second format fails as
    // well.
    for (const Case& c : cases) {
        const uint32_t n = uint32_t(c.bytes.size());
        EXPECT_EQ(IsZT3DModel(c.bytes.data(), n), c.zt3d) << c.what;
        EXPECT_EQ(IsQ3DDModel(c.bytes.data(), n), c.q3dd) << c.what;
        EXPECT_EQ(IsXFile(c.bytes.data(), n), c.xfile) << c.what;
        EXPECT_EQ(Is3DSFile(c.bytes.data(), n), c.threeDs) << c.what;
        EXPECT_EQ(IsTaggedObjectContainer(c.bytes.data(), n), c.tagged) << c.what;
    }
    // The length is non-zero here, so only a check of the pointer itself can give the refusal.
    EXPECT_FALSE(IsXFile(nullptr, 100));
    EXPECT_FALSE(Is3DSFile(nullptr, 100));
}

TEST(ModelFormats, ZT3DPartsMustFitTheFile) {
    // The parts follow the header in the order of their size words: 20 + 2 + 3 + 4 = 29, an exact
    // fit with offsets 20, 22 and 25.
    Bytes b = Header("ZT3D", 2, 3, 4, 29);
    Zt3dParts p;
    ASSERT_TRUE(ReadZT3D(b.data(), uint32_t(b.size()), p));
    // The parts are views into the caller's buffer, not copies, so b has to outlive p.
    EXPECT_EQ(p.animation.data(), b.data() + 20);
    EXPECT_EQ(p.materials.data(), b.data() + 22);
    EXPECT_EQ(p.geometry.data(), b.data() + 25);
    EXPECT_EQ(p.geometry.size(), 4u);
    // One geometry byte too many: 20 + 2 + 3 + 5 = 30 against 29.
    Bytes over = Header("ZT3D", 2, 3, 5, 29);
    EXPECT_FALSE(ReadZT3D(over.data(), uint32_t(over.size()), p));
    // Summed in 32 bits these three sizes wrap to 0 and would seem to fit, so the bounds check
    // must not overflow.
    Bytes wrap = Header("ZT3D", 0xFFFFFFFFu, 0xFFFFFFFFu, 2, 29);
    EXPECT_FALSE(ReadZT3D(wrap.data(), uint32_t(wrap.size()), p));
}

TEST(ModelFormats, Q3DDNamesEndInsideTheirListWithoutWritingIt) {
    // G = 4 geometry bytes, then a 10-byte list "AB\0CDEFGHI" without its closing zeros.
    Bytes b = Header("Q3DD", 0, 10, 4, 20);
    for (uint8_t v : {1, 2, 3, 4})
        b.push_back(v);
    // The explicit length 10 keeps the zero after AB, where a plain C string would stop.
    for (char ch : std::string("AB\0CDEFGHI", 10))
        b.push_back(uint8_t(ch));
    const Bytes before = b;
    Q3ddParts p;
    ASSERT_TRUE(ReadQ3DD(b.data(), uint32_t(b.size()), p));
    EXPECT_EQ(b, before);
    EXPECT_EQ(p.geometry.size(), 4u);
    EXPECT_EQ(p.materialNames, (std::vector<std::string>{"AB", "CDEFG"}));
    EXPECT_TRUE(p.animation.empty());
    // 28 bytes after the names: a trailing animation chunk.
    b.resize(b.size() + 28, 0);
    // The resize may have moved the buffer, so the views from the first read are stale until p is
    // filled again.
    ASSERT_TRUE(ReadQ3DD(b.data(), uint32_t(b.size()), p));
    EXPECT_EQ(p.animation.size(), 28u);
    // The names end at 20 + 4 + 10 = 34, and whatever follows them is the animation.
    EXPECT_EQ(p.animation.data(), b.data() + 34);

    // The single byte does fit the file (20 + 0 + 1 = 21); the list is refused because it is too
    // short for its two closing bytes.
    Bytes shortList = Header("Q3DD", 0, 1, 0, 21);
    EXPECT_FALSE(ReadQ3DD(shortList.data(), uint32_t(shortList.size()), p)) << "a list of one byte";
    // 20 + 4 + 4 = 28, one more than the file has.
    Bytes over = Header("Q3DD", 0, 4, 4, 27);
    EXPECT_FALSE(ReadQ3DD(over.data(), uint32_t(over.size()), p));
    // A list of zero bytes is valid, unlike one of a single byte. The names that p received
    // earlier must be gone.
    Bytes noNames = Header("Q3DD", 0, 0, 4, 24);
    ASSERT_TRUE(ReadQ3DD(noNames.data(), uint32_t(noNames.size()), p));
    EXPECT_TRUE(p.materialNames.empty());
}

TEST(ModelFormats, TaggedNameListMustFitTheContainer) {
    // The name list starts at 48, so 8 bytes of it put the payload at 56 and leave 4 of the 60
    // bytes.
    Bytes b = Tagged(8, 60);
    Put32(b, 8, 77);
    TaggedParts p;
    ASSERT_TRUE(ReadTaggedContainer(b.data(), uint32_t(b.size()), p));
    EXPECT_EQ(p.word8, 77u);
    EXPECT_EQ(p.textureNames.size(), 8u);
    EXPECT_EQ(p.payload.data(), b.data() + 56);
    EXPECT_EQ(p.payload.size(), 4u);
    // 48 + 13 = 61, one byte past the end.
    Bytes over = Tagged(13, 60);
    EXPECT_FALSE(ReadTaggedContainer(over.data(), uint32_t(over.size()), p));
    // In 32 bits 48 + 0xFFFFFFF0 wraps to 32, which would pass a plain comparison with 60.
    Bytes huge = Tagged(0xFFFFFFF0u, 60);
    EXPECT_FALSE(ReadTaggedContainer(huge.data(), uint32_t(huge.size()), p));
}
