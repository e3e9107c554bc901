/*
 * Serves models, companion lists, detail levels and alternatives out of maps held by the test,
 * through the engine's loader callbacks. Each callback gets the maps back from its user pointer
 * and answers kLoaderNotMine for a name it lacks. The two loaders hand out heap blocks, which
 * Release later frees.
 */
#include "tests/support/memory_models/memory_models.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/core_globals.h"

using namespace ZTX;

namespace memory_models {

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

int32_t LoadFile(const LoaderRequestStruct_TYP* r, void** bytes, uint32_t* size, char** resolved,
                 void** cookie) {
    auto* m = static_cast<Models*>(r->user);
    const std::string name = Upper(r->name);
    auto it = m->files.find(name);
    if (it == m->files.end())
        return kLoaderNotMine;
    // Counted only after a hit, so requests for unknown names leave no entry.
    ++m->loads[name];
    const FileLoaderStruct_TYP* tex = CurrentCoreContext()->FileLoaderFor(kKindTexture);
    m->textureDirDuringLoad[name] = tex && tex->secondaryDir ? tex->secondaryDir : "";
    *bytes = std::malloc(it->second.size());
    std::memcpy(*bytes, it->second.data(), it->second.size());
    *size = uint32_t(it->second.size());
    *resolved = UpperCaseCopy(name.c_str());
    *cookie = nullptr;
    return kLoaderDelivered;
}

int32_t LoadCompanion(const LoaderRequestStruct_TYP* r, void** bytes, uint32_t* size, char** resolved,
                      void** cookie) {
    auto* m = static_cast<Models*>(r->user);
    auto it = m->companions.find(Upper(r->name));
    if (it == m->companions.end())
        return kLoaderNotMine;
    // The record carries a pointer to the entries, not a copy, so the companion vector must stay
    // alive and unresized while the record is in use.
    const uint32_t count = uint32_t(it->second.size());
    const ModelChunkStruct_TYP* entries = it->second.data();
    auto* record = static_cast<uint8_t*>(std::malloc(4 + sizeof(entries)));
    std::memcpy(record, &count, 4);
    // Copied bytewise because offset 4 need not be aligned for a pointer; with 8-byte pointers the
    // record takes 12 bytes.
    std::memcpy(record + 4, &entries, sizeof(entries));
    *bytes = record;
    *size = uint32_t(4 + sizeof(entries));
    *resolved = UpperCaseCopy(Upper(r->name).c_str());
    *cookie = nullptr;
    return kLoaderDelivered;
}

void Release(void*, void* bytes, char* name, void*, LoadedPart_*) {
    std::free(bytes);
    std::free(name);
}

// Looks the name up as given, without the upper-casing the loaders do. A known name with an empty
// list still returns 0.
int32_t LevelsOf(void* user, const char* name, IquilVector<LoaderLODStruct_TYP>* list) {
    auto* m = static_cast<Models*>(user);
    auto it = m->levels.find(name);
    if (it == m->levels.end())
        return kLoaderNotMine;
    for (auto& [n, key] : it->second)
        list->PushBack({n.c_str(), key});
    return 0;
}

int32_t AlternativesOf(void* user, const char* name, IquilVector<LoaderAlternativeStruct_TYP>* list) {
    auto* m = static_cast<Models*>(user);
    auto it = m->alternatives.find(name);
    if (it == m->alternatives.end())
        return kLoaderNotMine;
    // The references keep c_str() pointing at the strings stored in the map rather than at loop
    // copies.
    for (auto& [n, tag] : it->second)
        list->PushBack({n.c_str(), tag});
    return 0;
}

} // namespace memory_models
