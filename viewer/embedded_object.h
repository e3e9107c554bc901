#pragma once
// The object file appended to a self-contained viewer, copied out to a temporary ".dexalo" file.

#include "platform/mfc/cstring.h"

namespace vi::viewer {

// Copies the object embedded in the file at path (empty: this executable) to a new file
// "dexalo_tmpobj<unique>.dexalo" in the temporary directory. The new file is created exclusively, so no
// existing file is ever overwritten. False, with tempPath empty and nothing left behind, when the file
// has no valid trailer or the copy fails.
bool ExtractEmbeddedObject(const char* path, CString& tempPath);

// True when the file at path (empty: this executable) carries a valid trailer.
bool HasEmbeddedObject(const char* path);

// Deletes a copy made by ExtractEmbeddedObject (nothing for an empty path).
void RemoveEmbeddedObjectCopy(const CString& tempPath);

} // namespace vi::viewer
