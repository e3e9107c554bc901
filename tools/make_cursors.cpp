// Writes the view window's cursors (resources/cursors/8NN.cur): 32 x 32 monochrome cursors, black shapes
// with a white rim. Walk zones 801 to 809 show the direction of the zone, 811 pans, 812 orbits, 815
// looks around; 810, 813 and 814 are plain crosses.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Draws each cursor as a 32 x 32 grid of booleans and serialises it into a one-image cursor file.
// Arrow, Cross and Ring are built from Dot, which only ever sets pixels, so strokes can overlap in
// any order. main first collects pairs of id and mask, then Cursor derives the white rim from each
// mask and emits the bytes. Masks are indexed [y][x] with row 0 at the top, so a positive dy
// points down.
constexpr int kSize = 32;
using Mask = std::vector<std::vector<bool>>;

Mask Empty() {
    return Mask(kSize, std::vector<bool>(kSize, false));
}

void Dot(Mask& m, float x, float y, float r) {
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px)
            if ((px - x) * (px - x) + (py - y) * (py - y) <= r * r)
                m[py][px] = true;
}

void Line(Mask& m, float x0, float y0, float x1, float y1, float r = 1.0f) {
    const int steps = 64;
    for (int i = 0; i <= steps; ++i)
        Dot(m, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, r);
}

// An arrow from the centre toward direction (dx, dy), with its head at the end.
void Arrow(Mask& m, float dx, float dy, float len = 12) {
    // The direction must not be (0, 0), which would divide by zero; main draws a ring for that
    // case. For (1, 0) and length 12 the shaft runs from x = 11.5 to 27.5, and the head strokes
    // end at (21.5, 20.5) and (21.5, 10.5).
    const float c = 15.5f, n = std::sqrt(dx * dx + dy * dy);
    dx /= n, dy /= n;
    const float ex = c + dx * len, ey = c + dy * len;
    Line(m, c - dx * 4, c - dy * 4, ex, ey);
    const float px = -dy, py = dx;
    Line(m, ex, ey, ex - dx * 6 + px * 5, ey - dy * 6 + py * 5);
    Line(m, ex, ey, ex - dx * 6 - px * 5, ey - dy * 6 - py * 5);
}

void Ring(Mask& m, float r) {
    for (int i = 0; i < 96; ++i) {
        const float a = float(i) / 96 * 6.2831853f;
        Dot(m, 15.5f + r * std::cos(a), 15.5f + r * std::sin(a), 1.0f);
    }
}

void Cross(Mask& m) {
    Line(m, 15.5f, 6, 15.5f, 25);
    Line(m, 6, 15.5f, 25, 15.5f);
}

std::vector<uint8_t> Cursor(const Mask& shape, int hotX, int hotY) {
    // The rim mask is the shape grown by one pixel in all eight directions, and it includes the
    // shape itself.
    Mask rim = Empty();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx >= 0 && sy >= 0 && sx < kSize && sy < kSize && shape[sy][sx])
                        rim[y][x] = true;
                }
    std::vector<uint8_t> out;
    auto u8 = [&](uint32_t v) { out.push_back(uint8_t(v)); };
    auto u16 = [&](uint32_t v) { u8(v & 0xFF), u8(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    // Header, two palette entries and two bit planes of 32 rows of 4 bytes: 40 + 8 + 256 = 304. A
    // 32-pixel row fills its 4 bytes, so no padding is needed.
    const uint32_t imageSize = 40 + 8 + 2 * kSize * 4;
    u16(0), u16(2), u16(1);             // cursor directory of one image
    u8(kSize), u8(kSize), u8(2), u8(0); // 32 x 32, two colours
    // The image starts at byte 22, after the 6-byte directory header and its single 16-byte entry.
    u16(hotX), u16(hotY), u32(imageSize), u32(22);
    u32(40), u32(kSize), u32(2 * kSize), u16(1), u16(1), u32(0), u32(0), u32(0), u32(0), u32(0), u32(0);
    u32(0x000000), u32(0xFFFFFF); // black, white
    // Colour bits (1: white) then the transparency mask (1: transparent), rows bottom up.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = kSize - 1; y >= 0; --y)
            for (int byte = 0; byte < 4; ++byte) {
                uint8_t b = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = byte * 8 + bit;
                    // Shape pixels get colour 0 and mask 0 (black), rim pixels colour 1 and mask 0
                    // (white), and the rest colour 0 and mask 1 (transparent).
                    const bool on = pass == 0 ? (rim[y][x] && !shape[y][x]) : !rim[y][x];
                    if (on)
                        b |= uint8_t(0x80 >> bit);
                }
                u8(b);
            }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "resources/cursors";
    struct Walk {
        int id;
        float dx, dy; // 0, 0: the centre's stop ring
    } walks[] = {{801, 0, 1},  {802, -1, 0},     {803, -1, -1},   {804, 0, 0}, {805, 1, 0},
                 {806, 1, -1}, {807, -1, 0.35f}, {808, 1, 0.35f}, {809, 0, -1}};
    std::vector<std::pair<int, Mask>> cursors;
    for (const Walk& w : walks) {
        Mask m = Empty();
        if (w.dx == 0 && w.dy == 0)
            Ring(m, 6);
        else
            Arrow(m, w.dx, w.dy);
        cursors.push_back({w.id, m});
    }
    for (int id : {810, 813, 814}) {
        Mask m = Empty();
        Cross(m);
        cursors.push_back({id, m});
    }
    Mask pan = Empty();
    for (float d : {-1.0f, 1.0f}) {
        Arrow(pan, d, 0, 13);
        Arrow(pan, 0, d, 13);
    }
    cursors.push_back({811, pan});
    Mask orbit = Empty();
    Ring(orbit, 10);
    // Two strokes rising from the ring's rightmost point form an arrowhead that points down, as y
    // grows downward.
    Line(orbit, 25.5f, 15.5f, 21, 10);
    Line(orbit, 25.5f, 15.5f, 30, 10);
    cursors.push_back({812, orbit});
    Mask look = Empty();
    for (int i = 0; i < 64; ++i) {
        const float a = float(i) / 64 * 3.14159265f;
        Dot(look, 3 + 25 * float(i) / 63, 15.5f - 8 * std::sin(a), 1.0f);
        Dot(look, 3 + 25 * float(i) / 63, 15.5f + 8 * std::sin(a), 1.0f);
    }
    Dot(look, 15.5f, 15.5f, 3.5f);
    cursors.push_back({815, look});

    for (const auto& [id, mask] : cursors) {
        // The hotspot must be a whole pixel, so 15 stands for the drawing centre of 15.5.
        const std::vector<uint8_t> bytes = Cursor(mask, 15, 15);
        const std::string path = dir + "/" + std::to_string(id) + ".cur";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}
