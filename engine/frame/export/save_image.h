#pragma once
// SaveImage: the scene rendered at any size, in tiles through hidden off-screen windows no larger than the
// main back buffer, optionally oversampled and averaged down band by band, into a 24-bit BMP file, a
// progressive JPEG file or a device context.

#include <windows.h>

#include <cstdint>

#include "engine/frame/export/export_run.h"
#include "engine/render/render_params.h"

namespace ZTX {

class Object_;
class Light_;
class BackBuffer_;

constexpr uint32_t kExportBmp = 0;
constexpr uint32_t kExportJpeg = 1;
constexpr uint32_t kExportDeviceContext = 10;

#pragma pack(push, 1)
// Filled by the caller, every other byte zero. The user data carries a pointer, so it has a pointer's size.
struct ImageExportStruct_TYP {
    uint16_t width;            // 0 is refused
    uint16_t height;           // 0 is refused
    int32_t printX;            // device context: left of the image
    int32_t printY;            // device context: top of the first band
    uint32_t oversampling;     // 0 means 1, above 8 means 8
    const char* fileName;      // formats 0 and 1
    uint32_t format;           // kExportBmp, kExportJpeg or kExportDeviceContext
    float jpegQuality;         // 0.0 to 1.0
    ProgressCallback progress; // or null; false asks to stop (not for a device context)
    uintptr_t userData;
    HDC dc; // format 10
};
#pragma pack(pop)

// 0 after a complete or a cancelled export (a cancelled file is deleted); E_FAIL without started engine, for
// an unknown format, an output that cannot be opened or written (no file is left), or a main back buffer too
// small for the oversampling; E_INVALIDARG for missing arguments; E_OUTOFMEMORY when memory runs out (no
// file is left); otherwise the last failure of a tile's frame, or E_FAIL for a tile that could not be read
// back (the image is still written, such a tile black).
HRESULT SaveImage(RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                  uint32_t lightCount, Light_** lights, ImageExportStruct_TYP* exportRecord);

// What the read-back of a tile receives: where the tile goes in the band buffer and the tile's back buffer,
// whose parts say where each read-back part lies in the tile.
struct ExportReadBackStruct_TYP {
    BandTarget target;
    const BackBuffer_* tile;
    uint8_t copied; // set when a part reached the band buffer
};
// Copies a rendered part into the band buffer; false: the off-screen window is never presented.
bool ExportReadBack(ExportReadBackStruct_TYP* record, ReadBackStruct_TYP* readBack);

} // namespace ZTX
