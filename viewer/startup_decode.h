#pragma once
// The start-up file mapped and decoded, and its models' device-free build steps done, on a thread of its own
// while the engine starts (none of that needs the engine). The window's first open of that file takes them
// when the file still holds the same bytes; everything the user sees happens in the open, in its order, as
// without it.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/file/mapped_file.h"
#include "codec/y3d_prepared.h"

namespace vi::viewer {

class StartupDecode {
  public:
    StartupDecode() = default;
    ~StartupDecode() { Abandon(); }
    StartupDecode(const StartupDecode&) = delete;
    StartupDecode& operator=(const StartupDecode&) = delete;

    // Starts decoding the file (no decode when no thread can be made).
    void Begin(const char* path);
    // The decode of path when it was begun for that path and bytes holds the bytes it decoded; null
    // otherwise. Waits for the decode and its models; once only.
    std::unique_ptr<vi::codec::Y3DPreparedFile> Take(const char* path, const uint8_t* bytes, uint64_t size);
    // Waits for the decode and drops it.
    void Abandon();

  private:
    std::string m_path;
    std::thread m_thread;
    std::unique_ptr<CMappedFile> m_file;
    std::unique_ptr<vi::codec::Y3DPreparedFile> m_decoded;
};

} // namespace vi::viewer
