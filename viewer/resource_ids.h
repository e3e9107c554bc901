#pragma once
// Resource ids of the viewer (shared by the code and resources/*.rc).

#define IDI_VIEWER 100
#define IDS_DIRECTX_MISSING 101
#define IDS_DIRECTX_DOWNLOAD_URL 102
#define IDS_APP_TITLE 0xE000
#define IDS_OPEN_DEFAULT_EXT 1500
#define IDS_OPEN_FILTER 1501
#define IDS_OPEN_FAILED 1502
// Cursors of the view window: 801 to 809 walk zones, 811 pan, 812 orbit, 815 look around.
#define IDC_VIEW_FIRST 801
#define IDC_VIEW_LAST 815
