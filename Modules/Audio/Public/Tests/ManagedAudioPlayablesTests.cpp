// The typed audio playables over the native nodes: a clip playable takes its clip's length as its
// duration, Seek sets delays, duration and time in its order and plays, both playing queries agree,
// typed wraps refuse nodes of another kind, an output made without a target is valid, and every
// audio binding shares one output-making delegate whose outputs have no target.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.AudioModule/AudioPlayables.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioPlayables.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using enginetests::CatchManaged;
using enginetests::ExceptionClassName;
using RazezAraruz::Audio::AudioClipPlayable;
using RazezAraruz::Audio::AudioMixerPlayable;
using RazezAraruz::Audio::AudioPlayableBinding;
using RazezAraruz::Audio::AudioPlayableOutput;
using RazezAraruz::Playables::PlayableGraph;
using RazezAraruz::Playables::PlayableHandle;
using RazezAraruz::Playables::PlayState;

// Checks the managed audio playable structs against the native graph they act on. The fixture
// makes one native graph and wraps its node and version in the managed struct, so what a test
// creates through the managed side can be read back through handles or resolved to a native node.
// Each test builds its own clips, sources and playables in that graph. The audio module's assembly
// is registered by this initializer, which runs during static initialization, ahead of any test
// body.
[[maybe_unused]] const bool g_AudioModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kAudioModuleFileName);

class ManagedAudioPlayablesTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records, statics blocks and internal-call registrations made on first use stay.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Native = ::PlayableGraph::Create("typed audio");
        // The same node and version as the native handle, so both fields name one graph and must
        // be set together.
        m_Graph = PlayableGraph{m_Native.node, m_Native.version};
    }
    void TearDown() override
    {
        // Goes before the base TearDown, while the engine environment that SetUp brought up first
        // is still there.
        DestroyDirectorManager();
        EngineTest::TearDown();
    }
    // Rebuilds a native handle from the managed one's pointer and version, then resolves it. The
    // dynamic_cast answers null for a node of another class, so a non-null result also proves the
    // node's kind.
    template <class T>
    static T* Node(PlayableHandle handle)
    {
        HPlayable native{static_cast<HandleNode*>(handle.m_Pointer), handle.m_Version, 0};
        return dynamic_cast<T*>(native.Resolve());
    }
    // The clip's length in seconds is samples / frequency, and its managed wrapper is returned.
    RazezAraruz::AudioClip* NewClip(int32_t samples, int32_t frequency)
    {
        auto* clip = static_cast<AudioClip*>(NewObjectOfType(AudioClip::GetClassRuntimeType()));
        clip->CreateUserSound(samples, 1, frequency, false);
        return static_cast<RazezAraruz::AudioClip*>(ManagedObjectForNative(clip));
    }
    RazezAraruz::AudioSource* NewSource(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error(kMemString);
        Component* added = AddComponent(*gameObject, ::AudioSource::GetClassRuntimeType(), nullptr, &error);
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value; after a failure the code runs on with null.
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<RazezAraruz::AudioSource*>(ManagedObjectForNative(added));
    }

    HPlayableGraph m_Native;
    PlayableGraph m_Graph{};
};

TEST_F(ManagedAudioPlayablesTest, AClipPlayableLastsAsLongAsItsClip)
{
    // 22050 samples at 44100 Hz last 22050 / 44100 = 0.5 seconds, the duration expected below.
    AudioClipPlayable withClip = AudioClipPlayable::Create(m_Graph, NewClip(22050, 44100), true);
    // The leading :: picks the native node class; the bare name means the managed struct named in
    // the using declarations.
    ASSERT_NE(Node<::AudioClipPlayable>(withClip.GetHandle()), nullptr);
    EXPECT_DOUBLE_EQ(withClip.m_Handle.GetDuration(), 0.5);
    EXPECT_TRUE(withClip.GetLooped());
    EXPECT_NE(withClip.GetClip(), nullptr);

    // Without a clip no duration is set: the node keeps the duration every new node has.
    AudioClipPlayable empty = AudioClipPlayable::Create(m_Graph, nullptr, false);
    // No duration is set on the mixer either, so it serves as the reference for a new node's
    // duration without spelling the value out.
    AudioMixerPlayable mixer = AudioMixerPlayable::Create(m_Graph, 2, false);
    EXPECT_EQ(empty.m_Handle.GetDuration(), mixer.m_Handle.GetDuration());
    EXPECT_EQ(empty.GetClip(), nullptr);
    EXPECT_FALSE(empty.GetLooped());
    EXPECT_EQ(empty.IsPlaying(), empty.IsChannelPlaying());
    EXPECT_EQ(withClip.IsPlaying(), withClip.IsChannelPlaying());
    // The agreement checked above would also hold if both queries answered true; this pins the
    // answer for a playable just created.
    EXPECT_FALSE(withClip.IsPlaying());

    ASSERT_NE(Node<::AudioMixerPlayable>(mixer.GetHandle()), nullptr);
    EXPECT_EQ(mixer.m_Handle.GetInputCount(), 2) << "the count goes to the native create call";
}

// Seek sets the start delay, then the duration and pause delay (a duration not above 0 plays on
// without end), then the time, then plays.
TEST_F(ManagedAudioPlayablesTest, SeekSetsDelaysDurationAndTimeThenPlays)
{
    // The largest finite double, not infinity, is the duration that means no end.
    const double kEndless = 1.7976931348623157e308;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double startTime, startDelay, duration;
        double expectedDuration, expectedPauseDelay;
    };
    // With a duration above 0, the node's duration is startTime + duration and its pause delay is
    // startDelay + duration: the first case gives 2 + 3 = 5 and 0.5 + 3 = 3.5. NaN compares false
    // with everything, so it lands with 0 and -1 as not above 0.
    const Case cases[] = {
        {2.0, 0.5, 3.0, 5.0, 3.5},      {0.0, 0.0, 0.0, kEndless, 0.0}, {1.0, 0.25, -1.0, kEndless, 0.0},
        {4.0, 1.0, nan, kEndless, 0.0}, {0.0, 2.0, 0.5, 0.5, 2.5},
    };
    for (const Case& c : cases)
    {
        // A fresh playable for each case keeps delays from carrying over. Its clip lasts 1000 /
        // 1000 = 1 second, so the first case's 5.0 shows that Seek replaces the clip's duration
        // and is not capped by it.
        AudioClipPlayable playable = AudioClipPlayable::Create(m_Graph, NewClip(1000, 1000), false);
        // Paused first, so that the Playing state checked below can only come from Seek.
        playable.m_Handle.Pause();
        playable.Seek(c.startTime, c.startDelay, c.duration);
        EXPECT_EQ(playable.GetStartDelay(), c.startDelay) << c.startTime;
        EXPECT_EQ(playable.m_Handle.GetDuration(), c.expectedDuration) << c.duration;
        EXPECT_EQ(playable.GetPauseDelay(), c.expectedPauseDelay) << c.duration;
        EXPECT_EQ(playable.m_Handle.GetTime(), c.startTime);
        EXPECT_EQ(playable.m_Handle.GetPlayState(), PlayState::Playing) << c.duration;
    }
    AudioClipPlayable twoArguments = AudioClipPlayable::Create(m_Graph, nullptr, false);
    // Leaving the duration out ends like a duration not above 0, and Seek also works on a playable
    // without a clip.
    twoArguments.Seek(1.0, 0.5);
    EXPECT_EQ(twoArguments.m_Handle.GetDuration(), kEndless);
}

TEST_F(ManagedAudioPlayablesTest, TypedWrapsRefuseNodesOfAnotherKind)
{
    AudioMixerPlayable mixer = AudioMixerPlayable::Create(m_Graph, 1, true);
    AudioClipPlayable clip = AudioClipPlayable::Create(m_Graph, nullptr, false);
    // The implicit conversion gives up the type and the explicit one checks the node's kind, so
    // the exception is expected from the outer call.
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [&] { AudioClipPlayable::op_Explicit(AudioMixerPlayable::op_Implicit(mixer)); })),
              "System.InvalidCastException");
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [&] { AudioMixerPlayable::op_Explicit(AudioClipPlayable::op_Implicit(clip)); })),
              "System.InvalidCastException");
    AudioClipPlayable back = AudioClipPlayable::op_Explicit(AudioClipPlayable::op_Implicit(clip));
    EXPECT_TRUE(back.Equals(clip));
    // The null handle is exempt from the kind check: wrapping it raises nothing and gives an
    // invalid playable.
    EXPECT_FALSE(AudioClipPlayable::FromHandle(PlayableHandle::get_Null()).m_Handle.IsValid())
        << "the null handle wraps";
}

TEST_F(ManagedAudioPlayablesTest, AnOutputWithoutATargetIsValidAndKeepsWhatIsSet)
{
    AudioPlayableOutput output = AudioPlayableOutput::Create(m_Graph, scripting::StringNew("music"), nullptr);
    EXPECT_TRUE(output.m_Handle.IsValid());
    EXPECT_EQ(output.GetTarget(), nullptr);
    RazezAraruz::AudioSource* source = NewSource("speaker");
    AudioPlayableOutput targeted = AudioPlayableOutput::Create(m_Graph, scripting::StringNew("sfx"), source);
    EXPECT_EQ(targeted.GetTarget(), source);
    output.SetTarget(source);
    EXPECT_EQ(output.GetTarget(), source);
    output.SetEvaluateOnSeek(true);
    EXPECT_TRUE(output.GetEvaluateOnSeek());
    // The flag belongs to one output; setting it on the first leaves the second as it was.
    EXPECT_FALSE(targeted.GetEvaluateOnSeek());
    EXPECT_TRUE(
        AudioPlayableOutput::op_Explicit(AudioPlayableOutput::op_Implicit(output)).m_Handle.IsValid());
    // Unlike an output that merely lacks a target, the null output has no valid handle.
    EXPECT_FALSE(AudioPlayableOutput::get_Null().m_Handle.IsValid());
}

TEST_F(ManagedAudioPlayablesTest, EveryBindingSharesOneDelegateThatMakesTargetlessOutputs)
{
    auto* key = NewSource("key");
    RazezAraruz::Playables::PlayableBinding first =
        AudioPlayableBinding::Create(scripting::StringNew("track"), key);
    // Differs from the first in both name and key, so an equal delegate cannot come from equal
    // arguments.
    RazezAraruz::Playables::PlayableBinding second =
        AudioPlayableBinding::Create(scripting::StringNew("other"), nullptr);
    // Checked first, since two null delegates would also compare equal.
    ASSERT_NE(first.m_CreateOutput, nullptr);
    EXPECT_EQ(first.m_CreateOutput, second.m_CreateOutput);
    EXPECT_EQ(first.m_SourceObject, key);
    EXPECT_EQ(first.m_SourceBindingType,
              RazezAraruz::Component::SystemTypeOf(RazezAraruz::AudioSource::ManagedClass()));

    RazezAraruz::Playables::PlayableOutput made = first.CreateOutput(m_Graph);
    // This conversion passes only if the delegate made an audio output.
    AudioPlayableOutput output = AudioPlayableOutput::op_Explicit(made);
    EXPECT_TRUE(output.m_Handle.IsValid());
    // The binding's key is not used as the target, even though it is an audio source here; a
    // caller that wants one has to set it on the output.
    EXPECT_EQ(output.GetTarget(), nullptr);
}
} // namespace
