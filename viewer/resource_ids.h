#pragma once
// Resource ids of the viewer (shared by the code and resources/*.rc).

#define IDI_VIEWER 100
#define IDS_DIRECTX_MISSING 101
#define IDS_DIRECTX_DOWNLOAD_URL 102
#define IDS_APP_TITLE 0xE000
