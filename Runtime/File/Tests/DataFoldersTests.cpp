// The data folders: the data path under the application folder, and the persistent and cache folders
// taken from the XDG variables (pointed into a temporary folder), created when missing, empty when they
// cannot be made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "Runtime/File/DataFolders.h"
#include "Runtime/File/FileSystem.h"
#include "Tests/ScopedEnvironment.h"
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

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(DataFolders, DataPathIsTheApplicationFolderJoinedWithData)
{
    FileSystemForTest fileSystem;
    const std::string folder = GetFileSystem().GetApplicationFolder().c_str();
    const std::string data = GetDataPath().c_str();
    ASSERT_GE(data.size(), 5u);
    EXPECT_EQ(data.substr(data.size() - 5), "/Data");
    EXPECT_EQ(data.find("//"), std::string::npos);
    EXPECT_EQ(data.compare(0, folder.size(), folder), 0);
}

TEST(DataFolders, EnsureDataFolderCases)
{
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    const std::string file = dir.Write("plain.txt", "x");
    struct Case
    {
        std::string folder;
        bool expectSame;
    };
    const Case cases[] = {
        {"", true},                                // nothing known: empty
        {dir.Path(), true},                        // exists
        {dir.Path() + "/new/nested/folder", true}, // created with its parents
        {file, false},                             // a file, not a folder
        {file + "/below", false},                  // cannot be created under a file
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        const std::string result = EnsureDataFolder(core::string(c.folder.c_str())).c_str();
        if (c.expectSame)
        {
            EXPECT_EQ(result, c.folder);
            EXPECT_TRUE(c.folder.empty() || IsFolder(c.folder));
        }
        else
            EXPECT_EQ(result, "");
    }
}

TEST(DataFolders, PersistentAndCacheFoldersComeFromTheXdgVariables)
{
    const ScopedEnvironment keep({"XDG_DATA_HOME", "XDG_CACHE_HOME"});
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    const std::string data = dir.Path() + "/share";
    const std::string cache = dir.Path() + "/cache/deeper";
    ASSERT_EQ(setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
    ASSERT_EQ(setenv("XDG_CACHE_HOME", cache.c_str(), 1), 0);
    const std::string persistent = GetPersistentDataPath().c_str();
    const std::string temporary = GetTemporaryCachePath().c_str();
    EXPECT_EQ(persistent, data + "/vantorel");
    EXPECT_EQ(temporary, cache + "/vantorel");
    EXPECT_TRUE(IsFolder(persistent));
    EXPECT_TRUE(IsFolder(temporary));
    // Asked again: the same folders, already there.
    EXPECT_EQ(std::string(GetPersistentDataPath().c_str()), persistent);

    // A cache home below a plain file cannot be made: empty.
    const std::string file = dir.Write("blocker", "x");
    ASSERT_EQ(setenv("XDG_CACHE_HOME", (file + "/cache").c_str(), 1), 0);
    EXPECT_EQ(std::string(GetTemporaryCachePath().c_str()), "");
}
} // namespace
