#include "engine/frame/export/image_files.h"

#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

namespace ZTX {

namespace {

void PutU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

uint32_t BmpRowBytes(uint32_t width) {
    return (width * 3 + 3) & ~3u;
}

bool WriteBmpRow(std::FILE* file, const uint8_t* pixels, uint32_t width, uint8_t* row) {
    const uint32_t bytes = BmpRowBytes(width);
    std::memset(row + bytes - 3, 0, 3);
    for (uint32_t x = 0; x < width; ++x)
        std::memcpy(row + size_t(x) * 3, pixels + size_t(x) * 4, 3);
    return std::fwrite(row, bytes, 1, file) == 1;
}

int JpegQuality(float fraction) {
    if (!(fraction > 0.0f)) // also NaN
        return 0;
    if (fraction >= 1.0f)
        return 100;
    return int(fraction * 100.0f + 0.5f);
}

// ---- BMP ----

BmpFileOutput::~BmpFileOutput() {
    Abandon();
}

bool BmpFileOutput::Open(const char* path, uint32_t width, uint32_t height) {
    file_ = std::fopen(path, "w+b");
    if (!file_)
        return false;
    path_ = path;
    // The size field is 32 bits wide; an image past 4 GiB keeps only its low bits there.
    const uint32_t fileSize = uint32_t(uint64_t(BmpRowBytes(width)) * height + 54);
    uint8_t header[54] = {'B', 'M'};
    PutU32(header + 2, fileSize);
    PutU32(header + 10, 54);
    PutU32(header + 14, 40);
    PutU32(header + 18, width);
    PutU32(header + 22, uint32_t(-int32_t(height))); // negative: top-down rows
    PutU16(header + 26, 1);
    PutU16(header + 28, 24);
    // Compression BI_RGB, image size, resolutions and colour counts stay 0.
    if (std::fwrite(header, 14, 1, file_) != 1 || std::fwrite(header + 14, 40, 1, file_) != 1) {
        Abandon();
        return false;
    }
    row_.assign(BmpRowBytes(width), 0);
    return true;
}

bool BmpFileOutput::WriteRows(const uint8_t* pixels, uint32_t rows, uint32_t width) {
    if (!file_ || row_.size() < BmpRowBytes(width))
        return false;
    for (uint32_t y = 0; y < rows; ++y)
        if (!WriteBmpRow(file_, pixels + size_t(y) * width * 4, width, row_.data()))
            return false;
    return true;
}

bool BmpFileOutput::Close() {
    if (!file_)
        return false;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok)
        std::remove(path_.c_str());
    return ok;
}

void BmpFileOutput::Abandon() {
    if (!file_)
        return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(path_.c_str());
}

// ---- JPEG ----

// libjpeg reports a fatal error through error_exit, which by default ends the process: here it jumps back to
// the call that was running, which then gives up the image. Every libjpeg call runs under Guarded, and no
// object with a destructor lives between the jump's two ends.
struct JpegFileOutput::State {
    struct ErrorManager {
        jpeg_error_mgr base;
        std::jmp_buf jump;
    };
    jpeg_compress_struct cinfo{};
    ErrorManager error{};
    bool created = false;
    std::FILE* file = nullptr;
    std::string path;
    std::vector<uint8_t> row;

    static void ErrorExit(j_common_ptr c) {
        auto* e = reinterpret_cast<ErrorManager*>(c->err);
        std::longjmp(e->jump, 1);
    }
    static void Quiet(j_common_ptr) {}
};

namespace {

// Each pixel as red, green, blue into the row buffer, then one scan line.
void WriteJpegRow(const uint8_t* pixels, uint32_t width, jpeg_compress_struct* cinfo, uint8_t* row) {
    for (uint32_t x = 0; x < width; ++x) {
        row[size_t(x) * 3 + 0] = pixels[size_t(x) * 4 + 2];
        row[size_t(x) * 3 + 1] = pixels[size_t(x) * 4 + 1];
        row[size_t(x) * 3 + 2] = pixels[size_t(x) * 4 + 0];
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(cinfo, rows, 1);
}

} // namespace

JpegFileOutput::JpegFileOutput() : state_(new State) {}

JpegFileOutput::~JpegFileOutput() {
    Abandon();
}

bool JpegFileOutput::Open(const char* path, uint32_t width, uint32_t height, float quality) {
    State& s = *state_;
    s.file = std::fopen(path, "wb");
    if (!s.file)
        return false;
    s.path = path;
    s.row.assign(size_t(width) * 3, 0);
    jpeg_compress_struct* c = &s.cinfo;
    c->err = jpeg_std_error(&s.error.base);
    s.error.base.error_exit = &State::ErrorExit;
    s.error.base.output_message = &State::Quiet;
    const int q = JpegQuality(quality);
    if (setjmp(s.error.jump)) {
        Abandon();
        return false;
    }
    // The structure's size comes from the library's own header.
    jpeg_create_compress(c);
    s.created = true;
    // A progressive JPEG keeps the coefficients of the whole image until it is finished (about 3 bytes a
    // pixel). Without a bound a large image would take memory without limit; past it libjpeg refuses the
    // image at the start, before anything is rendered.
    c->mem->max_memory_to_use = long(kJpegMemoryLimit);
    c->image_width = width;
    c->image_height = height;
    c->input_components = 3;
    c->in_color_space = JCS_RGB;
    jpeg_set_defaults(c);
    jpeg_default_colorspace(c);
    c->dct_method = JDCT_FLOAT;
    jpeg_simple_progression(c);
    jpeg_set_quality(c, q, TRUE);
    jpeg_stdio_dest(c, s.file);
    jpeg_start_compress(c, TRUE);
    return true;
}

bool JpegFileOutput::WriteRows(const uint8_t* pixels, uint32_t rows, uint32_t width) {
    State& s = *state_;
    if (!s.created || s.row.size() < size_t(width) * 3)
        return false;
    if (setjmp(s.error.jump))
        return false;
    for (uint32_t y = 0; y < rows; ++y)
        WriteJpegRow(pixels + size_t(y) * width * 4, width, &s.cinfo, s.row.data());
    return true;
}

bool JpegFileOutput::Close() {
    State& s = *state_;
    if (!s.created)
        return false;
    if (setjmp(s.error.jump)) {
        Abandon();
        return false;
    }
    jpeg_finish_compress(&s.cinfo);
    jpeg_destroy_compress(&s.cinfo);
    s.created = false;
    const bool ok = std::fclose(s.file) == 0;
    s.file = nullptr;
    if (!ok)
        std::remove(s.path.c_str());
    s.row.clear();
    return ok;
}

void JpegFileOutput::Abandon() {
    State& s = *state_;
    if (s.created) {
        jpeg_destroy_compress(&s.cinfo); // also right after a fatal error
        s.created = false;
    }
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
        std::remove(s.path.c_str());
    }
    s.row.clear();
}

} // namespace ZTX
