/*
 * Follows a path from a FileEntry, through the handler that serves it, to the bytes a FileAccessor
 * reads or writes. An entry normalises its path and attaches to a handler, either the one passed
 * in or one the file system picks from its mounts and its default. The chain tests put several
 * handlers behind a single one and check which of them answers. The adapter and memory tests wrap
 * an IFile or a caller's buffer in an entry, so an accessor can use it without a file on disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/MemoryFile.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{

// Gives each test a fresh folder holding one ten-byte file. Its digits equal their offsets, so a
// read shows directly where it began.
class FileEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Temp.Path().empty());
        m_Dir = m_Temp.Path();
        m_File = m_Temp.Write("data.bin", "0123456789");
    }
    TemporaryDirectory m_Temp{"fileentry"};
    std::string m_Dir;
    std::string m_File;
};

// A local handler that claims only paths beginning with its prefix and counts attach/detach.
class PrefixHandler : public LocalFileSystemPosix
{
public:
    explicit PrefixHandler(const char* prefix) : m_Prefix(prefix) {}
    bool CanHandle(const char* path) override
    {
        // A plain text comparison that knows nothing of path components: the prefix "/a" claims
        // "/a/b/c" as well as "/ab". Overlapping prefixes are what make the mount order visible in
        // the registry tests.
        return strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
    }
    void AttachEntry(FileEntry& entry) override
    {
        ++attached;
        LocalFileSystemPosix::AttachEntry(entry);
    }
    // Counts without forwarding to the base class, unlike AttachEntry, which counts and then lets
    // the local handler do its part.
    void DetachEntry(FileEntry&) override { ++detached; }
    int attached = 0;
    int detached = 0;

private:
    std::string m_Prefix;
};

TEST_F(FileEntryTest, PathOverLimitIsRefusedWithLoggedError)
{
    // The last component alone fills the whole capacity, so the path is too long however short the
    // temporary folder's name is.
    std::string longPath = m_Dir + "/" + std::string(kFileEntryPathCapacity, 'x');
    LogCapture capture;
    FileEntry entry(longPath.c_str());
    EXPECT_TRUE(capture.Contains("too long"));
    // A refused path leaves the entry without handlers. The calls below must answer false or zero
    // on such an entry instead of going through a null pointer.
    EXPECT_EQ(entry.handler, nullptr);
    EXPECT_EQ(entry.fileHandler, nullptr);
    EXPECT_FALSE(entry.Exists());
    EXPECT_EQ(entry.Size(), 0u);
    EXPECT_FALSE(entry.CreateDirectory());
    FileAccessor accessor;
    EXPECT_FALSE(FileAccessorOpen(accessor, entry, FileOpenMode::kRead, FileOpenFlags::kNone));

    // The longest path that fits is still served.
    std::string fits = m_Dir + "/" + std::string(kFileEntryPathCapacity - 2 - m_Dir.size(), 'y');
    // The capacity includes the terminating null. With a capacity of 100 and a folder name of 20
    // characters, the sum is 20 + 1 + 78 = 99, the longest text that fits.
    ASSERT_EQ(fits.size(), kFileEntryPathCapacity - 1);
    EXPECT_NE(FileEntry(fits.c_str()).handler, nullptr);
}

TEST_F(FileEntryTest, BackslashesBecomeSlashes)
{
    std::string windowsStyle = m_Dir + "\\data.bin";
    FileEntry entry(windowsStyle.c_str());
    EXPECT_STREQ(entry.path, m_File.c_str());
    EXPECT_EQ(entry.Size(), 10u);
}

TEST_F(FileEntryTest, RelativePathsUseCurrentDirectory)
{
    FileSystem& fs = GetFileSystem();
    ASSERT_TRUE(fs.SetCurrentDirectory(m_Dir.c_str()));
    FileEntry entry("data.bin");
    // The entry took its absolute path when it was constructed, so resetting the directory does
    // not change it. The reset is needed because GetFileSystem is shared, and later tests would
    // otherwise resolve relative paths against this folder.
    fs.SetCurrentDirectory("");
    EXPECT_STREQ(entry.path, m_File.c_str());
    EXPECT_EQ(entry.Size(), 10u);
}

TEST_F(FileEntryTest, CreationReportsAlreadyExists)
{
    FileEntry dir(m_Dir.c_str());
    EXPECT_FALSE(dir.CreateDirectory());
    // The return value alone cannot tell "already there" from other failures; callers have to look
    // at the entry's error for that.
    EXPECT_EQ(dir.error, kFileAlreadyExists);
    FileEntry file(m_File.c_str());
    EXPECT_FALSE(file.CreateAsFile());
    EXPECT_EQ(file.error, kFileAlreadyExists);
}

TEST(FileSystemError, SystemErrorsMapOneWay)
{
    struct Case
    {
        int errorNumber;
        FileSystemError expected;
    };
    // EPERM and EACCES both become access denied, so the original number cannot be recovered from
    // the result. Numbers without a mapping of their own, such as ENOSPC, fall into the unknown
    // error.
    const Case cases[] = {{0, kFileNoError},        {EPERM, kFileAccessDenied},   {EACCES, kFileAccessDenied},
                          {ENOENT, kFileNotFound},  {EEXIST, kFileAlreadyExists}, {EXDEV, kFileCrossDevice},
                          {EIO, kFileUnknownError}, {ENOSPC, kFileUnknownError}};
    for (const Case& c : cases)
        EXPECT_EQ(FileSystemErrorFromSystemError(c.errorNumber), c.expected) << c.errorNumber;
}

TEST_F(FileEntryTest, CopyNeverCarriesTheOpenFileAndReattaches)
{
    PrefixHandler handler(m_Dir.c_str());
    FileEntry entry(m_File.c_str(), &handler);
    // Constructing an entry with an explicit handler attaches it once, without any lookup in the
    // file system. The counts below build on this one.
    EXPECT_EQ(handler.attached, 1);
    ASSERT_TRUE(handler.Open(entry, FileOpenMode::kRead, FileOpenFlags::kNone));
    // An error is planted in the source so that the copy can be seen to start with a clean one.
    entry.error = kFileUnknownError;
    {
        FileEntry copy(entry);
        EXPECT_EQ(handler.attached, 2);
        EXPECT_EQ(copy.fileData, nullptr);
        EXPECT_EQ(copy.error, kFileNoError);
        EXPECT_STREQ(copy.path, entry.path);
        // A default-constructed entry has no handler, so the first assignment only attaches and
        // the detach count stays at zero.
        FileEntry assigned;
        assigned = entry;
        EXPECT_EQ(handler.attached, 3);
        EXPECT_EQ(assigned.fileData, nullptr);
        const FileEntry& self = assigned; // an alias, so the self-assignment is not flagged
        assigned = self;                  // self-assignment does nothing
        EXPECT_EQ(handler.attached, 3);
        assigned = copy; // detaches from the old handler first
        EXPECT_EQ(handler.detached, 1);
    }
    // One detach came from the assignment and two from copy and assigned being destroyed at the
    // end of the block. The original entry is still attached and still owns its open file, which
    // is why the Close below succeeds.
    EXPECT_EQ(handler.detached, 3);
    EXPECT_TRUE(handler.Close(entry));
}

// ---- the registry ----

TEST(FileSystemRegistry, LookupTable)
{
    FileSystem fs;
    PrefixHandler a("/a");
    PrefixHandler ab("/a/b");
    // Nothing mounted: the default handler, which is the local one.
    EXPECT_EQ(fs.FindHandler("/a/b/c"), fs.GetDefaultHandler());
    EXPECT_EQ(fs.GetDefaultHandler(), static_cast<FileSystemHandler*>(&fs.GetLocalHandler()));
    // A null handler and a handler that is already mounted are both refused by the return value,
    // and neither changes the lookup.
    EXPECT_FALSE(fs.MountHandler(nullptr));
    ASSERT_TRUE(fs.MountHandler(&a));
    EXPECT_FALSE(fs.MountHandler(&a)); // a second mount
    ASSERT_TRUE(fs.MountHandler(&ab));
    struct Case
    {
        const char* path;
        FileSystemHandler* expected;
    };
    // "/a/b/c" matches both prefixes and goes to ab because it was mounted later, not because its
    // prefix is longer. Paths nobody claims, including "mem:/x", fall back to the default handler.
    const Case cases[] = {
        {"/a/b/c", &ab}, {"/a/x", &a}, {"/z", fs.GetDefaultHandler()}, {"mem:/x", fs.GetDefaultHandler()}};
    for (const Case& c : cases)
        EXPECT_EQ(fs.FindHandler(c.path), c.expected) << c.path;
    // The latest mount wins.
    ASSERT_TRUE(fs.UnmountHandler(&a));
    // Mounting again puts a at the front, so it now takes "/a/b/c" from ab although its prefix is
    // shorter.
    ASSERT_TRUE(fs.MountHandler(&a));
    EXPECT_EQ(fs.FindHandler("/a/b/c"), &a);
    EXPECT_TRUE(fs.UnmountHandler(&a));
    EXPECT_FALSE(fs.UnmountHandler(&a));
    EXPECT_EQ(fs.FindHandler("/a/x"), fs.GetDefaultHandler());
    EXPECT_EQ(fs.MountedCount(), 1u);
}

TEST(FileSystemRegistry, ManyMountsKeepOrder)
{
    FileSystem fs;
    std::vector<std::unique_ptr<PrefixHandler>> handlers;
    for (int i = 0; i < 40; ++i)
    {
        // The file system keeps the raw pointer it is given. Each handler is allocated on its own
        // so that its address holds while the vector grows.
        handlers.push_back(std::make_unique<PrefixHandler>("/same"));
        ASSERT_TRUE(fs.MountHandler(handlers.back().get()));
    }
    EXPECT_EQ(fs.FindHandler("/same/x"), handlers.back().get());
    // Taking out the newest mount makes number 38 the next to be asked. Taking out number 10 from
    // the middle must leave the order of the others alone, and 40 - 2 = 38 mounts remain.
    ASSERT_TRUE(fs.UnmountHandler(handlers[39].get()));
    ASSERT_TRUE(fs.UnmountHandler(handlers[10].get()));
    EXPECT_EQ(fs.FindHandler("/same/x"), handlers[38].get());
    EXPECT_EQ(fs.MountedCount(), 38u);
}

TEST(FileSystemRegistry, MemoryHandlerIsOwnedButNeverMounted)
{
    FileSystem fs;
    MemoryFileSystem& memory = fs.GetMemoryHandler();
    EXPECT_STREQ(memory.GetName(), "Memory");
    EXPECT_NE(fs.FindHandler("mem:/file"), static_cast<FileSystemHandler*>(&memory));
    // Lookup by path does not find the memory handler, so it has to be passed to the entry
    // explicitly.
    FileEntry entry("mem:/file", &memory);
    EXPECT_EQ(entry.handler, &memory);
    EXPECT_TRUE(entry.CreateAsFile());
    EXPECT_TRUE(entry.Exists());
}

TEST_F(FileEntryTest, ArchiveInstallBuildsAChainThatIsFreed)
{
    // Runs under LeakSanitizer: the chain and the installed handler are freed with the registry.
    auto* fs = NEW_WITH_LABEL(FileSystem, kMemFile)();
    auto* archive = NEW_WITH_LABEL(PrefixHandler, kMemFile)(m_Dir.c_str());
    // A successful install hands the archive handler over to the file system, so the test must not
    // delete it.
    ASSERT_TRUE(fs->InstallArchiveHandler(archive));
    // Installing replaces the default handler with a chain. A path that no mount claims, such as
    // "/anything", now reaches the chain instead of the local handler directly.
    FileSystemHandler* chain = fs->GetDefaultHandler();
    EXPECT_STREQ(chain->GetName(), "Chain");
    EXPECT_EQ(fs->GetArchiveHandler(), archive);
    EXPECT_EQ(fs->FindHandler("/anything"), chain);
    auto* second = NEW_WITH_LABEL(PrefixHandler, kMemFile)("/x");
    LogCapture capture;
    EXPECT_FALSE(fs->InstallArchiveHandler(second));
    EXPECT_TRUE(capture.Contains("already installed"));
    // The refused handler was not taken over and still belongs to the caller.
    DeleteWithLabel(second, kMemFile);
    DeleteWithLabel(fs, kMemFile);
}

TEST(FileSystemRegistry, ToAbsoluteAsksMountedHandlersFirst)
{
    FileSystem fs;
    MemoryFileSystem memory("mem:/");
    ASSERT_TRUE(fs.MountHandler(&memory));
    EXPECT_STREQ(fs.ToAbsolute("mem:/x").c_str(), "mem:/x"); // absolute to the memory handler
    EXPECT_TRUE(fs.IsAbsolute("mem:/x"));
    EXPECT_TRUE(fs.IsAbsolute("/x"));
    EXPECT_FALSE(fs.IsAbsolute("x"));
    ASSERT_TRUE(fs.SetCurrentDirectory("/var"));
    // The current directory and the relative path are joined with a slash, since "/var" has none
    // at its end.
    EXPECT_STREQ(fs.ToAbsolute("data/x").c_str(), "/var/data/x");
    EXPECT_STREQ(fs.GetCurrentDirectory().c_str(), "/var");
    ASSERT_TRUE(fs.SetCurrentDirectory(""));
    LogCapture capture;
    // A refused directory leaves the previous one in place, here the empty one set just before.
    EXPECT_FALSE(fs.SetCurrentDirectory(std::string(kFileEntryPathCapacity, 'c').c_str()));
    EXPECT_TRUE(capture.Contains("too long"));
    EXPECT_STREQ(fs.GetCurrentDirectory().c_str(), "");
}

// ---- the chain ----

class HandlerChainTest : public FileEntryTest
{
protected:
    // The chain holds pointers to these handlers without owning them. Members are destroyed in
    // reverse order, so declaring the handlers before the chain keeps them alive until it is gone.
    MemoryFileSystem m_Memory{"mem:/"};
    LocalFileSystemPosix m_Local;
    HandlerChain m_Chain;
};

TEST_F(HandlerChainTest, AsksTheLastAddedFirst)
{
    ASSERT_TRUE(m_Chain.Add(&m_Local));
    ASSERT_TRUE(m_Chain.Add(&m_Memory));
    EXPECT_FALSE(m_Chain.Add(nullptr));
    EXPECT_STREQ(m_Chain.GetName(), "Chain");
    FileEntry memFile("mem:/a.txt", &m_Memory);
    ASSERT_TRUE(memFile.CreateAsFile());

    // Before an open, both handler pointers name the chain. Opening changes fileHandler alone, so
    // questions about the path still go through the chain while reads and writes go straight to
    // the handler that opened the file.
    FileEntry viaChain("mem:/a.txt", &m_Chain);
    EXPECT_EQ(viaChain.handler, &m_Chain);
    EXPECT_EQ(viaChain.fileHandler, &m_Chain);
    EXPECT_TRUE(m_Chain.Exists(viaChain));
    EXPECT_FALSE(m_Chain.IsDirectory(viaChain));
    // Open goes to the first handler that opens it, which then serves the file.
    ASSERT_TRUE(m_Chain.Open(viaChain, FileOpenMode::kWrite, FileOpenFlags::kNone));
    EXPECT_EQ(viaChain.fileHandler, &m_Memory);
    uint64_t written = 0;
    // The write must go through fileHandler; calling the chain's own file operations would fail,
    // as the Read further down shows.
    EXPECT_TRUE(viaChain.fileHandler->Write(viaChain, 3, "abc", written));
    EXPECT_TRUE(viaChain.fileHandler->Close(viaChain));
    EXPECT_EQ(m_Chain.Size(viaChain), 3u);

    // A local file through the same chain: the memory handler says it does not exist.
    FileEntry local(m_File.c_str(), &m_Chain);
    EXPECT_EQ(m_Chain.Size(local), 10u);
    EXPECT_GT(m_Chain.GetLastModified(local), kFileTimeUnixEpochTicks);
    // The chain's own file operations refuse: an attached entry is served by its handler.
    uint64_t read = 1;
    char buffer[4];
    EXPECT_FALSE(m_Chain.Read(local, 4, buffer, read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(m_Chain.Close(local));
    EXPECT_EQ(m_Chain.Position(local), 0);
}

TEST_F(HandlerChainTest, SizeOfAPathNoHandlerHasIsZero)
{
    m_Chain.Add(&m_Local);
    m_Chain.Add(&m_Memory);
    FileEntry missing((m_Dir + "/none").c_str(), &m_Chain);
    // Zero serves both for a missing file and for an empty one, so a caller that needs the
    // difference has to ask Exists.
    EXPECT_EQ(m_Chain.Size(missing), 0u);
    EXPECT_FALSE(m_Chain.Exists(missing));
    EXPECT_EQ(m_Chain.GetLastModified(missing), 0u);
    EXPECT_FALSE(m_Chain.IsDirectory(missing));
}

TEST_F(HandlerChainTest, EnumerateAsksEveryHandler)
{
    MemoryFileSystem other("mem:/");
    m_Chain.Add(&m_Memory);
    m_Chain.Add(&other);
    FileEntry inFirst("mem:/one", &m_Memory);
    ASSERT_TRUE(inFirst.CreateAsFile());
    FileEntry inSecond("mem:/two", &other);
    ASSERT_TRUE(inSecond.CreateAsFile());
    FileInfoList list;
    uint64_t sizeSum = 0;
    // The results of both handlers are gathered into one list. They follow the asking order, so
    // the file of the handler added last comes first.
    EXPECT_TRUE(m_Chain.Enumerate("mem:/", list, false, sizeSum, FileEnumerateFilter::kNone));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].path, "mem:/two");
    EXPECT_STREQ(list[1].path, "mem:/one");

    // Only one handler finds the folder: still true, with its results.
    FileEntry folder("mem:/sub", &m_Memory);
    ASSERT_TRUE(folder.CreateDirectory());
    FileEntry child("mem:/sub/c", &m_Memory);
    ASSERT_TRUE(child.CreateAsFile());
    list.Clear();
    // The list is cleared by the caller before each call here, because Enumerate appends the
    // results of several handlers to it. One handler that finds the folder is enough for success;
    // the last call fails because none does.
    EXPECT_TRUE(m_Chain.Enumerate("mem:/sub", list, false, sizeSum, FileEnumerateFilter::kNone));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].path, "mem:/sub/c");
    list.Clear();
    EXPECT_FALSE(m_Chain.Enumerate("mem:/nothing", list, false, sizeSum, FileEnumerateFilter::kNone));
}

TEST_F(HandlerChainTest, ToAbsoluteTakesTheFirstChangedResult)
{
    m_Chain.Add(&m_Local);
    m_Chain.Add(&m_Memory);
    // The memory handler joins its root; the local one keeps absolute paths.
    EXPECT_STREQ(m_Chain.ToAbsolute("x").c_str(), "mem:/x");
    HandlerChain localOnly;
    localOnly.Add(&m_Local);
    // No handler changes an absolute local path, and the chain then returns it as it was given.
    EXPECT_STREQ(localOnly.ToAbsolute("/abs").c_str(), "/abs");
    EXPECT_STREQ(m_Chain.GetLastPathComponent("a/b/c"), "c");
    EXPECT_FALSE(m_Chain.Touch(*std::make_unique<FileEntry>().get()));
}

TEST(FileInfoList, RecordsNeverMove)
{
    FileInfoList list;
    // Keeps the address of the first record across 99 further appends. Storage that moved its
    // records when growing would leave this pointer dangling and fail the comparison below.
    FileInfo* first = &list.Append("/first", 5, true, false, false);
    for (int i = 1; i < 100; ++i)
        list.Append(("/item" + std::to_string(i)).c_str(), static_cast<FileTime>(i), false, false,
                    i % 2 == 0);
    EXPECT_EQ(&list[0], first);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_STREQ(list[0].path, "/first");
    EXPECT_TRUE(list[0].isDirectory);
    EXPECT_STREQ(list[99].path, "/item99");
    EXPECT_EQ(list[64].lastModified, 64u);
    const std::string tooLong(2000, 'p');
    // The list cuts an overlong path to the capacity less one for the terminating null, whereas a
    // FileEntry refuses such a path outright.
    EXPECT_EQ(strlen(list.Append(tooLong.c_str(), 0, false, false, false).path), kFileEntryPathCapacity - 1);
    list.Clear();
    EXPECT_TRUE(list.empty());
}

TEST(FileSystemHandlerBase, DefaultsRefuseAndSetNotSupported)
{
    MemoryFileSystem memory("mem:/");
    FileEntry entry("mem:/x", &memory);
    FileSystemHandler& base = memory;
    EXPECT_FALSE(base.IsReadOnly(entry));
    EXPECT_EQ(entry.error, kFileNotSupported);
    // Reset between calls, so that each check sees the error set by its own call and not one left
    // by the call before.
    entry.error = kFileNoError;
    EXPECT_FALSE(base.SetReadOnly(entry, true));
    EXPECT_EQ(entry.error, kFileNotSupported);
    entry.error = kFileNoError;
    EXPECT_FALSE(base.ExtendedOperation(entry));
    EXPECT_EQ(entry.error, kFileNotSupported);
    EXPECT_FALSE(base.GetContentHash(entry).IsValid());
    EXPECT_TRUE(base.ToLocalPath("mem:/x").empty());
}

// ---- the accessor ----

TEST_F(FileEntryTest, AccessorReadsSequentiallyAndAtPositions)
{
    FileAccessor accessor;
    ASSERT_TRUE(
        FileAccessorOpen(accessor, FileEntry(m_File.c_str()), FileOpenMode::kRead, FileOpenFlags::kNone));
    char buffer[16] = {};
    uint64_t read = 0;
    ASSERT_TRUE(FileAccessorRead(accessor, 4, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "0123");
    // Six bytes are left after the first four. A read that asks for more than remains still
    // succeeds and reports the shorter count.
    ASSERT_TRUE(FileAccessorRead(accessor, 16, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "456789");
    EXPECT_EQ(FileAccessorSize(accessor), 10u);

    uint64_t at = 0;
    // From position 7 of a ten-byte file three bytes are left, so "789" comes back although 16
    // were asked for.
    ASSERT_TRUE(FileAccessorReadAt(accessor, 7, 16, buffer, &at));
    EXPECT_EQ(std::string(buffer, at), "789");
    EXPECT_EQ(FileAccessorPosition(accessor), 10);
    // At and past the end nothing is read, and the read reports it.
    for (uint64_t position : {uint64_t{10}, uint64_t{1000}, UINT64_MAX})
    {
        // UINT64_MAX is in the list because position plus size would wrap: adding 4 gives 3, which
        // looks like a place inside the file. The bounds check must not be fooled by that sum.
        at = 99;
        EXPECT_FALSE(FileAccessorReadAt(accessor, position, 4, buffer, &at)) << position;
        EXPECT_EQ(at, 0u) << position;
    }
    EXPECT_TRUE(FileAccessorClose(accessor));
    EXPECT_TRUE(FileAccessorClose(accessor)); // a second close does nothing
    EXPECT_FALSE(FileAccessorRead(accessor, 4, buffer, &read));
}

TEST_F(FileEntryTest, AccessorRefusesDirectoriesAndMissingFiles)
{
    FileAccessor accessor;
    // The folder exists, so this refusal is about it being a directory and not about a missing
    // path.
    EXPECT_FALSE(
        FileAccessorOpen(accessor, FileEntry(m_Dir.c_str()), FileOpenMode::kRead, FileOpenFlags::kNone));
    EXPECT_FALSE(FileAccessorOpen(accessor, FileEntry((m_Dir + "/none").c_str()), FileOpenMode::kRead,
                                  FileOpenFlags::kNone));
    EXPECT_EQ(accessor.GetEntry().error, kFileNotFound);
    // The open was attempted, so the accessor counts as open, but no file is.
    EXPECT_TRUE(accessor.IsOpen());
    EXPECT_FALSE(accessor.IsFileOpen());
}

TEST(FileAccessor, NeverOpenedClosesWithoutCallingAnything)
{
    FileAccessor accessor;
    EXPECT_FALSE(accessor.IsOpen());
    // Closing an accessor that was never opened counts as success, so cleanup code need not check
    // first.
    EXPECT_TRUE(FileAccessorClose(accessor));
    char byte;
    uint64_t read = 7;
    EXPECT_FALSE(FileAccessorRead(accessor, 1, &byte, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(FileAccessorSize(accessor), 0u);
}

TEST_F(FileEntryTest, AccessorWritesThroughPath)
{
    const std::string path = m_Dir + "/written.bin";
    {
        FileAccessor accessor;
        ASSERT_TRUE(FileAccessorOpenPath(accessor, path.c_str(), FileOpenMode::kWrite, FileOpenFlags::kNone));
        uint64_t written = 0;
        ASSERT_TRUE(FileAccessorWrite(accessor, 5, "hello", &written));
        EXPECT_EQ(written, 5u);
        // Overwrites offsets 1 and 2, turning "hello" into "hELlo" without changing its length.
        ASSERT_TRUE(FileAccessorWriteAt(accessor, 1, 2, "EL", &written));
        // Seeking to the end makes the position check independent of where the positioned write
        // left it.
        EXPECT_TRUE(FileAccessorSeek(accessor, 0, FileOrigin::kEnd));
        EXPECT_EQ(FileAccessorPosition(accessor), 5);
    } // destroyed open: the destructor closes
    // The file is read back with plain stdio only after the block above has ended, since the
    // accessor's destructor is what closes it.
    std::string contents(5, '\0');
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fread(contents.data(), 1, 5, f), 5u);
    fclose(f);
    EXPECT_EQ(contents, "hELlo");
}

// A file that records what reaches it.
class RecordingFile : public IFile
{
public:
    // The destruction counter lives outside the object, so a test can still read it after the file
    // is gone.
    explicit RecordingFile(bool open, int* destroyed = nullptr) : m_Open(open), m_Destroyed(destroyed) {}
    ~RecordingFile() override
    {
        if (m_Destroyed != nullptr)
            ++*m_Destroyed;
    }
    bool IsOpen() override { return m_Open; }
    bool Close() override
    {
        ++closes;
        return true;
    }
    bool ReadAt(uint64_t, uint64_t, void*, uint64_t&) override { return false; }
    bool Read(uint64_t, void*, uint64_t&) override { return false; }
    // Claims the full size as written and stores nothing but the position, which is enough to show
    // that the adapter passes it through.
    bool WriteAt(uint64_t position, uint64_t size, const void*, uint64_t& outWritten) override
    {
        lastWritePosition = position;
        outWritten = size;
        return true;
    }
    bool Write(uint64_t, const void*, uint64_t&) override { return false; }
    bool Seek(int64_t, FileOrigin) override { return false; }
    int64_t Position() override { return 0; }
    bool SetLength(uint64_t) override { return false; }
    // An arbitrary fixed size: when the accessor reports 42, the answer must have come from this
    // object.
    uint64_t Size() override { return 42; }
    bool IsInMemory() override { return true; }
    int closes = 0;
    uint64_t lastWritePosition = 0;

private:
    bool m_Open;
    int* m_Destroyed;
};

TEST(FileAdapter, ServesOneOpenCloseCycle)
{
    int destroyed = 0;
    auto* owned = NEW_WITH_LABEL(RecordingFile, kMemFile)(true, &destroyed);
    FileEntry entry;
    CreateFileAdapterEntry(entry, kMemFile, owned, true);
    // An adapter entry has no path and no path handler; fileHandler alone carries the adapter.
    // Questions about a path have nobody to answer them.
    EXPECT_EQ(entry.handler, nullptr);
    EXPECT_NE(entry.fileHandler, nullptr);
    EXPECT_STREQ(entry.path, "");
    {
        FileAccessor accessor;
        ASSERT_TRUE(FileAccessorOpen(accessor, entry, FileOpenMode::kRead, FileOpenFlags::kNone));
        EXPECT_EQ(accessor.GetEntry().fileData, owned);
        uint64_t written = 0;
        EXPECT_TRUE(FileAccessorWriteAt(accessor, 77, 3, "abc", &written));
        // The file may be inspected only before the Close below, which destroys it because the
        // entry was created with ownership.
        EXPECT_EQ(owned->lastWritePosition, 77u);
        EXPECT_EQ(FileAccessorSize(accessor), 42u);
        EXPECT_TRUE(FileAccessorClose(accessor));
        EXPECT_EQ(destroyed, 1); // owned: destroyed on close
        // The handler pointer is cleared together with the adapter, so the accessor's destructor
        // finds nothing left to close and the count stays at one after the block.
        EXPECT_EQ(accessor.GetEntry().fileHandler, nullptr);
    }
    EXPECT_EQ(destroyed, 1);

    RecordingFile kept(true);
    FileEntry keptEntry;
    CreateFileAdapterEntry(keptEntry, kMemFile, &kept, false);
    {
        FileAccessor accessor;
        ASSERT_TRUE(FileAccessorOpen(accessor, keptEntry, FileOpenMode::kRead, FileOpenFlags::kNone));
    } // destroying the open accessor closes the adapter; the file survives
    // Without ownership the adapter neither destroys the file nor calls its Close; both stay with
    // the caller.
    EXPECT_EQ(kept.closes, 0);
}

TEST(FileAdapter, FileThatIsNotOpenRefusesToOpen)
{
    RecordingFile closed(false);
    FileEntry entry;
    CreateFileAdapterEntry(entry, kMemFile, &closed, false);
    FileAccessor accessor;
    // The adapter does not open the file itself. It asks IsOpen and refuses when the answer is
    // false, leaving fileData null.
    EXPECT_FALSE(FileAccessorOpen(accessor, entry, FileOpenMode::kRead, FileOpenFlags::kNone));
    EXPECT_EQ(accessor.GetEntry().fileData, nullptr);
    // The accessor's destructor closes, which frees the adapter (LeakSanitizer checks).
}

TEST(MemoryFileEntry, ReadsACallersBufferThroughAnAccessor)
{
    char bytes[] = "in memory";
    FileEntry entry;
    // The size of 9 leaves out the array's terminating null. The last argument is false because
    // the buffer is on the stack and must not be freed by the file.
    CreateMemoryFileEntry(entry, kMemFile, FileOpenMode::kRead, bytes, 9, false);
    FileAccessor accessor;
    ASSERT_TRUE(FileAccessorOpen(accessor, entry, FileOpenMode::kRead, FileOpenFlags::kNone));
    char out[16] = {};
    uint64_t read = 0;
    // Offset 3 skips "in" and the space, which leaves 9 - 3 = 6 bytes, fewer than the 16
    // requested.
    ASSERT_TRUE(FileAccessorReadAt(accessor, 3, 16, out, &read));
    EXPECT_EQ(std::string(out, read), "memory");
    EXPECT_TRUE(FileAccessorClose(accessor));
}

} // namespace
