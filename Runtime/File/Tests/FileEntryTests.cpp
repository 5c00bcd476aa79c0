#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileEntry.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{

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

TEST_F(FileEntryTest, PathOverLimitIsRefusedWithLoggedError)
{
    std::string longPath = m_Dir + "/" + std::string(kFileEntryPathCapacity, 'x');
    LogCapture capture;
    FileEntry entry(longPath.c_str());
    EXPECT_TRUE(capture.Contains("too long"));
    EXPECT_EQ(entry.handler, nullptr);
    EXPECT_FALSE(entry.Exists());
    EXPECT_EQ(entry.Size(), kFileSizeUnknown);
    EXPECT_FALSE(entry.CreateDirectory());
    FileAccessor accessor;
    EXPECT_FALSE(FileAccessorOpen(accessor, entry, FileOpenMode::kRead, FileOpenFlags::kNone));

    // The longest path that fits is still served.
    std::string fits = m_Dir + "/" + std::string(kFileEntryPathCapacity - 2 - m_Dir.size(), 'y');
    ASSERT_EQ(fits.size(), kFileEntryPathCapacity - 1);
    EXPECT_NE(FileEntry(fits.c_str()).handler, nullptr);
}

TEST_F(FileEntryTest, RelativePathsUseCurrentDirectory)
{
    FileSystem& fs = GetFileSystem();
    ASSERT_TRUE(fs.SetCurrentDirectory(m_Dir.c_str()));
    FileEntry entry("data.bin");
    fs.SetCurrentDirectory("");
    EXPECT_STREQ(entry.path, m_File.c_str());
    EXPECT_EQ(entry.Size(), 10u);
}

TEST_F(FileEntryTest, CreationReportsAlreadyExists)
{
    FileEntry dir(m_Dir.c_str());
    EXPECT_FALSE(dir.CreateDirectory());
    EXPECT_EQ(dir.errorCode, kFileErrorAlreadyExists);
    FileEntry file(m_File.c_str());
    EXPECT_FALSE(file.CreateEmptyFile());
    EXPECT_EQ(file.errorCode, kFileErrorAlreadyExists);
}

TEST_F(FileEntryTest, AccessorReadsSequentiallyAndAtPositions)
{
    FileAccessor accessor;
    ASSERT_TRUE(
        FileAccessorOpen(accessor, FileEntry(m_File.c_str()), FileOpenMode::kRead, FileOpenFlags::kNone));
    char buffer[16] = {};
    size_t read = 0;
    ASSERT_TRUE(FileAccessorRead(accessor, 4, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "0123");
    ASSERT_TRUE(FileAccessorRead(accessor, 16, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "456789");

    uint64_t at = 0;
    ASSERT_TRUE(FileAccessorReadAt(accessor, 7, 16, buffer, &at));
    EXPECT_EQ(std::string(buffer, at), "789");
    // At and past the end: nothing read, not a failure.
    for (uint64_t position : {uint64_t{10}, uint64_t{1000}, UINT64_MAX})
    {
        at = 99;
        EXPECT_TRUE(FileAccessorReadAt(accessor, position, 4, buffer, &at)) << position;
        EXPECT_EQ(at, 0u) << position;
    }
    EXPECT_TRUE(FileAccessorClose(accessor));
    EXPECT_TRUE(FileAccessorClose(accessor)); // not open: true
    EXPECT_FALSE(FileAccessorRead(accessor, 4, buffer, &read));
}

TEST_F(FileEntryTest, AccessorRefusesDirectoriesAndMissingFiles)
{
    FileAccessor accessor;
    EXPECT_FALSE(
        FileAccessorOpen(accessor, FileEntry(m_Dir.c_str()), FileOpenMode::kRead, FileOpenFlags::kNone));
    EXPECT_FALSE(FileAccessorOpen(accessor, FileEntry((m_Dir + "/none").c_str()), FileOpenMode::kRead,
                                  FileOpenFlags::kNone));
    EXPECT_FALSE(accessor.IsOpen());
}

TEST(FileSystemChain, LaterHandlerServesItsPaths)
{
    FileSystem fs;
    LocalFileSystemHandler local;
    EXPECT_EQ(fs.HandlerFor("/x"), nullptr);
    ASSERT_TRUE(fs.AddHandler(&local));
    EXPECT_EQ(fs.HandlerFor("/x"), &local);
    EXPECT_EQ(fs.HandlerFor("relative"), nullptr);
    LocalFileSystemHandler second;
    ASSERT_TRUE(fs.AddHandler(&second));
    EXPECT_EQ(fs.HandlerFor("/x"), &second);
    LogCapture capture;
    for (size_t i = fs.HandlerCount(); i < kMaxFileSystemHandlers; ++i)
        ASSERT_TRUE(fs.AddHandler(&local));
    EXPECT_FALSE(fs.AddHandler(&local));
    EXPECT_TRUE(capture.Contains("handler chain is full"));
}

} // namespace
