/*
 * Decodes a bare JPEG 2000 code stream from memory into BGRA pixels and wraps such pixels in a PNG
 * file. DecodeCodeStream first reads the size marker itself, so an oversized image is refused
 * before OpenJPEG sees it, then lets the library pull bytes through three callbacks on one
 * MemoryStream. The header it parsed and the planes it produced are checked again before samples
 * are read. BuildPng needs just a finished Image and swaps blue and red back.
 */
#include "formats/jpeg2000/j2k_image.h"

#include <algorithm>
#include <cstring>

#include <openjpeg.h>
#include <zlib.h>

#include "formats/common/byte_reader.h"

namespace vi::jpeg2000 {

namespace {

// The code stream as OpenJPEG reads it: a span and a position, never past the end.
struct MemoryStream {
    // ReadFn and SkipFn subtract pos from the size without a check, so each callback must leave
    // pos at or below it, or the unsigned difference would wrap.
    std::span<const uint8_t> bytes;
    size_t pos = 0;
};

OPJ_SIZE_T ReadFn(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* m = static_cast<MemoryStream*>(user);
    const size_t left = m->bytes.size() - m->pos;
    // OpenJPEG takes (OPJ_SIZE_T)-1 as the end of the stream; a short read before that is normal.
    if (left == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t take = std::min<size_t>(n, left);
    std::memcpy(buffer, m->bytes.data() + m->pos, take);
    m->pos += take;
    return take;
}

OPJ_OFF_T SkipFn(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<MemoryStream*>(user);
    // A skip beyond either end stops there and returns the distance really moved, with its sign:
    // from pos 10, a skip of -25 returns -10.
    if (n < 0) {
        const size_t back = std::min<size_t>(size_t(-n), m->pos);
        m->pos -= back;
        return -OPJ_OFF_T(back);
    }
    const size_t fwd = std::min<size_t>(size_t(n), m->bytes.size() - m->pos);
    m->pos += fwd;
    return OPJ_OFF_T(fwd);
}

OPJ_BOOL SeekFn(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<MemoryStream*>(user);
    // A position equal to the size is allowed; the next read then reports the end.
    if (n < 0 || size_t(n) > m->bytes.size())
        return OPJ_FALSE;
    m->pos = size_t(n);
    return OPJ_TRUE;
}

// Owns the three OpenJPEG objects of one decode.
struct Decoder {
    MemoryStream mem;
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    // Early returns in DecodeCodeStream rely on this to release whichever objects exist by then.
    // mem sits in the same struct, so it outlives the stream that points at it.
    ~Decoder() {
        if (image)
            opj_image_destroy(image);
        if (codec)
            opj_destroy_codec(codec);
        if (stream)
            opj_stream_destroy(stream);
    }
};

// One sample of precision prec to 8 bits.
uint8_t To8Bit(int32_t v, uint32_t prec, bool sgnd) {
    // prec must be 1 to 16, which the caller checks. Signed 8-bit -128 becomes 0 and 127 becomes
    // 255; 12-bit 4095 is shifted right by 4 to 255; 4-bit 7 scales to 7 * 255 / 15 = 119.
    int64_t u = sgnd ? int64_t(v) + (int64_t{1} << (prec - 1)) : int64_t(v);
    const int64_t maxv = (int64_t{1} << prec) - 1;
    u = std::clamp<int64_t>(u, 0, maxv);
    if (prec == 8)
        return uint8_t(u);
    if (prec > 8)
        return uint8_t(u >> (prec - 8));
    return uint8_t(u * 255 / maxv);
}

// The size marker that must follow the start of the code stream: image and tile grid and the component
// count, checked against the bounds before any decoder state exists.
J2kFault CheckSizeMarker(std::span<const uint8_t> bytes) {
    fmt::ByteReader r(bytes);
    auto be16 = [&](uint32_t& v) {
        uint8_t b[2] = {};
        r.bytes(b, 2);
        v = uint32_t(b[0]) << 8 | b[1];
    };
    auto be32 = [&](uint32_t& v) {
        uint8_t b[4] = {};
        r.bytes(b, 4);
        v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    };
    uint32_t soc = 0, siz = 0, length = 0, caps = 0, x1 = 0, y1 = 0, x0 = 0, y0 = 0, tw = 0, th = 0, tx0 = 0,
             ty0 = 0, count = 0;
    be16(soc);
    be16(siz);
    be16(length);
    be16(caps);
    be32(x1);
    be32(y1);
    be32(x0);
    be32(y0);
    be32(tw);
    be32(th);
    be32(tx0);
    be32(ty0);
    be16(count);
    // The reads above are not tested one by one; ok() is asked once, here. The comparisons also
    // keep the unsigned subtractions below from wrapping.
    if (!r.ok() || soc != 0xFF4F || siz != 0xFF51 || x1 <= x0 || y1 <= y0 || tw == 0 || th == 0 || tx0 > x0 ||
        ty0 > y0)
        return J2kFault::header;
    if (count < 3 || count > 4)
        return J2kFault::component_count;
    const uint64_t width = x1 - x0, height = y1 - y0;
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return J2kFault::too_large;
    // Tiles are counted from the grid origin, rounded up: x1 = 1000, tx0 = 0 and tw = 256 give
    // 1255 / 256 = 4 columns. The 64-bit sums keep a large tw from wrapping.
    const uint64_t columns = (uint64_t(x1) - tx0 + tw - 1) / tw, rows = (uint64_t(y1) - ty0 + th - 1) / th;
    if (columns * rows > kMaxTiles)
        return J2kFault::too_large;
    return J2kFault::none;
}

} // namespace

const char* J2kFaultName(J2kFault fault) {
    switch (fault) {
    case J2kFault::none:
        return "none";
    case J2kFault::header:
        return "header";
    case J2kFault::component_count:
        return "component_count";
    case J2kFault::component_layout:
        return "component_layout";
    case J2kFault::too_large:
        return "too_large";
    case J2kFault::decode:
        return "decode";
    }
    return "?";
}

// When a fault is returned, out is as it was, because it is written only after the last check.
J2kFault DecodeCodeStream(std::span<const uint8_t> bytes, Image& out) {
    if (const J2kFault fault = CheckSizeMarker(bytes); fault != J2kFault::none)
        return fault;
    Decoder d;
    d.mem.bytes = bytes;
    d.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    d.codec = opj_create_decompress(OPJ_CODEC_J2K);
    if (!d.stream || !d.codec)
        return J2kFault::decode;
    opj_stream_set_user_data(d.stream, &d.mem, nullptr);
    opj_stream_set_user_data_length(d.stream, bytes.size());
    opj_stream_set_read_function(d.stream, ReadFn);
    opj_stream_set_skip_function(d.stream, SkipFn);
    opj_stream_set_seek_function(d.stream, SeekFn);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(d.codec, &params) || !opj_read_header(d.stream, d.codec, &d.image) || !d.image)
        return J2kFault::header;

    const opj_image_t& img = *d.image;
    const uint32_t n = img.numcomps;
    // The limits are applied again to the header as OpenJPEG parsed it, since the pixel loop
    // relies on these values and not on CheckSizeMarker's reading.
    if (n < 3 || n > 4)
        return J2kFault::component_count;
    if (img.x1 <= img.x0 || img.y1 <= img.y0)
        return J2kFault::header;
    const uint32_t width = img.x1 - img.x0, height = img.y1 - img.y0;
    if (width > kMaxSide || height > kMaxSide || uint64_t(width) * height > kMaxPixels)
        return J2kFault::too_large;
    // Every component at the image's full size and one precision: sample k of each is pixel k.
    const opj_image_comp_t& first = img.comps[0];
    if (first.prec == 0 || first.prec > 16)
        return J2kFault::component_layout;
    for (uint32_t c = 0; c < n; ++c) {
        const opj_image_comp_t& comp = img.comps[c];
        if (comp.dx != 1 || comp.dy != 1 || comp.prec != first.prec || comp.sgnd != first.sgnd)
            return J2kFault::component_layout;
    }

    if (!opj_decode(d.codec, d.stream, d.image) || !opj_end_decompress(d.codec, d.stream))
        return J2kFault::decode;
    for (uint32_t c = 0; c < n; ++c) {
        const opj_image_comp_t& comp = img.comps[c];
        // The pixel loop reads data[0] to data[pixels - 1] of each plane, so a missing plane or
        // one of another size has to stop here.
        if (!comp.data || comp.w != width || comp.h != height || comp.prec != first.prec)
            return J2kFault::decode;
    }

    const size_t pixels = size_t(width) * height;
    out.width = width;
    out.height = height;
    out.components = n;
    out.bgra.assign(pixels * 4, 255);
    const uint32_t prec = first.prec;
    const bool sgnd = first.sgnd != 0;
    for (size_t k = 0; k < pixels; ++k) {
        uint8_t* p = &out.bgra[k * 4];
        p[0] = To8Bit(img.comps[2].data[k], prec, sgnd);
        p[1] = To8Bit(img.comps[1].data[k], prec, sgnd);
        p[2] = To8Bit(img.comps[0].data[k], prec, sgnd);
        if (n == 4)
            p[3] = To8Bit(img.comps[3].data[k], prec, sgnd);
    }
    return J2kFault::none;
}

std::vector<uint8_t> BuildPng(const Image& image) {
    const size_t row = size_t(image.width) * 4;
    if (image.bgra.size() != row * image.height)
        return {};
    // Rows of RGBA, each behind its filter byte 0.
    std::vector<uint8_t> raw((row + 1) * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        uint8_t* d = &raw[y * (row + 1)];
        d[0] = 0;
        const uint8_t* s = &image.bgra[y * row];
        for (uint32_t x = 0; x < image.width; ++x) {
            // d[0] is the filter byte, so pixel x starts at d[1 + 4 * x].
            d[1 + 4 * x] = s[4 * x + 2];
            d[2 + 4 * x] = s[4 * x + 1];
            d[3 + 4 * x] = s[4 * x];
            d[4 + 4 * x] = s[4 * x + 3];
        }
    }
    // packed_size goes in as the capacity and comes back as the bytes used, hence the resize
    // after. Level 1 favours speed over size.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 1) != Z_OK)
        return {};
    packed.resize(packed_size);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto be32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    // The length counts the data alone, while the CRC covers type and data. start is an index
    // because the inserts may move the buffer.
    auto chunk = [&](const char type[4], const uint8_t* data, size_t n) {
        be32(uint32_t(n));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        if (n)
            out.insert(out.end(), data, data + n);
        be32(uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
    };
    // Bytes 10 to 12 stay zero: compression, filter and interlace method 0.
    uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = uint8_t(image.width >> (24 - 8 * i));
        header[4 + i] = uint8_t(image.height >> (24 - 8 * i));
    }
    header[8] = 8; // bits per sample
    header[9] = 6; // RGBA
    chunk("IHDR", header, sizeof header);
    chunk("IDAT", packed.data(), packed.size());
    chunk("IEND", nullptr, 0);
    return out;
}

} // namespace vi::jpeg2000
