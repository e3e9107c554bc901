/*
 * Loads textures from encoded bytes, files, raw pixels and resources, then reads texels back from
 * the Direct3D 9 texture and checks them along with sizes, formats and reference counts. A typical
 * case paints red, green, blue and black quadrants, encodes them, loads the bytes and samples one
 * point per quadrant, so a flip or a channel swap shows up as a wrong colour. The cases share one
 * started engine with its named items and release cache, so a name used in one case can still be
 * found in a later one.
 */
#include "engine_fixture.h"

#include "engine/context/all_globals.h"
#include "engine/core/file_loader.h"
#include "engine/render/texture/blob_stream.h"

using namespace ZTX;
using test::Image;

namespace {

// Registered during static initialisation, before the tests run. GoogleTest owns the environment
// from then on, so it must not be deleted here.
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new test::EngineEnvironment);

// A failed ASSERT returns from the test at once; the destructor still gives the reference back. It
// also runs when the load failed and t is null. Do not copy a guard, since both copies would
// release the same reference.
struct TextureGuard {
    Texture_* t = nullptr;
    ~TextureGuard() { ReleaseTexture(&t); }
};

// Samples well inside each quadrant of a Quadrants() image scaled to the texture.
void ExpectQuadrants(const Image& got, int tolerance, bool keyedBlack) {
    // At width 8 the samples fall on 2 and 6, two texels away from the quadrant borders. Heights
    // use the same two numbers, so the image has to be square. A failed ASSERT here leaves only
    // this helper, and the calling test goes on.
    ASSERT_GE(got.w, 8u);
    const uint32_t q1 = got.w / 4, q3 = got.w * 3 / 4;
    EXPECT_TRUE(wine_kit::ColorMatch(got.at(q1, q1), 0xFFFF0000u, tolerance)) << std::hex << got.at(q1, q1);
    EXPECT_TRUE(wine_kit::ColorMatch(got.at(q3, q1), 0xFF00FF00u, tolerance)) << std::hex << got.at(q3, q1);
    EXPECT_TRUE(wine_kit::ColorMatch(got.at(q1, q3), 0xFF0000FFu, tolerance)) << std::hex << got.at(q1, q3);
    const uint32_t black = keyedBlack ? 0xFE000000u : 0xFF000000u;
    EXPECT_TRUE(wine_kit::ColorMatch(got.at(q3, q3), black, tolerance)) << std::hex << got.at(q3, q3);
}

} // namespace

TEST(Textures, DecodesBmpPngAndJpegBytes) {
    const Image image = test::Quadrants(64); // JPEG's colour blocks stay clear of the samples
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int tolerance;
        bool keyed; // opaque black keyed to alpha 254 (lossy JPEG black is near, not equal)
    };
    // The lossless formats must give back the exact colours, hence tolerance 0; JPEG gets room for
    // its rounding.
    const Case cases[] = {
        {"bmp", test::EncodeBmp24(image), 0, true},
        {"png", test::EncodeWithGdiplus(image, L"image/png"), 0, true},
        {"jpeg", test::EncodeWithGdiplus(image, L"image/jpeg"), 40, false},
    };
    for (const Case& c : cases) {
        // Catches an encoder that produced nothing, so that it is not mistaken for a loader
        // failure.
        ASSERT_FALSE(c.bytes.empty()) << c.what;
        TextureGuard g;
        // No parameters are passed, so the format and level count checked below are the loader's
        // defaults.
        ASSERT_EQ(LoadTextureFromMemory(c.bytes.data(), uint32_t(c.bytes.size()), nullptr, &g.t, nullptr),
                  S_OK)
            << c.what;
        IDirect3DTexture9* tex = g.t->PrimaryTexture();
        ASSERT_NE(tex, nullptr);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 64u) << c.what;
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8) << c.what;
        // Sides 64, 32, 16, 8, 4, 2 and 1 make seven levels.
        EXPECT_EQ(tex->GetLevelCount(), 7u) << c.what; // full chain
        uint32_t w = 0, h = 0;
        EXPECT_EQ(g.t->GetImageSize(&w, &h), S_OK);
        EXPECT_EQ(w, 64u);
        EXPECT_EQ(h, 64u);
        Image got = test::ReadLevel(tex, 0);
        // ExpectQuadrants does not know which case it is checking; the trace adds the format's
        // name to its failures.
        SCOPED_TRACE(c.what);
        ExpectQuadrants(got, c.tolerance, c.keyed);
    }
}

TEST(Textures, ParametersChooseFormatLevelsAndSize) {
    const std::vector<uint8_t> bmp = test::EncodeBmp24(test::Quadrants(16));
    TextureParamsStruct_TYP p = DefaultTextureParams();
    p.format = D3DFMT_X8R8G8B8;
    p.mipLevels = 1;
    p.width = p.height = 32; // larger than the image: the image keeps its place, the rest is empty
    TextureGuard g;
    ASSERT_EQ(LoadTextureFromMemory(bmp.data(), uint32_t(bmp.size()), &p, &g.t, nullptr), S_OK);
    IDirect3DTexture9* tex = g.t->PrimaryTexture();
    D3DSURFACE_DESC desc;
    ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(tex->GetLevelCount(), 1u);
    Image got = test::ReadLevel(tex, 0);
    // X8R8G8B8 has no meaningful top byte, so it is forced to FF before comparing. The points also
    // tell placing from stretching: stretched to 32 texels, the red quadrant would reach column 15
    // and (12, 4) would be red instead of green.
    EXPECT_TRUE(wine_kit::ColorMatch(got.at(4, 4) | 0xFF000000u, 0xFFFF0000u, 0));
    EXPECT_TRUE(wine_kit::ColorMatch(got.at(12, 4) | 0xFF000000u, 0xFF00FF00u, 0));
    // (24, 24) lies outside the 16 x 16 image, in the part of the texture that no source pixel
    // covers.
    EXPECT_EQ(got.at(24, 24) & 0x00FFFFFFu, 0u);
    uint32_t w = 0;
    // Either output may be left out. The width reported is the source image's 16, not the
    // texture's 32.
    g.t->GetImageSize(&w, nullptr);
    EXPECT_EQ(w, 16u);
}

TEST(Textures, SameNameLoadsOnceAndComesBackFromTheReleaseCache) {
    test::TempFile file("vi_tex_shared.bmp", test::EncodeBmp24(test::Quadrants(8)));
    SetUserFilePath(file.path.c_str()); // an absolute path is opened as it stands only as the user's own
    Texture_* a = nullptr;
    Texture_* b = nullptr;
    ASSERT_EQ(LoadTexture(file.path.c_str(), nullptr, &a), S_OK);
    // The second load must hand out the object already loaded under this name and add a reference,
    // so two releases are owed.
    ASSERT_EQ(LoadTexture(file.path.c_str(), nullptr, &b), S_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2);
    ASSERT_NE(a->Item(), nullptr);

    // A copy for another device gives the release below something to drop. The test goes on
    // without a second device and reports that gap at its end.
    wine_kit::Device second(64, 64);
    if (second.get()) {
        EXPECT_NE(a->TextureForDevice(second.get()), nullptr);
    }
    // Two loads, two releases. Each release also clears the caller's pointer, so the object has to
    // be looked up in the cache afterwards. The count reaches zero with the second one, which
    // parks the texture instead of destroying it.
    ReleaseTexture(&a);
    ReleaseTexture(&b);
    EXPECT_EQ(b, nullptr);
    // In the release cache: no references, secondary copies dropped, found again by name.
    AllGlobals_* context = StartedContext();
    // The part released last sits at the back of the cache. The cast to a texture holds because
    // nothing else is released between ReleaseTexture and this line.
    Texture_* cached = static_cast<Texture_*>(
        context->releaseCache.parts.empty() ? nullptr : context->releaseCache.parts.back());
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->RefCount(), 0);
    EXPECT_EQ(cached->SecondaryCount(), 0u);
    Texture_* again = nullptr;
    ASSERT_EQ(LoadTexture(file.path.c_str(), nullptr, &again), S_OK);
    // The same address shows that the parked object was revived and not loaded a second time; its
    // count starts again at 1.
    EXPECT_EQ(again, cached);
    EXPECT_EQ(again->RefCount(), 1);
    ReleaseTexture(&again);
    // The user's file path is engine state shared with the other tests, so it is cleared again.
    SetUserFilePath(nullptr);
    // Without a second device the cache had no secondary copy to drop: say so rather than pass.
    WINE_KIT_REQUIRE(second.get(), "the dropped second-device copy was not checked: " << second.reason());
}

TEST(Textures, NamedMemoryTexturesAreSharedAndBadBytesLeaveNoItem) {
    const std::vector<uint8_t> png = test::EncodeWithGdiplus(test::Quadrants(8), L"image/png");
    TextureGuard a, b;
    ASSERT_EQ(LoadTextureFromMemory(png.data(), uint32_t(png.size()), nullptr, &a.t, "EMBEDDED_A"), S_OK);
    // Names are matched without regard to case, so this call returns the first texture with a
    // second reference. Each guard gives one back.
    ASSERT_EQ(LoadTextureFromMemory(png.data(), uint32_t(png.size()), nullptr, &b.t, "embedded_a"), S_OK);
    EXPECT_EQ(a.t, b.t);
    EXPECT_EQ(a.t->RefCount(), 2);

    // The bytes begin with the BMP signature but hold no valid header after it, so the signature
    // alone must not be enough for a load to succeed.
    const uint8_t junk[64] = {'B', 'M', 1, 2, 3};
    // A non-null start value lets the check below prove that the failing call itself wrote null.
    Texture_* bad = reinterpret_cast<Texture_*>(1);
    EXPECT_NE(LoadTextureFromMemory(junk, sizeof junk, nullptr, &bad, "JUNK_TEX"), S_OK);
    EXPECT_EQ(bad, nullptr);
    LoadedItemStruct_TYP* item = nullptr;
    // An item left behind by the failed load would be found under this name the next time, and
    // valid bytes would never be decoded.
    EXPECT_FALSE(StartedContext()->loaders.Find(kKindTexture, "JUNK_TEX", &item));
    // A later load of the name asks again and may succeed.
    TextureGuard c;
    EXPECT_EQ(LoadTextureFromMemory(png.data(), uint32_t(png.size()), nullptr, &c.t, "JUNK_TEX"), S_OK);
}

TEST(Textures, ArgumentErrors) {
    Texture_* t = reinterpret_cast<Texture_*>(1);
    EXPECT_EQ(LoadTexture(" ", nullptr, &t), E_FAIL);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(LoadTexture("  ", nullptr, &t), E_FAIL); // looked up like any name, not found
    EXPECT_EQ(LoadTexture(nullptr, nullptr, &t), E_INVALIDARG);
    EXPECT_EQ(LoadTexture("X", nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(CreateTextureFromPixels(nullptr, nullptr, 1, 1, nullptr, &t), E_INVALIDARG);
    // The pixel pointer is valid here, which leaves the zero width as the reason for the refusal.
    uint32_t px = 0;
    EXPECT_EQ(CreateTextureFromPixels(&px, nullptr, 0, 1, nullptr, &t), E_INVALIDARG);
    // Releasing takes the address of the caller's pointer, and that address is required. Adding a
    // reference to a null texture, two lines down, is accepted and does nothing that the caller
    // must undo.
    EXPECT_EQ(ReleaseTexture(nullptr), E_INVALIDARG);
    EXPECT_EQ(SetTextureFlag(nullptr, 1), E_INVALIDARG);
    EXPECT_EQ(AddRefTexture(nullptr), S_OK);
    EXPECT_EQ(CreateBumpTexture(nullptr, &t, D3DFMT_V8U8), E_INVALIDARG);
}

TEST(Textures, SecondDeviceGetsItsOwnCopy) {
    wine_kit::Device second(64, 64);
    WINE_KIT_REQUIRE_DEVICE(second);
    const std::vector<uint8_t> bmp = test::EncodeBmp24(test::Quadrants(16));
    TextureGuard g;
    ASSERT_EQ(LoadTextureFromMemory(bmp.data(), uint32_t(bmp.size()), nullptr, &g.t, nullptr), S_OK);
    // Asking for the primary device returns the primary texture itself and creates no copy, so the
    // secondary count stays 0.
    IDirect3DTexture9* primary = g.t->TextureForDevice(PrimaryD3DDevice());
    EXPECT_EQ(primary, g.t->PrimaryTexture());
    EXPECT_EQ(g.t->SecondaryCount(), 0u);
    // The first request from another device builds the copy. The texture owns it, so the test
    // never releases this pointer.
    IDirect3DTexture9* copy = g.t->TextureForDevice(second.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, primary);
    // GetDevice adds a reference to the device it returns, which has to be released below.
    IDirect3DDevice9* owner = nullptr;
    copy->GetDevice(&owner);
    EXPECT_EQ(owner, second.get());
    if (owner)
        owner->Release();
    EXPECT_EQ(copy->GetLevelCount(), primary->GetLevelCount());
    ExpectQuadrants(test::ReadLevel(copy, 0), 0, true);
    // Level 1 is 8 x 8, the smallest size ExpectQuadrants accepts.
    ExpectQuadrants(test::ReadLevel(copy, 1), 0, true); // every level is copied
    // Alternating: found again, nothing new.
    EXPECT_EQ(g.t->TextureForDevice(PrimaryD3DDevice()), primary);
    EXPECT_EQ(g.t->TextureForDevice(second.get()), copy);
    EXPECT_EQ(g.t->SecondaryCount(), 1u);
    // After this call the pointer in copy must not be used any more.
    g.t->ReleaseSecondaryDeviceData();
    EXPECT_EQ(g.t->SecondaryCount(), 0u);
}

TEST(Textures, Flip8BitReversesOnlyEightBitBmps) {
    Image image = test::Quadrants(8); // red/green on top, blue/black below
    const std::vector<uint8_t> bmp8 = test::EncodeBmp8(image);
    const std::vector<uint8_t> bmp24 = test::EncodeBmp24(image);
    struct Case {
        const std::vector<uint8_t>* bytes;
        bool flip;
        bool reversed;
    };
    const Case cases[] = {{&bmp8, false, false}, {&bmp8, true, true}, {&bmp24, true, false}};
    for (const Case& c : cases) {
        TextureGuard g;
        // Both loaders have the same signature, so one function pointer serves the two ways in and
        // the rest of the loop stays the same.
        const auto load = c.flip ? LoadTextureFromMemoryFlip8Bit : LoadTextureFromMemory;
        ASSERT_EQ(load(c.bytes->data(), uint32_t(c.bytes->size()), nullptr, &g.t, nullptr), S_OK);
        Image got = test::ReadLevel(g.t->PrimaryTexture(), 0);
        // (2, 2) lies in the red quadrant of an upright image. With the rows reversed, the lower
        // left quadrant comes to the top and the point turns blue. Alpha is forced so that only
        // colour decides.
        const uint32_t topLeft = got.at(2, 2) | 0xFF000000u;
        EXPECT_EQ(topLeft, c.reversed ? 0xFF0000FFu : 0xFFFF0000u) << std::hex << topLeft;
    }
}

TEST(Textures, RawPixelsDirectAndThroughBmp) {
    // 16 x 16: left half red, right half blue; palette form with indices 1 and 2.
    std::vector<uint32_t> argb(256);
    std::vector<uint8_t> idx(256);
    // i % 16 is the column, so all rows are alike and the result does not depend on row order.
    for (int i = 0; i < 256; ++i) {
        argb[i] = (i % 16) < 8 ? 0xFFFF0000u : 0xFF0000FFu;
        idx[i] = (i % 16) < 8 ? 1 : 2;
    }
    // 256 entries of four bytes. Entry n starts at byte 4 * n, so the red of entry 1 is byte 6 and
    // the blue of entry 2 is byte 8.
    uint8_t palette[1024] = {};
    palette[4 + 2] = 0xFF; // entry 1: red (blue, green, red, unused)
    palette[8 + 0] = 0xFF; // entry 2: blue
    TextureParamsStruct_TYP direct = DefaultTextureParams();
    // This format value selects the direct path. The two cases with null parameters take the route
    // through a bitmap and must end in the same picture.
    direct.format = kFormatDirectPixels;
    struct Case {
        const char* what;
        const void* pixels;
        const void* palette;
        const TextureParamsStruct_TYP* params;
    };
    const Case cases[] = {{"direct 32-bit", argb.data(), nullptr, &direct},
                          {"direct palette", idx.data(), palette, &direct},
                          {"bmp 32-bit", argb.data(), nullptr, nullptr},
                          {"bmp palette", idx.data(), palette, nullptr}};
    for (const Case& c : cases) {
        TextureGuard g;
        ASSERT_EQ(CreateTextureFromPixels(c.pixels, c.palette, 16, 16, c.params, &g.t), S_OK) << c.what;
        Image got = test::ReadLevel(g.t->PrimaryTexture(), 0);
        ASSERT_EQ(got.w, 16u) << c.what;
        // Column 3 lies in the red half and column 12 in the blue half, both well away from the
        // border at column 8.
        EXPECT_TRUE(wine_kit::ColorMatch(got.at(3, 8), 0xFFFF0000u, 0))
            << c.what << std::hex << " " << got.at(3, 8);
        EXPECT_TRUE(wine_kit::ColorMatch(got.at(12, 8), 0xFF0000FFu, 0))
            << c.what << std::hex << " " << got.at(12, 8);
        uint32_t w = 0, h = 0;
        EXPECT_EQ(g.t->GetImageSize(&w, &h), S_OK);
        EXPECT_EQ(w, 16u);
    }
}

TEST(Textures, BumpTexturesAreSharedAndHoldTheirSource) {
    // Heights in the blue channel: a vertical ramp of 0, 40, 80, ... per column.
    std::vector<uint32_t> px(64);
    // Column x holds height 20 * x, from 0 to 140, the same in all rows.
    for (int i = 0; i < 64; ++i)
        px[i] = 0xFF000000u | uint32_t((i % 8) * 20);
    TextureGuard source;
    ASSERT_EQ(CreateTextureFromPixels(px.data(), nullptr, 8, 8, nullptr, &source.t), S_OK);
    Texture_* bump = nullptr;
    HRESULT hr = CreateBumpTexture(source.t, &bump, D3DFMT_V8U8);
    // Without V8U8 support there is nothing to compare. The guard still releases the source on
    // this early return.
    if (hr != S_OK)
        GTEST_SKIP() << "no V8U8 textures";
    // One reference belongs to the guard and one to the bump texture, which needs its source for
    // as long as it lives.
    EXPECT_EQ(source.t->RefCount(), 2);
    Texture_* again = nullptr;
    ASSERT_EQ(CreateBumpTexture(source.t, &again, D3DFMT_V8U8), S_OK);
    EXPECT_EQ(again, bump);
    // Two callers make two references, so the source's link back to the bump texture is not
    // counted. If it were, the two would keep each other alive.
    EXPECT_EQ(bump->RefCount(), 2);
    EXPECT_EQ(bump->BumpSource(), source.t);
    EXPECT_EQ(source.t->BumpTexture(), bump);

    IDirect3DTexture9* t = bump->PrimaryTexture();
    D3DLOCKED_RECT locked;
    ASSERT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Rows are Pitch bytes apart, which may be more than the 16 bytes of eight texels. V8U8 stores
    // two signed bytes per texel, du first, so column 3 is found at bytes 6 and 7.
    const int8_t* row = static_cast<const int8_t*>(locked.pBits) + 3 * locked.Pitch;
    // The heights at columns 2 and 4 are 40 and 80, which gives 40 - 80 = -40.
    EXPECT_EQ(row[2 * 3], -40);   // du = h(2) - h(4)
    EXPECT_EQ(row[2 * 3 + 1], 0); // no vertical slope
    t->UnlockRect(0);

    ReleaseTexture(&again);
    EXPECT_EQ(source.t->RefCount(), 2); // the bump texture is still alive
    // The last release ends the bump texture: it returns the source's reference and clears the
    // source's link, so that no pointer to a dead texture remains.
    ReleaseTexture(&bump);
    EXPECT_EQ(source.t->RefCount(), 1);
    EXPECT_EQ(source.t->BumpTexture(), nullptr);

    // Released as a plain loaded part, a bump texture still gives its source's reference back.
    ASSERT_EQ(CreateBumpTexture(source.t, &bump, D3DFMT_X8L8V8U8), S_OK);
    EXPECT_EQ(source.t->RefCount(), 2);
    // Releasing through the base type bypasses ReleaseTexture, so the source's reference must be
    // returned by the part's own clean-up. Only part is passed here; bump keeps its old address
    // until the next create call overwrites it.
    LoadedPart_* part = bump;
    ReleaseLoadedPart(&part);
    EXPECT_EQ(source.t->RefCount(), 1);
    EXPECT_EQ(source.t->BumpTexture(), nullptr);

    // Heights come from 32-bit pixels: a 16-bit source is refused, not read past its rows.
    TextureParamsStruct_TYP p565 = DefaultTextureParams();
    // Eight texels take 16 bytes in this format, while reading them as 32-bit pixels would take
    // 32.
    p565.format = D3DFMT_R5G6B5;
    p565.mipLevels = 1;
    TextureGuard narrow;
    ASSERT_EQ(CreateTextureFromPixels(px.data(), nullptr, 8, 8, &p565, &narrow.t), S_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(narrow.t->PrimaryTexture()->GetLevelDesc(0, &desc), D3D_OK);
    // If the device had been given another format instead, the refusal checked next would prove
    // nothing.
    ASSERT_EQ(desc.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(CreateBumpTexture(narrow.t, &bump, D3DFMT_V8U8), E_FAIL);
    EXPECT_EQ(bump, nullptr);
    // A refused call must not leave a reference behind on the source.
    EXPECT_EQ(narrow.t->RefCount(), 1);
}

TEST(Textures, AverageColourAndFlag) {
    std::vector<uint32_t> px(16, 0x80FF0000u);
    TextureGuard g;
    ASSERT_EQ(CreateTextureFromPixels(px.data(), nullptr, 4, 4, nullptr, &g.t), S_OK);
    // The start values lie outside the 0 to 1 range, so an output that was never written fails its
    // check.
    float r = -1, gr = -1, b = -1, a = -1;
    ASSERT_EQ(g.t->GetAverageColor(&r, &gr, &b, &a), S_OK);
    EXPECT_NEAR(r, 1.0f, 1e-4);
    EXPECT_NEAR(gr, 0.0f, 1e-4);
    // The alpha byte 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(a, 128 / 255.0f, 1e-4);
    // The flag keeps just the low byte: 0x1FF is stored as 0xFF.
    EXPECT_EQ(SetTextureFlag(g.t, 0x1FF), S_OK);
    EXPECT_EQ(g.t->Flag(), 0xFF);
}

TEST(BlobStream, SeekReadAndStat) {
    const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Created with new because the last Release ends the object. It starts with one reference,
    // QueryInterface makes it two, and the Release through q returns 1.
    auto* s = new CSimpleBlobStream(data, sizeof data, false);
    IStream* q = nullptr;
    ASSERT_EQ(s->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&q)), S_OK);
    EXPECT_EQ(q->Release(), 1u);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(s->QueryInterface(IID_IStorage, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    LARGE_INTEGER move;
    ULARGE_INTEGER pos;
    // Seeking exactly to the end is allowed; reading there succeeds with 0 bytes.
    move.QuadPart = 10;
    EXPECT_EQ(s->Seek(move, STREAM_SEEK_SET, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 10u);
    uint8_t buf[4] = {};
    ULONG read = 99;
    EXPECT_EQ(s->Read(buf, 4, &read), S_OK);
    EXPECT_EQ(read, 0u);
    move.QuadPart = 1;
    EXPECT_EQ(s->Seek(move, STREAM_SEEK_END, &pos), E_FAIL);
    // 10 - 11 is -1. Neither this seek nor the one past the end may move the position, which
    // therefore still reads 10.
    move.QuadPart = -11;
    EXPECT_EQ(s->Seek(move, STREAM_SEEK_CUR, &pos), E_FAIL); // before the start
    EXPECT_EQ(s->Position(), 10u);
    // 10 - 3 puts the position at 7, so bytes 7, 8 and 9 are left. A request for four still
    // returns S_OK, and only the count tells the caller that it came up short.
    move.QuadPart = -3;
    EXPECT_EQ(s->Seek(move, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(s->Read(buf, 4, &read), S_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(buf[0], 7);
    EXPECT_EQ(s->Read(nullptr, 1, &read), E_INVALIDARG);
    STATSTG st;
    EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.type, DWORD(STGTY_LOCKBYTES));
    EXPECT_EQ(st.cbSize.QuadPart, 10u);
    EXPECT_EQ(s->Release(), 0u);
}

TEST(Textures, ImagesWiderThanTheAdaptersAllowAreScaledDown) {
    const uint32_t maxWidth = StartedContext()->devices.MaxTextureWidth();
    if (!maxWidth || maxWidth > 16384)
        GTEST_SKIP() << "largest texture width " << maxWidth;
    Image wide;
    // With a limit of 4096, for example, the image is 4112 pixels wide. Only the width is over the
    // limit, so the height must stay as it is.
    wide.w = maxWidth + 16;
    wide.h = 4;
    wide.px.assign(size_t(wide.w) * wide.h, 0xFF00FF00u);
    const std::vector<uint8_t> png = test::EncodeWithGdiplus(wide, L"image/png");
    TextureParamsStruct_TYP p = DefaultTextureParams();
    p.mipLevels = 1;
    TextureGuard g;
    ASSERT_EQ(LoadTextureFromMemory(png.data(), uint32_t(png.size()), &p, &g.t, nullptr), S_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(g.t->PrimaryTexture()->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, maxWidth);
    EXPECT_EQ(desc.Height, 4u); // each side on its own
    uint32_t w = 0, h = 0;
    g.t->GetImageSize(&w, &h);
    EXPECT_EQ(w, wide.w); // the image's own size
    EXPECT_EQ(h, 4u);
    Image got = test::ReadLevel(g.t->PrimaryTexture(), 0);
    // The image has a single colour, so scaling should leave it nearly unchanged; the tolerance
    // covers rounding.
    EXPECT_TRUE(wine_kit::ColorMatch(got.at(maxWidth / 2, 2), 0xFF00FF00u, 8))
        << std::hex << got.at(maxWidth / 2, 2);
}

TEST(Textures, BuiltinFlareAndGlowTexturesComeFromTheResources) {
    // This program carries the viewer's "TexFile" resources 200 to 206.
    AllGlobals_* context = CurrentContext();
    ASSERT_NE(context, nullptr);
    // The loaders fill the two lists in the context, and the lists keep the textures. The test
    // takes no references and so releases none.
    LoadBuiltinFlareTextures();
    LoadBuiltinGlowTextures();
    ASSERT_EQ(context->flareTextures.size(), 3u);
    ASSERT_EQ(context->glowTextures.size(), 4u);
    std::vector<Image> images;
    // Flares come first, so images 0 to 2 are flares and 3 to 6 are glows. The numbers used below
    // rely on this order.
    for (auto* list : {&context->flareTextures, &context->glowTextures})
        for (Texture_* t : *list) {
            ASSERT_NE(t, nullptr);
            IDirect3DTexture9* tex = t->PrimaryTexture();
            ASSERT_NE(tex, nullptr);
            D3DSURFACE_DESC desc;
            ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
            EXPECT_EQ(desc.Width, 256u);
            EXPECT_EQ(desc.Height, 256u);
            EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
            images.push_back(test::ReadLevel(tex, 0));
        }
    auto alpha = [&](size_t image, uint32_t x, uint32_t y) { return images[image].at(x, y) >> 24; };
    // Every image fades out before its corners.
    for (size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(alpha(i, 4, 4), 0u) << i;
    // 153 of 255 is an alpha of 0.6.
    EXPECT_NEAR(double(alpha(0, 128, 128)), 153.0, 8.0); // flare disc: a faint disc
    EXPECT_EQ(alpha(1, 128, 128), 0u);                   // flare ring: dark inside,
    // This point lies 100 texels to the right of the centre.
    EXPECT_GT(alpha(1, 228, 128), 200u);                 // bright on the ring
    EXPECT_GT(alpha(3, 128, 128), 230u);                 // soft glow: bright centre
    EXPECT_TRUE(wine_kit::ColorMatch(images[3].at(128, 128), 0xFFFFFFFFu, 24))
        << std::hex << images[3].at(128, 128);
}
