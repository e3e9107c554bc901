#pragma once
// CCommandLineInfo: what the command line asks for. Arguments starting with '-' or '/' are flags (ignored
// here); the first other argument is the file to open.

#include "platform/mfc/cstring.h"

class CCommandLineInfo {
  public:
    enum { FileNew, FileOpen, FileNothing };

    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;

    // One argument, without its leading '-' or '/' when bFlag is set; bLast for the last argument.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
};

// Feeds argv[1..argc-1] to info.ParseParam, as CWinApp::ParseCommandLine does with the process arguments.
void AfxParseCommandLineArgs(int argc, const char* const* argv, CCommandLineInfo& info);
