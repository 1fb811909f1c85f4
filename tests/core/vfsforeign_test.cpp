// Archives written by other tools (tests/fixtures/foreign/make-fixtures.sh):
// archive comments, ZIP64 records, entries the engine cannot inflate and a
// file that only has a .zip name. Each archive is either mounted with its
// entries readable or named in the log with the reason; never dropped silently.
#include "core/vfs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

// The entries hold "PREFIX line N" for N = 1..30, PREFIX the name without extension.
std::string EntryText(const std::string& name)
{
    const std::string prefix = name.substr(0, name.find('.'));
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += prefix + " line " + std::to_string(i) + "\n";
    return text;
}

std::string ReadVfs(const char* path)
{
    int handle = vfs_fopen(path, "rb");
    if (handle == 0)
        return "<not found>";
    std::string text;
    char buffer[100];
    int n;
    while ((n = vfs_fread(handle, buffer, sizeof(buffer))) > 0)
        text.append(buffer, n);
    vfs_fclose(handle);
    return n < 0 ? "<read failed>" : text;
}

class VfsForeignTest : public ::testing::Test {
protected:
    void TearDown() override { vfs_shutdown(); }

    // Starts the VFS on a folder holding copies of the given fixtures; returns what it printed.
    std::string StartWith(const std::vector<std::string>& fixtures)
    {
        const std::string dir = TestTempDir() + "/data";
        EXPECT_EQ(0, mkdir(dir.c_str(), 0777));
        for (const std::string& name : fixtures) {
            const std::string data = ReadFileText(std::string(VORLUME_FIXTURES) + "/foreign/" + name);
            EXPECT_FALSE(data.empty()) << "missing fixture " << name;
            WriteFileText(dir + "/" + name, data);
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(1, vfs_startup(dir.c_str()));
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(VfsForeignTest, ArchivesWithCommentsAndZip64RecordsMount)
{
    const struct {
        const char* archive;
        const char* entry;
    } cases[] = {
        {"comment-0.zip", "comment-0.txt"},         // Python, empty comment
        {"comment-40.zip", "comment-40.txt"},       // Info-ZIP -z
        {"comment-65535.zip", "comment-65535.txt"}, // the longest comment, a stray signature inside
        {"zip64.zip", "zip64.txt"},                 // Info-ZIP -fz: ZIP64 end record, locator, extra fields
        {"zip64-python.zip", "zip64-python.txt"},   // Python force_zip64: ZIP64 local headers
    };
    std::vector<std::string> archives;
    for (const auto& c : cases)
        archives.push_back(c.archive);
    const std::string output = StartWith(archives);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        EXPECT_NE(std::string::npos, output.find(std::string("Loaded archive ") + c.archive + " (1 file(s))\n"))
            << output;
        EXPECT_EQ(static_cast<int>(EntryText(c.entry).size()), vfs_filelength(c.entry));
        EXPECT_EQ(EntryText(c.entry), ReadVfs(c.entry));
    }
    EXPECT_EQ(std::string::npos, output.find("vfs: ")) << output; // nothing skipped, nothing damaged
}

TEST_F(VfsForeignTest, EntriesThatCannotBeReadAreNamedWithTheirReason)
{
    const std::string output = StartWith({"methods.zip", "encrypted.zip"});
    const char* messages[] = {
        "vfs: skipped methods-bzip2.txt in methods.zip: compressed with bzip2 (method 12)\n",
        "vfs: skipped methods-lzma.txt in methods.zip: compressed with LZMA (method 14)\n",
        "vfs: skipped encrypted.txt in encrypted.zip: encrypted\n",
        "Loaded archive methods.zip (1 file(s))\n",
        "Loaded archive encrypted.zip (1 file(s))\n",
    };
    for (const char* message : messages) {
        EXPECT_NE(std::string::npos, output.find(message)) << message << output;
        // Once per archive, at start-up.
        EXPECT_EQ(output.find(message), output.rfind(message)) << message;
    }
    EXPECT_FALSE(vfs_exists("methods-bzip2.txt"));
    EXPECT_FALSE(vfs_exists("encrypted.txt"));
    // What the archive can give is still given.
    EXPECT_EQ(EntryText("methods-deflated.txt"), ReadVfs("methods-deflated.txt"));
    EXPECT_EQ(EntryText("beside.txt"), ReadVfs("beside.txt"));
}

TEST_F(VfsForeignTest, ManySkippedEntriesAreNamedUpToALimitThenCounted)
{
    const std::string output = StartWith({"many-bzip2.zip"});
    for (int i = 0; i < 12; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "many-%02d.txt", i);
        SCOPED_TRACE(name);
        const bool named = output.find(std::string("vfs: skipped ") + name + " in many-bzip2.zip: ") != std::string::npos;
        EXPECT_EQ(i < 10, named) << output;
        EXPECT_FALSE(vfs_exists(name));
    }
    EXPECT_NE(std::string::npos, output.find("vfs: skipped 2 more entries in many-bzip2.zip\n")) << output;
    EXPECT_NE(std::string::npos, output.find("Loaded archive many-bzip2.zip (0 file(s))\n")) << output;
}

TEST_F(VfsForeignTest, AFileThatIsNotAnArchiveIsReported)
{
    const std::string output = StartWith({"not-an-archive.zip", "comment-40.zip"});
    EXPECT_NE(std::string::npos, output.find("vfs: not-an-archive.zip is not mounted: not a ZIP archive\n"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Loaded archive not-an-archive.zip"));
    // The archive beside it is not disturbed.
    EXPECT_EQ(EntryText("comment-40.txt"), ReadVfs("comment-40.txt"));
}

} // namespace
