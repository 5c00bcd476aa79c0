/*
 * Drives SaveKit2Writer and SaveKit2Reader against files, preferences, memory and resources, and
 * checks what a store leaves behind when it succeeds, fails or never happens. The parameterized
 * tests run the same steps for several pairs of location and write mode; the others pin down one
 * rule of a storage or of the file helpers. Results are mostly checked through a new reader or a
 * raw read, since the writer's own view would not show what was really stored.
 */
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "ScriptingRuntime/Base64.h"

#include <filesystem>

namespace
{
struct LocationCase
{
    const char* name;
    SaveKit2Location location;
    SaveKit2WriteMode mode;
};

class SaveKit2StorageTest : public SaveKit2Test, public ::testing::WithParamInterface<LocationCase>
{
protected:
    // Each call builds new settings, so what a test changes on its own copy, such as switching
    // append on, does not reach a reader made from a later call.
    SaveKit2Settings Target(const std::string& identifier = "slot/save.dat")
    {
        SaveKit2Settings settings(identifier);
        settings.location = GetParam().location;
        settings.writeMode = GetParam().mode;
        settings.bufferSize = 5; // small pieces, so chunked copies take several rounds
        return settings;
    }
};

TEST_P(SaveKit2StorageTest, TaggedValuesRoundTripAndMerge)
{
    SaveKit2Settings settings = Target();
    {
        SaveKit2Writer writer(settings);
        writer.Write(std::string("first value"), "a");
        EXPECT_TRUE(writer.Save(true));
    }
    {
        // This writer holds only "b"; Save(true) has to bring "a" over from the stored target.
        SaveKit2Writer writer(settings);
        writer.Write(std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}, "b");
        EXPECT_TRUE(writer.Save(true));
    }
    SaveKit2Reader reader(settings);
    if (GetParam().location == SaveKit2Location::kMemory)
    {
        // A memory target never exists, so nothing is merged and a new reader sees nothing.
        EXPECT_EQ(reader.Length(), 0);
        return;
    }
    // The newly written entry comes first, the merged one after it.
    EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(reader.Read<std::string>("a"), "first value");
    EXPECT_EQ(reader.Read<std::vector<std::int32_t>>("b"), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_P(SaveKit2StorageTest, AppendsFollowThePreviousContent)
{
    SaveKit2Settings settings = Target();
    // The first round stores {1, 2} in place of earlier content; the second has append on and adds
    // {3, 4} behind it.
    for (std::uint8_t first : {std::uint8_t{1}, std::uint8_t{3}})
    {
        settings.append = first == 3;
        SaveKit2Writer writer(settings);
        writer.WriteRaw(Bytes{first, static_cast<std::uint8_t>(first + 1)});
        writer.Save(false);
    }
    if (GetParam().location == SaveKit2Location::kMemory)
        return;
    SaveKit2Reader reader(Target());
    EXPECT_EQ(reader.ReadAllBytes(), (Bytes{1, 2, 3, 4}));
}

// The case names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Locations, SaveKit2StorageTest,
    ::testing::Values(
        LocationCase{"FileBuffer", SaveKit2Location::kFile, SaveKit2WriteMode::kMemoryBuffer},
        LocationCase{"FileTemporary", SaveKit2Location::kFile, SaveKit2WriteMode::kTemporaryFile},
        LocationCase{"PrefsBuffer", SaveKit2Location::kPlayerPrefs, SaveKit2WriteMode::kMemoryBuffer},
        LocationCase{"PrefsChunked", SaveKit2Location::kPlayerPrefs, SaveKit2WriteMode::kTemporaryFile},
        LocationCase{"Memory", SaveKit2Location::kMemory, SaveKit2WriteMode::kMemoryBuffer}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

TEST_F(SaveKit2Test, PreferenceAppendsDecodeTheOldBytesFirst)
{
    // Preferences hold Base64 text, so joining two texts would not do: {3} is "Aw==" and {1, 2} is
    // "AQI=", but {3, 1, 2} has to be stored as "AwEC".
    m_Services.preferences.values["k.bin"] = scripting::Base64Encode(Bytes{3}.data(), 1);
    SaveKit2Settings settings("k.bin");
    settings.location = SaveKit2Location::kPlayerPrefs;
    settings.append = true;
    SaveKit2Writer writer(settings);
    writer.WriteRaw(Bytes{1, 2});
    writer.Save(false);
    EXPECT_EQ(m_Services.preferences.values["k.bin"], scripting::Base64Encode(Bytes{3, 1, 2}.data(), 3));
    SaveKit2Settings missing("none.bin");
    missing.location = SaveKit2Location::kPlayerPrefs;
    // An absent preference reads as empty, where an absent file raises kFileNotFound.
    SaveKit2Reader reader(missing);
    EXPECT_EQ(reader.Length(), 0);
}

TEST_F(SaveKit2Test, AWebIdentifierNeverTouchesTheDisk)
{
    SaveKit2Settings settings("http://127.0.0.1/save.php?tag=t");
    // The location asks for a file on purpose: Create must let the web address decide and hand out
    // memory storage all the same.
    settings.location = SaveKit2Location::kFile;
    auto storage = SaveKit2Storage::Create(settings, SaveKit2StorageMode::kWrite);
    EXPECT_NE(dynamic_cast<SaveKit2MemoryStorage*>(storage.get()), nullptr);
    {
        SaveKit2Writer writer(settings);
        writer.Write(std::int32_t{1}, "t");
        writer.Save(true);
    }
    EXPECT_FALSE(std::filesystem::exists(m_Directory.Path() + "/persistent"));
}

// A file system whose rename fails: the commit stops after the temporary file was written.
class FailingRename final : public SaveKit3FileSystem
{
public:
    bool Rename(const std::string&, const std::string&) override { return false; }
};

TEST_F(SaveKit2Test, AStoreStoppedMidwayLeavesTheOldTarget)
{
    for (SaveKit2WriteMode mode : {SaveKit2WriteMode::kMemoryBuffer, SaveKit2WriteMode::kTemporaryFile})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        SaveKit2Settings settings("kept.dat");
        settings.writeMode = mode;
        {
            SaveKit2Writer writer(settings);
            writer.Write(std::int32_t{1}, "old");
            writer.Save(true);
        }
        const Bytes old = savekit2_files::ReadAllBytes(settings.path.fullPath);
        FailingRename failing;
        // The installed file system is process-wide and points at a local object, so it is reset
        // below before `failing` goes out of scope. RaisedKind catches the error, which lets
        // control reach that reset.
        SetSaveKit3FileSystem(&failing);
        {
            SaveKit2Writer writer(settings);
            writer.Write(std::int32_t{2}, "new");
            EXPECT_EQ(RaisedKind([&] { writer.Save(true); }), SaveKit2ErrorKind::kIO);
        }
        SetSaveKit3FileSystem(nullptr);
        EXPECT_EQ(savekit2_files::ReadAllBytes(settings.path.fullPath), old);
        // A writer dropped before its store leaves the target as it was, too.
        {
            SaveKit2Writer writer(settings);
            writer.Write(std::int32_t{3}, "dropped");
        }
        EXPECT_EQ(savekit2_files::ReadAllBytes(settings.path.fullPath), old);
        // Both modes use the same path, so the next round must start without this target. remove
        // just returns false for a file that is not there, so the temporary one needs no check
        // first.
        std::filesystem::remove(settings.path.fullPath);
        std::filesystem::remove(settings.path.fullPath + kSaveKit2TemporarySuffix);
    }
}

TEST_F(SaveKit2Test, TheTemporaryFileModeWritesBesideTheTarget)
{
    SaveKit2Settings settings("deep/folder/t.dat");
    settings.writeMode = SaveKit2WriteMode::kTemporaryFile;
    SaveKit2Writer writer(settings);
    writer.Write(std::int32_t{1}, "a");
    // The temporary file is there ahead of Save, in folders that did not exist before; the target
    // itself appears only with the store.
    EXPECT_TRUE(std::filesystem::exists(settings.path.fullPath + kSaveKit2TemporarySuffix));
    EXPECT_FALSE(std::filesystem::exists(settings.path.fullPath));
    writer.Save(false);
    EXPECT_TRUE(std::filesystem::exists(settings.path.fullPath));
    EXPECT_FALSE(std::filesystem::exists(settings.path.fullPath + kSaveKit2TemporarySuffix));
}

TEST_F(SaveKit2Test, ResourcesAreReadOnly)
{
    Bytes entry = WrittenBytes([](SaveKit2Writer& writer) { writer.Write(std::int32_t{4}, "n"); });
    // The resource key has no extension while the identifier below has one: "levels/one.bytes"
    // finds "levels/one".
    m_Services.resources["levels/one"] = std::string(entry.begin(), entry.end());
    SaveKit2Settings settings("levels/one.bytes");
    settings.location = SaveKit2Location::kResources;
    {
        SaveKit2Reader reader(settings);
        EXPECT_EQ(reader.Read<std::int32_t>("n"), 4);
    }
    LogCapture log;
    // Opening and filling a writer on a resource raises nothing; the refusal comes from Save, as a
    // false result and a log line.
    SaveKit2Writer writer(settings);
    writer.Write(std::int32_t{5}, "n");
    EXPECT_FALSE(writer.Save(false));
    EXPECT_EQ(log.Count("read-only"), 1u);
    SaveKit2Settings missing("levels/two.bytes");
    missing.location = SaveKit2Location::kResources;
    EXPECT_EQ(RaisedKind([&] { SaveKit2Reader reader(missing); }), SaveKit2ErrorKind::kNullReference);
    EXPECT_EQ(log.Count("no text asset"), 1u);
}

TEST_F(SaveKit2Test, FilesOnTheWebPlayerGoToThePreferences)
{
    m_Services.platform = kSaveKit2WebPlayerPlatform;
    SaveKit2Settings settings("web.dat");
    settings.location = SaveKit2Location::kFile;
    LogCapture log;
    auto storage = SaveKit2Storage::Create(settings, SaveKit2StorageMode::kWrite);
    EXPECT_NE(dynamic_cast<SaveKit2PrefsStorage*>(storage.get()), nullptr);
    EXPECT_EQ(log.Count("preferences"), 1u);
}

TEST_F(SaveKit2Test, AMissingFileIsNotFound)
{
    for (SaveKit2WriteMode mode : {SaveKit2WriteMode::kMemoryBuffer, SaveKit2WriteMode::kTemporaryFile})
    {
        SaveKit2Settings settings("absent.dat");
        settings.writeMode = mode;
        // The body only constructs a reader, so the error has to come from opening the file,
        // whichever write mode is set.
        EXPECT_EQ(RaisedKind([&] { SaveKit2Reader reader(settings); }), SaveKit2ErrorKind::kFileNotFound);
    }
}

TEST_F(SaveKit2Test, FileHelpersListAndMatch)
{
    for (const char* name : {"a.dat", "b.dat", "c.txt"})
    {
        SaveKit2Writer writer(SaveKit2Settings(std::string("list/") + name));
        writer.WriteRaw(Bytes{1});
        writer.Save(false);
    }
    std::string folder = m_Directory.Path() + "/persistent/list";
    EXPECT_EQ(savekit2_files::GetFiles(folder, "*.dat"), (std::vector<std::string>{"a.dat", "b.dat"}));
    // `?` stands for one character and `*` for a run of them, so "?.t*" takes c.txt. The results
    // are bare names without the folder.
    EXPECT_EQ(savekit2_files::GetFiles(folder, "?.t*"), (std::vector<std::string>{"c.txt"}));
    EXPECT_EQ(savekit2_files::GetFiles(folder).size(), 3u);
    // With false, a folder that still has files is left in place; the next call deletes it
    // together with its contents.
    EXPECT_FALSE(savekit2_files::DeleteFolder(folder, false));
    EXPECT_TRUE(savekit2_files::DeleteFolder(folder, true));
    EXPECT_FALSE(savekit2_files::FolderExists(folder));
}
} // namespace
