// The mixer runtime: the fast exponential and decibel conversion against double models, the transition
// curves, the checks that refuse a stored constant, effective mute and solo, transitions and overrides
// without a kit, and over a running no-sound kit the graph it builds (groups, mute group, effect units,
// sends without a target), -80 dB giving a zero fader gain, muted groups, wet and dry mixes, suspension
// and waking; then the fader, send, receive and duck processes against double models of their formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioMixerRuntime.h"
#include "Runtime/Logging/LogSystem.h"
#include "SoundKit/SoundKit.h"
#include "Tests/LogCapture.h"

namespace
{
using SoundKit::Result;

// Splits x into a whole part i and a fraction f, approximates 2^f by a quadratic and scales by
// 2^i. The quadratic gives 1 at f = 0 and 1 + 0.6822701 + 0.3177299 = 2 at f = 1, so the pieces
// join at the integers. For x = -0.5, i is -1 and f is 0.5, giving 1.4205676 / 2 = 0.7102838 where
// the true value is 0.7071068.
double ModelExp2(double x)
{
    // Inputs below -127 are pulled up to it and then return zero below. An input such as -126.5
    // also has -127 as its whole part, so it gives zero too.
    x = std::max(x, -127.0);
    const double i = std::floor(x), f = x - i;
    if (i <= -127.0)
        return 0.0; // 2^i is made in the float's exponent bits: -127 is the zero pattern
    return std::ldexp(1.0 + 0.6822701 * f + 0.3177299 * f * f, static_cast<int>(i));
}

TEST(MixerMath, FastExp2FollowsItsQuadraticAndDecibelsUseTheMixersConstant)
{
    // The tolerance is relative to the model, so for -130 and -127, where the model is 0, it
    // shrinks to nothing and an exact zero is demanded.
    for (float x : {-130.0f, -127.0f, -20.5f, -3.25f, -1.0f, -0.5f, 0.0f, 0.3f, 1.0f, 2.75f, 10.1f})
        EXPECT_NEAR(audiomixer::FastExp2(x), ModelExp2(x), ModelExp2(x) * 1e-6) << x;
    // The quadratic is close to 2^x (within 0.5%) but not equal to it between integers.
    EXPECT_NEAR(audiomixer::FastExp2(0.5f), std::sqrt(2.0), std::sqrt(2.0) * 0.005);
    // At 0.5 the quadratic gives 1.4205676 against 1.4142136, an error of about 0.45%. This line
    // fails if the approximation is swapped for an exact exponential, which would change the gains
    // the mixer makes.
    EXPECT_NE(audiomixer::FastExp2(0.5f), static_cast<float>(std::sqrt(2.0)));

    struct Case
    {
        float dB;
    } cases[] = {{-79.9f}, {-40.0f}, {-12.0f}, {-6.0f}, {0.0f}, {6.0f}, {20.0f}};
    for (const Case& c : cases)
    {
        // Decibels become a power of two through dB / 20 times log2(10). The factor here is
        // slightly larger than the true 3.3219281, and the model has to use the same one or the
        // results would drift apart as the level moves away from 0 dB.
        const double model = ModelExp2(double(c.dB) * 0.05 * 3.3229959);
        EXPECT_NEAR(MixerDecibelsToGain(c.dB), model, model * 1e-5) << c.dB;
        // Power divides by 10 instead of 20. It has its own model because the quadratic between
        // integers does not keep the exact rule that power is gain squared.
        const double power = ModelExp2(double(c.dB) * 0.1 * 3.3229959);
        EXPECT_NEAR(MixerDecibelsToPower(c.dB), power, power * 1e-5) << c.dB;
    }
    // The exponent at -80 dB is only about -13.3, far from where the exponential itself runs out,
    // so the exact zero comes from a separate cut. The cut includes -80 itself, while -79.9 must
    // still give a positive gain.
    EXPECT_EQ(MixerDecibelsToGain(-80.0f), 0.0f);
    EXPECT_EQ(MixerDecibelsToGain(-200.0f), 0.0f);
    EXPECT_GT(MixerDecibelsToGain(-79.9f), 0.0f);
    EXPECT_EQ(MixerDecibelsToGain(0.0f), 1.0f);
}

TEST(MixerMath, TransitionCurvesGoFromTheStartToTheTarget)
{
    // With a = 2 and b = 10 the result is 2 + 8 * w, where w is the curve's weight at t. Curve 0
    // is linear, 1 is 3t^2 - 2t^3, 2 is t squared and 3 is the square root: at t = 0.25 the root
    // is 0.5, which gives 6. Curve 4 jumps as soon as t is above 0, and 5 holds the start until t
    // reaches 1. The unknown curves 6 and 99 give 0, not one of the ends.
    struct Case
    {
        uint32_t curve;
        float t;
        double expected; // from a = 2 to b = 10
    } cases[] = {
        {0, 0.0f, 2},
        {0, 0.25f, 4},
        {0, 1.0f, 10},
        {1, 0.5f, 6},
        {1, 0.25f, 2 + 8 * (3 * 0.0625 - 2 * 0.015625)},
        {2, 0.5f, 4},
        {3, 0.25f, 6},
        {4, 0.0f, 2},
        {4, 1e-6f, 10},
        {5, 0.999f, 2},
        {5, 1.0f, 10},
        {6, 0.5f, 0},
        {99, 1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MixerTransitionValue(c.curve, 2.0f, 10.0f, c.t), c.expected, 1e-5)
            << "curve " << c.curve << " at " << c.t;
    // Curve 7 would give 0 like the other unknown curves, so this passes only if equal ends are
    // recognised before the curve is chosen.
    EXPECT_EQ(MixerTransitionValue(7, 3.0f, 3.0f, 0.5f), 3.0f) << "equal ends give the end for any curve";
}

TEST(MixerMath, NamesHashByTheStandardCrc32OfTheirExactBytes)
{
    // A bit by bit CRC-32 in its reflected form: start from all ones, shift right, and invert at
    // the end. The empty string runs no rounds, so its hash is 0.
    auto model = [](const std::string& s)
    {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char ch : s)
        {
            crc ^= ch;
            // The mask 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise,
            // so the polynomial is applied only when a one is shifted out.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    for (const char* name : {"MusicVolume", "musicvolume", "SoundVolume", "", "Snapshot"})
        EXPECT_EQ(MixerNameHash(name), model(name)) << name;
    // The standard check value of CRC-32 for these nine digits. It is independent of the model
    // above, so a mistake shared by the model and the mixer would still show.
    EXPECT_EQ(MixerNameHash("123456789"), 0xCBF43926u);
    EXPECT_NE(MixerNameHash("MusicVolume"), MixerNameHash("musicvolume"));
}

// A mixer of Master <- Music <- Voice and Master <- Sound, parameters: 0..3 volumes, 4 pitch (shared),
// 5 an effect wet level, 6 an effect parameter; exposed "MusicVolume" (1) and "Cutoff" (6); two
// snapshots "Start" and "Quiet".
AudioMixerConstant SampleConstant()
{
    AudioMixerConstant c;
    // Each row starts with the parent's index, -1 for the root, followed by the indices of the
    // group's volume and pitch parameters. All four rows name parameter 4 as pitch, so one value
    // moves the pitch of every group.
    c.groups = {{-1, 0, 4, false, false, false},
                {0, 1, 4, false, false, false},
                {0, 2, 4, false, false, false},
                {1, 3, 4, false, false, false}};
    // The first word is the group's index plus one, so the lookup tests can write a GUID by hand:
    // {3, 7, 7, 7} is group 2.
    for (uint32_t g = 0; g < 4; ++g)
        c.groupGUIDs.push_back(GUID{{g + 1, 7, 7, 7}});
    // Names are packed one after another, each closed by a zero byte, and a name belongs to the
    // group at the same position. The zeros are appended as single characters because a string
    // literal converted to std::string would end at the first one.
    const std::string names = std::string("Master") + '\0' + "Music" + '\0' + "Sound" + '\0' + "Voice" + '\0';
    c.groupNameBuffer.assign(names.begin(), names.end());
    MixerSnapshotConstant start;
    start.nameHash = MixerNameHash("Start");
    // The values are indexed by parameter. From this snapshot to the next, parameter 1 goes from 0
    // to -20 and parameter 6 from 5000 to 1000, so a quarter of a linear transition gives the
    // round numbers -5 and 4000.
    start.values = {0, 0, 0, 0, 1, 0, 5000};
    MixerSnapshotConstant quiet;
    quiet.nameHash = MixerNameHash("Quiet");
    quiet.values = {0, -20, -10, 0, 1, -6, 1000};
    c.snapshots = {start, quiet};
    c.snapshotGUIDs = {GUID{{9, 0, 0, 1}}, GUID{{9, 0, 0, 2}}};
    const std::string snapshotNames = std::string("Start") + '\0' + "Quiet" + '\0';
    c.snapshotNameBuffer.assign(snapshotNames.begin(), snapshotNames.end());
    // These two arrays run in parallel. Functions that take an exposed position use the place in
    // this list, not the parameter index: position 0 leads to parameter 1 and position 1 to
    // parameter 6.
    c.exposedParameterNames = {MixerNameHash("MusicVolume"), MixerNameHash("Cutoff")};
    c.exposedParameterIndices = {1, 6};
    return c;
}

TEST(MixerConstantChecks, BrokenConstantsAreRefusedWithTheirReason)
{
    // The unbroken sample has to pass first. Otherwise the cases below could be refused for a
    // fault of the sample and not for the one they introduce.
    EXPECT_EQ(ValidateMixerConstant(SampleConstant()), "");
    struct Case
    {
        const char* what;
        // The lambdas capture nothing, so they convert to a plain function pointer. Each edits a
        // fresh copy of the sample, so cases do not build on each other.
        void (*breakIt)(AudioMixerConstant&);
    } cases[] = {
        {"parent", [](AudioMixerConstant& c) { c.groups[2].parentConstantIndex = 9; }},
        {"loops", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 3; }},
        {"parent", [](AudioMixerConstant& c) { c.groups[0].parentConstantIndex = 1; }},
        {"parameter index", [](AudioMixerConstant& c) { c.groups[1].volumeIndex = 7; }},
        {"parameter index", [](AudioMixerConstant& c) { c.groups[3].pitchIndex = 100; }},
        {"value counts", [](AudioMixerConstant& c) { c.snapshots[1].values.pop_back(); }},
        {"transition index",
         [](AudioMixerConstant& c)
         {
             // Index 7 is one past the last of the seven parameters. A type is added as well so
             // that the two arrays keep equal lengths and the index check is reached instead of
             // the array check.
             c.snapshots[1].transitionIndices = {7};
             c.snapshots[1].transitionTypes = {1};
         }},
        {"transition arrays", [](AudioMixerConstant& c) { c.snapshots[1].transitionTypes = {1}; }},
        {"not terminated", [](AudioMixerConstant& c) { c.groupNameBuffer.pop_back(); }},
        {"not terminated", [](AudioMixerConstant& c) { c.pluginEffectNameBuffer = {'a'}; }},
        {"no name",
         [](AudioMixerConstant& c) {
             // The buffer ends in a zero, so it passes the termination check, but it holds one
             // name for four groups.
             c.groupNameBuffer = {'M', 0};
         }},
        {"exposed", [](AudioMixerConstant& c) { c.exposedParameterIndices[0] = 7; }},
        {"share a count", [](AudioMixerConstant& c) { c.exposedParameterIndices.pop_back(); }},
        {"share a count", [](AudioMixerConstant& c) { c.groupGUIDs.pop_back(); }},
        {"no snapshots",
         [](AudioMixerConstant& c)
         {
             // The GUIDs are cleared along with the snapshots; leaving them would make the two
             // counts differ and could hide the check for an empty list behind the one for counts.
             c.snapshots.clear();
             c.snapshotGUIDs.clear();
         }},
        {"no groups",
         [](AudioMixerConstant& c)
         {
             c.groups.clear();
             c.groupGUIDs.clear();
         }},
        {"effect's group",
         [](AudioMixerConstant& c)
         {
             c.effects.push_back({});
             c.effectGUIDs.push_back({});
             // The valid group indices are 0 to 3, so 4 tests the boundary exactly.
             c.effects[0].groupConstantIndex = 4;
         }},
        {"send target",
         [](AudioMixerConstant& c)
         {
             // An effect row holds its type, group, send target, wet level parameter, previous
             // effect, bypass flag and parameter indices. Target 5 is out of range because this is
             // the only effect.
             c.effects.push_back({kMixerEffectSend, 0, 5, kMixerNoIndex, kMixerNoIndex, false, {}});
             c.effectGUIDs.push_back({});
         }},
        {"previous effect",
         [](AudioMixerConstant& c)
         {
             // With a single effect the only valid index is 0, so 1 is just past the end.
             c.effects.push_back({kMixerEffectPlainUnit, 0, kMixerNoIndex, kMixerNoIndex, 1, false, {}});
             c.effectGUIDs.push_back({});
         }},
        {"wet level",
         [](AudioMixerConstant& c)
         {
             c.effects.push_back({kMixerEffectPlainUnit, 0, kMixerNoIndex, 7, kMixerNoIndex, false, {}});
             c.effectGUIDs.push_back({});
         }},
        {"effect parameter",
         [](AudioMixerConstant& c)
         {
             // The first parameter index is valid and the second is not, so looking at only the
             // start of the list would miss it.
             c.effects.push_back({2, 0, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {0, 70}});
             c.effectGUIDs.push_back({});
         }},
    };
    for (const Case& k : cases)
    {
        AudioMixerConstant c = SampleConstant();
        k.breakIt(c);
        const std::string reason = ValidateMixerConstant(c);
        EXPECT_NE(reason.find(k.what), std::string::npos) << k.what << ": " << reason;
        // The capture is made inside the loop so that a line logged for an earlier case cannot
        // satisfy this one.
        LogCapture capture;
        EXPECT_EQ(CreateRuntime(c, nullptr, 0, false), nullptr) << k.what;
        EXPECT_TRUE(capture.Contains("Mixer constant refused")) << k.what;
    }
}

// Once a group is soloed, the mute flags no longer count: a group sounds only if it or one of its
// ancestors is soloed. Without a solo, a group is muted if it or an ancestor is muted. With Music
// soloed the result is {1, 0, 1, 0}: Voice sounds through its parent, while Master is marked muted
// although it is Music's own parent.
TEST(MixerConstantChecks, EffectiveMuteFollowsSoloThenMuteUpTheParentChain)
{
    struct Case
    {
        const char* what;
        bool mute[4];
        bool solo[4];
        // One flag per group in the order Master, Music, Sound, Voice, where 1 means effectively
        // muted. An empty brace in the columns before it leaves all four flags false.
        uint8_t expected[4];
    } cases[] = {
        {"nothing", {}, {}, {0, 0, 0, 0}},
        {"music muted mutes its child", {false, true, false, false}, {}, {0, 1, 0, 1}},
        {"master muted mutes all", {true, false, false, false}, {}, {1, 1, 1, 1}},
        {"solo music: only its subtree sounds", {}, {false, true, false, false}, {1, 0, 1, 0}},
        {"solo wins over mute", {false, true, false, false}, {false, false, false, true}, {1, 1, 1, 0}},
        {"solo master", {false, false, true, false}, {true, false, false, false}, {0, 0, 0, 0}},
    };
    for (const Case& k : cases)
    {
        AudioMixerConstant c = SampleConstant();
        for (int g = 0; g < 4; ++g)
        {
            c.groups[g].mute = k.mute[g];
            c.groups[g].solo = k.solo[g];
        }
        EXPECT_EQ(EffectiveGroupMutes(c), std::vector<uint8_t>(k.expected, k.expected + 4)) << k.what;
    }
}

TEST(MixerRuntimeValues, TransitionsOverridesAndLookupsWithoutAKit)
{
    const AudioMixerConstant c = SampleConstant();
    AudioMixerRuntime* rt = CreateRuntime(c, nullptr, 0, true);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->parameterCount, 7u);
    EXPECT_EQ(rt->currentValues, c.snapshots[0].values);
    EXPECT_EQ(FindSnapshotByName(c, "Quiet"), 1);
    EXPECT_EQ(FindSnapshotByName(c, "quiet"), -1);
    EXPECT_EQ(FindGroupByGUID(c, GUID{{3, 7, 7, 7}}), 2);
    EXPECT_EQ(FindGroupByGUID(c, GUID{{3, 7, 7, 8}}), -1);
    EXPECT_EQ(FindExposedParameter(c, "Cutoff"), 1);
    EXPECT_EQ(FindExposedParameter(c, "cutoff"), -1);

    // Half a second of a two second transition is a progress of 0.25. Parameter 1 becomes 0 - 20 *
    // 0.25 = -5, and parameter 6 becomes 5000 - 4000 * 0.25 = 4000.
    BeginTransition(*rt, 1, 2.0f);
    UpdateRuntime(c, *rt, 0.5f, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(rt->currentValues[1], -5.0f);
    EXPECT_FLOAT_EQ(rt->currentValues[6], 4000.0f);
    BeginTransition(*rt, 1, 1.0f); // the same target keeps its progress, only the duration changes
    EXPECT_FLOAT_EQ(rt->progress, 0.25f);
    // A quarter of the new one second duration is added to the kept 0.25. Had the progress been
    // reset, it would stand at 0.25 again and parameter 1 at -5.
    UpdateRuntime(c, *rt, 0.25f, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(rt->progress, 0.5f);
    EXPECT_FLOAT_EQ(rt->currentValues[1], -10.0f);

    // An override replaces the interpolated value; clearing it returns to the snapshot's.
    SetExposedValue(*rt, 0, -3.0f);
    EXPECT_FLOAT_EQ(GetExposedValue(c, *rt, 0), -3.0f) << "before the next update";
    // Progress reaches 0.75, where the interpolation alone would give -15 for parameter 1.
    // Parameter 6 has no override and moves on to 2000, so an override holds only its own
    // parameter and does not stop the transition.
    UpdateRuntime(c, *rt, 0.25f, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(rt->currentValues[1], -3.0f);
    EXPECT_FLOAT_EQ(rt->currentValues[6], 1000.0f + 4000.0f * 0.25f);
    ClearExposedValue(*rt, 0);
    EXPECT_FLOAT_EQ(GetExposedValue(c, *rt, 0), -3.0f) << "the current value until the next update";
    // A step of zero time leaves progress at 0.75 but computes the values again, which is what
    // brings -15 back after the override is cleared.
    UpdateRuntime(c, *rt, 0.0f, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(GetExposedValue(c, *rt, 0), -15.0f);
    // This override is set and cleared with no update in between, so it must leave no trace in the
    // value of parameter 6.
    SetExposedValue(*rt, 1, 200.0f);
    ClearAllExposedValues(*rt);
    // One more second would carry progress from 0.75 to 1.75. Without the limit at 1, the linear
    // curve would overshoot to 5000 - 4000 * 1.75 = -2000.
    UpdateRuntime(c, *rt, 1.0f, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(rt->currentValues[6], 1000.0f) << "progress ends at 1";

    // A transition of duration 0 lands at the next update.
    BeginTransition(*rt, 0, 0.0f);
    // Both the elapsed time and the duration are zero here, so completion cannot come from their
    // quotient; a zero duration has to count as finished.
    UpdateRuntime(c, *rt, 0.0f, nullptr, 0.0f);
    EXPECT_EQ(rt->currentValues, c.snapshots[0].values);
    DestroyRuntime(rt, nullptr);
}

TEST(MixerRuntimeValues, PerParameterCurvesOverrideTheDefaultAndTheStartIndexIsClamped)
{
    AudioMixerConstant c = SampleConstant();
    // The two lists run in parallel: parameter 1 uses curve 5 and parameter 6 uses curve 2.
    // Parameters not listed keep the snapshot's default curve.
    c.snapshots[1].transitionIndices = {1, 6};
    c.snapshots[1].transitionTypes = {5, 2};
    AudioMixerRuntime* rt = CreateRuntime(c, nullptr, 0, false);
    ASSERT_NE(rt, nullptr);
    BeginTransition(*rt, 1, 1.0f);
    UpdateRuntime(c, *rt, 0.5f, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(rt->currentValues[1], 0.0f) << "jump at end holds the start";
    EXPECT_FLOAT_EQ(rt->currentValues[6], 5000.0f - 4000.0f * 0.25f) << "squared";
    EXPECT_FLOAT_EQ(rt->currentValues[2], -5.0f) << "linear by default";
    // The second half second brings progress to 1, the one point where the jump at the end lets go
    // of the start value.
    UpdateRuntime(c, *rt, 0.5f, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(rt->currentValues[1], -20.0f);
    DestroyRuntime(rt, nullptr);

    // The constant has two snapshots, so -3 is brought to 0 and 5 to 1 instead of the creation
    // being refused.
    for (int start : {-3, 5})
    {
        AudioMixerRuntime* clamped = CreateRuntime(c, nullptr, start, false);
        ASSERT_NE(clamped, nullptr);
        EXPECT_EQ(clamped->targetSnapshot, start < 0 ? 0 : 1);
        DestroyRuntime(clamped, nullptr);
    }
}

// ---- over a running no-sound kit ----

std::vector<std::string>* g_ConsoleLines = nullptr;
// The hook is a plain function without a context argument, so it finds the running test's list
// through the global pointer. Text past 511 characters is cut off.
int CaptureConsole(int, const char* format, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    if (g_ConsoleLines != nullptr)
        g_ConsoleLines->push_back(line);
    return 0;
}

// Gives each test its own kit with no output device, so the graph tests run on machines without
// sound hardware. The output, format and buffer size are set before init, and the console hook is
// in place only between SetUp and TearDown.
class MixerKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SoundKit::System_Create(&system), Result::Ok);
        ASSERT_EQ(system->setOutput(SoundKit::OutputType::NoSound), Result::Ok);
        ASSERT_EQ(system->setSoftwareFormat(48000, SoundKit::SoundFormat::PcmFloat, 2, 8,
                                            SoundKit::Resampler::Linear),
                  Result::Ok);
        ASSERT_EQ(system->setDSPBufferSize(256, 4), Result::Ok);
        ASSERT_EQ(system->init(32, 0, nullptr), Result::Ok);
        // The list is set before the hook is installed, and TearDown removes the hook before
        // clearing the list, so the hook is not left writing into a test that has ended.
        g_ConsoleLines = &console;
        SetConsoleHook(&CaptureConsole);
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        g_ConsoleLines = nullptr;
        // The sound belongs to the kit system, so it is released before the system. It stays null
        // in tests that do not play anything.
        if (sound != nullptr)
            sound->release();
        EXPECT_EQ(system->release(), Result::Ok);
    }
    std::string GroupName(SoundKit::ChannelGroup* group)
    {
        char name[64] = {};
        EXPECT_EQ(group->getName(name, sizeof(name)), Result::Ok);
        return name;
    }
    // Makes one second of constant mono sound and plays it in the given group. The fixture holds a
    // single sound pointer for TearDown to release, so call this once per test; a second call
    // would overwrite the pointer.
    SoundKit::Channel* PlayInto(SoundKit::ChannelGroup* group)
    {
        std::vector<float> frames(48000, 0.25f);
        SoundKit::CreateSoundExInfo info;
        // The length is in bytes: 48000 frames of one float each make 192000.
        info.length = static_cast<unsigned>(frames.size() * sizeof(float));
        info.numChannels = 1;
        info.defaultFrequency = 48000;
        info.format = SoundKit::SoundFormat::PcmFloat;
        EXPECT_EQ(system->createSound(nullptr, SoundKit::kModeOpenUser | SoundKit::kModeCreateSample, &info,
                                      &sound),
                  Result::Ok);
        void *p1 = nullptr, *p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        // The lock covers the sample from its start to its full length, so it does not wrap and
        // the first pointer takes all the data. Both pieces are still handed back to unlock.
        EXPECT_EQ(sound->lock(0, info.length, &p1, &p2, &l1, &l2), Result::Ok);
        std::copy(frames.begin(), frames.end(), static_cast<float*>(p1));
        EXPECT_EQ(sound->unlock(p1, p2, l1, l2), Result::Ok);
        SoundKit::Channel* channel = nullptr;
        // The channel starts paused and is released only after it has been moved, so none of it is
        // heard through the default group.
        EXPECT_EQ(system->playSound(sound, true, &channel), Result::Ok);
        EXPECT_EQ(channel->setChannelGroup(group), Result::Ok);
        EXPECT_EQ(channel->setPaused(false), Result::Ok);
        return channel;
    }

    SoundKit::System* system = nullptr;
    SoundKit::Sound* sound = nullptr;
    std::vector<std::string> console;
};

TEST_F(MixerKitTest, TheGraphHasAGroupPerMixerGroupUnderTheMuteGroupAndAUnitPerEffect)
{
    AudioMixerConstant c = SampleConstant();
    // Effects: a lowpass on Music with a wet level and its cutoff, a send without a target, a receive on
    // Sound, a send into it, a duck on Music and a plug-in that is not there.
    c.effects = {{2, 1, kMixerNoIndex, 5, kMixerNoIndex, false, {6}},
                 {kMixerEffectSend, 2, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}},
                 {kMixerEffectReceive, 2, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}},
                 {kMixerEffectSend, 1, 2, kMixerNoIndex, kMixerNoIndex, false, {}},
                 {kMixerEffectDuckVolume, 1, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}},
                 {1000, 3, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}}};
    // The effects and their GUIDs must have equal counts or the constant is refused; the GUIDs'
    // values do not matter to this test.
    c.effectGUIDs.assign(c.effects.size(), GUID{});
    // The receive at index 2 takes the only buffer and the send at index 3 shares it. The duck at
    // index 4 would need a second one, so it runs without and is reported once.
    c.numSideChainBuffers = 1;
    const std::string plugins = std::string("Absent Plugin") + '\0';
    c.pluginEffectNameBuffer.assign(plugins.begin(), plugins.end());
    LogCapture capture;
    AudioMixerRuntime* rt = CreateRuntime(c, system, 0, false);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(GroupName(rt->muteGroup), "MuteGroup");
    bool muted = false;
    EXPECT_EQ(rt->muteGroup->getMute(&muted), Result::Ok);
    EXPECT_TRUE(muted);
    const char* names[] = {"Master", "Music", "Sound", "Voice"};
    // A freshly built mixer hangs its Master under the muted group, so it is silent until its
    // master is routed elsewhere.
    SoundKit::ChannelGroup* expectedParents[] = {rt->muteGroup, rt->channelGroups[0], rt->channelGroups[0],
                                                 rt->channelGroups[1]};
    for (int g = 0; g < 4; ++g)
    {
        EXPECT_EQ(GroupName(rt->channelGroups[g]), names[g]);
        SoundKit::ChannelGroup* parent = nullptr;
        EXPECT_EQ(rt->channelGroups[g]->getParentGroup(&parent), Result::Ok);
        EXPECT_EQ(parent, expectedParents[g]) << names[g];
        EXPECT_NE(rt->faderUnits[g], nullptr) << names[g];
    }
    EXPECT_NE(rt->effects[0].unit, nullptr);
    EXPECT_NE(rt->effects[0].dry, nullptr) << "an effect with a wet level gets a dry path";
    EXPECT_EQ(rt->effects[1].unit, nullptr) << "a send without a target gets no unit";
    EXPECT_NE(rt->effects[2].unit, nullptr);
    EXPECT_NE(rt->effects[2].sideChain, nullptr);
    EXPECT_NE(rt->effects[3].unit, nullptr);
    EXPECT_EQ(rt->effects[3].sideChain, rt->effects[2].sideChain) << "the send feeds its target's buffer";
    EXPECT_NE(rt->effects[4].unit, nullptr);
    EXPECT_EQ(rt->effects[4].sideChain, nullptr) << "the duck is past the one side-chain buffer";
    EXPECT_EQ(rt->effects[5].unit, nullptr);
    EXPECT_EQ(capture.Count("side-chain buffers"), 1u);
    EXPECT_EQ(capture.Count("Audio effect Absent Plugin could not be found."), 1u);
    EXPECT_EQ(capture.Count("Instantiation of DSP effect"), 0u)
        << "the send and the plug-in are not reported so";
    float cutoff = 0;
    // The unit's parameter 0 is bound to mixer parameter 6 by the {6} in its effect row, and the
    // starting snapshot holds 5000 there.
    EXPECT_EQ(rt->effects[0].unit->getParameter(0, &cutoff, nullptr, 0), Result::Ok);
    EXPECT_FLOAT_EQ(cutoff, 5000.0f) << "the first update pushes every parameter";

    // The wet level's change reaches the wet and dry mixes and the bypass rule.
    BeginTransition(*rt, 1, 0.0f);
    UpdateRuntime(c, *rt, 0.0f, system, 0.0f);
    // -6 dB is a gain of about 0.501, so the dry path gets about 0.499. The two mixes add up to
    // one in amplitude, not in power.
    const float wet = MixerDecibelsToGain(-6.0f);
    float mix = 0;
    EXPECT_EQ(rt->effects[0].wet->getMix(&mix), Result::Ok);
    EXPECT_FLOAT_EQ(mix, wet);
    EXPECT_EQ(rt->effects[0].dry->getMix(&mix), Result::Ok);
    EXPECT_FLOAT_EQ(mix, 1.0f - wet);
    EXPECT_EQ(rt->effects[0].unit->getParameter(0, &cutoff, nullptr, 0), Result::Ok);
    EXPECT_FLOAT_EQ(cutoff, 1000.0f);
    DestroyRuntime(rt, system);
}

TEST_F(MixerKitTest, StoredCountsDoNotDecideAllocationsAndAPluginWithoutNamesIsNotFound)
{
    AudioMixerConstant c = SampleConstant();
    // The sample stores no plug-in names, so neither 1003 nor 0 has a name to look up. Each is
    // reported as not found, which makes the count of 2 below, and the build carries on.
    c.effects = {{kMixerEffectReceive, 1, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}},
                 {1003, 2, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}},
                 {0, 2, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}}};
    c.effectGUIDs.assign(c.effects.size(), GUID{});
    c.numSideChainBuffers = 0xFFFFFFF0u; // far more than there are receivers
    LogCapture capture;
    AudioMixerRuntime* rt = CreateRuntime(c, system, 0, false);
    ASSERT_NE(rt, nullptr);
    // The memory follows the receivers that are really there, not the stored count. Multiplying
    // the block size by the stored count would ask for an enormous allocation.
    EXPECT_EQ(rt->sideChainMemory.size(), size_t(rt->blockLength) * size_t(rt->outputChannels))
        << "one buffer for the one receiver";
    EXPECT_NE(rt->effects[0].sideChain, nullptr);
    EXPECT_EQ(rt->effects[1].unit, nullptr);
    EXPECT_EQ(rt->effects[2].unit, nullptr) << "type 0 names no plug-in";
    EXPECT_EQ(capture.Count("could not be found"), 2u);
    DestroyRuntime(rt, system);
}

TEST_F(MixerKitTest, AnEffectIsBypassedAtZeroWetOrWhenItsGroupBypassesEffects)
{
    AudioMixerConstant c = SampleConstant();
    c.snapshots[1].values[5] = -80.0f;
    // Three of the effects share parameter 5 as their wet level, so one snapshot change moves them
    // together and their different bypass rules can be compared side by side.
    c.effects = {{2, 1, kMixerNoIndex, 5, kMixerNoIndex, false, {}},
                 {kMixerEffectSend, 1, 2, 5, kMixerNoIndex, false, {}},
                 {kMixerEffectReceive, 2, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}},
                 {kMixerEffectPlainUnit, 1, kMixerNoIndex, 5, kMixerNoIndex, false, {}}};
    c.effectGUIDs.assign(c.effects.size(), GUID{});
    c.numSideChainBuffers = 1;
    AudioMixerRuntime* rt = CreateRuntime(c, system, 0, false);
    ASSERT_NE(rt, nullptr);
    auto bypassed = [&](int j)
    {
        bool b = false;
        EXPECT_EQ(rt->effects[j].unit->getBypass(&b), Result::Ok);
        return b;
    };
    // The second step has zero wet level, which bypasses the kit effect and the send. The third
    // goes back to show that both are switched on again. The last leaves the level at full and
    // sets only the group's flag, which reaches the kit effect alone.
    struct Step
    {
        int snapshot;
        bool groupBypass;
        bool kitEffect, send, plainUnit;
    } steps[] = {{0, false, false, false, false},
                 {1, false, true, true, false},
                 {0, false, false, false, false},
                 {0, true, true, false, false}};
    for (const Step& step : steps)
    {
        // The flag is changed in the constant after the runtime was built, and UpdateEffectBypass
        // reads it from there. The update runs before it so that the decision uses the wet level
        // of this step's snapshot.
        c.groups[1].bypassEffects = step.groupBypass;
        BeginTransition(*rt, step.snapshot, 0.0f);
        UpdateRuntime(c, *rt, 0.0f, system, 0.0f);
        UpdateEffectBypass(c, *rt);
        EXPECT_EQ(bypassed(0), step.kitEffect) << step.snapshot << step.groupBypass;
        EXPECT_EQ(bypassed(1), step.send) << "a send only at zero level";
        EXPECT_EQ(bypassed(3), step.plainUnit) << "a plain unit never";
    }
    DestroyRuntime(rt, system);
}

TEST_F(MixerKitTest, VolumesReachTheFadersAndMinus80DecibelsIsSilence)
{
    AudioMixerConstant c = SampleConstant();
    c.snapshots[1].values[1] = -80.0f;
    // Parameter 4 is shared, so this halves the pitch of all four groups. Voice must still read
    // 0.5: multiplying in its two ancestors would give 0.125.
    c.snapshots[1].values[4] = 0.5f;
    AudioMixerRuntime* rt = CreateRuntime(c, system, 0, false);
    ASSERT_NE(rt, nullptr);
    BeginTransition(*rt, 1, 0.0f);
    UpdateRuntime(c, *rt, 0.0f, system, 0.0f);
    // The comparison is exact because a tiny leftover gain would not be silence. Music's 0 must
    // also not spread to Sound, which is its sibling and keeps its own -10 dB.
    EXPECT_EQ(rt->groupFaders[1].targetGain, 0.0f);
    EXPECT_FLOAT_EQ(rt->groupFaders[2].targetGain, MixerDecibelsToGain(-10.0f));
    float audibility = 0, pitch = 0;
    EXPECT_EQ(rt->channelGroups[2]->getAudibilityFactor(&audibility), Result::Ok);
    EXPECT_FLOAT_EQ(audibility, MixerDecibelsToGain(-10.0f));
    EXPECT_EQ(rt->channelGroups[3]->getPitch(&pitch), Result::Ok);
    EXPECT_FLOAT_EQ(pitch, 0.5f);

    // A muted group hands out the mute group; others their own.
    SetGroupMute(c, *rt, 1, true);
    EXPECT_EQ(GetChannelGroupForGroup(c, *rt, c.groupGUIDs[1]), rt->muteGroup);
    EXPECT_EQ(GetChannelGroupForGroup(c, *rt, c.groupGUIDs[2]), rt->channelGroups[2]);
    // An unknown GUID gives null and not the mute group, so a caller can tell a missing group from
    // a muted one.
    EXPECT_EQ(GetChannelGroupForGroup(c, *rt, GUID{{5, 5, 5, 5}}), nullptr);
    DestroyRuntime(rt, system);
}

TEST_F(MixerKitTest, ASilentMixerSleepsAtOnceAndAPlayingChannelWakesIt)
{
    const AudioMixerConstant c = SampleConstant();
    AudioMixerRuntime* rt = CreateRuntime(c, system, 0, true);
    ASSERT_NE(rt, nullptr);
    EXPECT_TRUE(IsSuspended(*rt)) << "suspension enabled and nothing plays";
    EXPECT_EQ(rt->groupFaders[0].suspendHoldCounter, -1);
    EXPECT_FALSE(IsAnyChannelPlaying(rt->channelGroups[0]));

    // Voice sits under Music, which sits under Master, so the search from Master has to go down
    // two levels to find this channel.
    SoundKit::Channel* channel = PlayInto(rt->channelGroups[3]);
    EXPECT_TRUE(IsAnyChannelPlaying(rt->channelGroups[0])) << "found in a subgroup's subgroup";
    UpdateRuntime(c, *rt, 0.0f, system, 10000.0f);
    EXPECT_FALSE(IsSuspended(*rt));
    EXPECT_EQ(rt->groupFaders[0].suspendHoldCounter, -1) << "woken from sleep: no hold is set";
    EXPECT_EQ(channel->stop(), Result::Ok);
    UpdateRuntime(c, *rt, 0.0f, system, 10000.0f);
    EXPECT_FALSE(IsSuspended(*rt)) << "not suspended again until something played while it was active";

    // Waking an active mixer holds it for one second of samples.
    SetSuspended(*rt, false);
    // The kit runs at 48000 Hz, so the hold is counted in sample frames; the fader process counts
    // it down block by block.
    EXPECT_EQ(rt->groupFaders[0].suspendHoldCounter, 48000);
    DestroyRuntime(rt, system);

    AudioMixerRuntime* awake = CreateRuntime(c, system, 0, false);
    ASSERT_NE(awake, nullptr);
    EXPECT_FALSE(IsSuspended(*awake)) << "without suspension the mixer stays awake";
    DestroyRuntime(awake, system);
}

TEST_F(MixerKitTest, AFailingKitCallPrintsTheConsoleLineAndTheBuildGoesOn)
{
    AudioMixerConstant c = SampleConstant();
    AudioMixerRuntime* rt = CreateRuntime(c, system, 0, false);
    ASSERT_NE(rt, nullptr);
    // The group is released without the runtime knowing, so the next kit call through that handle
    // fails with an invalid handle.
    ASSERT_EQ(rt->channelGroups[0]->release(), Result::Ok); // now an invalid handle
    console.clear();
    RouteMasterTo(*rt, rt->muteGroup);
    ASSERT_EQ(console.size(), 1u);
    const std::string expected =
        std::string("SoundKit error in Modules/Audio/Public/AudioMixerRuntime.cpp line ");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // source line number that follows is left out, so edits to the mixer's file do not break the
    // test.
    EXPECT_EQ(console[0].rfind(expected, 0), 0u) << console[0];
    EXPECT_NE(
        console[0].find(": code=" + std::string(SoundKit::ResultText(Result::InvalidHandle)) + " (36)\n"),
        std::string::npos)
        << console[0];
    // The handle was already released above; clearing it keeps DestroyRuntime from using it again.
    rt->channelGroups[0] = nullptr;
    DestroyRuntime(rt, system);
}

// ---- the built-in processes against double models ----

TEST(MixerProcesses, TheFaderRampsItsGainOverTheBlockAndMeters)
{
    MixerFaderState s;
    // The rates are per sample. Over 0.3 s, which is 14400 samples, the mean square closes 99% of
    // a step, and over 1.7 s, or 81600 samples, the peak falls to a tenth. The hold length of
    // 96000 is two seconds.
    InitFaderState(s, 48000);
    // Made through the engine's fast logarithm and exponential: close to the exact powers.
    EXPECT_NEAR(s.meanSquareCoefficient, 1.0 - std::pow(0.01, 1.0 / (0.3 * 48000)), 1e-5);
    EXPECT_NEAR(s.peakDecay, std::pow(0.1, 1.0 / (1.7 * 48000)), 1e-5);
    EXPECT_NEAR(s.holdDecay, ModelExp2(-5.0 / 48000 * 3.3229959), 1e-6);
    EXPECT_EQ(s.holdLength, 96000);

    s.flags = kFaderApplyGain | kFaderMeter | kFaderDetectSilence;
    s.currentGain = 1.0f;
    s.targetGain = 0.5f;
    s.suspendHoldCounter = 100;
    const unsigned frames = 64;
    std::vector<float> in(frames * 2), out(frames * 2);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(0.1f * float(i)) * 0.8f;
    FaderProcess(s, in.data(), out.data(), frames, 2);
    double gain = 1.0, peak = 0, ms = 0, level = 0;
    // The gain falls by 0.5 / 64 = 0.0078125 per frame. The first frame is at 1 and the last at
    // 0.5078125; the target itself is reached only after the block, ready for the next one.
    const double step = (0.5 - 1.0) / frames;
    for (unsigned f = 0; f < frames; ++f)
    {
        double m = 0;
        for (int ch = 0; ch < 2; ++ch)
        {
            const double y = in[f * 2 + ch] * gain;
            EXPECT_NEAR(out[f * 2 + ch], y, 1e-5) << f;
            // The loudest channel of the frame drives the suspend level, so sound in either
            // channel counts. The meters are kept per channel, and the model follows only the
            // first.
            m = std::max(m, std::fabs(y));
            if (ch == 0)
            {
                // The meters see the samples after the gain, so they show what leaves the fader
                // and not what enters it.
                ms += (y * y - ms) * s.meanSquareCoefficient;
                peak = std::fabs(y) >= peak ? std::fabs(y) : peak * s.peakDecay;
            }
        }
        level += (m * m - level) * s.meanSquareCoefficient;
        gain += step;
    }
    EXPECT_FLOAT_EQ(s.currentGain, 0.5f);
    EXPECT_NEAR(s.meanSquare[0], ms, 1e-6);
    EXPECT_NEAR(s.peak[0], peak, 1e-5);
    EXPECT_NEAR(s.suspendLevel, level, 1e-6);
    EXPECT_EQ(s.suspendHoldCounter, 36);
    // The first block took the hold from 100 to 36. Another 64 frames would make it -28, and a
    // negative counter has its own meaning, since -1 is what a sleeping mixer shows.
    FaderProcess(s, in.data(), out.data(), frames, 2);
    EXPECT_EQ(s.suspendHoldCounter, 0) << "not below 0";

    // Near a gain of one the input passes untouched.
    MixerFaderState nearOne;
    nearOne.flags = kFaderApplyGain;
    nearOne.targetGain = 1.0005f;
    // The output still holds the halved block from the calls above, so equality shows that the
    // input is copied and not merely that the work is skipped.
    FaderProcess(nearOne, in.data(), out.data(), frames, 2);
    EXPECT_EQ(out, in);
}

TEST(MixerProcesses, SendRampsIntoTheSideChainAndReceiveAddsIt)
{
    std::vector<float> side(16, 0.0f), in(16), out(16);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.1f * float(i + 1);
    MixerEffectRecord send;
    send.sideChain = side.data();
    // level is the target and sendLevel the gain reached so far, so this block ramps from 0 to 1.
    // The ramp steps with each interleaved sample and not with each frame as the fader does:
    // sample i is scaled by i / 16.
    send.level = 1.0f;
    send.sendLevel = 0.0f;
    SendProcess(send, in.data(), out.data(), 8, 2);
    EXPECT_EQ(out, in);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(side[i], in[i] * (double(i) / 16.0), 1e-6) << i;
    EXPECT_EQ(send.sendLevel, 1.0f);

    MixerEffectRecord receive;
    receive.sideChain = side.data();
    // The buffer is added on top of the input. For sample 8 the input is 0.9 and the send left
    // 0.45, so the output is 1.35.
    ReceiveProcess(receive, in.data(), out.data(), 8, 2);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_FLOAT_EQ(out[i], in[i] + side[i]);
}

TEST(MixerProcesses, DuckVolumeFollowsItsCompressorModel)
{
    // The cases cover a soft knee with the side chain alone, a hard knee, a ratio below 1 with a
    // half mix, and a mix of 0, where the side chain must have no influence.
    struct Case
    {
        float threshold, ratio, knee, makeUp, mix;
    } cases[] = {{-10, 2, 10, 0, 1}, {-30, 4, 0, 3, 1}, {-20, 0.5f, 5, -6, 0.5f}, {0, 10, 50, 0, 0}};
    const int sr = 8000, channels = 2;
    const unsigned frames = 400;
    for (const Case& k : cases)
    {
        DuckVolumeState s;
        InitDuckVolumeState(s);
        EXPECT_FLOAT_EQ(s.parameters[kDuckAttack], 0.1f);
        s.parameters[kDuckThreshold] = k.threshold;
        s.parameters[kDuckRatio] = k.ratio;
        s.parameters[kDuckKnee] = k.knee;
        s.parameters[kDuckMakeUp] = k.makeUp;
        s.parameters[kDuckSidechainMix] = k.mix;
        s.parameters[kDuckAttack] = 0.01f;
        s.parameters[kDuckRelease] = 0.05f;
        std::vector<float> in(frames * channels), side(frames * channels), out(frames * channels);
        for (size_t i = 0; i < in.size(); ++i)
        {
            in[i] = 0.3f * std::sin(0.05f * float(i));
            side[i] = 0.9f * std::sin(0.013f * float(i));
        }
        s.sideChain = side.data();
        DuckVolumeProcess(s, in.data(), out.data(), frames, channels, sr);

        // The time is turned into a count of interleaved samples, although the envelope moves once
        // per frame. For 0.01 s that is 160, a coefficient of about 0.0284. A time of zero gives
        // 1, so the envelope follows at once.
        auto coef = [&](double t)
        {
            const double n = t * sr * channels;
            return n > 0 ? 1 - std::pow(0.01, 1 / n) : 1.0;
        };
        const double att = coef(0.01), rel = coef(0.05);
        // T is the inverse of the threshold as a power, so env * T is 1 exactly at the threshold:
        // -10 dB gives 10. M is the make-up gain as an amplitude.
        const double T = std::pow(10.0, -k.threshold / 10.0), M = std::pow(10.0, k.makeUp * 0.05);
        // e turns a power ratio into an amplitude gain. For ratio 2 it is -0.25: a level 20 dB
        // over the threshold has r = 100 and a gain of 0.316, or -10 dB, which leaves 10 dB over.
        const double K = k.knee > 0 ? k.knee : 1, e = 0.5 * (1 / double(k.ratio) - 1);
        // The knee reaches its full width to both sides of the threshold. With a knee of 0 both
        // edges are 1 and the middle branch is not entered, so the 1 used for K only keeps the
        // formula from dividing by zero.
        const double lo = std::pow(10.0, -k.knee / 10.0), hi = std::pow(10.0, k.knee / 10.0);
        double env = 0, gain = 0, inc = 0;
        for (unsigned f = 0; f < frames; ++f)
        {
            double power = 1e-11;
            for (int ch = 0; ch < channels; ++ch)
            {
                const double x = in[f * channels + ch], sc = side[f * channels + ch];
                // The mix blends the samples themselves before they are squared: 0 listens to the
                // input and 1 to the side chain. The resulting gain is applied to the input in
                // either case.
                const double d = x + (sc - x) * k.mix;
                power = std::max(power, d * d);
            }
            env += (power - env) * (power > env ? att : rel);
            // The target is worked out once per 8 frames and approached in 8 equal steps, which
            // spares a power function per frame. The gain starts at 0, so the first 8 frames fade
            // in.
            if (f % 8 == 0)
            {
                const double r = env * T;
                double target;
                if (r < lo)
                    target = M;
                else if (r >= hi)
                    target = M * std::pow(r, e);
                else
                {
                    // x is the level in decibels above the knee's lower edge, from 0 to twice the
                    // knee. The curve meets the straight line at the top: for knee 10 and ratio 2,
                    // x = 20 gives 10^-0.25, and the line gives 10^-0.25 as well at r = 10.
                    const double x = 10 * std::log10(r) + k.knee;
                    target = M * std::pow(10.0, 0.0125 * (1 / double(k.ratio) - 1) * x * x / K);
                }
                inc = (target - gain) * 0.125;
            }
            gain += inc;
            for (int ch = 0; ch < channels; ++ch)
                ASSERT_NEAR(out[f * channels + ch], in[f * channels + ch] * gain, 2e-4)
                    << "threshold " << k.threshold << " frame " << f;
        }
        float envelopeDb = 0, gainDb = 0;
        // The envelope is a power and takes 10 times the logarithm, while the gain is an amplitude
        // and takes 20 times.
        DuckVolumeMeters(s, envelopeDb, gainDb);
        EXPECT_NEAR(envelopeDb, 10 * std::log10(env), 0.05);
        EXPECT_NEAR(gainDb, 20 * std::log10(gain), 0.05);
    }
    // The table is indexed by the same constants as the state's parameters, so these checks catch
    // an entry that has moved out of step with its constant.
    EXPECT_STREQ(kDuckVolumeParameters[kDuckSidechainMix].name, "Sidechain Mix");
    EXPECT_EQ(kDuckVolumeParameters[kDuckSidechainMix].displayScale, 100.0f);
    EXPECT_EQ(kDuckVolumeParameters[kDuckMakeUp].maximum, 40.0f);
}
} // namespace
