// The description's audio clips: what the description refuses, the defaults of an entry, and
// sources that are missing or no WAV (refused before anything is made). Built clips are played
// back from player data by the audio-run checks (Tools/AudioRun/Tests).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataAudioClips.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// Wraps audio clip entries in a small description and checks three stages in the order they run:
// parsing the text, loading the source files from a folder, and making the clips. The first test
// stays with the parser and looks at its messages and at the values of accepted entries. The
// second takes one entry as far as loading and another as far as making, with the parsed clip list
// handed from stage to stage. Each stage returns false on a refusal and puts the reason in the
// error string, which the tests search for a part of the message.
std::string WithClips(const std::string& clips)
{
    // The scene and the resource "prefabs/p" complete the description, and the resource gives a
    // clip path something to collide with.
    return std::string(R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "Root"}]},
        "resources": [{"path": "prefabs/p", "objects": [{"name": "P"}]}], "audioClips": [)") +
           clips + "]}";
}

TEST(PlayerDataAudioClips, TheDescriptionRefusesBadClips)
{
    const struct
    {
        std::string clips;
        const char* error;
    } cases[] = {
        {R"({"source": "a.wav"})", "audioClips[0].path: is missing"},
        {R"({"path": "a"})", "audioClips[0].source: is missing"},
        {R"({"path": "a", "source": "a.wav", "compressionFormat": 10})",
         "audioClips[0].compressionFormat: must be a whole number from 0 to 9"},
        {R"({"path": "a", "source": "a.wav", "loadType": 3})",
         "audioClips[0].loadType: must be a whole number from 0 to 2"},
        {R"({"path": "a", "source": "a.wav", "loadType": 1.5})",
         "audioClips[0].loadType: must be a whole number"},
        {R"({"path": "a", "source": "a.wav", "preloadAudioData": 1})",
         "audioClips[0].preloadAudioData: must be true or false"},
        {R"({"path": "a", "source": "a.flac"})",
         "audioClips[0].source: must be a WAV file or a tracker module"},
        {R"({"path": "a", "source": "../a.wav"})", "audioClips[0].source: must be a relative path"},
        {R"({"path": "a", "source": "/tmp/a.wav"})", "audioClips[0].source: must be a relative path"},
        {R"({"path": "a", "source": "a.wav", "volume": 1})", "audioClips[0]: has an unknown key \"volume\""},
        {R"({"path": "a", "source": "a.wav"}, {"path": "a", "source": "b.wav"})",
         "audioClips[1].path: \"a\" names a resource, an asset or another listed object already"},
        {R"({"path": "prefabs/p", "source": "a.wav"})", "audioClips[0].path: \"prefabs/p\" names a resource"},
        {R"({"path": "../a", "source": "a.wav"})", "audioClips[0].path: must be a relative path"},
    };
    // The description and the error are new for each case, so nothing left by an earlier case can
    // satisfy a check.
    for (const auto& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        EXPECT_FALSE(ParsePlayerDataDescription(WithClips(c.clips), description, error)) << c.clips;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.clips << "\n" << error;
    }
    // The first entry gives just its path and source, so its other values are defaults. The second
    // sets the optional keys to values unlike those defaults (format 7 against 0, load type 2
    // against 0, preloading off against on), so a key the parser dropped would show.
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(
        WithClips(R"({"path": "audio/a", "source": "s/a.WAV"}, {"path": "audio/m", "source": "m.xm",
            "name": "Tune", "compressionFormat": 7, "loadType": 2, "preloadAudioData": false,
            "loadInBackground": true, "ambisonic": true})"),
        description, error))
        << error;
    ASSERT_EQ(description.audioClips.size(), 2u);
    const DescribedAudioClip& a = description.audioClips[0];
    EXPECT_EQ(a.name, "a");
    EXPECT_FALSE(a.tracker);
    EXPECT_EQ(a.compressionFormat, 0);
    EXPECT_EQ(a.loadType, 0);
    EXPECT_TRUE(a.preloadAudioData);
    EXPECT_FALSE(a.loadInBackground);
    EXPECT_FALSE(a.ambisonic);
    const DescribedAudioClip& m = description.audioClips[1];
    EXPECT_EQ(m.name, "Tune");
    // No key of the entry says this: it follows from the source "m.xm", while "s/a.WAV" counts as
    // a WAV file in spite of its capitals.
    EXPECT_TRUE(m.tracker);
    EXPECT_EQ(m.compressionFormat, 7);
    EXPECT_EQ(m.loadType, 2);
    EXPECT_FALSE(m.preloadAudioData);
    EXPECT_TRUE(m.loadInBackground);
    EXPECT_TRUE(m.ambisonic);
}

TEST(PlayerDataAudioClips, ASourceMustBeARegularFileBesideTheDescription)
{
    TemporaryDirectory folder("audio-clips");
    PlayerDataDescription description;
    std::string error;
    // Parsing accepts a source that does not exist, as the parser is given no folder to look in.
    // The next call gets the folder and refuses it.
    ASSERT_TRUE(ParsePlayerDataDescription(WithClips(R"({"path": "audio/a", "source": "missing.wav"})"),
                                           description, error))
        << error;
    EXPECT_FALSE(LoadDescribedAudioClipFiles(description.audioClips, folder.Path(), error));
    EXPECT_NE(
        error.find("audioClips[0].source: \"missing.wav\" is not a regular file beside the description"),
        std::string::npos)
        << error;

    // A file that is no WAV is refused when the clip is made, before anything is stored.
    std::ofstream(folder.Path() + "/bad.wav") << "not a wave file";
    PlayerDataDescription bad;
    ASSERT_TRUE(
        ParsePlayerDataDescription(WithClips(R"({"path": "audio/b", "source": "bad.wav"})"), bad, error));
    // Loading passes here because the file exists; its content is judged in the next step.
    ASSERT_TRUE(LoadDescribedAudioClipFiles(bad.audioClips, folder.Path(), error)) << error;
    std::vector<std::pair<std::string, int64_t>> listed;
    std::vector<uint8_t> resource;
    int made = 0;
    EXPECT_FALSE(MakeDescribedAudioClips(
        bad.audioClips,
        [&](const RuntimeTypeRecord*, int64_t) -> Object*
        {
            // Counts the requests for an object. The null result is never used when the test
            // passes, since the refusal comes before the first request.
            ++made;
            return nullptr;
        },
        1, listed, resource, error));
    EXPECT_NE(error.find("audioClips[0].source: \"bad.wav\" is not a readable WAV file"), std::string::npos)
        << error;
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(listed.empty());
    EXPECT_TRUE(resource.empty());
}
} // namespace
