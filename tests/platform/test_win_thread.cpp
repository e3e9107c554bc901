// The framework thread object: suspended start, Run body, exit code, auto-delete on and off.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/thread/win_thread.h"

namespace {

struct Probe {
    volatile LONG ran = 0;
    volatile LONG destroyed = 0;
    DWORD runThread = 0;
};

class RunThread : public CWinThread {
  public:
    explicit RunThread(Probe* p) : probe_(p) {}
    ~RunThread() override { InterlockedExchange(&probe_->destroyed, 1); }
    int Run() override {
        probe_->runThread = GetCurrentThreadId();
        InterlockedExchange(&probe_->ran, 1);
        return 7;
    }

  private:
    Probe* probe_;
};

UINT __cdecl Proc(LPVOID param) {
    InterlockedExchange(&static_cast<Probe*>(param)->ran, 1);
    return 3;
}

TEST(WinThread, SuspendedThreadRunsOnlyAfterResumeAndKeepsItsHandleWithoutAutoDelete) {
    Probe probe;
    auto* t = new RunThread(&probe);
    t->m_bAutoDelete = FALSE;
    ASSERT_TRUE(t->CreateThread(CREATE_SUSPENDED));
    ASSERT_NE(t->m_hThread, nullptr);
    EXPECT_NE(t->m_nThreadID, 0u);
    Sleep(50);
    EXPECT_EQ(probe.ran, 0);
    t->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(probe.ran, 1);
    EXPECT_EQ(probe.runThread, t->m_nThreadID);
    EXPECT_NE(probe.runThread, GetCurrentThreadId());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(probe.destroyed, 0); // the owner deletes it after the join
    delete t;
    EXPECT_EQ(probe.destroyed, 1);
}

TEST(WinThread, AutoDeleteDestroysTheObjectWhenItsBodyEnds) {
    Probe probe;
    auto* t = new RunThread(&probe);
    HANDLE dup = NULL;
    ASSERT_TRUE(t->CreateThread(CREATE_SUSPENDED));
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), t->m_hThread, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    t->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(dup, 5000), WAIT_OBJECT_0);
    CloseHandle(dup);
    EXPECT_EQ(probe.ran, 1);
    EXPECT_EQ(probe.destroyed, 1);
}

TEST(WinThread, ProcedureBodyGetsItsParameterAndGivesTheExitCode) {
    Probe probe;
    CWinThread t(&Proc, &probe);
    t.m_bAutoDelete = FALSE;
    ASSERT_TRUE(t.CreateThread());
    ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t.m_hThread, &code);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(probe.ran, 1);
    EXPECT_FALSE(t.CreateThread()); // one thread per object
}

TEST(WinThread, DefaultRunPumpsMessagesUntilQuit) {
    CWinThread t;
    t.m_bAutoDelete = FALSE;
    ASSERT_TRUE(t.CreateThread());
    // The thread has a queue once it calls GetMessage; retry until the post is accepted.
    bool posted = false;
    for (int i = 0; i < 500 && !posted; ++i) {
        posted = PostThreadMessageA(t.m_nThreadID, WM_QUIT, 5, 0) != 0;
        if (!posted)
            Sleep(10);
    }
    ASSERT_TRUE(posted);
    ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t.m_hThread, &code);
    EXPECT_EQ(code, 5u);
}

} // namespace
