// The audio and activation track kinds on engine-backed objects: clip-asset durations and features,
// clips made from audio clips, the audio mixer with pre-rolled items, and the activation mixer
// switching its bound object through a sequence's frames.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.AudioModule/AudioPlayables.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.Timeline/ActivationSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/AudioSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/SequencePlayer.h"
#include "Managed/RazezAraruz.Timeline/Tests/TimelineTrackFixtures.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace enginetests
{
namespace
{
using namespace RazezAraruz::Timeline;
using RazezAraruz::GameObject;
using RazezAraruz::Playables::Playable;

// The flag is never read; its initialiser makes the call before any test starts.
[[maybe_unused]] const bool g_AudioLoaded = AddTestAssembly(RazezAraruz::kAudioModuleFileName);

// What the director would answer: the owner's director and its binding for any track.
RazezAraruz::Object* g_Binding = nullptr;
// The lookups set in SetUp capture nothing, so their answers live at namespace scope, where a test
// can change them after the lookups are installed.
scripting::Object* g_Director = nullptr;

// Replaces the track's director and binding lookups with ones that answer from g_Director and
// g_Binding. A test sets these two before it builds a track's graph, as the mixer's bound object
// is settled there.
class TrackKindsTest : public TimelineEngineTest
{
protected:
    void SetUp() override
    {
        TimelineEngineTest::SetUp();
        SequenceTrack::SetDirectorLookup([](GameObject*) { return g_Director; });
        SequenceTrack::SetGenericBindingLookup([](scripting::Object*, RazezAraruz::Object*)
                                               { return g_Binding; });
        m_Owner = NewManagedGameObject("Owner");
        // Any non-null object will do as the director, since the binding lookup above ignores its
        // arguments.
        g_Director = m_Owner;
        g_Binding = nullptr;
    }
    void TearDown() override
    {
        // The lookups are static on SequenceTrack and would outlive this fixture, so they are
        // cleared before the base class tears down the engine objects they could still hand out.
        SequenceTrack::SetDirectorLookup(nullptr);
        SequenceTrack::SetGenericBindingLookup(nullptr);
        g_Binding = nullptr;
        g_Director = nullptr;
        TimelineEngineTest::TearDown();
    }
    GameObject* NewManagedGameObject(const char* name)
    {
        auto* made = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
        made->ConstructWithName(scripting::StringNew(name));
        DestroyAtTearDown(made->GetInstanceID());
        return made;
    }
    RazezAraruz::AudioClip* NewAudioClip(const char* name, int samples, int frequency)
    {
        // One channel, not streamed. The length is samples divided by frequency: 44100 / 22050
        // gives the 2 seconds that the tests expect.
        RazezAraruz::AudioClip* clip =
            RazezAraruz::AudioClip::Create(scripting::StringNew(name), samples, 1, frequency, false);
        // A failed creation is passed on as null, so that the caller can check it instead of
        // crashing here.
        if (clip != nullptr)
            DestroyAtTearDown(clip->GetInstanceID());
        return clip;
    }

    GameObject* m_Owner = nullptr;
};

TEST_F(TrackKindsTest, AudioAssetsTimeTheirClipAndNeverExtrapolate)
{
    auto* asset = Make<AudioClipAsset>("Chime");
    EXPECT_EQ(asset->get_bufferingTime(), 0.1f);
    // Without an audio clip the asset has no length of its own: it reports an infinite duration
    // and makes an invalid playable. Both change once a clip is set.
    EXPECT_EQ(asset->get_duration(), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(asset->CreatePlayable(m_Graph, m_Owner).GetHandle().IsValid());
    RazezAraruz::AudioClip* clip = NewAudioClip("Chime", 44100, 22050);
    ASSERT_NE(clip, nullptr);
    asset->set_clip(clip);
    EXPECT_DOUBLE_EQ(asset->get_duration(), 2.0);
    // Extrapolation is left out of this set on purpose. Setting loop must add the Looping bit and
    // change nothing else.
    const int base =
        int(ClipFeatures::ClipIn) | int(ClipFeatures::SpeedMultiplier) | int(ClipFeatures::Blending);
    // The features are read through a clip without a track, which shows that they come from the
    // asset alone.
    SequenceClip* probe = SequenceClip::New();
    probe->m_Asset = asset;
    EXPECT_EQ(int(probe->get_clipFeatures()), base);
    asset->set_loop(true);
    EXPECT_EQ(int(probe->get_clipFeatures()), base | int(ClipFeatures::Looping));
    EXPECT_TRUE(asset->CreatePlayable(m_Graph, m_Owner).GetHandle().IsValid());
    scripting::Array* outputs = asset->get_outputs();
    ASSERT_EQ(scripting::ArrayLength(outputs), 1u);
    EXPECT_EQ(scripting::ArrayData<RazezAraruz::Playables::PlayableBinding>(outputs)[0].m_SourceObject,
              asset);
}

TEST_F(TrackKindsTest, AudioTracksMakeClipsOfAudioClips)
{
    auto* track = Make<AudioSequenceTrack>("Audio");
    // A null audio clip gives no clip, and the track must not keep an empty one either.
    EXPECT_EQ(track->CreateClip(nullptr), nullptr);
    EXPECT_EQ(scripting::ArrayLength(track->GetClips()), 0u);
    RazezAraruz::AudioClip* audio = NewAudioClip("Chime", 44100, 22050);
    SequenceClip* clip = track->CreateClip(audio);
    ASSERT_NE(clip, nullptr);
    // CreateClip made this asset itself, not through Make, so the test has to register it for
    // destruction.
    DestroyAtTearDown(clip->m_Asset->GetInstanceID());
    EXPECT_EQ(static_cast<AudioClipAsset*>(clip->m_Asset)->m_Clip, audio);
    EXPECT_DOUBLE_EQ(clip->m_Duration, 2.0);
    EXPECT_EQ(Text(clip->m_DisplayName), "Chime");
    // Audio clips offer no extrapolation: stored times stay as they are.
    clip->m_PreExtrapolationTime = 7.0;
    // Moving the clip and then asking for the track's end gives the track its chance to recompute
    // extrapolation. The 7.0 is an arbitrary marker that any such write would replace.
    clip->set_start(1.0);
    (void)track->get_end();
    EXPECT_EQ(clip->m_PreExtrapolationTime, 7.0);
}

// Lays out three clips: first at [0, 2), one without an asset at [2.5, 3) and second at [4, 6).
// The index is then probed just inside and just outside the widened spans of the two audio clips.
TEST_F(TrackKindsTest, AudioTracksPreRollTheirClips)
{
    auto* track = Make<AudioSequenceTrack>("Audio");
    RazezAraruz::AudioClip* audio = NewAudioClip("Chime", 44100, 22050);
    SequenceClip* first = track->CreateClip(audio);
    DestroyAtTearDown(first->m_Asset->GetInstanceID());
    first->set_start(0.0);
    SequenceClip* missing = SequenceClip::New(track);
    missing->set_start(2.5);
    missing->set_duration(0.5);
    SequenceClip* second = track->CreateClip(audio);
    DestroyAtTearDown(second->m_Asset->GetInstanceID());
    second->set_start(4.0);
    static_cast<AudioClipAsset*>(second->m_Asset)->set_bufferingTime(0.5f);
    // The mixer's ports follow the clip order, so sorting by start makes ports 0, 1 and 2 match
    // the starts 0, 2.5 and 4.
    track->SortClips();

    // CreatePlayableGraph fills this index with the runtime items while it wires the mixer, so the
    // probes below must come after it.
    IntervalIndex* index = IntervalIndex::New();
    Playable mixer = track->CreatePlayableGraph(m_Graph, m_Owner, index);
    ASSERT_TRUE(mixer.IsPlayableOfType<RazezAraruz::Audio::AudioMixerPlayable>());
    ASSERT_EQ(mixer.GetHandle().GetInputCount(), 3);
    EXPECT_TRUE(mixer.GetHandle().GetInputHandle(0).IsValid());
    EXPECT_FALSE(mixer.GetHandle().GetInputHandle(1).IsValid())
        << "a clip without asset keeps its port empty";
    EXPECT_TRUE(mixer.GetHandle().GetInputHandle(2).IsValid());
    EXPECT_EQ(mixer.GetHandle().GetInputWeightFromIndex(0), 1.0f);
    EXPECT_EQ(mixer.GetHandle().GetInputWeightFromIndex(2), 1.0f);

    // Returns the clips whose items cover a time. The cast is unchecked and holds because the
    // index was filled by this audio track alone.
    auto covered = [&](double time)
    {
        auto* found = scripting::List<RuntimeItem*>::New();
        index->IntersectsWith(TickTime::NearestTick(time), 1, found);
        std::vector<SequenceClip*> clips;
        for (int i = 0; i < found->GetCount(); ++i)
            clips.push_back(static_cast<PrerollClipItem*>(found->Data()[i])->m_Clip);
        return clips;
    };
    EXPECT_EQ(covered(0.0), std::vector<SequenceClip*>{first}) << "the pre-roll never starts before 0";
    // With 0.1 s of buffering, a clip at 0 would start at -0.1 and cover -0.05 if its start were
    // not held at 0.
    EXPECT_TRUE(covered(-0.05).empty()) << "nor covers a time before 0";
    {
        auto* found = scripting::List<RuntimeItem*>::New();
        index->IntersectsWith(TickTime::NearestTick(0.0), 1, found);
        ASSERT_EQ(found->GetCount(), 1);
        auto* item = static_cast<PrerollClipItem*>(found->Data()[0]);
        EXPECT_EQ(item->get_start(), 0.0) << "a clip at 0 buffered 0.1 s ahead starts at 0";
        // The cut-off buffering isn't added to the length: the item lasts 0 + 2 seconds plus its
        // finish tail.
        EXPECT_DOUBLE_EQ(item->get_duration(),
                         first->get_start() + first->get_duration() + item->m_FinishTail);
    }
    // The clip ends at 2.0, so being covered at 2.05 but not at 2.2 puts the tail between 0.05 and
    // 0.2 seconds.
    EXPECT_EQ(covered(2.05), std::vector<SequenceClip*>{first}) << "the finish tail";
    EXPECT_TRUE(covered(2.2).empty());
    // The second clip starts at 4.0 with 0.5 s of buffering, so its item begins at 3.5: 3.6 is
    // inside and 3.4 is outside.
    EXPECT_EQ(covered(3.6), std::vector<SequenceClip*>{second}) << "buffering 0.5 s ahead";
    EXPECT_TRUE(covered(3.4).empty());
}

TEST_F(TrackKindsTest, ActivationClipsAreLabelledAndPlain)
{
    auto* track = Make<ActivationSequenceTrack>("Activation");
    EXPECT_EQ(track->get_postPlayback(), PostPlaybackAction::LeaveAsIs);
    SequenceClip* clip = track->CreateDefaultClip();
    ASSERT_NE(clip, nullptr);
    DestroyAtTearDown(clip->m_Asset->GetInstanceID());
    EXPECT_EQ(Text(clip->m_DisplayName), "Active");
    EXPECT_EQ(clip->get_clipFeatures(), ClipFeatures::None);
    Playable playable = clip->m_Asset->CreatePlayable(m_Graph, m_Owner);
    ASSERT_TRUE(playable.GetHandle().IsValid());
    EXPECT_EQ(playable.GetHandle().GetInputCount(), 0);
}

// A track without clips compiles even when muted, and its mixer hides the bound object. Once it
// has a clip, muting makes it uncompilable.
TEST_F(TrackKindsTest, AnEmptyActivationTrackSwitchesItsObjectOff)
{
    for (bool muted : {false, true})
    {
        GameObject* target = NewManagedGameObject("Target");
        g_Binding = target;
        auto* track = Make<ActivationSequenceTrack>("Empty");
        track->set_muted(muted);
        ASSERT_TRUE(track->IsCompilable()) << muted;
        Playable mixer = track->CreatePlayableGraph(m_Graph, m_Owner, IntervalIndex::New());
        ASSERT_NE(track->m_Mixer, nullptr);
        EXPECT_EQ(track->m_Mixer->get_boundObject(), target);
        // The mixer notes the object's active state while the graph is built, before the first
        // frame changes it.
        EXPECT_TRUE(track->m_Mixer->m_BoundWasActive);
        // No input is playing, so a single frame is enough to switch the object off.
        track->m_Mixer->ProcessFrame(mixer, {}, nullptr);
        EXPECT_FALSE(target->get_activeSelf()) << muted;
    }
    auto* withClips = Make<ActivationSequenceTrack>("Muted");
    AddClip(withClips, 0, 1);
    withClips->set_muted(true);
    EXPECT_FALSE(withClips->IsCompilable());
}

TEST_F(TrackKindsTest, AnActivationClipShowsItsObjectForItsSpan)
{
    GameObject* target = NewManagedGameObject("Row");
    // Starts hidden, so that the object can only become active through the mixer.
    target->SetActive(false);
    g_Binding = target;
    auto* asset = Make<SequenceAsset>("Intro");
    auto* track = asset->CreateTrack<ActivationSequenceTrack>(nullptr, scripting::StringNew("Row"));
    DestroyAtTearDown(track->GetInstanceID());
    SequenceClip* clip = track->CreateDefaultClip();
    DestroyAtTearDown(clip->m_Asset->GetInstanceID());
    clip->set_start(2.0);
    clip->set_duration(2.0);
    Playable root = asset->CreatePlayable(m_Graph, m_Owner);
    auto* player =
        static_cast<SequencePlayer*>(root.GetHandle().GetObjectOfClass(SequencePlayer::ManagedClass()));
    ASSERT_NE(player, nullptr);
    // The sequence has a single track, so the root's input 0 is that track's mixer.
    Playable mixer{root.GetHandle().GetInputHandle(0)};
    // The clip spans [2, 4), with its end excluded: 3.99 is active and 4.0 is not. The last entry
    // jumps back from 5.0 to 2.5 to show that the result depends on the time and not on playing
    // forwards.
    const struct
    {
        double time;
        bool active;
    } frames[] = {{1.9, false}, {2.0, true}, {3.99, true}, {4.0, false}, {5.0, false}, {2.5, true}};
    for (const auto& f : frames)
    {
        root.GetHandle().SetTime(f.time);
        // Evaluate brings the clips up to date for the new time and ProcessFrame then applies the
        // result to the object. In the opposite order the object would lag one frame behind.
        player->Evaluate(root, {});
        track->m_Mixer->ProcessFrame(mixer, {}, nullptr);
        EXPECT_EQ(target->get_activeSelf(), f.active) << f.time;
    }
    // The post-playback action reaches the live mixer.
    track->set_postPlayback(PostPlaybackAction::Revert);
    EXPECT_EQ(track->m_Mixer->get_postPlayback(), PostPlaybackAction::Revert);
}

TEST_F(TrackKindsTest, AnUnboundActivationMixerIsInert)
{
    GameObject* target = NewManagedGameObject("Target");
    // In the second round the binding is a proper game object, but without a director the mixer
    // must not reach it.
    for (int kind = 0; kind < 2; ++kind)
    {
        // A binding that is no game object, then an owner without a director.
        g_Binding = kind == 0 ? static_cast<RazezAraruz::Object*>(Make<ActivationClipAsset>()) : target;
        g_Director = kind == 0 ? static_cast<scripting::Object*>(m_Owner) : nullptr;
        auto* track = Make<ActivationSequenceTrack>("Unbound");
        Playable mixer = track->CreatePlayableGraph(m_Graph, m_Owner, IntervalIndex::New());
        EXPECT_EQ(track->m_Mixer->get_boundObject(), nullptr) << kind;
        // This track is empty, so a bound object would be switched off by this frame. The mixer
        // has to accept a null bound object and leave the target active.
        track->m_Mixer->ProcessFrame(mixer, {}, nullptr);
        EXPECT_TRUE(target->get_activeSelf()) << kind;
    }
}
} // namespace
} // namespace enginetests
