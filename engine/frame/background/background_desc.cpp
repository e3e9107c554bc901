#include "engine/frame/background/background_desc.h"

#include <cstring>

#include "engine/core/result_codes.h"

namespace ZTX {

namespace {

// Bounded little-endian access to the stored record.
uint32_t ReadU32(const uint8_t* p, size_t at) {
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}
float ReadF32(const uint8_t* p, size_t at) {
    const uint32_t u = ReadU32(p, at);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
void WriteU32(uint8_t* p, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[at + i] = uint8_t(v >> (8 * i));
}
void WriteF32(uint8_t* p, size_t at, float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    WriteU32(p, at, u);
}

void SetColor(float c[4], float r, float g, float b) {
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = 1.0f;
}

uint8_t ColorByte(float c) {
    if (c > 1.0f)
        return 255;
    if (c > 0.0f)
        return uint8_t(c * 255.0f);
    return 0;
}

} // namespace

int32_t SetBackgroundDescDefaults(BackgroundDescStruct_TYP* d) {
    if (!d)
        return kEInvalidArg;
    std::memset(d, 0, sizeof *d);
    d->mode = kBackgroundGradientDome;
    SetColor(d->color1, 26 / 255.0f, 102 / 255.0f, 1.0f);
    SetColor(d->color2, 202 / 255.0f, 218 / 255.0f, 251 / 255.0f);
    SetColor(d->color3, 21 / 255.0f, 74 / 255.0f, 0.0f);
    SetColor(d->color4, 60 / 255.0f, 214 / 255.0f, 0.0f);
    d->verticalAngle = 1.0471976f;
    d->stretch = 1;
    d->windowRightU = 1.0f;
    d->windowBottomV = 1.0f;
    return kOk;
}

int32_t CopyBackgroundDesc(BackgroundDescStruct_TYP* to, const BackgroundDescStruct_TYP* from) {
    if (!to || !from)
        return kEInvalidArg;
    const uint8_t keep0[2] = {to->padding0[0], to->padding0[1]};
    const uint8_t keep1[3] = {to->padding1[0], to->padding1[1], to->padding1[2]};
    *to = *from;
    std::memcpy(to->padding0, keep0, sizeof keep0);
    std::memcpy(to->padding1, keep1, sizeof keep1);
    to->textures = nullptr;
    to->overlay = nullptr;
    return kOk;
}

void DecodeBackgroundDesc(const uint8_t* s, BackgroundDescStruct_TYP* d) {
    std::memset(d, 0, sizeof *d);
    d->mode = ReadU32(s, 0);
    for (int i = 0; i < 4; ++i) {
        d->color1[i] = ReadF32(s, 4 + 4 * i);
        d->color2[i] = ReadF32(s, 20 + 4 * i);
        d->color3[i] = ReadF32(s, 36 + 4 * i);
        d->color4[i] = ReadF32(s, 52 + 4 * i);
    }
    d->textureCount = ReadU32(s, 68);
    d->verticalOffset = ReadF32(s, 76);
    d->heading = ReadF32(s, 80);
    d->verticalAngle = ReadF32(s, 84);
    d->horizontalAngle = ReadF32(s, 88);
    d->stretch = s[92];
    d->textureWindow = s[93];
    d->windowLeftU = ReadF32(s, 96);
    d->windowRightU = ReadF32(s, 100);
    d->windowTopV = ReadF32(s, 104);
    d->windowBottomV = ReadF32(s, 108);
    d->overlayLeft = int32_t(ReadU32(s, 116));
    d->overlayBottom = int32_t(ReadU32(s, 120));
    d->pan = s[124];
    d->extraU = int32_t(ReadU32(s, 128));
    d->extraV = int32_t(ReadU32(s, 132));
    d->uOffset = ReadF32(s, 136);
}

void EncodeBackgroundDesc(const BackgroundDescStruct_TYP& d, uint8_t* s) {
    std::memset(s, 0, kBackgroundDescStoredSize);
    WriteU32(s, 0, d.mode);
    for (int i = 0; i < 4; ++i) {
        WriteF32(s, 4 + 4 * i, d.color1[i]);
        WriteF32(s, 20 + 4 * i, d.color2[i]);
        WriteF32(s, 36 + 4 * i, d.color3[i]);
        WriteF32(s, 52 + 4 * i, d.color4[i]);
    }
    WriteU32(s, 68, d.textureCount);
    WriteF32(s, 76, d.verticalOffset);
    WriteF32(s, 80, d.heading);
    WriteF32(s, 84, d.verticalAngle);
    WriteF32(s, 88, d.horizontalAngle);
    s[92] = d.stretch;
    s[93] = d.textureWindow;
    WriteF32(s, 96, d.windowLeftU);
    WriteF32(s, 100, d.windowRightU);
    WriteF32(s, 104, d.windowTopV);
    WriteF32(s, 108, d.windowBottomV);
    WriteU32(s, 116, uint32_t(d.overlayLeft));
    WriteU32(s, 120, uint32_t(d.overlayBottom));
    s[124] = d.pan;
    WriteU32(s, 128, uint32_t(d.extraU));
    WriteU32(s, 132, uint32_t(d.extraV));
    WriteF32(s, 136, d.uOffset);
}

uint32_t BackgroundColor(const float c[4]) {
    return uint32_t(ColorByte(c[3])) << 24 | uint32_t(ColorByte(c[0])) << 16 |
           uint32_t(ColorByte(c[1])) << 8 | uint32_t(ColorByte(c[2]));
}

uint32_t MappedBackgroundMode(uint32_t mode) {
    if (mode == kBackgroundColorAlias)
        return kBackgroundColor;
    if (mode == kBackgroundGradientAlias)
        return kBackgroundGradientDome;
    return mode;
}

bool IsBackdropMode(uint32_t m) {
    return m == kBackgroundBackdrop || (m >= kBackgroundMirroredBackdrop && m <= kBackgroundOffsetBackdrop);
}

uint32_t CappedTextureCount(uint32_t m, uint32_t count) {
    switch (m) {
    case kBackgroundColor:
    case kBackgroundGradientDome:
        return 0;
    case kBackgroundSkyBox:
        return count < 6 ? count : 6;
    case kBackgroundPanorama:
        return count;
    default:
        return IsBackdropMode(m) || m == kBackgroundTexturedDome ? (count < 1 ? count : 1) : 0;
    }
}

uint32_t ShownBackgroundTextureCount(uint32_t mode, uint32_t count) {
    const uint32_t m = MappedBackgroundMode(mode);
    if (m == kBackgroundPanorama && count > kPanoramaSegments)
        return 0;
    return CappedTextureCount(m, count);
}

void BackgroundGradient(const BackgroundDescStruct_TYP& d, uint32_t pixels[512]) {
    for (int i = 0; i < 256; ++i) {
        const float t = float(255 - i) / 255.0f;
        float sky[4], ground[4];
        for (int k = 0; k < 3; ++k) {
            sky[k] = d.color1[k] * t + d.color2[k] * (1.0f - t);
            ground[k] = d.color3[k] * t + d.color4[k] * (1.0f - t);
        }
        sky[3] = ground[3] = 1.0f;
        pixels[i] = BackgroundColor(sky);
        pixels[256 + i] = BackgroundColor(ground);
    }
}

} // namespace ZTX
