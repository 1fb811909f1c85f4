/*
 * Tests the engine's assertion and fatal-error reporting, and CRefCounter. FatalRecorder collects
 * fatal messages and is reset around each test, because a fatal error is reported once and later
 * ones are ignored. Tests that free the console check the standard-error path and restore the
 * console with TestInitConsole.
 */
#include <gtest/gtest.h>

#include "core/assert.h"
#include "core/console.h"
#include "core/garbagecollector.h"
#include "core/refcounter.h"
#include "support/testsupport.h"

namespace {

int GuardedLookup(int index)
{
    static const int table[4] = {10, 11, 12, 13};
    // On a bad index the check reports and returns -1 instead of reading the table.
    ASSERT_RETURN(index >= 0 && index < 4, -1);
    return table[index];
}

} // namespace

TEST(AssertTest, SourceNamesAreRelativeToTheTreeWithoutExtension)
{
    // Everything before "src/" is dropped, and so is the extension; a bare file name keeps only
    // its stem.
    EXPECT_STREQ(Assert_SourceName("/work/x/engine/src/renderer/renderer.cpp"), "src/renderer/renderer");
    EXPECT_STREQ(Assert_SourceName("/a/editor/src/frame.cpp"), "src/frame");
    EXPECT_STREQ(Assert_SourceName("plain.h"), "plain");
}

TEST(AssertTest, FailedAssertionBeforeTheConsoleGoesToStandardError)
{
    // With no console, the failure has to go to standard error.
    Console().Free();
    FatalRecorder::Reset();
    testing::internal::CaptureStderr();
    bool result = ASSERT(1 == 2);
    // This must stay on the line right after the ASSERT so that the line number matches.
    int line = __LINE__ - 1;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result);
    std::string message = "Assert Failed:\n1 == 2 (" + std::string(Assert_SourceName(__FILE__)) + ":" +
                          std::to_string(line) + ")\n";
    // Standard error gets a banner, while the recorder gets the same message under its own
    // heading.
    EXPECT_EQ(err, "==== Fatal Error ====\n" + message);
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_EQ(FatalRecorder::Texts()[0], "Fatal Engine Error:\n" + message);
    // Restores the console for the tests that follow.
    TestInitConsole();
    FatalRecorder::Reset();
}

TEST(AssertTest, FatalErrorIsReportedOnceThenIgnored)
{
    TestInitConsole();
    FatalRecorder::Reset();
    CConsoleCapture capture;
    testing::internal::CaptureStdout();
    EXPECT_EQ(FatalError(3, "first %i\n", 1), 0);
    // Once a fatal error is active, later FatalError and ASSERTMSG calls add nothing to the
    // console or the recorder.
    EXPECT_EQ(FatalError(3, "second\n"), 0);
    ASSERTMSG(false, "ignored too");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(capture.All(), "^1==== Fatal Error ====\n^1first 1\n");
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_EQ(FatalRecorder::Texts()[0], "Fatal Engine Error:\nfirst 1\n");
    EXPECT_TRUE(FatalError_IsActive());
    FatalRecorder::Reset();
}

TEST(AssertTest, MessageFormAndGuardedReturn)
{
    TestInitConsole();
    FatalRecorder::Reset();
    testing::internal::CaptureStdout();
    ASSERTMSG(2 < 1, "ordering broken");
    std::string out = testing::internal::GetCapturedStdout();
    // The message comes first, then a blank line, then the expression with its source name and
    // line.
    EXPECT_NE(out.find("Assert Failed:\nordering broken\n\n2 < 1 (" + std::string(Assert_SourceName(__FILE__)) + ":"),
              std::string::npos)
        << out;

    FatalRecorder::Reset();
    testing::internal::CaptureStdout();
    EXPECT_EQ(GuardedLookup(2), 12);
    EXPECT_EQ(GuardedLookup(7), -1);
    testing::internal::GetCapturedStdout();
    // Only the lookup of index 7 fails, so exactly one fatal text is recorded.
    EXPECT_EQ(FatalRecorder::Texts().size(), 1u);
    FatalRecorder::Reset();
}

TEST(AssertTest, LongFatalMessagesAreCut)
{
    Console().Free();
    FatalRecorder::Reset();
    std::string huge(5000, 'x');
    testing::internal::CaptureStderr();
    FatalError(1, "%s", huge.c_str());
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    // The 5000-character message is cut to FATALERROR_MAX_MESSAGE - 1 characters after the
    // heading.
    EXPECT_EQ(FatalRecorder::Texts()[0].size(), std::string("Fatal Engine Error:\n").size() + FATALERROR_MAX_MESSAGE - 1);
    TestInitConsole();
    FatalRecorder::Reset();
}

TEST(RefCounterTest, ReleaseNeverDeletesAndRefusesBelowZero)
{
    TestInitConsole();
    FatalRecorder::Reset();
    // The counter is a stack object, so Release must never delete it.
    CRefCounter counter;
    counter.AddRef();
    counter.AddRef();
    counter.Release();
    EXPECT_EQ(counter.GetRefCount(), 1);
    counter.Release();
    EXPECT_EQ(counter.GetRefCount(), 0);
    testing::internal::CaptureStdout();
    // A release at zero is refused: the count stays at 0 and the failed check is printed.
    counter.Release();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(counter.GetRefCount(), 0);
    EXPECT_NE(out.find("m_refCount>0"), std::string::npos) << out;
    FatalRecorder::Reset();
}
