#pragma once
// The viewer's registry settings: the window placement under HKEY_CURRENT_USER and the file association
// of ".dexalo" under HKEY_CLASSES_ROOT. Write failures are ignored.

#include <string>

#include "viewer/placement.h"

namespace vi::viewer {

inline constexpr const char* kSettingsKey = "Software\\Korva Software GmbH\\vi-Divedi";
inline constexpr const char* kFileExtension = ".dexalo";
inline constexpr const char* kFileClass = "dexalo_file";
inline constexpr const char* kFileTypeName = "Korva 3D-Objekt";

// Reads "Position" and "Size" into rect, fitted to the primary screen. True when either was present.
bool LoadWindowPlacement(PlacementRect& rect);
void SaveWindowPlacement(const PlacementRect& rect);

// The association's open command: "<exe>" "%1".
inline std::string BuildOpenCommand(const std::string& exePath) {
    return "\"" + exePath + "\" \"%1\"";
}

// Writes the association for this executable unless the class key exists already.
void RegisterFileAssociation();

} // namespace vi::viewer
