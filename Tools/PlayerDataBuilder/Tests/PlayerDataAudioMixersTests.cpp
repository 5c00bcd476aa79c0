// The description's audio mixers and the audio sources naming their clips and groups: what the
// description refuses, the compiled constant against the description (names hashed by a CRC-32 of
// the test's own), and a built scene read back through the engine's loader (mixer, groups and
// snapshots linked, the exposed parameter answering, each source holding what it names).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioMixerRuntime.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataAudioMixers.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// Follows audio mixers from description text to loaded objects. The parser's refusals come first,
// then the compiled constant is checked without an engine, then a scene is built, loaded and
// searched for its mixer and sources. The constant test and the read-back test share one sample
// mixer, so the stored constant can be compared with a fresh compilation of the same description.
// Building needs a parsed description, the clip files already loaded into it and an engine that is
// ready. The last test covers references from audio sources, which are refused by the build and
// not by the parser.
const char* const kScene = R"("scene": {"path": "Assets/S.durez", "objects": [{"name": "Root"}]})";

std::string WithMixers(const std::string& mixers)
{
    // The scene text has no outer braces, so the opening one is added here. The physics material
    // gives the path cases an object of another kind to collide with.
    return std::string("{") + kScene + R"(, "physicMaterials": [{"path": "physics/p"}], "audioMixers": [)" +
           mixers + "]}";
}

// The reflected CRC-32 (polynomial 0xEDB88320), bit by bit.
uint32_t Crc32(const std::string& text)
{
    // Starts with all bits set and is inverted at the end. The text "123456789" gives 0xCBF43926,
    // and an empty text gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    // The unsigned type matters: a negative char would be sign-extended and disturb the upper bits
    // of the sum.
    for (unsigned char c : text)
    {
        // The byte enters at the low end, as the reflected form shifts right. In each of the eight
        // steps, 0 minus the low bit is a mask of all ones or all zeros, so the polynomial is
        // mixed in just when the bit shifted out was 1.
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A mixer as a game has it: music ducking under what the effects group sends, the effects through
// a low-pass and a wet echo, a quiet snapshot and two exposed volumes.
const char* const kSampleMixer = R"({"path": "audio/Mix", "groups": [
        {"name": "Master"},
        {"name": "Music", "parent": "Master", "volume": -3,
         "effects": [{"type": "duckVolume", "name": "duck", "parameters": {"threshold": -30, "ratio": 4}}]},
        {"name": "Effects", "parent": "Master", "pitch": 1.5, "effects": [
            {"type": "lowpass", "parameters": {"cutoff": 2000}},
            {"type": "echo", "wetLevel": -6, "parameters": {"delay": 250, "decay": 0.25}},
            {"type": "send", "target": "Music/duck", "wetLevel": -2}]}],
    "snapshots": [{"name": "Normal"},
                  {"name": "Quiet", "values": {"Music/volume": -20, "Effects/lowpass/cutoff": 800},
                   "transitions": {"Music/volume": 2}}],
    "startSnapshot": "Normal",
    "exposed": {"MusicVolume": "Music/volume", "EchoWet": "Effects/echo/wetLevel"},
    "suspendThreshold": -60, "enableSuspend": false, "updateMode": 1})";

TEST(PlayerDataAudioMixers, TheDescriptionRefusesBadMixers)
{
    // Each error is a part of the message, so some leave out the leading place. Groups are listed
    // objects too, under the mixer's path, a slash and the group's name: mixer "physics" with
    // group "p" takes the path "physics/p" of the material, and a second mixer "m/M" meets group
    // "M" of mixer "m". An effect without a name goes by its type, which is why two plain echoes
    // in one group clash and why a nameless send is reported as "M/send".
    const struct
    {
        const char* mixers;
        const char* error;
    } cases[] = {
        {R"({"groups": [{"name": "M"}]})", "audioMixers[0].path: is missing"},
        {R"({"path": "m"})", "audioMixers[0].groups: is missing"},
        {R"({"path": "m", "groups": []})", "audioMixers[0].groups: is empty"},
        {R"({"path": "m", "groups": [{"name": "M", "parent": "M"}]})",
         "audioMixers[0].groups[0].parent: the first group is the master"},
        {R"({"path": "m", "groups": [{"name": "M"}, {"name": "A"}]})",
         "audioMixers[0].groups[1].parent: is missing"},
        {R"({"path": "m", "groups": [{"name": "M"}, {"name": "A", "parent": "B"}, {"name": "B", "parent": "M"}]})",
         "audioMixers[0].groups[1].parent: \"B\" names no group listed before this one"},
        {R"({"path": "m", "groups": [{"name": "M"}, {"name": "M", "parent": "M"}]})",
         "audioMixers[0].groups[1].name: \"M\" names another group"},
        {R"({"path": "m", "groups": [{"name": "a/b"}]})",
         "audioMixers[0].groups[0].name: must not hold \"/\""},
        {R"({"path": "m", "groups": [{"name": "M", "volume": 21}]})",
         "audioMixers[0].groups[0].volume: must hold numbers from"},
        {R"({"path": "m", "groups": [{"name": "M", "pitch": 0}]})",
         "audioMixers[0].groups[0].pitch: must hold numbers from"},
        {R"({"path": "m", "groups": [{"name": "M", "effects": [{"type": "flanger"}]}]})",
         "audioMixers[0].groups[0].effects[0].type: must be \"lowpass\""},
        {R"({"path": "m", "groups": [{"name": "M", "effects": [{"type": "echo"}, {"type": "echo"}]}]})",
         "audioMixers[0].groups[0].effects[1].name: \"echo\" names another effect"},
        {R"({"path": "m", "groups": [{"name": "M", "effects": [{"type": "lowpass", "parameters": {"cutof": 1}}]}]})",
         "a lowpass effect has no parameter \"cutof\""},
        {R"({"path": "m", "groups": [{"name": "M", "effects": [{"type": "lowpass", "parameters": {"cutoff": 5}}]}]})",
         "\"cutoff\" takes a number from 10 to 22000"},
        {R"({"path": "m", "groups": [{"name": "M", "effects": [{"type": "duckVolume", "wetLevel": 0}]}]})",
         "a duckVolume effect has no wet level"},
        {R"({"path": "m", "groups": [{"name": "M", "effects": [{"type": "echo", "wetLevel": 1}]}]})",
         "effects[0].wetLevel: must hold numbers from"},
        {R"({"path": "m", "groups": [{"name": "M", "effects": [{"type": "send"}]}]})",
         "effects[0].target: is missing"},
        {R"({"path": "m", "groups": [{"name": "M", "effects": [{"type": "echo", "target": "M/echo"}]}]})",
         "effects[0].target: goes with a send only"},
        {R"({"path": "m", "groups": [{"name": "M", "effects": [{"type": "send", "target": "M/duck"}]}]})",
         "audioMixers[0].groups: the send \"M/send\" names \"M/duck\": no effect of the mixer"},
        {R"({"path": "m", "groups": [{"name": "M", "effects": [{"type": "echo"}, {"type": "send", "target": "M/echo"}]}]})",
         "which is neither a duckVolume nor a receive effect"},
        {R"({"path": "m", "groups": [{"name": "M"}], "snapshots": [{"name": "S", "values": {"M/gain": 1}}]})",
         "audioMixers[0].snapshots[0].values: \"M/gain\" names no parameter of the mixer"},
        {R"({"path": "m", "groups": [{"name": "M"}], "snapshots": [{"name": "S", "values": {"M/volume": -81}}]})",
         "\"M/volume\" takes a number from -80 to 20"},
        {R"({"path": "m", "groups": [{"name": "M"}], "snapshots": [{"name": "S", "transitions": {"M/volume": 6}}]})",
         "\"M/volume\" takes a curve from 0 to 5"},
        {R"({"path": "m", "groups": [{"name": "M"}], "snapshots": [{"name": "S"}, {"name": "S"}]})",
         "audioMixers[0].snapshots[1].name: \"S\" names another snapshot"},
        {R"({"path": "m", "groups": [{"name": "M"}], "startSnapshot": "Loud"})",
         "audioMixers[0].startSnapshot: \"Loud\" names no snapshot"},
        {R"({"path": "m", "groups": [{"name": "M"}], "exposed": {"V": "M/volumes"}})",
         "audioMixers[0].exposed: \"V\" must name a parameter of the mixer"},
        {R"({"path": "m", "groups": [{"name": "M"}], "exposed": ["M/volume"]})",
         "audioMixers[0].exposed: must be an object"},
        {R"({"path": "m", "groups": [{"name": "M"}], "updateMode": 2})",
         "audioMixers[0].updateMode: must be 0"},
        {R"({"path": "m", "groups": [{"name": "M"}], "suspendThreshold": 3})",
         "audioMixers[0].suspendThreshold: must hold numbers from"},
        {R"({"path": "m", "groups": [{"name": "M"}], "mute": true})",
         "audioMixers[0]: has an unknown key \"mute\""},
        {R"({"path": "physics/p", "groups": [{"name": "M"}]})",
         "audioMixers[0].path: \"physics/p\" names a resource, an asset or another listed object"},
        {R"({"path": "physics", "groups": [{"name": "p"}]})",
         "audioMixers[0].path: \"physics/p\" names a resource, an asset or another listed object"},
        {R"({"path": "m", "groups": [{"name": "M"}]}, {"path": "m/M", "groups": [{"name": "X"}]})",
         "audioMixers[1].path: \"m/M\" names a resource"},
        {R"({"path": "../m", "groups": [{"name": "M"}]})", "audioMixers[0].path: must be a relative path"},
    };
    for (const auto& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        EXPECT_FALSE(ParsePlayerDataDescription(WithMixers(c.mixers), description, error)) << c.mixers;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.mixers << "\n" << error;
    }
    PlayerDataDescription description;
    std::string error;
    // Written out by hand because WithMixers puts its argument inside an array, and this case
    // needs an object in the array's place.
    EXPECT_FALSE(ParsePlayerDataDescription(std::string("{") + kScene + R"(, "audioMixers": {}})",
                                            description, error));
    EXPECT_NE(error.find("audioMixers: must be an array"), std::string::npos) << error;
}

TEST(PlayerDataAudioMixers, TheConstantHoldsTheDescribedGroupsEffectsAndSnapshots)
{
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(WithMixers(kSampleMixer), description, error)) << error;
    ASSERT_EQ(description.audioMixers.size(), 1u);
    const DescribedAudioMixer& mixer = description.audioMixers[0];
    EXPECT_EQ(mixer.name, "Mix");
    // The paths are flat: Music is a child of Master, yet its path is "audio/Mix/Music" and not
    // "audio/Mix/Master/Music". Effects and snapshots get no path here.
    EXPECT_EQ(
        DescribedAudioMixerPaths(mixer),
        (std::vector<std::string>{"audio/Mix", "audio/Mix/Master", "audio/Mix/Music", "audio/Mix/Effects"}));
    const std::unique_ptr<AudioMixerConstant> c = CompileDescribedAudioMixer(mixer);
    ASSERT_NE(c, nullptr);
    // An empty string means the validation found nothing to object to.
    EXPECT_EQ(ValidateMixerConstant(*c), "");

    // Parameters by name: the constant's indices lead to the described values.
    const auto index = [&](const std::string& name)
    {
        // A parameter's position in the name list is also its position in the values of each
        // snapshot, so this index can be compared with those in the constant.
        for (size_t i = 0; i < mixer.parameterNames.size(); ++i)
            if (mixer.parameterNames[i] == name)
                return static_cast<uint32_t>(i);
        // ADD_FAILURE does not end the test, so the lambda still has to return something. Callers
        // should compare the result and not index with it, since it may be kMixerNoIndex.
        ADD_FAILURE() << "no parameter " << name;
        return kMixerNoIndex;
    };
    ASSERT_EQ(c->groups.size(), 3u);
    ASSERT_EQ(c->groupGUIDs.size(), 3u);
    // Groups stand in the order of the description, and a parent is an index into that order, with
    // -1 for the master. Where the sample gives no value, volume is 0 and pitch is 1.
    const struct
    {
        const char* name;
        int32_t parent;
        float volume, pitch;
    } groups[] = {{"Master", -1, 0.0f, 1.0f}, {"Music", 0, -3.0f, 1.0f}, {"Effects", 0, 0.0f, 1.5f}};
    // "Normal" overrides nothing, so its values are those given on the groups and effects
    // themselves, or the defaults. That makes it the reference for the checks below.
    const std::vector<float>& normal = c->snapshots[0].values;
    for (size_t g = 0; g < 3; ++g)
    {
        SCOPED_TRACE(groups[g].name);
        EXPECT_EQ(c->groups[g].parentConstantIndex, groups[g].parent);
        EXPECT_EQ(c->groups[g].volumeIndex, index(std::string(groups[g].name) + "/volume"));
        EXPECT_EQ(c->groups[g].pitchIndex, index(std::string(groups[g].name) + "/pitch"));
        // The index leads from the group into the snapshot's values. Exact comparison works
        // because the sample's numbers, such as -3 and 1.5, have exact float forms.
        EXPECT_EQ(normal[c->groups[g].volumeIndex], groups[g].volume);
        EXPECT_EQ(normal[c->groups[g].pitchIndex], groups[g].pitch);
        // Looking the GUID up must lead back to the same group, which would fail for one of two
        // groups that shared a GUID.
        EXPECT_EQ(FindGroupByGUID(*c, c->groupGUIDs[g]), static_cast<int>(g));
    }
    // The length is given because a string made from the bare literal would end at the first null.
    // Each name keeps its terminator: 7 bytes for Master, 6 for Music and 8 for Effects make 21.
    EXPECT_EQ(std::string(c->groupNameBuffer.begin(), c->groupNameBuffer.end()),
              std::string("Master\0Music\0Effects\0", 21));

    // The effects of all groups share one list, in group order: the duck of Music is 0, and the
    // lowpass, echo and send of Effects are 1, 2 and 3.
    ASSERT_EQ(c->effects.size(), 4u);
    ASSERT_EQ(c->effectGUIDs.size(), 4u);
    const MixerEffectConstant& duck = c->effects[0];
    EXPECT_EQ(duck.type, kMixerEffectDuckVolume);
    EXPECT_EQ(duck.groupConstantIndex, 1u);
    // A duckVolume has no wet level, so there is no parameter to point to. The parser refuses a
    // "wetLevel" on one for the same reason.
    EXPECT_EQ(duck.wetMixLevelIndex, kMixerNoIndex);
    ASSERT_EQ(duck.parameterIndices.size(), size_t(kDuckParameterCount));
    // Given values, and the duck unit's own defaults for the rest.
    EXPECT_EQ(normal[duck.parameterIndices[kDuckThreshold]], -30.0f);
    EXPECT_EQ(normal[duck.parameterIndices[kDuckRatio]], 4.0f);
    for (int k = kDuckAttack; k < kDuckParameterCount; ++k)
        EXPECT_EQ(normal[duck.parameterIndices[size_t(k)]], kDuckVolumeParameters[k].defaultValue)
            << kDuckVolumeParameters[k].name;
    const MixerEffectConstant& lowpass = c->effects[1];
    EXPECT_EQ(lowpass.type, int32_t(SoundKit::DSPType::Lowpass));
    EXPECT_EQ(lowpass.groupConstantIndex, 2u);
    EXPECT_EQ(lowpass.wetMixLevelIndex, kMixerNoIndex);
    // The chain is kept per group. The lowpass is the first effect of its group and has no
    // predecessor, although the duck of Music stands before it in the shared list.
    EXPECT_EQ(lowpass.prevEffectIndex, kMixerNoIndex);
    ASSERT_EQ(lowpass.parameterIndices.size(), 2u);
    EXPECT_EQ(normal[lowpass.parameterIndices[0]], 2000.0f);
    // The sample gives just the cutoff, so the second parameter shows its default.
    EXPECT_EQ(normal[lowpass.parameterIndices[1]], 1.0f);
    const MixerEffectConstant& echo = c->effects[2];
    EXPECT_EQ(echo.type, int32_t(SoundKit::DSPType::Echo));
    // The echo comes after the lowpass in the same group, so its predecessor is effect 1.
    EXPECT_EQ(echo.prevEffectIndex, 1u);
    EXPECT_EQ(echo.wetMixLevelIndex, index("Effects/echo/wetLevel"));
    EXPECT_EQ(normal[echo.wetMixLevelIndex], -6.0f);
    ASSERT_EQ(echo.parameterIndices.size(), 4u);
    // Delay and decay come from the sample; the two ones are defaults.
    const float echoValues[] = {250.0f, 0.25f, 1.0f, 1.0f};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(normal[echo.parameterIndices[k]], echoValues[k]) << k;
    const MixerEffectConstant& send = c->effects[3];
    EXPECT_EQ(send.type, kMixerEffectSend);
    // The target "Music/duck" has become the duck's index in the shared list.
    EXPECT_EQ(send.sendTargetEffectIndex, 0u);
    // A send's level is its wet level. It has no parameters of its own, as the next check shows.
    EXPECT_EQ(normal[send.wetMixLevelIndex], -2.0f);
    EXPECT_TRUE(send.parameterIndices.empty());
    // One send into one duckVolume needs one buffer. The mixer without effects at the end of this
    // test has none.
    EXPECT_EQ(c->numSideChainBuffers, 1u);

    ASSERT_EQ(c->snapshots.size(), 2u);
    // The hash is compared with this file's own CRC-32, so a change to the hashing in the builder
    // cannot pass by agreeing with itself.
    EXPECT_EQ(c->snapshots[0].nameHash, Crc32("Normal"));
    EXPECT_EQ(c->snapshots[1].nameHash, Crc32("Quiet"));
    EXPECT_EQ(FindSnapshotByName(*c, "Quiet"), 1);
    const std::vector<float>& quiet = c->snapshots[1].values;
    ASSERT_EQ(quiet.size(), normal.size());
    // A snapshot starts from the mixer's own values and replaces those it names. Going through all
    // parameters also catches an override that landed on the wrong index: the intended one would
    // keep its old value and another would change.
    for (size_t i = 0; i < quiet.size(); ++i)
    {
        const std::string& name = mixer.parameterNames[i];
        const float expected = name == "Music/volume"             ? -20.0f
                               : name == "Effects/lowpass/cutoff" ? 800.0f
                                                                  : normal[i];
        EXPECT_EQ(quiet[i], expected) << name;
    }
    // Transitions are two parallel lists, the parameter's index and its curve. The sample gives
    // "Music/volume" curve 2, and a snapshot that names none has empty lists.
    EXPECT_EQ(c->snapshots[1].transitionIndices, std::vector<uint32_t>{index("Music/volume")});
    EXPECT_EQ(c->snapshots[1].transitionTypes, std::vector<uint32_t>{2u});
    EXPECT_TRUE(c->snapshots[0].transitionIndices.empty());

    // Exposed parameters keep the order of the description, with "MusicVolume" before "EchoWet",
    // and the list of indices runs parallel to the hashed names.
    EXPECT_EQ(c->exposedParameterNames, (std::vector<uint32_t>{Crc32("MusicVolume"), Crc32("EchoWet")}));
    EXPECT_EQ(c->exposedParameterIndices,
              (std::vector<uint32_t>{index("Music/volume"), index("Effects/echo/wetLevel")}));
    // The result is the position in the exposed list, here 1, and not the parameter's index in the
    // values.
    EXPECT_EQ(FindExposedParameter(*c, "EchoWet"), 1);

    // A mixer without snapshots has one, "Snapshot", of the groups' own values.
    PlayerDataDescription plain;
    ASSERT_TRUE(ParsePlayerDataDescription(
        WithMixers(R"({"path": "m", "groups": [{"name": "M", "volume": -5}]})"), plain, error))
        << error;
    const std::unique_ptr<AudioMixerConstant> least = CompileDescribedAudioMixer(plain.audioMixers[0]);
    ASSERT_EQ(least->snapshots.size(), 1u);
    EXPECT_EQ(least->snapshots[0].nameHash, Crc32("Snapshot"));
    // One group without effects has two parameters, volume and then pitch, so the list is the
    // given -5 and the default 1.
    EXPECT_EQ(least->snapshots[0].values, (std::vector<float>{-5.0f, 1.0f}));
    EXPECT_EQ(least->numSideChainBuffers, 0u);
    EXPECT_EQ(ValidateMixerConstant(*least), "");
}

// An included description's mixers come first.
TEST(PlayerDataAudioMixers, AnIncludedDescriptionsMixersJoinFirst)
{
    auto parse = [](const std::string& mixers)
    {
        PlayerDataDescription description;
        std::string error;
        // An ASSERT cannot be used here: it leaves with a bare return, and this lambda returns a
        // description.
        EXPECT_TRUE(ParsePlayerDataDescription(WithMixers(mixers), description, error)) << error;
        // WithMixers puts the same material into both descriptions. Without it the mixers are the
        // only listed objects the merge has to join.
        description.physicMaterials.clear();
        return description;
    };
    const PlayerDataDescription pack = parse(R"({"path": "audio/a", "groups": [{"name": "M"}]})");
    PlayerDataDescription game = parse(R"({"path": "audio/b", "groups": [{"name": "M"}]})");
    std::string error;
    // The merge changes its first argument, so the game's description is not const. The group name
    // "M" may occur in both, because the full paths "audio/a/M" and "audio/b/M" differ.
    ASSERT_TRUE(MergeIncludedDescription(game, pack, "../pack", error)) << error;
    ASSERT_EQ(game.audioMixers.size(), 2u);
    EXPECT_EQ(game.audioMixers[0].path, "audio/a");
    EXPECT_EQ(game.audioMixers[1].path, "audio/b");
}

// Gives the read-back test a folder that serves twice: the clip's source is written to it and read
// from it, and it is passed on when the built data is loaded.
class PlayerDataAudioMixersTest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    TemporaryDirectory folder{"builder-audio-mixers"};

    // A mono 16-bit WAV of `frames` frames at 8 kHz beside the description.
    void WriteWav(const std::string& name, uint32_t frames)
    {
        std::string bytes = "RIFF";
        // Writes the low byte first by shifting, as WAV requires, so the result does not depend on
        // the byte order of the machine.
        auto put32 = [&](uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(char((v >> (8 * i)) & 0xff));
        };
        auto put16 = [&](uint32_t v)
        {
            bytes.push_back(char(v & 0xff));
            bytes.push_back(char((v >> 8) & 0xff));
        };
        // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
        // for the data chunk's head make 36, plus 2 bytes per frame. For 800 frames that is 1636.
        put32(36 + frames * 2);
        bytes += "WAVEfmt ";
        // A format chunk of 16 bytes: PCM (1), one channel, 8000 frames a second, 16000 bytes a
        // second, 2 bytes per frame and 16 bits per sample. The rate in bytes and the frame size
        // follow from the others and must change with them.
        put32(16);
        put16(1);
        put16(1);
        put32(8000);
        put32(16000);
        put16(2);
        put16(16);
        bytes += "data";
        put32(frames * 2);
        // A ramp that repeats after 64 frames, from -8192 up to 63 * 256 - 8192 = 7936. The sum is
        // done in signed numbers, and the mask then keeps the low 16 bits, so -8192 is stored as
        // 0xE000.
        for (uint32_t i = 0; i < frames; ++i)
            put16(uint32_t(int32_t(i % 64) * 256 - 8192) & 0xffff);
        // Binary mode keeps bytes that look like line ends unchanged. The stream is a temporary,
        // so the file is closed and complete when the statement ends.
        std::ofstream(folder.Path() + "/" + name, std::ios::binary) << bytes;
    }
};

// Finds a loaded object of the type by its name. With several of one name the first in instance ID
// order is returned, and with none the result is null, so callers must check it. The casts hold
// because the search asks for T's own type.
template <class T>
T* LoadedNamed(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindAllObjectsOfType(T::GetClassRuntimeType(), objects, ObjectSortMode::kByInstanceID);
    for (Object* object : objects)
        if (std::string(static_cast<T*>(object)->GetName()) == name)
            return static_cast<T*>(object);
    return nullptr;
}

// Finds a source through the name of the game object it sits on, since that is the name the
// description gives. Null when no loaded source matches.
AudioSource* LoadedSourceOf(const char* objectName)
{
    dynamic_array<Object*> sources(kMemTempAlloc);
    FindAllObjectsOfType(AudioSource::GetClassRuntimeType(), sources, ObjectSortMode::kByInstanceID);
    for (Object* source : sources)
        if (std::string(static_cast<AudioSource*>(source)->GetGameObject().GetName()) == objectName)
            return static_cast<AudioSource*>(source);
    return nullptr;
}

TEST_F(PlayerDataAudioMixersTest, BuiltMixersAreReadBackWithTheSourcesThatNameThem)
{
    WriteWav("tone.wav", 800);
    // Written out here because WithMixers has no place for clips or for a scene with sources. The
    // three objects cover a clip with a group, a null clip with a group, and a source without
    // fields.
    const std::string text = std::string(R"({"audioClips": [{"path": "audio/tone", "source": "tone.wav"}],
        "audioMixers": [)") + kSampleMixer +
                             R"(],
        "scene": {"path": "Assets/S.durez", "objects": [
            {"name": "Band", "components": [{"class": "AudioSource", "fields":
                {"m_audioClip": "audio/tone", "OutputAudioMixerGroup": "audio/Mix/Music"}}]},
            {"name": "Bang", "components": [{"class": "AudioSource", "fields":
                {"m_audioClip": null, "OutputAudioMixerGroup": "audio/Mix/Effects"}}]},
            {"name": "Plain", "components": [{"class": "AudioSource"}]}]}})";
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(text, description, error)) << error;
    // Must come before the build: BuildPlayerData is given no folder, so the clip's bytes have to
    // be in the description by then.
    ASSERT_TRUE(LoadDescribedAudioClipFiles(description.audioClips, folder.Path(), error)) << error;
    // The engine has to exist before the build and stay alive while the loaded objects are
    // examined. The scene has no scripts, so scripting is left out.
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, build));

    AudioMixer* mixer = LoadedNamed<AudioMixer>("Mix");
    ASSERT_NE(mixer, nullptr);
    ASSERT_NE(mixer->GetConstant(), nullptr);
    // What was stored reads back as the constant the description compiles to.
    const std::unique_ptr<AudioMixerConstant> expected =
        CompileDescribedAudioMixer(description.audioMixers[0]);
    // The constant is compared part by part with the expected one, and sizes are asserted before
    // the loop so that a short list ends the test instead of being read past its end.
    const AudioMixerConstant& stored = *mixer->GetConstant();
    EXPECT_EQ(ValidateMixerConstant(stored), "");
    EXPECT_EQ(stored.groupNameBuffer, expected->groupNameBuffer);
    EXPECT_EQ(stored.snapshotNameBuffer, expected->snapshotNameBuffer);
    EXPECT_EQ(stored.exposedParameterNames, expected->exposedParameterNames);
    EXPECT_EQ(stored.exposedParameterIndices, expected->exposedParameterIndices);
    EXPECT_EQ(stored.numSideChainBuffers, 1u);
    ASSERT_EQ(stored.effects.size(), expected->effects.size());
    for (size_t j = 0; j < stored.effects.size(); ++j)
    {
        EXPECT_EQ(stored.effects[j].type, expected->effects[j].type) << j;
        EXPECT_EQ(stored.effects[j].parameterIndices, expected->effects[j].parameterIndices) << j;
        EXPECT_EQ(stored.effects[j].sendTargetEffectIndex, expected->effects[j].sendTargetEffectIndex) << j;
    }
    ASSERT_EQ(stored.snapshots.size(), 2u);
    EXPECT_EQ(stored.snapshots[1].values, expected->snapshots[1].values);
    // These three settings are fields of the mixer object and not of the constant, so the
    // comparison above does not cover them.
    EXPECT_EQ(mixer->m_SuspendThreshold, -60.0f);
    EXPECT_FALSE(mixer->m_EnableSuspend);
    EXPECT_EQ(mixer->m_UpdateMode, 1);

    // The group tree: the master holds both children, each names the mixer and its own GUID.
    AudioMixerGroup* master = mixer->m_MasterGroup.Get();
    ASSERT_NE(master, nullptr);
    EXPECT_STREQ(master->GetName(), "Master");
    // The children keep the order of the description, which the next two lines rely on to tell
    // Music from Effects.
    ASSERT_EQ(master->GetChildren().size(), 2u);
    AudioMixerGroup* music = master->GetChildren()[0].Get();
    AudioMixerGroup* effects = master->GetChildren()[1].Get();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(effects, nullptr);
    EXPECT_STREQ(music->GetName(), "Music");
    EXPECT_STREQ(effects->GetName(), "Effects");
    for (AudioMixerGroup* group : {master, music, effects})
    {
        EXPECT_EQ(group->GetAudioMixer(), mixer) << group->GetName();
        // The GUID stored on the group object has to be found in the mixer's constant at the
        // group's own position: 0 for Master, 1 for Music and 2 for Effects. This ties the loaded
        // objects to the compiled data.
        EXPECT_EQ(FindGroupByGUID(stored, group->GetGroupID()), group == master  ? 0
                                                                : group == music ? 1
                                                                                 : 2)
            << group->GetName();
    }
    ASSERT_EQ(mixer->m_Snapshots.size(), 2u);
    AudioMixerSnapshot* quiet = mixer->m_Snapshots[1].Get();
    ASSERT_NE(quiet, nullptr);
    EXPECT_STREQ(quiet->GetName(), "Quiet");
    EXPECT_EQ(quiet->GetAudioMixer(), mixer);
    // Compares pointers: the start snapshot is the same object as the first in the list, not a
    // second one with equal content.
    EXPECT_EQ(mixer->m_StartSnapshot.Get(), mixer->m_Snapshots[0].Get());
    EXPECT_EQ(mixer->GetSnapshotIndex(quiet), 1);

    // The exposed volume answers the start snapshot's value, then what is set.
    float value = 0.0f;
    // The answer tells which snapshot is active: "Normal" leaves the music at the group's -3,
    // while "Quiet" would give -20.
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", value));
    EXPECT_EQ(value, -3.0f);
    ASSERT_TRUE(mixer->SetFloat("MusicVolume", -12.0f));
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", value));
    EXPECT_EQ(value, -12.0f);

    AudioSource* band = LoadedSourceOf("Band");
    AudioSource* bang = LoadedSourceOf("Bang");
    AudioSource* plain = LoadedSourceOf("Plain");
    ASSERT_NE(band, nullptr);
    ASSERT_NE(bang, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(band->GetAudioClip(), nullptr);
    EXPECT_STREQ(band->GetAudioClip()->GetName(), "tone");
    // The number of frames written to the WAV at the start of the test.
    EXPECT_EQ(band->GetAudioClip()->GetSampleCount(), 800u);
    // The source refers to the very group object reached through the mixer's tree.
    EXPECT_EQ(band->GetStoredValues().outputAudioMixerGroup.Get(), music);
    EXPECT_EQ(bang->GetAudioClip(), nullptr);
    EXPECT_EQ(bang->GetStoredValues().outputAudioMixerGroup.Get(), effects);
    // Leaving the fields out reads back the same as the explicit null clip of "Bang": no clip, and
    // here no group either.
    EXPECT_EQ(plain->GetAudioClip(), nullptr);
    EXPECT_EQ(plain->GetStoredValues().outputAudioMixerGroup.Get(), nullptr);
    // Comes last, since the pointers above lead to objects of the loaded data.
    UnloadResourcesAndLevel();
}

TEST(PlayerDataAudioMixers, ASourceNamesADescribedGroupAndClip)
{
    // Ends inside the open component list. Each case adds one component, and the text "]}]}}" then
    // closes the list, the object, the object list, the scene and the description.
    const std::string head = R"({"audioMixers": [{"path": "audio/Mix", "groups": [{"name": "Master"}]}],
        "physicMaterials": [{"path": "physics/p"}],
        "scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [)";
    // A group is named by its full path. "audio/Mix" is the mixer and not a group,
    // "audio/Mix/Music" does not exist in this smaller mixer, and "physics/p" exists but is of
    // another kind. A null reference is accepted for both fields.
    const struct
    {
        const char* components;
        const char* error; // null: built
    } cases[] = {
        {R"({"class": "AudioSource", "fields": {"OutputAudioMixerGroup": "audio/Mix/Master"}})", nullptr},
        {R"({"class": "AudioSource", "fields": {"OutputAudioMixerGroup": null, "m_audioClip": null}})",
         nullptr},
        {R"({"class": "AudioSource", "fields": {"OutputAudioMixerGroup": "audio/Mix"}})",
         "fields.OutputAudioMixerGroup: \"audio/Mix\" names no audio mixer group of the description"},
        {R"({"class": "AudioSource", "fields": {"OutputAudioMixerGroup": "audio/Mix/Music"}})",
         "\"audio/Mix/Music\" names no audio mixer group"},
        {R"({"class": "AudioSource", "fields": {"OutputAudioMixerGroup": "physics/p"}})",
         "\"physics/p\" names no audio mixer group"},
        {R"({"class": "AudioSource", "fields": {"m_audioClip": "audio/Mix/Master"}})",
         "fields.m_audioClip: \"audio/Mix/Master\" names no audio clip of the description"},
        {R"({"class": "AudioSource", "fields": {"OutputAudioMixerGroup": 3}})",
         "the field \"OutputAudioMixerGroup\" of AudioSource takes a listed object by path"},
    };
    for (const auto& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        // Parsing succeeds for the bad references too, as they are resolved against the listed
        // objects in the build. A failure here would mean that the text itself is malformed.
        ASSERT_TRUE(ParsePlayerDataDescription(head + c.components + "]}]}}", description, error))
            << c.components << "\n"
            << error;
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        const bool built = BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
        // One check serves both outcomes: a case with a null error must build, and the others must
        // not.
        EXPECT_EQ(built, c.error == nullptr) << c.components << "\n" << error;
        if (c.error != nullptr)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.components << "\n" << error;
        }
    }
}
} // namespace
