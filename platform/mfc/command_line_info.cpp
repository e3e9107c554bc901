/*
 * Walks the program's arguments, strips one leading '-' or '/' and passes each non-null one to the
 * virtual ParseParam, whose base version takes the first non-empty plain argument as the file to
 * open.
 */
#include "platform/mfc/command_line_info.h"

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
    (void)bLast;
    if (bFlag || !pszParam || !*pszParam)
        return;
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
        m_nShellCommand = FileOpen;
    }
}

void AfxParseCommandLineArgs(int argc, const char* const* argv, CCommandLineInfo& info) {
    for (int i = 1; i < argc; ++i) {
        const char* param = argv[i];
        if (!param)
            continue;
        BOOL flag = FALSE;
        // Only one character is removed, so "--x" arrives as "-x".
        if (param[0] == '-' || param[0] == '/') {
            flag = TRUE;
            ++param;
        }
        info.ParseParam(param, flag, i == argc - 1);
    }
}
