// Writes the engine's built-in flare and glow textures (256 x 256 RGBA PNG, white with the intensity in
// every channel) into the given folder. Run by hand; the images are committed under resources/textures.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Evaluates seven intensity formulas over a square grid and encodes each result as a PNG, with
// zlib supplying only the compression and the checksum. main pairs a file name with a shape,
// render samples the shape into packed RGBA rows, and write_png frames those rows as chunks and
// saves them. The two steps share only kSize, so the buffer between them must hold kSize * kSize *
// 4 bytes.
constexpr int kSize = 256;

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

// The length field counts the data alone, while the CRC also covers the four type bytes, so start
// is taken after the length is written.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// rows: kSize rows of kSize RGBA pixels.
bool write_png(const std::string& path, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < kSize; ++y) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), rgba.begin() + y * kSize * 4, rgba.begin() + (y + 1) * kSize * 4);
    }
    // compressBound gives the worst case; compress2 then overwrites packed_size with the real
    // length, and the resize keeps the unused tail out of IDAT.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packed_size);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put_u32(header, kSize);
    put_u32(header, kSize);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first so that the file is closed even after a short write, and a failed final
    // flush counts as an error.
    return std::fclose(f) == 0 && ok;
}

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Intensity from the offset to the centre, in units of the half size (the edge circle is r = 1).
using Shape = std::function<double(double x, double y)>;

std::vector<uint8_t> render(const Shape& shape) {
    std::vector<uint8_t> rgba(size_t{kSize} * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Samples pixel centres: columns 0 and 255 give -0.996 and +0.996, so the picture is
            // symmetric and no sample lands on 0.
            const double u = (x + 0.5) / (kSize / 2.0) - 1.0, v = (y + 0.5) / (kSize / 2.0) - 1.0;
            // Shapes may exceed 1: the middle of glow_core reaches about 1.5 and is cut to full
            // white here.
            const double i = std::clamp(shape(u, v), 0.0, 1.0);
            const auto level = static_cast<uint8_t>(std::lround(i * 255.0));
            uint8_t* p = &rgba[(size_t{static_cast<size_t>(y)} * kSize + x) * 4];
            p[0] = p[1] = p[2] = p[3] = level;
        }
    return rgba;
}

double radius(double x, double y) {
    return std::sqrt(x * x + y * y);
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    const struct {
        const char* name;
        Shape shape;
    } images[] = {
        // Flare elements (200 to 202): a faint disc, a ring and a hexagon.
        {"flare_disc.png", [](double x, double y) { return 0.6 * (1.0 - smoothstep(0.8, 0.95, radius(x, y))); }},
        {"flare_ring.png",
         [](double x, double y) {
             const double d = (radius(x, y) - 0.78) / 0.07;
             return std::exp(-d * d) * (1.0 - smoothstep(0.9, 0.98, radius(x, y)));
         }},
        {"flare_hexagon.png",
         [](double x, double y) {
             const double ax = std::fabs(x), ay = std::fabs(y);
             // Equals 1 on a hexagon with corners on the unit circle at left and right: (1, 0)
             // gives 0.866 / 0.866, and so does (0, 0.866) on the flat top.
             const double hex = std::max(ay, ax * 0.8660254 + ay * 0.5) / 0.8660254;
             return 0.5 * (1.0 - smoothstep(0.75, 0.9, hex));
         }},
        // Glows (203 to 206): a soft glow, a bright core with a halo, a four-ray star and a wide halo.
        {"glow_soft.png",
         [](double x, double y) {
             const double r = radius(x, y);
             // exp(-5) at r = 1 would still leave level 2, so the second factor takes the glow to
             // zero at the edge circle.
             return std::exp(-5.0 * r * r) * (1.0 - smoothstep(0.85, 1.0, r));
         }},
        {"glow_core.png",
         [](double x, double y) {
             const double r = radius(x, y);
             return (std::exp(-60.0 * r * r) + 0.5 * std::pow(std::max(0.0, 1.0 - r), 3.0));
         }},
        {"glow_star.png",
         [](double x, double y) {
             const double r = radius(x, y), fade = std::max(0.0, 1.0 - r);
             // The first term needs no fade: at r = 1 it is 0.0003, which rounds to level 0. The
             // rays do, since they stay at full strength along the axes.
             return std::exp(-8.0 * r) + 0.7 * fade * (std::exp(-60.0 * std::fabs(x)) + std::exp(-60.0 * std::fabs(y)));
         }},
        {"glow_wide.png",
         [](double x, double y) {
             const double fade = std::max(0.0, 1.0 - radius(x, y));
             return fade * fade;
         }},
    };
    for (const auto& image : images) {
        const std::string path = dir + "/" + image.name;
        if (!write_png(path, render(image.shape))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
