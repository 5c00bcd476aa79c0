// The "res:" file system over a bundle's Assets folder: names, containment, reads, seeks and the
// operations it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <cstring>
#include <string>
#include <unistd.h>

#include "PlatformDependent/iPhonePlayer/FileSystems/AssetCatalogFileSystemHandler.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const std::string kLogo = "0123456789abcdef"; // 16 bytes

class AssetCatalog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Bundle.Path().empty());
        std::filesystem::create_directories(m_Bundle.Path() + "/Assets/Images");
        m_Bundle.Write("Assets/logo", kLogo);
        m_Bundle.Write("Assets/Images/logo", "image");
        m_Bundle.Write("secret", "outside the folder");
        m_Handler = std::make_unique<AssetCatalogFileSystemHandler>(kAssetCatalogRoot, core::string(Assets().c_str()));
    }

    std::string Assets() const { return m_Bundle.Path() + "/Assets"; }
    AssetCatalogFileSystemHandler& Handler() { return *m_Handler; }
    FileEntry Entry(const char* path) { return FileEntry(path, m_Handler.get()); }

    TemporaryDirectory m_Bundle{"asset-catalog"};
    std::unique_ptr<AssetCatalogFileSystemHandler> m_Handler;
};

std::string ReadAll(AssetCatalogFileSystemHandler& handler, FileEntry& entry)
{
    char buffer[64] = {};
    uint64_t read = 0;
    if (!handler.ReadAt(entry, 0, sizeof(buffer), buffer, read))
        return "<failed>";
    return std::string(buffer, read);
}

TEST_F(AssetCatalog, PathsUnderTheRootNameTheirAsset)
{
    struct Case
    {
        const char* path;
        const char* asset;
        const char* contents;
    };
    const Case cases[] = {
        {"res:logo", "logo", "0123456789abcdef"},
        {"res:/logo", "logo", "0123456789abcdef"},
        {"res://logo", "logo", "0123456789abcdef"},
        {"res:/Images/logo", "Images/logo", "image"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        core::string name;
        ASSERT_TRUE(Handler().AssetName(c.path, name));
        EXPECT_STREQ(name.c_str(), c.asset);
        FileEntry entry = Entry(c.path);
        EXPECT_TRUE(Handler().CanHandle(c.path));
        EXPECT_TRUE(Handler().Exists(entry));
        ASSERT_TRUE(Handler().Open(entry, FileOpenMode::kRead, FileOpenFlags::kNone));
        EXPECT_EQ(ReadAll(Handler(), entry), c.contents);
        EXPECT_TRUE(Handler().Close(entry));
        EXPECT_FALSE(Handler().Close(entry)); // nothing open any more
    }
    core::string name;
    EXPECT_FALSE(Handler().CanHandle("mem:/logo"));
    EXPECT_FALSE(Handler().CanHandle("/tmp/res:logo"));
    EXPECT_FALSE(Handler().AssetName("re:logo", name));
}

// Names that would leave the folder are refused with an error; a missing asset is only missing.
TEST_F(AssetCatalog, NamesNeverLeaveTheAssetFolder)
{
    ASSERT_EQ(symlink((m_Bundle.Path() + "/secret").c_str(), (Assets() + "/escape").c_str()), 0);
    ASSERT_EQ(symlink(m_Bundle.Path().c_str(), (Assets() + "/up").c_str()), 0);
    ASSERT_EQ(symlink((Assets() + "/logo").c_str(), (Assets() + "/alias").c_str()), 0);
    struct Case
    {
        const char* path;
        bool logged; // refused with an error; otherwise simply missing
    };
    const Case cases[] = {
        {"res:../secret", true},
        {"res:/Images/../../secret", true},
        {"res:/./logo", true},
        {"res:Images//logo", true},
        {"res:Images/", true},
        {"res:", true},
        {"res:/", true},
        {"res:escape", true},      // a link to a file outside
        {"res:up/secret", true},   // through a linked folder outside
        {"res:missing", false},
        {"res:Images", false},     // a folder is no asset
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        LogCapture capture;
        FileEntry entry = Entry(c.path);
        EXPECT_FALSE(Handler().Exists(entry));
        EXPECT_EQ(Handler().Size(entry), 0u);
        EXPECT_FALSE(Handler().Open(entry, FileOpenMode::kRead, FileOpenFlags::kNone));
        EXPECT_FALSE(entry.IsOpen());
        EXPECT_EQ(capture.Count("AssetCatalog: the asset path") != 0, c.logged);
    }
    FileEntry alias = Entry("res:alias"); // a link that stays inside is the asset it names
    ASSERT_TRUE(Handler().Open(alias, FileOpenMode::kRead, FileOpenFlags::kNone));
    EXPECT_EQ(ReadAll(Handler(), alias), kLogo);
    Handler().Close(alias);
    // The handler's own test refuses a backslash (entries turn them into slashes before).
    FileEntry raw = Entry("res:x");
    std::strcpy(raw.path, "res:Images\\logo");
    EXPECT_FALSE(Handler().Exists(raw));
}

// An entry that goes while open gives its asset back (the memory-label check of every test sees a
// record left behind).
TEST_F(AssetCatalog, AnEntryThatGoesWhileOpenClosesItsAsset)
{
    for (int i = 0; i < 3; ++i)
    {
        FileEntry entry = Entry("res:logo");
        ASSERT_TRUE(Handler().Open(entry, FileOpenMode::kRead, FileOpenFlags::kNone));
        FileEntry copy(entry); // a copy never carries the open file
        EXPECT_FALSE(copy.IsOpen());
    }
}

TEST_F(AssetCatalog, WithoutTheFolderEveryAssetIsMissing)
{
    AssetCatalogFileSystemHandler none(kAssetCatalogRoot, core::string((m_Bundle.Path() + "/NoAssets").c_str()));
    FileEntry entry("res:logo", &none);
    EXPECT_FALSE(none.Exists(entry));
    EXPECT_FALSE(none.Open(entry, FileOpenMode::kRead, FileOpenFlags::kNone));
}

TEST_F(AssetCatalog, ReadsStopAtTheEnd)
{
    FileEntry entry = Entry("res:logo");
    ASSERT_TRUE(Handler().Open(entry, FileOpenMode::kRead, FileOpenFlags::kNone));
    EXPECT_EQ(Handler().Size(entry), kLogo.size());
    struct Case
    {
        uint64_t position, count;
        std::string expected;
    };
    const Case cases[] = {
        {0, 4, "0123"},
        {12, 10, "cdef"}, // 10 bytes asked at size - 4
        {16, 8, ""},      // at the end: success, nothing
        {40, 8, ""},      // past the end: success, nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        char buffer[16] = {};
        uint64_t read = 99;
        ASSERT_TRUE(Handler().ReadAt(entry, c.position, c.count, buffer, read));
        EXPECT_EQ(std::string(buffer, read), c.expected);
        EXPECT_EQ(static_cast<uint64_t>(Handler().Position(entry)), c.position + read);
    }
    // Read goes on from the position.
    ASSERT_TRUE(Handler().Seek(entry, 2, FileOrigin::kBegin));
    char buffer[3] = {};
    uint64_t read = 0;
    ASSERT_TRUE(Handler().Read(entry, 3, buffer, read));
    EXPECT_EQ(std::string(buffer, read), "234");
    EXPECT_TRUE(Handler().Close(entry));
    EXPECT_FALSE(Handler().ReadAt(entry, 0, 3, buffer, read)); // closed
}

TEST_F(AssetCatalog, SeeksStayWithinTheAsset)
{
    FileEntry entry = Entry("res:logo");
    ASSERT_TRUE(Handler().Open(entry, FileOpenMode::kRead, FileOpenFlags::kNone));
    struct Case
    {
        int64_t start;
        int64_t offset;
        FileOrigin origin;
        bool succeeds;
        int64_t position; // afterwards
    };
    const Case cases[] = {
        {3, 5, FileOrigin::kBegin, true, 5},
        {3, 0, FileOrigin::kEnd, true, 16},
        {3, 17, FileOrigin::kEnd, false, 3},  // before the start
        {3, -1, FileOrigin::kEnd, false, 3},  // past the size
        {3, 14, FileOrigin::kCurrent, false, 3},
        {3, -3, FileOrigin::kCurrent, true, 0},
        {3, -4, FileOrigin::kCurrent, false, 3},
        {3, 17, FileOrigin::kBegin, false, 3},
        {3, INT64_MAX, FileOrigin::kCurrent, false, 3},
        {3, INT64_MIN, FileOrigin::kEnd, false, 3},
        {3, 9, static_cast<FileOrigin>(0), true, 0}, // any other origin: back to 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        ASSERT_TRUE(Handler().Seek(entry, c.start, FileOrigin::kBegin));
        EXPECT_EQ(Handler().Seek(entry, c.offset, c.origin), c.succeeds);
        EXPECT_EQ(Handler().Position(entry), c.position);
    }
    Handler().Close(entry);
    EXPECT_FALSE(Handler().Seek(entry, 0, FileOrigin::kBegin));
    EXPECT_EQ(Handler().Position(entry), 0);
}

TEST_F(AssetCatalog, IsReadOnly)
{
    FileEntry entry = Entry("res:logo");
    for (FileOpenMode mode : {FileOpenMode::kWrite, FileOpenMode::kReadWrite, FileOpenMode::kAppend})
        EXPECT_FALSE(Handler().Open(entry, mode, FileOpenFlags::kNone));
    uint64_t written = 0;
    EXPECT_FALSE(Handler().Write(entry, 1, "x", written));
    EXPECT_FALSE(Handler().CreateAsFile(entry));
    EXPECT_FALSE(Handler().CreateDirectory(entry));
    EXPECT_FALSE(Handler().Delete(entry, false));
    EXPECT_TRUE(Handler().DeleteRecursive(entry));
    EXPECT_FALSE(Handler().IsDirectory(entry));
    entry.error = kFileNoError;
    EXPECT_FALSE(Handler().IsSymLink(entry));
    EXPECT_EQ(entry.error, kFileNotSupported);
    FileInfoList list;
    uint64_t sum = 0;
    EXPECT_FALSE(Handler().Enumerate("res:", list, true, sum, FileEnumerateFilter::kNone));
    EXPECT_TRUE(Handler().Lock(entry, FileLockMode::kShared));
    entry.error = kFileNoError;
    EXPECT_FALSE(Handler().Touch(entry));
    EXPECT_EQ(entry.error, kFileNotSupported);
    EXPECT_STREQ(Handler().GetName(), "AssetCatalog");
    // The file itself is untouched.
    EXPECT_EQ(std::filesystem::file_size(Assets() + "/logo"), kLogo.size());
}

TEST_F(AssetCatalog, RefusesTheAvailabilityProbeButAnswersExists)
{
    // An asset that is there, one that is not, and one under another root: the probe is refused
    // for each (whatever it asks), while Exists still tells them apart.
    struct Case
    {
        const char* path;
        bool exists;
    };
    for (const Case& c : {Case{"res:logo", true}, Case{"res:/Images/logo", true}, Case{"res:missing", false},
                          Case{"file:logo", false}})
        for (FileAvailability asked : {FileAvailability::kPresent, FileAvailability::kOnDemand})
        {
            FileEntry entry = Entry(c.path);
            entry.error = kFileNoError;
            EXPECT_FALSE(Handler().IsAvailable(entry, asked)) << c.path;
            EXPECT_EQ(entry.error, kFileNotSupported) << c.path;
            entry.error = kFileNoError;
            EXPECT_EQ(Handler().Exists(entry), c.exists) << c.path;
            EXPECT_EQ(entry.error, kFileNoError) << c.path;
        }
    // The probe is not a write: the asset's bytes and times stay as they were.
    const auto before = std::filesystem::last_write_time(Assets() + "/logo");
    FileEntry entry = Entry("res:logo");
    EXPECT_FALSE(Handler().Touch(entry));
    EXPECT_FALSE(Handler().IsAvailable(entry, FileAvailability::kPresent));
    EXPECT_EQ(std::filesystem::last_write_time(Assets() + "/logo"), before);
    EXPECT_EQ(std::filesystem::file_size(Assets() + "/logo"), kLogo.size());
}
} // namespace
