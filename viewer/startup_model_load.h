#pragma once
// The start-up file's model load prepared on a thread of its own while the engine starts (reading, planning,
// buckets, normals: none of that needs the engine). The window's first open of that file hands it to the
// model loader, which takes it only when the file it loads holds the bytes prepared; everything the user
// sees happens in the open, in its order, as without it.

#include <memory>
#include <string>
#include <thread>

#include "engine/scene/import/prepared_model_load.h"
#include "platform/file/mapped_file.h"

namespace vi::viewer {

class StartupModelLoad {
  public:
    StartupModelLoad() = default;
    ~StartupModelLoad() { Abandon(); }
    StartupModelLoad(const StartupModelLoad&) = delete;
    StartupModelLoad& operator=(const StartupModelLoad&) = delete;

    // Starts preparing the file's model (nothing when no thread can be made).
    void Begin(const char* path);
    // The prepared load when it was begun for path and prepared something; null otherwise. Waits for the
    // preparation; once only. The load stays valid until Abandon or the next Begin.
    ZTX::PreparedModelLoad* Take(const char* path);
    // Waits for the preparation and drops it.
    void Abandon();

  private:
    std::string m_path;
    std::thread m_thread;
    std::unique_ptr<CMappedFile> m_file;
    std::unique_ptr<ZTX::PreparedModelLoad> m_prepared;
    bool m_taken = false;
};

} // namespace vi::viewer
