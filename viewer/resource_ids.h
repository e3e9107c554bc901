#pragma once
// Resource ids of the viewer (shared by the code and resources/*.rc).

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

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
// Context menus: 2001 the normal one, 541 while shadows are computed.
#define IDR_CONTEXT_MENU 2001
#define IDR_SHADOW_MENU 541
// Commands of the context menus (500 to 550) and of the stored viewpoints (600 + index, up to 799).
#define ID_MODE_TEXTURED 500
#define ID_MODE_COLOURED 501
#define ID_MODE_WIREFRAME 502
#define ID_MODE_HIDDEN_EDGES 503
#define ID_MODE_SHADED_EDGES 504
#define ID_NIGHT_VIEW 510
#define ID_WALK_MODE 511
#define ID_REFLECTIONS 512
#define ID_SHADOWS 513
#define ID_SHOW_ALL 515
#define ID_OPEN_FILE 516
#define ID_SAVE_IMAGE 518
#define ID_LIGHT_SUN 527
#define ID_LIGHT_COUNTER_SUN 528
#define ID_LIGHT_CAMERA 529
#define ID_ROTATION_OFF 530
#define ID_ROTATION_LEFT 531
#define ID_ROTATION_RIGHT 532
#define ID_INFO 533
#define ID_COMMAND_FIRST 500
#define ID_COMMAND_LAST 550
#define ID_VIEWPOINT_FIRST 600
#define ID_VIEWPOINT_LAST 799
// The image dialog and its controls, texts of its lists.
#define IDD_IMAGE_PROPS 519
#define IDC_IMAGE_WIDTH 520
#define IDC_IMAGE_HEIGHT 521
#define IDC_IMAGE_FORMAT 522
#define IDC_IMAGE_OVERSAMPLING 523
#define IDS_NO_ANTIALIASING 524
#define IDS_FORMAT_BMP 525
#define IDS_FORMAT_JPEG 526
// The info dialog and its controls, the logo.
#define IDD_INFO 534
#define IDC_INFO_LOGO 535
#define IDC_INFO_VERSION 536
#define IDC_INFO_LINK 537
#define IDB_LOGO 539
// The keyboard help: a compiled HTML Help file of resource type "HelpFile".
#define IDR_KEYBOARD_HELP 542
// The maker's web address (a product setting), shown in the info dialog and opened from there.
#define VI_MAKER_URL "https://www.korva-software.de/vi-divedi"
