#pragma once
// A Unix path as the same file under Wine: slashes become backslashes and an absolute path goes through drive
// Z:, because Wine's command-line parsing reads a leading '/' as a flag. Relative paths stay relative.

#include <string>

namespace wine_kit {

inline std::string WinePath(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return !path.empty() && path[0] == '\\' ? "Z:" + path : path;
}

} // namespace wine_kit
