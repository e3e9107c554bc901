/*
 * Puts a yes/no question from the string table and, on Yes, hands the address string to the shell;
 * the result reports the answer, not whether a page opened.
 */
#include "viewer/directx_missing.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/mfc/cstring.h"
#include "platform/mfc/win_app.h"
#include "viewer/resource_ids.h"

namespace vi::viewer {

bool ShowDirectXMissingMessage() {
    CString question;
    question.LoadString(IDS_DIRECTX_MISSING);
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return false;
    CString url;
    if (url.LoadString(IDS_DIRECTX_DOWNLOAD_URL))
        ::ShellExecuteA(nullptr, nullptr, url, nullptr, nullptr, SW_SHOWNORMAL); // a page the user can see
    return true;
}

} // namespace vi::viewer
