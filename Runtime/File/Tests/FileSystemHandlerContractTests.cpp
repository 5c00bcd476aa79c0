// One contract, run against every handler that stores files: the local handler over a temporary
// folder and the memory file system.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Tests/TemporaryDirectory.h"

namespace
{

// Handler and storage live in one object, so whoever holds the pointer keeps both alive. The
// virtual destructor is needed because the fixture deletes either kind through this base.
struct HandlerUnderTest
{
    virtual ~HandlerUnderTest() = default;
    virtual FileSystemHandler& Handler() = 0;
    virtual std::string Root() = 0; // a folder that exists, without a trailing "/"
};

// Members are destroyed in reverse order, so the handler goes first and the temporary folder it
// works in goes last; keep temp declared above handler.
struct LocalUnderTest : HandlerUnderTest
{
    FileSystemHandler& Handler() override { return handler; }
    std::string Root() override { return temp.Path(); }
    TemporaryDirectory temp{"contract"};
    LocalFileSystemPosix handler;
};

struct MemoryUnderTest : HandlerUnderTest
{
    FileSystemHandler& Handler() override { return handler; }
    // Entry() adds the slash itself: "mem:" plus "/" plus "file.bin" gives "mem:/file.bin", which
    // lies under the handler's own root "mem:/".
    std::string Root() override { return "mem:"; }
    MemoryFileSystem handler{"mem:/"};
};

using Factory = std::function<std::unique_ptr<HandlerUnderTest>()>;

// The parameter is a factory and not a handler, so each test starts with an empty store of its own
// and nothing left by one test can reach the next.
class HandlerContract : public ::testing::TestWithParam<Factory>
{
protected:
    // The first pair of parentheses fetches the factory, the second runs it.
    void SetUp() override { m_Under = GetParam()(); }
    FileEntry Entry(const std::string& relative)
    {
        // Naming the handler ties the entry to the one under test, whatever the global file system
        // has mounted.
        return FileEntry((m_Under->Root() + "/" + relative).c_str(), &m_Under->Handler());
    }
    FileSystemHandler& H() { return m_Under->Handler(); }
    std::unique_ptr<HandlerUnderTest> m_Under;
};

TEST_P(HandlerContract, WriteReadBackAndDelete)
{
    FileEntry file = Entry("file.bin");
    EXPECT_FALSE(H().Exists(file));
    {
        FileAccessor writer;
        ASSERT_TRUE(FileAccessorOpen(writer, file, FileOpenMode::kWrite, FileOpenFlags::kNone));
        uint64_t written = 0;
        ASSERT_TRUE(FileAccessorWrite(writer, 6, "abcdef", &written));
        EXPECT_EQ(written, 6u);
        EXPECT_EQ(FileAccessorPosition(writer), 6);
        ASSERT_TRUE(FileAccessorClose(writer));
    }
    EXPECT_TRUE(H().Exists(file));
    EXPECT_FALSE(H().IsDirectory(file));
    EXPECT_EQ(H().Size(file), 6u);
    {
        FileAccessor reader;
        ASSERT_TRUE(FileAccessorOpen(reader, file, FileOpenMode::kRead, FileOpenFlags::kNone));
        char buffer[8];
        uint64_t read = 0;
        // Six bytes are stored, so eight bytes wanted from offset 2 give only four. A short read
        // is still a success, and the count tells how much of the buffer is valid.
        ASSERT_TRUE(FileAccessorReadAt(reader, 2, 8, buffer, &read));
        EXPECT_EQ(std::string(buffer, read), "cdef");
        // The explicit seek makes the next read independent of where ReadAt left the position,
        // which this contract does not pin down.
        ASSERT_TRUE(FileAccessorSeek(reader, 1, FileOrigin::kBegin));
        ASSERT_TRUE(FileAccessorRead(reader, 2, buffer, &read));
        EXPECT_EQ(std::string(buffer, read), "bc");
        EXPECT_FALSE(FileAccessorWrite(reader, 1, "x", &read)); // read only
    }
    {
        FileAccessor appender;
        ASSERT_TRUE(FileAccessorOpen(appender, file, FileOpenMode::kAppend, FileOpenFlags::kNone));
        EXPECT_EQ(FileAccessorPosition(appender), 6);
    }
    EXPECT_TRUE(H().Delete(file, false));
    EXPECT_FALSE(H().Exists(file));
    // Deleting what is already gone must report failure, not quiet success.
    EXPECT_FALSE(H().Delete(file, false));
}

TEST_P(HandlerContract, FoldersCreateListAndDeleteRecursively)
{
    FileEntry folder = Entry("folder");
    ASSERT_TRUE(H().CreateDirectory(folder));
    EXPECT_EQ(folder.error, kFileNoError);
    // The same entry is used again on purpose: its error must change from the success above to
    // kFileAlreadyExists.
    EXPECT_FALSE(H().CreateDirectory(folder));
    EXPECT_EQ(folder.error, kFileAlreadyExists);
    EXPECT_TRUE(H().IsDirectory(folder));
    FileEntry child = Entry("folder/child");
    ASSERT_TRUE(H().CreateAsFile(child));
    EXPECT_FALSE(H().CreateAsFile(child));
    FileEntry sub = Entry("folder/sub");
    ASSERT_TRUE(H().CreateDirectory(sub));
    FileEntry deep = Entry("folder/sub/deep");
    ASSERT_TRUE(H().CreateAsFile(deep));

    FileInfoList list;
    uint64_t sum = 0;
    ASSERT_TRUE(
        H().Enumerate((m_Under->Root() + "/folder").c_str(), list, false, sum, FileEnumerateFilter::kNone));
    // Only the direct children count here: "child" and "sub". The recursive call below adds
    // "sub/deep" and so finds three.
    EXPECT_EQ(list.size(), 2u);
    list.Clear();
    ASSERT_TRUE(
        H().Enumerate((m_Under->Root() + "/folder").c_str(), list, true, sum, FileEnumerateFilter::kNone));
    EXPECT_EQ(list.size(), 3u);
    list.Clear();
    ASSERT_TRUE(H().Enumerate((m_Under->Root() + "/folder").c_str(), list, true, sum,
                              FileEnumerateFilter::kSkipFiles));
    // With files skipped only "sub" is left, although the walk still covers the whole tree.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].isDirectory);

    // The refused delete must come first, since it shows that a folder with contents survives a
    // call without the recursive flag.
    EXPECT_FALSE(H().Delete(folder, false));
    EXPECT_TRUE(H().Delete(folder, true));
    EXPECT_FALSE(H().Exists(folder));
    EXPECT_FALSE(H().Exists(deep));
}

TEST_P(HandlerContract, ClosedEntriesRefuseFileOperations)
{
    FileEntry file = Entry("never-opened");
    ASSERT_TRUE(H().CreateAsFile(file));
    char buffer[4];
    // A start value other than zero proves that the refused read resets the count itself.
    uint64_t count = 5;
    EXPECT_FALSE(H().Read(file, 4, buffer, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(H().Write(file, 1, "x", count));
    EXPECT_FALSE(H().Seek(file, 0, FileOrigin::kBegin));
    EXPECT_EQ(H().Position(file), 0);
    EXPECT_TRUE(H().Close(file)); // nothing open: nothing to do
}

// The name generator relies on the order of the factories above: index 0 is the local handler. A
// third factory would also be called "Memory" and clash, so extend the generator along with the
// list.
INSTANTIATE_TEST_SUITE_P(Handlers, HandlerContract,
                         ::testing::Values(Factory([] { return std::make_unique<LocalUnderTest>(); }),
                                           Factory([] { return std::make_unique<MemoryUnderTest>(); })),
                         [](const ::testing::TestParamInfo<Factory>& info)
                         { return info.index == 0 ? std::string("Local") : std::string("Memory"); });

// Lookups on several threads while another mounts and unmounts: every answer is a handler that
// was mounted at some point or the default, never a torn list.
TEST(FileSystemRegistryStress, LookupsDuringMountChanges)
{
    FileSystem fs;
    std::vector<std::unique_ptr<MemoryFileSystem>> handlers;
    for (int i = 0; i < 8; ++i)
        handlers.push_back(std::make_unique<MemoryFileSystem>(("root" + std::to_string(i) + ":/").c_str()));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    // The pointer is only compared and never followed, so the check holds even if
                    // the handler is unmounted right after the lookup.
                    FileSystemHandler* found = fs.FindHandler("root3:/x");
                    if (found != fs.GetDefaultHandler() && found != handlers[3].get())
                        wrong.fetch_add(1);
                }
            });
    for (int round = 0; round < 2000; ++round)
    {
        MemoryFileSystem* h = handlers[static_cast<size_t>(round % 8)].get();
        // The result is ignored because the handler may not be mounted, as in the first eight
        // rounds. Unmounting first lets the mount below be expected to succeed each time. The
        // watched handler 3 is left unmounted after round 3, mounted after rounds 11 and 19, and
        // unmounted again after round 27, so readers meet both states.
        fs.UnmountHandler(h);
        EXPECT_TRUE(fs.MountHandler(h));
        if (round % 3 == 0)
        {
            EXPECT_TRUE(fs.UnmountHandler(h));
        }
    }
    // The readers loop until this flag is set, and they use fs and handlers by reference, so they
    // must be stopped and joined before those go out of scope. The loop above uses EXPECT and not
    // ASSERT, since an early return would destroy threads that are still joinable and end the
    // process.
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
