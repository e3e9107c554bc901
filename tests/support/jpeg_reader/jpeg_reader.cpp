/*
 * Decodes a whole JPEG into memory with libjpeg, top row first.
 */
#include "tests/support/jpeg_reader/jpeg_reader.h"

#include <cstdio>

#include <jpeglib.h>

namespace jpeg_reader {

bool ReadJpegFile(const std::string& path, Jpeg* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    jpeg_decompress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_stdio_src(&c, f);
    jpeg_read_header(&c, TRUE);
    // The scan structure and the default output settings come from the header, so this query and
    // the RGB override both sit between jpeg_read_header and jpeg_start_decompress.
    out->progressive = jpeg_has_multiple_scans(&c);
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    out->width = c.output_width;
    out->height = c.output_height;
    out->rgb.resize(size_t(out->width) * out->height * 3);
    while (c.output_scanline < c.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out again for
        // each call.
        JSAMPROW row = out->rgb.data() + size_t(c.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    std::fclose(f);
    return true;
}

} // namespace jpeg_reader
