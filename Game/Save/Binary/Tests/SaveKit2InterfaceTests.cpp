/*
 * Drives the static SaveKit2 calls end to end: values and raw bytes go to files or preferences
 * under an identifier string and are read back, listed, renamed, cached and deleted. The
 * identifier carries the target, the tag and options such as encryption, so one parameterised
 * scenario covers several storage and cipher pairings by changing strings. Failures show first in
 * the return value and then in SaveKit2LastError(), which must be read before the next kit call,
 * since that call can change it.
 */
#include "Game/Save/Binary/SaveKit2.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"

#include <filesystem>

namespace
{
struct TargetCase
{
    const char* name;
    const char* identifier;
    SaveKit2WriteMode mode;
    // Appended after the tag, so a non-empty value has to begin with '&'; the '?' is already in
    // place.
    const char* parameters;
};

class SaveKit2RoundTripTest : public SaveKit2Test, public ::testing::WithParamInterface<TargetCase>
{
protected:
    // Puts the tag first, then the case's options: Id("int") for FileXor gives
    // r/a.dat?tag=int&encrypt=true&encryptiontype=xor. Different tags therefore address the same
    // target.
    std::string Id(const std::string& tag) const
    {
        return std::string(GetParam().identifier) + "?tag=" + tag + GetParam().parameters;
    }
    SaveKit2Settings Settings() const
    {
        SaveKit2Settings settings;
        settings.writeMode = GetParam().mode;
        // Set for plain cases too; encrypt=true in the identifier is what switches encryption on.
        // Loads need these settings as well as saves, so that the password matches.
        settings.encryptionPassword = "pw";
        return settings;
    }
};

TEST_P(SaveKit2RoundTripTest, ValuesAndCollectionsRoundTrip)
{
    // Four saves go to one target, so a later save has to keep the entries already there instead
    // of replacing the content.
    ASSERT_TRUE(SaveKit2::Save(std::int32_t{42}, Id("int"), Settings()));
    ASSERT_TRUE(SaveKit2::Save(std::string("text"), Id("text"), Settings()));
    ASSERT_TRUE(SaveKit2::Save(std::vector<float>{1, 2}, Id("floats"), Settings()));
    std::unordered_map<std::string, std::int64_t> map{{"a", 1}, {"b", 2}};
    ASSERT_TRUE(SaveKit2::Save(map, Id("map"), Settings()));
    std::int32_t number = 0;
    std::string text;
    std::vector<float> floats;
    std::unordered_map<std::string, std::int64_t> loadedMap;
    ASSERT_TRUE(SaveKit2::Load(Id("int"), number, Settings()));
    ASSERT_TRUE(SaveKit2::Load(Id("text"), text, Settings()));
    ASSERT_TRUE(SaveKit2::Load(Id("floats"), floats, Settings()));
    ASSERT_TRUE(SaveKit2::Load(Id("map"), loadedMap, Settings()));
    EXPECT_EQ(number, 42);
    EXPECT_EQ(text, "text");
    EXPECT_EQ(floats, (std::vector<float>{1, 2}));
    EXPECT_EQ(loadedMap, map);
    // Tag x was never saved: listing covers the whole target and ignores the tag. The newest entry
    // comes first, so saving int, text, floats, map lists as map, floats, text, int.
    EXPECT_EQ(SaveKit2::GetTags(Id("x"), Settings()),
              (std::vector<std::string>{"map", "floats", "text", "int"}));
    // any_cast throws on a different type, so this also checks that the stored type is recovered
    // without the caller naming it to the load.
    EXPECT_EQ(std::any_cast<std::string>(SaveKit2::LoadObject(Id("text"), Settings())), "text");
    EXPECT_TRUE(SaveKit2::Exists(Id("int"), Settings()));
    EXPECT_TRUE(SaveKit2::Delete(Id("int"), Settings()));
    EXPECT_FALSE(SaveKit2::Exists(Id("int"), Settings()));
    EXPECT_EQ(SaveKit2::GetTags(Id("x"), Settings()), (std::vector<std::string>{"map", "floats", "text"}));
    EXPECT_EQ(SaveKit2::LoadAll(Id("x"), Settings()).Count(), 3u);
}

// FileTemporaryAes gives no encryptiontype and so uses the default, which the settings tests
// expect to be AES. The preference cases also vary how the location and the cipher type are
// spelled.
INSTANTIATE_TEST_SUITE_P(
    Targets, SaveKit2RoundTripTest,
    ::testing::Values(
        TargetCase{"FilePlain", "r/a.dat", SaveKit2WriteMode::kMemoryBuffer, ""},
        TargetCase{"FileTemporaryPlain", "r/a.dat", SaveKit2WriteMode::kTemporaryFile, ""},
        TargetCase{"FileXor", "r/a.dat", SaveKit2WriteMode::kMemoryBuffer,
                   "&encrypt=true&encryptiontype=xor"},
        TargetCase{"FileTemporaryAes", "r/a.dat", SaveKit2WriteMode::kTemporaryFile, "&encrypt=true"},
        TargetCase{"PrefsPlain", "a.dat", SaveKit2WriteMode::kMemoryBuffer, "&location=PlayerPrefs"},
        TargetCase{"PrefsXor", "a.dat", SaveKit2WriteMode::kTemporaryFile,
                   "&location=PlayerPrefs&encrypt=true&encryptiontype=1"},
        TargetCase{"PrefsAes", "a.dat", SaveKit2WriteMode::kMemoryBuffer,
                   "&location=playerprefs&encrypt=true&encryptiontype=aes"}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

TEST_F(SaveKit2Test, RawTargetsHoldExactlyTheirBytes)
{
    ASSERT_TRUE(SaveKit2::SaveRaw(std::string("abc"), "raw.txt"));
    EXPECT_EQ(SaveKit2::LoadRaw("raw.txt"), Bytes({'a', 'b', 'c'}));
    ASSERT_TRUE(SaveKit2::AppendRaw(Bytes{}, "raw.txt"));
    EXPECT_EQ(SaveKit2::LoadRaw("raw.txt"), Bytes({'a', 'b', 'c'}));
    ASSERT_TRUE(SaveKit2::AppendRaw(std::string("de"), "raw.txt"));
    EXPECT_EQ(SaveKit2::LoadRaw("raw.txt"), Bytes({'a', 'b', 'c', 'd', 'e'}));
    ASSERT_TRUE(SaveKit2::SaveRaw(Bytes{}, "raw.txt"));
    // An empty target differs from an absent one: the result must hold a value with zero bytes,
    // whereas loading an absent file gives no value.
    EXPECT_EQ(SaveKit2::LoadRaw("raw.txt"), Bytes{});
}

TEST_F(SaveKit2Test, FailuresReturnTheirValueAndTellTheKind)
{
    LogCapture log;
    std::int32_t value = 7;
    EXPECT_FALSE(SaveKit2::Load("absent.dat?tag=a", value));
    EXPECT_EQ(SaveKit2LastError().kind, SaveKit2ErrorKind::kFileNotFound);
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(SaveKit2::LoadRaw("absent.dat").has_value());
    EXPECT_FALSE(SaveKit2::LoadObject("absent.dat?tag=a").has_value());
    ASSERT_TRUE(SaveKit2::SaveRaw(Bytes{0x41, 0x42}, "bad.dat"));
    EXPECT_TRUE(SaveKit2::GetTags("bad.dat").empty());
    EXPECT_EQ(SaveKit2LastError().kind, SaveKit2ErrorKind::kFormat);
    // No a.png was written, yet the kind is kMissingMethod and not kFileNotFound, so lack of
    // support is reported ahead of a missing file.
    EXPECT_FALSE(SaveKit2::LoadImage("a.png"));
    EXPECT_EQ(SaveKit2LastError().kind, SaveKit2ErrorKind::kMissingMethod);
    EXPECT_EQ(SaveKit2::LoadAudio("a.wav"), nullptr);
    EXPECT_EQ(SaveKit2LastError().kind, SaveKit2ErrorKind::kMissingMethod);
    // Without a tag the content is not judged, so the malformed file counts as existing. The
    // successful call also resets the last error to kNone.
    EXPECT_TRUE(SaveKit2::Exists("bad.dat"));
    EXPECT_EQ(SaveKit2LastError().kind, SaveKit2ErrorKind::kNone);
}

TEST_F(SaveKit2Test, ExistsAnswersByLocation)
{
    EXPECT_FALSE(SaveKit2::Exists("http://127.0.0.1/save.php?tag=a"));
    EXPECT_FALSE(SaveKit2::Exists("levels/x.bytes?location=Resources&tag=a"));
    EXPECT_FALSE(SaveKit2::Exists("k.dat?location=PlayerPrefs"));
    ASSERT_TRUE(SaveKit2::Save(true, "k.dat?location=PlayerPrefs&tag=flag"));
    EXPECT_TRUE(SaveKit2::Exists("k.dat?location=PlayerPrefs"));
    EXPECT_TRUE(SaveKit2::Exists("k.dat?location=PlayerPrefs&tag=flag"));
    EXPECT_FALSE(SaveKit2::Exists("k.dat?location=PlayerPrefs&tag=other"));
    // Nothing creates dir beforehand, so the save has to make the folder. The trailing slash below
    // then asks about the folder itself, not a file.
    ASSERT_TRUE(SaveKit2::Save(1.5, "dir/f.dat?tag=d"));
    EXPECT_TRUE(SaveKit2::Exists("dir/"));
    EXPECT_TRUE(SaveKit2::Exists("dir/f.dat"));
    EXPECT_FALSE(SaveKit2::Exists("dir/g.dat?tag=d"));
}

TEST_F(SaveKit2Test, RenamesMoveFilesKeysAndTags)
{
    ASSERT_TRUE(SaveKit2::Save(std::int32_t{1}, "a.dat?tag=one"));
    ASSERT_TRUE(SaveKit2::Save(std::int32_t{2}, "a.dat?tag=two"));
    // Tags on both sides rename the entry inside the file; identifiers without tags, further down,
    // move the whole target.
    ASSERT_TRUE(SaveKit2::Rename("a.dat?tag=one", "a.dat?tag=uno"));
    // The renamed entry keeps its place: two, one becomes two, uno.
    EXPECT_EQ(SaveKit2::GetTags("a.dat"), (std::vector<std::string>{"two", "uno"}));
    ASSERT_TRUE(SaveKit2::Rename("a.dat", "new/folder/b.dat"));
    EXPECT_FALSE(SaveKit2::Exists("a.dat"));
    std::int32_t value = 0;
    ASSERT_TRUE(SaveKit2::Load("new/folder/b.dat?tag=uno", value));
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(SaveKit2::Save(std::int32_t{3}, "p.dat?location=PlayerPrefs&tag=t"));
    ASSERT_TRUE(SaveKit2::Rename("p.dat?location=PlayerPrefs", "q.dat?location=PlayerPrefs"));
    EXPECT_FALSE(SaveKit2::Exists("p.dat?location=PlayerPrefs"));
    EXPECT_TRUE(SaveKit2::Exists("q.dat?location=PlayerPrefs&tag=t"));
}

TEST_F(SaveKit2Test, ListingsGiveBareNames)
{
    ASSERT_TRUE(SaveKit2::SaveRaw(Bytes{1}, "list/a.dat"));
    // This file lies one level deeper: it makes sub a folder entry but must not appear among the
    // files, as listings do not descend.
    ASSERT_TRUE(SaveKit2::SaveRaw(Bytes{1}, "list/sub/b.dat"));
    EXPECT_EQ(SaveKit2::GetFiles("list/"), (std::vector<std::string>{"a.dat"}));
    EXPECT_EQ(SaveKit2::GetFolders("list/"), (std::vector<std::string>{"sub"}));
    LogCapture log;
    EXPECT_EQ(SaveKit2::GetFiles("list?location=PlayerPrefs").size(), 0u);
    EXPECT_EQ(log.Count("Binary save"), 2u); // not on disk, and not a folder: listed anyway
    EXPECT_TRUE(SaveKit2::Delete("list/"));
    EXPECT_FALSE(SaveKit2::Exists("list/"));
}

TEST_F(SaveKit2Test, CachedFilesServeReadsAndFollowWrites)
{
    ASSERT_TRUE(SaveKit2::Save(std::int32_t{1}, "c.dat?tag=a"));
    ASSERT_TRUE(SaveKit2::Save(std::int32_t{2}, "c.dat?tag=b"));
    ASSERT_TRUE(SaveKit2::CacheFile("c.dat"));
    // The cache is keyed by the resolved full path, so the lookup builds settings from the same
    // identifier instead of passing the bare name.
    SaveKit2CachedFile* cached = SaveKit2FileCache::Get(SaveKit2Settings("c.dat").path.fullPath);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->Count(), 2u);
    ASSERT_TRUE(SaveKit2::Save(std::string("longer"), "c.dat?tag=b"));
    std::int32_t a = 0;
    ASSERT_TRUE(SaveKit2::Load("c.dat?tag=a", a));
    EXPECT_EQ(a, 1);
    ASSERT_TRUE(SaveKit2::Delete("c.dat"));
    // Deleting the file must drop its cached copy too, so the pointer fetched earlier is not used
    // past this point.
    EXPECT_EQ(SaveKit2FileCache::Get(SaveKit2Settings("c.dat").path.fullPath), nullptr);
}
} // namespace

// LoadAudio asks the services for the local file's address of the identifier's full path. The web
// player and an extension the platform's audio module cannot decode only log, and the load is still
// tried; a failed download logs its text and answers null, not a clip of nothing.
TEST_F(SaveKit2Test, LoadAudioDownloadsTheLocalFileOfTheIdentifier)
{
    auto* clip = reinterpret_cast<RazezAraruz::AudioClip*>(&m_Services); // a marker, never used
    struct Case
    {
        const char* identifier;
        std::int32_t platform;
        const char* error;  // the download's
        const char* logged; // null: nothing
        bool answersClip;
    };
    // The .mp3 extension logs on platforms 2 and 11 but not on 7, and .MP3 is reported in lower
    // case, so case is folded first. The row with ?tag=x gives the address check below something
    // to cut.
    const Case cases[] = {
        {"music/theme.wav", 8, "", nullptr, true},
        {"theme.MP3", 2, "", "cannot decode .mp3", true},
        {"theme.mp3", 11, "", "cannot decode .mp3", true},
        {"theme.mp3", 7, "", nullptr, true},
        {"theme.wav", 17, "", "web player", true},
        {"absent.wav?tag=x", 8, "Cannot connect to destination host", "Cannot connect to destination host",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.identifier) + " on " + std::to_string(c.platform));
        m_Services.platform = c.platform;
        m_Services.downloads.clear();
        m_Services.download.available = true;
        m_Services.download.error = c.error;
        m_Services.download.clip = clip; // with an error too: the kit must not answer it
        LogCapture log;
        EXPECT_EQ(SaveKit2::LoadAudio(c.identifier), c.answersClip ? clip : nullptr);
        // Stays kNone even for the failed download, which is told by null and the log instead.
        EXPECT_EQ(SaveKit2LastError().kind, SaveKit2ErrorKind::kNone);
        ASSERT_EQ(m_Services.downloads.size(), 1u);
        EXPECT_EQ(m_Services.downloads[0], "file://" + SaveKit2Settings(c.identifier).path.fullPath);
        EXPECT_EQ(m_Services.downloads[0].find('?'), std::string::npos) << "no parameters in the address";
        if (c.logged != nullptr)
        {
            EXPECT_EQ(log.Count(c.logged), 1u);
        }
        else
        {
            EXPECT_EQ(log.Count("Binary save"), 0u);
        }
    }
}
