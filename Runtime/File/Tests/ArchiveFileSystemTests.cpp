/*
 * Builds small archives with ArchiveWriter in a temporary folder, mounts them and compares what
 * comes back with the members that went in. The mounting tests drive ArchiveFileSystem directly,
 * through file entries bound to it; the player-data tests call InstallPlayerDataArchive on a
 * FileSystem of their own and look at its handler chain and at the log. The fixture owns the
 * folder, and one shared member list serves as both input and expected result. An archive has to
 * be written out before it is mounted.
 */
#include "Runtime/File/ArchiveFileSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileSystem.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"

namespace
{
// gtest makes a new fixture object for each test, so m_Folder is built and destroyed with the
// test, and file names such as "a.durez" can recur.
class ArchiveFileSystemTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. The call is made for its effect alone; the
    // result is dropped.
    static void SetUpTestSuite() { GetFileSystem(); }

    std::string WriteArchive(const std::string& name,
                             const std::vector<std::pair<std::string, std::string>>& members,
                             ArchiveWriterCompression compression = ArchiveWriterCompression::kLz4)
    {
        ArchiveWriterOptions options;
        options.blockCompression = compression;
        // level0 is 10000 bytes, longer than two blocks of this size, so reading it whole has to
        // go past one block.
        options.blockSize = 4096;
        ArchiveWriter writer(options);
        for (const auto& member : members)
            writer.AddFile(member.first, member.second);
        const std::string path = m_Folder.Path() + "/" + name;
        // EXPECT rather than ASSERT: gtest's fatal checks return without a value, which does not
        // compile in a function that returns a string. After a failed write the path still comes
        // back, and the caller's mount then fails as well.
        EXPECT_TRUE(writer.WriteFile(path));
        return path;
    }

    // The whole file through an accessor on an entry attached to handler.
    static bool ReadThrough(FileSystemHandler* handler, const std::string& path, std::string& out)
    {
        FileEntry entry(path.c_str(), handler);
        FileAccessor accessor;
        // When the open fails, out keeps what it held before, so callers look at the result before
        // the bytes.
        if (!FileAccessorOpen(accessor, entry, FileOpenMode::kRead, FileOpenFlags::kNone))
            return false;
        out.assign(static_cast<size_t>(FileAccessorSize(accessor)), '\0');
        uint64_t got = 0;
        const bool ok = FileAccessorReadAt(accessor, 0, out.size(), out.data(), &got);
        // The string was filled with NULs to the full size; cutting it to the count actually read
        // makes a short read show up as a length mismatch, not as trailing NULs.
        out.resize(static_cast<size_t>(got));
        return ok;
    }

    TemporaryDirectory m_Folder{"archive-fs"};
};

// Has to stay above kMembers, which copies it: globals of one file are initialised in the order
// they are defined.
const std::string kLevel0(10000, 'L');
// Deliberately useful in its order: the names are not sorted, one starts with a capital and two
// lie in nested folders, which the enumeration and path tests rely on.
const std::vector<std::pair<std::string, std::string>> kMembers = {
    {"level0", kLevel0},
    {"globalgamemanagers", std::string(100, 'g')},
    {"X/y", "in X"},
    {"sub/a.txt", "sub a"},
    {"sub/deep/b.txt", "deep b"},
};
} // namespace

TEST_F(ArchiveFileSystemTest, MembersOpenUnderTheMountPoint)
{
    const std::string mount = m_Folder.Path() + "/Data";
    // The mount point is given with a trailing slash and must be reported without it, so that
    // joining "/level0" to it later gives one separator.
    ArchiveFileSystem archive(kMemFile, (mount + "/").c_str());
    EXPECT_STREQ(archive.GetMountPoint().c_str(), mount.c_str());
    ASSERT_TRUE(archive.MountArchive(WriteArchive("a.durez", kMembers).c_str(), nullptr));
    std::string bytes;
    ASSERT_TRUE(ReadThrough(&archive, mount + "/level0", bytes));
    EXPECT_EQ(bytes, kLevel0);
    ASSERT_TRUE(ReadThrough(&archive, mount + "/sub/deep/b.txt", bytes));
    EXPECT_EQ(bytes, "deep b");
    EXPECT_FALSE(ReadThrough(&archive, mount + "/missing", bytes));

    // The entry is bound to the handler but never opened: existence, size and kind are answered
    // from the path alone.
    FileEntry member((mount + "/globalgamemanagers").c_str(), &archive);
    EXPECT_TRUE(archive.Exists(member));
    EXPECT_EQ(archive.Size(member), 100u);
    EXPECT_FALSE(archive.IsDirectory(member));
    // Writing is refused.
    EXPECT_FALSE(archive.Open(member, FileOpenMode::kWrite, FileOpenFlags::kNone));
    EXPECT_FALSE(archive.Open(member, FileOpenMode::kReadWrite, FileOpenFlags::kNone));
}

TEST_F(ArchiveFileSystemTest, OlderStreamsMountWithTheirDirectory)
{
    const std::string mount = m_Folder.Path() + "/Data";
    // Raw streams are written stored and the others with LZMA. The web stream keeps its directory
    // inside the compressed data, so finding its members also shows that mounting gets as far as
    // decompressing the start.
    const ArchiveWriterKind kinds[] = {ArchiveWriterKind::kWebStream, ArchiveWriterKind::kRawStream,
                                       ArchiveWriterKind::kArchive, ArchiveWriterKind::kWebFS};
    for (ArchiveWriterKind kind : kinds)
    {
        SCOPED_TRACE(static_cast<int>(kind));
        ArchiveWriterOptions options;
        options.kind = kind;
        options.formatVersion = kind == ArchiveWriterKind::kArchive ? 5
                                : kind == ArchiveWriterKind::kWebFS ? 6
                                                                    : 3;
        options.blockCompression = kind == ArchiveWriterKind::kRawStream ? ArchiveWriterCompression::kStored
                                                                         : ArchiveWriterCompression::kLzma;
        ArchiveWriter writer(options);
        for (const auto& member : kMembers)
            writer.AddFile(member.first, member.second);
        const std::string path = m_Folder.Path() + "/old.durez";
        ASSERT_TRUE(writer.WriteFile(path));
        // Lives for one round only: the handler is gone before the next round writes a new archive
        // to the same "old.durez".
        ArchiveFileSystem archive(kMemFile, mount.c_str());
        ASSERT_TRUE(archive.MountArchive(path.c_str(), nullptr));
        for (const auto& member : kMembers)
        {
            std::string bytes;
            ASSERT_TRUE(ReadThrough(&archive, mount + "/" + member.first, bytes)) << member.first;
            EXPECT_EQ(bytes, member.second);
        }
    }
}

TEST_F(ArchiveFileSystemTest, PathsAreClaimedByWholeComponents)
{
    const std::string mount = m_Folder.Path() + "/Data";
    ArchiveFileSystem archive(kMemFile, mount.c_str());
    ASSERT_TRUE(archive.MountArchive(WriteArchive("a.durez", kMembers).c_str(), nullptr));
    EXPECT_TRUE(archive.CanHandle((mount + "/X/y").c_str()));
    // The mount point itself is claimed too, not just the paths below it.
    EXPECT_TRUE(archive.CanHandle(mount.c_str()));
    // "/…/DataX/y" is not under "/…/Data", so it is not the member "X/y".
    const std::string beside = mount + "X/y";
    EXPECT_FALSE(archive.CanHandle(("/elsewhere" + beside).c_str()));
    FileEntry entry(beside.c_str(), &archive);
    EXPECT_FALSE(archive.Exists(entry));
    FileEntry inside((mount + "/X/y").c_str(), &archive);
    EXPECT_TRUE(archive.Exists(inside));

    // Absolute paths stay as they are; relative ones are taken from the mount point.
    EXPECT_STREQ(archive.ToAbsolute((mount + "/level0").c_str()).c_str(), (mount + "/level0").c_str());
    EXPECT_STREQ(archive.ToAbsolute("level0").c_str(), (mount + "/level0").c_str());
    const std::string deep = mount + "/sub/deep/b.txt";
    EXPECT_STREQ(archive.GetLastPathComponent(deep.c_str()), "b.txt");
    // A path with no separator is its own last component.
    EXPECT_STREQ(archive.GetLastPathComponent("level0"), "level0");
}

TEST_F(ArchiveFileSystemTest, SeekAndReadRules)
{
    const std::string mount = m_Folder.Path() + "/Data";
    ArchiveFileSystem archive(kMemFile, mount.c_str());
    ASSERT_TRUE(
        archive.MountArchive(WriteArchive("a.durez", {{"hundred", std::string(100, 'h')}}).c_str(), nullptr));
    FileEntry entry((mount + "/hundred").c_str(), &archive);
    ASSERT_TRUE(archive.Open(entry, FileOpenMode::kRead, FileOpenFlags::kNone));
    // Offsets from the end count backwards: 10 from the end of 100 bytes is position 90, and 5
    // more from there is 95.
    EXPECT_TRUE(archive.Seek(entry, 10, FileOrigin::kEnd));
    EXPECT_EQ(archive.Position(entry), 90);
    EXPECT_TRUE(archive.Seek(entry, 5, FileOrigin::kCurrent));
    EXPECT_EQ(archive.Position(entry), 95);
    // A seek has to land on an existing byte, so 100 is refused in a 100-byte file although a read
    // may leave the position there. Both refused seeks leave the position at 95.
    EXPECT_FALSE(archive.Seek(entry, 100, FileOrigin::kBegin));
    EXPECT_FALSE(archive.Seek(entry, -1, FileOrigin::kBegin));
    EXPECT_EQ(archive.Position(entry), 95);
    char buffer[16];
    // Starts at 1 so that the failing read below has to write the zero itself.
    uint64_t got = 1;
    EXPECT_FALSE(archive.ReadAt(entry, 101, 1, buffer, got));
    EXPECT_EQ(got, 0u);
    // Asks for 16 bytes with 5 left: a short read at the end is a success and reports 5. The
    // failed ReadAt before it did not move the position.
    EXPECT_TRUE(archive.Read(entry, sizeof(buffer), buffer, got));
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(archive.Position(entry), 100);
    // Reading exactly at the end succeeds with no bytes, whereas starting at 101, past the end, is
    // an error.
    EXPECT_TRUE(archive.ReadAt(entry, 100, 1, buffer, got));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(archive.Close(entry));
    EXPECT_EQ(entry.fileData, nullptr);
}

TEST_F(ArchiveFileSystemTest, MountingTwiceKeepsOneMount)
{
    const std::string mount = m_Folder.Path() + "/Data";
    ArchiveFileSystem archive(kMemFile, mount.c_str());
    const std::string path = WriteArchive("a.durez", kMembers);
    EXPECT_TRUE(archive.MountArchive(path.c_str(), nullptr));
    EXPECT_FALSE(archive.MountArchive(path.c_str(), nullptr));
    FileInfoList list;
    uint64_t sizeSum = 0;
    ASSERT_TRUE(archive.Enumerate(mount.c_str(), list, true, sizeSum, FileEnumerateFilter::kNone));
    // The refused second mount must leave the listing as it was, with five files and no
    // duplicates.
    EXPECT_EQ(list.size(), kMembers.size());

    // Created after the two mounts, so the count covers the missing file alone.
    LogCapture capture;
    EXPECT_FALSE(archive.MountArchive((m_Folder.Path() + "/missing.durez").c_str(), nullptr));
    EXPECT_EQ(capture.Count("Unable to open archive file"), 1u);
}

TEST_F(ArchiveFileSystemTest, EnumerateListsInKeyOrder)
{
    const std::string mount = m_Folder.Path() + "/Data";
    ArchiveFileSystem archive(kMemFile, mount.c_str());
    ASSERT_TRUE(archive.MountArchive(WriteArchive("a.durez", kMembers).c_str(), nullptr));
    struct Case
    {
        std::string path;
        bool recursive;
        FileEnumerateFilter filter;
        std::vector<std::string> expected;
    };
    const std::string folder = m_Folder.Path();
    // Listed paths hang from the parent of the mount point: level0 mounted under ".../Data"
    // appears as ".../level0", and an empty path gives bare names. Order is by byte value, which
    // puts "X/y" ahead of "globalgamemanagers". Without recursion only files directly at the top
    // appear. With files skipped the list is empty, since folders are not listed as entries, yet
    // the call still succeeds.
    const Case cases[] = {
        {mount, false, FileEnumerateFilter::kNone, {folder + "/globalgamemanagers", folder + "/level0"}},
        {mount + "/",
         true,
         FileEnumerateFilter::kNone,
         {folder + "/X/y", folder + "/globalgamemanagers", folder + "/level0", folder + "/sub/a.txt",
          folder + "/sub/deep/b.txt"}},
        {"", false, FileEnumerateFilter::kNone, {"globalgamemanagers", "level0"}},
        {mount, true, FileEnumerateFilter::kSkipFiles, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        FileInfoList list;
        uint64_t sizeSum = 0;
        ASSERT_TRUE(archive.Enumerate(c.path.c_str(), list, c.recursive, sizeSum, c.filter));
        std::vector<std::string> got;
        for (size_t i = 0; i < list.size(); ++i)
            got.emplace_back(list[i].path);
        EXPECT_EQ(got, c.expected);
    }
    FileInfoList list;
    uint64_t sizeSum = 0;
    // A folder that no member lies under is a failure, unlike the empty but successful listing
    // above.
    EXPECT_FALSE(
        archive.Enumerate((mount + "/nothing").c_str(), list, false, sizeSum, FileEnumerateFilter::kNone));
}

TEST_F(ArchiveFileSystemTest, StoredMembersReportTheirSourceRange)
{
    const std::string mount = m_Folder.Path() + "/Data";
    ArchiveFileSystem archive(kMemFile, mount.c_str());
    // Has to be stored: only then do a member's bytes lie unchanged in the container, where a
    // plain file read can find them.
    const std::string path = WriteArchive("a.durez", kMembers, ArchiveWriterCompression::kStored);
    ASSERT_TRUE(archive.MountArchive(path.c_str(), nullptr));
    FileEntry entry((mount + "/X/y").c_str(), &archive);
    core::string container;
    uint64_t offset = 0;
    uint64_t size = 0;
    ASSERT_TRUE(archive.GetSourceRange(entry, container, offset, size));
    EXPECT_STREQ(container.c_str(), path.c_str());
    ASSERT_EQ(size, 4u);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The offset counts from the start of the container file, not from the start of the archive's
    // data.
    EXPECT_EQ(bytes.substr(static_cast<size_t>(offset), 4), "in X");
}

TEST_F(ArchiveFileSystemTest, PlayerDataArchiveShadowsLooseFiles)
{
    const std::string data = m_Folder.Path();
    const std::string archivePath = data + "/" + kPlayerDataArchiveName;
    // level0 exists both loose and in the archive with different contents, so the bytes read tell
    // which one won; "extra" exists only loose and must still be found through the chain.
    m_Folder.Write("level0", "loose level0");
    m_Folder.Write("extra", "loose only");
    const struct
    {
        ArchiveWriterCompression compression;
        const char* name;
    } kinds[] = {{ArchiveWriterCompression::kStored, "stored"},
                 {ArchiveWriterCompression::kLz4, "lz4"},
                 {ArchiveWriterCompression::kLzma, "lzma"}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        WriteArchive(kPlayerDataArchiveName, kMembers, kind.compression);
        // A new FileSystem for each round, so the handler installed for one compression is not in
        // the chain of the next.
        FileSystem fileSystem;
        {
            // The inner scope limits the capture to the installation; messages from the reads
            // below are not counted.
            LogCapture capture;
            InstallPlayerDataArchive(fileSystem, data.c_str(), archivePath.c_str());
            EXPECT_EQ(capture.Count("Loading player data from"), 1u);
            EXPECT_EQ(capture.Count("Failed to install"), 0u);
        }
        ASSERT_NE(fileSystem.GetArchiveHandler(), nullptr);
        FileSystemHandler* chain = fileSystem.GetDefaultHandler();
        std::string bytes;
        ASSERT_TRUE(ReadThrough(chain, data + "/level0", bytes));
        EXPECT_EQ(bytes, kLevel0);
        ASSERT_TRUE(ReadThrough(chain, data + "/extra", bytes));
        EXPECT_EQ(bytes, "loose only");
        for (const auto& member : kMembers)
        {
            ASSERT_TRUE(ReadThrough(chain, data + "/" + member.first, bytes));
            EXPECT_EQ(bytes, member.second);
        }

        // Writes fall through to the local handler.
        FileEntry created((data + "/written").c_str(), chain);
        FileAccessor writer;
        ASSERT_TRUE(FileAccessorOpen(writer, created, FileOpenMode::kWrite, FileOpenFlags::kNone));
        uint64_t written = 0;
        EXPECT_TRUE(FileAccessorWrite(writer, 3, "new", &written));
        // Closed before the read-back, which opens the same file again through its own accessor.
        FileAccessorClose(writer);
        ASSERT_TRUE(ReadThrough(chain, data + "/written", bytes));
        EXPECT_EQ(bytes, "new");
    }
}

TEST_F(ArchiveFileSystemTest, MissingPlayerDataArchiveInstallsNothing)
{
    FileSystem fileSystem;
    // Taken before the call, so the last check can show that the chain still starts at the very
    // same handler.
    FileSystemHandler* before = fileSystem.GetDefaultHandler();
    LogCapture capture;
    InstallPlayerDataArchive(fileSystem, m_Folder.Path().c_str(),
                             (m_Folder.Path() + "/" + kPlayerDataArchiveName).c_str());
    // A player without this archive is a normal case, so nothing at all may be logged.
    EXPECT_EQ(capture.entries().size(), 0u);
    EXPECT_EQ(fileSystem.GetArchiveHandler(), nullptr);
    EXPECT_EQ(fileSystem.GetDefaultHandler(), before);
}

TEST_F(ArchiveFileSystemTest, BrokenPlayerDataArchiveIsReported)
{
    FileSystem fileSystem;
    const std::string archivePath = m_Folder.Write(kPlayerDataArchiveName, "not an archive");
    LogCapture capture;
    InstallPlayerDataArchive(fileSystem, m_Folder.Path().c_str(), archivePath.c_str());
    // Here the file exists but does not parse. One message comes from the installation and one
    // from the header read, each exactly once.
    EXPECT_EQ(capture.Count("Failed to install Player data archive: "), 1u);
    EXPECT_EQ(capture.Count("Unable to read header from archive file"), 1u);
}
