/*
 * Builds small test images and encodes them as BMP, PNG or JPEG bytes, which TempFile puts on disk
 * for the loaders under test. ReadLevel goes the other way and copies a texture level back into an
 * Image, so that a test can compare texels. Failures in encoding or reading back yield an empty
 * result, which callers have to check for.
 */
#include "engine_fixture.h"

#include "tests/support/bmp_writer/bmp_writer.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace test {

using namespace Gdiplus;

Image Quadrants(uint32_t size) {
    Image im;
    im.w = im.h = size;
    im.px.resize(size * size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            // For an odd size the right and bottom parts get the extra texel: with size 5 the left
            // part has 2 columns and the right 3.
            const bool right = x >= size / 2, bottom = y >= size / 2;
            im.px[y * size + x] =
                !bottom ? (right ? 0xFF00FF00u : 0xFFFF0000u) : (right ? 0xFF000000u : 0xFF0000FFu);
        }
    return im;
}

namespace {

// Writes the low byte first, as BMP fields require, whatever the alignment of the offset.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> BmpHeaders(uint32_t w, uint32_t h, uint16_t bits, uint32_t paletteBytes,
                                uint32_t rowBytes) {
    // 54 is the 14-byte file header plus the 40-byte info header. With a 1024-byte palette the
    // pixels start at 1078.
    const uint32_t offset = 54 + paletteBytes;
    // Everything starts at zero, so fields not set below, such as the compression, read as 0, and
    // so do the padding bytes of the rows.
    std::vector<uint8_t> b(offset + rowBytes * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, w);
    Put32(b, 22, h); // bottom-up
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    Put32(b, 46, paletteBytes / 4);
    return b;
}

bool EncoderClsid(const wchar_t* mime, CLSID* clsid) {
    UINT count = 0, size = 0;
    if (GetImageEncodersSize(&count, &size) != Ok || !size)
        return false;
    // The size covers more than count structs, because the strings they point to lie in the same
    // block. It must therefore stay alive while the MIME types are compared.
    std::vector<uint8_t> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (GetImageEncoders(count, size, codecs) != Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, mime) == 0) {
            *clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}

} // namespace

std::vector<uint8_t> EncodeBmp24(const Image& im) {
    return bmp_writer::Bmp24(im.w, im.h, [&](uint32_t x, uint32_t y) {
        const uint32_t c = im.at(x, y);
        return bmp_writer::Rgb{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
    });
}

std::vector<uint8_t> EncodeBmp8(const Image& im) {
    // Indices are given in order of first appearance; they are 8 bits wide, so a 257th colour
    // would wrap to 0.
    std::map<uint32_t, uint8_t> index;
    for (uint32_t c : im.px)
        if (!index.count(c))
            index.emplace(c, uint8_t(index.size()));
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 takes 8.
    const uint32_t row = (im.w + 3) & ~3u;
    std::vector<uint8_t> b = BmpHeaders(im.w, im.h, 8, 1024, row);
    for (auto [c, i] : index)
        Put32(b, 54 + 4 * i, c & 0x00FFFFFFu);
    // File row 0 is the bottom of the image, hence the read from im.h - 1 - y.
    for (uint32_t y = 0; y < im.h; ++y)
        for (uint32_t x = 0; x < im.w; ++x)
            b[1078 + y * row + x] = index[im.at(x, im.h - 1 - y)];
    return b;
}

std::vector<uint8_t> EncodeWithGdiplus(const Image& im, const wchar_t* mime) {
    CLSID clsid;
    if (!EncoderClsid(mime, &clsid))
        return {};
    // GDI+ does not copy a buffer passed this way, so the pixels must outlive the bitmap. Declared
    // before it, px is destroyed after it.
    std::vector<uint32_t> px = im.px;
    Bitmap bitmap(INT(im.w), INT(im.h), INT(im.w * 4), PixelFormat32bppARGB,
                  reinterpret_cast<BYTE*>(px.data()));
    IStream* stream = nullptr;
    // TRUE ties the memory block to the stream, so the final Release frees both.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        return {};
    std::vector<uint8_t> out;
    if (bitmap.Save(stream, &clsid, nullptr) == Ok) {
        STATSTG stat{};
        stream->Stat(&stat, STATFLAG_NONAME);
        out.resize(size_t(stat.cbSize.QuadPart));
        LARGE_INTEGER zero{};
        // Saving leaves the position at the end; without the seek the read would return nothing.
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(out.data(), ULONG(out.size()), &read);
        out.resize(read);
    }
    stream->Release();
    return out;
}

Image ReadLevel(IDirect3DTexture9* texture, UINT level) {
    Image im;
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    if (!texture || FAILED(texture->GetLevelDesc(level, &desc)) ||
        (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) ||
        FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return im;
    im.w = desc.Width;
    im.h = desc.Height;
    im.px.resize(size_t(im.w) * im.h);
    // Copies row by row, because the pitch of a locked level may be larger than width x 4.
    for (uint32_t y = 0; y < im.h; ++y)
        std::memcpy(&im.px[y * im.w], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, im.w * 4);
    texture->UnlockRect(level);
    return im;
}

TempFile::TempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // GetTempPathA returns a path that ends in a backslash, so the name can follow directly.
    path = std::string(dir) + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

TempFile::~TempFile() {
    DeleteFileA(path.c_str());
}

} // namespace test
