#pragma once
// Freeing the pieces of a loader item; shared by the registry, the cache and part release.

#include "engine/core/resource_manager.h"

namespace ZTX {

// Gives back what the item still holds of its bytes: its own copy is freed, a loader's bytes, name and
// cookie go back through the loader's release callback. Clears the three fields.
void GiveBackRawBytes(LoadedItemStruct_TYP* item, LoadedPart_* part);
// Frees both names and the record itself (not the part).
void FreeItemRecord(LoadedItemStruct_TYP* item);
// The one teardown of an item that is no longer listed or cached, and of its part (null for none): the
// bytes go back, the record is freed, then the part, detached from it, is deleted (which may release
// further parts, so nothing of the item may be reachable by then).
void DestroyItemAndPart(LoadedItemStruct_TYP* item, LoadedPart_* part);
// Whether the current context keeps the raw bytes of this kind after a part is attached.
bool KeepsRawData(int32_t kind);

} // namespace ZTX
