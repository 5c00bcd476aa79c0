// Persistent files: the game's folder below the persistent data folder, whole-file reads and
// writes, folders made on the way, and a write that replaces the old file only once the new text
// is safely on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Game/Services/PersistentFiles.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Tests/LogCapture.h"

namespace servicestests
{
namespace
{
using Game::PersistentFiles;
namespace fs = std::filesystem;

class PersistentFilesTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        m_Folder =
            fs::path(Utf8(RazezAraruz::Application::get_persistentDataPath())) / PersistentFiles::kFolder;
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(m_Folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_Folder, ignored);
        ServicesTest::TearDown();
    }
    static std::string Contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path m_Folder;
};

TEST_F(PersistentFilesTest, ReadingANameNeverWrittenGivesEmptyAndMakesOnlyTheFolder)
{
    EXPECT_EQ(Utf8(PersistentFiles::ReadText(Str("notes.txt"))), "");
    EXPECT_TRUE(fs::is_directory(m_Folder)) << "the folder is made";
    EXPECT_FALSE(fs::exists(m_Folder / "notes.txt")) << "the file is not";
    EXPECT_EQ(Utf8(PersistentFiles::GetPath(Str("notes.txt"))), (m_Folder / "notes.txt").string());
}

TEST_F(PersistentFilesTest, WrittenTextsReadBackWholeAndReplaceLongerOnes)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"a.txt", "first text, rather long"}, Case{"a.txt", "short"}, Case{"b.txt", ""},
                          Case{"deep/er/c.txt", "Gr\xC3\xBC\xC3\x9F"
                                                "e\nline"}})
    {
        ASSERT_TRUE(PersistentFiles::WriteText(Str(c.name), Str(c.text))) << c.name;
        EXPECT_EQ(Utf8(PersistentFiles::ReadText(Str(c.name))), c.text) << c.name;
        EXPECT_EQ(Contents(m_Folder / c.name), c.text) << c.name << ": no stale bytes, UTF-8 on disk";
        EXPECT_FALSE(fs::exists(m_Folder / (std::string(c.name) + PersistentFiles::kTemporarySuffix)))
            << "no temporary file is left";
    }
    EXPECT_TRUE(fs::is_directory(m_Folder / "deep" / "er"))
        << "folders in the name are made below the folder";
}

TEST_F(PersistentFilesTest, AFailedWriteKeepsTheOldTextAndSaysWhy)
{
    ASSERT_TRUE(PersistentFiles::WriteText(Str("keep.txt"), Str("old text")));
    // The temporary file's place is taken by a folder: the new text cannot be written.
    fs::create_directories(m_Folder / (std::string("keep.txt") + PersistentFiles::kTemporarySuffix) / "x");
    LogCapture logs;
    EXPECT_FALSE(PersistentFiles::WriteText(Str("keep.txt"), Str("new text")));
    EXPECT_EQ(logs.Count("PersistentFiles: could not create"), 1u);
    EXPECT_EQ(Contents(m_Folder / "keep.txt"), "old text") << "the old file stays whole";

    // A name whose folder cannot be made (a file is in its place).
    EXPECT_FALSE(PersistentFiles::WriteText(Str("keep.txt/inner.txt"), Str("x")));
    EXPECT_EQ(PersistentFiles::GetPath(Str("keep.txt/inner.txt")), nullptr);
    EXPECT_EQ(Utf8(PersistentFiles::ReadText(Str("keep.txt/inner.txt"))), "");
    EXPECT_GE(logs.Count("could not make the folder of"), 3u);
    // A folder read as a file.
    fs::create_directories(m_Folder / "folder");
    EXPECT_EQ(Utf8(PersistentFiles::ReadText(Str("folder"))), "");
    EXPECT_EQ(logs.Count("could not read"), 1u);
}
} // namespace
} // namespace servicestests
