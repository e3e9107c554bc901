#pragma once
// Freeing the pieces of a loader item; shared by the registry, the cache and part release.

#include "engine/core/resource_manager.h"

namespace ZTX {

// Gives back what the item still holds of its bytes: its own copy is freed, a loader's bytes, name and
// cookie go back through the loader's release callback. Clears the three fields.
void GiveBackRawBytes(LoadedItemStruct_TYP* item, LoadedPart_* part);
// Frees both names and the record itself (not the part).
void FreeItemRecord(LoadedItemStruct_TYP* item);
// Whether the current context keeps the raw bytes of this kind after a part is attached.
bool KeepsRawData(int32_t kind);

} // namespace ZTX
