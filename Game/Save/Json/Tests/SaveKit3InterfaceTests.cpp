// The static interface at each storage location, plain and encrypted; commits stopped or failed at
// every step; damaged and wrongly encrypted targets.

#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"

#include "Game/Save/Json/SaveKit3Stream.h"
#include "Tests/LogCapture.h"

#include <fstream>
#include <random>

namespace
{
// One storage place for the tests that run everywhere. Settings() turns it into a target, and the
// list under INSTANTIATE_TEST_SUITE_P decides which places exist, so a new row there runs both
// TEST_P bodies against it.
struct Place
{
    const char* name;
    SaveKit3Location location;
    SaveKit3EncryptionType encryption;
};

// SaveKit3Test brings m_Services and the path helpers, and GetParam() brings the place. A body
// that builds its targets with Settings() therefore runs unchanged for files and preferences,
// plain or encrypted.
class SaveKit3PlaceTest : public SaveKit3Test, public ::testing::WithParamInterface<Place>
{
protected:
    // The password is set for the plain places too. RawTargetsCopiesAndBackups finds the plain
    // file's bytes unchanged, so the encryption type alone decides whether the password is used.
    SaveKit3Settings Settings(const std::string& path) const
    {
        SaveKit3Settings settings = Target(path, GetParam().location);
        settings.encryptionType = GetParam().encryption;
        settings.encryptionPassword = "pass-from-the-build";
        return settings;
    }
    // The stored bytes of the target, read around the kit.
    std::string Stored(const std::string& path)
    {
        if (GetParam().location == SaveKit3Location::kFile)
            return ReadFile(Persistent(path));
        // For preferences the path itself is the key, and the text comes back as stored, still in
        // Base64. A missing key gives an empty string, which a caller can't tell from an empty
        // entry.
        return m_Services.preferences.HasKey(path) ? m_Services.preferences.GetString(path) : std::string();
    }
};
} // namespace

// Takes one target from missing through written and rewritten to deleted. Each block relies on the
// state the block before it left, so their order matters.
TEST_P(SaveKit3PlaceTest, ValuesSaveAndLoad)
{
    SaveKit3Settings target = Settings("progress.json");
    EXPECT_FALSE(SaveKit3::FileExists(target));
    EXPECT_FALSE(SaveKit3::KeyExists("level", target));
    EXPECT_EQ(SaveKit3::LoadOr("level", 9, target), 9);
    int missing = 0;
    // A missing target and a missing key are told apart: here no target exists and the error is
    // kFileNotFound, while further down an existing target without the key gives kKeyNotFound.
    // LoadOr hides both behind its default.
    EXPECT_FALSE(SaveKit3::Load("level", missing, target));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFileNotFound);

    ASSERT_TRUE(SaveKit3::Save("level", 4, target));
    // The name holds a two-byte UTF-8 letter and two quotation marks, so it comes back equal only
    // if the writer escapes quotes and the reader keeps multi-byte text whole.
    ASSERT_TRUE(SaveKit3::Save("name", std::string("R\xC3\xA9my \"2\""), target));
    // 1LL << 40 is 1099511627776, which does not fit in 32 bits, so a reader that narrowed the
    // elements would fail here.
    ASSERT_TRUE(SaveKit3::Save("scores", std::vector<std::int64_t>{3, -1, 1LL << 40}, target));
    EXPECT_TRUE(SaveKit3::FileExists(target));
    EXPECT_TRUE(SaveKit3::KeyExists("level", target));
    EXPECT_FALSE(SaveKit3::KeyExists("other", target));

    int level = 0;
    std::string name;
    std::vector<std::int64_t> scores;
    EXPECT_TRUE(SaveKit3::Load("level", level, target));
    EXPECT_TRUE(SaveKit3::Load("name", name, target));
    EXPECT_TRUE(SaveKit3::Load("scores", scores, target));
    EXPECT_EQ(level, 4);
    EXPECT_EQ(name, "R\xC3\xA9my \"2\"");
    EXPECT_EQ(scores, (std::vector<std::int64_t>{3, -1, 1LL << 40}));
    EXPECT_FALSE(SaveKit3::Load("absent", level, target));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kKeyNotFound);
    EXPECT_EQ(SaveKit3::LoadOr("absent", 7, target), 7);
    // Keys are listed newest first: level, name and scores were saved in that order and come back
    // reversed.
    EXPECT_EQ(*SaveKit3::GetKeys(target), (std::vector<std::string>{"scores", "name", "level"}));

    // Replacing a key moves it first; deleting a key keeps the others.
    ASSERT_TRUE(SaveKit3::Save("level", 5, target));
    EXPECT_EQ(*SaveKit3::GetKeys(target), (std::vector<std::string>{"level", "scores", "name"}));
    ASSERT_TRUE(SaveKit3::DeleteKey("scores", target));
    EXPECT_EQ(*SaveKit3::GetKeys(target), (std::vector<std::string>{"level", "name"}));
    // The default 0 differs from both saved values, 4 and 5, so an answer of 5 shows that the
    // replacement was stored and survived the deletion of scores.
    EXPECT_EQ(SaveKit3::LoadOr("level", 0, target), 5);

    ASSERT_TRUE(SaveKit3::DeleteFile(target));
    EXPECT_FALSE(SaveKit3::FileExists(target));
    EXPECT_TRUE(SaveKit3::DeleteKey("level", target)); // a missing target: nothing to do
    // Deleting a key from a missing target must not create that target as a side effect.
    EXPECT_FALSE(SaveKit3::FileExists(target));
}

// Works on whole targets rather than keys. raw.txt must hold "first" again after the backup block,
// because the copy block takes it as its source.
TEST_P(SaveKit3PlaceTest, RawTargetsCopiesAndBackups)
{
    SaveKit3Settings target = Settings("raw.txt");
    ASSERT_TRUE(SaveKit3::SaveRaw(std::string("first"), target));
    // The "?" stands in for a failed load, so a failure shows up as a readable mismatch instead of
    // a dereference of an empty optional.
    EXPECT_EQ(SaveKit3::LoadRawString(target).value_or("?"), "first");
    const std::string stored = Stored("raw.txt");
    // Only a plain file keeps the bytes as given. Preferences hold Base64, "Zmlyc3Q=" for a plain
    // "first", and an encrypted target starts with its vector. find() answering 0 would mean that
    // the stored text begins with the word itself.
    if (GetParam().encryption == SaveKit3EncryptionType::kNone && GetParam().location == SaveKit3Location::kFile)
        EXPECT_EQ(stored, "first");
    else
        EXPECT_NE(stored.find("first"), 0u);

    ASSERT_TRUE(SaveKit3::CreateBackup(target));
    // Overwriting the target must leave its backup alone, or the restore below would bring back
    // "second".
    ASSERT_TRUE(SaveKit3::SaveRaw(std::string("second"), target));
    EXPECT_EQ(SaveKit3::LoadRawString(target).value_or("?"), "second");
    EXPECT_TRUE(SaveKit3::RestoreBackup(target));
    EXPECT_EQ(SaveKit3::LoadRawString(target).value_or("?"), "first");
    EXPECT_FALSE(SaveKit3::RestoreBackup(target)); // the backup was moved back
    EXPECT_EQ(SaveKit3::LoadRawString(target).value_or("?"), "first");

    SaveKit3Settings copy = Settings("copy.txt");
    ASSERT_TRUE(SaveKit3::SaveRaw(std::string("old copy"), copy));
    // Copying a missing source counts as success and leaves the destination as it was, neither
    // emptied nor removed. A caller that needs to know whether anything was copied has to check
    // the source first.
    ASSERT_TRUE(SaveKit3::CopyFile(Settings("missing.txt"), copy)); // nothing to copy
    EXPECT_EQ(SaveKit3::LoadRawString(copy).value_or("?"), "old copy");
    ASSERT_TRUE(SaveKit3::CopyFile(target, copy));
    EXPECT_EQ(SaveKit3::LoadRawString(copy).value_or("?"), "first");
    SaveKit3Settings renamed = Settings("renamed.txt");
    ASSERT_TRUE(SaveKit3::RenameFile(copy, renamed));
    EXPECT_FALSE(SaveKit3::FileExists(copy));
    EXPECT_EQ(SaveKit3::LoadRawString(renamed).value_or("?"), "first");

    // Appends are always plain and go straight to the target.
    SaveKit3Settings log = Settings("log.txt");
    ASSERT_TRUE(SaveKit3::AppendRaw(std::string("ab"), log));
    ASSERT_TRUE(SaveKit3::AppendRaw(std::string("cd"), log));
    // In the encrypted places log still asks for AES, but the appended bytes are plain, so they
    // are read through a copy of the settings with encryption off. "abcd" shows that the second
    // append kept the first.
    SaveKit3Settings plainLog = log;
    plainLog.encryptionType = SaveKit3EncryptionType::kNone;
    EXPECT_EQ(SaveKit3::LoadRawString(plainLog).value_or("?"), "abcd");

    std::optional<scripting::DateTime> stamp = SaveKit3::GetTimestamp(target);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(scripting::DateTimeKindOf(*stamp), scripting::DateTimeKind::Utc);
    EXPECT_GT(scripting::DateTimeTicks(*stamp), kSaveKit3UnixEpochTicks);
    // A target that was never written answers the Unix epoch, not an empty optional. Callers
    // recognise "no save yet" by comparing with kSaveKit3UnixEpochTicks.
    std::optional<scripting::DateTime> never = SaveKit3::GetTimestamp(Settings("never.txt"));
    ASSERT_TRUE(never.has_value());
    EXPECT_EQ(scripting::DateTimeKindOf(*never), scripting::DateTimeKind::Utc);
    EXPECT_EQ(scripting::DateTimeTicks(*never), kSaveKit3UnixEpochTicks);
}

// Two bodies times four places make eight tests. The lambda turns Place.name into the test's
// suffix, as in ValuesSaveAndLoad/EncryptedPrefs, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Places, SaveKit3PlaceTest,
                         ::testing::Values(Place{"File", SaveKit3Location::kFile, SaveKit3EncryptionType::kNone},
                                           Place{"EncryptedFile", SaveKit3Location::kFile, SaveKit3EncryptionType::kAes},
                                           Place{"Prefs", SaveKit3Location::kPlayerPrefs, SaveKit3EncryptionType::kNone},
                                           Place{"EncryptedPrefs", SaveKit3Location::kPlayerPrefs,
                                                 SaveKit3EncryptionType::kAes}),
                         [](const ::testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

// Neither location can keep a save, but they answer differently: memory accepts the write and
// forgets it, while resources refuse it with kNotSupported.
TEST_F(SaveKit3Test, MemoryAndResourceLocations)
{
    SaveKit3Settings memory = Target("m", SaveKit3Location::kMemory);
    EXPECT_TRUE(SaveKit3::Save("k", 1, memory)); // written to a buffer nothing keeps
    EXPECT_FALSE(SaveKit3::FileExists(memory));
    EXPECT_EQ(SaveKit3::LoadOr("k", 0, memory), 0);
    EXPECT_EQ(SaveKit3Stream::CreateStream(memory, SaveKit3StreamMode::kRead), nullptr);

    m_Services.resources["levels/start"] = "{\"k\":{\"__type\":\"System.Int32,mscorlib\",\"value\":42}}";
    m_Services.resources["levels/empty"] = "";
    // FullPath drops the .bytes extension, so "levels/start.bytes" finds the entry stored above
    // under "levels/start".
    SaveKit3Settings resource = Target("levels/start.bytes", SaveKit3Location::kResources);
    EXPECT_EQ(resource.FullPath(), "levels/start");
    EXPECT_TRUE(SaveKit3::FileExists(resource));
    EXPECT_EQ(SaveKit3::LoadOr("k", 0, resource), 42);
    EXPECT_FALSE(SaveKit3::Save("k", 1, resource));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNotSupported);
    EXPECT_FALSE(SaveKit3::DeleteFile(resource));
    EXPECT_FALSE(SaveKit3::DeleteKey("k", resource));
    EXPECT_FALSE(SaveKit3::GetFiles(resource).has_value());
    // A resource that exists but holds no bytes opens no stream at all, so code that reads one
    // must take null as an ordinary answer.
    EXPECT_EQ(SaveKit3Stream::CreateStream(Target("levels/empty.bytes", SaveKit3Location::kResources),
                                           SaveKit3StreamMode::kRead),
              nullptr);
    EXPECT_EQ(SaveKit3::LoadOr("k", 3, Target("levels/none.bytes", SaveKit3Location::kResources)), 3);
}

TEST_F(SaveKit3Test, FilesAndFoldersOfTheFileLocation)
{
    ASSERT_TRUE(SaveKit3::SaveRaw(std::string("1"), Target("slots/a.json")));
    ASSERT_TRUE(SaveKit3::SaveRaw(std::string("2"), Target("slots/b.json")));
    ASSERT_TRUE(SaveKit3::SaveRaw(std::string("3"), Target("slots/deep/c.json")));
    // The listing covers the folder's own entries by bare name: deep/c.json is left out here, and
    // the folder deep shows up only in GetDirectories.
    EXPECT_EQ(*SaveKit3::GetFiles(Target("slots")), (std::vector<std::string>{"a.json", "b.json"}));
    EXPECT_EQ(*SaveKit3::GetDirectories(Target("slots")), (std::vector<std::string>{"deep"}));
    EXPECT_TRUE(SaveKit3::DirectoryExists(Target("slots/deep")));
    // False has two meanings for DirectoryExists: no such folder, or a location that has no
    // folders. Only the last error, kNotSupported here, separates them.
    EXPECT_FALSE(SaveKit3::DirectoryExists(Target("slots", SaveKit3Location::kPlayerPrefs)));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNotSupported);
    // The folder still holds two files and a filled subfolder at this point, so the deletion has
    // to be recursive.
    EXPECT_TRUE(SaveKit3::DeleteDirectory(Target("slots")));
    EXPECT_FALSE(SaveKit3::DirectoryExists(Target("slots")));
    EXPECT_FALSE(SaveKit3::SaveImage(Target("shot.png")));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kMissingMethod);
    // The last error is kMissingMethod here, with the services as the fixture leaves them. The
    // next test sets download.available before it expects a clip.
    EXPECT_EQ(SaveKit3::LoadAudio("clip.wav", Target("clip.wav")), nullptr);
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kMissingMethod);
}

// LoadAudio asks the services for the local file's address of the full path; per platform the
// extension the audio module cannot decode is refused before any download, the web player only
// logs; a failed download is an error with its text; the clip the services made is the answer.
TEST_F(SaveKit3Test, LoadAudioDownloadsTheLocalFileOfTheFullPath)
{
    auto* clip = reinterpret_cast<RazezAraruz::AudioClip*>(&m_Services); // a marker, never used
    // One LoadAudio call and its outcome. The error kind and the returned clip are separate fields
    // because they can go together: the row for platform 17 leaves kNotSupported as the last error
    // and still returns the clip.
    struct Case
    {
        const char* path;
        std::int32_t platform;
        const char* error; // the download's
        bool downloads;
        SaveKit3ErrorKind kind;
        bool answersClip;
    };
    // The upper-case .MP3 row is refused like the lower-case ones, so the extension has to be
    // compared without regard to case.
    const Case cases[] = {
        {"music/theme.wav", 8, "", true, SaveKit3ErrorKind::kNone, true},
        {"theme.OGG", 2, "", true, SaveKit3ErrorKind::kNone, true},
        {"theme.mp3", 8, "", false, SaveKit3ErrorKind::kInvalidOperation, false},
        {"theme.MP3", 1, "", false, SaveKit3ErrorKind::kInvalidOperation, false},
        {"theme.mp3", 20, "", false, SaveKit3ErrorKind::kInvalidOperation, false},
        {"theme.mp3", 7, "", true, SaveKit3ErrorKind::kNone, true},          // no rule on this platform
        {"theme.wav", 17, "", true, SaveKit3ErrorKind::kNotSupported, true}, // logged, then loaded
        {"absent.wav", 8, "Cannot resolve destination host", true, SaveKit3ErrorKind::kIO, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " on " + std::to_string(c.platform));
        m_Services.platform = c.platform;
        // The list gathers every request, so it is emptied for each case; otherwise the count and
        // downloads[0] below would speak of an earlier row.
        m_Services.downloads.clear();
        m_Services.download.available = true;
        m_Services.download.error = c.error;
        m_Services.download.clip = clip; // with an error too: the kit must not answer it
        const SaveKit3Settings settings = Target(c.path);
        LogCapture log;
        EXPECT_EQ(SaveKit3::LoadAudio(c.path, settings), c.answersClip ? clip : nullptr);
        // A kNone row can follow a failed one: "theme.mp3" on platform 7 comes right after a
        // refusal, so LoadAudio must clear the error the earlier call left behind.
        EXPECT_EQ(SaveKit3LastError().kind, c.kind);
        // An ASSERT, because downloads[0] is read next and must exist. For the refused rows the
        // count of 0 proves that the extension was checked before any request went out.
        ASSERT_EQ(m_Services.downloads.size(), c.downloads ? 1u : 0u);
        if (c.downloads)
        {
            EXPECT_EQ(m_Services.downloads[0], "file://" + SaveKit3Settings(c.path, &settings).FullPath());
        }
        if (c.error[0] != 0)
        {
            EXPECT_NE(std::string(SaveKit3LastError().message).find(c.error), std::string::npos);
        }
    }
}

TEST_F(SaveKit3Test, PreferenceWritesReachTheKeyOnlyAtTheCommit)
{
    SaveKit3Settings prefs = Target("slot", SaveKit3Location::kPlayerPrefs);
    // A write goes through three stages: the caller fills Bytes(), Dispose stores them in Base64
    // under "slot.tmp" ("data" becomes "ZGF0YQ=="), and CommitBackup moves that entry to "slot".
    std::unique_ptr<SaveKit3Stream> stream = SaveKit3Stream::CreateStream(prefs, SaveKit3StreamMode::kWrite);
    stream->Bytes() = AsBytes("data");
    stream->Dispose();
    stream->Dispose(); // once only
    EXPECT_FALSE(m_Services.preferences.HasKey("slot"));
    EXPECT_EQ(m_Services.preferences.GetString("slot.tmp"), "ZGF0YQ==");
    // Dispose writes the time stamp, not the commit, so a stamp can exist while the entry itself
    // does not yet.
    EXPECT_TRUE(m_Services.preferences.HasKey("timestamp_slot"));
    SaveKit3Stream::CommitBackup(prefs);
    EXPECT_EQ(m_Services.preferences.GetString("slot"), "ZGF0YQ==");
    EXPECT_FALSE(m_Services.preferences.HasKey("slot.tmp"));
    // One save of the store for two Dispose calls and one commit: the stream's own writes stay in
    // memory until the commit.
    EXPECT_EQ(m_Services.preferences.saves, 1);

    // An empty write leaves the entry and its time stamp as they were, also through a commit.
    const std::string stamp = m_Services.preferences.GetString("timestamp_slot");
    // Nothing is put into Bytes() before Dispose. The commit that follows must neither throw nor
    // replace the stored entry with an empty text.
    std::unique_ptr<SaveKit3Stream> empty = SaveKit3Stream::CreateStream(prefs, SaveKit3StreamMode::kWrite);
    empty->Dispose();
    SaveKit3Stream::CommitBackup(prefs);
    EXPECT_EQ(m_Services.preferences.GetString("slot"), "ZGF0YQ==");
    EXPECT_EQ(m_Services.preferences.GetString("timestamp_slot"), stamp);

    // A stored entry that is not Base64 is a clean error.
    m_Services.preferences.values["bad"] = "%%%";
    EXPECT_FALSE(SaveKit3::LoadRawBytes(Target("bad", SaveKit3Location::kPlayerPrefs)).has_value());
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
}

// The preference location's time stamp is the tick text a write stored, read back as a UTC date;
// a stored text that is no tick count of a date is a clean format error, never a wrong date.
TEST_F(SaveKit3Test, PreferenceTimestampsAreUtcDatesOfTheStoredTicks)
{
    SaveKit3Settings prefs = Target("stamped", SaveKit3Location::kPlayerPrefs);
    struct Case
    {
        const char* stored; // null: no time stamp entry
        // The ticks to expect; nullopt means that GetTimestamp must refuse the stored text with
        // kFormat.
        std::optional<std::int64_t> ticks;
    };
    // A missing entry means the epoch, but an empty one is an error. The two long values sit on
    // either side of the largest date, one tick apart. "12ab" must not be read as 12, and the
    // twenty-digit value exceeds 64 bits and must be refused rather than wrapped.
    const Case cases[] = {
        {nullptr, kSaveKit3UnixEpochTicks},
        {"0", 0},
        {"638000000000000000", 638000000000000000},
        {"3155378975999999999", scripting::kDateTimeMaxTicks},
        {"3155378976000000000", std::nullopt}, // past 9999-12-31
        {"-1", std::nullopt},
        {"12ab", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(none)");
        // The entry is erased first because a null row writes nothing and would otherwise be
        // judged by the stamp of the row before it.
        m_Services.preferences.values.erase("timestamp_stamped");
        if (c.stored != nullptr)
            m_Services.preferences.values["timestamp_stamped"] = c.stored;
        const std::optional<scripting::DateTime> stamp = SaveKit3::GetTimestamp(prefs);
        ASSERT_EQ(stamp.has_value(), c.ticks.has_value());
        if (!c.ticks.has_value())
        {
            EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
            continue;
        }
        EXPECT_EQ(scripting::DateTimeTicks(*stamp), *c.ticks);
        EXPECT_EQ(scripting::DateTimeKindOf(*stamp), scripting::DateTimeKind::Utc);
    }

    // A write stores the time of the write.
    const std::int64_t before = scripting::DateTimeTicks(scripting::DateTimeUtcNow());
    ASSERT_TRUE(SaveKit3::SaveRaw(std::string("x"), prefs));
    // The stamp has to lie between the two clock readings. The bounds are inclusive, since all
    // three can fall on the same tick.
    const std::int64_t after = scripting::DateTimeTicks(scripting::DateTimeUtcNow());
    const std::optional<scripting::DateTime> written = SaveKit3::GetTimestamp(prefs);
    ASSERT_TRUE(written.has_value());
    EXPECT_GE(scripting::DateTimeTicks(*written), before);
    EXPECT_LE(scripting::DateTimeTicks(*written), after);
}

// EffectiveLocation, not the kind of target the caller asked for, decides where the data goes. On
// this platform the path is used unchanged as a preference key and no file appears.
TEST_F(SaveKit3Test, WebPlayerFilesBecomePreferences)
{
    m_Services.platform = kSaveKit3WebPlayerPlatform;
    SaveKit3Settings file = Target("web.json");
    EXPECT_EQ(file.EffectiveLocation(), SaveKit3Location::kPlayerPrefs);
    EXPECT_EQ(file.FullPath(), "web.json");
    ASSERT_TRUE(SaveKit3::Save("k", 2, file));
    EXPECT_TRUE(m_Services.preferences.HasKey("web.json"));
    EXPECT_FALSE(Exists(Persistent("web.json")));
    EXPECT_EQ(SaveKit3::LoadOr("k", 0, file), 2);
}

// ---- encryption ----

TEST_F(SaveKit3Test, EncryptedContainerSizesAndFreshVectors)
{
    SaveKit3Settings target = Target("enc.bin");
    target.encryptionType = SaveKit3EncryptionType::kAes;
    target.encryptionPassword = "pw";
    // The sizes sit on both sides of the 16-byte block edges, where padding changes the length,
    // and include the empty input.
    for (std::size_t n : {0u, 1u, 15u, 16u, 31u, 32u, 100u})
    {
        std::vector<std::uint8_t> plain(n, 'x');
        ASSERT_TRUE(SaveKit3::SaveRaw(plain, target));
        std::string first = ReadFile(Persistent("enc.bin"));
        // The vector takes 16 bytes and padding adds at least one byte, so a full block grows by
        // another. For n = 15 that is 16 + 16 = 32, for n = 16 it is 16 + 32 = 48, and for n = 100
        // it is 16 + 112 = 128.
        EXPECT_EQ(first.size(), 16 + 16 * (n / 16 + 1)) << n;
        // Saving the same bytes again must give a different file. Equal files would mean that the
        // vector was reused, and would show an onlooker that the content had not changed.
        ASSERT_TRUE(SaveKit3::SaveRaw(plain, target));
        std::string second = ReadFile(Persistent("enc.bin"));
        EXPECT_EQ(second.size(), first.size());
        EXPECT_NE(second, first) << n;
        // The fallback is a one-byte vector because for n = 0 the right answer is an empty one; an
        // empty fallback would let a failed load pass.
        EXPECT_EQ(SaveKit3::LoadRawBytes(target).value_or(std::vector<std::uint8_t>{1}), plain);
    }
}

TEST_F(SaveKit3Test, WrongPasswordsAndDamagedCiphertextAreCleanErrors)
{
    SaveKit3Settings target = Target("enc.json");
    target.encryptionType = SaveKit3EncryptionType::kAes;
    target.encryptionPassword = "right";
    ASSERT_TRUE(SaveKit3::Save("k", 11, target));
    const std::string stored = ReadFile(Persistent("enc.json"));

    SaveKit3Settings wrong = target;
    wrong.encryptionPassword = "wrong";
    int value = 0;
    LogCapture capture;
    EXPECT_FALSE(SaveKit3::Load("k", value, wrong));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
    // Save reads the existing target and merges the new key into it. If it went on without being
    // able to decrypt, the file would be replaced and "k" lost, so the save must fail and leave
    // every byte in place.
    EXPECT_FALSE(SaveKit3::Save("other", 1, wrong)); // the merge cannot read the old file
    EXPECT_EQ(ReadFile(Persistent("enc.json")), stored);
    EXPECT_TRUE(capture.Contains("password is wrong"));

    // A key that decrypts to noise with valid padding (a wrong password, about once in 256 tries) is
    // the same failed decryption, not a text error: the file holds the right password's encryption
    // of bytes that are no UTF-8 text.
    {
        // 0xC3 opens a two-byte sequence that 0x28 cannot continue. The bytes are sealed with the
        // right password, so decryption and padding succeed and only the text check can object.
        const std::vector<std::uint8_t> noise = {0xC3, 0x28, 0xFF, 0xFE, 0x80, 0x41};
        const std::vector<std::uint8_t> sealed = SaveKit3Encrypt(noise, "right");
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before Load opens it.
        std::ofstream(Persistent("enc.json"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(sealed.data()), std::streamsize(sealed.size()));
        LogCapture noiseCapture;
        EXPECT_FALSE(SaveKit3::Load("k", value, target));
        EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
        EXPECT_TRUE(noiseCapture.Contains("password is wrong")) << "decrypted noise is a failed decryption";
        std::ofstream(Persistent("enc.json"), std::ios::binary | std::ios::trunc) << stored;
    }

    // Byte flips and cuts: the value or a clean error, never another value.
    for (std::size_t i = 0; i < stored.size(); ++i)
    {
        std::string damaged = stored;
        // XOR with a non-zero value changes the byte whatever it was, so no round tests an
        // undamaged file by accident.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
        WriteFile(Persistent("flip.json"), damaged);
        SaveKit3Settings flip = target;
        flip.path = "flip.json";
        int read = -1;
        if (SaveKit3::Load("k", read, flip))
            EXPECT_EQ(read, 11) << i;
        else
            EXPECT_NE(SaveKit3LastError().kind, SaveKit3ErrorKind::kNone);
        // Cuts run from an empty file to one lacking just its last byte. Unlike a flip, a cut may
        // not load at all: even one missing byte leaves the ciphertext short of whole blocks.
        WriteFile(Persistent("flip.json"), stored.substr(0, i));
        EXPECT_FALSE(SaveKit3::Load("k", read, flip)) << "cut at " << i;
    }
}

// ---- commits ----

namespace
{
// Counts the steps of kept writes; at step `faultAt` the step fails (`crash` false: the kit's own
// clean-up still runs) or the process "stops" (`crash` true: that step and everything after it does
// nothing, as after a power cut).
class FaultyFileSystem final : public SaveKit3FileSystem
{
public:
    // Counted from zero. The default -1 matches no step, so an untouched object behaves like the
    // real file system.
    int faultAt = -1;
    bool crash = false;
    int steps = 0;
    // Tells the test whether the chosen step was reached at all; if it was not, faultAt lies past
    // the last step of the save.
    bool faulted = false;
    bool stopped = false;

    int OpenForWrite(const std::string& path, bool append) override
    {
        // A refused open answers -1 as the failed handle and does not reach the base class, so no
        // file is created or truncated.
        return Step() ? SaveKit3FileSystem::OpenForWrite(path, append) : -1;
    }
    bool Write(int handle, const std::uint8_t* data, std::size_t count) override
    {
        if (!Step())
            return false;
        // A failed write may have put part of the bytes down.
        return SaveKit3FileSystem::Write(handle, data, count);
    }
    bool Sync(int handle) override { return Step() && SaveKit3FileSystem::Sync(handle); }
    bool Close(int handle) override
    {
        bool ok = Step();
        SaveKit3FileSystem::Close(handle); // the descriptor is released either way
        return ok;
    }
    bool Rename(const std::string& from, const std::string& to) override
    {
        // The && keeps the real rename from running on a faulted step, so the target still holds
        // its old content then.
        return Step() && SaveKit3FileSystem::Rename(from, to);
    }
    bool SyncFolder(const std::string& folder) override { return Step() && SaveKit3FileSystem::SyncFolder(folder); }
    // Not a counted step, so the clean-up can't be chosen as the one that fails. After a simulated
    // stop it does nothing, and a temporary file already written stays behind as it would after a
    // power cut.
    bool Remove(const std::string& path) override { return !stopped && SaveKit3FileSystem::Remove(path); }

private:
    // Counts a step and says whether it may go on. With faultAt 2 the answers are true, true,
    // false; after that they are true again if crash is false, and false from then on if it is
    // true.
    bool Step()
    {
        if (stopped)
            return false;
        if (steps++ == faultAt)
        {
            faulted = true;
            stopped = crash;
            return false;
        }
        return true;
    }
};
} // namespace

TEST_F(SaveKit3Test, CommitStoppedOrFailedAtAnyStepLeavesAWholeFile)
{
    SaveKit3Settings target = Target("commit.json");
    // Produces the two whole texts, with k = 1 and with k = 2. Each round starts from the first
    // and repeats the save that made the second, so any other content is a torn write.
    ASSERT_TRUE(SaveKit3::Save("k", 1, target));
    const std::string oldText = ReadFile(Persistent("commit.json"));
    ASSERT_TRUE(SaveKit3::Save("k", 2, target));
    const std::string newText = ReadFile(Persistent("commit.json"));
    ASSERT_NE(oldText, newText);

    for (bool crash : {false, true})
    {
        // No upper bound is needed: the fault moves one step further each round, and the loop ends
        // with the first save that finishes before reaching it.
        for (int step = 0;; ++step)
        {
            WriteFile(Persistent("commit.json"), oldText);
            std::remove(Persistent("commit.json.tmp").c_str());
            FaultyFileSystem faulty;
            faulty.faultAt = step;
            faulty.crash = crash;
            SetSaveKit3FileSystem(&faulty);
            bool saved = SaveKit3::Save("k", 2, target);
            // The kit holds a pointer to faulty, which goes out of scope with this round, so the
            // normal file system goes back in before the results are read.
            SetSaveKit3FileSystem(nullptr);
            const std::string now = ReadFile(Persistent("commit.json"));
            // Both texts are allowed because a fault before the rename leaves the old one, while
            // one in the folder sync after it leaves the new one, even though Save answers false.
            EXPECT_TRUE(now == oldText || now == newText) << "step " << step << " crash " << crash << ": " << now;
            if (!faulty.faulted)
            {
                EXPECT_TRUE(saved);
                EXPECT_EQ(now, newText);
                // Without this floor the test would pass emptily if the kit bypassed faulty: step
                // 0 would then succeed at once and end the loop.
                EXPECT_GE(step, 5); // open, write, flush, close, rename, folder sync were all seen
                break;
            }
            EXPECT_FALSE(saved) << step;
            // Left out after a crash, where Remove does nothing, and after the rename, which has
            // already used up the temporary file.
            if (!crash && now == oldText)
            {
                EXPECT_FALSE(Exists(Persistent("commit.json.tmp"))) << "a failed save removes its temporary file";
            }
            // The next save after the fault succeeds and reads whatever whole file is there.
            ASSERT_TRUE(SaveKit3::Save("j", 3, target));
            EXPECT_EQ(SaveKit3::LoadOr("j", 0, target), 3);
        }
    }
}

TEST_F(SaveKit3Test, AnAbortedSaveLeavesTheTargetAlone)
{
    SaveKit3Settings target = Target("abort.json");
    ASSERT_TRUE(SaveKit3::Save("k", 1, target));
    const std::string before = ReadFile(Persistent("abort.json"));
    // A text that is not UTF-8 cannot be written: the save stops before its commit.
    EXPECT_FALSE(SaveKit3::Save("bad", std::string("\xC0\x80"), target));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
    EXPECT_EQ(ReadFile(Persistent("abort.json")), before);
    EXPECT_FALSE(Exists(Persistent("abort.json.tmp")));
}

TEST_F(SaveKit3Test, FileWritesReachTheTargetOnlyAtCommitBackup)
{
    SaveKit3Settings target = Target("backup.json");
    WriteFile(Persistent("backup.json"), "old");
    std::unique_ptr<SaveKit3Stream> stream = SaveKit3Stream::CreateStream(target, SaveKit3StreamMode::kWrite);
    ASSERT_NE(stream, nullptr);
    stream->Bytes() = AsBytes("new");
    stream->Dispose();
    EXPECT_EQ(ReadFile(Persistent("backup.json")), "old");
    EXPECT_EQ(ReadFile(Persistent("backup.json.tmp")), "new");
    SaveKit3Stream::CommitBackup(target);
    EXPECT_EQ(ReadFile(Persistent("backup.json")), "new");
    EXPECT_FALSE(Exists(Persistent("backup.json.tmp")));

    // A second commit has no temporary copy to put in place: an error, and the data stands.
    EXPECT_THROW(SaveKit3Stream::CommitBackup(target), SaveKit3Exception);
    EXPECT_EQ(ReadFile(Persistent("backup.json")), "new");
}
