// Engine start and stop: the process-wide current and own contexts.

#include <windows.h>

#include "engine/context/default_loaders.h"
#include "engine/context/engine.h"

namespace ZTX {

namespace {
AllGlobals_* g_current = nullptr; // consulted by every engine call
AllGlobals_* g_own = nullptr;     // the one this module created
int32_t g_sharedStarts = 0;       // this module's starts counted on a foreign current context

void MakeCurrent(AllGlobals_* context) {
    g_current = context;
    SetCurrentRenderContext(context);
}

int32_t DeviceResult(const AllGlobals_* context) {
    if (context->started)
        return 0;
    const int code = context->devices.code();
    return code < 0 ? code : -2;
}
} // namespace

AllGlobals_* CurrentContext() {
    return g_current;
}

AllGlobals_* StartedContext() {
    return g_current && g_current->started ? g_current : nullptr;
}

bool IsEngineContext(const AllGlobals_* context) {
    return context != nullptr && context->magic == AllGlobals_::kMagic;
}

int32_t ZXStart(const EngineSettingsStruct_TYP* settings) {
    return ZXStartEx(settings, nullptr);
}

int32_t ZXStartEx(const EngineSettingsStruct_TYP* settings, AllGlobals_* shared) {
    const EngineSettingsStruct_TYP copy = settings ? *settings : DefaultEngineSettings();
    if (shared && !IsEngineContext(shared))
        return E_FAIL;
    if (shared == g_own)
        shared = nullptr; // our own context handed back is a plain start
    if (!shared && g_current) {
        if (g_current == g_own) {
            ++g_current->startCount;
        } else {
            ++g_current->shareCount;
            ++g_sharedStarts;
        }
        return DeviceResult(g_current);
    }
    if (!g_own) {
        g_own = new AllGlobals_(copy);
        MakeCurrent(g_own);
        RegisterDefaultLoaders();
        CreateEngineTexEffectTable(*g_own);
    }
    if (shared) {
        ++shared->shareCount;
        ++g_sharedStarts;
        MakeCurrent(shared);
    } else {
        ++g_current->startCount;
    }
    return DeviceResult(g_current);
}

int32_t ZXStop() {
    if (!g_current)
        return E_FAIL;
    if (g_current != g_own) {
        // Starts on a foreign context were counted in its share count and in this module.
        if (g_current->shareCount > 0)
            --g_current->shareCount;
        if (g_sharedStarts > 0)
            --g_sharedStarts;
        if (g_sharedStarts > 0)
            return 0;
        MakeCurrent(g_own);
        if (!g_own || g_own->startCount > 0)
            return 0;
    } else if (--g_current->startCount > 0) {
        return 0;
    }
    FreeEngineTexEffectTable(*g_own);
    try {
        delete g_own;
    } catch (...) {
    }
    g_own = nullptr;
    MakeCurrent(nullptr);
    return 0;
}

} // namespace ZTX
