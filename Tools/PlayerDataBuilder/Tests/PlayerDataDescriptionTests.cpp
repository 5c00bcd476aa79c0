// The description reader on its own: contained paths, the values it derives (normalised rotations,
// boot.config texts, creation order), and damaged copies of the sample that must be refused with a
// reason, never crash, and never pass half-read.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// The folder comes from a macro that has to be defined as a string when this file is compiled.
const std::string kSample = std::string(PLAYER_DATA_BUILDER_SAMPLES) + "/first-scene.json";

// Binary mode keeps the bytes as they are on disk, which matters to the tests that cut or damage
// the text at a byte position. A file that can't be opened reads as an empty string.
std::string SampleText()
{
    std::ifstream in(kSample, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// The check goes by path component and not by where the path would end up: "Data/.." is refused
// although it stays inside. Dots within a name are fine, as in "a.b/c..d", while empty components
// from a doubled, leading or trailing slash are not.
TEST(PlayerDataDescriptionTest, ContainedRelativePaths)
{
    const struct
    {
        const char* path;
        bool allowSelf;
        // The allowSelf flag matters for "." alone: it passes with the flag and fails without it.
        // An empty path is refused even with the flag on. The last two rows hold a real backslash
        // and a real tab, since these are ordinary literals.
        bool contained;
    } kCases[] = {
        {"Data", false, true},     {"Data/Sub", false, true},
        {"a.b/c..d", false, true}, {".", true, true},
        {".", false, false},       {"", true, false},
        {"..", false, false},      {"../Data", false, false},
        {"Data/..", false, false}, {"Data/../../x", false, false},
        {"./Data", false, false},  {"Data//x", false, false},
        {"Data/", false, false},   {"/Data", false, false},
        {"Data\\x", false, false}, {"Da\tta", false, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IsContainedRelativePath(c.path, c.allowSelf), c.contained) << c.path << " " << c.allowSelf;
}

TEST(PlayerDataDescriptionTest, DerivedValues)
{
    PlayerDataDescription d;
    std::string error;
    // The JSON gives each boot.config value a different kind, and leaves out layer, active and
    // resources so that their defaults can be read back below.
    ASSERT_TRUE(
        ParsePlayerDataDescription(R"({"dataFolder": ".", "bootConfig": {"b": true, "f": false, "n": -3,
        "s": "text with inner spaces", "empty": ""},
        "scene": {"path": "Assets/Sub/S.durez", "objects": [{"name": "A", "rotation": [0, 0, 2, 2]}]}})",
                                   d, error))
        << error;
    EXPECT_EQ(d.dataFolder, ".");
    EXPECT_EQ(d.scenePath, "Assets/Sub/S.durez");
    ASSERT_EQ(d.bootConfig.size(), 5u);
    // Every value ends up as text: true becomes 1, false becomes 0, a number keeps its sign and a
    // string is taken as it stands, inner spaces and the empty string included. The order is that
    // of the JSON.
    const char* const expected[][2] = {
        {"b", "1"}, {"f", "0"}, {"n", "-3"}, {"s", "text with inner spaces"}, {"empty", ""}};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(d.bootConfig[i].key, expected[i][0]);
        EXPECT_EQ(d.bootConfig[i].value, expected[i][1]);
    }
    ASSERT_EQ(d.scene.objects.size(), 1u);
    const float* r = d.scene.objects[0].rotation;
    // The quaternion (0, 0, 2, 2) has length sqrt(8), about 2.828, so 2 / 2.828 gives 0.7071,
    // which is sqrt(0.5).
    EXPECT_FLOAT_EQ(r[2], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(r[3], std::sqrt(0.5f));
    EXPECT_EQ(d.scene.objects[0].layer, 0);
    EXPECT_TRUE(d.scene.objects[0].active);
    EXPECT_TRUE(d.resources.empty());
}

TEST(PlayerDataDescriptionTest, TheSampleReadsInCreationOrder)
{
    PlayerDataDescription d;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(SampleText(), d, error)) << error;
    // These counts and the names below belong to first-scene.json, so a change to the sample has
    // to be matched here.
    ASSERT_EQ(d.scene.objects.size(), 15u);
    ASSERT_EQ(d.scene.parentIndex.size(), 15u);
    for (size_t i = 0; i < d.scene.objects.size(); ++i)
    {
        const int32_t parent = d.scene.parentIndex[i];
        // An index below the object's own lets a single pass create the objects in list order,
        // with the parent there before its child. This assertion is fatal because the next line
        // uses the index.
        ASSERT_LT(parent, int32_t(i)) << "parents come first";
        // A root has a negative index and must have an empty parent name. For the others, the
        // index has to lead to the object that the parent field names.
        EXPECT_EQ(parent < 0 ? std::string() : d.scene.objects[size_t(parent)].name,
                  d.scene.objects[i].parent);
    }
    ASSERT_EQ(d.resources.size(), 1u);
    EXPECT_EQ(d.resources[0].path, "prefabs/tile");
    EXPECT_EQ(d.resources[0].hierarchy.objects.size(), 2u);
    // The director's playable asset and the clips it and the legacy component play.
    ASSERT_EQ(d.assets.size(), 1u);
    EXPECT_EQ(d.assets[0].path, "samples/bob");
    ASSERT_EQ(d.animationClips.size(), 2u);
    EXPECT_EQ(d.animationClips[0].path, "clips/bounce");
    EXPECT_EQ(d.animationClips[1].path, "clips/old");
}

// Every cut of the sample is refused with a reason; the whole reads.
TEST(PlayerDataDescriptionTest, EveryTruncationIsRefused)
{
    const std::string text = SampleText();
    // Without this check an empty or tiny sample would let the loop below run few or no rounds and
    // still pass.
    ASSERT_GT(text.size(), 100u);
    // The sample ends with "}\n"; from the closing brace on it is whole.
    const size_t whole = text.rfind('}') + 1;
    // Runs from the empty text up to the one that lacks just the final brace. Both the description
    // and the error are new in each round, so a reason can't be left over from an earlier cut.
    for (size_t length = 0; length < whole; ++length)
    {
        PlayerDataDescription d;
        std::string error;
        EXPECT_FALSE(ParsePlayerDataDescription(text.substr(0, length), d, error)) << length;
        EXPECT_FALSE(error.empty()) << length;
    }
    PlayerDataDescription d;
    std::string error;
    EXPECT_TRUE(ParsePlayerDataDescription(text.substr(0, whole), d, error)) << error;
}

// Seeded single-byte damage: each result is either a clean read or a refusal with a reason.
TEST(PlayerDataDescriptionTest, DamagedBytesReadOrAreRefusedWithAReason)
{
    const std::string text = SampleText();
    // The seed is fixed and the standard defines the output of mt19937, so a failing round can be
    // repeated.
    std::mt19937 random(20261216);
    size_t refused = 0;
    for (int round = 0; round < 2000; ++round)
    {
        std::string damaged = text;
        // From C++17 on the right side of an assignment is evaluated first, so the first draw
        // picks the byte and the second the position. The new byte may equal the old one, or fall
        // where any character is fine, so a round may well read cleanly.
        damaged[random() % damaged.size()] = char(random() & 0xFF);
        PlayerDataDescription d;
        std::string error;
        if (!ParsePlayerDataDescription(damaged, d, error))
        {
            ++refused;
            EXPECT_FALSE(error.empty());
        }
        else
            EXPECT_TRUE(error.empty());
    }
    // Shows that the damage does reach the parser's checks; how many rounds are refused is left
    // open.
    EXPECT_GT(refused, 0u);
}

// Text from the description reaches a message with its control bytes spelled out: one line, whole,
// with no terminal escapes.
TEST(PlayerDataDescriptionTest, MessagesShowControlBytesSpelledOut)
{
    const struct
    {
        std::string text;
        const char* shown;
    } cases[] = {
        {R"({"scene":{"path":"Assets/A.durez","objects":[{"name":"a","x\ny":1}]}})", "x\\x0ay"},
        {R"({"scene":{"path":"Assets/A.durez","objects":[{"name":"a","x\u001b[2Jy":1}]}})", "x\\x1b[2Jy"},
        {R"({"scene":{"path":"Assets/A.durez","objects":[{"name":"a","x\u0000y":1}]}})", "x\\x00y"},
        {R"({"dataFolder":"../a\tb"})", "../a\\x09b"},
    };
    for (const auto& c : cases)
    {
        PlayerDataDescription d;
        std::string error;
        EXPECT_FALSE(ParsePlayerDataDescription(c.text, d, error)) << c.text;
        EXPECT_NE(error.find(c.shown), std::string::npos) << error;
        // Reading the bytes as unsigned keeps those from 0x80 up, as in UTF-8 text, from counting
        // as negative and so as below 0x20. Newlines are caught too, which keeps the message on
        // one line.
        for (unsigned char ch : error)
            EXPECT_FALSE(ch < 0x20 || ch == 0x7F) << error;
    }
}

namespace
{
// The scripting manager's assembly list: the default, a list of its own, and lists refused with a
// reason.
TEST(PlayerDataDescriptionTest, ScriptingAssemblies)
{
    // The smallest scene these tests use: a path and no objects. Each text below is this member
    // between braces, with the section under test added after a comma.
    const std::string scene = R"("scene": {"path": "Assets/A.durez"})";
    PlayerDataDescription d;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription("{" + scene + "}", d, error)) << error;
    // With no "scripting" section at all, the description still gets two assemblies.
    ASSERT_EQ(d.assemblies.size(), 2u);
    EXPECT_EQ(d.assemblies[0].name, "RazezAraruz.dll");
    EXPECT_EQ(d.assemblies[1].name, "RazezAraruz.CoreModule.dll");
    EXPECT_EQ(d.assemblies[1].type, 2);

    ASSERT_TRUE(ParsePlayerDataDescription(
        "{" + scene +
            R"(, "scripting": {"assemblies": [{"name": "Game.dll"}, {"name": "M.dll", "type": 6}]}})",
        d, error))
        << error;
    // The same description object is filled again, and the count is 2 and not 4: a list given in
    // the text takes the place of the default, and a new parse does not add to the last one.
    ASSERT_EQ(d.assemblies.size(), 2u);
    EXPECT_EQ(d.assemblies[0].name, "Game.dll");
    // An entry without a "type" gets 0, unlike the default entry checked above, which has 2.
    EXPECT_EQ(d.assemblies[0].type, 0);
    EXPECT_EQ(d.assemblies[1].type, 6);
    // An empty list is kept as an empty list. Leaving the key out is what brings in the defaults,
    // so the two must not be treated alike.
    ASSERT_TRUE(ParsePlayerDataDescription("{" + scene + R"(, "scripting": {"assemblies": []}})", d, error));
    EXPECT_TRUE(d.assemblies.empty());

    std::string tooMany = "[";
    // The <= adds one entry more than the limit allows. The entries share one name, yet the
    // message expected for this list is the one about its length.
    for (size_t i = 0; i <= kDescriptionMaxAssemblies; ++i)
        tooMany += std::string(i == 0 ? "" : ",") + R"({"name": "A.dll"})";
    tooMany += "]";
    const struct
    {
        std::string scripting;
        const char* shown;
    } cases[] = {
        {R"([])", "scripting: must be an object"},
        {R"({"modules": []})", "unknown key"},
        {R"({"assemblies": {}})", "must be an array of assemblies"},
        {R"({"assemblies": ["A.dll"]})", "must be an object"},
        {R"({"assemblies": [{"type": 2}]})", "has no \"name\""},
        {R"({"assemblies": [{"name": ""}]})", "must not be empty"},
        {R"({"assemblies": [{"name": "A.dll", "type": -1}]})", "must be a whole number"},
        {R"({"assemblies": [{"name": "A.dll", "type": 4294967296}]})", "must be a whole number"},
        {R"({"assemblies": [{"name": "A.dll", "type": 1.5}]})", "must be a whole number"},
        {R"({"assemblies": [{"name": "A.dll", "flags": 1}]})", "unknown key"},
        {R"({"assemblies": )" + tooMany + "}", "holds more than 256 assemblies"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(
            ParsePlayerDataDescription("{" + scene + R"(, "scripting": )" + c.scripting + "}", d, error))
            << c.scripting;
        EXPECT_NE(error.find(c.shown), std::string::npos) << error;
    }
}

// The player settings' skinning switch: off unless asked for, and only true or false.
TEST(PlayerDataDescriptionTest, GpuSkinningIsAPlayerSetting)
{
    const std::string scene = R"("scene": {"path": "Assets/A.durez"})";
    PlayerDataDescription d;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription("{" + scene + "}", d, error)) << error;
    EXPECT_FALSE(d.gpuSkinning);
    ASSERT_TRUE(ParsePlayerDataDescription("{" + scene + R"(, "player": {"gpuSkinning": true}})", d, error))
        << error;
    EXPECT_TRUE(d.gpuSkinning);
    // A 1 is not taken for true, although boot.config writes true as "1".
    EXPECT_FALSE(ParsePlayerDataDescription("{" + scene + R"(, "player": {"gpuSkinning": 1}})", d, error));
    EXPECT_NE(error.find("player.gpuSkinning: must be a boolean"), std::string::npos) << error;
}

// The active colour space: gamma unless asked for, and only 0 or 1.
TEST(PlayerDataDescriptionTest, TheColourSpaceIsAPlayerSetting)
{
    const std::string scene = R"("scene": {"path": "Assets/A.durez"})";
    PlayerDataDescription d;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription("{" + scene + "}", d, error)) << error;
    EXPECT_EQ(d.colorSpace, 0);
    ASSERT_TRUE(ParsePlayerDataDescription("{" + scene + R"(, "player": {"colorSpace": 1}})", d, error))
        << error;
    EXPECT_EQ(d.colorSpace, 1);
    // These are JSON fragments, so "true" is the boolean and the last one is a quoted string.
    // Wrong kind, fraction and out of range all get the same message, which names both choices.
    for (const char* bad : {"2", "-1", "0.5", "true", "\"linear\""})
    {
        EXPECT_FALSE(
            ParsePlayerDataDescription("{" + scene + R"(, "player": {"colorSpace": )" + bad + "}}", d, error))
            << bad;
        EXPECT_NE(error.find("player.colorSpace: must be 0 (gamma) or 1 (linear)"), std::string::npos)
            << error;
    }
}

// The VR devices the build enables, in order, and the stereo rendering path (0, 1 or 2).
TEST(PlayerDataDescriptionTest, VRDevicesAndTheStereoPathArePlayerSettings)
{
    const std::string scene = R"("scene": {"path": "Assets/A.durez"})";
    PlayerDataDescription d;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription("{" + scene + "}", d, error)) << error;
    EXPECT_TRUE(d.enabledVRDevices.empty());
    EXPECT_EQ(d.stereoRenderingPath, 0);
    ASSERT_TRUE(ParsePlayerDataDescription(
        "{" + scene + R"(, "player": {"enabledVRDevices": ["simulated", "None"], "stereoRenderingPath": 2}})", d,
        error))
        << error;
    // The names are compared as a whole list, so order and spelling both count, and "None" is kept
    // like any other name.
    EXPECT_EQ(d.enabledVRDevices, (std::vector<std::string>{"simulated", "None"}));
    EXPECT_EQ(d.stereoRenderingPath, 2);
    const struct
    {
        const char* player;
        const char* error;
    } bad[] = {
        {R"("enabledVRDevices": "simulated")", "player.enabledVRDevices: must be an array"},
        {R"("enabledVRDevices": [1])", "player.enabledVRDevices[0]"},
        {R"("enabledVRDevices": ["a","b","c","d","e","f","g","h","i","j","k","l","m","n","o","p","q"])",
         "player.enabledVRDevices: lists more than 16 devices"},
        {R"("stereoRenderingPath": 3)", "player.stereoRenderingPath: must be 0 (multi-pass), 1 (single-pass) or 2"},
        {R"("stereoRenderingPath": -1)", "player.stereoRenderingPath: must be 0"},
        {R"("stereoRenderingPath": 0.5)", "player.stereoRenderingPath: must be 0"},
    };
    for (const auto& c : bad)
    {
        EXPECT_FALSE(ParsePlayerDataDescription("{" + scene + R"(, "player": {)" + c.player + "}}", d, error))
            << c.player;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// "audio": numbers, whole numbers, names and booleans, each checked for its kind.
TEST(PlayerDataDescriptionTest, AudioSettingsAreCheckedByKind)
{
    const std::string scene = R"("scene": {"path": "Assets/A.durez"})";
    PlayerDataDescription d;
    std::string error;
    // The two raw literals join into one JSON text; C++ puts neighbouring literals together
    // without anything between them.
    ASSERT_TRUE(ParsePlayerDataDescription("{" + scene +
                                               R"(, "audio": {"volume": 0.25, "dspBufferSize": 512, )"
                                               R"("virtualizeEffects": false}})",
                                           d, error))
        << error;
    // 0.25 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(d.audio.volume, 0.25);
    EXPECT_EQ(d.audio.dspBufferSize, 512);
    EXPECT_FALSE(d.audio.virtualizeEffects);
    // A key left out keeps the value a new DescribedAudio starts with. Comparing with that object
    // and not with a number keeps this test valid when the default changes.
    EXPECT_EQ(d.audio.realVoiceCount, DescribedAudio().realVoiceCount);
    struct Case
    {
        const char* audio;
        const char* shown;
    };
    // One row for each kind of mistake: a string for a number, a fraction for a whole number, a
    // number for a boolean, a key that is not known and a section that is no object. For the
    // unknown key it is enough that the message names it.
    for (const Case& c : {Case{R"({"volume": "loud"})", "audio.volume: must be a number"},
                          Case{R"({"sampleRate": 4.5})", "audio.sampleRate: must be a whole number"},
                          Case{R"({"disableAudio": 1})", "audio.disableAudio: must be a boolean"},
                          Case{R"({"reverb": 1})", "reverb"}, Case{R"([])", "audio: must be an object"}})
    {
        EXPECT_FALSE(ParsePlayerDataDescription("{" + scene + R"(, "audio": )" + c.audio + "}", d, error))
            << c.audio;
        EXPECT_NE(error.find(c.shown), std::string::npos) << error;
    }
}

// "physics": kinds for every key, and the choices the player would refuse.
TEST(PlayerDataDescriptionTest, PhysicsSettingsAreCheckedByKindAndRange)
{
    const std::string scene = R"("scene": {"path": "Assets/A.durez"})";
    PlayerDataDescription d;
    std::string error;
    ASSERT_TRUE(
        ParsePlayerDataDescription("{" + scene +
                                       R"(, "physics": {"gravity": [0, -2.5, 1], "broadphaseType": 1, )"
                                       R"("worldSubdivisions": 4, "worldBounds": {"extent": [10, 20, 30]}, )"
                                       R"("autoSimulation": false, "defaultSolverIterations": 300}})",
                                   d, error))
        << error;
    EXPECT_EQ(d.physics.gravity[1], -2.5f);
    EXPECT_EQ(d.physics.gravity[2], 1.0f);
    EXPECT_EQ(d.physics.broadphaseType, 1);
    EXPECT_EQ(d.physics.worldSubdivisions, 4);
    // The text gives an extent without a center, so the first is read and the second stays at its
    // default of 0. The members of "worldBounds" are optional one by one.
    EXPECT_EQ(d.physics.worldBoundsExtent[2], 30.0f);
    EXPECT_EQ(d.physics.worldBoundsCenter[0], 0.0f);
    EXPECT_FALSE(d.physics.autoSimulation);
    // The parser checks that this is a whole number but lets 300 through, so the description can
    // hold values beyond what the player will use.
    EXPECT_EQ(d.physics.defaultSolverIterations, 300) << "the manager clamps it when it reads it";
    EXPECT_EQ(d.physics.bounceThreshold, DescribedPhysics().bounceThreshold);
    struct Case
    {
        const char* physics;
        const char* shown;
    };
    // Most range rows sit right at the edge: 2 for a choice from 0 to 1, 4 for one from 0 to 3,
    // and 0 and 17 for 1 to 16. A contact offset of 0 is refused while the sleep threshold's range
    // starts at 0, so the two limits differ.
    for (const Case& c :
         {Case{R"({"gravity": [0, 1]})", "physics.gravity: must be an array of 3 numbers"},
          Case{R"({"bounceThreshold": "high"})", "physics.bounceThreshold: must be a number"},
          Case{R"({"sleepThreshold": -1})", "physics.sleepThreshold: must be a number from 0"},
          Case{R"({"defaultContactOffset": 0})", "physics.defaultContactOffset: must be greater than 0"},
          Case{R"({"broadphaseType": 2})", "physics.broadphaseType: must be from 0 to 1"},
          Case{R"({"contactPairsMode": 4})", "physics.contactPairsMode: must be from 0 to 3"},
          Case{R"({"contactsGeneration": 1.5})", "physics.contactsGeneration: must be a whole number"},
          Case{R"({"worldSubdivisions": 17})", "physics.worldSubdivisions: must be from 1 to 16"},
          Case{R"({"worldSubdivisions": 0})", "physics.worldSubdivisions: must be from 1 to 16"},
          Case{R"({"autoSimulation": 1})", "physics.autoSimulation: must be a boolean"},
          Case{R"({"worldBounds": {"size": [1, 1, 1]}})", "size"},
          Case{R"({"worldBounds": {"center": [1, 1, 1e39]}})", "physics.worldBounds.center[2]: is outside"},
          Case{R"({"cloth": 1})", "cloth"}, Case{R"(3)", "physics: must be an object"}})
    {
        // The message has to give the full path of the setting, as in
        // physics.worldBounds.center[2]. That row uses 1e39, a valid JSON number but more than a
        // float can hold, the largest being about 3.4e38.
        EXPECT_FALSE(ParsePlayerDataDescription("{" + scene + R"(, "physics": )" + c.physics + "}", d, error))
            << c.physics;
        EXPECT_NE(error.find(c.shown), std::string::npos) << error;
    }
}

TEST(PlayerDataDescriptionTest, RunOnLoadMethods)
{
    const std::string scene = R"("scene": {"path": "Assets/A.durez"})";
    PlayerDataDescription d;
    std::string error;
    // The first entry has no "time" and no dot in its class name; the second has both, so each
    // default is seen next to a given value.
    ASSERT_TRUE(ParsePlayerDataDescription(
        "{" + scene +
            R"(, "scripting": {"runOnLoad": [{"assembly": "Game.dll", "class": "DebugOverlay", "method": "Create"},
               {"assembly": "S.dll", "class": "A.B.Start", "method": "Go", "time": "beforeSceneLoad"}]}})",
        d, error))
        << error;
    // A "scripting" section without "assemblies" does not clear the list. Game.dll and S.dll are
    // not added to it either: the count stays at 2.
    EXPECT_EQ(d.assemblies.size(), 2u) << "the default assemblies stay";
    ASSERT_EQ(d.runOnLoad.size(), 2u);
    EXPECT_EQ(d.runOnLoad[0].assembly, "Game.dll");
    EXPECT_EQ(d.runOnLoad[0].nameSpace, "");
    EXPECT_EQ(d.runOnLoad[0].className, "DebugOverlay");
    EXPECT_EQ(d.runOnLoad[0].method, "Create");
    EXPECT_FALSE(d.runOnLoad[0].beforeSceneLoad);
    // The class name is split at its last dot: "A.B.Start" gives the namespace "A.B" and the class
    // "Start". Without a dot the namespace is empty.
    EXPECT_EQ(d.runOnLoad[1].nameSpace, "A.B");
    EXPECT_EQ(d.runOnLoad[1].className, "Start");
    EXPECT_TRUE(d.runOnLoad[1].beforeSceneLoad);

    const struct
    {
        const char* runOnLoad;
        const char* shown;
    } cases[] = {
        {R"({})", "must be an array of methods"},
        {R"([{"class": "A", "method": "M"}])", "has no \"assembly\""},
        {R"([{"assembly": "A.dll", "method": "M"}])", "has no \"class\""},
        {R"([{"assembly": "A.dll", "class": "A"}])", "has no \"method\""},
        {R"([{"assembly": "A.dll", "class": "A.", "method": "M"}])", "is not a class name"},
        {R"([{"assembly": "A.dll", "class": ".A", "method": "M"}])", "is not a class name"},
        {R"([{"assembly": "A.dll", "class": "A", "method": "M", "time": "later"}])", "is neither"},
        {R"([{"assembly": "A.dll", "class": "A", "method": "M", "order": 1}])", "unknown key"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(ParsePlayerDataDescription(
            "{" + scene + R"(, "scripting": {"runOnLoad": )" + c.runOnLoad + "}}", d, error))
            << c.runOnLoad;
        EXPECT_NE(error.find(c.shown), std::string::npos) << error;
    }
}
} // namespace

TEST(PlayerDataDescriptionTest, AssetsKeepTheirOrderFieldsAndNames)
{
    PlayerDataDescription d;
    std::string error;
    // The first asset refers to "palettes/world", which is listed after it. The parser accepts
    // that, so assets may point forward and the list keeps the order of the text.
    ASSERT_TRUE(ParsePlayerDataDescription(R"({"scene": {"path": "Assets/S.durez"}, "assets": [
        {"path": "levels/tour", "class": "LevelData", "name": "Tour",
         "fields": {"m_Layout": "S F", "m_WorldPalette": {"asset": "palettes/world"}}},
        {"path": "palettes/world", "class": "Game.WorldPalette"}]})",
                                           d, error))
        << error;
    ASSERT_EQ(d.assets.size(), 2u);
    EXPECT_EQ(d.assets[0].path, "levels/tour");
    EXPECT_EQ(d.assets[0].name, "Tour");
    EXPECT_EQ(d.assets[0].where, "assets[0]");
    EXPECT_EQ(d.assets[0].script.className, "LevelData");
    ASSERT_EQ(d.assets[0].script.fields.size(), 2u);
    EXPECT_EQ(d.assets[0].script.fields[0].name, "m_Layout");
    EXPECT_EQ(d.assets[0].script.fields[0].value.text, "S F");
    // A reference is kept as a plain object value with an "asset" member holding the path. Nothing
    // in the description replaces it by an index, so whoever uses the value has to look the path
    // up.
    const DescribedValue& reference = d.assets[0].script.fields[1].value;
    ASSERT_EQ(reference.kind, DescribedValue::Kind::kObject);
    // Member returns a null pointer for a name the object lacks, so this is fatal before the
    // pointer is used.
    ASSERT_NE(reference.Member("asset"), nullptr);
    EXPECT_EQ(reference.Member("asset")->text, "palettes/world");
    // Without a name, the path's last component; no fields, the class's defaults.
    EXPECT_EQ(d.assets[1].name, "world");
    EXPECT_EQ(d.assets[1].where, "assets[1]");
    // Here the class name stays in one piece, namespace included, unlike in the run-on-load
    // entries, where it is split in two.
    EXPECT_EQ(d.assets[1].script.className, "Game.WorldPalette");
    EXPECT_TRUE(d.assets[1].script.fields.empty());
    // Assets are made with their scripts: the builder brings the managed runtime up for them.
    EXPECT_TRUE(DescriptionHasScripts(d));
    ASSERT_TRUE(
        ParsePlayerDataDescription(R"({"scene": {"path": "Assets/S.durez"}, "assets": []})", d, error))
        << error;
    // The scene has no objects and the asset list is empty, so nothing in this description carries
    // a script. It also shows that the two assets of the first parse are gone from d.
    EXPECT_FALSE(DescriptionHasScripts(d));
}

TEST(PlayerDataDescriptionTest, TheSavePasswordGoesIntoEveryDefaultsObject)
{
    // Two defaults objects, one in the scene and one in a resource, that differ in one point: the
    // first already has an encryptionType of 0, the second has none. The setter has to replace in
    // one case and add in the other.
    const std::string text =
        R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root", "scripts": [
              {"class": "SaveKit3DefaultSettings", "fields": {"settings": {"path": "a.json", "encryptionType": 0}}}]}]},
            "resources": [{"path": "savekit3/defaults", "objects": [{"name": "D", "scripts": [
              {"class": "SaveKit3DefaultSettings", "fields": {"settings": {"path": "b.json"}}}]}]}]})";
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(text, description, error)) << error;
    ASSERT_TRUE(SetDescribedSavePassword(description, "from outside", error)) << error;
    // The return type is spelled out so that the lambda hands back a reference; the addresses
    // taken below would otherwise point at a copy. The fixed zeros rely on the text above, where
    // each hierarchy starts with one object that has one script and one field.
    auto settingsOf = [](const DescribedHierarchy& hierarchy) -> const DescribedValue&
    { return hierarchy.objects[0].scripts[0].fields[0].value; };
    for (const DescribedValue* settings :
         {&settingsOf(description.scene), &settingsOf(description.resources[0].hierarchy)})
    {
        ASSERT_NE(settings->Member("encryptionPassword"), nullptr);
        EXPECT_EQ(settings->Member("encryptionPassword")->text, "from outside");
        ASSERT_NE(settings->Member("encryptionType"), nullptr);
        EXPECT_EQ(settings->Member("encryptionType")->integer, 1);
        // A number has both a value and a mark that it is whole, and the setter has to fill in
        // both, as for a number read from the text.
        EXPECT_TRUE(settings->Member("encryptionType")->integral);
        // The path given in the text has to survive, so the setter changes the settings object in
        // place and does not build a new one.
        EXPECT_NE(settings->Member("path"), nullptr);
    }
    // Path, encryptionType and encryptionPassword make three. A second encryptionType would make
    // four, and a lookup by name might still find the old 0.
    EXPECT_EQ(settingsOf(description.scene).memberNames.size(),
              3u); // encryptionType replaced, not added twice

    // Refused, and the description left as it was: an empty password, no defaults object, a
    // defaults script without a settings object.
    EXPECT_FALSE(SetDescribedSavePassword(description, "", error));
    EXPECT_NE(error.find("empty"), std::string::npos);
    PlayerDataDescription none;
    ASSERT_TRUE(ParsePlayerDataDescription(
        R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "R"}]}})", none, error))
        << error;
    // A scene with an object but no scripts: the call fails and does not pass quietly with the
    // password set nowhere.
    EXPECT_FALSE(SetDescribedSavePassword(none, "x", error));
    EXPECT_NE(error.find("no object carries"), std::string::npos);
    PlayerDataDescription bare;
    ASSERT_TRUE(ParsePlayerDataDescription(
        R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "R", "scripts": [
              {"class": "SaveKit3DefaultSettings"}]}]}})",
        bare, error))
        << error;
    // The defaults script is there but has no "fields", so there is no settings object to write
    // into. The message differs from the one above, which tells the two causes apart.
    EXPECT_FALSE(SetDescribedSavePassword(bare, "x", error));
    EXPECT_NE(error.find("describes no settings object"), std::string::npos);
}

// A scene whose scripts save or load objects by reference gets the save kit's reference manager,
// once, on an object of its own (or on the object of that name); other scenes and resources keep
// their objects.
TEST(PlayerDataDescriptionTest, ScenesThatSaveByReferenceGetOneReferenceManager)
{
    // The "added" column counts manager scripts and "objectCount" counts objects, and they can
    // move apart. In the third row one manager is added but the count stays at 2, because the
    // script goes onto the object that already has the name.
    const struct
    {
        const char* name;
        const char* objects; // the scene's objects
        size_t added;
        size_t objectCount; // afterwards
        const char* holder; // the object carrying the manager afterwards ("" for none)
    } kCases[] = {
        {"an auto-save manager", R"([{"name": "Root", "scripts": [{"class": "SaveKit3AutoSaveMgr"}]}])", 1, 2,
         "SaveKit3ReferenceManager"},
        {"a prefab marker under a parent",
         R"([{"name": "Root"}, {"name": "Tile", "parent": "Root", "scripts": [{"class": "SaveKit3Prefab"}]}])",
         1, 3, "SaveKit3ReferenceManager"},
        {"an object of the manager's name",
         R"([{"name": "SaveKit3ReferenceManager"}, {"name": "A", "scripts": [{"class": "SaveKit3AutoSave"}]}])",
         1, 2, "SaveKit3ReferenceManager"},
        {"a manager already", R"([{"name": "Refs", "scripts": [{"class": "SaveKit3ReferenceManager"}]},
              {"name": "A", "scripts": [{"class": "SaveKit3AutoSave"}]}])",
         0, 2, "Refs"},
        {"nothing saved by reference",
         R"([{"name": "Root", "scripts": [{"class": "SaveKit3DefaultSettings"}]}])", 0, 1, ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The same resource with a prefab marker is part of every row. In the last row nothing in
        // the scene needs a manager, so an added count of 0 also shows that the resource's marker
        // doesn't bring one into the scene.
        const std::string text =
            std::string(R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": )") + c.objects +
            R"(}, "resources": [{"path": "kit/prefab", "objects": [{"name": "P", "scripts": [
                                       {"class": "SaveKit3Prefab"}]}]}]})";
        PlayerDataDescription description;
        std::string error;
        ASSERT_TRUE(ParsePlayerDataDescription(text, description, error)) << error;
        EXPECT_EQ(AddDescribedSaveReferenceManagers(description), c.added);
        // The function finds the manager from its first run and leaves the scene alone, so calling
        // it again does no harm. The object counts below are taken after both calls.
        EXPECT_EQ(AddDescribedSaveReferenceManagers(description), 0u) << "a second pass adds none";
        const DescribedHierarchy& scene = description.scene;
        ASSERT_EQ(scene.objects.size(), c.objectCount);
        // The objects, their parent indices and their places in the text are three lists that run
        // side by side. An added object needs an entry in each, or the index of one would not fit
        // the others.
        ASSERT_EQ(scene.parentIndex.size(), c.objectCount);
        ASSERT_EQ(scene.where.size(), c.objectCount);
        std::vector<std::string> holders;
        for (size_t i = 0; i < scene.objects.size(); ++i)
            for (const DescribedScript& script : scene.objects[i].scripts)
                if (script.className == kDescriptionSaveReferenceManagerClass)
                {
                    // Collecting the names of all holders, and not just noting that one exists,
                    // lets the comparison below catch a second manager in the same scene.
                    holders.push_back(scene.objects[i].name);
                    EXPECT_TRUE(script.fields.empty());
                    if (scene.objects[i].name == std::string(kDescriptionSaveReferenceManagerObject))
                    {
                        // Checked just for the object with the manager's own name; in the row
                        // where "Refs" carries the manager, the script stays where the text put
                        // it.
                        EXPECT_EQ(scene.parentIndex[i], -1) << "the manager's object is a root";
                    }
                }
        if (*c.holder == '\0')
            EXPECT_TRUE(holders.empty());
        else
            EXPECT_EQ(holders, std::vector<std::string>{c.holder});
        // A resource is no scene: its prefab marker brings no manager into it.
        ASSERT_EQ(description.resources.size(), 1u);
        EXPECT_EQ(description.resources[0].hierarchy.objects.size(), 1u);
    }

    // Each further scene is looked at on its own.
    PlayerDataDescription two;
    std::string error;
    // Both scenes have an object named "R", but just the second one has a script that calls for a
    // manager. Names are therefore kept apart by scene.
    ASSERT_TRUE(ParsePlayerDataDescription(
        R"({"scenes": [{"path": "Assets/Scenes/A.durez", "objects": [{"name": "R"}]},
                       {"path": "Assets/Scenes/B.durez", "objects": [{"name": "R", "scripts": [{"class": "SaveKit3AutoSaveMgr"}]}]}]})",
        two, error))
        << error;
    EXPECT_EQ(AddDescribedSaveReferenceManagers(two), 1u);
    std::vector<size_t> counts;
    for (const DescribedHierarchy* hierarchy : DescribedSceneHierarchies(two))
        counts.push_back(hierarchy->objects.size());
    // Scene A keeps its one object and scene B goes from one to two, in the order of the text.
    EXPECT_EQ(counts, (std::vector<size_t>{1, 2}));
}

namespace
{
// The graphics settings' custom built-in shaders: kinds by their managed names, shaders by path.
TEST(PlayerDataDescriptionTest, BuiltinShadersNameAKindAndADescribedShader)
{
    // The head stops right after "graphicsSettings": so that each case supplies the whole value,
    // even one of the wrong kind, and the closing brace is added at the call. It describes a
    // single shader, shaders/halo, which the cases refer to.
    const std::string head = R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]},
                                 "shaders": [{"path": "shaders/halo", "file": "halo.json"}],
                                 "graphicsSettings": )";
    struct Case
    {
        const char* settings;
        const char* error; // empty: accepted
    } cases[] = {
        {R"({"builtinShaders": {"lightHalo": "shaders/halo"}})", ""},
        {R"({"builtinShaders": {"sunHalo": "shaders/halo"}})",
         "graphicsSettings.builtinShaders.sunHalo: is not a built-in shader kind"},
        {R"({"builtinShaders": {"lensFlare": "shaders/none"}})",
         "\"shaders/none\" is not a described shader"},
        {R"({"tiers": 1})", "unknown key"},
        {R"([1])", "graphicsSettings"},
    };
    for (const Case& c : cases)
    {
        PlayerDataDescription d;
        std::string error;
        const bool parsed = ParsePlayerDataDescription(head + c.settings + "}", d, error);
        if (c.error[0] == '\0')
        {
            ASSERT_TRUE(parsed) << error;
            ASSERT_EQ(d.builtinShaders.size(), 1u);
            // An entry is a pair of the kind as written in the text and the shader's path, not yet
            // turned into numbers or indices.
            EXPECT_EQ(d.builtinShaders[0].first, "lightHalo");
            EXPECT_EQ(d.builtinShaders[0].second, "shaders/halo");
            continue;
        }
        EXPECT_FALSE(parsed) << c.settings;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.settings << "\n" << error;
    }
}

// "quality": one of the default levels by its name.
TEST(PlayerDataDescriptionTest, TheQualityLevelIsADefaultLevelsName)
{
    const std::string head =
        R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]}, "quality": )";
    struct Case
    {
        const char* quality;
        int32_t index; // -1: refused
        const char* error;
    } cases[] = {
        {R"("Very Low")", 0, ""},
        {R"("Ultra")", 5, ""},
        {R"("ultra")", -1,
         "quality: \"ultra\" is not a quality level (\"Very Low\", \"Low\", \"Medium\", \"High\", "
         "\"Very High\", \"Ultra\")"},
        {R"(5)", -1, "quality"},
    };
    for (const Case& c : cases)
    {
        PlayerDataDescription d;
        std::string error;
        const bool parsed = ParsePlayerDataDescription(head + c.quality + "}", d, error);
        // One column serves two checks: an index from 0 up means the text must be accepted, and -1
        // that it must be refused and the level stay unset.
        EXPECT_EQ(parsed, c.index >= 0) << c.quality << "\n" << error;
        EXPECT_EQ(d.qualityLevel, c.index) << c.quality;
        // Searching for an empty text finds it at position 0, so this line holds for the accepted
        // rows without a branch.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.quality << "\n" << error;
    }
    PlayerDataDescription d;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(
        R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]}})", d, error))
        << error;
    // The level is also -1 when the key is left out. The return value of the parser, not the
    // level, tells a refusal from a missing key.
    EXPECT_EQ(d.qualityLevel, -1);
}

// "qualityShadows": the shadow values of the starting level, each optional and range-checked;
// "graphicsSettings.useCascadedShadowMaps" and "useHDR": booleans for the tiers; "renderingPath" the
// tiers' rendering path, 0 to 3.
TEST(PlayerDataDescriptionTest, TheQualityShadowsAndTierCascadesAreChecked)
{
    const std::string head = R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]}, )";
    // In the expected values -1 means that the text did not set the item. The booleans for the
    // tiers therefore have three states: -1 for not given, 0 for false and 1 for true. The last
    // two members have defaults, so rows that don't concern them can stop at the error text.
    struct Case
    {
        const char* json;
        bool parsed;
        int32_t shadows, resolution, projection, cascades;
        float distance;
        int32_t tierCascades;
        const char* error;
        int32_t tierHDR = -1;
        int32_t tierPath = -1;
    } cases[] = {
        {R"("qualityShadows": {"shadows": 2, "shadowDistance": 40, "shadowCascades": 2, "shadowProjection": 1})",
         true, 2, -1, 1, 2, 40.0f, -1, ""},
        {R"("qualityShadows": {"shadowResolution": 3, "shadowCascades": 4, "shadowDistance": 0})", true, -1,
         3, -1, 4, 0.0f, -1, ""},
        {R"("qualityShadows": {}, "graphicsSettings": {"useCascadedShadowMaps": true})", true, -1, -1, -1, -1,
         -1.0f, 1, ""},
        {R"("graphicsSettings": {"useCascadedShadowMaps": false})", true, -1, -1, -1, -1, -1.0f, 0, ""},
        {R"("graphicsSettings": {"useHDR": true})", true, -1, -1, -1, -1, -1.0f, -1, "", 1},
        {R"("graphicsSettings": {"useHDR": false, "useCascadedShadowMaps": true})", true, -1, -1, -1, -1,
         -1.0f, 1, "", 0},
        {R"("graphicsSettings": {"useHDR": "yes"})", false, 0, 0, 0, 0, 0, 0,
         "graphicsSettings.useHDR: must be a boolean"},
        {R"("qualityShadows": {"shadows": 3})", false, 0, 0, 0, 0, 0, 0,
         "qualityShadows.shadows: must be a whole number from 0 to 2"},
        {R"("qualityShadows": {"shadows": 1.5})", false, 0, 0, 0, 0, 0, 0, "qualityShadows.shadows"},
        {R"("qualityShadows": {"shadowCascades": 3})", false, 0, 0, 0, 0, 0, 0,
         "qualityShadows.shadowCascades: must be 1, 2 or 4, not 3"},
        {R"("qualityShadows": {"shadowCascades": 0})", false, 0, 0, 0, 0, 0, 0,
         "qualityShadows.shadowCascades"},
        {R"("qualityShadows": {"shadowProjection": 2})", false, 0, 0, 0, 0, 0, 0,
         "qualityShadows.shadowProjection"},
        {R"("qualityShadows": {"shadowResolution": -1})", false, 0, 0, 0, 0, 0, 0,
         "qualityShadows.shadowResolution"},
        {R"("qualityShadows": {"shadowDistance": -1})", false, 0, 0, 0, 0, 0, 0,
         "qualityShadows.shadowDistance: must be a number from 0 to 1e9"},
        {R"("qualityShadows": {"shadowDistance": "far"})", false, 0, 0, 0, 0, 0, 0,
         "qualityShadows.shadowDistance"},
        {R"("qualityShadows": {"shadowSplit": 1})", false, 0, 0, 0, 0, 0, 0,
         "qualityShadows.shadowSplit: unknown key"},
        {R"("qualityShadows": 2)", false, 0, 0, 0, 0, 0, 0, "qualityShadows: must be an object"},
        {R"("graphicsSettings": {"useCascadedShadowMaps": 1})", false, 0, 0, 0, 0, 0, 0,
         "graphicsSettings.useCascadedShadowMaps: must be a boolean"},
        {R"("graphicsSettings": {"renderingPath": 1})", true, -1, -1, -1, -1, -1.0f, -1, "", -1, 1},
        {R"("graphicsSettings": {"renderingPath": 0, "useHDR": true})", true, -1, -1, -1, -1, -1.0f, -1, "",
         1, 0},
        {R"("graphicsSettings": {"renderingPath": 3})", true, -1, -1, -1, -1, -1.0f, -1, "", -1, 3},
        {R"("graphicsSettings": {"renderingPath": 4})", false, 0, 0, 0, 0, 0, 0,
         "graphicsSettings.renderingPath: must be a whole number from 0 to 3"},
        {R"("graphicsSettings": {"renderingPath": -1})", false, 0, 0, 0, 0, 0, 0,
         "graphicsSettings.renderingPath"},
        {R"("graphicsSettings": {"renderingPath": "forward"})", false, 0, 0, 0, 0, 0, 0,
         "graphicsSettings.renderingPath"},
    };
    for (const Case& c : cases)
    {
        PlayerDataDescription d;
        std::string error;
        const bool parsed = ParsePlayerDataDescription(head + c.json + "}", d, error);
        // Fatal, because the lines below compare fields that have a meaning just when the parse
        // went as expected.
        ASSERT_EQ(parsed, c.parsed) << c.json << "\n" << error;
        // Refused rows carry zeros in the value columns as filler. They are left here after the
        // message check, so those zeros are not compared with anything.
        if (!c.parsed)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.json << "\n" << error;
            continue;
        }
        // Each accepted row checks all eight values, so a key that wrote into the wrong field
        // would show up in a row that leaves that field at -1.
        EXPECT_EQ(d.qualityShadows, c.shadows) << c.json;
        EXPECT_EQ(d.qualityShadowResolution, c.resolution) << c.json;
        EXPECT_EQ(d.qualityShadowProjection, c.projection) << c.json;
        EXPECT_EQ(d.qualityShadowCascades, c.cascades) << c.json;
        EXPECT_EQ(d.qualityShadowDistance, c.distance) << c.json;
        EXPECT_EQ(d.tierCascadedShadowMaps, c.tierCascades) << c.json;
        EXPECT_EQ(d.tierHDR, c.tierHDR) << c.json;
        EXPECT_EQ(d.tierRenderingPath, c.tierPath) << c.json;
    }
}

// The always-included shaders: described shaders by path, each once.
TEST(PlayerDataDescriptionTest, AlwaysIncludedShadersAreDescribedShadersListedOnce)
{
    // Two shaders are described, so that a list can hold both and its order can be seen.
    const std::string head = R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]},
                                 "shaders": [{"path": "shaders/blend", "file": "blend.json"},
                                             {"path": "shaders/copy", "file": "copy.json"}],
                                 "graphicsSettings": )";
    struct Case
    {
        const char* settings;
        const char* error; // empty: accepted
        size_t count;
    } cases[] = {
        {R"({"alwaysIncludedShaders": ["shaders/blend", "shaders/copy"]})", "", 2},
        {R"({"alwaysIncludedShaders": []})", "", 0},
        {R"({"alwaysIncludedShaders": ["shaders/blur"]})", "\"shaders/blur\" is not a described shader", 0},
        {R"({"alwaysIncludedShaders": ["shaders/copy", "shaders/copy"]})",
         "graphicsSettings.alwaysIncludedShaders[1]: \"shaders/copy\" is listed twice", 0},
        {R"({"alwaysIncludedShaders": "shaders/copy"})", "graphicsSettings.alwaysIncludedShaders", 0},
        {R"({"alwaysIncludedShaders": [3]})", "graphicsSettings.alwaysIncludedShaders[0]", 0},
    };
    for (const Case& c : cases)
    {
        PlayerDataDescription d;
        std::string error;
        const bool parsed = ParsePlayerDataDescription(head + c.settings + "}", d, error);
        if (c.error[0] == '\0')
        {
            ASSERT_TRUE(parsed) << error;
            ASSERT_EQ(d.alwaysIncludedShaders.size(), c.count) << c.settings;
            if (c.count == 2)
            {
                // The entry at position 1 is the second path of the list, which shows that the
                // order of the text is kept.
                EXPECT_EQ(d.alwaysIncludedShaders[1], "shaders/copy");
            }
            continue;
        }
        EXPECT_FALSE(parsed) << c.settings;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.settings << "\n" << error;
    }
}
} // namespace

// A standard camera's "pipeline" becomes a child object of its own: listed as "CAMERA/Pipeline" (so
// two cameras' children do not clash), stored as "Pipeline", the stages in their listed places and
// the pipeline marker after them (once), and named by the camera script's m_PipelineObject.
TEST(PlayerDataDescriptionTest, ACamerasPipelineBecomesAMarkedChildItNames)
{
    PlayerDataDescription d;
    std::string error;
    // The two cameras differ in what the parser has to add. "Follow" lists two stages and no
    // marker and has a field of its own, while "Aim" already lists the marker, in first place, and
    // has no fields.
    ASSERT_TRUE(ParsePlayerDataDescription(R"({"scene": {"path": "Assets/S.durez", "objects": [
        {"name": "Follow", "scripts": [{"class": "Vevazuraduz.VevazuraduzVirtualCamera",
                                        "fields": {"m_Priority": 3}}],
         "pipeline": [{"class": "Vevazuraduz.Transposer", "fields": {"m_DampingX": 2}},
                      {"class": "Vevazuraduz.Composer"}]},
        {"name": "Aim", "scripts": [{"class": "Vevazuraduz.VevazuraduzVirtualCamera"}],
         "pipeline": [{"class": "Vevazuraduz.PipelineHost"}, {"class": "Vevazuraduz.Composer"}]}]}})",
                                           d, error))
        << error;
    const DescribedHierarchy& scene = d.scene;
    // Two objects in the text become four: each camera and the child made for its pipeline.
    ASSERT_EQ(scene.objects.size(), 4u);
    const struct
    {
        const char* camera;
        std::vector<std::string> scripts;
    } kCameras[] = {
        {"Follow", {"Vevazuraduz.Transposer", "Vevazuraduz.Composer", "Vevazuraduz.PipelineHost"}},
        {"Aim", {"Vevazuraduz.PipelineHost", "Vevazuraduz.Composer"}},
    };
    for (const auto& c : kCameras)
    {
        SCOPED_TRACE(c.camera);
        int32_t cameraIndex = -1, childIndex = -1;
        // Camera and child are looked up by name, so this loop doesn't depend on where the parser
        // puts the new objects.
        for (size_t i = 0; i < scene.objects.size(); ++i)
        {
            if (scene.objects[i].name == c.camera)
                cameraIndex = int32_t(i);
            if (scene.objects[i].name == std::string(c.camera) + "/Pipeline")
                childIndex = int32_t(i);
        }
        ASSERT_GE(cameraIndex, 0);
        ASSERT_GE(childIndex, 0);
        const DescribedObject& child = scene.objects[size_t(childIndex)];
        // The child has two names: the listed one, which is unique and used for references, and
        // the stored one. An object from the text leaves the stored name empty, as the check on
        // the camera below shows.
        EXPECT_EQ(child.storedName, "Pipeline");
        EXPECT_EQ(scene.parentIndex[size_t(childIndex)], cameraIndex);
        // ".pipeline" has 9 characters, so finding it at size - 9 means that the place ends in it.
        // Messages about the child then point at the key in the text that it came from.
        EXPECT_EQ(scene.where[size_t(childIndex)].find(".pipeline"),
                  scene.where[size_t(childIndex)].size() - 9);
        ASSERT_EQ(child.scripts.size(), c.scripts.size());
        for (size_t s = 0; s < c.scripts.size(); ++s)
            EXPECT_EQ(child.scripts[s].className, c.scripts[s]) << s;
        const DescribedObject& camera = scene.objects[size_t(cameraIndex)];
        EXPECT_TRUE(camera.storedName.empty());
        ASSERT_EQ(camera.scripts.size(), 1u);
        // The reference is added after the fields from the text: for "Follow" it follows
        // m_Priority, for "Aim" it is the first and last one.
        const DescribedScriptField& last = camera.scripts[0].fields.back();
        EXPECT_EQ(last.name, "m_PipelineObject");
        ASSERT_NE(last.value.Member("object"), nullptr);
        // The reference holds the listed name and not "Pipeline", which both children share as
        // their stored name.
        EXPECT_EQ(last.value.Member("object")->text, std::string(c.camera) + "/Pipeline");
    }
    // The stage values stay with their scripts.
    ASSERT_EQ(scene.objects[1].scripts.size(), 3u);
}

TEST(PlayerDataDescriptionTest, APipelineWithoutACameraOrWithItsOwnReferenceIsRefused)
{
    const struct
    {
        const char* objects;
        const char* error;
    } kCases[] = {
        {R"({"name": "Plain", "pipeline": [{"class": "Vevazuraduz.Composer"}]})",
         "scene.objects[0].pipeline: a pipeline needs a Vevazuraduz.VevazuraduzVirtualCamera script on "
         "\"Plain\""},
        {R"({"name": "Cam", "scripts": [{"class": "Vevazuraduz.VevazuraduzVirtualCamera",
              "fields": {"m_PipelineObject": {"object": "Other"}}}], "pipeline": []}, {"name": "Other"})",
         "scene.objects[0].pipeline: the pipeline and the m_PipelineObject field of \"Cam\" both name its "
         "pipeline object"},
        {R"({"name": "Cam", "scripts": [{"class": "Vevazuraduz.VevazuraduzVirtualCamera"}], "pipeline": 3})",
         "scene.objects[0].pipeline: "},
        {R"({"name": "Cam", "scripts": [{"class": "Vevazuraduz.VevazuraduzVirtualCamera"}], "pipeline": []},
            {"name": "Cam/Pipeline"})",
         "the name \"Cam/Pipeline\" is given to two objects of this list"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.objects);
        PlayerDataDescription d;
        std::string error;
        // A case supplies the inside of the object list, one object or two, and the brackets are
        // closed here.
        EXPECT_FALSE(ParsePlayerDataDescription(
            std::string(R"({"scene": {"path": "Assets/S.durez", "objects": [)") + c.objects + "]}}", d,
            error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}
