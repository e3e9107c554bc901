// Strings, files, memory files and command-line parsing of the framework layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/command_line_info.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/file.h"
#include "platform/mfc/mem_file.h"

namespace {

// Builds a path in the temp directory from the tag and the process id, so two test runs at once
// don't share a file. Within one process the same tag gives the same path, which is why each test
// takes its own tag and deletes its file at the end.
std::string TempName(const char* tag) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "vi_mfc_" + tag + "_" + std::to_string(GetCurrentProcessId()) + ".bin";
}

TEST(MfcString, FormatReplaceAndBuffer) {
    CString s;
    s.Format("%s (%.02f%%)", "vi-Divedi", 50.0);
    EXPECT_STREQ(s, "vi-Divedi (50.00%)");
    CString filter("Objektdateien|*.dexalo|Alle Dateien|*.*||");
    EXPECT_EQ(filter.Replace('|', '\0'), 5);
    // The separators become NUL characters inside the string, so the length has to be the stored
    // one: 13+1+8+1+12+1+3+2 = 41. Read as a C string, the same object ends after the first 13.
    EXPECT_EQ(filter.GetLength(), 41);
    EXPECT_STREQ(filter, "Objektdateien");
    char* p = s.GetBuffer(64);
    strcpy(p, "abc");
    // strcpy writes behind the object's back; ReleaseBuffer has to come before any other use,
    // because it measures the text again and brings the length to 3.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.Mid(1), CString("bc"));
    EXPECT_EQ(s.Find('c'), 2);
    EXPECT_EQ(s.Find('z'), -1);
    // This test program has no string table.
    EXPECT_FALSE(s.LoadString(101));
    // A failed load also drops the earlier "abc".
    EXPECT_TRUE(s.IsEmpty());
}

TEST(MfcFile, WriteReadSeekAndLength) {
    std::string name = TempName("rw");
    {
        // The inner scope ends this object, and with it the open handle, before the file is opened
        // again with writers denied.
        CFile f;
        ASSERT_TRUE(f.Open(name.c_str(), CFile::modeCreate | CFile::modeWrite));
        EXPECT_TRUE(f.Write("0123456789", 10));
    }
    CFile f;
    ASSERT_TRUE(f.Open(name.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_EQ(f.GetLength(), 10u);
    EXPECT_EQ(f.Seek(-4, CFile::end), 6u);
    // Zeros fill all 8 bytes and only 4 are read, so the text is still terminated for the string
    // comparison.
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 4u);
    EXPECT_STREQ(buf, "6789");
    EXPECT_EQ(f.Read(buf, 8), 0u);
    // A target before the start is refused with all bits set, the unsigned form of -1.
    EXPECT_EQ(f.Seek(-1, CFile::begin), static_cast<ULONGLONG>(-1));
    f.Close();
    DeleteFileA(name.c_str());
}

TEST(MfcFile, CreateNewNeverTouchesAnExistingFile) {
    std::string name = TempName("excl");
    {
        CFile f;
        ASSERT_TRUE(f.Open(name.c_str(), CFile::modeCreate | CFile::modeWrite));
        f.Write("keep", 4);
    }
    CFile g;
    // With modeCreateNew an existing file is an error instead of being truncated; the length of 4
    // read below shows that "keep" survived.
    EXPECT_FALSE(g.Open(name.c_str(), CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite));
    EXPECT_EQ(g.GetLastErrorCode(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    CFile r;
    ASSERT_TRUE(r.Open(name.c_str(), CFile::modeRead));
    EXPECT_EQ(r.GetLength(), 4u);
    r.Close();
    DeleteFileA(name.c_str());
    // The same object can be opened after its failed attempt, now that the name is free.
    EXPECT_TRUE(g.Open(name.c_str(), CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite));
    g.Close();
    DeleteFileA(name.c_str());
}

TEST(MfcFile, MissingFileFailsToOpen) {
    CFile f;
    EXPECT_FALSE(f.Open("Z:\\no\\such\\dir\\file.dexalo", CFile::modeRead));
    // Without an open file, reads give 0 bytes and writes report failure.
    EXPECT_EQ(f.Read(nullptr, 0), 0u);
    EXPECT_FALSE(f.Write("x", 1));
}

TEST(MfcMemFile, GrowsAndReadsBack) {
    // Ten writes of 300 bytes pass the 1024 given here on the fourth write, from 900 to 1200, so
    // the contents must survive growth.
    CMemFile m(1024);
    std::vector<unsigned char> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    for (size_t at = 0; at < data.size(); at += 300)
        ASSERT_TRUE(m.Write(&data[at], 300));
    EXPECT_EQ(m.GetLength(), 3000u);
    EXPECT_EQ(m.Seek(0, CFile::begin), 0u);
    std::vector<unsigned char> back(4000);
    EXPECT_EQ(m.Read(back.data(), 4000), 3000u);
    back.resize(3000);
    EXPECT_EQ(back, data);
}

TEST(MfcMemFile, SeekRulesAndGaps) {
    CMemFile m;
    EXPECT_EQ(m.Seek(-1, CFile::current), static_cast<ULONGLONG>(-1));
    EXPECT_EQ(m.Seek(4, CFile::begin), 4u); // past the end: the gap reads as zeros once written after
    ASSERT_TRUE(m.Write("ab", 2));
    EXPECT_EQ(m.GetLength(), 6u);
    unsigned char buf[6];
    m.Seek(0, CFile::begin);
    ASSERT_EQ(m.Read(buf, 6), 6u);
    EXPECT_EQ(buf[0] | buf[1] | buf[2] | buf[3], 0);
    EXPECT_EQ(buf[4], 'a');
    EXPECT_EQ(m.Seek(-2, CFile::end), 4u);
    // The position is 4 here, so adding kMaxSize lands beyond the limit and the seek is refused.
    EXPECT_EQ(m.Seek(static_cast<LONGLONG>(CMemFile::kMaxSize), CFile::current), static_cast<ULONGLONG>(-1));
}

TEST(MfcCommandLine, FirstNonFlagArgumentIsTheFile) {
    struct Case {
        std::vector<const char*> args;
        const char* file;
    };
    const Case cases[] = {
        {{"vi.exe"}, ""},
        {{"vi.exe", "Z:\\models\\a.dexalo"}, "Z:\\models\\a.dexalo"},
        {{"vi.exe", "-nologo", "a.dexalo", "b.dexalo"}, "a.dexalo"},
        {{"vi.exe", "/dde", "rel\\c.dexalo"}, "rel\\c.dexalo"},
        {{"vi.exe", "/tmp/unix/path.dexalo"}, ""}, // a Unix path reads as a flag
        {{"vi.exe", ""}, ""},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info;
        AfxParseCommandLineArgs(static_cast<int>(c.args.size()), c.args.data(), info);
        EXPECT_STREQ(info.m_strFileName, c.file) << c.args.size();
        // The command follows from the file name: an empty name means FileNew, anything else
        // FileOpen.
        EXPECT_EQ(info.m_nShellCommand, *c.file ? CCommandLineInfo::FileOpen : CCommandLineInfo::FileNew);
    }
}

} // namespace
