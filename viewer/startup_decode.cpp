#include "viewer/startup_decode.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "formats/common/ordered_work.h"
#include "viewer/object_formats.h"

namespace vi::viewer {

void StartupDecode::Begin(const char* path) {
    Abandon();
    if (!path || !*path)
        return;
    try {
        m_path = path;
        m_file = std::make_unique<CMappedFile>(path, false);
        m_decoded = std::make_unique<vi::codec::Y3DPreparedFile>();
        m_thread = std::thread([this] {
            if (!m_file->Map(m_path.c_str()) || !m_file->GetData() || m_file->GetSize() > ULONG_MAX) {
                m_decoded.reset();
                return;
            }
            // The identifiers in the file's byte order (the GUID layout is that order).
            const vi::y3d::Guid* accepted[] = {reinterpret_cast<const vi::y3d::Guid*>(&kFormatMain),
                                               reinterpret_cast<const vi::y3d::Guid*>(&kFormatSecond),
                                               nullptr};
            try {
                vi::y3d::DecodeObjectFile({m_file->GetData(), size_t(m_file->GetSize())}, accepted,
                                          m_decoded->decoded);
                if (m_decoded->decoded.fault != vi::y3d::HeaderFault::none)
                    m_decoded.reset();
                else
                    try {
                        // A quarter of the hardware's threads: the engine starting beside them loses more
                        // to all of them than the models gain, which are ready before it is either way.
                        vi::codec::PrepareDecodedModels(*m_decoded,
                                                        std::max(2u, vi::fmt::HardwareThreads() / 4));
                    } catch (...) {
                        m_decoded->models.clear(); // the models are built from the decode alone
                    }
            } catch (...) {
                m_decoded.reset(); // the open reads the file itself
            }
        });
    } catch (...) {
        m_decoded.reset();
        m_file.reset();
    }
}

std::unique_ptr<vi::codec::Y3DPreparedFile> StartupDecode::Take(const char* path, const uint8_t* bytes,
                                                                uint64_t size) {
    if (m_thread.joinable())
        m_thread.join();
    std::unique_ptr<vi::codec::Y3DPreparedFile> decoded = std::move(m_decoded);
    const bool same = decoded && path && m_path == path && bytes && m_file && m_file->GetData() &&
                      m_file->GetSize() == size && std::memcmp(m_file->GetData(), bytes, size_t(size)) == 0;
    Abandon();
    return same ? std::move(decoded) : nullptr;
}

void StartupDecode::Abandon() {
    if (m_thread.joinable())
        m_thread.join();
    m_decoded.reset();
    m_file.reset();
    m_path.clear();
}

} // namespace vi::viewer
