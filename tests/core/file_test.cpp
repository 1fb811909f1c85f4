/*
 * Tests CFile, which opens files either directly by path or through the VFS rooted at a temporary
 * directory, and expects the same read, write, seek and printf results from both modes where each
 * supports them. The fixture starts the VFS on a fresh temp directory before each test and shuts
 * it down after. PathFor makes a bare name absolute for direct mode and leaves it relative for VFS
 * mode, so both modes reach the same file. Further tests cover archive reads, the all-or-nothing
 * Printf limit, C-locale number formatting, failures on closed files and release of VFS handles.
 */
#include "core/file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/vfs.h"
#include "support/testsupport.h"

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = TestTempDir();
        // The VFS startup output is captured so it does not clutter the test log.
        testing::internal::CaptureStdout();
        int started = vfs_startup(m_dir.c_str());
        testing::internal::GetCapturedStdout();
        // The capture is ended before the assertion so a failing ASSERT does not leave stdout
        // captured.
        ASSERT_EQ(1, started);
    }
    void TearDown() override { vfs_shutdown(); }

    // The path a CFile in the given mode uses for a file of the search path.
    std::string PathFor(bool direct, const std::string& name) const { return direct ? m_dir + "/" + name : name; }

    // Temp directory that is both the VFS root and the base of direct-mode paths.
    std::string m_dir;
};

TEST_F(FileTest, WritesAndReadsBackInBothModes)
{
    // The same steps run in both modes with different file names, so the second run cannot read
    // what the first one wrote.
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct" : "vfs");
        const std::string path = PathFor(direct, direct ? "direct.txt" : "vfs.txt");
        {
            CFile file(direct);
            EXPECT_EQ(direct, file.IsDirect());
            ASSERT_TRUE(file.Open(path.c_str(), "wb"));
            EXPECT_EQ(6, file.Write("hello\n", 6));
            // Printf returns the characters written: "42-abcd\n" is 8, so Tell gives 6 + 8 = 14.
            EXPECT_EQ(8, file.Printf("%d-%s\n", 42, "abcd"));
            EXPECT_EQ(14, file.Tell());
            EXPECT_EQ(0, file.Error());
        } // the destructor closes and flushes
        // In both modes the data lands in the temp directory, showing that VFS writes go under its
        // root.
        EXPECT_EQ("hello\n42-abcd\n", ReadFileText(m_dir + "/" + (direct ? "direct.txt" : "vfs.txt")));

        CFile file(direct);
        EXPECT_EQ(14, file.Length(path.c_str()));
        ASSERT_TRUE(file.Open(path.c_str(), "rb"));
        char head[5];
        EXPECT_EQ(5, file.Read(head, 5));
        EXPECT_EQ("hello", std::string(head, 5));
        EXPECT_EQ('\n', file.GetChar());
        // Seek returns 0 on success; three back from the 14-byte end is offset 11, the 'c' of
        // "abcd\n".
        EXPECT_EQ(0, file.Seek(-3, SEEK_END));
        EXPECT_EQ(11, file.Tell());
        EXPECT_EQ('c', file.GetChar());
        EXPECT_EQ('d', file.GetChar());
        EXPECT_EQ('\n', file.GetChar());
        // Reading the last byte does not set Eof; only the failed read after it returns -1 and
        // sets it, as with stdio.
        EXPECT_FALSE(file.Eof());
        EXPECT_EQ(-1, file.GetChar());
        EXPECT_TRUE(file.Eof());
        file.Close();
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST_F(FileTest, PrintfWritesAllOrNothing)
{
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct" : "vfs");
        const std::string path = PathFor(direct, "printf.txt");
        CFile file(direct);
        ASSERT_TRUE(file.Open(path.c_str(), "wb"));
        // FILE_PRINTF_MAX - 1 characters is the longest output Printf accepts; longer output makes
        // it write nothing and return 0.
        const std::string fits(FILE_PRINTF_MAX - 1, 'f');
        EXPECT_EQ(FILE_PRINTF_MAX - 1, file.Printf("%s", fits.c_str()));
        // One character over: nothing is written, not a cut line.
        EXPECT_EQ(0, file.Printf("%s!", fits.c_str()));
        EXPECT_EQ(0, file.Printf("%s%s", fits.c_str(), fits.c_str()));
        EXPECT_EQ(2, file.Printf("%c\n", '.'));
        file.Close();
        // Only the fitting string and ".\n" reach the file; the refused calls leave no partial
        // text.
        EXPECT_EQ(fits + ".\n", ReadFileText(m_dir + "/printf.txt"));
    }
}

TEST_F(FileTest, PrintfUsesTheCLocaleWhateverTheProcessLocale)
{
    // The tests' locale folder carries a comma-decimal locale when LOCPATH points at it.
    std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // comma ends up true only if the locale exists and really formats 0.5 as "0,5"; otherwise the
    // C result is still checked and a note says so.
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (comma) {
        char probe[16];
        std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
        comma = std::string(probe) == "0,5";
    }
    CFile file(true);
    ASSERT_TRUE(file.Open((m_dir + "/numbers.txt").c_str(), "wb"));
    // "0.5 1.25 -2.000" is 3 + 1 + 4 + 1 + 6 = 15 characters, with dots whatever LC_NUMERIC is set
    // to.
    EXPECT_EQ(15, file.Printf("%.1f %g %.3f", 0.5, 1.25, -2.0));
    file.Close();
    // The process locale is put back before any check so later tests run with the locale they
    // started with.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ("0.5 1.25 -2.000", ReadFileText(m_dir + "/numbers.txt"));
    if (!comma)
        std::printf("note: no comma-decimal locale here; only the C result was checked\n");
}

TEST_F(FileTest, VfsModeReadsArchivesAndDirectModeDoesNot)
{
    // The archive is copied into the VFS root and the VFS is restarted after the copy, so the new
    // startup sees the archive.
    WriteFileText(m_dir + "/deflated.zip", ReadFileText(std::string(VORLUME_FIXTURES) + "/vfs/deflated.zip"));
    vfs_shutdown();
    testing::internal::CaptureStdout();
    ASSERT_EQ(1, vfs_startup(m_dir.c_str()));
    testing::internal::GetCapturedStdout();

    CFile file;
    EXPECT_FALSE(file.IsDirect());
    EXPECT_EQ(311, file.Length("dir/sub/b.txt"));
    ASSERT_TRUE(file.Open("dir/sub/b.txt", "rb"));
    char text[7];
    EXPECT_EQ(7, file.Read(text, 7));
    EXPECT_EQ("line 1\n", std::string(text, 7));
    testing::internal::CaptureStdout();
    // Seeking to offset 10 in an archived file fails with -1 and a message, while the seek back to
    // 0 below succeeds.
    EXPECT_EQ(-1, file.Seek(10, SEEK_SET));
    EXPECT_EQ("vfs_fseek: cannot seek in archived files\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(-1, file.Write("x", 1));
    EXPECT_EQ(-1, file.Printf("x")); // the archived file cannot be written
    EXPECT_EQ(0, file.Error());     // the VFS has no error indicator
    EXPECT_EQ(0, file.Seek(0, SEEK_SET));
    EXPECT_EQ('l', file.GetChar());
    EXPECT_EQ(1, file.Tell());

    // Direct mode takes the path as it is: relative to the working directory.
    CFile direct(true);
    // Direct mode does not resolve the relative archive path against the VFS root, so Open fails
    // and Length gives 0.
    EXPECT_FALSE(direct.Open("dir/sub/b.txt", "rb"));
    EXPECT_EQ(0, direct.Length("dir/sub/b.txt"));
    EXPECT_EQ(0, direct.Length(m_dir.c_str())); // a folder is not a file
    const std::string absolute = m_dir + "/deflated.zip";
    EXPECT_TRUE(direct.Open(absolute.c_str(), "rb"));
    EXPECT_GT(direct.Length(absolute.c_str()), 0);
    // ...which the VFS refuses.
    testing::internal::CaptureStdout();
    // VFS mode refuses an absolute path even to a real file, and says so on stdout.
    EXPECT_FALSE(file.Open(absolute.c_str(), "rb"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("refused path"));
}

TEST_F(FileTest, DirectModeReportsTheErrorIndicator)
{
    WriteFileText(m_dir + "/read-only.txt", "data");
    CFile file(true);
    ASSERT_TRUE(file.Open((m_dir + "/read-only.txt").c_str(), "rb"));
    EXPECT_EQ(0, file.Error());
    // A write to a stream opened for reading writes 0 bytes and sets the stream's error indicator,
    // which Error then reports.
    EXPECT_EQ(0, file.Write("x", 1)); // writing a stream opened for reading
    EXPECT_NE(0, file.Error());
}

TEST_F(FileTest, ClosedFilesAnswerWithFailures)
{
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct" : "vfs");
        CFile file(direct);
        EXPECT_FALSE(file.IsOpen());
        // After a failed Open the file counts as closed: every operation returns -1, Eof is true
        // and Error is 0, in both modes.
        EXPECT_FALSE(file.Open(PathFor(direct, "missing.txt").c_str(), "rb"));
        char buffer[4];
        EXPECT_EQ(-1, file.Read(buffer, 4));
        EXPECT_EQ(-1, file.Write("x", 1));
        EXPECT_EQ(-1, file.GetChar());
        EXPECT_EQ(-1, file.Seek(0, SEEK_SET));
        EXPECT_EQ(-1, file.Tell());
        EXPECT_TRUE(file.Eof());
        EXPECT_EQ(0, file.Error());
        EXPECT_EQ(0, file.Length(PathFor(direct, "missing.txt").c_str()));
        file.Close(); // harmless when nothing is open
    }
}

TEST_F(FileTest, DestroyingAndReopeningReleaseVfsHandles)
{
    WriteFileText(m_dir + "/a.txt", "a");
    WriteFileText(m_dir + "/b.txt", "b");
    // More rounds than the handle table has slots: a leak would make Open fail.
    for (int round = 0; round < 3; ++round) {
        // Each round fills every VFS handle slot; the array's destructors at the end of the round
        // must return them all, or the next round's Open fails.
        CFile files[VFS_MAX_HANDLES];
        for (CFile& file : files)
            ASSERT_TRUE(file.Open("a.txt", "rb")) << "round " << round;
    }
    CFile file;
    // Opening the same CFile 2 * VFS_MAX_HANDLES times must release the previous handle each time;
    // the last i is odd, so a.txt is the file left open.
    for (int i = 0; i < 2 * VFS_MAX_HANDLES; ++i)
        ASSERT_TRUE(file.Open(i % 2 ? "a.txt" : "b.txt", "rb")) << i;
    EXPECT_EQ('a', file.GetChar()); // the last Open is the one read
}

} // namespace
