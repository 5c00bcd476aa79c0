// Settings: construction forms, copies, full paths, the defaults and their absence.

#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"

#include "PlatformDependent/Linux/Foundation/UserDefaults.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

// Checks which part of the settings decides the full path: the folder for relative files, nothing
// but the path itself for absolute ones, and the bare key or resource name elsewhere.
TEST_F(SaveKit3Test, FullPathsByLocation)
{
    SaveKit3Settings file("saves/a.json");
    EXPECT_EQ(file.FullPath(), m_Directory.Path() + "/persistent/saves/a.json");
    file.directory = SaveKit3Directory::kDataPath;
    EXPECT_EQ(file.FullPath(), m_Directory.Path() + "/data/saves/a.json");
    // The directory is still kDataPath here, so getting the path back unchanged shows that an
    // absolute path overrides the folder. Drive-letter paths count as absolute on this platform
    // too.
    for (const char* absolute : {"/abs/file.json", "C:/file.json"})
    {
        file.path = absolute;
        EXPECT_EQ(file.FullPath(), absolute);
    }
    // A letter and a colon at the very start are enough, even without a slash; a colon further
    // along does not count.
    EXPECT_TRUE(SaveKit3Settings::IsAbsolute("c:x"));
    EXPECT_FALSE(SaveKit3Settings::IsAbsolute("rel/x:"));

    SaveKit3Settings odd("x");
    // A value outside the named folders. FullPath throws for it, while Load turns the same failure
    // into false and kNotImplemented, so callers of the static interface need no try block.
    odd.directory = static_cast<SaveKit3Directory>(2);
    EXPECT_THROW(odd.FullPath(), SaveKit3Exception);
    int value = 0;
    EXPECT_FALSE(SaveKit3::Load("k", value, odd));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNotImplemented);

    SaveKit3Settings resource("levels/a.bytes");
    resource.location = SaveKit3Location::kResources;
    EXPECT_EQ(resource.FullPath(), "levels/a");
    // Only the .bytes extension is accepted for resources; any other one is an argument error
    // rather than a missing file.
    resource.path = "levels/a.json";
    EXPECT_FALSE(SaveKit3::FileExists(resource));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kArgument);

    // No persistent folder: an error, not a path under the root.
    m_Services.noFolders = true;
    EXPECT_FALSE(SaveKit3::Save("k", 1, SaveKit3Settings("x.json")));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kIO);
    EXPECT_FALSE(Exists("/x.json"));
    m_Services.noFolders = false;

    SaveKit3Settings prefs("key/with/slashes");
    prefs.location = SaveKit3Location::kPlayerPrefs;
    EXPECT_EQ(prefs.FullPath(), "key/with/slashes");
}

TEST_F(SaveKit3Test, ConstructionFormsAndCopies)
{
    m_Services.defaults.encryptionType = SaveKit3EncryptionType::kAes;
    m_Services.defaults.encryptionPassword = "build secret";
    m_Services.defaults.location = SaveKit3Location::kPlayerPrefs;
    // The defaults are loaded once and then shared, so the cached ones must be dropped before the
    // changes above can show up in new settings.
    SaveKit3Settings::ResetDefaultSettings();

    SaveKit3Settings withDefaults("p");
    EXPECT_EQ(withDefaults.location, SaveKit3Location::kPlayerPrefs);
    EXPECT_EQ(withDefaults.encryptionPassword, "build secret");
    EXPECT_EQ(withDefaults.bufferSize, 64);

    // A null source does not mean the defaults: the fields get their bare initial values, so
    // bufferSize is 0 here and not 64, and neither the AES type nor the preferences location is
    // taken over.
    SaveKit3Settings fromNull("p", nullptr);
    EXPECT_EQ(fromNull.location, SaveKit3Location::kFile);
    EXPECT_EQ(fromNull.directory, SaveKit3Directory::kPersistentDataPath);
    EXPECT_EQ(fromNull.bufferSize, 0);
    EXPECT_EQ(fromNull.encryptionType, SaveKit3EncryptionType::kNone);
    EXPECT_EQ(fromNull.path, "p");

    SaveKit3Settings changed(false);
    changed.referenceMode = SaveKit3ReferenceMode::kByValue;
    changed.bufferSize = 5;
    SaveKit3Settings copy("q", &changed);
    // A copy takes bufferSize from its source but not referenceMode, which goes back to
    // kByRefAndValue. Clone does the same, so code that needs another mode must set it again on
    // every copy.
    EXPECT_EQ(copy.referenceMode, SaveKit3ReferenceMode::kByRefAndValue);
    EXPECT_EQ(copy.bufferSize, 5);
    EXPECT_EQ(changed.Clone().referenceMode, SaveKit3ReferenceMode::kByRefAndValue);

    SaveKit3Settings encrypted("r", SaveKit3EncryptionType::kNone, "", &changed);
    EXPECT_EQ(encrypted.encryptionType, SaveKit3EncryptionType::kNone);
    EXPECT_EQ(encrypted.bufferSize, 5);
    EXPECT_EQ(m_Services.defaultsLoads, 1); // loaded once, then shared
}

TEST_F(SaveKit3Test, MissingDefaultsLogOnceAndSavesStillWork)
{
    m_Services.hasDefaults = false;
    // Without this reset the cached defaults would still be used, and the missing object would go
    // unnoticed.
    SaveKit3Settings::ResetDefaultSettings();
    LogCapture capture;
    SaveKit3Settings first;
    SaveKit3Settings second("other.json");
    // Two settings are built, yet each message is logged once: the failed load is remembered and
    // not tried again for every construction.
    EXPECT_EQ(capture.Count("save defaults object is missing"), 1u);
    EXPECT_EQ(capture.Count("no save defaults"), 1u);
    EXPECT_EQ(first.location, SaveKit3Location::kFile);
    EXPECT_EQ(first.encryptionType, SaveKit3EncryptionType::kNone);
    // No settings are passed, so this save uses the fallback path, which first.path gives below.
    ASSERT_TRUE(SaveKit3::Save("k", 8));
    EXPECT_EQ(SaveKit3::LoadOr("k", 0), 8);
    EXPECT_TRUE(Exists(Persistent(first.path)));
}

TEST_F(SaveKit3Test, UnknownEncryptionTypesAndFormatsMakeNoStream)
{
    SaveKit3Settings settings("x.json");
    settings.encryptionType = static_cast<SaveKit3EncryptionType>(5);
    EXPECT_FALSE(SaveKit3::Save("k", 1, settings));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNotSupported);
    SaveKit3Settings format("x.json");
    format.format = static_cast<SaveKit3Format>(1);
    EXPECT_EQ(SaveKit3Writer::Create(format), nullptr);
    // The unknown format has to be refused before anything is written, which is why no file may
    // exist afterwards.
    EXPECT_FALSE(SaveKit3::Save("k", 1, format));
    EXPECT_FALSE(Exists(Persistent("x.json")));
}

// Without services of its own the kit keeps preference targets in the player's preferences: the
// typed user-defaults store, written to its file when the commit saves the store.
TEST(SaveKit3BuiltInServices, PreferenceTargetsLiveInTheUserDefaultsStore)
{
    TemporaryDirectory directory;
    ASSERT_FALSE(directory.Path().empty());
    const std::string storePath = directory.Path() + "/preferences.json";
    // The store's path is set before the first save, so everything this test writes lands in the
    // temporary directory.
    ASSERT_TRUE(SetStandardUserDefaultsPath(storePath));
    // Null removes the services that another fixture may have installed and brings the built-in
    // ones into play.
    SetSaveKit3Services(nullptr);
    SaveKit3Settings settings(false);
    settings.location = SaveKit3Location::kPlayerPrefs;
    settings.path = "progress";
    settings.bufferSize = 64;

    ASSERT_TRUE(SaveKit3::Save("score", 41, settings));
    ASSERT_TRUE(SaveKit3::Save("name", std::string("ada"), settings));
    UserDefaultsValue stored;
    ASSERT_TRUE(GetStandardUserDefaults().Get("progress", stored));
    EXPECT_EQ(stored.type, UserDefaultsType::kString);
    // After the commit the temporary entry is gone, while the time stamp entry stays beside the
    // target under its own prefix.
    EXPECT_FALSE(GetStandardUserDefaults().HasKey(std::string("progress") + kSaveKit3TemporarySuffix));
    EXPECT_TRUE(GetStandardUserDefaults().HasKey(std::string(kSaveKit3TimestampPrefix) + "progress"));

    // The commit saved the store: a fresh store over the file holds the same entry.
    UserDefaults reopened;
    ASSERT_EQ(reopened.Open(storePath), UserDefaultsOpenResult::kLoaded);
    UserDefaultsValue onDisk;
    ASSERT_TRUE(reopened.Get("progress", onDisk));
    EXPECT_EQ(onDisk.text, stored.text);

    // An encrypted target in the same store reads back after the store is opened again from its
    // file, as after a restart; a wrong password is a clean format error.
    SaveKit3Settings secret = settings;
    secret.path = "secret";
    secret.encryptionType = SaveKit3EncryptionType::kAes;
    secret.encryptionPassword = "pass";
    ASSERT_TRUE(SaveKit3::Save("coins", 250, secret));
    // Clear empties the store in memory and setting the path opens the file again, so the 250 read
    // below can only have come from disk.
    GetStandardUserDefaults().Clear();
    ASSERT_TRUE(SetStandardUserDefaultsPath(storePath));
    EXPECT_EQ(SaveKit3::LoadOr("coins", 0, secret), 250);
    secret.encryptionPassword = "wrong";
    EXPECT_EQ(SaveKit3::LoadOr("coins", -1, secret), -1);
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);

    int score = 0;
    // The plain entry went through the same reopening, so this also shows that saving secret left
    // its neighbour intact.
    ASSERT_TRUE(SaveKit3::Load("score", score, settings));
    EXPECT_EQ(score, 41);
    EXPECT_EQ(SaveKit3::GetKeys(settings), std::optional<std::vector<std::string>>({"name", "score"}));
    ASSERT_TRUE(SaveKit3::DeleteFile(settings));
    EXPECT_FALSE(GetStandardUserDefaults().HasKey("progress"));
    EXPECT_FALSE(SaveKit3::FileExists(settings));
}
