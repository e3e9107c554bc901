// Engine start and stop when the Direct3D runtime cannot be loaded (run with d3d9 disabled): counting of
// starts and stops, the context left behind by a failed start, and shared contexts.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/context/engine.h"

using namespace ZTX;

TEST(EngineWithoutDirect3D, AFailedStartLeavesAContextUntilTheLastStop) {
    ASSERT_EQ(CurrentContext(), nullptr);
    EXPECT_EQ(ZXStart(nullptr), -1);
    AllGlobals_* context = CurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(IsEngineContext(context));
    EXPECT_EQ(context->started, 0);
    EXPECT_EQ(context->startCount, 1);
    EXPECT_EQ(StartedContext(), nullptr);
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(context->FileLoaderFor(kind)->loader, nullptr) << kind;
    EXPECT_TRUE(context->loaders.loaders.empty());
    EXPECT_EQ(context->magFilter, 2u);
    EXPECT_EQ(context->minFilter, 2u);
    EXPECT_EQ(context->releaseCache.budget, 0x400000u);
    EXPECT_NE(EngineLock(), nullptr);

    // Null settings are the defaults.
    EXPECT_EQ(context->settings.multisampleType, 0u);
    EXPECT_EQ(context->settings.onePixelBackBuffers, 0);
    EXPECT_EQ(context->settings.keepFpuPrecision, 1);
    EXPECT_EQ(context->settings.secondDevicePerAdapter, 0);

    // Calls that need a started engine refuse.
    LoaderCallbacksStruct_TYP callbacks{};
    Loader_* handle = nullptr;
    EXPECT_EQ(RegisterLoader(kKindModel, &callbacks, false, &handle), static_cast<int32_t>(E_FAIL));
    EXPECT_EQ(RegisterModelFileLoader("C:\\X", 1), static_cast<int32_t>(E_FAIL));
    EXPECT_EQ(context->FileLoaderFor(kKindModel)->searchPath, nullptr);

    // Two starts and one stop leave it running; the second stop destroys it; a third fails.
    EXPECT_EQ(ZXStart(nullptr), -1);
    EXPECT_EQ(context->startCount, 2);
    EXPECT_EQ(ZXStop(), 0);
    EXPECT_EQ(CurrentContext(), context);
    EXPECT_EQ(context->startCount, 1);
    EXPECT_EQ(ZXStop(), 0);
    EXPECT_EQ(CurrentContext(), nullptr);
    EXPECT_EQ(EngineLock(), nullptr);
    EXPECT_EQ(ZXStop(), static_cast<int32_t>(E_FAIL));
}

TEST(EngineWithoutDirect3D, SettingsAreCopiedIntoTheContext) {
    EngineSettingsStruct_TYP settings{};
    settings.multisampleType = 4;
    settings.secondDevicePerAdapter = 1;
    EXPECT_EQ(ZXStart(&settings), -1);
    ASSERT_NE(CurrentContext(), nullptr);
    settings.multisampleType = 0;
    EXPECT_EQ(CurrentContext()->settings.multisampleType, 4u);
    EXPECT_EQ(CurrentContext()->settings.secondDevicePerAdapter, 1);
    EXPECT_EQ(CurrentContext()->settings.keepFpuPrecision, 0);
    EXPECT_EQ(ZXStop(), 0);
}

TEST(EngineWithoutDirect3D, BuiltinTextureListsAreFilledOnce) {
    ASSERT_EQ(ZXStart(nullptr), -1);
    AllGlobals_* context = CurrentContext();
    LoadBuiltinFlareTextures();
    LoadBuiltinGlowTextures();
    // This program carries no "TexFile" resources: every entry is null, and the lists keep their size.
    ASSERT_EQ(context->flareTextures.size(), 3u);
    ASSERT_EQ(context->glowTextures.size(), 4u);
    LoadBuiltinFlareTextures();
    LoadBuiltinGlowTextures();
    EXPECT_EQ(context->flareTextures.size(), 3u);
    EXPECT_EQ(context->glowTextures.size(), 4u);
    for (Texture_* t : context->flareTextures)
        EXPECT_EQ(t, nullptr);
    EXPECT_EQ(ZXStop(), 0);
}

TEST(EngineWithoutDirect3D, SharedContexts) {
    AllGlobals_* foreign = new AllGlobals_(DefaultEngineSettings()); // another module's context
    foreign->startCount = 1;

    AllGlobals_ notAContext(DefaultEngineSettings());
    notAContext.magic = 0;
    EXPECT_EQ(ZXStartEx(nullptr, &notAContext), static_cast<int32_t>(E_FAIL));
    EXPECT_EQ(CurrentContext(), nullptr) << "nothing changes";

    // A start on the shared context creates the own context too and makes the shared one current.
    EXPECT_EQ(ZXStartEx(nullptr, foreign), -1);
    EXPECT_EQ(CurrentContext(), foreign);
    EXPECT_EQ(foreign->shareCount, 1);
    EXPECT_EQ(ZXStart(nullptr), -1); // a plain start while on the shared context
    EXPECT_EQ(foreign->shareCount, 2);

    // Stops count this module's starts down, never the owner's start count.
    EXPECT_EQ(ZXStop(), 0);
    EXPECT_EQ(CurrentContext(), foreign);
    EXPECT_EQ(ZXStop(), 0);
    EXPECT_EQ(CurrentContext(), nullptr) << "the own context is destroyed at the last stop";
    EXPECT_EQ(foreign->shareCount, 0);
    EXPECT_EQ(foreign->startCount, 1);
    delete foreign;
}

TEST(EngineWithoutDirect3D, CriticalSectionsCanBeEnteredAgainByTheirHolder) {
    CRITICAL_SECTION section;
    InitCriticalSectionWithSpinCount(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
}
