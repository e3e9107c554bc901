// The cache of released shared parts: oldest first, bounded by a byte budget.

#include "engine/core/resource_manager.h"

namespace ZTX {

namespace {
uint32_t ItemSize(const LoadedPart_* part) {
    return part->Item() ? part->Item()->size : 0;
}
} // namespace

ReleaseCache_::~ReleaseCache_() {
    parts.clear();
}

// Every removal unlinks the part before its item is destroyed: destroying a part may release further
// shared parts, which come back here.

void ReleaseCache_::Put(LoadedPart_* part) {
    if (!part)
        return;
    part->ReleaseSecondaryDeviceData();
    if (!enabled)
        return;
    const uint32_t size = ItemSize(part);
    while (total != 0 && !parts.empty() && uint64_t(total) + size > budget) {
        LoadedPart_* oldest = parts.front();
        parts.pop_front();
        total -= ItemSize(oldest);
        if (loaders_)
            loaders_->DestroyItem(oldest->Item());
    }
    parts.push_back(part);
    total += size;
}

void ReleaseCache_::Take(LoadedPart_* part) {
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        if (*it == part) {
            parts.erase(it);
            total -= ItemSize(part);
            return;
        }
    }
}

void ReleaseCache_::Flush() {
    while (!parts.empty()) {
        LoadedPart_* oldest = parts.front();
        parts.pop_front();
        total -= ItemSize(oldest);
        if (loaders_)
            loaders_->DestroyItem(oldest->Item());
    }
}

void ReleaseCache_::DropLoader(Loader_* loader) {
    for (;;) {
        auto it = parts.begin();
        while (it != parts.end() && !((*it)->Item() && (*it)->Item()->loader == loader))
            ++it;
        if (it == parts.end())
            return;
        LoadedPart_* part = *it;
        parts.erase(it);
        total -= ItemSize(part);
        if (loaders_)
            loaders_->DestroyItem(part->Item());
    }
}

} // namespace ZTX
