/*
 * Checks the VFS C interface: start-up over at most four search paths, lookup of disk files and of
 * ZIP entries mounted from archives in those paths, reading, seeking, writing and enumeration, and
 * the refusals for bad handles, paths outside the search paths and paths over VFS_MAX_PATH.
 * Expected contents are rebuilt by helpers such as Lines and BytesUpAndDown. Archives the fixtures
 * lack are built in memory by CZipWriter: Add puts local headers and data in one buffer and
 * central records in another, and Save joins them behind an end record. Each test makes its
 * folders below a per-test scratch folder, starts the VFS with Start or StartWith, and TearDown
 * shuts it down.
 */
#include "core/vfs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/hostile.h"
#include "support/testsupport.h"

namespace {

// ---------------------------------------------------------------------------
// Expected contents, rebuilt by the rules of tests/fixtures/vfs/make-fixtures.sh

std::string Lines(const std::string& prefix, int count)
{
    // Numbers run from 1: Lines("x", 2) gives "x 1\nx 2\n".
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += prefix + " " + std::to_string(i) + "\n";
    return text;
}

std::string BytesUpAndDown()
{
    // 512 bytes: 0 up to 255, then 255 down to 0, so every byte value appears twice, including 0
    // and those above 0x7F.
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    for (int i = 255; i >= 0; --i)
        bytes += static_cast<char>(i);
    return bytes;
}

std::string Fixture(const std::string& name)
{
    // VORLUME_FIXTURES is supplied by the build as the root of the fixture folders.
    return std::string(VORLUME_FIXTURES) + "/vfs/" + name;
}

void CopyFixture(const std::string& name, const std::string& dir)
{
    std::string data = ReadFileText(Fixture(name));
    // An empty read counts as a missing fixture. The ASSERT only leaves this helper, so the
    // calling test continues and fails later on its own checks.
    ASSERT_FALSE(data.empty()) << "missing fixture " << name;
    WriteFileText(dir + "/" + name, data);
}

void MakeDir(const std::string& path)
{
    // mkdir fails when the folder exists, so each name can be made only once per scratch folder.
    ASSERT_EQ(0, mkdir(path.c_str(), 0777)) << path;
}

std::string CurrentDir()
{
    char buffer[4096];
    // An empty string stands for failure. Tests compare this value before and after vfs_mkdir to
    // see that the VFS leaves the working directory as it was.
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

bool IsDir(const std::string& path)
{
    struct stat info;
    // stat goes to the disk directly, bypassing the VFS, to check what a VFS call actually
    // created.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Reads to the end in pieces of chunk bytes; false when a read reports an error.
bool ReadToEnd(int handle, int chunk, std::string& out)
{
    std::vector<char> buffer(chunk);
    for (;;) {
        // Zero means end of file and a negative count means an error. A short positive read is not
        // treated as the end, so the loop keeps reading until a read returns 0.
        int n = vfs_fread(handle, buffer.data(), chunk);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer.data(), n);
    }
}

// The whole file through the VFS; "<unopened>" or "<read error>" on failure.
std::string ReadVfs(const char* path, int chunk = 4096)
{
    int handle = vfs_fopen(path, "rb");
    // Handle 0 means the open failed; valid handles start at 1.
    if (!handle)
        return "<unopened>";
    std::string text;
    bool ok = ReadToEnd(handle, chunk, text);
    vfs_fclose(handle);
    return ok ? text : "<read error>";
}

// All names an enumeration delivers, in order.
std::vector<std::string> Find(const char* pattern)
{
    std::vector<std::string> names;
    // One byte beyond VFS_MAX_PATH holds the terminator of the longest name.
    char name[VFS_MAX_PATH + 1];
    // vfs_findfirst writes the first name and returns null when nothing matches, so vfs_findclose
    // is only called for a search that opened.
    vfs_search_t* search = vfs_findfirst(pattern, name);
    if (!search)
        return names;
    do
        names.push_back(name);
    while (vfs_findnext(name, search));
    vfs_findclose(search);
    return names;
}

// A minimal ZIP writer for archives no outside tool would make: large entries
// that span several input blocks, names past the limit, many archives.
class CZipWriter {
public:
    void Add(const std::string& name, const std::string& data, bool deflate, uint32_t dosDateTime = 0x58210000)
    {
        AddClaiming(name, data, deflate, data.size(), dosDateTime);
    }
    // An entry whose headers claim `claimed` uncompressed bytes, whatever the data holds.
    void AddClaiming(const std::string& name, const std::string& data, bool deflate, size_t claimed,
                     uint32_t dosDateTime = 0x58210000)
    {
        std::string packed = deflate ? Deflate(data) : data;
        // The CRC covers the uncompressed data, as the ZIP format requires. The size fields get
        // the packed length and the claimed length.
        uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        // The local header's offset is remembered for the central record, the only header that
        // carries it.
        uint32_t offset = static_cast<uint32_t>(m_body.size());
        Header(m_body, 0x04034b50, false, name, deflate, dosDateTime, crc, packed.size(), claimed, 0);
        m_body += packed;
        // Both headers carry the same claim, so a reader taking either one sees the false size.
        Header(m_central, 0x02014b50, true, name, deflate, dosDateTime, crc, packed.size(), claimed, offset);
        ++m_count;
    }
    // Compressed size of data as Add stores it.
    static size_t PackedSize(const std::string& data, bool deflate) { return deflate ? Deflate(data).size() : data.size(); }

    // Writes the end-of-central-directory record: disk numbers 0, the entry count for this disk
    // and in total, the directory size, and its offset, which equals the body size because the
    // directory follows the body directly. The comment length is 0. Counts above 65535 would be
    // cut by U16.
    void Save(const std::string& path) const
    {
        std::string end;
        U32(end, 0x06054b50);
        U16(end, 0);
        U16(end, 0);
        U16(end, m_count);
        U16(end, m_count);
        U32(end, static_cast<uint32_t>(m_central.size()));
        U32(end, static_cast<uint32_t>(m_body.size()));
        U16(end, 0);
        WriteFileText(path, m_body + m_central + end);
    }

private:
    static void U16(std::string& out, uint32_t value)
    {
        // Low byte first, as in every ZIP field.
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    }
    static void U32(std::string& out, uint32_t value)
    {
        U16(out, value & 0xFFFF);
        U16(out, value >> 16);
    }
    static void Header(std::string& out, uint32_t signature, bool central, const std::string& name, bool deflate,
                       uint32_t dosDateTime, uint32_t crc, size_t packed, size_t size, uint32_t offset)
    {
        // Local headers (0x04034b50) and central records (0x02014b50) share the middle fields. The
        // central form adds "version made by" in front, and comment, disk, attributes and the
        // local-header offset behind. Method 8 marks deflated data and 0 stored data; sizes are
        // cut to 32 bits.
        U32(out, signature);
        if (central)
            U16(out, 20); // version made by
        U16(out, 20);     // version needed
        U16(out, 0);      // flags
        U16(out, deflate ? 8 : 0);
        U32(out, dosDateTime);
        U32(out, crc);
        U32(out, static_cast<uint32_t>(packed));
        U32(out, static_cast<uint32_t>(size));
        U16(out, static_cast<uint32_t>(name.size()));
        U16(out, 0); // extra field
        if (central) {
            U16(out, 0); // comment
            U16(out, 0); // disk
            U16(out, 0); // internal attributes
            U32(out, 0); // external attributes
            U32(out, offset);
        }
        out += name;
    }
    static std::string Deflate(const std::string& data)
    {
        z_stream z{};
        // Negative window bits give a raw deflate stream without the zlib header and checksum, the
        // form ZIP entries hold.
        EXPECT_EQ(Z_OK, deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
        // deflateBound sizes the buffer so a single Z_FINISH call always ends the stream; the
        // result is then cut to total_out.
        std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(&out[0]);
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

    std::string m_body;
    std::string m_central;
    uint32_t m_count = 0;
};

// Bytes that deflate cannot shrink, so compressed data spans several input blocks.
std::string Noise(size_t size, uint32_t seed)
{
    // A 32-bit xorshift with shifts 13, 17 and 5 that takes the top byte of each state, so the
    // same seed always gives the same bytes.
    std::string data(size, '\0');
    for (char& c : data) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        c = static_cast<char>(seed >> 24);
    }
    return data;
}

class VfsTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = TestTempDir(); }
    // Shutting down here runs even when a test stops early, so the next test starts on an idle
    // VFS.
    void TearDown() override { vfs_shutdown(); }

    // A fresh folder below the test's scratch folder.
    std::string Dir(const std::string& name)
    {
        // MakeDir's ASSERT ends only MakeDir, so a path is returned even when the folder could not
        // be made.
        std::string path = m_dir + "/" + name;
        MakeDir(path);
        return path;
    }
    // Starts the VFS and returns what it printed.
    std::string Start(const std::string& searchPaths)
    {
        // Output is captured so tests can search the start-up report. A result other than 1 fails
        // the test, but the output is still returned.
        testing::internal::CaptureStdout();
        int result = vfs_startup(searchPaths.c_str());
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(1, result) << output;
        return output;
    }
    // A search path holding copies of the given fixtures, with the VFS started on it.
    std::string StartWith(std::initializer_list<const char*> fixtures)
    {
        // The folder is always named "data", so StartWith can be used only once per test.
        std::string dir = Dir("data");
        for (const char* name : fixtures)
            CopyFixture(name, dir);
        Start(dir);
        return dir;
    }

    // Per-test scratch folder; every search path and outside file is made below it.
    std::string m_dir;
};

// ---------------------------------------------------------------------------

TEST_F(VfsTest, StartupTakesAtMostFourValidSearchPathsAndLoadsTheirArchives)
{
    std::string a = Dir("a");
    CopyFixture("deflated.zip", a);
    CopyFixture("comment.zip", a);
    WriteFileText(m_dir + "/plain-file", "not a directory");
    std::string b = Dir("b"), c = Dir("c"), d = Dir("d"), e = Dir("e");
    CopyFixture("stored.zip", e);

    // The last component alone is VFS_MAX_PATH characters, so the whole path is over the limit.
    const std::string tooLong = m_dir + "/" + std::string(VFS_MAX_PATH, 'l');
    // Order: one valid path, three refused ones (missing, a file, too long), three more valid
    // ones, then a fifth valid one. The refused ones do not count toward the four.
    std::string output = Start(a + ";" + m_dir + "/missing;" + m_dir + "/plain-file;" + tooLong + ";" + b + ";" + c +
                               ";" + d + ";" + e);

    EXPECT_EQ(0u, output.find("**** VFS startup ************\n")) << output;
    EXPECT_NE(std::string::npos, output.find("Search path: " + a + "\n"));
    EXPECT_NE(std::string::npos, output.find("Invalid search path: " + m_dir + "/missing\n"));
    EXPECT_NE(std::string::npos, output.find("Invalid search path: " + m_dir + "/plain-file\n"));
    EXPECT_NE(std::string::npos, output.find("vfs: refused path longer than 256 characters: " + tooLong + "\n"));
    // Both archives in the first path are loaded at start-up, and their entry counts are reported.
    EXPECT_NE(std::string::npos, output.find("Loaded archive deflated.zip (6 file(s))\n")) << output;
    // The end record is found behind the archive comment.
    EXPECT_NE(std::string::npos, output.find("Loaded archive comment.zip (1 file(s))\n")) << output;
    EXPECT_TRUE(vfs_exists("comment.txt"));
    // The fifth valid path is never looked at.
    EXPECT_EQ(std::string::npos, output.find(e));
    // e holds stored.zip, so the absence of its entries shows the fifth valid path was not
    // mounted.
    EXPECT_FALSE(vfs_exists("stored/one.txt"));
    ASSERT_EQ(4, vfs_getnumsearchpaths());
    const std::string expected[] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], vfs_getsearchpath(i));
    // An index past the last search path gives null.
    EXPECT_EQ(nullptr, vfs_getsearchpath(4));
}

struct ArchivedCase {
    const char* fixture;
    const char* path;
    std::string content;
};

TEST_F(VfsTest, ReadsEntriesWrittenByInfoZipAndPython)
{
    StartWith({"deflated.zip", "stored.zip", "python.zip"});
    // Each case pairs an entry with the content the fixture scripts put in it. The expected text
    // is rebuilt, not read from disk.
    const ArchivedCase cases[] = {
        {"deflated.zip", "readme.txt", Lines("Vorlume test archive, line", 20)}, // deflated
        {"deflated.zip", "dir/a.txt", "alpha\n"},
        {"deflated.zip", "dir/sub/b.txt", Lines("line", 40)},                    // deflated, nested
        {"deflated.zip", "caps/upper.txt", "capitals\n"},
        {"deflated.zip", "bytes.bin", BytesUpAndDown()},
        {"stored.zip", "stored/one.txt", "stored one\n"},
        {"stored.zip", "stored/lines.txt", Lines("line", 40)},
        {"stored.zip", "dir/sub/c.txt", "stored c\n"},
        {"python.zip", "py/deflated.txt", Lines("python line", 30)},
        {"python.zip", "py/stored.txt", "python stored\n"},
        {"python.zip", "py/empty-deflated.txt", ""}, // data of 2 bytes that inflate to nothing
        {"python.zip", "py/mixedcase.txt", "mixed\n"},
    };
    for (const ArchivedCase& test : cases) {
        SCOPED_TRACE(std::string(test.fixture) + ": " + test.path);
        EXPECT_TRUE(vfs_exists(test.path));
        EXPECT_EQ(static_cast<int>(test.content.size()), vfs_filelength(test.path));
        // Chunks of 1 and 7 split lines and inflated output at odd points; 65536 takes each entry
        // in one read.
        for (int chunk : {1, 7, 100, 65536})
            EXPECT_EQ(test.content, ReadVfs(test.path, chunk)) << "chunk " << chunk;

        // Past the end: 0 bytes, end-of-file, position at the size.
        int handle = vfs_fopen(test.path, "rb");
        // The read below asks for 10 bytes more than the entry holds, so it must stop at the size,
        // and the next read must return 0.
        ASSERT_NE(0, handle);
        std::string buffer(test.content.size() + 10, '\0');
        EXPECT_EQ(static_cast<int>(test.content.size()), vfs_fread(handle, &buffer[0], static_cast<int>(buffer.size())));
        EXPECT_EQ(0, vfs_fread(handle, &buffer[0], 10));
        EXPECT_NE(0, vfs_feof(handle));
        EXPECT_EQ(static_cast<long>(test.content.size()), vfs_ftell(handle));
        EXPECT_EQ(-1, vfs_fgetc(handle));
        EXPECT_EQ(0, vfs_fclose(handle));
    }
}

TEST_F(VfsTest, ArchivedNamesAreFoundOnlyInLowerCase)
{
    StartWith({"deflated.zip", "python.zip"});
    // These are the spellings as stored in the archives. The lookup only knows the lower-case
    // form, so these fail to open and filelength reports 0 for them.
    const char* stored[] = {"Caps/Upper.TXT", "Py/MixedCase.Txt"};
    const char* lower[] = {"caps/upper.txt", "py/mixedcase.txt"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(0, vfs_fopen(stored[i], "rb")) << stored[i];
        EXPECT_FALSE(vfs_exists(stored[i]));
        EXPECT_EQ(0, vfs_filelength(stored[i]));
        EXPECT_TRUE(vfs_exists(lower[i]));
    }
    EXPECT_EQ("capitals\n", ReadVfs("caps/upper.txt"));
}

TEST_F(VfsTest, DiskFilesComeBeforeArchivesInAnySearchPath)
{
    std::string first = Dir("first");
    std::string second = Dir("second");
    CopyFixture("deflated.zip", first);
    // A disk file in the same search path as the archive shadows the archived readme.txt.
    WriteFileText(first + "/readme.txt", "from disk\n");
    MakeDir(second + "/dir");
    // A disk file in the second path still beats an archived entry in the first path.
    WriteFileText(second + "/dir/a.txt", "second path disk\n");
    Start(first + ";" + second);

    EXPECT_EQ("from disk\n", ReadVfs("readme.txt"));
    // The length is the disk file's, so filelength follows the same choice as fopen.
    EXPECT_EQ(10, vfs_filelength("readme.txt"));
    EXPECT_EQ("second path disk\n", ReadVfs("dir/a.txt"));
    EXPECT_EQ(Lines("line", 40), ReadVfs("dir/sub/b.txt")); // still from the archive
}

struct TimeCase {
    const char* first;  // archive in the first search path, loaded first
    const char* second; // archive in the second search path, or null
    const char* path;
    const char* content;
};

TEST_F(VfsTest, LaterModificationTimeWinsAndTheFirstLoadedKeepsTies)
{
    const TimeCase cases[] = {
        {"older.zip", "newer.zip", "shared.txt", "newer\n"},
        {"newer.zip", "older.zip", "shared.txt", "newer\n"},
        {"older.zip", "same.zip", "shared.txt", "older\n"},
        {"same.zip", "older.zip", "shared.txt", "same\n"},
        // An entry stored with date-time 0 is still a complete entry...
        {"zero-time.zip", nullptr, "zero.txt", "zero time\n"},
        // ...and loses to any dated one, in either load order.
        {"zero-time.zip", "zero-later.zip", "zero.txt", "dated\n"},
        {"zero-later.zip", "zero-time.zip", "zero.txt", "dated\n"},
    };
    // A counter gives each round new folder names, since MakeDir refuses existing ones.
    int run = 0;
    for (const TimeCase& test : cases) {
        SCOPED_TRACE(std::string(test.first) + " then " + (test.second ? test.second : "nothing"));
        std::string first = Dir("run" + std::to_string(run) + "a");
        std::string second = Dir("run" + std::to_string(run) + "b");
        ++run;
        CopyFixture(test.first, first);
        if (test.second)
            CopyFixture(test.second, second);
        // The second folder stays empty when the case has no second archive.
        Start(first + ";" + second);
        EXPECT_EQ(test.content, ReadVfs(test.path));
        EXPECT_EQ(static_cast<int>(strlen(test.content)), vfs_filelength(test.path));
        // Each round shuts down, so the next start-up sees only its own two folders.
        vfs_shutdown();
    }
}

TEST_F(VfsTest, TheThirtyThirdOpenFileIsRefused)
{
    std::string dir = StartWith({"deflated.zip"});
    WriteFileText(dir + "/disk.txt", "disk\n");
    std::set<int> handles;
    // Disk and archived opens alternate, showing that both kinds share one table of
    // VFS_MAX_HANDLES slots numbered from 1.
    for (int i = 0; i < VFS_MAX_HANDLES; ++i)
        handles.insert(vfs_fopen(i % 2 ? "readme.txt" : "disk.txt", "rb"));
    EXPECT_EQ(static_cast<size_t>(VFS_MAX_HANDLES), handles.size());
    EXPECT_EQ(1, *handles.begin());
    EXPECT_EQ(VFS_MAX_HANDLES, *handles.rbegin());

    for (const char* path : {"disk.txt", "readme.txt"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(0, vfs_fopen(path, "rb")) << path;
        EXPECT_EQ("vfs_open_file: out of file handles\n", testing::internal::GetCapturedStdout());
    }

    // Closing handle 7 frees that slot and the next open takes it. Reading in 50-byte chunks shows
    // the reused slot starts at the beginning of the new entry.
    EXPECT_EQ(0, vfs_fclose(7));
    int handle = vfs_fopen("readme.txt", "rb");
    EXPECT_EQ(7, handle);
    std::string text;
    EXPECT_TRUE(ReadToEnd(handle, 50, text));
    EXPECT_EQ(Lines("Vorlume test archive, line", 20), text);
}

TEST_F(VfsTest, ArchivedFilesRewindButDoNotSeek)
{
    StartWith({"deflated.zip", "stored.zip"});
    // One deflated and one stored entry with the same 40 lines, so both kinds of archived handle
    // are checked.
    for (const char* path : {"dir/sub/b.txt", "stored/lines.txt"}) {
        SCOPED_TRACE(path);
        const std::string content = Lines("line", 40);
        int handle = vfs_fopen(path, "rb");
        ASSERT_NE(0, handle);
        char head[25];
        ASSERT_EQ(25, vfs_fread(handle, head, 25));
        EXPECT_EQ(content.substr(0, 25), std::string(head, 25));

        // Every seek but a move to offset 0 from SEEK_SET is refused, even a zero move from
        // SEEK_CUR or SEEK_END.
        struct {
            long offset;
            int origin;
        } refused[] = {{10, SEEK_SET}, {0, SEEK_END}, {0, SEEK_CUR}, {-5, SEEK_CUR}};
        for (const auto& seek : refused) {
            testing::internal::CaptureStdout();
            EXPECT_EQ(-1, vfs_fseek(handle, seek.offset, seek.origin));
            EXPECT_EQ("vfs_fseek: cannot seek in archived files\n", testing::internal::GetCapturedStdout());
        }
        EXPECT_EQ(25, vfs_ftell(handle)); // a refused seek leaves the position alone

        std::string rest;
        ASSERT_TRUE(ReadToEnd(handle, 64, rest));
        EXPECT_EQ(content.substr(25), rest);
        EXPECT_NE(0, vfs_feof(handle));

        // A rewind clears end-of-file and the position, and the whole content reads again.
        EXPECT_EQ(0, vfs_fseek(handle, 0, SEEK_SET));
        EXPECT_EQ(0, vfs_feof(handle));
        EXPECT_EQ(0, vfs_ftell(handle));
        std::string again;
        ASSERT_TRUE(ReadToEnd(handle, 33, again));
        EXPECT_EQ(content, again);
        vfs_fclose(handle);
    }
}

TEST_F(VfsTest, GetcGivesEveryByteAndMinusOneOnlyAtTheEnd)
{
    std::string dir = StartWith({"deflated.zip"});
    const std::string bytes = BytesUpAndDown();
    WriteFileText(dir + "/disk.bin", bytes);
    for (const char* path : {"bytes.bin", "disk.bin"}) {
        SCOPED_TRACE(path);
        int handle = vfs_fopen(path, "rb");
        ASSERT_NE(0, handle);
        std::vector<int> values;
        // vfs_fgetc returns bytes as 0 to 255, so a byte 0xFF is not confused with the -1 that
        // ends the loop.
        for (int c; (c = vfs_fgetc(handle)) != -1;)
            values.push_back(c);
        ASSERT_EQ(bytes.size(), values.size());
        for (size_t i = 0; i < bytes.size(); ++i)
            ASSERT_EQ(static_cast<unsigned char>(bytes[i]), values[i]) << "byte " << i;
        EXPECT_NE(0, vfs_feof(handle));
        EXPECT_EQ(-1, vfs_fgetc(handle));
        vfs_fclose(handle);
    }
}

TEST_F(VfsTest, EmptyStoredEntriesAreNeitherListedNorOpened)
{
    StartWith({"deflated.zip"});
    // An empty stored entry is treated as absent: no handle, no existence, length 0.
    EXPECT_EQ(0, vfs_fopen("empty.txt", "rb"));
    EXPECT_FALSE(vfs_exists("empty.txt"));
    EXPECT_EQ(0, vfs_filelength("empty.txt"));
    // Directory entries are passed over the same way.
    EXPECT_FALSE(vfs_exists("dir/"));
    // Enumeration leaves out both the empty entry and the directory entry.
    std::vector<std::string> all = Find("*");
    EXPECT_EQ(all.end(), std::find(all.begin(), all.end(), "empty.txt"));
    EXPECT_EQ(all.end(), std::find(all.begin(), all.end(), "dir/"));
}

TEST_F(VfsTest, WritingModesNeverOpenArchivedEntries)
{
    std::string first = Dir("first");
    std::string second = Dir("second");
    CopyFixture("deflated.zip", first);
    MakeDir(second + "/only-here");
    Start(first + ";" + second);

    // Nothing asked for, or a missing file.
    EXPECT_EQ(0, vfs_fopen("readme.txt", ""));
    // A mode without "r", "w" or "a" opens nothing.
    EXPECT_EQ(0, vfs_fopen("readme.txt", "b"));
    EXPECT_EQ(0, vfs_fopen("missing.txt", "rb"));
    // Writing modes on names that exist only in the archive and whose folder is not on disk.
    for (const char* mode : {"wb", "ab", "r+b", "w+"})
        EXPECT_EQ(0, vfs_fopen("dir/sub/b.txt", mode)) << mode;

    // A writing mode creates the file in the first search path whose folder exists...
    int handle = vfs_fopen("only-here/new.txt", "wb");
    ASSERT_NE(0, handle);
    // vfs_fwrite returns the number of bytes written.
    EXPECT_EQ(4, vfs_fwrite(handle, "new\n", 4));
    EXPECT_EQ(0, vfs_fclose(handle));
    EXPECT_EQ("new\n", ReadFileText(second + "/only-here/new.txt"));

    // ...so "wb" on an archived name makes an empty disk file that now shadows it.
    handle = vfs_fopen("readme.txt", "wb");
    ASSERT_NE(0, handle);
    vfs_fclose(handle);
    EXPECT_TRUE(Exists(first + "/readme.txt"));
    // The new empty disk file now wins over the archived readme.txt, as disk files always do here.
    EXPECT_EQ(0, vfs_filelength("readme.txt"));
    EXPECT_EQ("", ReadVfs("readme.txt"));

    // An archived file cannot be written, silently.
    handle = vfs_fopen("dir/a.txt", "rb");
    ASSERT_NE(0, handle);
    testing::internal::CaptureStdout();
    // Writing to an archived handle returns -1 and prints nothing, unlike the bad-handle errors.
    EXPECT_EQ(-1, vfs_fwrite(handle, "x", 1));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    vfs_fclose(handle);
}

TEST_F(VfsTest, DiskFilesSeekTellAndAppend)
{
    std::string dir = StartWith({});
    WriteFileText(dir + "/disk.txt", "0123456789");
    int handle = vfs_fopen("disk.txt", "r+b");
    ASSERT_NE(0, handle);
    // Seeking to 4 and reading one byte leaves the position at 5.
    EXPECT_EQ(0, vfs_fseek(handle, 4, SEEK_SET));
    EXPECT_EQ('4', vfs_fgetc(handle));
    EXPECT_EQ(5, vfs_ftell(handle));
    // Two bytes before the end remain, so a read of 8 gives 2 and sets end-of-file.
    EXPECT_EQ(0, vfs_fseek(handle, -2, SEEK_END));
    char tail[8];
    EXPECT_EQ(2, vfs_fread(handle, tail, 8));
    EXPECT_NE(0, vfs_feof(handle));
    vfs_fclose(handle);

    // "ab" appends after the existing ten bytes; filelength then sees 13.
    handle = vfs_fopen("disk.txt", "ab");
    ASSERT_NE(0, handle);
    EXPECT_EQ(3, vfs_fwrite(handle, "abc", 3));
    vfs_fclose(handle);
    EXPECT_EQ("0123456789abc", ReadFileText(dir + "/disk.txt"));
    EXPECT_EQ(13, vfs_filelength("disk.txt"));
}

TEST_F(VfsTest, BadHandlesAreReportedByEachFunction)
{
    std::string dir = StartWith({});
    WriteFileText(dir + "/disk.txt", "x");
    int open = vfs_fopen("disk.txt", "rb");
    ASSERT_EQ(1, open);
    char buffer[4];
    // Each entry wraps one VFS call in a capture-free lambda, which converts to the plain function
    // pointer type. ftell's long result is narrowed to int to fit, and fgetc reports a bad handle
    // under vfs_fread's name.
    struct {
        const char* message;
        int (*call)(int handle, char* buffer);
    } functions[] = {
        {"vfs_fclose: bad file handle\n", [](int h, char*) { return vfs_fclose(h); }},
        {"vfs_fread: bad file handle\n", [](int h, char* b) { return vfs_fread(h, b, 4); }},
        {"vfs_fwrite: bad file handle\n", [](int h, char* b) { return vfs_fwrite(h, b, 4); }},
        {"vfs_feof: bad file handle\n", [](int h, char*) { return vfs_feof(h); }},
        {"vfs_fseek: bad file handle\n", [](int h, char*) { return vfs_fseek(h, 0, SEEK_SET); }},
        {"vfs_ftell: bad file handle\n", [](int h, char*) { return static_cast<int>(vfs_ftell(h)); }},
        {"vfs_fread: bad file handle\n", [](int h, char*) { return vfs_fgetc(h); }},
    };
    for (const auto& function : functions) {
        // Handles 0, -1, 2 and VFS_MAX_HANDLES are not open, since only handle 1 is;
        // VFS_MAX_HANDLES + 1 lies past the table.
        for (int handle : {0, -1, 2, VFS_MAX_HANDLES, VFS_MAX_HANDLES + 1}) {
            testing::internal::CaptureStdout();
            EXPECT_EQ(-1, function.call(handle, buffer)) << function.message << " handle " << handle;
            EXPECT_EQ(function.message, testing::internal::GetCapturedStdout()) << "handle " << handle;
        }
    }
    // Handle 1 is still open after all the bad calls.
    EXPECT_EQ(0, vfs_fclose(open));
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, vfs_fclose(open)); // closed twice
    EXPECT_EQ("vfs_fclose: bad file handle\n", testing::internal::GetCapturedStdout());
}

struct FindCase {
    const char* pattern;
    // Kept as a set: the disk part is compared without order, while archived names must keep the
    // archive's order.
    std::set<std::string> disk;          // in the order the system lists them
    std::vector<std::string> archived;   // in the archive's order
};

TEST_F(VfsTest, EnumerationMatchesDiskFirstThenArchiveEntriesInOrder)
{
    std::string dir = Dir("data");
    CopyFixture("deflated.zip", dir);
    WriteFileText(dir + "/a.txt", "a");
    WriteFileText(dir + "/b", "b");
    WriteFileText(dir + "/zz", "zz");
    // Neither this file nor old.zip below shows up in any result, so names ending in .ZIP or .zip
    // are left out at every level.
    WriteFileText(dir + "/skipped.ZIP", "not an archive, never listed");
    MakeDir(dir + "/dir");
    MakeDir(dir + "/dir/deep");
    // An empty folder contributes nothing.
    MakeDir(dir + "/empty-folder");
    WriteFileText(dir + "/dir/x.txt", "x");
    WriteFileText(dir + "/dir/deep/y.txt", "y");
    WriteFileText(dir + "/dir/deep/old.zip", "zip files are skipped at every level");
    Start(dir);

    const FindCase cases[] = {
        {"*.txt",
         {"a.txt", "dir/x.txt", "dir/deep/y.txt"},
         {"readme.txt", "dir/a.txt", "dir/sub/b.txt", "caps/upper.txt"}},
        {"dir/*", {"dir/x.txt", "dir/deep/y.txt"}, {"dir/a.txt", "dir/notes.md", "dir/sub/b.txt"}},
        {"?", {"b"}, {}},
        {"??", {"zz"}, {}},
        {"dir/?.txt", {"dir/x.txt"}, {"dir/a.txt"}},
        {"*/*/*", {"dir/deep/y.txt"}, {"dir/sub/b.txt"}},
        {"*s*", {}, {"dir/notes.md", "dir/sub/b.txt", "caps/upper.txt", "bytes.bin"}},
        {"*",
         {"a.txt", "b", "zz", "dir/x.txt", "dir/deep/y.txt"},
         {"readme.txt", "dir/a.txt", "dir/notes.md", "dir/sub/b.txt", "caps/upper.txt", "bytes.bin"}},
        {"bytes.bin", {}, {"bytes.bin"}},
        {"*.TXT", {}, {}}, // case-sensitive
        {"nothing*", {}, {}},
    };
    for (const FindCase& test : cases) {
        SCOPED_TRACE(test.pattern);
        std::vector<std::string> names = Find(test.pattern);
        ASSERT_EQ(test.disk.size() + test.archived.size(), names.size());
        // Disk names must come first: the first disk.size() names are compared as a set, the rest
        // as an ordered list.
        std::set<std::string> disk(names.begin(), names.begin() + test.disk.size());
        EXPECT_EQ(test.disk, disk);
        std::vector<std::string> archived(names.begin() + test.disk.size(), names.end());
        EXPECT_EQ(test.archived, archived);
    }
    char name[VFS_MAX_PATH + 1];
    // Without a match vfs_findfirst returns null, so there is no search to close.
    EXPECT_EQ(nullptr, vfs_findfirst("nothing*", name));
}

TEST_F(VfsTest, EnumerationWalksThirtyOneLevelsBelowASearchPath)
{
    std::string dir = Dir("data");
    std::string relative;
    std::set<std::string> expected;
    // Levels 0 to 33 each hold a file "f", with the next folder "d/" below it. Only files at most
    // 31 folders deep are expected, from "f" at level 0 to 31 "d/" then "f" at level 31.
    for (int level = 0; level <= 33; ++level) {
        WriteFileText(dir + "/" + relative + "f", "f");
        if (level <= 31)
            expected.insert(relative + "f");
        relative += "d/";
        MakeDir(dir + "/" + relative);
    }
    Start(dir);
    std::vector<std::string> names = Find("*f");
    EXPECT_EQ(expected, std::set<std::string>(names.begin(), names.end()));
    // Equal sizes also show that no file was delivered twice.
    EXPECT_EQ(expected.size(), names.size());
}

TEST_F(VfsTest, EnumerationCoversEverySearchPath)
{
    std::string first = Dir("first");
    std::string second = Dir("second");
    WriteFileText(first + "/one.txt", "1");
    WriteFileText(second + "/two.txt", "2");
    // A name present in two paths is delivered once for each of them.
    WriteFileText(second + "/one.txt", "delivered once per search path");
    Start(first + ";" + second);
    std::vector<std::string> names = Find("*.txt");
    ASSERT_EQ(3u, names.size());
    // The first path's file comes first; the order inside the second path is not checked.
    EXPECT_EQ("one.txt", names[0]);
    EXPECT_EQ((std::set<std::string>{"one.txt", "two.txt"}), std::set<std::string>(names.begin() + 1, names.end()));
}

TEST_F(VfsTest, MkdirCreatesChainsInTheFirstSearchPathOnly)
{
    std::string first = Dir("first");
    std::string second = Dir("second");
    WriteFileText(first + "/file.txt", "a file, not a folder");
    Start(first + ";" + second);
    // The working directory is checked after each call, failing ones included, so vfs_mkdir must
    // leave it unchanged on every route.
    const std::string cwd = CurrentDir();

    struct {
        const char* path;
        int result;
        const char* createdFolder; // relative to the first search path, or null
    } cases[] = {
        {"shots", 0, "shots"},
        {"a/b/c", 0, "a/b/c"},
        {"a/b/d/", 0, "a/b/d"},     // a trailing "/" ends the chain
        {"a/b/c", -1, nullptr},     // already there
        {"a/b", -1, nullptr},
        {"file.txt/x", -1, nullptr}, // a file stands in the way
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        // vfs_mkdir returns 0 when it made the folders and -1 otherwise, including when the last
        // folder is already there.
        EXPECT_EQ(test.result, vfs_mkdir(test.path));
        if (test.createdFolder) {
            EXPECT_TRUE(IsDir(first + "/" + test.createdFolder));
            // Only the first search path receives folders, even though the second is valid.
            EXPECT_FALSE(Exists(second + "/" + test.createdFolder));
        }
        EXPECT_EQ(cwd, CurrentDir());
    }
    EXPECT_FALSE(Exists(first + "/file.txt/x"));
}

TEST_F(VfsTest, MkdirRefusesPathsOutsideOrTooLong)
{
    std::string data = Dir("data");
    Start(data);
    const std::string cwd = CurrentDir();
    // One character over VFS_MAX_PATH. vfs_mkdir reports it with its own message, not the one
    // fopen uses.
    const std::string tooLong(VFS_MAX_PATH + 1, 'm');
    struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"../escaped", "vfs: refused path outside the search paths: ../escaped\n"},
        {"a/../../escaped", "vfs: refused path outside the search paths: a/../../escaped\n"},
        {m_dir + "/absolute", "vfs: refused path outside the search paths: " + m_dir + "/absolute\n"},
        {tooLong, "vfs_mkdir: path length exceeds VFS_MAX_PATH\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        testing::internal::CaptureStdout();
        EXPECT_EQ(-1, vfs_mkdir(test.path.c_str()));
        EXPECT_EQ(test.message, testing::internal::GetCapturedStdout());
        EXPECT_EQ(cwd, CurrentDir());
    }
    EXPECT_FALSE(Exists(m_dir + "/escaped"));
    EXPECT_FALSE(Exists(m_dir + "/absolute"));
    // "a/../../escaped" is refused before any folder is made, so "a" never appears.
    EXPECT_FALSE(Exists(data + "/a"));
    // Nor is any leading part of the over-long name created.
    EXPECT_FALSE(Exists(data + "/" + tooLong.substr(0, 200)));

    // Without a search path there is nowhere to create anything.
    vfs_shutdown();
    // A missing folder as the only path leaves no search path at all.
    Start(m_dir + "/missing");
    EXPECT_EQ(-1, vfs_mkdir("shots"));
    EXPECT_EQ(cwd, CurrentDir());
}

TEST_F(VfsTest, PathsOutsideTheSearchPathsAreRefused)
{
    std::string data = Dir("data");
    CopyFixture("deflated.zip", data);
    // A file just outside the search path, reachable only through "..".
    WriteFileText(m_dir + "/outside.txt", "secret");
    MakeDir(data + "/dir");
    WriteFileText(data + "/dir/inside.txt", "inside");
    Start(data);

    // These are refused whatever they resolve to, even "../data/dir/inside.txt", which would land
    // back inside the search path, and "dir/..", which names the search path itself.
    const std::string refused[] = {
        "../outside.txt", "dir/../../outside.txt", "..", "dir/..", "../data/dir/inside.txt", m_dir + "/outside.txt",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        const std::string message = "vfs: refused path outside the search paths: " + path + "\n";
        // Each mode reports the refusal once and opens nothing; "wb" neither creates nor truncates
        // anything.
        for (const char* mode : {"rb", "wb", "ab"}) {
            testing::internal::CaptureStdout();
            EXPECT_EQ(0, vfs_fopen(path.c_str(), mode)) << mode;
            EXPECT_EQ(message, testing::internal::GetCapturedStdout());
        }
        testing::internal::CaptureStdout();
        EXPECT_FALSE(vfs_exists(path.c_str()));
        EXPECT_EQ(0, vfs_filelength(path.c_str()));
        // vfs_exists and vfs_filelength each print the refusal as well.
        EXPECT_EQ(message + message, testing::internal::GetCapturedStdout());
    }
    EXPECT_EQ("secret", ReadFileText(m_dir + "/outside.txt")); // not truncated by "wb"

    // Dots inside names are ordinary names.
    WriteFileText(data + "/..hidden", "h");
    WriteFileText(data + "/dir/a..b", "ab");
    testing::internal::CaptureStdout();
    EXPECT_EQ("h", ReadVfs("..hidden"));
    EXPECT_EQ("ab", ReadVfs("dir/a..b"));
    // A leading "./" is accepted.
    EXPECT_EQ("inside", ReadVfs("./dir/inside.txt"));
    // None of these accepted names prints a refusal.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // A folder is not a file, although the system would open it for reading.
    EXPECT_EQ(0, vfs_fopen("dir", "rb"));
    EXPECT_FALSE(vfs_exists("dir"));
    EXPECT_EQ(0, vfs_filelength("dir"));
}

TEST_F(VfsTest, OverLongPathsAreRefusedNotCut)
{
    std::string data = Dir("data");
    // A path of exactly the limit, in folders of 50 characters.
    std::string atLimit;
    // With the 256 of the messages, this adds five folders of 50 "p"s and a slash, 255 characters
    // in all. It stops while at least one character remains for the file name, here a single "f".
    while (atLimit.size() + 51 < VFS_MAX_PATH) {
        atLimit += std::string(50, 'p') + "/";
        MakeDir(data + "/" + atLimit);
    }
    atLimit += std::string(VFS_MAX_PATH - atLimit.size(), 'f');
    ASSERT_EQ(static_cast<size_t>(VFS_MAX_PATH), atLimit.size());
    WriteFileText(data + "/" + atLimit, "at the limit");
    Start(data);

    EXPECT_EQ("at the limit", ReadVfs(atLimit.c_str()));
    // One more character would once have been cut back to the file above.
    const std::string overLimit = atLimit + "x";
    const std::string message = "vfs: refused path longer than 256 characters: " + overLimit + "\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, vfs_fopen(overLimit.c_str(), "rb"));
    EXPECT_FALSE(vfs_exists(overLimit.c_str()));
    EXPECT_EQ(0, vfs_filelength(overLimit.c_str()));
    EXPECT_EQ(0, vfs_fopen(overLimit.c_str(), "wb"));
    // One refusal each comes from the read open, vfs_exists, vfs_filelength and the write open.
    EXPECT_EQ(message + message + message + message, testing::internal::GetCapturedStdout());
    // The write open created nothing under the over-long name, and the file at the limit kept its
    // contents.
    EXPECT_FALSE(Exists(data + "/" + overLimit));
    EXPECT_EQ("at the limit", ReadFileText(data + "/" + atLimit));

    char name[VFS_MAX_PATH + 1];
    testing::internal::CaptureStdout();
    // Enumeration refuses the same path with the same message.
    EXPECT_EQ(nullptr, vfs_findfirst(overLimit.c_str(), name));
    EXPECT_EQ(message, testing::internal::GetCapturedStdout());
}

TEST_F(VfsTest, DamagedEntriesEndTheReadWithAnError)
{
    StartWith({"damaged.zip"});
    EXPECT_EQ(Lines("good", 20), ReadVfs("good.txt"));

    const char* damaged[] = {
        "bad-signature.txt",   // local header signature broken
        "bad-name-length.txt", // local header puts the data past the end of the file
        "size-lies.txt",       // the stream ends before the stated size
        "cut-short.txt",       // compressed size halved: inflate runs out of input
        "stored-short.txt",    // stored data shorter than the stated size
        "past-end.txt",        // sizes reach past the end of the file: a short read
        "far-past-end.txt",    // the same, several input blocks beyond
        "bad-data.txt",        // invalid deflate block
    };
    for (const char* path : damaged) {
        SCOPED_TRACE(path);
        // The headers still give a positive length, so the damage only shows when reading.
        int length = vfs_filelength(path);
        ASSERT_GT(length, 0);
        int handle = vfs_fopen(path, "rb");
        ASSERT_NE(0, handle);
        std::vector<char> buffer(length);
        // A damaged entry gives -1 for the whole read, not the bytes decoded before the damage.
        EXPECT_EQ(-1, vfs_fread(handle, buffer.data(), length));
        // Trying again neither hangs nor turns the error into success.
        EXPECT_EQ(-1, vfs_fread(handle, buffer.data(), length));
        std::string text;
        // Small reads end in the same error instead of a clean end of file.
        EXPECT_FALSE(ReadToEnd(handle, 16, text));
        // A rewind starts over and meets the same damage.
        EXPECT_EQ(0, vfs_fseek(handle, 0, SEEK_SET));
        EXPECT_EQ(-1, vfs_fread(handle, buffer.data(), length));
        EXPECT_EQ(0, vfs_fclose(handle));
    }
    // The damage stays with its entries.
    EXPECT_EQ(Lines("good", 20), ReadVfs("good.txt"));
}

TEST_F(VfsTest, DamagedOrTinyArchivesLoadWithoutEntries)
{
    std::string dir = Dir("data");
    CopyFixture("bad-directory.zip", dir);
    // Only the end-record signature, fewer bytes than a whole end record.
    WriteFileText(dir + "/tiny.zip", "PK\x05\x06");
    std::string output = Start(dir);
    // A damaged central directory still mounts the archive, with no entries. The report counts the
    // entries read against those stated.
    EXPECT_NE(std::string::npos, output.find("Loaded archive bad-directory.zip (0 file(s))\n")) << output;
    EXPECT_NE(std::string::npos,
              output.find("vfs: bad-directory.zip: damaged central directory, read 0 of 1 entries\n"));
    // Too short for an end record: reported, not mounted.
    EXPECT_NE(std::string::npos, output.find("vfs: tiny.zip is not mounted: not a ZIP archive\n"));
    EXPECT_EQ(std::string::npos, output.find("Loaded archive tiny.zip"));
    EXPECT_FALSE(vfs_exists("lost.txt"));
}

TEST_F(VfsTest, LargeEntriesSpanSeveralInputBlocks)
{
    std::string dir = Dir("data");
    // Three whole input blocks plus 1234 bytes, so the stored and deflated copies both span four
    // blocks, the last one partial.
    const std::string noise = Noise(3 * VFS_INPUT_BUFFER + 1234, 12345);
    // 9000 compressible lines: little deflated data that inflates across many reads.
    const std::string text = Lines("a long compressible line of the big file", 9000);
    CZipWriter zip;
    zip.Add("noise-deflated.bin", noise, true);
    zip.Add("noise-stored.bin", noise, false);
    zip.Add("text.txt", text, true);
    // A name past the limit must not turn into its first 256 characters.
    zip.Add(std::string(VFS_MAX_PATH, 'n') + "-past-the-limit", "cut", true);
    zip.Save(dir + "/big.zip");
    std::string output = Start(dir);
    // Three of the four entries are mounted; the over-long name is skipped with a message.
    EXPECT_NE(std::string::npos, output.find("Loaded archive big.zip (3 file(s))\n")) << output;
    EXPECT_NE(std::string::npos,
              output.find("vfs: skipped an entry whose name is longer than 256 characters in big.zip\n"));
    EXPECT_FALSE(vfs_exists(std::string(VFS_MAX_PATH, 'n').c_str()));

    struct {
        const char* path;
        const std::string& content;
    } cases[] = {{"noise-deflated.bin", noise}, {"noise-stored.bin", noise}, {"text.txt", text}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        EXPECT_EQ(static_cast<int>(test.content.size()), vfs_filelength(test.path));
        // Chunks below, just above and well above one input block. Comparing with == inside
        // EXPECT_TRUE keeps gtest from printing megabytes of data on a failure.
        for (int chunk : {1000, VFS_INPUT_BUFFER + 1, 1 << 20})
            EXPECT_TRUE(ReadVfs(test.path, chunk) == test.content) << "chunk " << chunk;

        // Rewinding in the middle of the second input block.
        int handle = vfs_fopen(test.path, "rb");
        std::vector<char> buffer(VFS_INPUT_BUFFER + 5000);
        ASSERT_EQ(static_cast<int>(buffer.size()), vfs_fread(handle, buffer.data(), static_cast<int>(buffer.size())));
        ASSERT_EQ(0, vfs_fseek(handle, 0, SEEK_SET));
        std::string again;
        EXPECT_TRUE(ReadToEnd(handle, 4321, again));
        EXPECT_TRUE(again == test.content);
        vfs_fclose(handle);
    }
}

TEST_F(VfsTest, ArchivesPastSixtyFourAreIgnored)
{
    std::string dir = Dir("data");
    // Two archives more than VFS_MAX_ARCHIVES, each with one entry of its own name and text.
    for (int i = 0; i < VFS_MAX_ARCHIVES + 2; ++i) {
        CZipWriter zip;
        zip.Add("file" + std::to_string(i) + ".txt", "archive " + std::to_string(i), false);
        zip.Save(dir + "/pack" + std::to_string(i) + ".zip");
    }
    std::string output = Start(dir);
    int loaded = 0;
    // Stepping past each match keeps the search going through the whole report.
    for (size_t at = 0; (at = output.find("Loaded archive ", at)) != std::string::npos; ++at)
        ++loaded;
    EXPECT_EQ(VFS_MAX_ARCHIVES, loaded);
    int found = 0;
    for (int i = 0; i < VFS_MAX_ARCHIVES + 2; ++i) {
        std::string name = "file" + std::to_string(i) + ".txt";
        if (vfs_exists(name.c_str())) {
            ++found;
            EXPECT_EQ("archive " + std::to_string(i), ReadVfs(name.c_str()));
        }
    }
    // Which archives are left out is not checked, only how many are mounted and that each found
    // entry reads its own archive's text.
    EXPECT_EQ(VFS_MAX_ARCHIVES, found);
}

TEST_F(VfsTest, ThreadsReadingArchivedFilesAtOnceGetEveryByte)
{
    std::string dir = Dir("data");
    std::vector<std::string> contents;
    CZipWriter zip;
    for (int i = 0; i < 6; ++i) {
        // Odd entries are noise and even ones are text, each a different size. The test i % 3 != 2
        // stores entries 2 and 5 and deflates the others.
        contents.push_back(i % 2 ? Noise(40000 + 9000 * i, 777 + i) : Lines("entry " + std::to_string(i), 2000 + 700 * i));
        zip.Add("t" + std::to_string(i) + ".bin", contents.back(), i % 3 != 2);
    }
    zip.Save(dir + "/threads.zip");
    // A disk copy of entry 1 mixes disk reads in with archived ones.
    WriteFileText(dir + "/disk.bin", contents[1]);
    Start(dir);

    const int numThreads = 8;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t) {
        threads.emplace_back([t, &contents, &failures] {
            for (int round = 0; round < 3; ++round) {
                for (size_t i = 0; i < contents.size(); ++i) {
                    // Each thread starts at a different entry, so different threads read different
                    // entries at the same time.
                    size_t which = (i + t) % contents.size();
                    std::string path = "t" + std::to_string(which) + ".bin";
                    int handle = vfs_fopen(path.c_str(), "rb");
                    std::string text;
                    // Chunk sizes differ by thread. Any failed open, failed read, wrong text or
                    // failed close is counted in the shared atomic rather than asserted.
                    if (!handle || !ReadToEnd(handle, 997 + 1000 * t, text) || text != contents[which])
                        ++failures;
                    if (handle && vfs_fclose(handle) != 0)
                        ++failures;
                }
                int handle = vfs_fopen("disk.bin", "rb");
                std::string text;
                if (!handle || !ReadToEnd(handle, 5000, text) || text != contents[1])
                    ++failures;
                vfs_fclose(handle);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}

// ---------------------------------------------------------------------------
// Hostile archives and patterns (fixtures of tests/fixtures/hostile)

const size_t ZIP_RATIO = 1032; // deflate's densest expansion: bytes out per byte in

TEST_F(VfsTest, ArchivedLengthsAreBoundedByWhatTheDataCanHold)
{
    std::string dir = Dir("data");
    CopyHostileFixtures(dir, {"zip-tga-claim.zip"});
    const std::string text = Lines("an honest line", 50);
    // One MiB of zeros deflates close to ZIP_RATIO, so an honest entry near the bound must still
    // read.
    const std::string zeros(1 << 20, '\0'); // deflates close to the densest ratio there is
    const size_t textPacked = CZipWriter::PackedSize(text, true);
    CZipWriter zip;
    // A stored entry claiming far more than it holds; its reported length is cut to the stored
    // bytes.
    zip.AddClaiming("stored-claims-more.txt", text, false, 0x7FFFFFF0);
    // A stored entry claiming one byte less than it holds. The length is reported as claimed, but
    // the claim is impossible because stored data must match its size.
    zip.AddClaiming("stored-claims-less.txt", text, false, text.size() - 1);
    // One byte beyond what the packed text could inflate to; the length is reported at the bound.
    zip.AddClaiming("deflated-claims-too-much.txt", text, true, textPacked * ZIP_RATIO + 1);
    zip.AddClaiming("deflated-claims-2gb.txt", text, true, 0x7FFFFFF0);
    // Exactly at the bound: possible, so not reported at start-up, yet the data inflates to far
    // less and reading fails.
    zip.AddClaiming("deflated-claims-at-bound.txt", text, true, textPacked * ZIP_RATIO);
    zip.Add("zeros.bin", zeros, true);
    zip.Save(dir + "/claims.zip");
    const std::string output = Start(dir);

    // The reported length is the smaller of the claim and what the data can hold: the packed size
    // for stored entries, the packed size times ZIP_RATIO for deflated ones.
    struct Case {
        const char* path;
        int length;      // what vfs_filelength reports
        bool impossible; // the claim cannot be true: reported at start-up, every read fails
        const std::string* content; // what reading gives when it succeeds
    } cases[] = {
        // The 144-byte archive of the fixtures: a TGA header claiming 2 GB.
        {"claim.tga", 28, true, nullptr},
        {"stored-claims-more.txt", static_cast<int>(text.size()), true, nullptr},
        {"stored-claims-less.txt", static_cast<int>(text.size()) - 1, true, nullptr},
        {"deflated-claims-too-much.txt", static_cast<int>(textPacked * ZIP_RATIO), true, nullptr},
        {"deflated-claims-2gb.txt", static_cast<int>(textPacked * ZIP_RATIO), true, nullptr},
        // A claim that could be true but is not: the data ends early, a damaged entry.
        {"deflated-claims-at-bound.txt", static_cast<int>(textPacked * ZIP_RATIO), false, nullptr},
        {"zeros.bin", static_cast<int>(zeros.size()), false, &zeros},
    };
    CMemoryCap cap;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.length, vfs_filelength(c.path));
        // A start-up line "vfs: <name> in ..." appears exactly for the impossible claims.
        EXPECT_EQ(c.impossible, output.find(std::string("vfs: ") + c.path + " in ") != std::string::npos) << output;
        std::string read;
        int handle = vfs_fopen(c.path, "rb");
        ASSERT_NE(0, handle);
        const bool ok = ReadToEnd(handle, 4096, read);
        vfs_fclose(handle);
        // Only zeros.bin reads to the end without error.
        EXPECT_EQ(c.content != nullptr, ok);
        if (c.content) {
            EXPECT_TRUE(read == *c.content);
        }
    }
    // The full report for the fixture gives the claimed byte count and the compressed size.
    EXPECT_NE(std::string::npos,
              output.find("vfs: claim.tga in zip-tga-claim.zip claims 2147483632 bytes from 28 compressed bytes; "
                          "it cannot be read\n"))
        << output;
}

TEST_F(VfsTest, PatternsMatchWithoutBacktracking)
{
    std::string dir = Dir("data");
    // Names of 60 "a"s, with and without a final "b", give a pattern of many "*a" groups very many
    // ways to split.
    const std::string as(60, 'a');
    WriteFileText(dir + "/" + as, "a");
    WriteFileText(dir + "/" + as + "b", "ab");
    // These names hold "*" and "?" themselves, to test how those characters are read after a "*".
    WriteFileText(dir + "/star*name", "*");
    WriteFileText(dir + "/x?y", "?");
    Start(dir);

    // Trying every split of every "*" would take hours on the first patterns.
    const std::string thirteen = "*a*a*a*a*a*a*a*a*a*a*a*a*a";
    // Matches only the name ending in "b".
    const std::string thirteenStarB = thirteen + "*b";
    // No name ends in "c", so this must fail fast, where a backtracking matcher would try every
    // split first.
    const std::string thirteenC = thirteen + "c";
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "*a";
    // The pattern has 100 "a"s, but the names hold at most 60, so nothing matches.
    many += "*b";
    // "*?" needs one character, so it matches all four names. In "x*?y" the "?" after "*" is any
    // character, so "x?y" matches.
    const FindCase cases[] = {
        {thirteenStarB.c_str(), {as + "b"}, {}},
        {thirteenC.c_str(), {}, {}},
        {thirteen.c_str(), {as}, {}},
        {many.c_str(), {}, {}}, // more "a"s than either name holds
        // A "*" right after a "*" is a literal "*", "?" after a "*" any character.
        {"**name", {"star*name"}, {}},
        {"**", {}, {}}, // a name ending in "*"
        {"*a**", {}, {}},
        {"*?", {as, as + "b", "star*name", "x?y"}, {}},
        {"x*?y", {"x?y"}, {}},
        {"*a?", {as, as + "b"}, {}},
        {"*ab", {as + "b"}, {}},
    };
    CWatchdog watchdog(60);
    for (const FindCase& test : cases) {
        SCOPED_TRACE(test.pattern);
        std::vector<std::string> names = Find(test.pattern);
        EXPECT_EQ(test.disk, std::set<std::string>(names.begin(), names.end()));
        // Equal sizes also show that no name was delivered twice.
        EXPECT_EQ(test.disk.size(), names.size());
    }
}

TEST_F(VfsTest, ShutdownClosesEverythingAndStartupStartsAfresh)
{
    std::string first = Dir("first");
    std::string second = Dir("second");
    CopyFixture("deflated.zip", first);
    CopyFixture("stored.zip", second);
    Start(first);
    // All handles are left open, so shutdown must close them.
    for (int i = 0; i < VFS_MAX_HANDLES; ++i)
        ASSERT_NE(0, vfs_fopen("readme.txt", "rb"));
    vfs_shutdown();
    // Shutdown leaves no search path and no mounted entries.
    EXPECT_EQ(0, vfs_getnumsearchpaths());
    EXPECT_FALSE(vfs_exists("readme.txt"));

    Start(second);
    EXPECT_EQ(1, vfs_getnumsearchpaths());
    // readme.txt came from the first path's archive, which is no longer mounted.
    EXPECT_FALSE(vfs_exists("readme.txt"));
    // Every slot is free again.
    for (int i = 1; i <= VFS_MAX_HANDLES; ++i)
        ASSERT_EQ(i, vfs_fopen("stored/one.txt", "rb"));
    std::string text;
    // The last handle reads the stored entry from its start, in 3-byte chunks.
    EXPECT_TRUE(ReadToEnd(VFS_MAX_HANDLES, 3, text));
    EXPECT_EQ("stored one\n", text);
}

} // namespace
