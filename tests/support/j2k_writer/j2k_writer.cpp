/*
 * Encodes a constant-colour or split image into an in-memory JPEG 2000 code stream with OpenJPEG.
 * The image spec is expanded into per-component sample planes, which the codec compresses while
 * calling back into a growing byte buffer. The write, skip and seek callbacks share that buffer
 * and its position, so they behave together like one seekable file.
 */
#include "tests/support/j2k_writer/j2k_writer.h"

#include <algorithm>
#include <cstring>

#include <openjpeg.h>

namespace vi::jpeg2000::test {

namespace {

struct Sink {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

// Overwrites in place when the position lies inside the buffer and grows it only for the part past
// the end, so bytes after a rewritten range survive.
OPJ_SIZE_T WriteFn(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* s = static_cast<Sink*>(user);
    if (s->bytes.size() < s->pos + n)
        s->bytes.resize(s->pos + n);
    std::memcpy(s->bytes.data() + s->pos, buffer, n);
    s->pos += n;
    return n;
}
// Moves relative to the current position: from 10, a skip of -4 lands on 6, while -11 is refused
// with -1. A skip past the end fills the gap with zeros.
OPJ_OFF_T SkipFn(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<Sink*>(user);
    if (OPJ_OFF_T(s->pos) + n < 0)
        return -1;
    s->pos = size_t(OPJ_OFF_T(s->pos) + n);
    if (s->bytes.size() < s->pos)
        s->bytes.resize(s->pos);
    return n;
}
OPJ_BOOL SeekFn(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<Sink*>(user);
    if (n < 0)
        return OPJ_FALSE;
    s->pos = size_t(n);
    if (s->bytes.size() < s->pos)
        s->bytes.resize(s->pos);
    return OPJ_TRUE;
}

} // namespace

ImageSpec Solid(uint32_t width, uint32_t height, std::vector<uint32_t> values) {
    ImageSpec layout;
    layout.width = width;
    layout.height = height;
    // The count must be read before the move below empties the vector.
    layout.components.resize(values.size());
    layout.values = std::move(values);
    return layout;
}

std::vector<uint8_t> EncodeCodeStream(const ImageSpec& layout) {
    const uint32_t n = uint32_t(layout.components.size());
    std::vector<opj_image_cmptparm_t> parms(n);
    for (uint32_t c = 0; c < n; ++c) {
        opj_image_cmptparm_t& p = parms[c];
        std::memset(&p, 0, sizeof p);
        p.dx = layout.components[c].dx;
        p.dy = layout.components[c].dy;
        // Rounds up so that a partial last step still gets a sample: width 9 with dx 2 gives 5.
        // Both steps must be nonzero.
        p.w = (layout.width + p.dx - 1) / p.dx;
        p.h = (layout.height + p.dy - 1) / p.dy;
        p.prec = layout.components[c].precision;
        p.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(n, parms.data(), n >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (!image)
        return {};
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = layout.width;
    image->y1 = layout.height;
    for (uint32_t c = 0; c < n; ++c) {
        opj_image_comp_t& comp = image->comps[c];
        for (uint32_t y = 0; y < comp.h; ++y)
            for (uint32_t x = 0; x < comp.w; ++x) {
                // The column is scaled back to image pixels before comparing: at width 8 and dx 2,
                // sample 2 is pixel 4 and starts the right half.
                const bool right = layout.split && c == 0 && x * comp.dx >= layout.width / 2;
                comp.data[y * comp.w + x] = int32_t(right ? layout.split_value : layout.values[c]);
            }
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.tcp_rates[0] = 0; // lossless
    params.cp_disto_alloc = 1;
    params.irreversible = 0;
    params.numresolution = 1;
    // The colour transform mixes the first three components sample by sample, so it is enabled
    // only when no component is subsampled.
    params.tcp_mct = (n >= 3 && std::all_of(layout.components.begin(), layout.components.end(),
                                            [](const ComponentSpec& c) { return c.dx == 1 && c.dy == 1; }))
                         ? 1
                         : 0;
    Sink sink;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    bool ok = codec && stream && opj_setup_encoder(codec, &params, image);
    if (ok) {
        // No free callback is given because the sink lives on this stack frame.
        opj_stream_set_user_data(stream, &sink, nullptr);
        opj_stream_set_write_function(stream, WriteFn);
        opj_stream_set_skip_function(stream, SkipFn);
        opj_stream_set_seek_function(stream, SeekFn);
        ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
             opj_end_compress(codec, stream);
    }
    if (stream)
        opj_stream_destroy(stream);
    if (codec)
        opj_destroy_codec(codec);
    opj_image_destroy(image);
    // Bytes written before a failure are dropped.
    return ok ? sink.bytes : std::vector<uint8_t>{};
}

} // namespace vi::jpeg2000::test
