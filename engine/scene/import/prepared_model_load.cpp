#include "engine/scene/import/prepared_model_load.h"

#include <cstring>

#include "engine/scene/import/3ds_model.h"

namespace ZTX {

PreparedModelLoad::PreparedModelLoad() = default;
PreparedModelLoad::~PreparedModelLoad() = default;

bool PreparedModelLoad::Prepare(const uint8_t* bytes, uint32_t size) {
    Clear();
    if (!bytes || !Is3DSFile(bytes, size))
        return false;
    auto studio = std::make_unique<Prepared3DSModel>();
    if (!studio->Prepare(bytes, size))
        return false;
    studio_ = std::move(studio);
    bytes_ = bytes;
    size_ = size;
    return true;
}

bool PreparedModelLoad::Ready() const {
    return studio_ && studio_->Ready();
}

bool PreparedModelLoad::Holds(const uint8_t* bytes, uint32_t size) const {
    return Ready() && bytes && size == size_ && (bytes == bytes_ || std::memcmp(bytes, bytes_, size) == 0);
}

void PreparedModelLoad::Clear() {
    studio_.reset();
    bytes_ = nullptr;
    size_ = 0;
}

} // namespace ZTX
