// Linked into every test program: a test program that dies still says where.
// On Windows the C runtime buffers a redirected stdout in full, so a process
// that crashed or was ended from outside left nothing of what it had printed,
// not even the name of the test it was in. There stdout is unbuffered, and a
// crash prints the test it happened in to stderr before the process ends.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#if defined (_WIN32)
 #include <windows.h>
#endif

namespace
{
// The test running now, for the crash handler: a fixed buffer it can read
// without allocating.
char currentTest[512] = "(no test started yet)";

class CurrentTestRecorder : public testing::EmptyTestEventListener
{
public:
    void OnTestStart (const testing::TestInfo& info) override
    {
        std::snprintf (currentTest, sizeof (currentTest), "%s.%s", info.test_suite_name(), info.name());
    }

    void OnTestEnd (const testing::TestInfo&) override
    {
        std::snprintf (currentTest, sizeof (currentTest), "(between tests)");
        std::fflush (stdout);
    }
};

#if defined (_WIN32)
LONG WINAPI reportCrash (EXCEPTION_POINTERS* exception)
{
    std::fprintf (stderr, "\nCRASH: exception 0x%08lx in %s\n",
                  static_cast<unsigned long> (exception->ExceptionRecord->ExceptionCode), currentTest);
    std::fflush (stderr);
    return EXCEPTION_CONTINUE_SEARCH;
}
#endif

struct FailureReport
{
    FailureReport()
    {
       #if defined (_WIN32)
        std::setvbuf (stdout, nullptr, _IONBF, 0);
        SetUnhandledExceptionFilter (reportCrash);
       #endif
        testing::UnitTest::GetInstance()->listeners().Append (new CurrentTestRecorder());
    }
};

[[maybe_unused]] const FailureReport installed;
} // namespace
