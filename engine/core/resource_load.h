#pragma once
// The protocol by which every resource kind is loaded, written once. The caller finds or loads the item
// (FindOrLoadSharedItem, or AddMemoryItem), with the error codes its kind answers; PartOfItem does the rest:
// the item's part when it has one (the lookup gave it the caller's reference), else a part built from the
// item's bytes; a failed build gives the bytes back and destroys the item, so the name is asked of the
// loaders again next time.

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/quil_vector.h"
#include "engine/core/resource_manager.h"

namespace ZTX {

// Gives up an item whose part could not be built: AttachPartToItem(item, null), then DestroyItem.
inline void DiscardUnbuiltItem(AllLoaders_& loaders, LoadedItemStruct_TYP* item) {
    AttachPartToItem(item, nullptr);
    loaders.DestroyItem(item);
}

// Deletes a part whose build failed after its constructor had attached it to the item (as model builders
// do); the item keeps no pointer to it, so it can then be given up.
inline void DeleteFailedPart(LoadedItemStruct_TYP* item, LoadedPart_* part) {
    if (!part)
        return;
    if (item && item->part == part)
        AttachPartToItem(item, nullptr);
    delete part;
}

// build(item, &part) returns a code and, on success, the new part, whose constructor has attached it to the
// item. It leaves no part behind when it fails. *built tells a new part from one the item already had.
// Returns 0, or the build's code (E_FAIL when it gave no part and no code). A build that throws gives the
// item up as a failed one does, and the exception goes on to the flat call's guard (GuardedCall).
template <class Part, class Build>
int32_t PartOfItem(AllLoaders_& loaders, LoadedItemStruct_TYP* item, Part** out, bool* built, Build&& build) {
    *out = nullptr;
    *built = false;
    if (item->part) {
        *out = static_cast<Part*>(item->part);
        return kOk;
    }
    Part* part = nullptr;
    int32_t result = kEFail;
    try {
        result = std::forward<Build>(build)(item, &part);
    } catch (...) {
        // A part constructor that threw after attaching itself left the item pointing at freed memory;
        // giving the item up detaches that pointer before the item goes.
        DiscardUnbuiltItem(loaders, item);
        throw;
    }
    if (result < 0 || !part) {
        DiscardUnbuiltItem(loaders, item);
        return result < 0 ? result : kEFail;
    }
    *out = part;
    *built = true;
    return kOk;
}

// Loads one entry of a list for add; an entry that fails, also by running out of memory, is skipped.
template <class Part, class Load, class Add>
void LoadListEntry(const char* name, Load& load, Add& add) noexcept {
    Part* part = nullptr;
    bool kept = false;
    try {
        if (name && load(name, &part) >= 0 && part) {
            add(part);
            kept = true;
        }
    } catch (const std::bad_alloc&) {
    }
    if (part && !kept)
        part->Release();
}

// Loads each alternative that the loaders report for a resolved name: load(name, &part) for each entry with
// a name, in list order, and add(part, tag) for each one that loaded. Running out of memory ends the walk
// with what was added; the resource itself stays loaded.
template <class Part, class Load, class Add>
void LoadAlternativesOf(AllLoaders_& loaders, int32_t kind, const char* resolvedName, Load&& load,
                        Add&& add) {
    if (!resolvedName)
        return;
    try {
        quilVector<LoaderAlternativeStruct_TYP> list;
        if (loaders.GetAlternatives(kind, resolvedName, &list) != kOk)
            return;
        for (uint32_t i = 0; i < list.Size(); ++i) {
            const LoaderAlternativeStruct_TYP element = *list.UncheckedAt(i);
            auto addWithTag = [&](Part* part) { add(part, element.tag); };
            LoadListEntry<Part>(element.name, load, addWithTag);
        }
    } catch (const std::bad_alloc&) {
    }
}

// Loads the detail levels that the loaders report for a resolved name, by ascending key, of several entries
// with one key only the first: load(name, &part) for each, and add(part, key) for each one that loaded.
// Running out of memory ends the walk with what was added.
template <class Part, class Load, class Add>
void LoadDetailLevelsOf(AllLoaders_& loaders, int32_t kind, const char* resolvedName, Load&& load,
                        Add&& add) {
    if (!resolvedName)
        return;
    try {
        quilVector<LoaderLODStruct_TYP> list;
        if (loaders.GetLODs(kind, resolvedName, &list) != kOk)
            return;
        std::vector<LoaderLODStruct_TYP> entries;
        entries.reserve(list.Size());
        for (uint32_t i = 0; i < list.Size(); ++i)
            entries.push_back(*list.UncheckedAt(i));
        std::stable_sort(
            entries.begin(), entries.end(),
            [](const LoaderLODStruct_TYP& a, const LoaderLODStruct_TYP& b) { return a.key < b.key; });
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i > 0 && entries[i].key == entries[i - 1].key)
                continue;
            const float key = entries[i].key;
            auto addWithKey = [&](Part* part) { add(part, key); };
            LoadListEntry<Part>(entries[i].name, load, addWithKey);
        }
    } catch (const std::bad_alloc&) {
    }
}

// The name an item is known by: the resolved one, else the requested one.
inline const char* ItemName(const LoadedItemStruct_TYP* item) {
    return item->resolvedName ? item->resolvedName : item->requestedName;
}

} // namespace ZTX
