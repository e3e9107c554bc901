// Dropping a reference to a loaded part.

#include "engine/core/item_memory.h"
#include "engine/core/resource_manager.h"

namespace ZTX {

void LoadedPart_::Release() {
    if (refCount_ <= 0)
        return; // already released: a cached part must not enter the cache twice
    if (--refCount_ > 0)
        return;
    refCount_ = 0;
    LoadedItemStruct_TYP* item = item_;
    if (!item) {
        delete this;
        return;
    }
    ResourceContext_* context = CurrentResourceContext();
    AllLoaders_* loaders = context ? context->loaders : nullptr;
    if (!(item->flags & kItemNoCache)) {
        ReleaseCache_* cache = context ? context->cache : nullptr;
        if (cache && cache->enabled)
            cache->Put(this);
        else if (loaders)
            loaders->DestroyItem(item);
        return;
    }
    if (!(item->flags & kItemPrivate)) {
        if (loaders)
            loaders->DestroyItem(item);
        return;
    }
    // Private: neither listed nor cached.
    DestroyItemAndPart(item, this);
}

void DestroyItemAndPart(LoadedItemStruct_TYP* item, LoadedPart_* part) {
    GiveBackRawBytes(item, part);
    FreeItemRecord(item);
    if (part) {
        part->item_ = nullptr;
        delete part;
    }
}

} // namespace ZTX
