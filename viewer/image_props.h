#pragma once
// The arithmetic of the image dialog: width and height locked to the window's aspect, the corrections of
// sizes the export cannot take, and what the format and oversampling choices mean. Windows-free.

#include <cstdint>

namespace vi::viewer {

// Smallest and largest side the dialog hands on (the export takes 16-bit sides).
constexpr int kMinImageSide = 5;
constexpr int kMaxImageSide = 65535;

// The other side for the aspect (height / width), truncated.
int HeightForWidth(int width, float aspect);
int WidthForHeight(int height, float aspect);

// Corrects a side below the smallest from the other one by the aspect (at least the smallest), and a side
// above the largest to the largest with the other one following it; true when anything changed.
bool CorrectImageSides(int* width, int* height, float aspect);

// The dialog's list indices: format 0 BMP, 1 JPEG; oversampling 0, 1, 2.
uint32_t ExportFormatOfIndex(int formatIndex);        // 0 BMP, 1 JPEG
const char* DefaultExtensionOfIndex(int formatIndex); // "bmp" or "jpg"
uint32_t OversamplingOfIndex(int oversamplingIndex);  // 0, 4 or 8

} // namespace vi::viewer
