#pragma once
// Test support under Wine: a started engine with GDI+, images encoded in memory and texel read-back; devices,
// pixels and colour comparison come from the Wine test kit.

#include <windows.h>
#include <d3d9.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/render/texture/texture.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/wine_kit/wine_kit.h"

namespace test {

using engine_env::EngineEnvironment;

// w x h ARGB pixels, top row first.
struct Image {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(uint32_t x, uint32_t y) const { return px[y * w + x]; }
};

// Four quadrants: red, green (top), blue, opaque black (bottom).
Image Quadrants(uint32_t size);
// A 24-bit bottom-up BMP file of the image (alpha dropped).
std::vector<uint8_t> EncodeBmp24(const Image& image);
// An 8-bit BMP with a palette of the image's distinct colours (at most 256).
std::vector<uint8_t> EncodeBmp8(const Image& image);
// PNG or JPEG through the GDI+ encoders ("image/png", "image/jpeg").
std::vector<uint8_t> EncodeWithGdiplus(const Image& image, const wchar_t* mimeType);

// Level `level` of a texture as ARGB words (32-bit formats only).
Image ReadLevel(IDirect3DTexture9* texture, UINT level);
// A file under the test's temporary directory, removed at destruction.
struct TempFile {
    explicit TempFile(const std::string& name, const std::vector<uint8_t>& bytes);
    ~TempFile();
    std::string path;
};

} // namespace test
