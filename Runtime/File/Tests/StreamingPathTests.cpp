// Where a resource range named by data resolves (only inside the data folder or a mounted archive)
// and reading it (only a range that lies inside the file).

#include "Runtime/File/StreamingPath.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/File/FileSystem.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// The file system lives for the test: made first, released last, so the File label balances.
struct FileSystemForTest
{
    FileSystemForTest() { CreateFileSystem(); }
    ~FileSystemForTest() { DestroyFileSystem(); }
    FileSystemForTest(const FileSystemForTest&) = delete;
    FileSystemForTest& operator=(const FileSystemForTest&) = delete;
};

// Sets the folder for the test and puts the default back after it.
struct StreamingFolderForTest
{
    // The setter's result is dropped here, so a folder it refuses would leave the earlier one in
    // force.
    explicit StreamingFolderForTest(const char* folder) { SetStreamingDataFolder(folder); }
    // Null restores the default whatever was set last, including a folder the test body set itself
    // after this guard was made.
    ~StreamingFolderForTest() { SetStreamingDataFolder(nullptr); }
    StreamingFolderForTest(const StreamingFolderForTest&) = delete;
    StreamingFolderForTest& operator=(const StreamingFolderForTest&) = delete;
};

struct PathCase
{
    const char* stored;
    const char* resolved; // null: refused
};

// Accepted rows expect "." and ".." to survive in the result: the path is joined, not normalised.
// What decides is how far it climbs: "sub/../level0.resS" goes down one and up one and stays
// inside, while "sub/../../secret.resS" ends one level above the folder. Backslashes count as
// separators, and an archive path may not climb above its own root either.
const PathCase kPathCases[] = {
    {"resources.assets.resS", "/game/Data/resources.assets.resS"},
    {"sub/level0.resS", "/game/Data/sub/level0.resS"},
    {"sub/../level0.resS", "/game/Data/sub/../level0.resS"},
    {"./level0.resS", "/game/Data/./level0.resS"},
    {"archive:/CAB-1/CAB-1.resS", "archive:/CAB-1/CAB-1.resS"},
    {"", nullptr},
    {"/etc/passwd", nullptr},
    {"\\etc\\passwd", nullptr},
    {"../secret.resS", nullptr},
    {"sub/../../secret.resS", nullptr},
    {"sub\\..\\..\\secret.resS", nullptr},
    {"C:/secret.resS", nullptr},
    {"file:secret.resS", nullptr},
    {"archive:/../outside.resS", nullptr},
    {"archive:/CAB-1/../../outside.resS", nullptr},
};

TEST(StreamingPath, ResolvesOnlyInsideTheDataFolderOrAnArchive)
{
    StreamingFolderForTest folder("/game/Data");
    for (const PathCase& entry : kPathCases)
    {
        core::string resolved;
        const bool accepted = ResolveStreamingPath(core::string(entry.stored), resolved);
        EXPECT_EQ(accepted, entry.resolved != nullptr) << entry.stored;
        // A row that expects a refusal has no text to compare; a wrong acceptance is already
        // reported above.
        if (accepted && entry.resolved != nullptr)
        {
            EXPECT_STREQ(resolved.c_str(), entry.resolved) << entry.stored;
        }
    }
}

TEST(StreamingPath, APathWithAnEmbeddedNulIsRefused)
{
    StreamingFolderForTest folder("/game/Data");
    // The length is passed explicitly so the string keeps all five bytes. Built from a plain C
    // string it would end at "a", an ordinary relative name.
    const char bytes[] = {'a', '\0', '/', '.', '.'};
    core::string resolved;
    EXPECT_FALSE(ResolveStreamingPath(core::string(bytes, sizeof(bytes)), resolved));
}

TEST(StreamingPath, WithoutAFolderRelativePathsResolveUnderData)
{
    StreamingFolderForTest folder(nullptr);
    // The getter reports the unset folder as empty; the "Data" prefix appears only when a path is
    // resolved.
    EXPECT_STREQ(GetStreamingDataFolder().c_str(), "");
    core::string resolved;
    ASSERT_TRUE(ResolveStreamingPath(core::string("level0.resS"), resolved));
    EXPECT_STREQ(resolved.c_str(), "Data/level0.resS");
}

TEST(StreamingPath, AFolderTooLongForTheBufferIsRefusedAndTheOldOneKept)
{
    StreamingFolderForTest folder("/game/Data");
    // The capacity includes the terminator, so a name of exactly that many characters is one too
    // long and capacity - 1 is the longest accepted.
    const std::string tooLong(kStreamingDataFolderCapacity, 'a');
    EXPECT_FALSE(SetStreamingDataFolder(tooLong.c_str()));
    EXPECT_STREQ(GetStreamingDataFolder().c_str(), "/game/Data");
    const std::string longest(kStreamingDataFolderCapacity - 1, 'a');
    EXPECT_TRUE(SetStreamingDataFolder(longest.c_str()));
    // Comparing the sizes shows that the longest folder was stored whole and not cut.
    EXPECT_EQ(GetStreamingDataFolder().size(), longest.size());
}

struct RangeCase
{
    uint64_t offset;
    uint64_t size;
    bool read;
};

// The file holds ten bytes. An empty range may start at its end (10) but not beyond it (11). In
// the last two rows offset + size wraps to 0, so a test on the plain sum would let them through.
const RangeCase kRangeCases[] = {
    {0, 10, true},
    {3, 4, true},
    {10, 0, true},
    {9, 1, true},
    {9, 2, false},
    {11, 0, false},
    {0, 11, false},
    {uint64_t(1) << 62, 1, false},
    {1, ~uint64_t(0), false},
    {~uint64_t(0), 1, false},
};

TEST(StreamingPath, ReadsOnlyARangeInsideTheFile)
{
    FileSystemForTest fileSystem;
    TemporaryDirectory folder("streaming-path");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Write("data.resS", "0123456789");
    for (const RangeCase& entry : kRangeCases)
    {
        dynamic_array<uint8_t> out(kMemTempAlloc);
        EXPECT_EQ(ReadStreamedResource(core::string(path.c_str()), entry.offset, entry.size, out), entry.read)
            << entry.offset << " + " << entry.size;
        if (entry.read)
        {
            // This has to stop the test on a mismatch, because the text below is built from out's
            // own size. For {3, 4} the expected text is "3456".
            ASSERT_EQ(out.size(), size_t(entry.size));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.size()),
                      std::string("0123456789").substr(size_t(entry.offset), size_t(entry.size)));
        }
    }
    dynamic_array<uint8_t> out(kMemTempAlloc);
    // The range 0 + 1 would fit the file above, so the refusal comes from the missing file.
    EXPECT_FALSE(ReadStreamedResource(core::string((folder.Path() + "/missing.resS").c_str()), 0, 1, out));
}
} // namespace
