/*
 * Checks the path joining helpers as pure text and the file helpers against real files in a
 * temporary folder. The text tests run tables of inputs and touch no disk. The others share a
 * fixture that creates the folder, replaces the wait between open attempts with a recorder and
 * undoes both afterwards. The wait function, its record and the current directory are global
 * state, so these tests cannot run at the same time within one process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "Runtime/File/FileUtilities.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{

TEST(FilePathJoin, AppendPathName)
{
    // One slash at most is dropped from each side before one is put between: "a//" and "//b"
    // become "a/" and "/b", which join to "a///b". When either side is empty the other comes back
    // as it is, with no slash added.
    struct
    {
        const char* a;
        const char* b;
        const char* expected;
    } const cases[] = {
        {"", "b", "b"},      {"a", "", "a"},          {"", "", ""},       {"a/", "/b", "a/b"},
        {"a", "b", "a/b"},   {"a/", "b", "a/b"},      {"a", "/b", "a/b"}, {"/", "/x", "/x"},
        {"..", "x", "../x"}, {"a//", "//b", "a///b"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(AppendPathName(c.a, c.b).c_str(), c.expected) << c.a << " + " << c.b;
}

TEST(FilePathJoin, ParentPath)
{
    // A trailing slash does not count as a level, and a run of slashes before the last name goes
    // as a whole, so "/a//b" gives "/a". The root is kept as parent of "/a" but has no parent
    // itself. ".." is treated as a plain name and not resolved, hence "a/.." gives "a".
    struct
    {
        const char* path;
        const char* expected;
    } const cases[] = {
        {"/a", "/"}, {"/a/b", "/a"}, {"/a//b", "/a"}, {"/a/b/", "/a"}, {"abc", ""},
        {"", ""},    {"/", ""},      {"a/..", "a"},   {"../..", ".."},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ParentPath(c.path).c_str(), c.expected) << c.path;
}

// Global because the sleep hook is a plain function that receives only the seconds, with no way to
// pass it a fixture.
std::vector<double> g_Sleeps;
void RecordSleep(double seconds)
{
    g_Sleeps.push_back(seconds);
}

// Each test gets a fresh folder, an empty sleep record and a sleep hook that does not wait.
class FileUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Temp.Path().empty());
        m_Dir = m_Temp.Path();
        // The earlier function is kept so that TearDown can put it back; otherwise later tests in
        // the process would record their waits and not really wait.
        m_PreviousSleep = SetFileOpenRetrySleep(RecordSleep);
        g_Sleeps.clear();
    }
    void TearDown() override
    {
        SetFileOpenRetrySleep(m_PreviousSleep);
        std::vector<double>().swap(g_Sleeps); // the records go with the test
        // Some tests make m_Dir the current directory. That has to be undone before the folder is
        // removed.
        SetCurrentDirectory("");
        RemovePath(m_Dir.c_str(), true);
    }
    core::string Path(const char* relative) const { return core::string((m_Dir + "/" + relative).c_str()); }
    void Write(const char* relative, const std::string& bytes) const { m_Temp.Write(relative, bytes); }

    TemporaryDirectory m_Temp{"fileutil"};
    std::string m_Dir;
    FileRetrySleepFunction m_PreviousSleep = nullptr;
};

TEST_F(FileUtilitiesTest, ExistenceTests)
{
    Write("f", "x");
    EXPECT_TRUE(DirectoryExists(m_Dir.c_str()));
    EXPECT_FALSE(DirectoryExists(Path("f")));
    EXPECT_TRUE(RegularFileExists(Path("f")));
    EXPECT_FALSE(RegularFileExists(m_Dir.c_str()));
    // An empty path names nothing, and must not be taken for the current directory.
    EXPECT_FALSE(PathExists(""));
    EXPECT_FALSE(PathExists(Path("missing")));
    EXPECT_TRUE(PathExists(Path("f")));
}

TEST_F(FileUtilitiesTest, MakeDirectoryOnExistingEntries)
{
    Write("file", "x");
    EXPECT_FALSE(MakeDirectory(Path("file"), false));
    // Even the recursive form must not replace a file by a folder; the check below confirms that
    // the file is still there.
    EXPECT_FALSE(MakeDirectory(Path("file"), true));
    EXPECT_TRUE(RegularFileExists(Path("file")));
    EXPECT_TRUE(MakeDirectory(m_Dir.c_str(), false)); // already a directory
    EXPECT_TRUE(MakeDirectoryChecked(m_Dir.c_str()));
}

TEST_F(FileUtilitiesTest, RecursiveCreationBuildsMissingLevels)
{
    ASSERT_TRUE(MakeDirectory(Path("one"), false));
    // Without the recursive flag only the last level may be created, and here "one/two" is missing
    // too. The next call builds both levels and also accepts the trailing slash.
    EXPECT_FALSE(MakeDirectory(Path("one/two/three"), false));
    EXPECT_TRUE(MakeDirectory(Path("one/two/three/"), true));
    EXPECT_TRUE(DirectoryExists(Path("one/two")));
    EXPECT_TRUE(DirectoryExists(Path("one/two/three")));

    // Relative paths resolve against the current directory.
    ASSERT_TRUE(SetCurrentDirectory(m_Dir.c_str()));
    EXPECT_TRUE(MakeDirectory("rel/deep", true));
    EXPECT_TRUE(DirectoryExists(Path("rel/deep")));
}

TEST_F(FileUtilitiesTest, ConcurrentCreationOfOneTreeSucceedsEverywhere)
{
    // Threads racing to create the same folders see "already exists" and must accept it.
    for (int round = 0; round < 20; ++round)
    {
        // A new name in each round means that all five levels, from "race0" down to "d", are
        // missing and raced for again.
        const core::string leaf = Path(("race" + std::to_string(round) + "/a/b/c/d").c_str());
        // Each thread writes only its own element, and the values are read after the joins, so no
        // lock is needed. A std::vector<bool> would not do, because its packed bits share bytes
        // between threads.
        bool results[4] = {};
        std::vector<std::thread> threads;
        for (bool& result : results)
            threads.emplace_back([&leaf, &result] { result = MakeDirectory(leaf, true); });
        for (std::thread& t : threads)
            t.join();
        for (bool result : results)
            EXPECT_TRUE(result) << round;
        EXPECT_TRUE(DirectoryExists(leaf));
    }
}

TEST_F(FileUtilitiesTest, FailedCreationIsLogged)
{
    // A file standing where a parent folder is needed makes creation fail for every user, root
    // included, which permission bits would not.
    Write("blocker", "x");
    LogCapture capture;
    EXPECT_FALSE(MakeDirectoryChecked(Path("blocker/sub")));
    EXPECT_FALSE(MakeDirectory(Path("blocker/sub/deeper"), true));
    // The text stops before the system's reason, which can differ between platforms.
    const std::string expected =
        "CreateDirectory '" + std::string(Path("blocker/sub").c_str()) + "' failed: ";
    EXPECT_EQ(capture.Count(expected.c_str()), 1u); // the recursive call stops at the file
    EXPECT_TRUE(capture.Contains("(current dir: "));
}

TEST_F(FileUtilitiesTest, EmptyFilesAndRemoval)
{
    EXPECT_TRUE(MakeEmptyFile(Path("e")));
    EXPECT_TRUE(MakeEmptyFile(Path("e"))); // exists, not a directory
    EXPECT_EQ(QueryFileSize(Path("e")), 0u);
    EXPECT_FALSE(MakeEmptyFile(m_Dir.c_str()));

    ASSERT_TRUE(MakeDirectory(Path("tree/a/b"), true));
    Write("tree/a/b/f", "abc");
    EXPECT_FALSE(RemovePath(Path("tree"), false)); // not empty
    EXPECT_TRUE(RemovePath(Path("tree"), true));
    EXPECT_FALSE(PathExists(Path("tree")));
    // Recursive removal of a missing path is a failure too, so a caller that only wants it gone
    // has to allow for false.
    EXPECT_FALSE(RemovePath(Path("tree"), true));
}

TEST_F(FileUtilitiesTest, LoadFileAsString)
{
    Write("empty", "");
    // Old text in the output shows that loading an empty file clears it and does not just leave it
    // alone.
    core::string out("stale");
    EXPECT_TRUE(LoadFileAsString(Path("empty"), out));
    EXPECT_TRUE(out.empty());

    // The length is given because the bytes hold a zero: without it the string would end after
    // "a". The comparison below uses data and size for the same reason.
    const std::string bytes("a\0b\nc", 5);
    Write("data", bytes);
    EXPECT_TRUE(LoadFileAsString(Path("data"), out));
    EXPECT_EQ(std::string(out.data(), out.size()), bytes);
    EXPECT_EQ(QueryFileSize(Path("data")), 5u);

    EXPECT_FALSE(LoadFileAsString(Path("missing"), out));
    EXPECT_FALSE(LoadFileAsString(m_Dir.c_str(), out));
    // A missing file has size 0, just like an empty one, so the size alone does not tell whether a
    // file exists.
    EXPECT_EQ(QueryFileSize(Path("missing")), 0u);
}

TEST_F(FileUtilitiesTest, LoadFileRangeNeedsEveryByte)
{
    Write("data", "0123456789");
    char buffer[8] = {};
    EXPECT_TRUE(LoadFileRange(Path("data"), buffer, 2, 3));
    EXPECT_EQ(std::string(buffer, 3), "234");
    // Only bytes 8 and 9 are left of the four wanted. The call fails rather than report a short
    // read, so success means the buffer was filled in full.
    EXPECT_FALSE(LoadFileRange(Path("data"), buffer, 8, 4));  // crosses the end
    EXPECT_FALSE(LoadFileRange(Path("data"), buffer, 50, 1)); // past the end
    // Offset 10 is exactly the end, and no bytes are wanted, so nothing is missing and the call
    // succeeds.
    EXPECT_TRUE(LoadFileRange(Path("data"), buffer, 10, 0));
    EXPECT_FALSE(LoadFileRange(Path("missing"), buffer, 0, 1));
}

TEST_F(FileUtilitiesTest, ListFolderModes)
{
    ASSERT_TRUE(MakeDirectory(Path("list/sub"), true));
    Write("list/a", "");
    Write("list/b", "");
    const core::string list = Path("list");

    FileStringSet full;
    EXPECT_TRUE(ListFolder(list, full, ListFolderMode::kFullPath, ""));
    EXPECT_EQ(full, (FileStringSet{Path("list/a"), Path("list/b"), Path("list/sub")}));

    FileStringSet relative;
    EXPECT_TRUE(ListFolder(list, relative, ListFolderMode::kRelativeToBase, list));
    // The base goes together with the slash after it, leaving bare names.
    EXPECT_EQ(relative, (FileStringSet{"a", "b", "sub"}));

    ASSERT_TRUE(SetCurrentDirectory(m_Dir.c_str()));
    FileStringSet fromCurrent;
    EXPECT_TRUE(ListFolder("list", fromCurrent, ListFolderMode::kRelativeToCurrentDirectory, ""));
    EXPECT_EQ(fromCurrent, (FileStringSet{"list/a", "list/b", "list/sub"}));

    // A base that only shares leading characters with a name is not a prefix of it.
    FileStringSet partial;
    // "list/s" begins the text of "list/sub" but is no folder above it. Cutting it off would leave
    // "ub", so the name must stay whole.
    EXPECT_TRUE(ListFolder(list, partial, ListFolderMode::kRelativeToBase, Path("list/s")));
    EXPECT_EQ(partial.count(Path("list/sub")), 1u);

    FileStringSet missing;
    // A folder that does not exist counts as an empty listing and not as an error.
    EXPECT_TRUE(ListFolder(Path("none"), missing, ListFolderMode::kFullPath, ""));
    EXPECT_TRUE(missing.empty());
}

TEST_F(FileUtilitiesTest, FileReadsTrackPosition)
{
    Write("data", "0123456789");
    File file;
    EXPECT_FALSE(FileIsOpen(file));
    ASSERT_TRUE(FileOpen(file, Path("data"), FileOpenMode::kRead, FileOpenFlags::kNone));
    EXPECT_TRUE(FileIsOpen(file));
    EXPECT_EQ(FileSize(file), 10u);
    char buffer[16] = {};
    EXPECT_EQ(FileRead(file, buffer, 4), 4u);
    EXPECT_EQ(file.position, 4u);
    // Two bytes are left from offset 8, and file.position moves to 8 + 2 = 10. The plain read
    // further down still continues at 4, where the first read stopped, and gets the remaining six
    // bytes. So file.position follows the latest read of either kind, while FileRead goes by the
    // accessor.
    EXPECT_EQ(FileReadAt(file, 8, 5, buffer), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file.position, 10u);
    EXPECT_EQ(FileReadAt(file, 100, 5, buffer), 0u);
    EXPECT_EQ(FileRead(file, buffer, 16), 6u); // the accessor keeps its own position
    EXPECT_EQ(std::string(buffer, 6), "456789");

    // Reopening releases what the file held.
    ASSERT_TRUE(FileOpen(file, Path("data"), FileOpenMode::kRead, FileOpenFlags::kNone));
    EXPECT_EQ(file.position, 0u);
    EXPECT_EQ(FileRead(file, buffer, 2), 2u);
    EXPECT_TRUE(FileClose(file));
    EXPECT_FALSE(FileIsOpen(file));
    // A closed file answers with zeros rather than failing in some other way, so callers need no
    // check of their own before asking.
    EXPECT_EQ(FileSize(file), 0u);
    EXPECT_EQ(FileRead(file, buffer, 2), 0u);
}

TEST_F(FileUtilitiesTest, OpenRetriesOnlyWhenAsked)
{
    File file;
    EXPECT_FALSE(FileOpen(file, Path("missing"), FileOpenMode::kRead, FileOpenFlags::kNone));
    EXPECT_TRUE(g_Sleeps.empty());
    EXPECT_FALSE(FileIsOpen(file));

    EXPECT_FALSE(FileOpen(file, Path("missing"), FileOpenMode::kRead, FileOpenFlags::kRetryOpen));
    // Four waits of 0.2 seconds are asked for before the open gives up, even though the file is
    // simply missing. The recorder saves the test those 0.8 seconds.
    EXPECT_EQ(g_Sleeps, (std::vector<double>(4, 0.2)));
    EXPECT_FALSE(FileIsOpen(file));
}

TEST_F(FileUtilitiesTest, OverlongPathFailsEveryHelper)
{
    // The path has to be refused as a whole. Cutting it to fit a buffer would make the helpers act
    // on a different path.
    const core::string longPath = Path(std::string(2000, 'x').c_str());
    LogCapture capture;
    EXPECT_FALSE(PathExists(longPath));
    EXPECT_FALSE(MakeDirectory(longPath, true));
    File file;
    EXPECT_FALSE(FileOpen(file, longPath, FileOpenMode::kRead, FileOpenFlags::kNone));
    EXPECT_TRUE(capture.Contains("too long"));
}

} // namespace
