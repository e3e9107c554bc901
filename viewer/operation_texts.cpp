/*
 * Small text builders and one timing test that work from their arguments alone.
 */
#include "viewer/operation_texts.h"

#include <cstdio>

namespace vi::viewer {

std::string ProgressTitle(const std::string& title, float fraction) {
    char percent[64];
    std::snprintf(percent, sizeof percent, " (%.02f%%)", double(fraction) * 100.0);
    return title + percent;
}

bool ProgressRedrawDue(uint32_t now, uint32_t lastRedraw) {
    // The unsigned difference survives the tick counter's wrap: lastRedraw 0xFFFFFF00 and now
    // 0x100 give 512, so a redraw is due.
    return uint32_t(now - lastRedraw) > kProgressRedrawMs - 1;
}

std::string HelpFileNameOf(const std::string& tempFileName) {
    static const std::string kTmp = ".tmp";
    if (tempFileName.size() < kTmp.size())
        return tempFileName;
    const size_t at = tempFileName.size() - kTmp.size();
    // Only A to Z are folded for the comparison, and the stem keeps its case: "Help.TMP" becomes
    // "Help.chm".
    for (size_t i = 0; i < kTmp.size(); ++i) {
        char c = tempFileName[at + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != kTmp[i])
            return tempFileName;
    }
    return tempFileName.substr(0, at) + ".chm";
}

std::string FormatFileVersion(uint32_t versionMs, uint32_t versionLs) {
    char text[48];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", versionMs >> 16, versionMs & 0xFFFF, versionLs >> 16,
                  versionLs & 0xFFFF);
    return text;
}

} // namespace vi::viewer
