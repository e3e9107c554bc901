/*
 * Prepares a model on a worker thread and lends the result out once. Worker and owner share m_file
 * and m_prepared without a lock, so Begin, Take and Abandon join the thread before they touch
 * either.
 */
#include "viewer/startup_model_load.h"

#include <cstdint>

namespace vi::viewer {

void StartupModelLoad::Begin(const char* path) {
    Abandon();
    if (!path || !*path)
        return;
    try {
        m_path = path;
        m_file = std::make_unique<CMappedFile>(path, false);
        m_prepared = std::make_unique<ZTX::PreparedModelLoad>();
        m_thread = std::thread([this] {
            bool ready = false;
            try {
                ready = m_file->Map(m_path.c_str()) && m_file->GetData() && m_file->GetSize() <= UINT32_MAX &&
                        m_prepared->Prepare(m_file->GetData(), uint32_t(m_file->GetSize()));
            } catch (...) {
                ready = false; // the open reads the file itself
            }
            if (!ready) {
                // Dropping the prepared load is how a failure reaches Take, which then returns
                // null.
                m_prepared.reset();
                m_file.reset();
            }
        });
    } catch (...) {
        // Reached when an allocation or the thread's start throws, so no worker is using these
        // members.
        m_prepared.reset();
        m_file.reset();
    }
}

ZTX::PreparedModelLoad* StartupModelLoad::Take(const char* path) {
    if (m_thread.joinable())
        m_thread.join();
    if (m_taken || !path || m_path != path || !m_prepared)
        return nullptr;
    m_taken = true;
    return m_prepared.get();
}

void StartupModelLoad::Abandon() {
    if (m_thread.joinable())
        m_thread.join();
    m_prepared.reset();
    m_file.reset();
    m_path.clear();
    m_taken = false;
}

} // namespace vi::viewer
