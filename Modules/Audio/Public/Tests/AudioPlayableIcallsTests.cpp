// The audio playables' internal calls: registered under their managed names, making clip and mixer
// playables and audio outputs in a checked graph, keeping each playable's clip, looped flag and delays
// and each output's target and seek flag, answering their neutral values for a node of another kind,
// and raising the handle messages for null handles and destroyed graphs; and the channels of clip
// playables the silent output lists under their output's target source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioPlayables.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SilentAudioOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
using enginetests::CatchManaged;
using enginetests::EngineTest;
using enginetests::ExceptionClassName;
using enginetests::ExceptionMessage;
using enginetests::ExceptionParamName;

// The bindings' entry names (a call's text up to its parameter list), written out here so that a
// renamed entry fails these tests.
namespace calls
{
namespace AudioClipPlayable
{
// The texts in this namespace carry no parameter list, so they reach the registry exactly as
// written here. They must match the registered entries letter for letter, including the class part
// before the two colons.
constexpr char GetClipInternal[] = "RazezAraruz.Audio.AudioClipPlayable::GetClipInternal";
constexpr char GetIsChannelPlayingInternal[] =
    "RazezAraruz.Audio.AudioClipPlayable::GetIsChannelPlayingInternal";
constexpr char GetLoopedInternal[] = "RazezAraruz.Audio.AudioClipPlayable::GetLoopedInternal";
constexpr char GetPauseDelayInternal[] = "RazezAraruz.Audio.AudioClipPlayable::GetPauseDelayInternal";
constexpr char GetStartDelayInternal[] = "RazezAraruz.Audio.AudioClipPlayable::GetStartDelayInternal";
constexpr char InternalCreateAudioClipPlayable[] =
    "RazezAraruz.Audio.AudioClipPlayable::InternalCreateAudioClipPlayable";
constexpr char SetPauseDelayInternal[] = "RazezAraruz.Audio.AudioClipPlayable::SetPauseDelayInternal";
constexpr char SetStartDelayInternal[] = "RazezAraruz.Audio.AudioClipPlayable::SetStartDelayInternal";
} // namespace AudioClipPlayable
namespace AudioMixerPlayable
{
constexpr char CreateAudioMixerPlayableInternal[] =
    "RazezAraruz.Audio.AudioMixerPlayable::CreateAudioMixerPlayableInternal";
} // namespace AudioMixerPlayable
namespace AudioPlayableGraphExtensions
{
constexpr char InternalCreateAudioOutput[] =
    "RazezAraruz.Audio.AudioPlayableGraphExtensions::InternalCreateAudioOutput";
} // namespace AudioPlayableGraphExtensions
namespace AudioPlayableOutput
{
constexpr char InternalGetEvaluateOnSeek[] =
    "RazezAraruz.Audio.AudioPlayableOutput::InternalGetEvaluateOnSeek";
constexpr char InternalGetTarget[] = "RazezAraruz.Audio.AudioPlayableOutput::InternalGetTarget";
constexpr char InternalSetEvaluateOnSeek[] =
    "RazezAraruz.Audio.AudioPlayableOutput::InternalSetEvaluateOnSeek";
constexpr char InternalSetTarget[] = "RazezAraruz.Audio.AudioPlayableOutput::InternalSetTarget";
} // namespace AudioPlayableOutput
} // namespace calls

// The registered function of a call's signature text (registered under the part before its
// parameter list).
const void* Registered(const char* signature)
{
    // Cuts the text at its first parenthesis. With no parenthesis find gives npos, and substr(0,
    // npos) keeps the whole text, so "A::B(int)" and "A::B" both look up "A::B".
    const std::string text(signature);
    return FindIcallFunction(text.substr(0, text.find('(')).c_str());
}

// Turns the registered address into a callable pointer of type F. Nothing checks F against the
// binding, so each alias below must keep the same parameters, order and return type as the
// function it is used for. An unregistered name yields a null pointer, and calling that would
// crash the test instead of failing it; EveryCallIsRegistered is the test that reports such a
// name.
template <class F>
F Icall(const char* signature)
{
    // The const_cast comes first because reinterpret_cast cannot drop the const of the registry's
    // pointer.
    return reinterpret_cast<F>(const_cast<void*>(Registered(signature)));
}

using CreateClip = bool (*)(const HPlayableGraph*, ScriptingObjectPtr, bool, HPlayable*);
using CreateMixer = bool (*)(const HPlayableGraph*, int32_t, bool, HPlayable*);
using CreateOutput = bool (*)(const HPlayableGraph*, ScriptingStringPtr, HPlayableOutput*);
using BoolOfHandle = bool (*)(const HPlayable*);
using DoubleOfHandle = double (*)(const HPlayable*);
using SetDouble = void (*)(const HPlayable*, double);
using ObjectOfHandle = ScriptingObjectPtr (*)(const HPlayable*);
using ObjectOfOutput = ScriptingObjectPtr (*)(const HPlayableOutput*);
using SetObjectOfOutput = void (*)(const HPlayableOutput*, ScriptingObjectPtr);
using BoolOfOutput = bool (*)(const HPlayableOutput*);
using SetBoolOfOutput = void (*)(const HPlayableOutput*, bool);

// Gives each test a fresh graph to make playables and outputs in, with helpers for clips, sources
// and clip playables. AudioPlayableChannels below builds on the same set-up and graph.
class AudioPlayableIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_Graph = PlayableGraph::Create("audio");
    }
    void TearDown() override
    {
        // The tests leave m_Graph undestroyed, so the director manager is taken down here, before
        // the base class takes down the environment it was set up in: the reverse of the order in
        // SetUp.
        DestroyDirectorManager();
        EngineTest::TearDown();
    }
    // The clip has a name but no sound data or length. That is enough for tests about identity;
    // ClipOf adds samples where the length matters.
    AudioClip* NewClip(const char* name)
    {
        auto* clip = static_cast<AudioClip*>(NewObjectOfType(AudioClip::GetClassRuntimeType()));
        clip->SetName(name);
        return clip;
    }
    // AddComponent reports a failure through a null result and the error text. The expectation
    // records it without stopping the test, so a caller can still receive null.
    AudioSource* NewSource(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error(kMemString);
        Component* added = AddComponent(*gameObject, AudioSource::GetClassRuntimeType(), nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<AudioSource*>(added);
    }
    // Makes the playable through the managed entry instead of the C++ creator, so each use also
    // exercises the binding. A null clip is allowed and gives a playable without one. The check is
    // an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // The handle starts as the null handle, so it has a defined value even if the call writes
    // nothing.
    HPlayable NewClipPlayable(AudioClip* clip, bool looping)
    {
        HPlayable handle = NullPlayableHandle<Playable>();
        EXPECT_TRUE(Icall<CreateClip>(calls::AudioClipPlayable::InternalCreateAudioClipPlayable)(
            &m_Graph, ManagedObjectForNative(clip), looping, &handle));
        return handle;
    }
    // Kept as a handle because the internal calls take its address; tests that work on the C++
    // graph resolve it first.
    HPlayableGraph m_Graph;
};

TEST_F(AudioPlayableIcalls, EveryCallIsRegistered)
{
    // The list is kept by hand: a name added to the calls namespace must be added here too. EXPECT
    // lets one run report all the missing entries, each by its name.
    for (const char* name :
         {calls::AudioClipPlayable::GetClipInternal, calls::AudioClipPlayable::GetLoopedInternal,
          calls::AudioClipPlayable::GetIsChannelPlayingInternal,
          calls::AudioClipPlayable::GetStartDelayInternal, calls::AudioClipPlayable::SetStartDelayInternal,
          calls::AudioClipPlayable::GetPauseDelayInternal, calls::AudioClipPlayable::SetPauseDelayInternal,
          calls::AudioClipPlayable::InternalCreateAudioClipPlayable,
          calls::AudioMixerPlayable::CreateAudioMixerPlayableInternal,
          calls::AudioPlayableGraphExtensions::InternalCreateAudioOutput,
          calls::AudioPlayableOutput::InternalGetTarget, calls::AudioPlayableOutput::InternalSetTarget,
          calls::AudioPlayableOutput::InternalGetEvaluateOnSeek,
          calls::AudioPlayableOutput::InternalSetEvaluateOnSeek})
        EXPECT_NE(Registered(name), nullptr) << name;
}

TEST_F(AudioPlayableIcalls, AClipPlayableKeepsItsClipLoopAndDelays)
{
    AudioClip* clip = NewClip("step");
    const HPlayable looped = NewClipPlayable(clip, true);
    const HPlayable empty = NewClipPlayable(nullptr, false);
    // The cast checks the node's real class, which the untyped handle does not show; a mixer would
    // give null here.
    auto* node = dynamic_cast<AudioClipPlayable*>(looped.Resolve());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetOutputKind(), PlayableOutputKind::kAudio);

    const auto getClip = Icall<ObjectOfHandle>(calls::AudioClipPlayable::GetClipInternal);
    const auto getLooped = Icall<BoolOfHandle>(calls::AudioClipPlayable::GetLoopedInternal);
    const auto playing = Icall<BoolOfHandle>(calls::AudioClipPlayable::GetIsChannelPlayingInternal);
    EXPECT_EQ(getClip(&looped), ManagedObjectForNative(clip));
    EXPECT_EQ(getClip(&empty), nullptr);
    EXPECT_TRUE(getLooped(&looped));
    EXPECT_FALSE(getLooped(&empty));
    EXPECT_FALSE(playing(&looped)) << "no channel until the sound kit mixes graphs";

    // Pairs a getter with its setter, so the start delay and the pause delay go through identical
    // checks.
    struct Case
    {
        const char* get;
        const char* set;
    };
    const Case delays[] = {
        {calls::AudioClipPlayable::GetStartDelayInternal, calls::AudioClipPlayable::SetStartDelayInternal},
        {calls::AudioClipPlayable::GetPauseDelayInternal, calls::AudioClipPlayable::SetPauseDelayInternal},
    };
    for (const Case& c : delays)
    {
        EXPECT_EQ(Icall<DoubleOfHandle>(c.get)(&looped), 0.0) << c.get;
        // The order matters: 0.0 after 2.5 shows that a delay can be cleared again. 1e300 is far
        // beyond the range of a float, so a narrowing anywhere on the way would come back as
        // infinity; it also shows that no upper limit is applied. Exact comparison is right
        // because the value is stored and returned without arithmetic.
        for (double seconds : {2.5, 0.0, 1e300})
        {
            Icall<SetDouble>(c.set)(&looped, seconds);
            EXPECT_EQ(Icall<DoubleOfHandle>(c.get)(&looped), seconds) << c.get;
        }
        // At this point the looped playable holds 1e300, so a delay shared between playables would
        // show up here.
        EXPECT_EQ(Icall<DoubleOfHandle>(c.get)(&empty), 0.0) << "each playable its own";
    }

    // A node of another kind answers the neutral values and ignores setters.
    HPlayable mixer = NullPlayableHandle<Playable>();
    ASSERT_TRUE(Icall<CreateMixer>(calls::AudioMixerPlayable::CreateAudioMixerPlayableInternal)(
        &m_Graph, 2, true, &mixer));
    EXPECT_EQ(getClip(&mixer), nullptr);
    EXPECT_FALSE(getLooped(&mixer));
    // A delay other than 0 is used so that a stored value could not be mistaken for the neutral
    // answer read back next.
    Icall<SetDouble>(calls::AudioClipPlayable::SetStartDelayInternal)(&mixer, 4.0);
    EXPECT_EQ(Icall<DoubleOfHandle>(calls::AudioClipPlayable::GetStartDelayInternal)(&mixer), 0.0);
}

TEST_F(AudioPlayableIcalls, AMixerHasItsInputsAndABadCountMakesNone)
{
    const auto create = Icall<CreateMixer>(calls::AudioMixerPlayable::CreateAudioMixerPlayableInternal);
    struct Case
    {
        int32_t inputs;
        bool normalize;
        bool made;
    };
    // The refused counts are the nearest ones outside the range: -1 lies just below the accepted
    // 0, and kMaxPlayablePortCount + 1 just above the limit. The flag varies too, so both of its
    // values are read back from a mixer that was made.
    const Case cases[] = {
        {0, false, true}, {3, true, true}, {-1, false, false}, {kMaxPlayablePortCount + 1, true, false}};
    for (const Case& c : cases)
    {
        HPlayable handle = NullPlayableHandle<Playable>();
        EXPECT_EQ(create(&m_Graph, c.inputs, c.normalize, &handle), c.made) << c.inputs;
        // For a refused count the handle is still null, so it resolves to null and the cast passes
        // that on. The continue below keeps the later checks from dereferencing it.
        auto* mixer = dynamic_cast<AudioMixerPlayable*>(handle.Resolve());
        if (!c.made)
        {
            EXPECT_EQ(mixer, nullptr) << "the out handle stays as it came";
            continue;
        }
        ASSERT_NE(mixer, nullptr);
        EXPECT_EQ(mixer->GetInputCount(), c.inputs);
        EXPECT_EQ(mixer->GetNormalizeInputVolumes(), c.normalize);
    }
}

TEST_F(AudioPlayableIcalls, AnOutputKeepsItsTargetAndSeekFlag)
{
    const auto create = Icall<CreateOutput>(calls::AudioPlayableGraphExtensions::InternalCreateAudioOutput);
    HPlayableOutput handle{};
    ASSERT_TRUE(create(&m_Graph, scripting::StringNew("music"), &handle));
    HPlayableOutput unnamed{};
    ASSERT_TRUE(create(&m_Graph, nullptr, &unnamed)) << "a null name is the empty one";
    auto* output = dynamic_cast<AudioPlayableOutput*>(handle.Resolve());
    ASSERT_NE(output, nullptr);
    // The output holds an id made from its name, not the text, so the expected text goes through
    // the same conversion before comparing.
    EXPECT_EQ(output->GetNameId(), PlayableOutputNameId("music"));
    EXPECT_EQ(dynamic_cast<AudioPlayableOutput*>(unnamed.Resolve())->GetNameId(), PlayableOutputNameId(""));

    const auto getTarget = Icall<ObjectOfOutput>(calls::AudioPlayableOutput::InternalGetTarget);
    const auto setTarget = Icall<SetObjectOfOutput>(calls::AudioPlayableOutput::InternalSetTarget);
    EXPECT_EQ(getTarget(&handle), nullptr);
    AudioSource* source = NewSource("speaker");
    setTarget(&handle, ManagedObjectForNative(source));
    EXPECT_EQ(getTarget(&handle), ManagedObjectForNative(source));
    // The target is a valid source just before this call, so the null read next shows that a wrong
    // class replaces the old target and is not merely ignored.
    setTarget(&handle, ManagedObjectForNative(NewClip("not a source")));
    EXPECT_EQ(getTarget(&handle), nullptr) << "another class clears it";
    // Sets the source again first; otherwise the target would already be null from the step before
    // and its destruction would prove nothing.
    setTarget(&handle, ManagedObjectForNative(source));
    DestroyObjectImmediately(source);
    EXPECT_EQ(getTarget(&handle), nullptr) << "a destroyed source is gone";

    const auto getSeek = Icall<BoolOfOutput>(calls::AudioPlayableOutput::InternalGetEvaluateOnSeek);
    const auto setSeek = Icall<SetBoolOfOutput>(calls::AudioPlayableOutput::InternalSetEvaluateOnSeek);
    EXPECT_FALSE(getSeek(&handle));
    setSeek(&handle, true);
    EXPECT_TRUE(getSeek(&handle));
    // Both outputs live in the same graph, and the flag is on for the first at this moment, so
    // this shows that it belongs to the output and not to the graph.
    EXPECT_FALSE(getSeek(&unnamed));
    setSeek(&handle, false);
    EXPECT_FALSE(getSeek(&handle));
}

TEST_F(AudioPlayableIcalls, NullHandlesAndDestroyedGraphsRaiseTheHandleMessages)
{
    const HPlayable null = NullPlayableHandle<Playable>();
    ScriptingExceptionPtr raised =
        CatchManaged([&] { Icall<BoolOfHandle>(calls::AudioClipPlayable::GetLoopedInternal)(&null); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
    // The one-string constructor of System.ArgumentNullException takes a parameter name, so the
    // sentence is found there and not in the message.
    EXPECT_EQ(ExceptionParamName(raised), "The Playable is null.");

    // Destroying the graph leaves this handle non-null but stale. That is a different case from
    // the null handle above, and it raises ArgumentException instead of ArgumentNullException.
    const HPlayableGraph gone = PlayableGraph::Create("gone");
    PlayableGraph::Destroy(gone);
    HPlayableOutput output{};
    raised = CatchManaged(
        [&]
        {
            Icall<CreateOutput>(calls::AudioPlayableGraphExtensions::InternalCreateAudioOutput)(
                &gone, scripting::StringNew("late"), &output);
        });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException");
    EXPECT_EQ(ExceptionMessage(raised),
              "The PlayableGraph is invalid. It has either been Disposed or was never created.");
    EXPECT_EQ(output.Resolve(), nullptr) << "nothing written";
    HPlayable clip = NullPlayableHandle<Playable>();
    raised = CatchManaged(
        [&] {
            // A null clip is accepted in a living graph, as the empty playable in an earlier test
            // shows, so the destroyed graph is the one reason for the exception. The 0 converts to
            // false for the looping flag.
            Icall<CreateClip>(calls::AudioClipPlayable::InternalCreateAudioClipPlayable)(&gone, nullptr, 0,
                                                                                         &clip);
        });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException");
}
} // namespace

namespace
{
// Checks what is audible instead of what the calls store: its tests build graphs with the C++
// creators, evaluate them and compare the silent output's list as text.
class AudioPlayableChannels : public AudioPlayableIcalls
{
protected:
    // A clip of `seconds` at 1000 Hz, the lowest rate a script-made clip has.
    AudioClip* ClipOf(const char* name, double seconds)
    {
        AudioClip* clip = NewClip(name);
        // Samples are seconds times the rate: 0.5 s gives 500 and 10 s gives 10000, on one
        // channel. The cast cuts off any fraction, so lengths should be whole milliseconds.
        clip->CreateUserSound(int32_t(seconds * 1000.0), 1, 1000, false);
        return clip;
    }
    // "clip@source" for every playable channel the silent output lists.
    static std::vector<std::string> Channels()
    {
        // Sounds that do not come from a playable are left out. The order is that of the silent
        // output's list, and a source id that no longer finds an object shows as "?".
        std::vector<std::string> out;
        for (const SilentAudioSound& sound : GetSilentAudioSounds())
            if (sound.fromPlayable)
            {
                Object* source = ObjectFromInstanceID(sound.sourceInstanceID);
                out.push_back(sound.clipName + "@" + (source != nullptr ? source->GetName() : "?"));
            }
        return out;
    }
};

// A clip playable straight under an output evaluated in steps of 0.25 s: whether its channel is listed
// after each of four evaluations.
TEST_F(AudioPlayableChannels, AClipPlayableIsListedUnderItsOutputsSourceBetweenItsDelays)
{
    // The listed flags hold one entry per evaluation, and their number sets how many evaluations a
    // case runs.
    struct Case
    {
        const char* what;
        double startDelay, pauseDelay, clipSeconds;
        bool looped, targeted;
        std::vector<bool> listed;
    };
    // A start delay of 0.5 s uses up evaluations 1 and 2, so the channel appears at the third. The
    // same value as a pause delay still lists it at the second and drops it at the third. A clip
    // of 0.5 s stands at 0.25 after the first evaluation and at its end after the second, so it is
    // listed once; behind the start delay that one time moves to the third. Steps of 0.25 are
    // exact in binary, so no rounding blurs these edges.
    const Case cases[] = {
        {"from its start", 0.0, 0.0, 10.0, false, true, {true, true, true, true}},
        {"after its start delay", 0.5, 0.0, 10.0, false, true, {false, false, true, true}},
        {"until its pause delay", 0.0, 0.5, 10.0, false, true, {true, true, false, false}},
        {"until its clip ends", 0.0, 0.0, 0.5, false, true, {true, false, false, false}},
        {"its whole clip after its start delay", 0.5, 0.0, 0.5, false, true, {false, false, true, false}},
        {"looped past its clip's end", 0.0, 0.0, 0.5, true, true, {true, true, true, true}},
        {"nowhere without a target", 0.0, 0.0, 10.0, false, false, {false, false, false, false}},
    };
    PlayableGraph& graph = *m_Graph.Resolve();
    AudioSource* speaker = NewSource("speaker");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioClipPlayable* playable = AudioClipPlayableCreate(graph, ClipOf("tune", c.clipSeconds), c.looped);
        ASSERT_NE(playable, nullptr);
        playable->SetStartDelay(c.startDelay);
        playable->SetPauseDelay(c.pauseDelay);
        AudioPlayableOutput* output = AudioPlayableOutputCreate(graph, "music");
        ASSERT_TRUE(output->SetSourcePlayable(playable));
        if (c.targeted)
            output->SetTarget(speaker);
        // From the second case on, this also shows that the clean-up of the case before left no
        // channel listed.
        EXPECT_TRUE(Channels().empty()) << "nothing before the first evaluation";
        for (size_t step = 0; step < c.listed.size(); ++step)
        {
            graph.Evaluate(0.25, 0, 0);
            // Comparing the whole list also catches a channel listed twice or under another
            // source, not just a missing one.
            EXPECT_EQ(Channels(),
                      c.listed[step] ? std::vector<std::string>{"tune@speaker"} : std::vector<std::string>{})
                << "evaluation " << step + 1;
        }
        // The cases share one graph and one speaker, so both calls are needed: a leftover output
        // would go on being evaluated and add its channel to the next case's list.
        graph.DestroyAllOutputs();
        graph.DestroyAllPlayables();
    }
}

TEST_F(AudioPlayableChannels, AMixerPassesItsWeightedInputsAndAPauseClosesTheChannel)
{
    PlayableGraph& graph = *m_Graph.Resolve();
    // The last argument turns normalizing off, so the weights 1 and 0 set below apply as they are.
    AudioMixerPlayable* mixer = AudioMixerPlayableCreate(graph, 2, false);
    AudioClipPlayable* heard = AudioClipPlayableCreate(graph, ClipOf("heard", 10.0), false);
    AudioClipPlayable* muted = AudioClipPlayableCreate(graph, ClipOf("muted", 10.0), false);
    // The two clips leave by their port 0 and enter the mixer at ports 0 and 1; the weights below
    // use these same input numbers.
    ASSERT_TRUE(graph.Connect(heard, 0, mixer, 0));
    ASSERT_TRUE(graph.Connect(muted, 0, mixer, 1));
    mixer->SetInputWeight(0, 1.0f);
    mixer->SetInputWeight(1, 0.0f);
    AudioPlayableOutput* output = AudioPlayableOutputCreate(graph, "track");
    ASSERT_TRUE(output->SetSourcePlayable(mixer));
    output->SetTarget(NewSource("deck"));
    graph.Evaluate(0.1, 0, 0);
    // The list and IsChannelPlaying answer different questions: an input at weight 0 is missing
    // from the list although its channel runs.
    EXPECT_EQ(Channels(), (std::vector<std::string>{"heard@deck"}));
    EXPECT_TRUE(heard->IsChannelPlaying());
    EXPECT_TRUE(muted->IsChannelPlaying()) << "its channel plays, at weight 0";
    heard->Pause();
    // The pause is checked after another evaluation, the step in which the output acts on the new
    // play state. The list is then empty because the input that remains has weight 0.
    graph.Evaluate(0.1, 0, 0);
    EXPECT_FALSE(heard->IsChannelPlaying());
    EXPECT_TRUE(Channels().empty());
    // Removes the outputs alone; the mixer and both clips stay in the graph, now with no output to
    // reach a source through.
    graph.DestroyAllOutputs();
    EXPECT_TRUE(Channels().empty()) << "gone with its output";
}
} // namespace
