// Native audio plug-in effects over a running kit, with the test plug-in library (TestPluginLibrary.h)
// registered through the plug-in library registry: description records and their references, the
// forwarding callbacks' codes, the effect state a unit is made with, side-chain freshness, the wrapper
// list's refreshes and the definitions it skips, and a gain effect attached to a sound channel by kind,
// mixed into the WAV output and compared with the product computed here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMixerRuntime.h"
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "Modules/Audio/Public/AudioPluginLibraryRegistry.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Modules/Audio/Public/Tests/TestPluginLibrary.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/EngineClock.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
using enginetests::EngineTest;
using SoundKit::Result;
using testplugin::Definition;
using testplugin::InstanceOf;

// Both constants go into the manager's settings before the kit starts. One block of 256 frames at
// 48000 Hz lasts about 5.3 ms. The WAV test also takes its block arithmetic and its tone from
// them.
constexpr int kRate = 48000;
constexpr int kBlock = 256;

// Fixture that starts an AudioManager with its sound kit, publishes it as the context's audio
// manager and registers the test plug-in library. The output depends on wavOut: empty means no
// sound device and no file, otherwise the kit writes a WAV file to that path.
class AudioPluginEffectsTest : public EngineTest
{
protected:
    // The order matters: boot options and settings are written before InitSoundKit, and the
    // library is registered last, once the manager can be reached through the context. The plug-in
    // list itself is not filled here, so a test refreshes it, or builds a mixer runtime, before it
    // looks a plug-in up by name.
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        testplugin::Reset();
        clock.Install();
        BootConfigData& data = GetBootConfigData();
        BootConfigClear(data);
        // The output option is given together with its explicit length, 3 for "wav". Both options
        // have to be in place before InitSoundKit, which is then asked for the automatic output
        // type instead of the silent one.
        if (!wavOut.empty())
        {
            BootConfigSetValue(data, kAudioOutputOption, std::strlen(kAudioOutputOption), "wav", 3);
            BootConfigSetValue(data, kAudioOutputFileOption, std::strlen(kAudioOutputFileOption),
                               wavOut.c_str(), wavOut.size());
        }
        audio = NewManagerObject<AudioManager>();
        audio->GetSettings().sampleRate = kRate;
        audio->GetSettings().dspBufferSize = kBlock;
        ASSERT_TRUE(audio->InitSoundKit(wavOut.empty() ? SoundKit::OutputType::NoSound
                                                       : SoundKit::OutputType::Automatic));
        // EnumeratePluginEffects takes no manager argument, yet it has to work on this manager's
        // list, so the manager is published in the context before a test calls it.
        SetManagerInContext(kManagerAudioManager, audio);
        system = audio->GetSoundKitSystem();
        ASSERT_NE(system, nullptr);
        ASSERT_TRUE(testplugin::RegisterLibrary());
    }
    // The library goes first, then the wrappers made from its definitions, then the kit. The count
    // of live instances is read at the very end, so units that are only released when the kit
    // closes still count as released.
    void TearDown() override
    {
        testplugin::UnregisterLibrary();
        audio->GetRegisteredEffectDefinitions().clear();
        SetManagerInContext(kManagerAudioManager, nullptr);
        audio->CloseSoundKit();
        // The options live in global boot data. Clearing them keeps a WAV path set by one test
        // from choosing the output of the next.
        BootConfigClear(GetBootConfigData());
        clock.Uninstall();
        EngineTest::TearDown();
        EXPECT_EQ(testplugin::LiveInstances(), 0) << "every unit was released";
    }

    // A plug-in unit's kit user data is its effect state, so the state is read back through the
    // kit's public call. Use it on plug-in units only, because the cast does not check what the
    // pointer refers to.
    static AudioPluginEffectState* StateOf(SoundKit::DSP* dsp)
    {
        void* data = nullptr;
        EXPECT_EQ(dsp->getUserData(&data), Result::Ok);
        return static_cast<AudioPluginEffectState*>(data);
    }
    // Scans the manager's current list and returns the first wrapper with that name, or null. It
    // does not refresh the list, and the pointer is borrowed: it is good only until a refresh or
    // the teardown drops the wrapper.
    AudioPluginWrapper* Listed(const char* name)
    {
        for (auto& wrapper : audio->GetRegisteredEffectDefinitions())
            if (wrapper->name == name)
                return wrapper.get();
        return nullptr;
    }

    VirtualClock clock;
    // Has to be set before this fixture's SetUp runs, since SetUp reads it to choose the output.
    std::string wavOut;
    AudioManager* audio = nullptr;
    SoundKit::System* system = nullptr;
};

// The description copies the definition (name, counts, flags, parameters with private texts) and
// installs the seven forwarders; a definition without parameters gives an empty table. The record
// lives while the wrapper or a unit refers to it.
TEST_F(AudioPluginEffectsTest, AWrapperCopiesTheDefinitionAndLivesWhileAUnitRefersToIt)
{
    // Definition gives a copy that the test may change. The parameter record and its description
    // text are moved into local storage as well, so that the test can later overwrite everything
    // the host was shown.
    AudioPluginEffectDefinition source = Definition(testplugin::kGain);
    std::vector<AudioPluginParameterDefinition> parameters(source.parameterDefinitions,
                                                           source.parameterDefinitions + 1);
    // The text assigned to this string further down has 22 characters against the 25 here, so it
    // overwrites the same buffer in place. A host that had kept only the pointer would then read
    // the changed text.
    std::string text = parameters[0].description;
    parameters[0].description = text.c_str();
    source.parameterDefinitions = parameters.data();

    AudioPluginWrapper wrapper;
    ASSERT_TRUE(CreatePluginWrapper(wrapper, source));
    AudioPluginDescription* description = wrapper.description;
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->referenceCount, 1);
    EXPECT_STREQ(description->kit.name, "Test Gain");
    EXPECT_EQ(wrapper.name, core::string("Test Gain"));
    EXPECT_EQ(wrapper.kind, int32_t(kAudioPluginFlagAmbisonicDecoder));
    EXPECT_EQ(description->kit.numParameters, 1);
    ASSERT_NE(description->kit.paramDesc, nullptr);
    const SoundKit::DSPParameterDesc& entry = description->kit.paramDesc[0];
    EXPECT_EQ(entry.min, 0.0f);
    EXPECT_EQ(entry.max, 4.0f);
    EXPECT_EQ(entry.defaultValue, 1.0f);
    EXPECT_STREQ(entry.name, "Gain");
    EXPECT_STREQ(entry.label, "x");
    ASSERT_NE(entry.description, nullptr);
    EXPECT_NE(entry.description, text.c_str()) << "the host keeps its own copy of the text";
    EXPECT_NE(description->definition.parameterDefinitions, parameters.data());
    // What the plug-in changes afterwards does not reach the copies.
    text.assign("changed by the plug-in");
    // The vector still holds the record that source pointed to, so raising its maximum from 4 to 9
    // would show in the host's definition if the table were shared instead of copied.
    parameters[0].max = 9.0f;
    std::snprintf(source.name, sizeof(source.name), "Renamed");
    EXPECT_STREQ(entry.description, "Linear gain of the signal");
    EXPECT_EQ(description->definition.parameterDefinitions[0].max, 4.0f);
    EXPECT_STREQ(description->definition.name, "Test Gain");
    EXPECT_TRUE(description->kit.create && description->kit.release && description->kit.reset &&
                description->kit.read && description->kit.setPosition && description->kit.setParameter &&
                description->kit.getParameter);

    // The reference count runs through the whole life of the record: 1 for the wrapper, 2 once the
    // unit exists, 1 after the wrapper lets go, and the unit's release drops the last one.
    SoundKit::DSP* dsp = CreatePluginDSP(wrapper, system, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(description->referenceCount, 2);
    // Releasing the wrapper nulls its pointer but must not free the record. The local description
    // pointer stays usable only because the unit still holds a reference, and it must not be used
    // after the unit's release below.
    ReleasePluginWrapper(wrapper);
    EXPECT_EQ(wrapper.description, nullptr);
    EXPECT_EQ(description->referenceCount, 1);
    // The unit still reaches its plug-in through the record, and reads its parameter table.
    SoundKit::DSPParameterDesc info;
    ASSERT_EQ(dsp->getParameterInfo(0, &info), Result::Ok);
    EXPECT_STREQ(info.name, "Gain");
    EXPECT_EQ(dsp->setParameter(0, 2.5f), Result::Ok);
    float value = 0.0f;
    // The plug-in writes a text for the value too, so the call gets a buffer and its size along
    // with the float.
    char valueText[32] = {};
    ASSERT_EQ(dsp->getParameter(0, &value, valueText, sizeof(valueText)), Result::Ok);
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(dsp->release(), Result::Ok); // frees the record (the sanitizers see a leak or a double free)

    AudioPluginEffectDefinition bare = Definition(testplugin::kSpatial);
    AudioPluginWrapper plain;
    ASSERT_TRUE(CreatePluginWrapper(plain, bare));
    EXPECT_EQ(plain.description->kit.numParameters, 0);
    EXPECT_EQ(plain.description->kit.paramDesc, nullptr);
    EXPECT_TRUE(plain.description->parameters.empty());
    EXPECT_EQ(plain.description->definition.parameterDefinitions, nullptr);
    // Building again replaces the record the wrapper held.
    ASSERT_TRUE(CreatePluginWrapper(plain, Definition(testplugin::kGain)));
    // The count goes from 0 for the spatial definition to 1 for the gain one, which shows that the
    // second build really took the place of the first record.
    EXPECT_EQ(plain.description->kit.numParameters, 1);
}

// Every forwarder answers 36 without a state; a plug-in's nonzero answer becomes 80 on the kit call
// that ran it; an absent plug-in callback succeeds.
TEST_F(AudioPluginEffectsTest, ForwardersAnswerTheKitsCodes)
{
    AudioPluginWrapper wrapper;
    ASSERT_TRUE(CreatePluginWrapper(wrapper, Definition(testplugin::kGain)));
    const SoundKit::DSPDescription& kit = wrapper.description->kit;
    // A default kit state has no plug-in state behind it, which is the case the forwarders must
    // refuse. The calls go straight through the description's function pointers, because a unit
    // made by CreatePluginDSP would bring its own state along.
    SoundKit::DSPState stateless;
    float buffer[4] = {};
    float value = 0.0f;
    char text[32] = {};
    EXPECT_EQ(kit.create(&stateless), Result::InvalidHandle);
    EXPECT_EQ(kit.release(&stateless), Result::InvalidHandle);
    EXPECT_EQ(kit.reset(&stateless), Result::InvalidHandle);
    EXPECT_EQ(kit.read(&stateless, buffer, buffer, 2, 2, 2), Result::InvalidHandle);
    EXPECT_EQ(kit.setPosition(&stateless, 5), Result::InvalidHandle);
    EXPECT_EQ(kit.setParameter(&stateless, 0, 1.0f), Result::InvalidHandle);
    EXPECT_EQ(kit.getParameter(&stateless, 0, &value, text), Result::InvalidHandle);

    // The unit is made while the test plug-in still answers 0, since its answer also decides
    // whether creation succeeds. Only afterwards does the loop switch to failing answers.
    SoundKit::DSP* dsp = CreatePluginDSP(wrapper, system, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    testplugin::TestPluginInstance* instance = InstanceOf(StateOf(dsp));
    ASSERT_NE(instance, nullptr);
    struct Case
    {
        int32_t pluginResult;
        Result expected;
    };
    // One positive and one negative failure show that the forwarders only tell zero from nonzero:
    // 1 and -7 both come out as Unsupported, and the plug-in's own number does not reach the
    // caller.
    for (const Case c : {Case{0, Result::Ok}, Case{1, Result::Unsupported}, Case{-7, Result::Unsupported}})
    {
        SCOPED_TRACE(c.pluginResult);
        testplugin::SetResult(c.pluginResult);
        const int resets = instance->resets;
        EXPECT_EQ(dsp->reset(), c.expected);
        // The counter and the position below prove that the plug-in callback ran even when its
        // answer was turned into an error, so the error is not an early exit.
        EXPECT_EQ(instance->resets, resets + 1);
        EXPECT_EQ(dsp->setPosition(1234), c.expected);
        EXPECT_EQ(instance->lastPosition, 1234u);
        EXPECT_EQ(dsp->setParameter(0, 3.0f), c.expected);
        EXPECT_EQ(dsp->getParameter(0, &value, text, sizeof(text)), c.expected);
        // Cleared so that the next round's check for 1234 cannot pass on the value left by this
        // one.
        instance->lastPosition = 0;
    }
    // Back to success before the next unit is made, because a nonzero answer would make its
    // creation fail.
    testplugin::SetResult(0);
    EXPECT_EQ(dsp->setParameter(0, 0.75f), Result::Ok);
    EXPECT_EQ(instance->gain, 0.75f);

    // A definition without reset, set position or parameter callbacks: each call succeeds.
    AudioPluginWrapper bare;
    ASSERT_TRUE(CreatePluginWrapper(bare, Definition(testplugin::kListener)));
    SoundKit::DSP* plain = CreatePluginDSP(bare, system, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->reset(), Result::Ok);
    EXPECT_EQ(plain->setPosition(7), Result::Ok);
    // Without a process callback the unit passes its input through.
    SoundKit::DSPState state{plain, StateOf(plain)};
    // Two frames of two channels make the four floats. Four different values would show a swapped
    // channel or frame that a constant input would hide.
    float in[4] = {0.25f, -0.5f, 1.0f, 0.125f};
    float out[4] = {};
    EXPECT_EQ(bare.description->kit.read(&state, in, out, 2, 2, 2), Result::Ok);
    EXPECT_TRUE(std::equal(in, in + 4, out));
    EXPECT_EQ(plain->release(), Result::Ok);
    EXPECT_EQ(dsp->release(), Result::Ok);
}

// A unit's state: the record size, the version, what the caller gave, the host timing record and its
// values, the side-chain flag; a spatializer gets its identity matrices, a listener reader the
// manager's matrix; a failed create makes no unit and keeps no reference.
TEST_F(AudioPluginEffectsTest, AUnitsStateHoldsWhatTheHostGaveIt)
{
    // The clock record is shared by the whole host, and units point at it instead of holding a
    // copy. The two asserts below confirm that the rate and block length set in SetUp arrived
    // there.
    AudioOutputClock& timing = GetAudioOutputClock();
    const int32_t rate = timing.sampleRate;
    const int32_t length = timing.dspBufferLength;
    ASSERT_EQ(rate, kRate);
    ASSERT_EQ(length, kBlock);

    AudioPluginWrapper side;
    ASSERT_TRUE(CreatePluginWrapper(side, Definition(testplugin::kSideGain)));
    // These two variables serve only as distinct addresses: the host has to store the pointers in
    // the state unchanged.
    int internal = 0;
    int user = 0;
    std::vector<float> sideChain(size_t(kBlock) * 2, 0.0f);
    // Starts non-null on purpose. For a plain effect the call must write null here, and a variable
    // that was null already could not show that.
    void* spatial = &internal;
    SoundKit::DSP* dsp = CreatePluginDSP(side, system, &internal, sideChain.data(), &user, &spatial);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(spatial, nullptr) << "nothing was allocated for a plain effect";
    AudioPluginEffectState* state = StateOf(dsp);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->recordSize, uint32_t(sizeof(AudioPluginEffectState)));
    EXPECT_EQ(state->version, 0x10402u);
    EXPECT_EQ(state->internalData, &internal);
    EXPECT_EQ(state->sideChainBuffer, sideChain.data());
    EXPECT_EQ(state->userData, &user);
    EXPECT_EQ(state->hostTiming, &timing);
    EXPECT_EQ(state->description, side.description);
    EXPECT_NE(state->flags & kAudioPluginStateFlagSideChainTarget, 0u);
    // The test plug-in notes the rate and block length it finds during its create callback, so
    // these values prove that the state was filled before the callback ran and not afterwards.
    const testplugin::TestPluginInstance* instance = InstanceOf(state);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->createSampleRate, uint32_t(kRate)) << "the host fields are filled before create";
    EXPECT_EQ(instance->createBufferLength, uint32_t(kBlock));
    // Counts the zero entries of the reserved area: the check needs exactly 24 of them, so one
    // entry that is not cleared makes it fail.
    EXPECT_EQ(std::count(std::begin(state->reserved), std::end(state->reserved), 0), 24);

    AudioPluginWrapper spatializer;
    ASSERT_TRUE(CreatePluginWrapper(spatializer, Definition(testplugin::kSpatial)));
    // The same out pointer now receives the data record made for the spatializer. The state and
    // the create callback must both have seen that same address.
    SoundKit::DSP* spatialUnit = CreatePluginDSP(spatializer, system, nullptr, nullptr, nullptr, &spatial);
    ASSERT_NE(spatialUnit, nullptr);
    ASSERT_NE(spatial, nullptr);
    EXPECT_EQ(StateOf(spatialUnit)->spatializerData, spatial);
    EXPECT_EQ(InstanceOf(StateOf(spatialUnit))->createSpatializerData, spatial) << "made before create ran";
    EXPECT_EQ(StateOf(spatialUnit)->flags & kAudioPluginStateFlagSideChainTarget, 0u);
    const auto* data = static_cast<const AudioPluginSpatializerData*>(spatial);
    for (int i = 0; i < 16; ++i)
    {
        // Step 5 walks the diagonal of a 4 by 4 matrix stored in 16 floats: indices 0, 5, 10 and
        // 15 are 1, the rest are 0.
        const float identity = i % 5 == 0 ? 1.0f : 0.0f;
        EXPECT_EQ(data->listenerMatrix[i], identity) << i;
        EXPECT_EQ(data->sourceMatrix[i], identity) << i;
    }
    EXPECT_EQ(data->spread, 0.0f);
    EXPECT_EQ(data->distanceAttenuationCallback, nullptr);

    AudioPluginWrapper listener;
    ASSERT_TRUE(CreatePluginWrapper(listener, Definition(testplugin::kListener)));
    SoundKit::DSP* listenerUnit = CreatePluginDSP(listener, system, nullptr, nullptr, nullptr, &spatial);
    ASSERT_NE(listenerUnit, nullptr);
    // A listener reader shares the manager's matrix, so nothing is allocated for the caller and
    // the out pointer is written back to null.
    EXPECT_EQ(spatial, nullptr);
    EXPECT_EQ(StateOf(listenerUnit)->spatializerData, audio->GetListenerMatrix());

    // From here the create callback fails. The count taken next is 2, the wrapper's and the live
    // unit's, and a failed creation must leave it at 2 by giving back any reference it took.
    testplugin::SetResult(3);
    const int32_t references = listener.description->referenceCount;
    EXPECT_EQ(CreatePluginDSP(listener, system, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreatePluginDSP(spatializer, system, nullptr, nullptr, nullptr, &spatial), nullptr);
    // Even for a spatializer, which normally gets a data record, a failed creation hands the
    // caller no pointer to it.
    EXPECT_EQ(spatial, nullptr);
    EXPECT_EQ(listener.description->referenceCount, references);
    testplugin::SetResult(0);
    // A missing kit system gives null as well, although the plug-in would succeed again by now.
    EXPECT_EQ(CreatePluginDSP(listener, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);

    // A built-in wrapper makes the kit's own unit.
    AudioPluginWrapper builtin;
    // Setting the built-in type is enough: this wrapper has neither a name nor a description, so
    // the type alone picks the kit's lowpass.
    builtin.builtinType = int32_t(SoundKit::DSPType::Lowpass);
    SoundKit::DSP* lowpass = CreatePluginDSP(builtin, system, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(lowpass, nullptr);
    SoundKit::DSPType type = SoundKit::DSPType::Unknown;
    ASSERT_EQ(lowpass->getType(&type), Result::Ok);
    EXPECT_EQ(type, SoundKit::DSPType::Lowpass);

    // The units are released while their wrappers still exist. The listener's count then falls
    // back to 1, the wrapper's own reference.
    for (SoundKit::DSP* unit : {dsp, spatialUnit, listenerUnit, lowpass})
        EXPECT_EQ(unit->release(), Result::Ok);
    EXPECT_EQ(listener.description->referenceCount, 1);
}

// The side chain counts as fresh when the tick moved by at most one block since the last call: then
// the plug-in sees what was sent and the buffer is cleared after; after a gap (or a clock that went
// back) the buffer is zeroed first. A unit that is no side-chain target leaves the buffer alone.
TEST_F(AudioPluginEffectsTest, AStaleSideChainIsZeroedBeforeTheEffectAndAFreshOneClearedAfter)
{
    AudioOutputClock& timing = GetAudioOutputClock();
    // Deliberately not the output's block of 256. A gap of 65 ticks below must count as stale, so
    // the limit is the length passed to the read call and not the output's block length.
    constexpr unsigned kLength = 64;
    std::vector<float> sideChain(kLength * 2);
    AudioPluginWrapper side;
    ASSERT_TRUE(CreatePluginWrapper(side, Definition(testplugin::kSideGain)));
    SoundKit::DSP* dsp = CreatePluginDSP(side, system, nullptr, sideChain.data(), nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    // With a hand-made kit state the test can call the read forwarder directly and choose the tick
    // of each call, which the running mixer would not allow.
    SoundKit::DSPState state{dsp, StateOf(dsp)};
    testplugin::TestPluginInstance* instance = InstanceOf(StateOf(dsp));
    ASSERT_NE(instance, nullptr);
    // The sample position belongs to the shared output clock, so it is saved here and put back
    // once the direct read calls are done.
    const uint64_t saved = timing.samplePosition.load();

    struct Step
    {
        const char* what;
        uint64_t tick;
        bool fresh;
    };
    // The steps depend on their order, because each gap is measured from the call before it. The
    // ticks are 100000, 100064, 100074, 100139, 100139, 100203 and 5000, so the gaps after the
    // first call are 64, 10, 65, 0, 64 and a step back. Only the 65 and the step back are stale.
    const Step steps[] = {
        {"first call after creation, far from tick 0", 100000, false},
        {"one block later", 100000 + kLength, true},
        {"less than a block later", 100000 + kLength + 10, true},
        {"one block and one sample later", 100000 + 2 * kLength + 11, false},
        {"the same tick again", 100000 + 2 * kLength + 11, true},
        {"exactly one block later", 100000 + 3 * kLength + 11, true},
        {"the clock went back", 5000, false},
    };
    std::vector<float> in(kLength * 2, 0.5f);
    std::vector<float> out(kLength * 2);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        timing.samplePosition.store(step.tick);
        // Refilled on each round because the read call leaves the buffer zeroed. The ramp from
        // 0.01 to 1.28 has no zero and no repeated value, so lost or shifted samples would show.
        for (size_t i = 0; i < sideChain.size(); ++i)
            sideChain[i] = 0.01f * float(i + 1);
        // Copied before the call, since the buffer no longer holds these values when they are
        // compared.
        const std::vector<float> sent = sideChain;
        ASSERT_EQ(side.description->kit.read(&state, in.data(), out.data(), kLength, 2, 2), Result::Ok);
        EXPECT_EQ(instance->ticks.back(), step.tick);
        // The tick is stored after a stale block too. That is why the repeated tick 100139 counts
        // as fresh right after the stale call at the same tick.
        EXPECT_EQ(StateOf(dsp)->previousDSPTick, step.tick);
        const std::vector<float> zeros(sideChain.size(), 0.0f);
        EXPECT_EQ(instance->lastSideChain, step.fresh ? sent : zeros);
        EXPECT_EQ(sideChain, zeros) << "cleared after a fresh block, zeroed before a stale one";
        // The side-gain plug-in adds the side chain to its input. At index 9 a fresh block gives
        // 0.5 + 0.1, a stale one gives 0.5 alone.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.5f + (step.fresh ? sent[i] : 0.0f)) << i;
    }

    // Not a side-chain target: the buffer given is neither read nor cleared.
    AudioPluginWrapper gain;
    ASSERT_TRUE(CreatePluginWrapper(gain, Definition(testplugin::kGain)));
    SoundKit::DSP* plain = CreatePluginDSP(gain, system, nullptr, sideChain.data(), nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    SoundKit::DSPState plainState{plain, StateOf(plain)};
    // A side-chain target would leave this buffer at zero whether the block was fresh or stale, so
    // finding 0.25 everywhere afterwards proves that the host did not touch it.
    std::fill(sideChain.begin(), sideChain.end(), 0.25f);
    timing.samplePosition.store(1);
    ASSERT_EQ(gain.description->kit.read(&plainState, in.data(), out.data(), kLength, 2, 2), Result::Ok);
    EXPECT_TRUE(std::all_of(sideChain.begin(), sideChain.end(), [](float v) { return v == 0.25f; }));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.5f; }));

    // Puts the shared clock back before the units are released, so that the host goes on from the
    // position it had.
    timing.samplePosition.store(saved);
    EXPECT_EQ(plain->release(), Result::Ok);
    EXPECT_EQ(dsp->release(), Result::Ok);
}

// Enumerating twice keeps the same wrappers; a definition the library no longer lists loses its
// wrapper on the next refresh, as does an entry no library gave; built-in wrappers stay. The flag
// lookup and the manager's decoder and spatializer lookups read the list.
// A mixer's plug-in effect resolves to the first listed wrapper of its name that has a description;
// a wrapper whose description failed is passed over.
TEST_F(AudioPluginEffectsTest, PluginEffectDefinitionsAreFoundByNameWithADescription)
{
    // A list local to the test, separate from the manager's, so the lookup can be given duplicates
    // and entries without a description.
    std::vector<std::unique_ptr<AudioPluginWrapper>> plugins;
    // A non-null, aligned address with no record behind it. It is enough because the lookup may
    // only test the pointer for null and must not read through it.
    auto* anyDescription = reinterpret_cast<AudioPluginDescription*>(alignof(std::max_align_t));
    struct Entry
    {
        const char* name;
        bool described;
    };
    // Three entries share the name Echo. The expected match is index 1: index 0 has the name but
    // no description, and index 3 comes too late.
    for (const Entry& e :
         {Entry{"Echo", false}, Entry{"Echo", true}, Entry{"Gain", true}, Entry{"Echo", true}})
    {
        plugins.push_back(std::make_unique<AudioPluginWrapper>());
        plugins.back()->name = e.name;
        plugins.back()->description = e.described ? anyDescription : nullptr;
    }
    struct Case
    {
        const char* name;
        int expected; // index into plugins, -1 none
    };
    // The lookup is case-sensitive, so "gain" does not find "Gain". An empty name and a null name
    // give no match instead of an error.
    for (const Case& c :
         {Case{"Echo", 1}, Case{"Gain", 2}, Case{"gain", -1}, Case{"", -1}, Case{nullptr, -1}})
    {
        const AudioPluginWrapper* found = FindPluginEffectDefinition(plugins, c.name);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : plugins[size_t(c.expected)].get())
            << (c.name != nullptr ? c.name : "(null)");
    }
    EXPECT_EQ(FindPluginEffectDefinition({}, "Echo"), nullptr);
    for (auto& plugin : plugins)
        plugin->description = nullptr; // not a real description: nothing to release
}

TEST_F(AudioPluginEffectsTest, RefreshingTheListKeepsWrappersAndDropsRemovedPlugins)
{
    auto builtin = std::make_unique<AudioPluginWrapper>();
    builtin->builtinType = int32_t(SoundKit::DSPType::Echo);
    // The raw pointer stays valid after the move below, because moving a unique_ptr into the list
    // does not move the wrapper it owns.
    AudioPluginWrapper* echo = builtin.get();
    audio->GetRegisteredEffectDefinitions().push_back(std::move(builtin));
    // This entry has neither a built-in type nor a library behind it, so the first refresh has to
    // remove it even though its kind looks like that of a real plug-in.
    auto stray = std::make_unique<AudioPluginWrapper>();
    stray->name = "No Library";
    stray->kind = kAudioEffectKindSpatializer;
    audio->GetRegisteredEffectDefinitions().push_back(std::move(stray));

    size_t count = 0;
    auto* list = EnumeratePluginEffects(count);
    ASSERT_NE(list, nullptr);
    // The caller gets the manager's own list and not a copy, so pointers taken from it end with
    // the next refresh that drops their wrapper.
    EXPECT_EQ(list, &audio->GetRegisteredEffectDefinitions());
    EXPECT_EQ(count, list->size());
    // The 1 is the built-in echo. The stray entry is gone and each test definition has exactly one
    // wrapper.
    EXPECT_EQ(count, 1u + size_t(testplugin::kEffectCount));
    EXPECT_EQ(Listed("No Library"), nullptr);
    std::vector<AudioPluginWrapper*> first;
    for (const char* name : {"Test Gain", "Test Side Gain", "Test Spatial", "Test Listener"})
    {
        first.push_back(Listed(name));
        ASSERT_NE(first.back(), nullptr) << name;
    }
    EXPECT_NE(std::find_if(list->begin(), list->end(), [echo](const auto& w) { return w.get() == echo; }),
              list->end());

    // A second refresh with nothing changed must match definitions to their wrappers by identity.
    // If it rebuilt the list, pointers that other code holds to a wrapper would dangle.
    ASSERT_EQ(EnumeratePluginEffects(count), list);
    EXPECT_EQ(count, 1u + size_t(testplugin::kEffectCount));
    EXPECT_EQ(Listed("Test Gain"), first[0]);
    EXPECT_EQ(Listed("Test Side Gain"), first[1]);
    EXPECT_EQ(Listed("Test Spatial"), first[2]);
    EXPECT_EQ(Listed("Test Listener"), first[3]);

    std::vector<AudioPluginWrapper*> found;
    FindPluginEffects(kAudioPluginFlagSpatializer, found);
    EXPECT_EQ(found, std::vector<AudioPluginWrapper*>{first[2]});
    found.clear();
    // A wrapper matches when it has any of the bits asked for, not all of them: the gain plug-in
    // carries just the decoder flag and is still found next to the side-chain target.
    FindPluginEffects(kAudioPluginFlagSideChainTarget | kAudioPluginFlagAmbisonicDecoder, found);
    // Both lists are sorted by address, so the check compares which wrappers were found and not
    // the order they came in.
    std::sort(found.begin(), found.end());
    std::vector<AudioPluginWrapper*> expected{first[0], first[1]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);

    // The lookups that follow go by the plug-in names in the settings. The decoder lookup also
    // needs the kind to fit: the same name asked for with the spatializer flag gives null.
    audio->GetSettings().spatializerPlugin = "Test Spatial";
    audio->GetSettings().ambisonicDecoderPlugin = "Test Gain";
    EXPECT_EQ(audio->GetSpatializerDefinition(), first[2]);
    EXPECT_EQ(audio->GetAmbisonicDecoderDefinition(kAudioPluginFlagAmbisonicDecoder), first[0]);
    EXPECT_EQ(audio->GetAmbisonicDecoderDefinition(kAudioPluginFlagSpatializer), nullptr);

    testplugin::SetListed(testplugin::kSideGain, false);
    ASSERT_EQ(EnumeratePluginEffects(count), list);
    EXPECT_EQ(count, size_t(testplugin::kEffectCount));
    EXPECT_EQ(Listed("Test Side Gain"), nullptr);
    EXPECT_EQ(Listed("Test Gain"), first[0]);
    EXPECT_EQ(Listed("Test Spatial"), first[2]);
    EXPECT_EQ(Listed("Test Listener"), first[3]);
    testplugin::SetListed(testplugin::kSideGain, true);
    EnumeratePluginEffects(count);
    EXPECT_EQ(count, 1u + size_t(testplugin::kEffectCount));
    // Only its presence is checked this time. The earlier wrapper was destroyed when the
    // definition left the list, so first[1] must not be used any more, and the new wrapper may sit
    // at any address.
    EXPECT_NE(Listed("Test Side Gain"), nullptr);

    // Without the library only the built-in wrapper is left; with audio disabled nothing is listed.
    testplugin::UnregisterLibrary();
    EnumeratePluginEffects(count);
    EXPECT_EQ(count, 1u);
    // With audio disabled the call returns null, not an empty list, and sets the count to 0.
    // Callers therefore have to test the pointer before they use it.
    audio->GetSettings().disableAudio = true;
    EXPECT_EQ(EnumeratePluginEffects(count), nullptr);
    EXPECT_EQ(count, 0u);
    audio->GetSettings().disableAudio = false;
}

// Definitions the host cannot read safely are skipped, each with one warning naming the library and
// the definition's index; the good ones around them are listed.
AudioPluginEffectDefinition g_Bad[7];
// Eight slots over seven records, one slot being null. The arrays sit at namespace scope because
// the registry takes a plain function, which cannot carry a test's local data.
AudioPluginEffectDefinition* g_BadList[8];

// The library entry point: it hands out the table of definition pointers and returns the number of
// slots. The null slot counts too, so the host has to check each pointer before reading it.
int32_t BadLibrary(AudioPluginEffectDefinition*** definitions)
{
    *definitions = g_BadList;
    return 8;
}

TEST_F(AudioPluginEffectsTest, DefinitionsThatCannotBeReadAreSkippedWithOneWarningEach)
{
    // One record more than the limit of 256, so the same table serves the rejected count of 257
    // and the accepted count of 256. It is static because the global definitions point into it.
    static AudioPluginParameterDefinition many[257] = {};
    struct Case
    {
        const char* why;
        void (*spoil)(AudioPluginEffectDefinition&);
    };
    // The position of a case is also its definition's index in the library, and its text is the
    // end of the expected warning, so reordering the cases changes both together.
    const Case cases[] = {
        {"its record is smaller than the host's",
         [](AudioPluginEffectDefinition& d) { d.recordSize = uint32_t(sizeof(d) - 8); }},
        {"its name is not terminated", [](AudioPluginEffectDefinition& d) { std::memset(d.name, 'n', 32); }},
        {"it has more than 256 parameters",
         [](AudioPluginEffectDefinition& d)
         {
             d.parameterCount = 257;
             d.parameterDefinitions = many;
         }},
        {"it counts parameters but has no parameter table",
         [](AudioPluginEffectDefinition& d)
         {
             d.parameterCount = 2;
             d.parameterDefinitions = nullptr;
         }},
        {"its parameter records are smaller than the host's",
         [](AudioPluginEffectDefinition& d) { d.parameterRecordSize = 40; }},
    };
    for (size_t i = 0; i < 5; ++i)
    {
        g_Bad[i] = Definition(testplugin::kGain);
        // The name is written before the case spoils the record. The other way round, this call
        // would put back the terminator that the second case removes.
        std::snprintf(g_Bad[i].name, sizeof(g_Bad[i].name), "Bad %zu", i);
        cases[i].spoil(g_Bad[i]);
        g_BadList[i] = &g_Bad[i];
    }
    g_BadList[5] = nullptr;
    // The last two slots are crossed: slot 6 points to record 6 and slot 7 to record 5. Warnings
    // count slots, so the null entry is reported as definition 5 although record 5 is a good one.
    g_Bad[6] = Definition(testplugin::kGain);
    std::snprintf(g_Bad[6].name, sizeof(g_Bad[6].name), "Good Neighbour");
    g_Bad[6].parameterCount = 256;
    g_Bad[6].parameterDefinitions = many;
    g_BadList[6] = &g_Bad[6];
    g_Bad[5] = Definition(testplugin::kGain);
    // No parameters and no table is a valid pair, unlike the spoiled case that counts two
    // parameters and has no table.
    g_Bad[5].parameterCount = 0;
    g_Bad[5].parameterDefinitions = nullptr;
    std::snprintf(g_Bad[5].name, sizeof(g_Bad[5].name), "No Parameters");
    g_BadList[7] = &g_Bad[5];
    ASSERT_TRUE(AudioPluginLibraryRegistry::Register(&BadLibrary));
    // Libraries are numbered from 0 in the order they registered, and SetUp registered the test
    // library first.
    const size_t library = 1; // after the test library

    LogCapture capture;
    size_t count = 0;
    EnumeratePluginEffects(count);
    // Of the eight slots five are spoiled and one is null, which leaves two new wrappers besides
    // the test library's own.
    EXPECT_EQ(count, size_t(testplugin::kEffectCount) + 2u);
    for (size_t i = 0; i < 5; ++i)
    {
        // For the fourth case this builds "Audio plug-in library 1: effect definition 3 skipped:
        // it counts parameters but has no parameter table".
        const std::string message = "Audio plug-in library " + std::to_string(library) +
                                    ": effect definition " + std::to_string(i) + " skipped: " + cases[i].why;
        EXPECT_EQ(capture.Count(message.c_str()), 1u) << message;
        EXPECT_EQ(Listed(g_Bad[i].name), nullptr) << i;
    }
    EXPECT_EQ(capture.Count("effect definition 5 skipped: it is null"), 1u);
    // The five spoiled records and the null slot. The total also shows that the good definitions
    // and the test library caused no such warning.
    EXPECT_EQ(capture.Count("skipped"), 6u);
    ASSERT_NE(Listed("Good Neighbour"), nullptr);
    EXPECT_EQ(Listed("Good Neighbour")->description->kit.numParameters, 256);
    ASSERT_NE(Listed("No Parameters"), nullptr);

    // The registry's own limits.
    EXPECT_FALSE(AudioPluginLibraryRegistry::Register(&BadLibrary));
    // A null entry point is refused, as is the second registration of the same function just
    // above.
    EXPECT_FALSE(AudioPluginLibraryRegistry::Register(nullptr));
    // Starts non-null so that the null written by the failing call can be seen. The index passed
    // equals the library count, one past the last valid index.
    AudioPluginEffectDefinition** out = g_BadList;
    EXPECT_EQ(
        AudioPluginLibraryRegistry::GetEffectDefinitions(AudioPluginLibraryRegistry::GetLibraryCount(), &out),
        0);
    EXPECT_EQ(out, nullptr);
    // The test has to undo this registration itself, because TearDown removes only the test
    // library. A second removal reports false.
    EXPECT_TRUE(AudioPluginLibraryRegistry::Unregister(&BadLibrary));
    EXPECT_FALSE(AudioPluginLibraryRegistry::Unregister(&BadLibrary));
}

// A mixer of two groups whose effects are plug-ins named in its name buffer.
AudioMixerConstant PluginMixer(std::vector<MixerEffectConstant> effects, const std::string& names)
{
    AudioMixerConstant c;
    c.groups = {{-1, 0, 2, false, false, false}, {0, 1, 2, false, false, false}};
    c.groupGUIDs = {GUID{{1, 7, 7, 7}}, GUID{{2, 7, 7, 7}}};
    // The names are separated by null characters and each keeps its own. Appending them as
    // separate characters matters, since a string made from one literal would end at the first
    // null.
    const std::string groupNames = std::string("Master") + '\0' + "Music" + '\0';
    c.groupNameBuffer.assign(groupNames.begin(), groupNames.end());
    MixerSnapshotConstant start;
    start.nameHash = MixerNameHash("Start");
    start.values = {0, 0, 1};
    c.snapshots = {start};
    c.snapshotGUIDs = {GUID{{9, 0, 0, 1}}};
    const std::string snapshotNames = std::string("Start") + '\0';
    c.snapshotNameBuffer.assign(snapshotNames.begin(), snapshotNames.end());
    c.effects = std::move(effects);
    // Every effect needs an entry here, so the list is sized from the effects after they have been
    // moved into the record. The default GUIDs will do, as these tests address effects by index.
    c.effectGUIDs.assign(c.effects.size(), GUID{});
    // The tests number plug-in effects from 1000 on: type 1000 uses the first name in this buffer,
    // 1001 the second. The order of the names therefore has to follow the types in the effect
    // rows.
    c.pluginEffectNameBuffer.assign(names.begin(), names.end());
    return c;
}

// A mixer group's plug-in effect is made by the host from the refreshed list by its name and goes
// with the runtime; a name no library gives is not found; a plug-in whose creation fails is reported
// with its definition's name and as a failed instantiation of type 0.
TEST_F(AudioPluginEffectsTest, AMixerGroupsPluginEffectIsMadeFromTheListByName)
{
    const std::string names = std::string("Test Gain") + '\0' + "Test Missing" + '\0';
    const AudioMixerConstant c =
        PluginMixer({{1000, 1, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}},
                     {1001, 1, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}}},
                    names);
    ASSERT_EQ(ValidateMixerConstant(c), "");
    {
        // The block ends this capture before the second one starts, so the messages of the
        // successful run and those of the failing run are counted apart.
        LogCapture capture;
        // No refresh comes before this call. The gain plug-in can be found in the list afterwards
        // only because creating the runtime refreshed it.
        AudioMixerRuntime* rt = CreateRuntime(c, system, 0, false);
        ASSERT_NE(rt, nullptr);
        ASSERT_NE(rt->effects[0].unit, nullptr);
        const AudioPluginEffectState* state = StateOf(rt->effects[0].unit);
        ASSERT_NE(state, nullptr);
        ASSERT_NE(Listed("Test Gain"), nullptr);
        EXPECT_EQ(state->description, Listed("Test Gain")->description);
        EXPECT_EQ(state->internalData, nullptr);
        EXPECT_EQ(testplugin::LiveInstances(), 1);
        // A missing plug-in leaves its own effect without a unit but does not stop the runtime or
        // the other effect from being made.
        EXPECT_EQ(rt->effects[1].unit, nullptr);
        EXPECT_EQ(capture.Count("Audio effect Test Missing could not be found."), 1u);
        EXPECT_EQ(capture.Count("Audio effect Test Gain could not be found."), 0u);
        // A name that is not found gives only the "could not be found" message. The instantiation
        // message belongs to a plug-in that was found but could not be created, as in the second
        // half.
        EXPECT_EQ(capture.Count("Instantiation of DSP effect"), 0u);
        DestroyRuntime(rt, system);
        EXPECT_EQ(testplugin::LiveInstances(), 0) << "the runtime released the plug-in's unit";
    }
    // The definition is still listed and found by its name, but its create callback now fails. The
    // runtime is made all the same and holds an empty unit for that effect.
    testplugin::SetResult(1);
    LogCapture capture;
    AudioMixerRuntime* rt = CreateRuntime(c, system, 0, false);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->effects[0].unit, nullptr);
    EXPECT_EQ(capture.Count("Audio effect Test Gain could not be found."), 1u);
    EXPECT_EQ(capture.Count("AudioMixer: Instantiation of DSP effect of type 0 failed."), 1u);
    DestroyRuntime(rt, system);
    testplugin::SetResult(0);
}

// A plug-in that is a side-chain target receives a side-chain buffer like the receive and duck
// effects, so a send can name it: the buffer is the unit's state's and the send's; a plug-in that is
// no target gets none; with too few buffers the shortage is reported once and the send is not made.
TEST_F(AudioPluginEffectsTest, APluginSideChainTargetGetsABufferThatASendWritesInto)
{
    // Type 1000 is the side-chain target here and 1001 the plain gain, following the order of
    // these names.
    const std::string names = std::string("Test Side Gain") + '\0' + "Test Gain" + '\0';
    for (const uint32_t buffers : {1u, 0u})
    {
        SCOPED_TRACE(buffers);
        // The send is effect 0 and names effect 1 as its target, so the target comes later in the
        // list than the effect that writes to it. The send must still end up with the target's
        // buffer.
        AudioMixerConstant c =
            PluginMixer({{kMixerEffectSend, 1, 1, kMixerNoIndex, kMixerNoIndex, false, {}},
                         {1000, 0, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}},
                         {1001, 0, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}}},
                        names);
        c.numSideChainBuffers = buffers;
        // A mixer with zero side-chain buffers passes validation too. The shortage only shows when
        // the runtime is created, as a warning and not as a failure.
        ASSERT_EQ(ValidateMixerConstant(c), "");
        LogCapture capture;
        AudioMixerRuntime* rt = CreateRuntime(c, system, 0, false);
        ASSERT_NE(rt, nullptr);
        ASSERT_NE(rt->effects[1].unit, nullptr);
        ASSERT_NE(rt->effects[2].unit, nullptr);
        EXPECT_EQ(StateOf(rt->effects[2].unit)->sideChainBuffer, nullptr) << "not a side-chain target";
        EXPECT_EQ(rt->effects[2].sideChain, nullptr);
        if (buffers == 1)
        {
            ASSERT_NE(rt->effects[1].sideChain, nullptr);
            // The runtime's effect record, the plug-in unit's state and the send all have to hold
            // the same address. With a separate buffer anywhere, the sent signal would not reach
            // the plug-in.
            EXPECT_EQ(StateOf(rt->effects[1].unit)->sideChainBuffer, rt->effects[1].sideChain);
            EXPECT_EQ(rt->effects[0].sideChain, rt->effects[1].sideChain) << "the send writes the target's";
            EXPECT_NE(rt->effects[0].unit, nullptr);
            EXPECT_EQ(capture.Count("more side-chain users than"), 0u);
        }
        else
        {
            EXPECT_EQ(rt->effects[1].sideChain, nullptr);
            EXPECT_EQ(StateOf(rt->effects[1].unit)->sideChainBuffer, nullptr);
            EXPECT_EQ(rt->effects[0].unit, nullptr) << "a send without a target buffer is not made";
            // Both the target and the send go without a buffer, yet just one warning is expected.
            // The target's unit is still made, only without a side chain.
            EXPECT_EQ(capture.Count("AudioMixer: more side-chain users than the 0 side-chain buffers"), 1u);
        }
        DestroyRuntime(rt, system);
        EXPECT_EQ(testplugin::LiveInstances(), 0);
    }
}

// A 16-bit PCM WAV file's channels, rate and samples; false when it is not one.
bool ReadWav16(const std::string& path, uint32_t& channels, uint32_t& rate, std::vector<int16_t>& samples)
{
    // Reads the whole file and walks its chunks, so extra chunks before the samples do no harm.
    // The results are written as they are found, so after a false return they may be partly
    // filled.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Builds a little-endian number from its highest byte down: the bytes 80 BB 00 00 give 48000.
    // The cast to uint8_t keeps bytes above 127 from being sign-extended into the upper bits.
    auto little = [&bytes](size_t at, int width)
    {
        uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
        return value;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = little(at + 4, 4);
        // Written as a subtraction so that a huge size cannot overflow the sum. The loop condition
        // ensures that the 8 header bytes fit, so the right side does not go below zero.
        if (size > bytes.size() - at - 8)
            return false;
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16)
        {
            // Offsets count from the start of the chunk, whose header takes 8 bytes: the channel
            // count is 2 bytes into the body, the rate 4 and the bits per sample 14. The size
            // check above guarantees the 16 bytes these reads need.
            channels = little(at + 10, 2);
            rate = little(at + 12, 4);
            if (little(at + 22, 2) != 16)
                return false;
        }
        else if (bytes.compare(at, 4, "data") == 0)
        {
            samples.resize(size / 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = int16_t(little(at + 8 + 2 * i, 2));
            // The caller passes channels as 0, so a data chunk that comes before any format chunk
            // is reported as a failure.
            return channels != 0;
        }
        // Chunks start at even offsets, so an odd size is followed by one padding byte: a body of
        // 17 bytes advances by 8 + 17 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    return false;
}

// Runs the same fixture with the WAV output. The folder is a member, so it outlives TearDown,
// where the kit is closed, and is not removed under an open file.
class AudioPluginEffectsWavTest : public AudioPluginEffectsTest
{
protected:
    void SetUp() override
    {
        // Comes before the base SetUp, which decides on the output from this string.
        wavOut = folder.Path() + "/out.wav";
        AudioPluginEffectsTest::SetUp();
    }
    TemporaryDirectory folder{"plugin-effects"};
};

// One sample of a 440 Hz sine with peak 0.6, a period of about 109 frames. The test fills the
// sound with it and computes the expected output from it, so both sides share the same rounding.
float Tone(int64_t frame)
{
    return 0.6f * float(std::sin(2.0 * 3.14159265358979323846 * 440.0 * double(frame) / double(kRate)));
}

// The gain effect, found as the decoder plug-in of kind 4 and attached to a sound's channel with its
// internal data, plays a mono tone at gain 0.5 (set through the kit, forwarded to the plug-in): every
// frame of the WAV file is the tone times 0.5 times the centre's equal-power gain, within one step.
// The plug-in saw every block at the output's rate, one block length apart.
TEST_F(AudioPluginEffectsWavTest, AGainEffectAttachedToAChannelScalesWhatTheWavFileHolds)
{
    constexpr int kFrames = 6000;
    // AttachPluginDSP is given only a kind, so the plug-in itself comes from this setting and from
    // the list filled by the refresh below.
    audio->GetSettings().ambisonicDecoderPlugin = "Test Gain";
    size_t count = 0;
    ASSERT_NE(EnumeratePluginEffects(count), nullptr);

    SoundManager* sounds = audio->GetSoundManager();
    ASSERT_NE(sounds, nullptr);
    SoundKit::CreateSoundExInfo info;
    info.numChannels = 1;
    info.defaultFrequency = kRate;
    info.format = SoundKit::SoundFormat::PcmFloat;
    // The length is in bytes: 6000 mono frames of 4-byte floats make 24000.
    info.length = unsigned(kFrames * 4);
    SoundHandle sound;
    ASSERT_EQ(sounds->CreateSoundInternal(nullptr, SoundKit::kModeOpenUser | SoundKit::kModeCreateSample,
                                          &info, sound, 0, nullptr),
              Result::Ok);
    std::vector<float> tone(kFrames);
    for (int f = 0; f < kFrames; ++f)
        tone[size_t(f)] = Tone(f);
    ASSERT_TRUE(sound->SetData(tone.data(), unsigned(kFrames), 0));

    // The channel starts paused, so the effect, its gain and the start time can all be set before
    // the first frame is mixed.
    SoundChannel channel = sound.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    ASSERT_NE(channel->GetKitChannel(), nullptr);
    EXPECT_EQ(channel->AttachPluginDSP(int32_t(kAudioPluginFlagSpatializer), nullptr), nullptr)
        << "no decoder of that kind";
    int marker = 0;
    SoundKit::DSP* dsp = channel->AttachPluginDSP(int32_t(kAudioPluginFlagAmbisonicDecoder), &marker);
    ASSERT_NE(dsp, nullptr);
    // The second call passes null as internal data but gets the existing unit back, and the state
    // checked below still holds the marker from the first call.
    EXPECT_EQ(channel->AttachPluginDSP(int32_t(kAudioPluginFlagAmbisonicDecoder), nullptr), dsp)
        << "a channel keeps one plug-in unit";
    AudioPluginEffectState* state = StateOf(dsp);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->internalData, &marker);
    ASSERT_EQ(dsp->setParameter(0, 0.5f), Result::Ok);
    const testplugin::TestPluginInstance* instance = InstanceOf(state);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->gain, 0.5f);

    // Rounds the clock down to a block and adds two, so the start lies on a block boundary 257 to
    // 512 frames ahead. A clock of 1000 gives (3 + 2) * 256 = 1280. A start in the past would lose
    // the alignment that the file comparison relies on.
    const uint64_t start = (audio->GetDSPClock() / kBlock + 2) * kBlock;
    // The kit takes the 64-bit start time as two 32-bit halves, the high one first.
    ASSERT_EQ(channel->setDelay(SoundKit::DelayType::DspClockStart, unsigned(start >> 32), unsigned(start)),
              Result::Ok);
    // Only now may the channel run. The flag alone is not enough: UpdatePauseState has to pass it
    // on to the kit.
    channel->m_Paused = false;
    channel->UpdatePauseState();
    // Each step moves the virtual clock by 1/60 s, or 800 frames, so the 6000 frames need about
    // eight updates and a little more for the delayed start. The limit of 100 only keeps a sound
    // that does not finish from hanging the test.
    for (int i = 0; i < 100 && channel.IsValid(); ++i)
    {
        clock.Advance(1.0 / 60.0);
        audio->Update();
    }
    EXPECT_FALSE(channel.IsValid()) << "the sound played to its end";
    EXPECT_EQ(testplugin::LiveInstances(), 0) << "the channel's end released its unit";
    // The unit was released together with the channel, so dsp, state and instance must not be used
    // from here on. What the plug-in recorded is read from a copy taken at release.
    const testplugin::TestPluginInstance seen = testplugin::LastReleased();
    // 6000 frames fill 23 whole blocks of 256, the fewest the plug-in can have processed.
    ASSERT_GE(seen.ticks.size(), size_t(kFrames / kBlock));
    for (size_t i = 1; i < seen.ticks.size(); ++i)
        ASSERT_EQ(seen.ticks[i] - seen.ticks[i - 1], uint64_t(kBlock)) << i;
    EXPECT_TRUE(
        std::all_of(seen.lengths.begin(), seen.lengths.end(), [](uint32_t n) { return n == kBlock; }));
    // The sound is mono but the plug-in sees two channels, so the unit sits behind the point where
    // the channel is spread to stereo.
    EXPECT_EQ(seen.lastInChannels, 2);
    EXPECT_EQ(seen.lastOutChannels, 2);
    EXPECT_EQ(seen.gain, 0.5f);
    // Another 0.1 s, or 4800 frames, is mixed so that the end of the sound and some silence after
    // it reach the output. Closing the kit then finishes the file, which has to happen before it
    // is read.
    clock.Advance(0.1);
    audio->Update();
    audio->CloseSoundKit();

    uint32_t channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
    ASSERT_TRUE(ReadWav16(wavOut, channels, rate, samples)) << wavOut;
    ASSERT_EQ(channels, 2u);
    ASSERT_EQ(rate, uint32_t(kRate));
    // The samples are interleaved stereo, so half their number is the number of frames.
    const size_t written = samples.size() / 2;
    ASSERT_GE(written, size_t(start) + size_t(kFrames));
    // Equal-power panning gives each side cos(45°), about 0.707, for a centred sound.
    const double centre = std::cos(3.14159265358979323846 / 4.0);
    long worst = 0;
    for (size_t f = 0; f < written; ++f)
    {
        long expected = 0;
        // File frames and DSP clock count from the same zero, so the tone has to begin exactly at
        // frame start, and all frames outside it must be silent. At the tone's peak this gives 0.6
        // * 0.5 * 0.707 * 32767, about 6951.
        if (f >= start && f < start + size_t(kFrames))
            expected = std::lrint(double(Tone(int64_t(f - start))) * 0.5 * centre * 32767.0);
        for (size_t c = 0; c < 2; ++c)
        {
            const long difference = std::labs(long(samples[f * 2 + c]) - expected);
            // Reports only the first sample that is off by more than one step: worst is still at
            // most 1 then and is raised right after. Later differences only feed the final
            // maximum, so a broken run does not flood the log.
            if (difference > 1 && worst <= 1)
                ADD_FAILURE() << "first difference at frame " << f << " (start " << start
                              << "): " << samples[f * 2 + c] << " against " << expected;
            worst = std::max(worst, difference);
        }
    }
    EXPECT_LE(worst, 1) << "largest difference in 16-bit steps";
}
} // namespace
