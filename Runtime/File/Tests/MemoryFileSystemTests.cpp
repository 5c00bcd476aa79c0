/*
 * Runs an in-memory file system through its path-level calls and through FileAccessor, and checks
 * both against the same entries. Each test gets its own empty MemoryFileSystem mounted at mem:/,
 * so nothing carries over between tests. Small helpers write, read and list in one call and turn
 * failures into marker strings that a plain comparison shows. Within a test, later expectations
 * depend on the entries that earlier steps created, changed or removed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/MemoryFileSystem.h"

namespace
{

class MemoryFileSystemTest : public ::testing::Test
{
protected:
    FileEntry Entry(const char* path) { return FileEntry(path, &m_Fs); }
    // Succeeds only if open, write and close all do; && stops at the first failure. The default
    // mode empties an existing file on opening, so the new bytes replace the old contents.
    bool WriteFile(const char* path, const std::string& bytes, FileOpenMode mode = FileOpenMode::kWrite)
    {
        FileAccessor accessor;
        uint64_t written = 0;
        return FileAccessorOpen(accessor, Entry(path), mode, FileOpenFlags::kNone) &&
               FileAccessorWrite(accessor, bytes.size(), bytes.data(), &written) &&
               FileAccessorClose(accessor);
    }
    // The buffer is sized from the open file and then cut to the count really read, so a short
    // read gives a shorter string. An empty file gives an empty string, which differs from the
    // marker for a failed open.
    std::string ReadFile(const char* path)
    {
        FileAccessor accessor;
        if (!FileAccessorOpen(accessor, Entry(path), FileOpenMode::kRead, FileOpenFlags::kNone))
            return "<unopened>";
        std::string out(FileAccessorSize(accessor), '\0');
        uint64_t read = 0;
        if (!out.empty())
            FileAccessorRead(accessor, out.size(), out.data(), &read);
        return out.substr(0, read);
    }
    // Collects paths in a set, so expectations do not depend on the order of enumeration.
    std::set<std::string> List(const char* path, bool recursive,
                               FileEnumerateFilter filter = FileEnumerateFilter::kNone)
    {
        FileInfoList list;
        uint64_t sum = 0;
        std::set<std::string> names;
        // The marker joins whatever the call put in the list, so a result with the marker alone
        // also means that nothing was listed.
        if (!m_Fs.Enumerate(path, list, recursive, sum, filter))
            names.insert("<failed>");
        for (size_t i = 0; i < list.size(); ++i)
            names.insert(list[i].path);
        return names;
    }

    MemoryFileSystem m_Fs{"mem:/"};
};

TEST_F(MemoryFileSystemTest, KeysIgnoreCaseAndListingsKeepTheSpelling)
{
    // A key is the path in lower case, without the mount prefix or outer slashes: //x/ becomes x.
    // Text ahead of the prefix is dropped too, so prefix-mem:/A becomes a.
    EXPECT_STREQ(m_Fs.MemoryFileKey("mem:/Data/Level.bin").c_str(), "data/level.bin");
    EXPECT_STREQ(m_Fs.MemoryFileKey("//x/").c_str(), "x");
    EXPECT_STREQ(m_Fs.MemoryFileKey("prefix-mem:/A").c_str(), "a");
    ASSERT_TRUE(WriteFile("mem:/Data/Level.bin", "level"));
    EXPECT_EQ(ReadFile("mem:/data/level.bin"), "level");
    // No folder entry was made for data: listing it fails.
    EXPECT_EQ(List("mem:/data", false), (std::set<std::string>{"<failed>"}));
    FileEntry folder = Entry("mem:/data");
    ASSERT_TRUE(m_Fs.CreateDirectory(folder));
    // The folder was created as data, yet the child keeps the Data it was written with: matching
    // uses the key, output the stored path.
    EXPECT_EQ(List("mem:/data", false), (std::set<std::string>{"mem:/Data/Level.bin"}));
    EXPECT_EQ(List("data", false), (std::set<std::string>{"Data/Level.bin"})); // relative request
    EXPECT_FALSE(m_Fs.CreateDirectory(folder));
    EXPECT_EQ(folder.error, kFileAlreadyExists);
    FileEntry file = Entry("mem:/DATA/LEVEL.BIN");
    EXPECT_FALSE(m_Fs.CreateAsFile(file));
    EXPECT_TRUE(m_Fs.Exists(file));
    EXPECT_FALSE(m_Fs.IsDirectory(file));
    EXPECT_TRUE(m_Fs.IsDirectory(folder));
}

TEST_F(MemoryFileSystemTest, RootListingAndFilters)
{
    ASSERT_TRUE(WriteFile("mem:/top.txt", "t"));
    ASSERT_TRUE(WriteFile("mem:/notes~", "n"));
    ASSERT_TRUE(WriteFile("mem:/x.TMP", "x"));
    FileEntry folder = Entry("mem:/dir");
    ASSERT_TRUE(m_Fs.CreateDirectory(folder));
    ASSERT_TRUE(WriteFile("mem:/dir/inner", "i"));
    using Set = std::set<std::string>;
    EXPECT_EQ(List("mem:/", false), (Set{"mem:/top.txt", "mem:/notes~", "mem:/x.TMP", "mem:/dir"}));
    EXPECT_EQ(List("mem:/", true),
              (Set{"mem:/top.txt", "mem:/notes~", "mem:/x.TMP", "mem:/dir", "mem:/dir/inner"}));
    // Flags combine with |. Between them these two drop notes~ and x.TMP, upper-case ending
    // included, and keep the folder.
    EXPECT_EQ(
        List("mem:/", false, FileEnumerateFilter::kSkipSystemNames | FileEnumerateFilter::kSkipTempFiles),
        (Set{"mem:/top.txt", "mem:/dir"}));
    EXPECT_EQ(List("mem:/", true, FileEnumerateFilter::kSkipFiles), (Set{"mem:/dir"}));
    EXPECT_EQ(List("mem:/", false, FileEnumerateFilter::kSkipDirectories),
              (Set{"mem:/top.txt", "mem:/notes~", "mem:/x.TMP"}));
}

TEST_F(MemoryFileSystemTest, OpenModesAndStates)
{
    ASSERT_TRUE(WriteFile("mem:/f", std::string(100, 'a')));
    {
        // The braces matter: the accessor closes when it goes out of scope, and the IsLocked check
        // after the block expects the lock to be gone.
        FileAccessor appender;
        ASSERT_TRUE(FileAccessorOpen(appender, Entry("mem:/f"), FileOpenMode::kAppend, FileOpenFlags::kNone));
        EXPECT_EQ(FileAccessorPosition(appender), 100);
        // Open for writing: a second opening of either kind is refused, and it counts as locked.
        FileAccessor second;
        EXPECT_FALSE(FileAccessorOpen(second, Entry("mem:/f"), FileOpenMode::kRead, FileOpenFlags::kNone));
        EXPECT_FALSE(
            FileAccessorOpen(second, Entry("mem:/f"), FileOpenMode::kReadWrite, FileOpenFlags::kNone));
        FileEntry probe = Entry("mem:/f");
        EXPECT_TRUE(m_Fs.IsLocked(probe));
    }
    FileEntry probe = Entry("mem:/f");
    EXPECT_FALSE(m_Fs.IsLocked(probe));
    {
        FileAccessor truncating;
        ASSERT_TRUE(
            FileAccessorOpen(truncating, Entry("mem:/f"), FileOpenMode::kWrite, FileOpenFlags::kNone));
        // Opening with kWrite already discards the 100 bytes, before anything is written.
        EXPECT_EQ(FileAccessorSize(truncating), 0u);
    }
    FileEntry folder = Entry("mem:/folder");
    ASSERT_TRUE(m_Fs.CreateDirectory(folder));
    FileAccessor writer;
    // Three refusals: a folder cannot be written, reading does not create a missing file, and a
    // mode number of 9 is not accepted.
    EXPECT_FALSE(FileAccessorOpen(writer, Entry("mem:/folder"), FileOpenMode::kWrite, FileOpenFlags::kNone));
    EXPECT_FALSE(FileAccessorOpen(writer, Entry("mem:/missing"), FileOpenMode::kRead, FileOpenFlags::kNone));
    EXPECT_FALSE(
        FileAccessorOpen(writer, Entry("mem:/x"), static_cast<FileOpenMode>(9), FileOpenFlags::kNone));
    // A folder opens for reading as an empty file.
    FileAccessor reader;
    ASSERT_TRUE(FileAccessorOpen(reader, Entry("mem:/folder"), FileOpenMode::kRead, FileOpenFlags::kNone));
    EXPECT_EQ(FileAccessorSize(reader), 0u);
}

TEST_F(MemoryFileSystemTest, CopiesNeverSeeEachOthersWrites)
{
    ASSERT_TRUE(WriteFile("mem:/a", "original"));
    FileEntry a = Entry("mem:/a");
    FileEntry b = Entry("mem:/b");
    ASSERT_TRUE(m_Fs.Copy(a, b));
    EXPECT_EQ(ReadFile("mem:/b"), "original");
    // Writing the destination gives it its own contents.
    ASSERT_TRUE(WriteFile("mem:/b", "changed-b"));
    EXPECT_EQ(ReadFile("mem:/a"), "original");
    EXPECT_EQ(ReadFile("mem:/b"), "changed-b");
    // And writing the source after a copy leaves the copy as it was.
    FileEntry c = Entry("mem:/c");
    ASSERT_TRUE(m_Fs.Copy(a, c));
    // The nine bytes of changed-a cover the eight of original completely, so no old tail can show
    // up in the read below.
    ASSERT_TRUE(WriteFile("mem:/a", "changed-a", FileOpenMode::kReadWrite));
    EXPECT_EQ(ReadFile("mem:/c"), "original");
    EXPECT_EQ(ReadFile("mem:/a"), "changed-a");
    FileEntry folder = Entry("mem:/dir");
    ASSERT_TRUE(m_Fs.CreateDirectory(folder));
    EXPECT_FALSE(m_Fs.Copy(folder, c)); // a folder has no contents to copy
}

TEST_F(MemoryFileSystemTest, DeleteFoldersWholeComponentsOnly)
{
    // ab.txt and abc begin with the same letters as the folder ab, so a bare prefix test would
    // take them for children. In sorted order . comes before / and c after it, so the neighbours
    // fall on both sides of ab/x.
    FileEntry ab = Entry("mem:/ab");
    ASSERT_TRUE(m_Fs.CreateDirectory(ab));
    ASSERT_TRUE(WriteFile("mem:/ab.txt", "1"));
    ASSERT_TRUE(WriteFile("mem:/abc", "2"));
    EXPECT_TRUE(m_Fs.Delete(ab, false)); // only neighbours, nothing beneath
    ASSERT_TRUE(m_Fs.CreateDirectory(ab));
    ASSERT_TRUE(WriteFile("mem:/ab/x", "3"));
    // Without the recursive flag, deleting a folder that holds ab/x is refused; with it, the
    // folder and its child go together.
    EXPECT_FALSE(m_Fs.Delete(ab, false));
    EXPECT_TRUE(m_Fs.Delete(ab, true));
    FileEntry x = Entry("mem:/ab/x");
    EXPECT_FALSE(m_Fs.Exists(x));
    FileEntry neighbour = Entry("mem:/ab.txt");
    EXPECT_TRUE(m_Fs.Exists(neighbour));
    // The root exists without being created and cannot be deleted, even recursively.
    FileEntry root = Entry("mem:/");
    EXPECT_FALSE(m_Fs.Delete(root, true));
    EXPECT_TRUE(m_Fs.Exists(root));
    EXPECT_FALSE(m_Fs.Delete(x, false));
}

TEST_F(MemoryFileSystemTest, OpenFileKeepsDeletedContents)
{
    ASSERT_TRUE(WriteFile("mem:/f", "still here"));
    FileAccessor reader;
    // The file must be opened before the deletion: the open accessor keeps the contents alive
    // after the name is gone.
    ASSERT_TRUE(FileAccessorOpen(reader, Entry("mem:/f"), FileOpenMode::kRead, FileOpenFlags::kNone));
    FileEntry f = Entry("mem:/f");
    ASSERT_TRUE(m_Fs.Delete(f, false));
    char buffer[16];
    uint64_t read = 0;
    // Asking for 16 bytes when 10 are stored succeeds and reports 10.
    ASSERT_TRUE(FileAccessorRead(reader, 16, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "still here");
}

TEST_F(MemoryFileSystemTest, MoveFolderWithChildren)
{
    FileEntry a = Entry("mem:/a");
    ASSERT_TRUE(m_Fs.CreateDirectory(a));
    ASSERT_TRUE(WriteFile("mem:/a/x", "x"));
    FileEntry b = Entry("mem:/b");
    ASSERT_TRUE(m_Fs.Move(a, b));
    EXPECT_EQ(List("mem:/", true), (std::set<std::string>{"mem:/b", "mem:/b/x"}));
    EXPECT_EQ(ReadFile("mem:/b/x"), "x");
    // Onto an existing folder, from a missing source or onto itself: refused.
    FileEntry c = Entry("mem:/c");
    ASSERT_TRUE(m_Fs.CreateDirectory(c));
    EXPECT_FALSE(m_Fs.Move(b, c));
    FileEntry missing = Entry("mem:/missing");
    FileEntry d = Entry("mem:/d");
    EXPECT_FALSE(m_Fs.Move(missing, d));
    FileEntry bx = Entry("mem:/b/x");
    EXPECT_FALSE(m_Fs.Move(bx, bx));
}

TEST_F(MemoryFileSystemTest, MovedFolderKeepsItsChildrensSpelling)
{
    FileEntry folder = Entry("mem:/Levels");
    ASSERT_TRUE(m_Fs.CreateDirectory(folder));
    FileEntry sub = Entry("mem:/Levels/Sub");
    ASSERT_TRUE(m_Fs.CreateDirectory(sub));
    ASSERT_TRUE(WriteFile("mem:/Levels/Sub/Level0.BIN", "zero"));
    // Written under levels in lower case, this file still belongs to Levels. The move replaces
    // that leading part and keeps lower.bin.
    ASSERT_TRUE(WriteFile("mem:/levels/lower.bin", "lower"));
    FileEntry target = Entry("mem:/Moved");
    ASSERT_TRUE(m_Fs.Move(folder, target));
    EXPECT_EQ(List("mem:/", true),
              (std::set<std::string>{"mem:/Moved", "mem:/Moved/Sub", "mem:/Moved/Sub/Level0.BIN",
                                     "mem:/Moved/lower.bin"}));
    EXPECT_EQ(ReadFile("mem:/moved/sub/level0.bin"), "zero");
    // The new names take the destination's spelling for the moved folder itself.
    FileEntry again = Entry("mem:/moved/SUB");
    FileEntry lower = Entry("mem:/b");
    // SUB finds the stored Sub by key. Its child goes from Moved/Sub/Level0.BIN to b/Level0.BIN,
    // with the file's own capitals intact.
    ASSERT_TRUE(m_Fs.Move(again, lower));
    EXPECT_EQ(List("mem:/", true),
              (std::set<std::string>{"mem:/Moved", "mem:/Moved/lower.bin", "mem:/b", "mem:/b/Level0.BIN"}));
}

TEST_F(MemoryFileSystemTest, QueriesAndRefusals)
{
    // CanHandle finds the prefix further along in the path too, while IsAbsolute wants it at the
    // start.
    EXPECT_TRUE(m_Fs.CanHandle("x/mem:/y"));
    EXPECT_FALSE(m_Fs.CanHandle("/local"));
    EXPECT_TRUE(m_Fs.IsAbsolute("mem:/y"));
    EXPECT_FALSE(m_Fs.IsAbsolute("/mem:/y"));
    EXPECT_STREQ(m_Fs.ToAbsolute("y").c_str(), "mem:/y");
    EXPECT_STREQ(m_Fs.GetLastPathComponent("mem:/a/b"), "b");
    EXPECT_STREQ(m_Fs.GetName(), "Memory");
    FileEntry folder = Entry("mem:/dir");
    ASSERT_TRUE(m_Fs.CreateDirectory(folder));
    ASSERT_TRUE(WriteFile("mem:/dir/f", "1234"));
    core::string parent;
    // The parent is returned only if it exists as an entry: mem:/dir was created, mem:/nodir was
    // not.
    EXPECT_TRUE(m_Fs.GetParentDirectory("mem:/dir/f", parent));
    EXPECT_STREQ(parent.c_str(), "mem:/dir");
    EXPECT_FALSE(m_Fs.GetParentDirectory("mem:/nodir/f", parent));
    FileEntry f = Entry("mem:/dir/f");
    EXPECT_EQ(m_Fs.Size(f), 4u);
    EXPECT_FALSE(m_Fs.IsHidden(f));
    // The hidden state is changed through the flags; the direct SetHidden call is refused.
    ASSERT_TRUE(m_Fs.SetFileFlags(f, static_cast<FileFlags>(4), static_cast<FileFlags>(4)));
    EXPECT_TRUE(m_Fs.IsHidden(f));
    EXPECT_FALSE(m_Fs.SetHidden(f, false));
    EXPECT_FALSE(m_Fs.IsSymLink(f));
    // False here means unsupported, not writable: the error on the entry tells the two apart.
    EXPECT_FALSE(m_Fs.IsReadOnly(f));
    EXPECT_EQ(f.error, kFileNotSupported);
    EXPECT_FALSE(m_Fs.Lock(f, FileLockMode::kExclusive));
    EXPECT_FALSE(m_Fs.Touch(f));
    EXPECT_FALSE(m_Fs.IsAvailable(f, FileAvailability::kPresent));
    EXPECT_EQ(m_Fs.GetLastModified(f), 0u);
    FileEntry missing = Entry("mem:/none");
    EXPECT_FALSE(m_Fs.SetFileFlags(missing, FileFlags::kNone, FileFlags::kNone));
    // A missing file also has size 0, so size alone does not tell it from an empty one.
    EXPECT_EQ(m_Fs.Size(missing), 0u);
}

} // namespace
