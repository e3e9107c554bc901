/*
 * Recognises a model file's bytes as .x or 3D Studio, lets the matching class prepare them, and
 * keeps the result with a borrowed pointer to the bytes, so that a later load can ask whether it
 * was given the same file.
 */
#include "engine/scene/import/prepared_model_load.h"

#include <cstring>

#include "engine/scene/import/3ds_model.h"
#include "engine/scene/import/model_formats.h"
#include "engine/scene/import/xfile_model.h"

namespace ZTX {

PreparedModelLoad::PreparedModelLoad() = default;
PreparedModelLoad::~PreparedModelLoad() = default;

bool PreparedModelLoad::Prepare(const uint8_t* bytes, uint32_t size) {
    Clear();
    if (!bytes)
        return false;
    // The loader's order of recognition: a file both could take is read as .x.
    if (IsXFile(bytes, size)) {
        // Becomes a member only after its Prepare succeeds, so a failure leaves this object empty,
        // as Clear made it.
        auto xfile = std::make_unique<PreparedXModel>();
        if (!xfile->Prepare(bytes, size))
            return false;
        xfile_ = std::move(xfile);
    } else if (Is3DSFile(bytes, size)) {
        auto studio = std::make_unique<Prepared3DSModel>();
        if (!studio->Prepare(bytes, size))
            return false;
        studio_ = std::move(studio);
    } else {
        return false;
    }
    bytes_ = bytes;
    size_ = size;
    return true;
}

bool PreparedModelLoad::Ready() const {
    return (studio_ && studio_->Ready()) || (xfile_ && xfile_->Ready());
}

bool PreparedModelLoad::Holds(const uint8_t* bytes, uint32_t size) const {
    // Equal contents at another address count too; comparing sizes first keeps memcmp inside both
    // buffers.
    return Ready() && bytes && size == size_ && (bytes == bytes_ || std::memcmp(bytes, bytes_, size) == 0);
}

void PreparedModelLoad::Clear() {
    studio_.reset();
    xfile_.reset();
    bytes_ = nullptr;
    size_ = 0;
}

} // namespace ZTX
