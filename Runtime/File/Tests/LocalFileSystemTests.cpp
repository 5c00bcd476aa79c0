/*
 * Tests the local file handler against real files, links, locks and folders, with plain POSIX
 * calls to set up states and to check results independently. Most tests use one fixture that owns
 * a temporary folder and a Linux handler; a derived fixture adds a fixed tree for the enumeration
 * tests. Entries carry the open file and the last error between calls, so the order of steps
 * within a test matters. Some tests also change state of the whole process, namely the
 * environment, the current directory and the backup function, and set it back before they end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Tests/LogCapture.h"
#include "Tests/ScopedEnvironment.h"
#include "Tests/TemporaryDirectory.h"

namespace
{

// Entries made here are bound to m_Local and not to a handler found through the global file
// system, so each test reaches exactly the object it owns.
class LocalFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_Temp.Path().empty()); }

    std::string Path(const std::string& relative) const { return m_Temp.Path() + "/" + relative; }
    std::string Write(const std::string& relative, const std::string& bytes) const
    {
        return m_Temp.Write(relative, bytes);
    }
    static std::string Contents(const std::string& path)
    {
        // Binary mode and stream buffer iterators keep each byte, white space and zeros included.
        // A file that cannot be opened reads as an empty string, so comparing with non-empty
        // contents also proves that the file exists.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    FileEntry Entry(const std::string& path) { return FileEntry(path.c_str(), &m_Local); }

    TemporaryDirectory m_Temp{"localfs"};
    LocalFileSystemLinux m_Local;
};

// Kept outside the fixture because the exclusion function is a plain function and has no access to
// a test object.
std::vector<std::pair<std::string, bool>> g_BackupCalls;
bool g_BackupAnswer = true;

// Takes the platform's place: it notes what was asked and returns the answer the test has chosen.
bool RecordBackupExclusion(const char* path, bool exclude)
{
    g_BackupCalls.emplace_back(path, exclude);
    return g_BackupAnswer;
}

// The backup flags reach the platform only when they ask for a change, and its answer is theirs.
TEST_F(LocalFileSystemTest, BackupFlagsGoToThePlatformsExclusion)
{
    // The value 4 serves as a flag that has nothing to do with backups, to show that such bits
    // cause no call.
    const FileFlags none = FileFlags::kNone, exclude = FileFlags::kExcludeFromBackup,
                    noCloud = FileFlags::kNoCloudBackup, other = static_cast<FileFlags>(4);
    struct Case
    {
        FileFlags mask, values;
        int call; // -1 none, 0 unmark, 1 mark
    };
    // The mask decides whether the platform is asked, the values decide what for. Once the mask
    // holds a backup flag, either backup flag in the values marks the file, even one outside the
    // mask, as in the row with exclude and noCloud. With no backup flag in the values, only a mask
    // that holds noCloud leads to unmarking; exclude alone does nothing.
    const Case cases[] = {
        {none, exclude, -1},           {other, exclude, -1},         {exclude, none, -1},
        {exclude, exclude, 1},         {exclude, noCloud, 1},        {noCloud, none, 0},
        {noCloud, noCloud, 1},         {exclude | noCloud, none, 0}, {exclude | other, other, -1},
    };
    const std::string path = Write("flagged", "x");
    FileEntry entry = Entry(path);
    SetBackupExclusionFunction(&RecordBackupExclusion);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mask) << " " << static_cast<int>(c.values));
        g_BackupCalls.clear();
        for (bool answer : {true, false})
        {
            g_BackupAnswer = answer;
            // Where no call is due the result is true whatever the platform would have said.
            // Otherwise it must equal the platform's answer, which is why both answers are tried.
            EXPECT_EQ(m_Local.SetFileFlags(entry, c.mask, c.values), c.call < 0 || answer);
        }
        if (c.call < 0)
            EXPECT_TRUE(g_BackupCalls.empty());
        else
        {
            // One call for each of the two answers. This is an ASSERT because the lines below
            // index the first call.
            ASSERT_EQ(g_BackupCalls.size(), 2u);
            EXPECT_EQ(g_BackupCalls[0].first, path);
            EXPECT_EQ(g_BackupCalls[0].second, c.call == 1);
        }
    }
    // The function is global, so it must be taken out again before other tests set flags.
    SetBackupExclusionFunction(nullptr);
    g_BackupCalls.clear();
    EXPECT_TRUE(m_Local.SetFileFlags(entry, noCloud, none)); // without the platform: nothing to do
    EXPECT_TRUE(g_BackupCalls.empty());
    std::vector<std::pair<std::string, bool>>().swap(g_BackupCalls);
}

TEST_F(LocalFileSystemTest, OpenModes)
{
    const std::string existing = Write("existing", "0123456789");
    struct Case
    {
        FileOpenMode mode;
        const char* file;
        bool opens;
        const char* contentsAfter; // after writing "ab" at the open position
        int64_t position;          // right after opening
    };
    // After opening, "ab" is written at the open position, so the contents show where that was:
    // read-write gives "ab23456789" because it starts at 0 and keeps the rest, append gives
    // "0123456789ab" because it starts at 10. A null contentsAfter means that nothing is written.
    const Case cases[] = {
        {FileOpenMode::kRead, "existing", true, nullptr, 0},
        {FileOpenMode::kRead, "missing-read", false, nullptr, 0},
        {FileOpenMode::kWrite, "existing", true, "ab", 0},             // truncates
        {FileOpenMode::kReadWrite, "existing", true, "ab23456789", 0}, // keeps the data
        {FileOpenMode::kReadWrite, "missing-rw", true, "ab", 0},       // creates
        {FileOpenMode::kAppend, "existing", true, "0123456789ab", 10},
        {FileOpenMode::kAppend, "missing-append", true, "ab", 0},
    };
    for (const Case& c : cases)
    {
        // Earlier rows change this file, so it is put back for each row; the append row needs its
        // ten bytes to start at position 10.
        Write("existing", "0123456789");
        FileEntry entry = Entry(Path(c.file));
        ASSERT_EQ(m_Local.Open(entry, c.mode, FileOpenFlags::kNone), c.opens) << c.file;
        if (!c.opens)
        {
            // A failed open must leave its reason in the entry and no file data, so the entry
            // still counts as closed.
            EXPECT_EQ(entry.error, kFileNotFound);
            EXPECT_EQ(entry.fileData, nullptr);
            continue;
        }
        EXPECT_EQ(entry.error, kFileNoError);
        EXPECT_EQ(m_Local.Position(entry), c.position) << c.file;
        if (c.contentsAfter != nullptr)
        {
            uint64_t written = 0;
            EXPECT_TRUE(m_Local.Write(entry, 2, "ab", written));
            EXPECT_EQ(written, 2u);
        }
        EXPECT_TRUE(m_Local.Close(entry));
        EXPECT_TRUE(m_Local.Close(entry)); // no longer open: nothing to do
        if (c.contentsAfter != nullptr)
        {
            EXPECT_EQ(Contents(Path(c.file)), c.contentsAfter) << static_cast<int>(c.mode) << c.file;
        }
    }
}

TEST_F(LocalFileSystemTest, ReadWriteOfAFileItCannotOpenNeverTruncates)
{
    // Read-write of an existing file that refuses writing must not fall back to create-and-truncate.
    // (Permission bits do not bind root: there the open succeeds, and still truncates nothing.)
    const std::string path = Write("readonly", "keep me");
    // The file can be read but not written. An open that took the refusal for "does not exist" and
    // went on to create the file would empty it.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    FileEntry entry = Entry(path);
    const bool opened = m_Local.Open(entry, FileOpenMode::kReadWrite, FileOpenFlags::kNone);
    if (geteuid() != 0)
    {
        EXPECT_FALSE(opened);
        EXPECT_EQ(entry.error, kFileAccessDenied);
    }
    // The result is ignored: the entry is open only when the test runs as root, and closing is
    // allowed either way.
    m_Local.Close(entry);
    EXPECT_EQ(Contents(path), "keep me");
    // Nor may a directory in the way be replaced by an empty file.
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
    FileEntry dir = Entry(Path("dir"));
    EXPECT_FALSE(m_Local.Open(dir, FileOpenMode::kReadWrite, FileOpenFlags::kNone));
    EXPECT_TRUE(m_Local.IsDirectory(dir));
}

TEST_F(LocalFileSystemTest, ReadAtTheEndFailsWithNothingRead)
{
    FileEntry entry = Entry(Write("f", "abc"));
    ASSERT_TRUE(m_Local.Open(entry, FileOpenMode::kRead, FileOpenFlags::kNone));
    char buffer[8];
    uint64_t read = 0;
    // Three bytes of the eight wanted is a success. Only a read that gets nothing at all fails, so
    // a loop that reads until failure sees all the data first.
    EXPECT_TRUE(m_Local.Read(entry, 8, buffer, read));
    EXPECT_EQ(read, 3u);
    // The stale 9 shows that the failing read sets the count to zero itself.
    read = 9;
    EXPECT_FALSE(m_Local.Read(entry, 8, buffer, read));
    EXPECT_EQ(read, 0u);
    // Having reached the end does not stick: a positioned read from 1 still finds "bc", while one
    // from 3, exactly the end, fails like the read above.
    EXPECT_TRUE(m_Local.ReadAt(entry, 1, 8, buffer, read));
    EXPECT_EQ(std::string(buffer, read), "bc");
    EXPECT_FALSE(m_Local.ReadAt(entry, 3, 8, buffer, read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(m_Local.Close(entry));
    // Not open: every file operation refuses.
    EXPECT_FALSE(m_Local.Read(entry, 8, buffer, read));
    EXPECT_FALSE(m_Local.Seek(entry, 0, FileOrigin::kBegin));
    EXPECT_EQ(m_Local.Position(entry), 0);
}

TEST_F(LocalFileSystemTest, AnOpenFileReportsItsOwnSizeAfterItsPathIsGone)
{
    const std::string path = Write("f", "0123456789");
    FileEntry entry = Entry(path);
    ASSERT_TRUE(m_Local.Open(entry, FileOpenMode::kRead, FileOpenFlags::kNone));
    // On POSIX systems an unlinked file lives on while it is open, so the entry still refers to
    // the old ten bytes although its path is gone.
    ASSERT_EQ(unlink(path.c_str()), 0);
    // Another file now holds the path.
    Write("f", "ab");
    // The size has to come from the open file. Asking by path would give 2, the size of the new
    // file.
    EXPECT_EQ(m_Local.Size(entry), 10u);
    EXPECT_TRUE(m_Local.Close(entry));
    // Closed, the entry's size is the path's again.
    EXPECT_EQ(m_Local.Size(entry), 2u);
}

TEST_F(LocalFileSystemTest, SeekOrigins)
{
    FileEntry entry = Entry(Write("f", "0123456789"));
    ASSERT_TRUE(m_Local.Open(entry, FileOpenMode::kRead, FileOpenFlags::kNone));
    struct Case
    {
        int64_t offset;
        FileOrigin origin;
        bool ok;
        int64_t position;
    };
    // The rows build on each other, so their order matters: 4 from the beginning, 4 + 2 = 6 from
    // the current position, 10 - 3 = 7 from the end. The last row expects 5 because that is where
    // the row before it left the position.
    const Case cases[] = {
        {4, FileOrigin::kBegin, true, 4},
        {2, FileOrigin::kCurrent, true, 6},
        {-3, FileOrigin::kEnd, true, 7},
        {3, static_cast<FileOrigin>(0), true, 3}, // any other origin is from the beginning
        {5, static_cast<FileOrigin>(4), true, 5},
        {-20, FileOrigin::kBegin, false, 5}, // before the start: refused, position kept
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_Local.Seek(entry, c.offset, c.origin), c.ok) << c.offset;
        EXPECT_EQ(m_Local.Position(entry), c.position) << c.offset;
    }
    EXPECT_TRUE(m_Local.Close(entry));
}

TEST_F(LocalFileSystemTest, PositionedReadsAndWritesMoveTheFilePosition)
{
    const std::string path = Write("f", "0123456789");
    FileEntry entry = Entry(path);
    ASSERT_TRUE(m_Local.Open(entry, FileOpenMode::kReadWrite, FileOpenFlags::kNone));
    char buffer[8] = {};
    uint64_t done = 0;
    ASSERT_TRUE(m_Local.ReadAt(entry, 2, 3, buffer, done));
    EXPECT_EQ(std::string(buffer, done), "234");
    // The positioned read leaves the position behind what it read, 2 + 3 = 5, unlike the system's
    // pread, which does not move it. Callers that mix both kinds of read depend on this.
    EXPECT_EQ(m_Local.Position(entry), 5);
    ASSERT_TRUE(m_Local.Read(entry, 2, buffer, done)); // carries on from there
    EXPECT_EQ(std::string(buffer, done), "56");
    EXPECT_EQ(m_Local.Position(entry), 7);
    // Writing past the end leaves a gap of zeros.
    ASSERT_TRUE(m_Local.WriteAt(entry, 12, 2, "xy", done));
    // Writing moves the position the same way: 12 + 2 = 14, which is now also the size. Bytes 10
    // and 11 have never been written.
    EXPECT_EQ(m_Local.Position(entry), 14);
    // One step back from 14 leads to 13, so the next read gets only the final "y" and ends at 14
    // again.
    ASSERT_TRUE(m_Local.Seek(entry, -1, FileOrigin::kCurrent));
    ASSERT_TRUE(m_Local.Read(entry, 8, buffer, done));
    EXPECT_EQ(std::string(buffer, done), "y");
    // The end is at 14, so this would lead to -1. The seek is refused and the position stays.
    EXPECT_FALSE(m_Local.Seek(entry, -15, FileOrigin::kEnd));
    EXPECT_EQ(m_Local.Position(entry), 14);
    EXPECT_FALSE(m_Local.Seek(entry, INT64_MAX, FileOrigin::kCurrent)); // would overflow
    EXPECT_EQ(m_Local.Position(entry), 14);
    EXPECT_TRUE(m_Local.Close(entry));
    // The length is given because the text holds two zeros, at which a plain C string would end.
    EXPECT_EQ(Contents(path), std::string("0123456789\0\0xy", 14));

    // Two open files of one path keep positions of their own.
    FileEntry first = Entry(path);
    FileEntry second = Entry(path);
    ASSERT_TRUE(m_Local.Open(first, FileOpenMode::kRead, FileOpenFlags::kNone));
    ASSERT_TRUE(m_Local.Open(second, FileOpenMode::kRead, FileOpenFlags::kNone));
    // Reading four bytes through one entry must not shift the other, which still starts at "01".
    ASSERT_TRUE(m_Local.Read(first, 4, buffer, done));
    ASSERT_TRUE(m_Local.Read(second, 2, buffer, done));
    EXPECT_EQ(std::string(buffer, done), "01");
    EXPECT_EQ(m_Local.Position(first), 4);
    EXPECT_EQ(m_Local.Position(second), 2);
    EXPECT_TRUE(m_Local.Close(first));
    EXPECT_TRUE(m_Local.Close(second));
}

TEST_F(LocalFileSystemTest, PathTexts)
{
    // The text shows whether a call wrote to the output, since a failed call must leave it as it
    // was.
    core::string out("unchanged");
    EXPECT_TRUE(m_Local.GetParentDirectory("a/b/", out));
    EXPECT_STREQ(out.c_str(), "a");
    // Backslashes separate names as well, and those left in the result come out as forward
    // slashes.
    EXPECT_TRUE(m_Local.GetParentDirectory("a\\b\\c", out));
    EXPECT_STREQ(out.c_str(), "a/b");
    // A slash was found with nothing before it, so this succeeds with an empty parent. "name"
    // below has no separator at all and fails, so the return value and not the empty text tells
    // the two apart.
    EXPECT_TRUE(m_Local.GetParentDirectory("/name", out));
    EXPECT_STREQ(out.c_str(), "");
    out = "unchanged";
    EXPECT_FALSE(m_Local.GetParentDirectory("name", out));
    EXPECT_STREQ(out.c_str(), "unchanged");

    EXPECT_STREQ(m_Local.GetLastPathComponent("a/b/c"), "c");
    EXPECT_STREQ(m_Local.GetLastPathComponent("a\\b"), "b");
    EXPECT_STREQ(m_Local.GetLastPathComponent("plain"), "plain");
    EXPECT_STREQ(m_Local.GetName(), "Local");
    EXPECT_TRUE(m_Local.CanHandle("anything"));
    EXPECT_TRUE(m_Local.IsAbsolute("/x"));
    EXPECT_FALSE(m_Local.IsAbsolute("x"));
    // Null is allowed here and counts as not absolute.
    EXPECT_FALSE(m_Local.IsAbsolute(nullptr));
    EXPECT_TRUE(m_Local.SupportsRelativePaths("x"));
    EXPECT_STREQ(m_Local.ToLocalPath("/p").c_str(), "/p");
}

TEST_F(LocalFileSystemTest, ToAbsoluteUsesHomeAndCurrentDirectory)
{
    const char* oldHome = getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", "/home/tester", 1);
    // A handler of its own is used because one that had already looked up the home folder could
    // still hold the old value; HOME must therefore be set before the first call.
    LocalFileSystemPosix fresh; // the home folder is looked up on first use
    EXPECT_STREQ(fresh.ToAbsolute("~").c_str(), "/home/tester");
    EXPECT_STREQ(fresh.ToAbsolute("~/x").c_str(), "/home/tester/x");
    EXPECT_STREQ(fresh.ToAbsolute("/abs/path").c_str(), "/abs/path");
    // Relative paths are completed from the global file system's current directory, not from one
    // held by the handler, so this has to be cleared again below.
    ASSERT_TRUE(GetFileSystem().SetCurrentDirectory("/var"));
    EXPECT_STREQ(fresh.ToAbsolute("data/x").c_str(), "/var/data/x");
    GetFileSystem().SetCurrentDirectory("");
    setenv("HOME", savedHome.c_str(), 1);
}

// Builds one tree that has, for each filter, names it should drop and names that look similar but
// should stay: a folder called "y.tmp" next to files called "x.tmp", and hidden files next to
// hidden folders.
class EnumerateTest : public LocalFileSystemTest
{
protected:
    void SetUp() override
    {
        LocalFileSystemTest::SetUp();
        // Each mkdir makes a single level, so "d" has to come before everything inside it.
        for (const char* folder : {"d", "d/.git", "d/CVS", "d/y.tmp", "d/sub", "d/.hiddendir"})
            ASSERT_EQ(mkdir(Path(folder).c_str(), 0755), 0) << folder;
        // Each file has a different length, so that a file left out of the size sum or counted
        // twice would show.
        Write("d/a.txt", "12345");
        Write("d/notes~", "1");
        Write("d/x.tmp", "12");
        Write("d/x.TMP", "123");
        Write("d/.hidden", "1234");
        Write("d/sub/deep.bin", "1234567");
    }
    // Lists "d" and returns the paths relative to it. The set makes the comparison independent of
    // the order in which the system returns entries, which is not defined.
    std::set<std::string> Names(FileEnumerateFilter filter, bool recursive, uint64_t* sizeSum = nullptr)
    {
        FileInfoList list;
        uint64_t sum = 0;
        EXPECT_TRUE(m_Local.Enumerate(Path("d").c_str(), list, recursive, sum, filter));
        if (sizeSum != nullptr)
            *sizeSum = sum;
        std::set<std::string> names;
        // The slash belongs to the prefix, so "d/sub/deep.bin" comes out as "sub/deep.bin".
        const std::string prefix = Path("d/");
        for (size_t i = 0; i < list.size(); ++i)
            names.insert(std::string(list[i].path).substr(prefix.size()));
        return names;
    }
};

TEST_F(EnumerateTest, Filters)
{
    using Set = std::set<std::string>;
    const Set all = {".git",  "CVS",    "y.tmp", "sub",   ".hiddendir",
                     "a.txt", "notes~", "x.tmp", "x.TMP", ".hidden"};
    EXPECT_EQ(Names(FileEnumerateFilter::kNone, false), all);
    // Drops "CVS", the backup name "notes~" and the names that start with a dot, but leaves the
    // temporary ones alone.
    EXPECT_EQ(Names(FileEnumerateFilter::kSkipSystemNames, false),
              (Set{"y.tmp", "sub", "a.txt", "x.tmp", "x.TMP"}));
    // The ending is compared without regard to case, so "x.tmp" and "x.TMP" both go. The folder
    // "y.tmp" stays because the filter is for files only.
    EXPECT_EQ(Names(FileEnumerateFilter::kSkipTempFiles, false),
              (Set{".git", "CVS", "y.tmp", "sub", ".hiddendir", "a.txt", "notes~", ".hidden"}));
    EXPECT_EQ(
        Names(FileEnumerateFilter::kSkipHiddenFiles | FileEnumerateFilter::kSkipHiddenDirectories, false),
        (Set{"CVS", "y.tmp", "sub", "a.txt", "notes~", "x.tmp", "x.TMP"}));
    // Hidden entries are not covered by the plain skip flags: with files and folders both skipped
    // the three dot names remain. They have flags of their own, used in the call above, so leaving
    // out everything takes all four.
    EXPECT_EQ(Names(FileEnumerateFilter::kSkipFiles | FileEnumerateFilter::kSkipDirectories, false),
              (Set{".git", ".hiddendir", ".hidden"}));
    Set recursive = all;
    recursive.insert("sub/deep.bin");
    EXPECT_EQ(Names(FileEnumerateFilter::kNone, true), recursive);
    uint64_t sizeSum = 0;
    // Measuring fills no list but still adds up the sizes, 22 bytes here with the file in "sub"
    // included. Folders add nothing to the sum.
    EXPECT_TRUE(Names(FileEnumerateFilter::kMeasureOnly, true, &sizeSum).empty());
    EXPECT_EQ(sizeSum, 5u + 1 + 2 + 3 + 4 + 7);
}

TEST_F(EnumerateTest, RecordsFlagsAndMissingFolderFails)
{
    FileInfoList list;
    uint64_t sum = 0;
    ASSERT_TRUE(m_Local.Enumerate(Path("d/sub").c_str(), list, false, sum, FileEnumerateFilter::kNone));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].isDirectory);
    EXPECT_FALSE(list[0].isHidden);
    // A time beyond the Unix epoch shows that the system's time was converted to the file tick
    // scale, whose zero lies earlier.
    EXPECT_GT(list[0].lastModified, kFileTimeUnixEpochTicks);
    // A missing folder is an error here, so an empty list with a true result means a folder that
    // really is empty.
    EXPECT_FALSE(m_Local.Enumerate(Path("none").c_str(), list, false, sum, FileEnumerateFilter::kNone));
}

TEST_F(EnumerateTest, LinkLoopIsListedButNotFollowed)
{
    // The link in "sub" points back to the folder above it. A walk that followed it would list the
    // same tree again at every level.
    ASSERT_EQ(symlink(Path("d").c_str(), Path("d/sub/loop").c_str()), 0);
    const std::set<std::string> names = Names(FileEnumerateFilter::kNone, true);
    EXPECT_EQ(names.count("sub/loop"), 1u);
    EXPECT_EQ(names.count("sub/loop/a.txt"), 0u);
}

TEST_F(LocalFileSystemTest, RecursiveDeleteDoesNotFollowALinkOut)
{
    ASSERT_EQ(mkdir(Path("outside").c_str(), 0755), 0);
    const std::string kept = Write("outside/kept", "x");
    ASSERT_EQ(mkdir(Path("tree").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("tree/inner").c_str(), 0755), 0);
    Write("tree/inner/file", "y");
    // The link lies inside the tree that is deleted and leads to a folder outside it. Deleting the
    // tree must remove the link and not what it points to.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/link").c_str()), 0);

    FileEntry tree = Entry(Path("tree"));
    EXPECT_TRUE(m_Local.Delete(tree, true));
    EXPECT_FALSE(m_Local.Exists(tree));
    EXPECT_EQ(Contents(kept), "x");

    // A link to a folder given directly is removed as a link.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("direct").c_str()), 0);
    FileEntry direct = Entry(Path("direct"));
    EXPECT_TRUE(m_Local.IsSymLink(direct));
    // The recursive flag is set although the entry is a link: the handler must look at the link
    // itself before it decides to empty a folder.
    EXPECT_TRUE(m_Local.Delete(direct, true));
    EXPECT_EQ(Contents(kept), "x");

    // Without the recursive flag a folder with contents stays.
    FileEntry outside = Entry(Path("outside"));
    EXPECT_FALSE(m_Local.Delete(outside, false));
    // The same folder that was refused just above now goes, together with the file that the
    // earlier steps had to keep.
    EXPECT_TRUE(m_Local.DeleteRecursive(outside));
    EXPECT_FALSE(m_Local.Exists(outside));
    FileEntry missing = Entry(Path("missing"));
    EXPECT_FALSE(m_Local.Delete(missing, false));
}

TEST_F(LocalFileSystemTest, CopyKeepsPermissionsAndRefusesTheSameFile)
{
    const std::string source = Write("source", std::string(200000, 'q'));
    // The mode differs from the 0644 that a new file usually gets, so a copy that just used the
    // default would show.
    ASSERT_EQ(chmod(source.c_str(), 0640), 0);
    FileEntry from = Entry(source);
    FileEntry to = Entry(Path("target"));
    ASSERT_TRUE(m_Local.Copy(from, to));
    EXPECT_EQ(Contents(Path("target")), std::string(200000, 'q'));
    struct stat st;
    ASSERT_EQ(stat(Path("target").c_str(), &st), 0);
    // st_mode also holds the file type; the mask leaves the permission bits and the set-id and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // With no bytes to move, the copy must still create the target and set its mode.
    const std::string empty = Write("empty", "");
    ASSERT_EQ(chmod(empty.c_str(), 0600), 0);
    FileEntry emptyEntry = Entry(empty);
    FileEntry emptyCopy = Entry(Path("empty-copy"));
    ASSERT_TRUE(m_Local.Copy(emptyEntry, emptyCopy));
    ASSERT_EQ(stat(Path("empty-copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Onto itself, by the same name or through a hard link: refused, the data kept.
    ASSERT_EQ(link(source.c_str(), Path("hardlink").c_str()), 0);
    for (const std::string& target : {source, Path("hardlink")})
    {
        LogCapture capture;
        FileEntry same = Entry(target);
        EXPECT_FALSE(m_Local.Copy(from, same)) << target;
        EXPECT_TRUE(capture.Contains("same file"));
        EXPECT_EQ(Contents(source).size(), 200000u);
    }
    FileEntry missing = Entry(Path("missing"));
    EXPECT_FALSE(m_Local.Copy(missing, to));
}

TEST_F(LocalFileSystemTest, LockModes)
{
    const std::string path = Write("lockme", "x");
    FileEntry holder = Entry(path);
    // An exclusive lock on an unopened entry opens it.
    ASSERT_TRUE(m_Local.Lock(holder, FileLockMode::kExclusive));
    EXPECT_NE(holder.fileData, nullptr);
    FileEntry other = Entry(path);
    EXPECT_TRUE(m_Local.IsLocked(other));
    // Both entries belong to this one process and must still conflict. Classic fcntl locks are
    // held per process and would let the second one through, so a change of the lock call has to
    // keep this working.
    EXPECT_FALSE(m_Local.Lock(other, FileLockMode::kShared));
    EXPECT_EQ(other.fileData, nullptr); // the refused lock closed what it opened
    FileEntry folder = Entry(m_Temp.Path());
    EXPECT_TRUE(m_Local.IsLocked(folder)); // a folder is locked when something inside is
    // Releasing closes.
    ASSERT_TRUE(m_Local.Lock(holder, FileLockMode::kRelease));
    EXPECT_EQ(holder.fileData, nullptr);
    EXPECT_FALSE(m_Local.Lock(holder, FileLockMode::kRelease)); // not open
    // Asking whether a file is locked must not leave a lock or an open file behind; the entry is
    // used for a real lock just below.
    EXPECT_FALSE(m_Local.IsLocked(other));
    EXPECT_FALSE(m_Local.IsLocked(folder));

    // Two shared locks agree.
    ASSERT_TRUE(m_Local.Lock(holder, FileLockMode::kShared));
    // The second shared lock is granted while the first is still held, and each holder then
    // releases its own.
    ASSERT_TRUE(m_Local.Lock(other, FileLockMode::kShared));
    EXPECT_TRUE(m_Local.Lock(holder, FileLockMode::kRelease));
    EXPECT_TRUE(m_Local.Lock(other, FileLockMode::kRelease));
}

TEST_F(LocalFileSystemTest, LockHandsTheOpenFileToAnAccessor)
{
    const std::string path = Write("handover", "abc");
    FileEntry entry(path.c_str());
    FileAccessor accessor;
    // Given an accessor, the lock hands over the file it opened: the entry ends up without file
    // data, and the accessor reads from the start. No second open is needed, so there is no gap
    // between locking and reading.
    ASSERT_TRUE(entry.Lock(FileLockMode::kExclusive, &accessor));
    EXPECT_EQ(entry.fileData, nullptr);
    char buffer[4];
    uint64_t read = 0;
    EXPECT_TRUE(FileAccessorRead(accessor, 3, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "abc");
    EXPECT_TRUE(FileAccessorClose(accessor));
    FileEntry again(path.c_str());
    // Closing the accessor has ended the lock as well, as it was tied to the open file.
    EXPECT_FALSE(again.IsLocked());
}

TEST_F(LocalFileSystemTest, AttributesAndMoves)
{
    const std::string path = Write("f", "abcd");
    FileEntry entry = Entry(path);
    EXPECT_EQ(m_Local.Size(entry), 4u);
    EXPECT_FALSE(m_Local.IsDirectory(entry));
    EXPECT_FALSE(m_Local.IsHidden(entry));
    // The mode bits are toggled both ways, because the calls further down need the file writable
    // again.
    EXPECT_FALSE(m_Local.IsReadOnly(entry));
    ASSERT_TRUE(m_Local.SetReadOnly(entry, true));
    EXPECT_TRUE(m_Local.IsReadOnly(entry));
    ASSERT_TRUE(m_Local.SetReadOnly(entry, false));
    EXPECT_FALSE(m_Local.IsReadOnly(entry));
    EXPECT_FALSE(m_Local.SetHidden(entry, true));
    // With no exclusion function installed the request counts as done, even though nothing is
    // marked.
    EXPECT_TRUE(m_Local.SetFileFlags(entry, FileFlags::kExcludeFromBackup, FileFlags::kExcludeFromBackup));
    EXPECT_TRUE(m_Local.Touch(entry));
    EXPECT_GT(m_Local.GetLastModified(entry), kFileTimeUnixEpochTicks);
    EXPECT_TRUE(m_Local.IsAvailable(entry, FileAvailability::kPresent));
    EXPECT_FALSE(m_Local.IsAvailable(entry, FileAvailability::kOnDemand));
    EXPECT_FALSE(m_Local.GetContentHash(entry).IsValid());
    core::string source;
    // The 9 shows that the offset is really written: a local file is its own source and starts at
    // 0.
    uint64_t offset = 9;
    uint64_t size = 0;
    ASSERT_TRUE(m_Local.GetSourceRange(entry, source, offset, size));
    EXPECT_STREQ(source.c_str(), path.c_str());
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 4u);
    // Works on an entry that is not open, and lengthens the file from 4 to 10 bytes. The move
    // below must keep that size.
    EXPECT_TRUE(m_Local.SetLength(entry, 10));
    EXPECT_EQ(m_Local.Size(entry), 10u);

    FileEntry moved = Entry(Path("moved"));
    ASSERT_TRUE(m_Local.Move(entry, moved));
    // The outcome of a move is recorded in the destination entry, so that is the one to ask after
    // a failure as well.
    EXPECT_EQ(moved.error, kFileNoError);
    EXPECT_FALSE(m_Local.Exists(entry));
    EXPECT_EQ(m_Local.Size(moved), 10u);
    FileEntry nowhere = Entry(Path("no/such/dir/x"));
    EXPECT_FALSE(m_Local.Move(entry, nowhere));
    EXPECT_EQ(nowhere.error, kFileNotFound);

    FileEntry created = Entry(Path("created"));
    EXPECT_TRUE(m_Local.CreateAsFile(created));
    EXPECT_FALSE(m_Local.CreateAsFile(created));
    FileEntry folder = Entry(Path("folder"));
    EXPECT_TRUE(m_Local.CreateDirectory(folder));
    EXPECT_EQ(folder.error, kFileNoError);
    EXPECT_TRUE(m_Local.IsDirectory(folder));
    // Folders report size 0, not the size the file system keeps for the directory itself.
    EXPECT_EQ(m_Local.Size(folder), 0u);
    FileEntry deep = Entry(Path("a/b/c"));
    // Only the last level is created and missing parents are an error; this handler call has no
    // recursive form.
    EXPECT_FALSE(m_Local.CreateDirectory(deep));
    EXPECT_EQ(deep.error, kFileNotFound);

    FileEntry resolved;
    ASSERT_TRUE(m_Local.ResolveRealPath((m_Temp.Path() + "/folder/../moved").c_str(), resolved));
    char real[PATH_MAX];
    // The expected text comes from realpath and not from joining names, as the temporary folder
    // may itself lie behind a link.
    ASSERT_NE(realpath(Path("moved").c_str(), real), nullptr);
    EXPECT_STREQ(resolved.path, real);
    EXPECT_FALSE(m_Local.ResolveRealPath(Path("none").c_str(), resolved));
}

TEST_F(LocalFileSystemTest, FoldersFollowTheEnvironment)
{
    const ScopedEnvironment keep({"XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"});
    const std::string data = Path("xdg-data");
    const std::string cache = Path("xdg-cache");
    const std::string home = Path("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    EXPECT_STREQ(m_Local.GetUserDataFolder().c_str(), (data + "/vantorel").c_str());
    EXPECT_STREQ(m_Local.GetCachesFolder().c_str(), (cache + "/vantorel").c_str());
    struct stat st;
    // Asking for the folder is enough to create it, since the test itself made neither.
    EXPECT_EQ(stat((data + "/vantorel").c_str(), &st), 0);
    EXPECT_EQ(stat((cache + "/vantorel").c_str(), &st), 0);
    // Unset: under HOME.
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    const char* oldHome = getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    // The same handler gave the other folder a moment ago, so the environment has to be read at
    // each call and not remembered from the first.
    EXPECT_STREQ(m_Local.GetUserDataFolder().c_str(), (home + "/.local/share/vantorel").c_str());
    EXPECT_STREQ(m_Local.GetCachesFolder().c_str(), (home + "/.cache/vantorel").c_str());
    setenv("HOME", savedHome.c_str(), 1);

    // The contents path comes from the executable's folder unless overridden.
    char exe[PATH_MAX];
    // readlink does not end the text with a zero. One byte of the buffer is held back so that the
    // terminator can be added at index n.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    const std::string exeFolder = std::string(exe).substr(0, std::string(exe).rfind('/'));
    EXPECT_STREQ(m_Local.GetApplicationContentsPath().c_str(), exeFolder.c_str());
    m_Local.SetApplicationContentsPath("/opt/game");
    EXPECT_STREQ(m_Local.GetApplicationContentsPath().c_str(), "/opt/game");
    EXPECT_STREQ(m_Local.GetApplicationFolder().c_str(), "/opt/game");
    // The data and managed folders are derived from the contents path, so one override moves them
    // all.
    EXPECT_STREQ(m_Local.GetDataFolderPath().c_str(), "/opt/game/Data");
    EXPECT_STREQ(m_Local.GetManagedFolder().c_str(), "/opt/game/Data/Managed");
    // An empty path takes the override away, and the executable's folder applies again.
    m_Local.SetApplicationContentsPath("");
    EXPECT_STREQ(m_Local.GetApplicationPath().c_str(), exeFolder.c_str());

    uint64_t freeBytes = 0;
    EXPECT_TRUE(m_Local.GetFreeDiskSpace(m_Temp.Path().c_str(), freeBytes));
    EXPECT_GT(freeBytes, 0u);
    // The free space is that of the volume holding the path, so a path that does not exist gives
    // no answer.
    EXPECT_FALSE(m_Local.GetFreeDiskSpace(Path("none").c_str(), freeBytes));
}

TEST_F(LocalFileSystemTest, PosixConfigFolderIsUnderHome)
{
    const std::string home = Path("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    const char* oldHome = getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    // Created after HOME has changed, because a handler may keep the home folder it found first.
    LocalFileSystemPosix posix;
    EXPECT_STREQ(posix.GetUserConfigFolder().c_str(), (home + "/.config/durez3d").c_str());
    struct stat st;
    ASSERT_EQ(stat((home + "/.config/durez3d").c_str(), &st), 0);
    // Only the owner has access to the configuration folder. The parent ".config" did not exist
    // either, so the call had to create more than one level.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_STREQ(posix.GetCachesFolder().c_str(), (home + "/.config/durez3d/Caches").c_str());
    // The plain POSIX handler does not look for the executable, so its contents path stays empty
    // until one is set; the Linux handler finds it by itself.
    EXPECT_STREQ(posix.GetApplicationContentsPath().c_str(), "");
    setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
