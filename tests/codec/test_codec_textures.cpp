#include "codec/temp_blob_loader.h"
#include "engine/core/resource_manager.h"
#include "engine/render/texture/texture.h"
#include "tests/codec/codec_env.h"
#include "tests/support/j2k_writer/j2k_writer.h"

using namespace vi::y3d::test;
using codec_test::FileOf;
using codec_test::ReadFile;
using codec_test::RequireEngine;
using codec_test::TestReader;
using vi::jpeg2000::test::EncodeCodeStream;
using vi::jpeg2000::test::Solid;

namespace {

vi::y3d::BlobStorageData StreamOf(const Bytes& payload) {
    vi::y3d::BlobStorageData s;
    if (!payload.empty())
        s.Append(payload.data(), payload.size());
    // Decoding reads from the current position, so the stream is handed over standing at its first
    // byte.
    s.Rewind();
    return s;
}

size_t TextureLoaderCount() {
    size_t n = 0;
    // The comparison adds 1 for a texture loader and 0 for another kind.
    for (ZTX::Loader_* l : ZTX::StartedLoaders()->loaders)
        n += l->kind == ZTX::kKindTexture;
    return n;
}

struct Rgba {
    float r, g, b, a;
};
Rgba Average(ZTX::Texture_* t) {
    // No real colour has negative components, so a query that writes nothing fails the later
    // tolerance checks instead of passing as black.
    Rgba c{-1, -1, -1, -1};
    t->GetAverageColor(&c.r, &c.g, &c.b, &c.a);
    return c;
}

} // namespace

TEST(ReadCodecTextures, ChunkKindsFlagsAndImageFormats) {
    RequireEngine();
    struct Case {
        const char* name;
        bool kind4;
        Bytes payload;
        bool texture;
        uint8_t flag;
        Rgba colour; // expected average (tolerance 0.02)
    };
    const Bytes rgb = EncodeCodeStream(Solid(8, 8, {255, 0, 0}));
    const Bytes rgba = EncodeCodeStream(Solid(8, 8, {0, 0, 255, 64}));
    const Bytes grey = EncodeCodeStream(Solid(8, 8, {128}));
    ASSERT_FALSE(rgb.empty());
    // The flag cases use 1, which has bit 0 set and gives flag 1, and 6 (binary 110), which has it
    // clear and gives 0. The alpha case expects 64 / 255, about 0.25. The last payload announces a
    // 99-byte name but holds far fewer bytes.
    const Case cases[] = {
        {"kind 4 BMP", true, TexturePayload("hc_k4.bmp", SolidBmp(0, 255, 0)), true, 0, {0, 1, 0, 1}},
        {"kind 6 flag bit 0",
         false,
         TexturePayloadFlags(1, "hc_k6a.bmp", SolidBmp(0, 0, 255)),
         true,
         1,
         {0, 0, 1, 1}},
        {"kind 6 other bits ignored",
         false,
         TexturePayloadFlags(6, "hc_k6b.bmp", SolidBmp(255, 0, 0)),
         true,
         0,
         {1, 0, 0, 1}},
        {"JPEG-2000, three components", true, TexturePayload("hc_rgb.j2k", rgb), true, 0, {1, 0, 0, 1}},
        {"JPEG-2000, four components keep alpha",
         true,
         TexturePayload("hc_rgba.j2k", rgba),
         true,
         0,
         {0, 0, 1, 64 / 255.0f}},
        {"JPEG-2000, one component refused", true, TexturePayload("hc_grey.j2k", grey), false, 0, {}},
        {"no image format", true, TexturePayload("hc_junk.bin", Bytes(40, 0x5A)), false, 0, {}},
        {"no image", true, TexturePayload("hc_empty.bin", {}), false, 0, {}},
        {"name past the payload", true, ByteSink().u32(99).cstr("x").take(), false, 0, {}},
    };
    // Taken before the first decode, so loaders that the engine already had do not matter.
    const size_t loaders = TextureLoaderCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestReader reader;
        vi::y3d::BlobStorageData stream = StreamOf(c.payload);
        // A non-null dummy that is never dereferenced: a refused chunk has to null the output
        // itself to pass the check below.
        ZTX::Texture_* texture = reinterpret_cast<ZTX::Texture_*>(uintptr_t(0x10));
        EXPECT_EQ(reader.DecodeTextureChunk(c.kind4, stream, ULONG(c.payload.size()), texture), c.texture);
        // The chunk is consumed to its end even when it is refused, for example with a bad name
        // length.
        EXPECT_EQ(stream.remaining(), 0u);
        // The change hook fires once for a decoded texture and not at all for a refused one.
        EXPECT_EQ(reader.matChanges, c.texture ? 1 : 0);
        EXPECT_EQ(TextureLoaderCount(), loaders); // the temporary loader is gone again
        if (!c.texture) {
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Flag(), c.flag);
        const Rgba avg = Average(texture);
        EXPECT_NEAR(avg.r, c.colour.r, 0.02);
        EXPECT_NEAR(avg.g, c.colour.g, 0.02);
        EXPECT_NEAR(avg.b, c.colour.b, 0.02);
        EXPECT_NEAR(avg.a, c.colour.a, 0.02);
        ZTX::ReleaseTexture(&texture);
    }
}

TEST(ReadCodecTextures, KnownNameWinsOverTheEmbeddedImage) {
    RequireEngine();
    const Bytes green = SolidBmp(0, 255, 0);
    ZTX::Texture_* known = nullptr;
    const ZTX::TextureParamsStruct_TYP params = ZTX::DefaultTextureParams();
    // Holding this reference keeps the green texture alive under its name while the chunk is
    // decoded.
    ASSERT_EQ(
        ZTX::LoadTextureFromMemory(green.data(), uint32_t(green.size()), &params, &known, "hc_known.bmp"),
        S_OK);
    TestReader reader;
    // Same name but a red image: had the embedded bytes been used, the average green would be 0
    // and not 1.
    const Bytes payload = TexturePayload("hc_known.bmp", SolidBmp(255, 0, 0));
    vi::y3d::BlobStorageData stream = StreamOf(payload);
    ZTX::Texture_* texture = nullptr;
    ASSERT_TRUE(reader.DecodeTextureChunk(true, stream, ULONG(payload.size()), texture));
    EXPECT_EQ(texture, known);
    EXPECT_NEAR(Average(texture).g, 1.0f, 0.02);
    // Two references are held on the one texture, the decoder's and the one from the direct load,
    // so both are released.
    ZTX::ReleaseTexture(&texture);
    ZTX::ReleaseTexture(&known);
}

TEST(ReadCodecTextures, ReadKeepsTexturesFindableByName) {
    RequireEngine();
    const Bytes j2k = EncodeCodeStream(Solid(4, 4, {0, 255, 0}));
    const Bytes file = FileOf(Chunks({Chunk(4, TexturePayload("hc_read.bmp", SolidBmp(0, 0, 255))),
                                      Chunk(6, TexturePayloadFlags(1, "hc_read.j2k", j2k))}));
    const ZTX::TextureParamsStruct_TYP params = ZTX::DefaultTextureParams();
    {
        // The names are looked up while the reader is still in scope.
        TestReader reader;
        ASSERT_TRUE(ReadFile(reader, file));
        EXPECT_EQ(reader.matChanges, 2);
        for (const char* name : {"hc_read.bmp", "hc_read.j2k"}) {
            SCOPED_TRACE(name);
            ZTX::Texture_* t = nullptr;
            // The textures came only from the chunks, so success here means that the read
            // registered them under their names.
            ASSERT_EQ(ZTX::LoadTexture(name, &params, &t), S_OK);
            ASSERT_NE(t, nullptr);
            ZTX::ReleaseTexture(&t);
        }
    }
}

TEST(ReadCodecTextures, HostSlotKeepsOneTemporaryLoader) {
    RequireEngine();
    const size_t loaders = TextureLoaderCount();
    // Starts null; the first reader puts its loader here and the second finds it, so the count
    // rises by one in total, not by two.
    IY3DBlobContainer* slot = nullptr;
    const Bytes j2k = EncodeCodeStream(Solid(4, 4, {9, 9, 9}));
    for (const char* name : {"hc_slot1.j2k", "hc_slot2.j2k"}) {
        SCOPED_TRACE(name);
        TestReader reader(&slot);
        const Bytes payload = TexturePayload(name, j2k);
        vi::y3d::BlobStorageData stream = StreamOf(payload);
        ZTX::Texture_* texture = nullptr;
        ASSERT_TRUE(reader.DecodeTextureChunk(true, stream, ULONG(payload.size()), texture));
        ZTX::ReleaseTexture(&texture);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(TextureLoaderCount(), loaders + 1); // the same loader for both readers
        // The loader outlives the payload, which ends with this loop pass, so it must not keep the
        // blob after decoding.
        EXPECT_FALSE(static_cast<CTempBlobLoader*>(slot)->HasBlob());
    }
    // Both readers are gone, and a result of 0 shows that the slot held the last reference; the
    // loader then leaves the engine's list.
    EXPECT_EQ(slot->Release(), 0u);
    EXPECT_EQ(TextureLoaderCount(), loaders);
}

TEST(ReadCodecTextures, TemporaryLoaderAnswersOnlyWhileItHoldsABlob) {
    RequireEngine();
    CTempBlobLoader* loader = AcquireTempBlobLoader(nullptr);
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->Registered());
    const ZTX::TextureParamsStruct_TYP params = ZTX::DefaultTextureParams();
    ZTX::Texture_* t = nullptr;
    // The loader is registered but has no blob yet, so the name cannot be resolved.
    EXPECT_NE(ZTX::LoadTexture("hc_blob.bmp", &params, &t), S_OK);
    const Bytes bmp = SolidBmp(255, 255, 0);
    loader->SetBlob("hc_blob.bmp", bmp.data(), uint32_t(bmp.size()));
    ASSERT_EQ(ZTX::LoadTexture("hc_blob.bmp", &params, &t), S_OK);
    EXPECT_NEAR(Average(t).g, 1.0f, 0.02);
    ZTX::ReleaseTexture(&t);
    loader->ClearBlob();
    // A new name is used, so a texture remembered from the load above cannot answer.
    EXPECT_NE(ZTX::LoadTexture("hc_other.bmp", &params, &t), S_OK);
    EXPECT_EQ(loader->Release(), 0u);
}
