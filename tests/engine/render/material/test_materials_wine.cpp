/*
 * Exercises materials against a started engine: made from a colour, an image, a record, a
 * description or a library, then read back into descriptions, cloned, or loaded with alternatives.
 * Many tests encode an image or record in memory, write it to a temporary file, load it and check
 * flags, colours, textures and reference counts. Small guard structs give back materials,
 * descriptions and options even when an ASSERT returns early. The texture directory, the options
 * and the registered loaders outlive a test, so a test that changes them has to undo that before
 * it ends.
 */
#include "tests/engine/render/texture/engine_fixture.h"

#include "engine/context/all_globals.h"
#include "engine/core/file_loader.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "formats/material/material_library.h"

#include <cstring>
#include <memory>
#include <string>

using namespace ZTX;

namespace {

// Texture names inside a record are searched for, never opened as the paths they are: the temporary folder
// the test writes them to is the texture loader's directory while the record loads.
struct TexturesBeside {
    // Cuts at the last separator of either kind, so "C:\T\a.bmp" gives "C:\T". Without a separator
    // the search yields npos and the whole string is passed.
    explicit TexturesBeside(const std::string& path) {
        SetTextureLoadDirectory(path.substr(0, path.find_last_of("\\/")).c_str());
    }
    // Passes null instead of an earlier directory, because none is remembered; two of these must
    // not be nested, or the end of the inner one also ends the outer one's setting.
    ~TexturesBeside() { SetTextureLoadDirectory(nullptr); }
};

// Registered during static initialisation, so gtest sets the engine up before the first test and
// tears it down after the last. gtest owns the object and deletes it.
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new test::EngineEnvironment);

// Holds the one reference that a creating or loading call stores in m and gives it up at scope
// end. If the call stored nothing, m is still null at that point.
struct MaterialGuard {
    Material_* m = nullptr;
    ~MaterialGuard() {
        // A Material_** does not convert to a LoadedPart_**, so the pointer goes through a local
        // of the base type. Only that local can be changed by the call; m keeps its old value.
        LoadedPart_* p = m;
        ReleaseLoadedPart(&p);
    }
};

struct DescGuard {
    MaterialDescStruct_TYP* d = AllocMaterialDesc();
    ~DescGuard() { FreeMaterialDesc(&d); }
};

// The 1e-4 tolerance is far below one 8-bit step (1/255, about 0.0039), so a channel that is off
// by a single step already fails.
bool Near(const D3DCOLORVALUE& c, float r, float g, float b, float a) {
    auto n = [](float x, float y) { return x > y - 1e-4f && x < y + 1e-4f; };
    return n(c.r, r) && n(c.g, g) && n(c.b, b) && n(c.a, a);
}

// Options are process-wide: each test that changes one puts it back.
struct MirrorOption {
    // Works by exchange: the new value goes in through saved and the former one comes back in it,
    // so the same call in the destructor restores the option.
    explicit MirrorOption(uint8_t on) : saved(on) { ExchangeTranslucentMirrorOption(&saved); }
    ~MirrorOption() { ExchangeTranslucentMirrorOption(&saved); }
    uint8_t saved;
};

} // namespace

TEST(Materials, ColourMaterialsAndTheDefaultMaterial) {
    MaterialGuard g;
    ASSERT_EQ(CreateMaterialFromColor(0.2f, 0.4f, 0.6f, 0.8f, &g.m), S_OK);
    EXPECT_TRUE(Near(g.m->colors.Diffuse, 0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_TRUE(Near(g.m->colors.Ambient, 0, 0, 0, 0));
    EXPECT_TRUE(Near(g.m->ownDiffuse, 0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_EQ(g.m->colors.Power, 0.0f);
    EXPECT_EQ(g.m->flags, 0u);
    EXPECT_EQ(g.m->reflectionStrength, 1.0f);
    EXPECT_EQ(g.m->mirrorReflectivity, 0.5f);
    EXPECT_EQ(g.m->baseTexture, nullptr);
    EXPECT_EQ(g.m->carried[0], 1);
    // A null result pointer must be answered with an error code, not dereferenced.
    EXPECT_EQ(CreateMaterialFromColor(0, 0, 0, 0, nullptr), E_INVALIDARG);

    // The default material is shared: a second call returns the same object, and the count of 1
    // after two calls shows that fetching it adds no reference. It therefore goes into no guard.
    Material_* def = StartedContext()->GetDefaultMaterial();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(StartedContext()->GetDefaultMaterial(), def);
    EXPECT_TRUE(Near(def->colors.Diffuse, 0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(def->RefCount(), 1);
}

TEST(Materials, LoadingAnImageGivesAWhiteTexturedMaterial) {
    test::TempFile png("vi_mat_image.png", test::EncodeWithGdiplus(test::Quadrants(16), L"image/png"));
    MaterialGuard a, b;
    ASSERT_EQ(LoadMaterial(png.path.c_str(), &a.m), S_OK);
    ASSERT_NE(a.m->baseTexture, nullptr);
    EXPECT_EQ(a.m->baseTexture->RefCount(), 1); // held by the material only
    EXPECT_TRUE(Near(a.m->colors.Diffuse, 1, 1, 1, 1));
    // This is not the mean of the image, which would be 0.25 in each of red, green and blue for
    // the four quadrants; it is kept apart from the white in colors.Diffuse.
    EXPECT_TRUE(Near(a.m->ownDiffuse, 0.5f, 0.5f, 0.2f, 1));
    EXPECT_EQ(a.m->flags, 0u);
    test::Image texels = test::ReadLevel(a.m->baseTexture->PrimaryTexture(), 0);
    // Texel (4, 4) lies in the red top-left quadrant, which spans 0 to 7 in a 16 x 16 image. PNG
    // is lossless, so a tolerance of 0 can be asked for.
    EXPECT_TRUE(wine_kit::ColorMatch(texels.at(4, 4), 0xFFFF0000u, 0));
    // Loading the same path again must hand out the material that is already loaded, so the count
    // of 2 is one reference for each guard.
    ASSERT_EQ(LoadMaterial(png.path.c_str(), &b.m), S_OK);
    EXPECT_EQ(a.m, b.m);
    EXPECT_EQ(a.m->RefCount(), 2);

    // Starts from a non-null value so that the null check shows the failed load really writes the
    // result pointer.
    Material_* none = reinterpret_cast<Material_*>(1);
    EXPECT_NE(LoadMaterial("Z:\\no\\such\\material.mat", &none), S_OK);
    EXPECT_EQ(none, nullptr);
    // The name's directory is searched next; a bare name clears it instead of keeping the last one.
    const FileLoaderStruct_TYP* loader = StartedContext()->FileLoaderFor(kKindMaterial);
    ASSERT_NE(loader->secondaryDir, nullptr);
    // The directory is held in upper case, without the file name and without the last separator.
    EXPECT_STREQ(loader->secondaryDir, "Z:\\NO\\SUCH");
    EXPECT_NE(LoadMaterial("VI_NO_SUCH_MATERIAL", &none), S_OK);
    EXPECT_EQ(loader->secondaryDir, nullptr);
}

TEST(Materials, LoadingARecordLoadsItsTextures) {
    test::TempFile bmp("vi_mat_base.bmp", test::EncodeBmp24(test::Quadrants(8)));
    TexturesBeside beside(bmp.path);
    DescGuard src;
    // The channels are exact multiples of 1/255 (51, 102, 153 and 255), so storing them in 8 bits
    // loses nothing and the narrow tolerance of Near still holds.
    src.d->material.Diffuse = {0.2f, 0.4f, 0.6f, 1.0f};
    src.d->keepColor = 1;
    src.d->baseTextureName = AllocDescString(bmp.path.c_str());
    std::vector<uint8_t> record;
    ASSERT_TRUE(EncodeMaterialRecord(*src.d, 3, nullptr, record));
    test::TempFile file("vi_mat_record.mat", record);
    MaterialGuard g;
    ASSERT_EQ(LoadMaterial(file.path.c_str(), &g.m), S_OK);
    ASSERT_NE(g.m->baseTexture, nullptr);
    // keepColor comes back from the record as the only flag, and the diffuse colour stays the
    // record's own, unlike the white that an image loaded by itself gets.
    EXPECT_EQ(g.m->flags, kMatFlagKeepColor);
    EXPECT_TRUE(Near(g.m->colors.Diffuse, 0.2f, 0.4f, 0.6f, 1.0f)); // kept: within 8-bit rounding
}

TEST(Materials, DescriptionRules) {
    test::TempFile bmp("vi_mat_refl.bmp", test::EncodeBmp24(test::Quadrants(8)));
    TexturesBeside beside(bmp.path);
    {
        // Power: below 1 but not 0 becomes 5.
        const float powers[][2] = {{0.5f, 5.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {20.0f, 20.0f}};
        // p[0] goes into the description and p[1] is what the material must hold: 0.5 turns into
        // 5, while 0 and 1, the two edges of the rule, pass unchanged.
        for (const auto& p : powers) {
            DescGuard d;
            d.d->material.Power = p[0];
            MaterialGuard g;
            ASSERT_EQ(CreateMaterialFromDesc(d.d, &g.m), S_OK);
            EXPECT_EQ(g.m->colors.Power, p[1]) << p[0];
        }
    }
    {
        // Mirrors are opaque unless the option lets them keep their transparency.
        for (uint8_t on : {0, 1}) {
            // Declared inside the loop, so each pass restores the option before the next one sets
            // its own value, and the material is created while the option is in force.
            MirrorOption option(on);
            DescGuard d;
            d.d->mirror = 1;
            d.d->material.Diffuse = {1, 1, 1, 0.3f};
            MaterialGuard g;
            ASSERT_EQ(CreateMaterialFromDesc(d.d, &g.m), S_OK);
            EXPECT_NEAR(g.m->colors.Diffuse.a, on ? 0.3f : 1.0f, 1e-6) << int(on);
            EXPECT_TRUE(g.m->flags & kMatFlagMirror);
        }
    }
    {
        // Reflection only: the base name is the reflection map.
        DescGuard d;
        // Additive reflection is requested too, but the masked flag check below expects its bit to
        // be absent and the transform bit to be set.
        d.d->reflectionOnly = 1;
        d.d->additiveReflection = 1;
        d.d->baseTextureName = AllocDescString(bmp.path.c_str());
        d.d->material.Specular = {0.5f, 0.5f, 0.5f, 0.7f};
        d.d->material.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
        MaterialGuard g;
        ASSERT_EQ(CreateMaterialFromDesc(d.d, &g.m), S_OK);
        EXPECT_EQ(g.m->baseTexture, nullptr);
        ASSERT_NE(g.m->reflectionTexture, nullptr);
        // The reflection-only case clears the colour of both specular and ambient. The specular
        // alpha of 0.7 survives and also replaces the ambient alpha, which was given as 1.
        EXPECT_TRUE(Near(g.m->colors.Specular, 0, 0, 0, 0.7f));
        EXPECT_TRUE(Near(g.m->colors.Ambient, 0, 0, 0, 0.7f));
        EXPECT_EQ(g.m->flags & (kMatFlagAdditiveReflection | kMatFlagReflectionTransform),
                  kMatFlagReflectionTransform);
        ASSERT_NE(g.m->reflectionTransform, nullptr);
        // The test sets no reflection transform, yet the material gets one. Scale 0.5 with offset
        // 0.25 takes u from 0..1 to 0.25..0.75: 1 x 0.5 + 0.25 = 0.75.
        EXPECT_FLOAT_EQ(g.m->reflectionTransform->matrix[0][0], 0.5f);
        EXPECT_FLOAT_EQ(g.m->reflectionTransform->matrix[3][0], 0.25f);
        EXPECT_FLOAT_EQ(g.m->reflectionTransform->matrix[3][1], 0.25f);
    }
    {
        // Effect indices beyond the table, or of records that do not animate, select effect 0; an animated
        // record's index within the table (scroll, sprite sheet, spiral) stays.
        DescGuard d;
        d.d->hasBaseTransform = d.d->hasReflectionTransform = d.d->hasBumpTransform = 1;
        d.d->baseTransform.animated = 1;
        // The table has three effects, so 7 is out of range even for an animated record. The
        // reflection's 1 is in range but not animated, and the bump's 2 is the last valid index.
        d.d->baseTransform.effectIndex = 7;
        d.d->reflectionTransform.effectIndex = 1;
        d.d->bumpTransform.animated = 1;
        d.d->bumpTransform.effectIndex = 2;
        MaterialGuard g;
        ASSERT_EQ(CreateMaterialFromDesc(d.d, &g.m), S_OK);
        EXPECT_EQ(g.m->baseTransform->effectIndex, 0u);
        EXPECT_EQ(g.m->reflectionTransform->effectIndex, 0u);
        ASSERT_NE(g.m->bumpTransform, nullptr);
        EXPECT_EQ(g.m->bumpTransform->effectIndex, 2u);
        EXPECT_EQ(g.m->flags & (kMatFlagBaseTransform | kMatFlagReflectionTransform),
                  kMatFlagBaseTransform | kMatFlagReflectionTransform);
    }
}

TEST(Materials, LibraryWrittenAndReadBackGivesTheSameDescriptions) {
    test::TempFile bmp("vi_mat_lib.bmp", test::EncodeBmp24(test::Quadrants(8)));
    TexturesBeside beside(bmp.path);
    DescGuard a, b;
    a.d->material.Diffuse = {1.0f, 0.0f, 0.2f, 0.4f};
    a.d->material.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    a.d->material.Power = 12;
    a.d->name = AllocDescString("Lack");
    a.d->twoSided = a.d->alphaTest = 1;
    a.d->hasMergeRules = 1;
    a.d->mergeRules[4] = 2;
    a.d->mergeRules[17] = 3;
    a.d->hasBaseTransform = 1;
    a.d->baseTransform.matrix[3][0] = 0.5f;
    a.d->baseTransform.addressU = 3;
    a.d->mirrorReflectivity = 0.25f;
    b.d->keepColor = 1;
    b.d->material.Diffuse = {0.6f, 0.6f, 0.6f, 1.0f};
    b.d->baseTextureName = AllocDescString(bmp.path.c_str());
    std::vector<uint8_t> lib;
    // The second list gives a description index for each slot: 0 and 2 share the first
    // description, 3 and 4 the third, and 1 stays empty. The null description in the middle is
    // allowed because no slot refers to it.
    ASSERT_TRUE(WriteMaterialLibrary({a.d, nullptr, b.d}, {0, kEmptySlot, 0, 2, 2}, true, 3, lib));

    Material_** slots = nullptr;
    uint32_t count = 0, consumed = 0;
    ASSERT_EQ(LoadMaterialLibrary(lib.data(), lib.size(), &slots, &count, &consumed), S_OK);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(consumed, lib.size());
    EXPECT_EQ(slots[1], nullptr);
    ASSERT_NE(slots[0], nullptr);
    // Slots with the same index hold the same material, with one reference counted for each slot.
    EXPECT_EQ(slots[0], slots[2]);
    EXPECT_EQ(slots[0]->RefCount(), 2);
    ASSERT_NE(slots[3], nullptr);
    EXPECT_EQ(slots[3]->RefCount(), 2);

    MaterialDescStruct_TYP* back = nullptr;
    ASSERT_EQ(CreateMaterialDesc(slots[0], &back), S_OK);
    // FreeMaterialDesc wants the address of the pointer, so the deleter passes that of its own
    // parameter. Holding back this way frees it even if a later ASSERT returns.
    std::unique_ptr<MaterialDescStruct_TYP, void (*)(MaterialDescStruct_TYP*)> hold(
        back, [](MaterialDescStruct_TYP* d) { FreeMaterialDesc(&d); });
    EXPECT_STREQ(back->name, "Lack");
    EXPECT_NEAR(back->material.Diffuse.b, 0.2f, 0.5f / 255); // 8 bits a channel in the record
    EXPECT_NEAR(back->material.Diffuse.a, 0.4f, 0.5f / 255);
    EXPECT_EQ(back->material.Power, 12.0f);
    // One sum checks three switches: the two that were set count 1 each and keepColor must have
    // stayed 0.
    EXPECT_EQ(back->twoSided + back->alphaTest + back->keepColor, 2);
    EXPECT_EQ(back->mergeRules[4], 2);
    EXPECT_EQ(back->mergeRules[17], 3);
    // Compares the whole struct bytewise, so the fields the test never touched must survive the
    // round trip too.
    EXPECT_EQ(std::memcmp(&back->baseTransform, &a.d->baseTransform, sizeof back->baseTransform), 0);
    EXPECT_EQ(back->mirrorReflectivity, 0.25f);
    EXPECT_EQ(back->baseTextureName, nullptr);

    // The textured record: its texture is loaded once, and the written name loads the same texture.
    MaterialDescStruct_TYP* textured = nullptr;
    ASSERT_EQ(CreateMaterialDesc(slots[3], &textured), S_OK);
    ASSERT_NE(textured->baseTextureName, nullptr);
    EXPECT_NEAR(textured->material.Diffuse.r, 0.6f, 0.5f / 255); // the own colour, not the white
    MaterialGuard reread;
    // Goes through the name written into the description, and must reach the same texture object
    // instead of loading a second copy.
    ASSERT_EQ(CreateMaterialFromDesc(textured, &reread.m), S_OK);
    EXPECT_EQ(reread.m->baseTexture, slots[3]->baseTexture);
    FreeMaterialDesc(&textured);

    // Sets slots to null, so everything read through slots has to come before this call. The next
    // call then fails on its arguments.
    EXPECT_EQ(ReleaseMaterialArray(&slots, count), S_OK);
    EXPECT_EQ(slots, nullptr);
    EXPECT_EQ(ReleaseMaterialArray(&slots, 0), E_INVALIDARG);
    EXPECT_EQ(ReleaseMaterialArray(nullptr, 1), E_INVALIDARG);

    // Damages the first byte only: bad data gives E_FAIL, whereas a null buffer gives
    // E_INVALIDARG.
    lib[0] = 'X';
    EXPECT_EQ(LoadMaterialLibrary(lib.data(), lib.size(), &slots, &count, nullptr), E_FAIL);
    EXPECT_EQ(LoadMaterialLibrary(nullptr, 0, &slots, &count, nullptr), E_INVALIDARG);
}

TEST(Materials, GeneratedBumpIsNamedByItsSourceImage) {
    test::TempFile png("vi_mat_bump.png", test::EncodeWithGdiplus(test::Quadrants(8), L"image/png"));
    DescGuard d;
    d.d->bumpTextureName = AllocDescString(png.path.c_str());
    MaterialGuard g;
    ASSERT_EQ(CreateMaterialFromDesc(d.d, &g.m), S_OK);
    // Where the bump format is not supported, the material is still created, only without a bump
    // texture. The skip returns from the test, and the guards clean up as usual.
    if (!g.m->bumpTexture)
        GTEST_SKIP() << "no V8U8 textures";
    Texture_* source = g.m->bumpTexture->BumpSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->RefCount(), 1); // held by the bump texture only
    MaterialDescStruct_TYP* back = nullptr;
    ASSERT_EQ(CreateMaterialDesc(g.m, &back), S_OK);
    ASSERT_NE(back->bumpTextureName, nullptr);
    // The description carries the name of the image the bump map was made from. Creating a
    // material from that name must lead back to the existing bump map.
    EXPECT_STREQ(back->bumpTextureName, source->Item()->resolvedName);
    MaterialGuard again;
    ASSERT_EQ(CreateMaterialFromDesc(back, &again.m), S_OK);
    EXPECT_EQ(again.m->bumpTexture, g.m->bumpTexture); // the same bump map
    FreeMaterialDesc(&back);
}

TEST(Materials, CloneSharesNamelessTextures) {
    const std::vector<uint8_t> bmp = test::EncodeBmp24(test::Quadrants(8));
    Texture_* memory = nullptr;
    ASSERT_EQ(LoadTextureFromMemory(bmp.data(), uint32_t(bmp.size()), nullptr, &memory, nullptr), S_OK);
    MaterialGuard original;
    original.m =
        new Material_(nullptr, memory, nullptr, nullptr, false, true, false, 1.0f, 1.0f, true, false);
    // Drops the test's own reference. The material has taken another, so the count of 2 after
    // cloning is the original plus the clone.
    ReleaseTexture(&memory);
    EXPECT_EQ(original.m->flags & kMatFlagBaseTransform, kMatFlagBaseTransform); // 8 x 8: point filtered
    EXPECT_EQ(original.m->baseTransform->pointMagnification, 1);
    // Changed after construction, so the clone has to copy the current colours and cannot get them
    // from the constructor's defaults.
    original.m->colors.Diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
    MaterialGuard clone;
    clone.m = original.m->Clone();
    ASSERT_NE(clone.m, nullptr);
    EXPECT_NE(clone.m, original.m);
    EXPECT_EQ(clone.m->baseTexture, original.m->baseTexture);
    EXPECT_EQ(original.m->baseTexture->RefCount(), 2);
    EXPECT_TRUE(Near(clone.m->colors.Diffuse, 0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(clone.m->flags & kMatFlagTwoSided, kMatFlagTwoSided);
}

TEST(Materials, ColourWords) {
    // Arguments run red, green, blue, alpha, while the word has alpha on top. Channels are
    // truncated, not rounded: 0.5 x 255 = 127.5 gives 0x7F.
    EXPECT_EQ(ColorValueToArgb(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
    // Values outside 0..1 are clamped (2 to 0xFF, -1 to 0), NaN counts as 0, and 0.999 x 255 =
    // 254.7 truncates to 0xFE.
    EXPECT_EQ(ColorValueToArgb(2.0f, -1.0f, NAN, 0.999f), 0xFEFF0000u);
}

namespace {

// A loader that knows "ALT_MAIN" and "ALT_ONE" (both the same image) and reports two alternatives of
// "ALT_MAIN", one of which no loader can find.
std::vector<uint8_t> g_altImage;

// Hands out pointers to the global image and to the request's own name without copying, so
// g_altImage must not change while a load is using it.
int32_t AltLoad(const LoaderRequestStruct_TYP* request, void** bytes, uint32_t* size, char** resolved,
                void** cookie) {
    const std::string n = request->name;
    if (n != "ALT_MAIN" && n != "ALT_ONE")
        return kLoaderNotMine;
    *bytes = g_altImage.data();
    *size = uint32_t(g_altImage.size());
    *resolved = const_cast<char*>(request->name);
    *cookie = nullptr;
    return kLoaderDelivered;
}
// Has nothing to free: the bytes belong to g_altImage, the resolved name to the request, and the
// cookie is null.
void AltRelease(void*, void*, char*, void*, LoadedPart_*) {}
int32_t AltAlternatives(void*, const char* name, IquilVector<LoaderAlternativeStruct_TYP>* list) {
    if (std::string(name) != "ALT_MAIN")
        return kLoaderNotMine;
    list->PushBack({"ALT_MISSING", 9});
    list->PushBack({"ALT_ONE", 7});
    return 0;
}

} // namespace

TEST(Materials, AlternativesOfTexturesAndMaterialsAreLoadedWithTheirTags) {
    // Filled before the loaders are registered, because AltLoad delivers whatever the vector holds
    // at that moment.
    g_altImage = test::EncodeWithGdiplus(test::Quadrants(8), L"image/png");
    LoaderCallbacksStruct_TYP callbacks{};
    callbacks.load = AltLoad;
    callbacks.release = AltRelease;
    callbacks.getAlternatives = AltAlternatives;
    Loader_* textures = nullptr;
    Loader_* materials = nullptr;
    ASSERT_EQ(RegisterLoader(kKindTexture, &callbacks, true, &textures), S_OK);
    // The same callbacks serve both kinds, so the material "ALT_MAIN" is made from image bytes and
    // ends up with a base texture.
    ASSERT_EQ(RegisterLoader(kKindMaterial, &callbacks, true, &materials), S_OK);
    {
        // The inner scope makes the guard release its material before the loaders are unregistered
        // below.
        Texture_* t = nullptr;
        ASSERT_EQ(LoadTexture("ALT_MAIN", nullptr, &t), S_OK);
        ASSERT_EQ(t->Alternatives().size(), 1u); // the missing one is skipped
        EXPECT_EQ(t->Alternatives()[0].tag, 7u);
        EXPECT_TRUE(t->Alternatives()[0].texture->Alternatives().empty()); // not asked again
        ReleaseTexture(&t);

        MaterialGuard m;
        ASSERT_EQ(LoadMaterial("ALT_MAIN", &m.m), S_OK);
        ASSERT_EQ(m.m->alternatives.size(), 1u);
        EXPECT_EQ(m.m->alternatives[0].tag, 7u);
        ASSERT_NE(m.m->alternatives[0].material->baseTexture, nullptr);
    }
    UnregisterLoader(&materials);
    UnregisterLoader(&textures);
}
