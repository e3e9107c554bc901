#pragma once
// The export's file outputs: a 24-bit BMP written top-down row by row, and a progressive JPEG through
// libjpeg, whose fatal errors end the file, never the process. A file that is abandoned (a failed write, a
// cancel) is closed and removed. Windows-free.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame/export/export_run.h"

namespace ZTX {

// A BMP row of width 24-bit pixels, padded to a multiple of 4 bytes.
uint32_t BmpRowBytes(uint32_t width);
// One row of 32-bit pixels as blue, green, red, padded with zeros; row holds BmpRowBytes(width) bytes.
bool WriteBmpRow(std::FILE* file, const uint8_t* pixels, uint32_t width, uint8_t* row);
// 0.0 to 1.0 to libjpeg's 0 to 100, rounded half up; values outside clamp.
int JpegQuality(float fraction);
// What libjpeg may hold for one image (a progressive JPEG holds all of its coefficients): about 18,000 x
// 18,000 pixels.
constexpr uint64_t kJpegMemoryLimit = uint64_t(1) << 30;

class BmpFileOutput final : public ExportOutput {
  public:
    ~BmpFileOutput() override;
    // Creates the file and writes both headers (height stored negated: rows run top-down). False when the
    // file cannot be created or a header cannot be written; a file that was created is removed again.
    bool Open(const char* path, uint32_t width, uint32_t height);
    bool WriteRows(const uint8_t* pixels, uint32_t rows, uint32_t width) override;
    // False when the last bytes could not be written; the file is then removed.
    bool Close();
    void Abandon();

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::vector<uint8_t> row_;
};

class JpegFileOutput final : public ExportOutput {
  public:
    JpegFileOutput();
    ~JpegFileOutput() override;
    // Creates the file and starts a progressive JPEG of width x height at the quality fraction. False (and
    // no file) when the file cannot be created or libjpeg refuses the image (too wide or high, or more than
    // kJpegMemoryLimit to hold).
    bool Open(const char* path, uint32_t width, uint32_t height, float quality);
    bool WriteRows(const uint8_t* pixels, uint32_t rows, uint32_t width) override;
    // Finishes the image and closes the file; on failure the file is removed.
    bool Close();
    void Abandon();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ZTX
