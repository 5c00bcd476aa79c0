// ResourceImage: a whole file in memory, 16-byte aligned; a file that cannot be read is logged and leaves
// the image not loaded and empty.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/File/FileSystem.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// The file system lives for the test: made first, released last, so the File label balances.
struct FileSystemForTest
{
    FileSystemForTest() { CreateFileSystem(); }
    ~FileSystemForTest() { DestroyFileSystem(); }
    // Copying is deleted because the destructor tears down the one global file system: a copy
    // going out of scope would destroy it a second time.
    FileSystemForTest(const FileSystemForTest&) = delete;
    FileSystemForTest& operator=(const FileSystemForTest&) = delete;
};

const char kIncomplete[] = "Resource image couldn't be loaded completely";

TEST(ResourceImage, ReadsTheWholeFileAlignedAndReadsRangesInside)
{
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    std::string bytes(1000, '\0');
    // The cast keeps the low 8 bits. As 3 is odd, the pattern repeats only after 256 bytes, so a
    // read shifted by a few bytes gives different content.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 3);
    const std::string path = dir.Write("data.resS", bytes);
    LogCapture log;
    ResourceImage* image = CreateResourceImage(core::string(path.c_str()));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsLoaded());
    // Fatal on a mismatch, because the comparison below reads GetSize() bytes straight from
    // GetData().
    ASSERT_EQ(image->GetSize(), bytes.size());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image->GetData()) % kResourceImageAlignment, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->GetData()), image->GetSize()), bytes);
    char out[10] = {};
    // 990 + 10 = 1000 ends exactly at the last byte and passes; 991 + 10 = 1001 is one past it and
    // must fail.
    EXPECT_TRUE(image->Read(990, 10, out));
    EXPECT_EQ(std::string(out, 10), bytes.substr(990));
    EXPECT_FALSE(image->Read(991, 10, out));
    // A start beyond the end is refused even when no bytes are asked for.
    EXPECT_FALSE(image->Read(2000, 0, out));
    EXPECT_EQ(log.Count(kIncomplete), 0u);
    DestroyResourceImage(image);
}

TEST(ResourceImage, EmptyFileIsLoadedAndMissingFileIsLoggedAndNotLoaded)
{
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    const std::string empty = dir.Write("empty.resS", "");
    LogCapture log;
    ResourceImage emptyImage{core::string(empty.c_str())};
    // An empty file counts as loaded, so a size of zero alone does not tell a failed load;
    // IsLoaded() does.
    EXPECT_TRUE(emptyImage.IsLoaded());
    EXPECT_EQ(emptyImage.GetSize(), 0u);
    EXPECT_EQ(log.Count(kIncomplete), 0u);

    ResourceImage missing{core::string((dir.Path() + "/missing.resS").c_str())};
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_EQ(missing.GetData(), nullptr);
    // The capture covers both images and was at zero after the empty one, so this one message
    // belongs to the missing file.
    EXPECT_EQ(log.Count(kIncomplete), 1u);
}
} // namespace
