// The third-party libraries link and work: one call of each, in both configurations.
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <cstring>
#include <string>
#include <vector>

#include <bzlib.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <zlib.h>
// Has to come before md5.h, which provides the CryptoPP::Weak namespace used below only when this
// is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <gtest/gtest.h>

namespace {

// Makes repeatable test data that is neither constant nor a plain 256-byte cycle: the shifted term
// changes every 32 bytes. At i = 32 the value is 224 ^ 1 = 225, stored as a char.
std::vector<char> patternBytes(size_t n) {
    std::vector<char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<char>((i * 7) ^ (i >> 5));
    return v;
}

TEST(Deps, Bzip2RoundTrip) {
    std::vector<char> in = patternBytes(20000);
    // Room for bzip2's documented worst case, the input plus 1% plus 600 bytes: 20800 here.
    std::vector<char> packed(in.size() + in.size() / 100 + 600);
    // Holds the buffer's capacity going in and the packed size coming out.
    unsigned packedLen = static_cast<unsigned>(packed.size());
    ASSERT_EQ(BZ_OK, BZ2_bzBuffToBuffCompress(packed.data(), &packedLen, in.data(),
                                              static_cast<unsigned>(in.size()), 9, 0, 0));
    std::vector<char> out(in.size());
    unsigned outLen = static_cast<unsigned>(out.size());
    ASSERT_EQ(BZ_OK, BZ2_bzBuffToBuffDecompress(out.data(), &outLen, packed.data(), packedLen, 0, 0));
    // out has the full size from the start, so only outLen tells how much was really written.
    ASSERT_EQ(in.size(), outLen);
    EXPECT_EQ(in, out);
}

TEST(Deps, ZlibRoundTrip) {
    std::vector<char> in = patternBytes(5000);
    // compressBound gives the worst case; compress then lowers packedLen to the real size, which
    // uncompress needs.
    uLongf packedLen = compressBound(static_cast<uLong>(in.size()));
    std::vector<Bytef> packed(packedLen);
    ASSERT_EQ(Z_OK, compress(packed.data(), &packedLen, reinterpret_cast<const Bytef*>(in.data()),
                             static_cast<uLong>(in.size())));
    std::vector<char> out(in.size());
    uLongf outLen = static_cast<uLongf>(out.size());
    ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen, packed.data(), packedLen));
    EXPECT_EQ(in, out);
}

// Encodes a flat grey image to memory and decodes it again.
TEST(Deps, JpegRoundTrip) {
    const int side = 32;
    std::vector<unsigned char> grey(side * side, 200);

    jpeg_compress_struct cinfo;
    jpeg_error_mgr cerr;
    // The error handler must be in place before the create call, which can already report through
    // it.
    cinfo.err = jpeg_std_error(&cerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memLen = 0;
    jpeg_mem_dest(&cinfo, &mem, &memLen);
    cinfo.image_width = side;
    cinfo.image_height = side;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // Picks its defaults from in_color_space, so that has to be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next
    // row.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &grey[cinfo.next_scanline * side];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // mem and memLen are settled only once jpeg_finish_compress has run.
    ASSERT_NE(nullptr, mem);
    ASSERT_GT(memLen, 100u);

    jpeg_decompress_struct dinfo;
    jpeg_error_mgr derr;
    dinfo.err = jpeg_std_error(&derr);
    jpeg_create_decompress(&dinfo);
    jpeg_mem_src(&dinfo, mem, memLen);
    ASSERT_EQ(JPEG_HEADER_OK, jpeg_read_header(&dinfo, TRUE));
    jpeg_start_decompress(&dinfo);
    ASSERT_EQ(static_cast<JDIMENSION>(side), dinfo.output_width);
    std::vector<unsigned char> row(side);
    // Each row is read, though only the middle one is checked, because jpeg_finish_decompress
    // expects the whole image to have been consumed.
    for (int y = 0; y < side; ++y) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&dinfo, &r, 1);
        if (y == side / 2) {
            // JPEG is lossy, so a small difference is accepted.
            EXPECT_NEAR(200, row[side / 2], 2);
        }
    }
    jpeg_finish_decompress(&dinfo);
    jpeg_destroy_decompress(&dinfo);
    // jpeg_mem_dest allocated this buffer and leaves it to the caller; the decoder reads from it
    // until here.
    free(mem);
}

TEST(Deps, OpenJpegVersion) {
    std::string v = opj_version();
    // Searching from position 0 only accepts a match at the start: "2.5" gives 0, while "12.5"
    // gives npos.
    EXPECT_EQ(0u, v.rfind("2.", 0)) << v;
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    ASSERT_NE(nullptr, codec);
    opj_destroy_codec(codec);
}

TEST(Deps, CryptoppMd5OfFourZeroBytes) {
    const CryptoPP::byte zeros[4] = {};
    CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
    CryptoPP::Weak::MD5().CalculateDigest(digest, zeros, sizeof zeros);
    // Two digits for each of the 16 bytes and a final zero; each snprintf overwrites the zero left
    // by the one before.
    char hex[2 * sizeof digest + 1];
    for (size_t i = 0; i < sizeof digest; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ("f1d3ff8443297732862df21dc4e57262", hex);
}

} // namespace
