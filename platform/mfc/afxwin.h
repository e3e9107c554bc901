#pragma once
// The framework layer in one include.

#include "platform/mfc/command_line_info.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/data_exchange.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/mem_file.h"
#include "platform/mfc/message_map.h"
#include "platform/mfc/win_app.h"
#include "platform/mfc/wait_cursor.h"
#include "platform/mfc/wnd.h"
