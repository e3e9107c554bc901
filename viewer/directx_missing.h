#pragma once

namespace vi::viewer {

// Says that DirectX components are missing and asks whether to install them; on Yes opens the download
// page. Returns true when the user agreed.
bool ShowDirectXMissingMessage();

} // namespace vi::viewer
