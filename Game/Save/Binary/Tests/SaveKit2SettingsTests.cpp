/*
 * Checks how an identifier string becomes a SaveKit2Settings: the part before '?' is split into
 * path fields, the pairs after it set options, and options left unset come from defaults.
 * SaveKit2Defaults is static and tests write it directly or through SaveKit2GlobalSettings::Start,
 * so settings have to be constructed after such a change to reflect it. Bad parameters are logged
 * and do not stop construction, so a LogCapture has to be open before the constructor runs.
 */
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"

namespace
{
class SaveKit2SettingsTest : public SaveKit2Test
{
protected:
    // The folder that relative identifiers resolve against while no platform folder applies. Its
    // path is known at run time, so the table writes it as '~'.
    std::string Base() const { return m_Directory.Path() + "/persistent"; }
};

// Rows are filled by position, so adding or reordering a field means editing the whole table.
struct IdentifierCase
{
    const char* identifier;
    SaveKit2PathKind kind;
    bool absolute;
    const char* directory;
    const char* name;
    const char* extension;
    const char* relativePath;
    const char* fullPath; // "~" stands for the default folder
    const char* folderPath;
    const char* tag;
    std::size_t errors;
};

// Replaces a leading '~' alone: with base /t/persistent, ~/a.dat becomes /t/persistent/a.dat,
// while /abs/x.dat and an empty text come back unchanged.
std::string Expand(const char* text, const std::string& base)
{
    std::string out(text);
    if (!out.empty() && out[0] == '~')
        out = base + out.substr(1);
    return out;
}

TEST_F(SaveKit2SettingsTest, IdentifiersParseAsATable)
{
    // Backslashes do not separate folders, so C:\saves\x counts as absolute yet its whole text is
    // the name. Web addresses are not absolute: they keep the default base folder, and
    // FolderPath() joins it to their directory although fullPath is the address itself.
    const IdentifierCase cases[] = {
        {"save.dat", SaveKit2PathKind::kFile, false, "", "save", ".dat", "save.dat", "~/save.dat", "~", "",
         0},
        {"slots/one.bin", SaveKit2PathKind::kFile, false, "slots", "one", ".bin", "slots/one.bin",
         "~/slots/one.bin", "~/slots", "", 0},
        // A directory followed by a slash names a folder with an empty name.
        {"slots/", SaveKit2PathKind::kFolder, false, "slots", "", "", "slots/", "~/slots/", "~/slots", "", 0},
        {"/abs/x.dat", SaveKit2PathKind::kFile, true, "/abs", "x", ".dat", "/abs/x.dat", "/abs/x.dat", "/abs",
         "", 0},
        {"C:\\saves\\x", SaveKit2PathKind::kFile, true, "", "C:\\saves\\x", "", "C:\\saves\\x",
         "C:\\saves\\x", "", "", 0},
        // Five characters of the scheme letters and ':' are not a web address; six are.
        {"http:", SaveKit2PathKind::kFile, false, "", "http:", "", "http:", "~/http:", "~", "", 0},
        {"HTTP:x", SaveKit2PathKind::kWeb, false, "", "HTTP:x", "", "HTTP:x", "HTTP:x", "~", "", 0},
        {"https://h/save.php", SaveKit2PathKind::kWeb, false, "https://h", "save", ".php",
         "https://h/save.php", "https://h/save.php", "~/https://h", "", 0},
        {"a.dat?tag=score", SaveKit2PathKind::kFile, false, "", "a", ".dat", "a.dat", "~/a.dat", "~", "score",
         0},
        // A trailing '&' leaves an empty key: one error, the pair before it applied.
        {"a.dat?tag=t&", SaveKit2PathKind::kFile, false, "", "a", ".dat", "a.dat", "~/a.dat", "~", "t", 1},
        // Two '?' apply nothing.
        {"a.dat?tag=t?x", SaveKit2PathKind::kFile, false, "", "a", ".dat", "a.dat", "~/a.dat", "~", "", 1},
        {"a.dat?TAG=upper", SaveKit2PathKind::kFile, false, "", "a", ".dat", "a.dat", "~/a.dat", "~", "upper",
         0},
        {"a.dat?colour=red", SaveKit2PathKind::kFile, false, "", "a", ".dat", "a.dat", "~/a.dat", "~", "", 1},
    };
    for (const IdentifierCase& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        LogCapture log;
        SaveKit2Settings settings(c.identifier);
        const SaveKit2Path& path = settings.path;
        // The identifier keeps the text as passed, parameters included; relativePath has the '?'
        // part dropped.
        EXPECT_EQ(path.identifier, c.identifier);
        EXPECT_EQ(path.kind, c.kind);
        EXPECT_EQ(path.absolute, c.absolute);
        EXPECT_EQ(path.baseFolder, c.absolute ? std::string() : Base());
        EXPECT_EQ(path.directory, c.directory);
        EXPECT_EQ(path.name, c.name);
        EXPECT_EQ(path.extension, c.extension);
        EXPECT_EQ(path.relativePath, c.relativePath);
        EXPECT_EQ(path.fullPath, Expand(c.fullPath, Base()));
        EXPECT_EQ(path.FolderPath(), Expand(c.folderPath, Base()));
        EXPECT_EQ(path.tag, c.tag);
        EXPECT_EQ(log.Count("Binary save"), c.errors);
    }
}

TEST_F(SaveKit2SettingsTest, AnEmptyIdentifierNamesTheDefaultFolder)
{
    // An empty text is still parsed and resolves to the base folder; the default constructor below
    // leaves the path empty.
    SaveKit2Settings settings("");
    EXPECT_EQ(settings.path.kind, SaveKit2PathKind::kFolder);
    EXPECT_EQ(settings.path.fullPath, Base());
    EXPECT_EQ(settings.path.relativePath, Base());
    SaveKit2Settings none;
    EXPECT_TRUE(none.path.fullPath.empty());
    EXPECT_EQ(none.location, SaveKit2Location::kFile);
}

TEST_F(SaveKit2SettingsTest, ParametersSetTheirFields)
{
    LogCapture log;
    SaveKit2Settings settings(
        "a.dat?encrypt=true&encryptiontype=xor&password=pw&webusername=u&webpassword=wp&"
        "webfilename=f.bin&location=Memory&savenormals=false&saveuv2=false&nocache=1");
    EXPECT_EQ(log.Count("Binary save"), 0u);
    EXPECT_TRUE(settings.encrypt);
    EXPECT_EQ(settings.encryptionType, SaveKit2EncryptionType::kXor);
    EXPECT_EQ(settings.encryptionPassword, "pw");
    EXPECT_EQ(settings.webUsername, "u");
    EXPECT_EQ(settings.webPassword, "wp");
    EXPECT_EQ(settings.webFilename, "f.bin");
    EXPECT_EQ(settings.location, SaveKit2Location::kMemory);
    // savenormals maps to option 0 and saveuv2 to option 2; option 1 was not named and keeps its
    // default of true.
    EXPECT_FALSE(settings.meshOptions[0]);
    EXPECT_TRUE(settings.meshOptions[1]);
    EXPECT_FALSE(settings.meshOptions[2]);
}

TEST_F(SaveKit2SettingsTest, BadParameterValuesLogAndLeaveTheField)
{
    struct Case
    {
        const char* parameter;
    } cases[] = {{"encrypt=yes"}, {"encryptiontype=rot13"}, {"location=MEMORY"}, {"savetangents=1"}};
    // The four fields are checked for each bad value, so a rejected parameter must not disturb the
    // others either. MEMORY is refused while Memory and memory are accepted, so matching takes
    // particular spellings.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parameter);
        LogCapture log;
        SaveKit2Settings settings(std::string("a.dat?") + c.parameter);
        EXPECT_EQ(log.Count("Binary save"), 1u);
        EXPECT_FALSE(settings.encrypt);
        EXPECT_EQ(settings.encryptionType, SaveKit2EncryptionType::kAes);
        EXPECT_EQ(settings.location, SaveKit2Location::kFile);
        EXPECT_TRUE(settings.meshOptions[3]);
    }
    // The location's key is not case-sensitive, its value is.
    SaveKit2Settings settings("a.dat?LOCATION=memory");
    EXPECT_EQ(settings.location, SaveKit2Location::kMemory);
}

TEST_F(SaveKit2SettingsTest, TheWebPlayerKeepsEverythingInThePreferences)
{
    // The platform matters both when settings are constructed and when Start runs, so it is set
    // first. Start then overrides even an explicit kMemory.
    m_Services.platform = kSaveKit2WebPlayerPlatform;
    EXPECT_EQ(SaveKit2Settings("a.dat").location, SaveKit2Location::kPlayerPrefs);
    SaveKit2GlobalSettings global;
    global.location = SaveKit2Location::kMemory;
    global.Start();
    EXPECT_EQ(SaveKit2Defaults::location, SaveKit2Location::kPlayerPrefs);
}

TEST_F(SaveKit2SettingsTest, GlobalSettingsBecomeTheDefaults)
{
    SaveKit2GlobalSettings global;
    EXPECT_EQ(global.bufferSize, 4098);
    global.location = SaveKit2Location::kPlayerPrefs;
    global.encrypt = true;
    global.encryptionPassword = "from-scene";
    global.bufferSize = 512;
    // Flipping the bits of one byte makes the salt differ from its initial value whatever that
    // byte held, so the equality below shows that Start copied it.
    global.salt[0] ^= 0xFF;
    global.Start();
    SaveKit2Settings settings("a.dat");
    EXPECT_EQ(settings.location, SaveKit2Location::kPlayerPrefs);
    EXPECT_TRUE(settings.encrypt);
    EXPECT_EQ(settings.encryptionPassword, "from-scene");
    EXPECT_EQ(settings.bufferSize, 512);
    EXPECT_EQ(SaveKit2Defaults::salt, global.salt);
    EXPECT_EQ(SaveKit2Defaults::webFilename, "save.dat");
}

TEST_F(SaveKit2SettingsTest, PlatformFoldersServeTheirPlatforms)
{
    SaveKit2Defaults::windowsFolder = "/win";
    SaveKit2Defaults::macFolder = "/mac";
    struct Case
    {
        std::int32_t platform;
        std::string folder;
    } cases[] = {{2, "/win"}, {7, "/win"}, {0, "/mac"}, {1, "/mac"}, {8, m_Directory.Path() + "/persistent"}};
    // DefaultFolder() must follow the platform set just before the call, so its answer cannot be
    // cached. Platforms 2 and 7 take windowsFolder, 0 and 1 macFolder, and 8 falls back to the
    // persistent folder.
    for (const Case& c : cases)
    {
        m_Services.platform = c.platform;
        EXPECT_EQ(SaveKit2Settings::DefaultFolder(), c.folder) << c.platform;
    }
}

TEST_F(SaveKit2SettingsTest, CopiesTakeTheBufferSizeFromTheDefaultsAndReparse)
{
    SaveKit2Settings settings("a.dat?tag=first");
    settings.bufferSize = 10;
    settings.encrypt = true;
    // b.dat carries no tag, so first survives the reparse, as does encrypt. The buffer size does
    // not: 10 goes back to the default 4098.
    SaveKit2Settings copy = settings.CopyAndReparse("b.dat");
    EXPECT_EQ(copy.bufferSize, 4098);
    EXPECT_TRUE(copy.encrypt);
    EXPECT_EQ(copy.path.name, "b");
    EXPECT_EQ(copy.Tag(), "first");
    EXPECT_EQ(settings.path.name, "a");
}

TEST_F(SaveKit2SettingsTest, MeshOptionsPackAndUnpack)
{
    SaveKit2Settings settings;
    settings.meshOptions = {true, false, true, false, true, false, true};
    Bytes packed = settings.PackMeshOptions();
    // The first byte is the number of options, 7, followed by one byte per option, 1 for true, so
    // seven options take eight bytes.
    EXPECT_EQ(packed, (Bytes{7, 1, 0, 1, 0, 1, 0, 1}));
    SaveKit2Settings other;
    other.UnpackMeshOptions(packed);
    EXPECT_EQ(other.meshOptions, settings.meshOptions);
    SaveKit2Settings few;
    // The count says 7 but two bytes follow; option 0 stays true although its byte is 0, so a
    // short buffer does not overwrite it.
    few.UnpackMeshOptions({7, 0, 0});
    EXPECT_TRUE(few.meshOptions[0]);
    LogCapture log;
    SaveKit2Settings many;
    // Ten bytes exceed the eight that packing yields: one message is logged, option 5 becomes
    // false and option 6 keeps its default.
    many.UnpackMeshOptions(Bytes(10, 0));
    EXPECT_EQ(log.Count("mesh options"), 1u);
    EXPECT_FALSE(many.meshOptions[5]);
    EXPECT_TRUE(many.meshOptions[6]);
}

TEST_F(SaveKit2SettingsTest, ImageExtensions)
{
    // Case does not matter, and .bytes counts as an image extension too.
    for (const char* name : {"a.png", "a.PNG", "a.jpg", "a.jpeg", "a.bytes"})
        EXPECT_TRUE(SaveKit2Settings(name).HasImageExtension()) << name;
    EXPECT_FALSE(SaveKit2Settings("a.gif").HasImageExtension());
}

TEST_F(SaveKit2SettingsTest, PathsForLocationsAndResources)
{
    SaveKit2Settings settings("/levels/one.bytes");
    // A Resources path has neither the leading slash nor the extension: /levels/one.bytes becomes
    // levels/one.
    EXPECT_EQ(settings.path.ResourcesPath(), "levels/one");
    EXPECT_EQ(settings.path.PathFor(SaveKit2Location::kFile), "/levels/one.bytes");
    EXPECT_EQ(settings.path.PathFor(SaveKit2Location::kPlayerPrefs), "/levels/one.bytes");
    // A memory target yields an empty path, not the identifier.
    EXPECT_EQ(settings.path.PathFor(SaveKit2Location::kMemory), "");
    EXPECT_EQ(SaveKit2Settings("one.bytes").path.ResourcesPath(), "one");
}
} // namespace
