#pragma once
// Texts and timing of the long operations and dialogs: the title during a shadow computation, when its
// progress redraws the window, the help file's name beside its temporary file, the version string.
// Windows-free.

#include <cstdint>
#include <string>

namespace vi::viewer {

// "title (12.34%)" for fraction 0.1234.
std::string ProgressTitle(const std::string& title, float fraction);

// A forced redraw is due when more than 499 ms passed since the last (tick difference, unsigned).
constexpr uint32_t kProgressRedrawMs = 500;
bool ProgressRedrawDue(uint32_t now, uint32_t lastRedraw);

// The help file's name: the temporary file's name with its ".tmp" suffix made ".chm" (no such suffix: the
// name unchanged).
std::string HelpFileNameOf(const std::string& tempFileName);

// "a.b.c.d" from the file version's most and least significant double words.
std::string FormatFileVersion(uint32_t versionMs, uint32_t versionLs);

} // namespace vi::viewer
