// SequenceAsset and SequencePlayer on engine-backed objects: durations in both modes, the frame-rate
// clamp, the track caches (groups and sub-tracks out of the outputs, a stored loop left out), track
// creation with its checks and unique names, clip and track deletion, and the compiled graph with its
// outputs and its per-frame evaluation.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/SequencePlayer.h"
#include "Managed/RazezAraruz.Timeline/Tests/TimelineTrackFixtures.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using namespace RazezAraruz::Timeline;
using RazezAraruz::Playables::Playable;
using timelinetests::BareTrack;
using timelinetests::PlayingTrack;
using Tracks = std::vector<SequenceTrack*>;

// The tests build a SequenceAsset, add tracks through NewTrack and clips through AddClip, and then
// look at the asset's caches or compile it into the base fixture's graph with m_Owner as the
// owner. Some write stored fields directly to imitate loaded data that no creation call would
// accept; after changing a stored list they must call Invalidate, or the caches would still answer
// from before.
class SequenceAssetTest : public TimelineEngineTest
{
protected:
    void SetUp() override
    {
        TimelineEngineTest::SetUp();
        // No constructor is called on this object. It serves only as the owner passed to
        // CreatePlayable, and SequencePlayer::Create refuses a null one.
        m_Owner = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    }
    ::PlayableGraph* Native() const { return std::bit_cast<HPlayableGraph>(m_Graph).Resolve(); }

    // Creates the track through the asset, so all of CreateTrack's checks apply, and registers it
    // for destruction at teardown. If CreateTrack raises, the exception passes through to the
    // caller's CatchManaged and nothing is registered.
    template <class T>
    T* NewTrack(SequenceAsset* asset, SequenceTrack* parent, const char* name)
    {
        // A null name stays null rather than becoming an empty string, so that the naming test can
        // try both.
        T* track = asset->CreateTrack<T>(parent, name != nullptr ? scripting::StringNew(name) : nullptr);
        if (track != nullptr)
            DestroyAtTearDown(track->GetInstanceID());
        return track;
    }
    // Copies the entries into a vector, so that an expected order can be compared in one step and
    // a later rebuild of the list does not change what was read.
    static Tracks Of(scripting::List<SequenceTrack*>* list)
    {
        return Tracks(list->Data(), list->Data() + list->GetCount());
    }
    static Tracks Children(SequenceTrack* track) { return Of(track->GetChildTracks()); }
    static Tracks Of(scripting::Array* array)
    {
        SequenceTrack** data = scripting::ArrayData<SequenceTrack*>(array);
        return Tracks(data, data + scripting::ArrayLength(array));
    }

    RazezAraruz::GameObject* m_Owner = nullptr;
};

TEST_F(SequenceAssetTest, AnEmptySequenceHasNoDurationAndAnEmptyRoot)
{
    auto* asset = Make<SequenceAsset>("Empty");
    EXPECT_EQ(asset->get_duration(), 0.0);
    EXPECT_EQ(asset->get_rootTrackCount(), 0);
    EXPECT_EQ(asset->get_outputTrackCount(), 0);
    // An asset without tracks still compiles to a valid root that carries a SequencePlayer; it
    // just has no inputs.
    Playable root = asset->CreatePlayable(m_Graph, m_Owner);
    ASSERT_TRUE(root.GetHandle().IsValid());
    EXPECT_EQ(root.GetHandle().GetInputCount(), 0);
    EXPECT_NE(root.GetHandle().GetObjectOfClass(SequencePlayer::ManagedClass()), nullptr);
}

TEST_F(SequenceAssetTest, DurationsInBothModes)
{
    auto* asset = Make<SequenceAsset>("Durations");
    auto* track = NewTrack<PlayingTrack>(asset, nullptr, "One second");
    AddClip(track, 0.25, 0.75);
    // The clip ends at 0.25 + 0.75 = 1.0 s, and the duration stops one tick short of that. The
    // next check gives the same result as a plain number, without relying on TickTime.
    EXPECT_EQ(asset->get_duration(), TickTime(1.0).OneTickBefore().ToSeconds());
    EXPECT_NEAR(asset->get_duration(), 1.0 - 1e-12, 1e-15);

    // A muted track does not extend the duration.
    auto* muted = NewTrack<PlayingTrack>(asset, nullptr, "Muted");
    // Unmuted, this clip would stretch the sequence to about 30 s.
    AddClip(muted, 0, 30);
    muted->set_muted(true);
    EXPECT_NEAR(asset->get_duration(), 1.0 - 1e-12, 1e-15);

    asset->set_durationMode(SequenceDurationMode::Fixed);
    // Writing the field skips the setter. The two getters then differ: get_duration gives the
    // stored 2.0, while get_fixedDuration gives one tick less.
    asset->m_FixedDuration = 2.0;
    EXPECT_EQ(asset->get_duration(), 2.0);
    EXPECT_NEAR(asset->get_fixedDuration(), 2.0 - 1e-12, 1e-15);
    EXPECT_LT(asset->get_fixedDuration(), 2.0);
    // A negative duration is stored as 0, and for 0 the getter takes no tick off, so the result
    // never falls below zero.
    asset->set_fixedDuration(-5.0);
    EXPECT_EQ(asset->m_FixedDuration, 0.0);
    EXPECT_EQ(asset->get_fixedDuration(), 0.0);
    asset->set_fixedDuration(1e300);
    EXPECT_EQ(asset->m_FixedDuration, 0.0) << "a time past the tick range is refused";
}

TEST_F(SequenceAssetTest, FrameRatesAreClamped)
{
    auto* asset = Make<SequenceAsset>("Rates");
    SequenceFrameConfig* config = asset->get_frameConfig();
    EXPECT_EQ(config->get_frameRate(), 60.0f);
    const struct
    {
        // Rates are held between 1e-6 and 1000, and zero and negative rates go to the lower bound.
        // NaN compares false with both bounds, so it needs its own case and becomes 60. The row
        // before it stores 24, so that 60 cannot be left over from the start.
        float set, stored;
    } cases[] = {{5000.0f, 1000.0f}, {0.0f, 1e-6f}, {-3.0f, 1e-6f}, {24.0f, 24.0f}, {NAN, 60.0f}};
    for (const auto& c : cases)
    {
        config->set_frameRate(c.set);
        EXPECT_EQ(config->get_frameRate(), c.stored) << c.set;
    }
    // Written past the setter, the way loaded data would arrive, the rate stays out of range until
    // OnValidate clamps it.
    config->m_FrameRate = 1e9f;
    asset->OnValidate();
    EXPECT_EQ(config->get_frameRate(), 1000.0f);
}

TEST_F(SequenceAssetTest, GroupsAndSubTracksStayOutOfTheOutputs)
{
    auto* asset = Make<SequenceAsset>("Caches");
    auto* animation = NewTrack<PlayingTrack>(asset, nullptr, "Animation");
    auto* group = NewTrack<GroupSequenceTrack>(asset, nullptr, "Group");
    auto* sub = NewTrack<PlayingTrack>(asset, animation, "Sub");
    auto* inGroup = NewTrack<BareTrack>(asset, group, "In group");
    auto* deeper = NewTrack<BareTrack>(asset, group, "Second in group");
    // Only the tracks directly under the asset are roots. The list of all tracks puts the roots
    // first, then their children in the order of their parents.
    EXPECT_EQ(Of(asset->GetRootTracks()), (Tracks{animation, group}));
    EXPECT_EQ(Of(asset->get_allTracks()), (Tracks{animation, group, sub, inGroup, deeper}));
    // The group makes no output but its two children do, while Sub is left out because it sits
    // under a track of its own kind.
    EXPECT_EQ(Of(asset->GetOutputTracks()), (Tracks{animation, inGroup, deeper}));
    // Output indices skip the group: it is the second root, yet index 1 is the first track inside
    // it. With three outputs, 3 is the first index out of range.
    EXPECT_EQ(asset->GetOutputTrack(1), inGroup);
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { asset->GetOutputTrack(3); })),
              "System.IndexOutOfRangeException");
    EXPECT_EQ(sub->get_sequenceAsset(), asset);
    // Each output track gives its one binding, in order.
    scripting::Array* outputs = asset->get_outputs();
    ASSERT_EQ(scripting::ArrayLength(outputs), 3u);
    EXPECT_EQ(scripting::ArrayData<RazezAraruz::Playables::PlayableBinding>(outputs)[2].m_SourceObject,
              deeper);
    // Entries that are no tracks stay in the stored list only.
    asset->m_Tracks->Add(Make<timelinetests::PlayingAsset>());
    // The entry went straight into the stored list, so the caches have to be dropped by hand
    // before the count is read. The list now holds three entries, and two of them are tracks.
    asset->Invalidate();
    EXPECT_EQ(asset->get_rootTrackCount(), 2);
}

TEST_F(SequenceAssetTest, AStoredLoopIsLeftOutOfTheCaches)
{
    auto* asset = Make<SequenceAsset>("Looped");
    auto* group = NewTrack<GroupSequenceTrack>(asset, nullptr, "Group");
    auto* inner = NewTrack<GroupSequenceTrack>(asset, group, "Inner");
    auto* leaf = NewTrack<BareTrack>(asset, inner, "Leaf");
    // Stored data naming the group as a child of its own child.
    inner->m_Children->Add(group);
    // The track and the asset each keep a cache of their own, and both have to be dropped for the
    // stored loop to be seen.
    inner->Invalidate();
    asset->Invalidate();
    // The capture has to exist before the first rebuild, because that is when the error is logged.
    LogCapture capture;
    // The walk goes from Group to Inner, meets Group again and skips it, then goes on to Leaf.
    // Each track is listed once, and the loop does not cost Inner its other child.
    EXPECT_EQ(Of(asset->get_allTracks()), (Tracks{group, inner, leaf}));
    EXPECT_EQ(capture.Count("Looped"), 1u);
    EXPECT_EQ(Of(asset->GetOutputTracks()), (Tracks{leaf}));
    (void)asset->get_duration();
    EXPECT_EQ(capture.Count("Looped"), 1u) << "one error per rebuild";
    // The leaf needs a clip to be compiled; the single input below is this track.
    AddClip(leaf, 0, 1);
    Playable root = asset->CreatePlayable(m_Graph, m_Owner);
    EXPECT_EQ(root.GetHandle().GetInputCount(), 1);
    // Deleting walks the children the same bounded way.
    EXPECT_TRUE(asset->DeleteTrack(group));
    EXPECT_EQ(asset->get_rootTrackCount(), 0);
}

TEST_F(SequenceAssetTest, ATrackThatIsItsOwnAncestorIsNotCompiled)
{
    auto* asset = Make<SequenceAsset>("Parents");
    auto* kept = NewTrack<BareTrack>(asset, nullptr, "Kept");
    auto* looped = NewTrack<BareTrack>(asset, nullptr, "Looped");
    auto* other = Make<PlayingTrack>("Other"); // another kind: the looped track is no sub-track
    // Both tracks get a clip, so a missing clip cannot be why the looped one is left out.
    AddClip(kept, 0, 1);
    AddClip(looped, 0, 1);
    // Stored parents leading back: looped -> other -> looped.
    looped->m_Parent = other;
    // The loop exists only in the parent fields. The asset still lists Looped as a root, so
    // compiling does reach it and has to notice the loop while walking up.
    other->m_Parent = looped;
    LogCapture capture;
    Playable root = asset->CreatePlayable(m_Graph, m_Owner);
    ASSERT_TRUE(root.GetHandle().IsValid());
    EXPECT_EQ(root.GetHandle().GetInputCount(), 1) << "only the kept track";
    // The count is a lower bound, because more than one step of compiling may walk up the parents
    // and log the error.
    EXPECT_GE(capture.Count("'Looped' is its own ancestor"), 1u);
    // The looped track gets no output either, so no output is left pointing at a port that does
    // not exist.
    EXPECT_EQ(Native()->GetOutputCount(), 1u);
}

TEST_F(SequenceAssetTest, CreatingTracksChecksFirstAndNamesUniquely)
{
    auto* asset = Make<SequenceAsset>("Names");
    auto* other = Make<SequenceAsset>("Other");
    // This track lives in another asset, so it cannot serve as a parent in this one.
    auto* foreign = NewTrack<PlayingTrack>(other, nullptr, "Foreign");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { NewTrack<BareTrack>(asset, foreign, "X"); })),
              "System.InvalidOperationException");
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [&] {
                      // The overload taking a type can be handed any class, so it has to refuse
                      // one that is not a track.
                      asset->CreateTrack(scripting::ClassGetSystemType(SequenceAsset::ManagedClass()),
                                         nullptr, nullptr);
                  })),
              "System.InvalidOperationException");
    auto* root = NewTrack<PlayingTrack>(asset, nullptr, "Root");
    auto* sub = NewTrack<PlayingTrack>(asset, root, "Sub");
    // Sub-tracks go one level deep: Root may have Sub, but Sub may have none.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { NewTrack<PlayingTrack>(asset, sub, "Too deep"); })),
              "System.InvalidOperationException");
    // A sub-track must be of its parent's kind; a BareTrack cannot go under a PlayingTrack.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { NewTrack<BareTrack>(asset, root, "Wrong kind"); })),
              "System.InvalidOperationException");
    // Four calls have been refused by now. Since the checks come before anything is stored, the
    // asset still has only Root, and Root only Sub.
    EXPECT_EQ(asset->get_rootTrackCount(), 1) << "no partial track";
    EXPECT_EQ(Children(root).size(), 1u);

    // A null or an empty name falls back to the class name, and the second such track gets a
    // number.
    auto* first = NewTrack<BareTrack>(asset, nullptr, nullptr);
    auto* second = NewTrack<BareTrack>(asset, nullptr, "");
    // The number already on the requested name is replaced, not added to: with (1) taken the
    // result is "BareTrack (2)", not "BareTrack (1) (1)".
    auto* third = NewTrack<BareTrack>(asset, nullptr, "BareTrack (1)");
    EXPECT_EQ(Name(first), "BareTrack");
    EXPECT_EQ(Name(second), "BareTrack (1)");
    EXPECT_EQ(Name(third), "BareTrack (2)");
    // The parent of a root track is the asset itself, not null.
    EXPECT_EQ(first->m_Parent, asset);
    EXPECT_EQ(static_cast<int>(first->get_hideFlags()), 1);
    EXPECT_EQ(Name(NewTrack<PlayingTrack>(asset, root, "Sub")), "Sub (1)") << "siblings under the parent";
    EXPECT_NE(asset->NextId(), asset->NextId());
}

TEST_F(SequenceAssetTest, DeletingClipsAndTracks)
{
    auto* asset = Make<SequenceAsset>("Deleting");
    auto* other = Make<SequenceAsset>("Other");
    auto* track = NewTrack<PlayingTrack>(asset, nullptr, "Track");
    auto* sub = NewTrack<PlayingTrack>(asset, track, "Sub");
    SequenceClip* a = AddClip(track, 0, 2);
    SequenceClip* b = AddClip(track, 3, 1);
    SequenceClip* foreign = AddClip(NewTrack<PlayingTrack>(other, nullptr, "Foreign"), 0, 1);
    {
        // The capture covers only this call, so the one message counted comes from refusing the
        // other asset's clip.
        LogCapture capture;
        EXPECT_FALSE(asset->DeleteClip(foreign));
        EXPECT_EQ(capture.Count("Deleting"), 1u);
    }
    EXPECT_FALSE(asset->DeleteClip(nullptr));
    (void)track->get_end();
    // Asking for the end above made the track work out its gaps. The first clip ends at 2 and this
    // one starts at 3, which leaves 1 s before it.
    EXPECT_DOUBLE_EQ(b->m_PreExtrapolationTime, 1.0);
    auto* clipAsset = static_cast<RazezAraruz::Object*>(a->m_Asset);
    EXPECT_TRUE(asset->DeleteClip(a));
    EXPECT_EQ(scripting::ArrayLength(track->GetClips()), 1u);
    // With the first clip gone, the gap reaches from 0 to 3, and no new call to get_end was
    // needed.
    EXPECT_DOUBLE_EQ(b->m_PreExtrapolationTime, 3.0) << "the gaps are computed again";
    (void)clipAsset;

    // The wrong asset refuses and changes nothing, so the right one can still delete the track
    // next.
    EXPECT_FALSE(other->DeleteTrack(track));
    EXPECT_TRUE(asset->DeleteTrack(track));
    EXPECT_EQ(asset->get_rootTrackCount(), 0);
    // Deleting a track takes its sub-tracks along: Sub loses its parent and no longer appears
    // among all the tracks.
    EXPECT_EQ(sub->m_Parent, nullptr);
    EXPECT_EQ(asset->get_allTracks()->GetCount(), 0);
}

TEST_F(SequenceAssetTest, CompilingConnectsTracksAndMakesOutputs)
{
    auto* asset = Make<SequenceAsset>("Graph");
    auto* animation = NewTrack<PlayingTrack>(asset, nullptr, "Animation");
    auto* sub = NewTrack<PlayingTrack>(asset, animation, "Sub");
    auto* group = NewTrack<GroupSequenceTrack>(asset, nullptr, "Group");
    auto* inGroup = NewTrack<BareTrack>(asset, group, "In group");
    auto* empty = NewTrack<BareTrack>(asset, nullptr, "Empty");
    // Three tracks get clips and Empty gets none, so it accounts for neither an input of the root
    // nor an output of the graph below.
    AddClip(animation, 0, 1);
    AddClip(sub, 0.5, 1);
    AddClip(inGroup, 1, 2);
    (void)empty;

    Playable root = asset->CreatePlayable(m_Graph, m_Owner);
    ASSERT_TRUE(root.GetHandle().IsValid());
    // The animation track and the track inside the group feed the root; the sub-track feeds its parent.
    ASSERT_EQ(root.GetHandle().GetInputCount(), 2);
    // The root mixes nothing itself: each track is connected at full weight, and fading is left to
    // the track's own mixer.
    for (int port = 0; port < 2; ++port)
        EXPECT_EQ(root.GetHandle().GetInputWeightFromIndex(port), 1.0f);
    // A sub-track is no output track: compiling it is its parent kind's business.
    EXPECT_EQ(root.GetHandle().GetInputHandle(0).GetInputCount(), 1);
    EXPECT_EQ(root.GetHandle().GetInputHandle(1).GetInputCount(), 1);
    // One output per output track, at the track's port of the root.
    EXPECT_EQ(Native()->GetOutputCount(), 2u);

    // Nested in a graph that already holds playables: no outputs of its own.
    auto nestedGraph = RazezAraruz::Playables::PlayableGraph::Create();
    // This one playable is what makes the graph count as already in use when the sequence is
    // compiled into it.
    Playable::Create(nestedGraph, 0);
    Playable nested = asset->CreatePlayable(nestedGraph, m_Owner);
    EXPECT_TRUE(nested.GetHandle().IsValid());
    EXPECT_EQ(std::bit_cast<HPlayableGraph>(nestedGraph).Resolve()->GetOutputCount(), 0u);
    // The test made this second graph itself, so it also destroys it.
    nestedGraph.Destroy();

    // Each of these two calls has one null argument and is otherwise valid, so the exception can
    // be traced to that argument.
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [&] { SequencePlayer::Create(m_Graph, asset->get_allTracks(), nullptr, false, false); })),
              "System.ArgumentNullException");
    EXPECT_EQ(ExceptionClassName(
                  CatchManaged([&] { SequencePlayer::Create(m_Graph, nullptr, m_Owner, false, false); })),
              "System.ArgumentNullException");
}

TEST_F(SequenceAssetTest, TheReservedRootNameCompilesNothing)
{
    auto* asset = Make<SequenceAsset>("Broken");
    // The track is created under an ordinary name and renamed afterwards, so CreateTrack's naming
    // has no say in the result.
    auto* track = NewTrack<ScriptSequenceTrack>(asset, nullptr, "Script");
    // With a clip on it the track would normally be compiled, so the missing input is due to the
    // name.
    AddClip(track, 0, 1);
    // The reserved name stands for the root: nothing is compiled for it.
    track->set_name(scripting::StringNew(SequencePlayer::kRootTrackName));
    Playable root = asset->CreatePlayable(m_Graph, m_Owner);
    EXPECT_EQ(root.GetHandle().GetInputCount(), 0);
}

TEST_F(SequenceAssetTest, EachFrameEvaluatesTheCoveringClips)
{
    auto* asset = Make<SequenceAsset>("Frames");
    auto* track = NewTrack<PlayingTrack>(asset, nullptr, "Track");
    SequenceClip* early = AddClip(track, 0, 1);
    SequenceClip* late = AddClip(track, 2, 2);
    // The clip-in is added to the local time: at 2.5 s that is 2.5 - 2 + 0.25 = 0.75, and at 3.0 s
    // it is 1.25.
    late->m_ClipIn = 0.25;
    Playable root = asset->CreatePlayable(m_Graph, m_Owner);
    auto* player =
        static_cast<SequencePlayer*>(root.GetHandle().GetObjectOfClass(SequencePlayer::ManagedClass()));
    ASSERT_NE(player, nullptr);
    // Input 0 of the root is the track's mixer; its port 0 plays the early clip and port 1 the
    // late one.
    RazezAraruz::Playables::PlayableHandle mixer = root.GetHandle().GetInputHandle(0);
    // Sorted before compiling, so the ports follow the starts.
    const struct
    {
        // A lateLocal of -1 means that the late clip is off and its time is not checked. The frame
        // at 5.0 s lies past both clips, and the last one jumps back to 0.25 s, where the early
        // clip must come on again.
        double time;
        float earlyWeight, lateWeight;
        double lateLocal;
    } frames[] = {{0.5, 1, 0, -1}, {2.5, 0, 1, 0.75}, {3.0, 0, 1, 1.25}, {5.0, 0, 0, -1}, {0.25, 1, 0, -1}};
    for (const auto& f : frames)
    {
        root.GetHandle().SetTime(f.time);
        // Evaluate is called directly rather than by the graph, so it takes the time just set on
        // the root, and an exception reaches the test.
        player->Evaluate(root, {});
        EXPECT_EQ(mixer.GetInputWeightFromIndex(0), f.earlyWeight) << f.time;
        EXPECT_EQ(mixer.GetInputWeightFromIndex(1), f.lateWeight) << f.time;
        if (f.lateLocal >= 0)
        {
            EXPECT_DOUBLE_EQ(mixer.GetInputHandle(1).GetTime(), f.lateLocal) << f.time;
        }
    }
    (void)early;
    // A time past the tick range raises in the frame (the graph logs a callback's exception).
    root.GetHandle().SetTime(1e10);
    // 1e10 s would be 1e22 ticks, far more than 64 bits hold.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { player->Evaluate(root, {}); })),
              "System.ArgumentOutOfRangeException");
}
} // namespace
} // namespace enginetests
