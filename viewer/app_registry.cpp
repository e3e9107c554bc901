/*
 * Keeps the window placement in the current user's registry settings and registers the viewer as
 * the program that opens its file type. Loading reads two packed numbers and leaves their decoding
 * and fitting to the placement functions, and saving reverses this. The association is written
 * once, guarded by the existence of its class key. Small helpers wrap the registry calls, and
 * whoever opens or creates a key closes it.
 */
#include "viewer/app_registry.h"

#include <windows.h>

#include <cstring>

namespace vi::viewer {

namespace {

constexpr REGSAM kAccess = 0x2001F; // KEY_READ | KEY_WRITE

// A value of another type or size is treated like a missing one, so the caller sees either a real
// DWORD or nothing.
std::optional<uint32_t> QueryDword(HKEY key, const char* name) {
    DWORD type = 0, value = 0, size = sizeof(value);
    if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return std::nullopt;
    return value;
}

void SetDword(HKEY key, const char* name, DWORD value) {
    ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// The size includes the terminating null, as REG_SZ data requires. A null name sets the key's
// default value.
void SetString(HKEY key, const char* name, const char* value) {
    ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                     static_cast<DWORD>(std::strlen(value) + 1));
}

// Opens the key if it exists already, and returns null on failure. The caller must close the
// result.
HKEY CreateKey(HKEY parent, const char* name) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, kAccess, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

} // namespace

bool LoadWindowPlacement(PlacementRect& rect) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, kAccess, &key) != ERROR_SUCCESS)
        return false;
    // Without a screen device context, both sizes go on as 0.
    uint32_t screenW = 0, screenH = 0;
    if (HDC dc = ::GetDC(nullptr)) {
        screenW = static_cast<uint32_t>(::GetDeviceCaps(dc, HORZRES));
        screenH = static_cast<uint32_t>(::GetDeviceCaps(dc, VERTRES));
        ::ReleaseDC(nullptr, dc);
    }
    bool loaded =
        ApplyStoredPlacement(rect, QueryDword(key, "Position"), QueryDword(key, "Size"), screenW, screenH);
    ::RegCloseKey(key);
    return loaded;
}

void SaveWindowPlacement(const PlacementRect& rect) {
    HKEY key = CreateKey(HKEY_CURRENT_USER, kSettingsKey);
    if (!key)
        return;
    SetDword(key, "Position", EncodePlacementPosition(rect));
    SetDword(key, "Size", EncodePlacementSize(rect));
    ::RegCloseKey(key);
}

void RegisterFileAssociation() {
    // The zeroed array is one byte longer than the size passed on, so the text stays terminated
    // even when it is cut short.
    char exe[MAX_PATH + 1] = {};
    DWORD n = ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return; // no path, or one cut short: a broken command is worse than none
    std::string command = BuildOpenCommand(exe);

    HKEY classKey = nullptr;
    // This check comes before the first write, so an existing association is kept, even one that
    // names another executable.
    if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, kFileClass, 0, kAccess, &classKey) == ERROR_SUCCESS) {
        ::RegCloseKey(classKey);
        return;
    }
    // The extension is written before the class. If the work stops in between, the class key is
    // still missing and the next call tries again.
    HKEY ext = CreateKey(HKEY_CLASSES_ROOT, kFileExtension);
    if (!ext)
        return;
    SetString(ext, nullptr, kFileClass);
    ::RegCloseKey(ext);

    classKey = CreateKey(HKEY_CLASSES_ROOT, kFileClass);
    if (!classKey)
        return;
    SetString(classKey, nullptr, kFileTypeName);
    SetDword(classKey, "BrowserFlags", 8);
    SetDword(classKey, "EditFlags", 0);
    if (HKEY icon = CreateKey(classKey, "DefaultIcon")) {
        SetString(icon, nullptr, exe);
        ::RegCloseKey(icon);
    }
    // Each level is created under its open parent, so a failure skips just the levels below it,
    // and the keys close from the inside out.
    if (HKEY shell = CreateKey(classKey, "shell")) {
        if (HKEY open = CreateKey(shell, "Open")) {
            if (HKEY cmd = CreateKey(open, "command")) {
                SetString(cmd, nullptr, command.c_str());
                ::RegCloseKey(cmd);
            }
            ::RegCloseKey(open);
        }
        ::RegCloseKey(shell);
    }
    ::RegCloseKey(classKey);
}

} // namespace vi::viewer
