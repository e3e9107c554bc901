#pragma once
// The background description: the record a scene's background is made from, its defaults, its copy, its
// stored 140-byte form (little-endian, the two pointer slots of 4 bytes ignored) and the colour and mode
// rules the background applies to it. Windows-free.

#include <cstddef>
#include <cstdint>

namespace ZTX {

class Texture_;

// Background modes.
constexpr uint32_t kBackgroundColor = 0;
constexpr uint32_t kBackgroundGradientDome = 1;
constexpr uint32_t kBackgroundBackdrop = 2;
constexpr uint32_t kBackgroundTexturedDome = 3;
constexpr uint32_t kBackgroundPanorama = 4;
constexpr uint32_t kBackgroundSkyBox = 5;
constexpr uint32_t kBackgroundColorAlias = 1000;
constexpr uint32_t kBackgroundGradientAlias = 1001;
constexpr uint32_t kBackgroundMirroredBackdrop = 1002;
constexpr uint32_t kBackgroundRepeatedBackdrop = 1003;
constexpr uint32_t kBackgroundOffsetBackdrop = 1004;

// The panorama's wall is this many segments around, shared out among its textures.
constexpr uint32_t kPanoramaSegments = 32;

constexpr size_t kBackgroundDescStoredSize = 140;
constexpr size_t kBackgroundDescOlderSize = 136; // without the u offset

#pragma pack(push, 1)
struct BackgroundDescStruct_TYP {
    uint32_t mode;
    float color1[4]; // zenith; the clear colour; faces without a texture
    float color2[4]; // horizon of the sky
    float color3[4]; // ground at the horizon
    float color4[4]; // ground at the nadir
    uint32_t textureCount;
    Texture_** textures; // textureCount entries, owned by the record's holder
    float verticalOffset;
    float heading;
    float verticalAngle;
    float horizontalAngle;
    uint8_t stretch;
    uint8_t textureWindow;
    uint8_t padding0[2];
    float windowLeftU, windowRightU, windowTopV, windowBottomV;
    Texture_* overlay;
    int32_t overlayLeft;   // pixels from the part's left side
    int32_t overlayBottom; // pixels above the part's bottom side
    uint8_t pan;
    uint8_t padding1[3];
    int32_t extraU, extraV; // panning offsets of mode 1004
    float uOffset;
};
#pragma pack(pop)

// E_INVALIDARG for null; every field zero, then the defaults (the gradient dome).
int32_t SetBackgroundDescDefaults(BackgroundDescStruct_TYP* desc);
// E_INVALIDARG when either is null; every field but the padding, without the texture array and overlay.
int32_t CopyBackgroundDesc(BackgroundDescStruct_TYP* destination, const BackgroundDescStruct_TYP* source);

// The stored form, field by field: pointers are neither read nor written (null in the record, zero bytes in
// the stored form).
void DecodeBackgroundDesc(const uint8_t stored[kBackgroundDescStoredSize], BackgroundDescStruct_TYP* out);
void EncodeBackgroundDesc(const BackgroundDescStruct_TYP& desc, uint8_t stored[kBackgroundDescStoredSize]);

// Float RGBA (0..1) to a D3DCOLOR: above 1 is 255, 0 or below is 0, else the integer part of c x 255.
uint32_t BackgroundColor(const float rgba[4]);
// Modes 1000 and 1001 are modes 0 and 1.
uint32_t MappedBackgroundMode(uint32_t mode);
bool IsBackdropMode(uint32_t mappedMode);
// The textures a mode uses of the count given.
uint32_t CappedTextureCount(uint32_t mappedMode, uint32_t count);
// The leading textures of the count given that a background of the (stored) mode draws: a panorama of
// more textures than its 32 wall segments draws none. Loading the others only costs a search each.
uint32_t ShownBackgroundTextureCount(uint32_t mode, uint32_t count);
// The 1 x 512 gradient of the dome: zenith to horizon over the sky's 256 rows, ground at the horizon to
// nadir over the next 256.
void BackgroundGradient(const BackgroundDescStruct_TYP& desc, uint32_t pixels[512]);

} // namespace ZTX
