// Control clips over real directors: an outer director plays a sequence whose control clip drives an
// inner director (the two-director fixture), and the clip asset gathers the directors of its source
// (their length and loop support, the sequence directors it controls). Also the tracks' director
// lookups filled by the director module by default.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"
#include "Managed/RazezAraruz.Timeline/ControlSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/Tests/TimelineTrackFixtures.h"
#include "Modules/Director/PlayableDirector.h"
#include "Modules/Director/Tests/DirectorFrameSteps.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using namespace RazezAraruz::Timeline;
namespace mp = RazezAraruz::Playables;
using mp::Playable;

// Directors get their managed wrappers from the module's image.
[[maybe_unused]] const bool g_DirectorModuleLoaded = AddTestAssembly(RazezAraruz::kDirectorModuleFileName);

class ControlDirectorTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // A clip's mix curves are engine curves (Default and DynamicArray memory) made when a graph
        // first asks for them and released by their managed wrappers' finalisers once the conservative
        // collector finds the wrappers unreachable; a stale word can delay that past the test's end, so
        // these two labels are not compared per test.
        ExemptMemoryLabelFromThisTest(kMemDefault);
        ExemptMemoryLabelFromThisTest(kMemDynamicArray);
    }
    void TearDown() override
    {
        // Directors go before the director manager, whose pools their graph handles point into.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = InstanceIDMapFind(*it))
                DestroyObjectImmediately(object, true);
        m_Objects.clear();
        DestroyDirectorManager();
        ScriptedEngineTest::TearDown();
    }

    GameObject* NewObject(const char* name)
    {
        GameObject* made = ScriptedEngineTest::NewGameObject(name);
        if (made != nullptr)
            m_Objects.push_back(made->GetInstanceID());
        return made;
    }
    // A new game object under the parent (one director a game object).
    GameObject* ChildOf(GameObject* parent, const char* name)
    {
        GameObject* child = NewObject(name);
        Managed(child)->get_transform()->SetParent(Managed(parent)->get_transform());
        return child;
    }
    static RazezAraruz::GameObject* Managed(GameObject* native)
    {
        return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
    }
    static mp::PlayableDirector* Managed(PlayableDirector* native)
    {
        return static_cast<mp::PlayableDirector*>(ManagedObjectForNative(native));
    }
    template <class T>
    T* Make(const char* name)
    {
        auto* made = static_cast<T*>(
            RazezAraruz::ScriptableObject::CreateInstance(scripting::ClassGetSystemType(T::ManagedClass())));
        EXPECT_NE(made, nullptr);
        if (made == nullptr)
            return nullptr;
        m_Objects.push_back(made->GetInstanceID());
        made->set_name(scripting::StringNew(name));
        return made;
    }
    // A sequence of a fixed length (no tracks).
    SequenceAsset* FixedSequence(const char* name, double length)
    {
        auto* sequence = Make<SequenceAsset>(name);
        sequence->set_durationMode(SequenceDurationMode::Fixed);
        sequence->m_FixedDuration = length;
        return sequence;
    }
    timelinetests::PlayingAsset* Plain(const char* name, double length)
    {
        auto* asset = Make<timelinetests::PlayingAsset>(name);
        asset->m_Length = length;
        return asset;
    }
    // A director on the game object over the asset, enabled, paused at load.
    PlayableDirector* AddDirector(GameObject& gameObject, RazezAraruz::Object* asset,
                                  DirectorWrapMode wrap = DirectorWrapMode::kHold)
    {
        core::string error(kMemString);
        auto* director = static_cast<PlayableDirector*>(
            AddComponent(gameObject, PlayableDirector::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(director, nullptr) << error.c_str();
        if (director == nullptr)
            return nullptr;
        director->SetEnabled(false);
        director->SetPlayableAsset(NativePtrFromManagedObject(asset));
        director->SetWrapMode(wrap);
        director->SetInitialState(DirectorPlayState::kPaused);
        director->AwakeFromLoad(kAwakeFromCode);
        director->SetEnabled(true);
        return director;
    }
    ControlClipAsset* ClipOver(RazezAraruz::GameObject* source)
    {
        auto* asset = Make<ControlClipAsset>("Control");
        timelinetests::SetControlSource(asset, source);
        return asset;
    }
    // The behaviours of the class among the inputs of a control clip's playable, in input order.
    template <class T>
    static std::vector<T*> InputsOf(Playable root)
    {
        std::vector<T*> found;
        for (std::int32_t i = 0; i < root.GetHandle().GetInputCount(); ++i)
            if (auto* behaviour = static_cast<T*>(scripting::ObjectIsInstance(
                    root.GetHandle().GetInputHandle(i).GetScriptInstance(), T::ManagedClass())))
                found.push_back(behaviour);
        return found;
    }
    // A frame of the behaviour managers with the director manager's stages, in the player loop's order.
    void Frame(double seconds)
    {
        RunDirectorFrame(clock, seconds);
    }
    void Frames(int count, double seconds)
    {
        for (int i = 0; i < count; ++i)
            Frame(seconds);
    }

    std::vector<int32_t> m_Objects;
};

// The two-director fixture: "Outer" plays a sequence with a control track whose one clip, at
// [kClipStart, kClipStart + kClipLength), drives the director of "Inner" (a sequence of kInnerLength).
class TwoDirectorTest : public ControlDirectorTest
{
protected:
    static constexpr double kClipStart = 1.0;
    static constexpr double kClipLength = 3.0;
    static constexpr double kInnerLength = 2.0;

    void SetUp() override
    {
        ControlDirectorTest::SetUp();
        if (HasFatalFailure())
            return;
        m_InnerObject = NewObject("Inner");
        m_Inner = AddDirector(*m_InnerObject, FixedSequence("Inner sequence", kInnerLength));
        auto* outerSequence = Make<SequenceAsset>("Outer sequence");
        auto* track =
            outerSequence->CreateTrack<ControlSequenceTrack>(nullptr, scripting::StringNew("Control"));
        ASSERT_NE(track, nullptr);
        m_Objects.push_back(track->GetInstanceID());
        m_Clip = track->CreateClip<ControlClipAsset>();
        ASSERT_NE(m_Clip, nullptr);
        m_Objects.push_back(static_cast<RazezAraruz::Object*>(m_Clip->m_Asset)->GetInstanceID());
        timelinetests::SetControlSource(static_cast<ControlClipAsset*>(m_Clip->m_Asset),
                                        Managed(m_InnerObject));
        m_Clip->set_start(kClipStart);
        m_Clip->set_duration(kClipLength);
        m_Outer = AddDirector(*NewObject("Outer"), outerSequence);
        ASSERT_NE(m_Inner, nullptr);
        ASSERT_NE(m_Outer, nullptr);
    }
    bool InnerPlaying() const { return m_Inner->GetGraph() != nullptr && m_Inner->GetGraph()->IsPlaying(); }

    GameObject* m_InnerObject = nullptr;
    PlayableDirector* m_Inner = nullptr;
    PlayableDirector* m_Outer = nullptr;
    SequenceClip* m_Clip = nullptr;
};

TEST_F(TwoDirectorTest, TheInnerDirectorPlaysWithTheOuterTimeWhileTheClipIsActive)
{
    m_Outer->Play();
    ASSERT_NE(m_Outer->GetGraph(), nullptr);
    Frames(5, 0.1); // outer time 0.5: before the clip
    EXPECT_EQ(m_Inner->GetGraph(), nullptr) << "nothing drives the inner director before its clip";
    Frames(10, 0.1); // the graph starts in the frame of its play: outer time 1.4
    ASSERT_GT(m_Outer->GetTime(), kClipStart + 0.2);
    ASSERT_TRUE(InnerPlaying());
    EXPECT_EQ(m_Inner->GetPlayState(), DirectorPlayState::kPlaying);
    // The inner director follows the clip's local time (its own steps keep pace with the outer ones).
    EXPECT_NEAR(m_Inner->GetTime(), m_Outer->GetTime() - kClipStart, 1e-5);
    Frames(5, 0.1);
    EXPECT_NEAR(m_Inner->GetTime(), m_Outer->GetTime() - kClipStart, 1e-5);
    EXPECT_GT(m_Inner->GetTime(), 0.5);
}

TEST_F(TwoDirectorTest, PausingAndSeekingTheOuterDirectorPausesAndSeeksTheInnerOne)
{
    m_Outer->Play();
    Frames(15, 0.1); // outer 1.5, the inner director playing
    ASSERT_TRUE(InnerPlaying());
    m_Outer->Pause();
    // A seek on the paused outer director, then an explicit evaluation: the inner director is paused
    // in the prepare step and takes the clip's local time in the process step.
    m_Outer->SetTime(2.75);
    m_Outer->Evaluate();
    EXPECT_FALSE(InnerPlaying());
    EXPECT_EQ(m_Inner->GetPlayState(), DirectorPlayState::kPaused);
    EXPECT_NEAR(m_Inner->GetTime(), 2.75 - kClipStart, 1e-9);
    // Frames of a paused outer graph leave the inner director where it is.
    Frames(3, 0.1);
    EXPECT_NEAR(m_Inner->GetTime(), 2.75 - kClipStart, 1e-9);
    EXPECT_FALSE(InnerPlaying());
    // Playing again resumes both; a seek while playing is a jump the inner director follows.
    m_Outer->Play();
    Frame(0.1);
    EXPECT_TRUE(InnerPlaying());
    m_Outer->SetTime(1.25);
    Frame(0.1);
    EXPECT_NEAR(m_Inner->GetTime(), 1.25 - kClipStart, 1e-5);
}

TEST_F(TwoDirectorTest, TheInnerTimeFollowsItsWrapModePastItsLength)
{
    // Clip local time 2.5 against an inner sequence of 2 s.
    struct Case
    {
        DirectorWrapMode wrap;
        double expected;
    };
    for (const Case& c : {Case{DirectorWrapMode::kHold, kInnerLength}, Case{DirectorWrapMode::kLoop, 0.5},
                          Case{DirectorWrapMode::kNone, 2.5}})
    {
        SCOPED_TRACE(static_cast<int>(c.wrap));
        m_Inner->Stop();
        m_Inner->SetWrapMode(c.wrap);
        m_Outer->Pause();
        m_Outer->SetTime(kClipStart + 2.5);
        m_Outer->Evaluate();
        EXPECT_NEAR(m_Inner->GetTime(), c.expected, 1e-9);
    }
}

TEST_F(ControlDirectorTest, DirectorsDrivingEachOtherAreNotEvaluatedRecursivelyAndWarnOnce)
{
    // "A" plays a sequence whose control clip drives "B", and B's sequence drives A again.
    GameObject* aNative = NewObject("A");
    GameObject* bNative = NewObject("B");
    const auto sequenceDriving = [&](GameObject* target)
    {
        auto* sequence = Make<SequenceAsset>("Driving");
        auto* track = sequence->CreateTrack<ControlSequenceTrack>(nullptr, scripting::StringNew("Control"));
        m_Objects.push_back(track->GetInstanceID());
        SequenceClip* clip = track->CreateClip<ControlClipAsset>();
        m_Objects.push_back(static_cast<RazezAraruz::Object*>(clip->m_Asset)->GetInstanceID());
        timelinetests::SetControlSource(static_cast<ControlClipAsset*>(clip->m_Asset), Managed(target));
        clip->set_start(0.0);
        clip->set_duration(10.0);
        return sequence;
    };
    PlayableDirector* a = AddDirector(*aNative, sequenceDriving(bNative));
    PlayableDirector* b = AddDirector(*bNative, sequenceDriving(aNative));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    LogCapture capture;
    for (double time : {1.0, 2.5})
    {
        a->SetTime(time);
        a->Evaluate();
        EXPECT_NEAR(b->GetTime(), time, 1e-9) << "B follows A's clip";
    }
    EXPECT_EQ(capture.Count("directors driving each other"), 1u);
    EXPECT_EQ(capture.Count("evaluated recursively"), 0u) << "the graph is not asked to evaluate itself";
    // Played, the two follow each other's frames without end as well.
    a->Play();
    Frames(3, 0.1);
    EXPECT_NE(b->GetGraph(), nullptr);
}

TEST_F(ControlDirectorTest, TheSyncBehaviourDrivesAShortLoopWithTheMinimumPeriodAndHoldsNegativeTimes)
{
    GameObject* object = NewObject("Nested");
    PlayableDirector* native = AddDirector(*object, Plain("Short", 0.05), DirectorWrapMode::kLoop);
    ASSERT_NE(native, nullptr);
    mp::PlayableGraph graph = mp::PlayableGraph::Create();
    auto playable = DirectorSyncBehaviour::Create(graph, Managed(native));
    DirectorSyncBehaviour* sync = playable.GetBehaviour();
    ASSERT_NE(sync, nullptr);
    struct Case
    {
        DirectorWrapMode wrap;
        double time;
        double expected;
    };
    for (const Case& c :
         {Case{DirectorWrapMode::kLoop, 0.25, 0.05}, Case{DirectorWrapMode::kLoop, -0.3, 0.0},
          Case{DirectorWrapMode::kHold, 0.25, 0.1}, Case{DirectorWrapMode::kHold, -0.3, 0.0},
          Case{DirectorWrapMode::kNone, 0.25, 0.25}, Case{DirectorWrapMode::kNone, -0.3, -0.3}})
    {
        SCOPED_TRACE(static_cast<int>(c.wrap));
        SCOPED_TRACE(c.time);
        native->SetWrapMode(c.wrap);
        sync->SyncDirectorTime(c.time);
        EXPECT_NEAR(native->GetTime(), c.expected, 1e-12);
    }
    // A null director gives the null playable.
    EXPECT_FALSE(DirectorSyncBehaviour::Create(graph, nullptr).GetHandle().IsValid());
    graph.Destroy();
}

TEST_F(ControlDirectorTest, ThePrepareStepSetsTheNestedRootsSpeedAndPausesUnderAStoppedGraph)
{
    GameObject* object = NewObject("Nested");
    PlayableDirector* native = AddDirector(*object, Plain("Long", 5.0));
    ASSERT_NE(native, nullptr);
    native->Play();
    ASSERT_NE(native->GetRoot(), nullptr);
    mp::PlayableGraph graph = mp::PlayableGraph::Create(); // never played
    auto playable = DirectorSyncBehaviour::Create(graph, Managed(native));
    DirectorSyncBehaviour* sync = playable.GetBehaviour();
    ASSERT_NE(sync, nullptr);
    mp::FrameData frame{};
    frame.m_EffectiveSpeed = 2.5f;
    frame.m_Flags = mp::FrameData::kEvaluate;
    sync->PrepareFrame(Playable{playable.GetHandle()}, frame);
    EXPECT_TRUE(sync->m_SyncTime) << "an explicit evaluation resyncs";
    EXPECT_DOUBLE_EQ(native->GetRoot()->GetSpeed(), 2.5);
    EXPECT_EQ(native->GetPlayState(), DirectorPlayState::kPaused);
    EXPECT_FALSE(native->GetGraph()->IsPlaying());
    playable.GetHandle().SetTime(1.5);
    sync->ProcessFrame(Playable{playable.GetHandle()}, frame, nullptr);
    EXPECT_FALSE(sync->m_SyncTime);
    EXPECT_NEAR(native->GetTime(), 1.5, 1e-12);

    // A disabled director is left alone.
    native->SetEnabled(false);
    playable.GetHandle().SetTime(0.5);
    sync->PrepareFrame(Playable{playable.GetHandle()}, frame);
    sync->ProcessFrame(Playable{playable.GetHandle()}, frame, nullptr);
    EXPECT_NEAR(native->GetTime(), 1.5, 1e-12);
    graph.Destroy();
}

TEST_F(ControlDirectorTest, AClipTakesItsLengthAndLoopSupportFromTheSourcesDirectors)
{
    GameObject* sourceNative = NewObject("Source");
    GameObject* childNative = NewObject("Child");
    RazezAraruz::GameObject* source = Managed(sourceNative);
    Managed(childNative)->get_transform()->SetParent(source->get_transform());
    AddDirector(*sourceNative, FixedSequence("Ten", 10.0));
    PlayableDirector* child = AddDirector(*childNative, Plain("Twelve", 12.0), DirectorWrapMode::kLoop);
    ASSERT_NE(child, nullptr);
    GameObjectSetActive(*childNative, false); // inactive descendants count

    mp::PlayableGraph graph = mp::PlayableGraph::Create();
    ControlClipAsset* asset = ClipOver(source);
    Playable root = asset->CreatePlayable(graph, nullptr);
    EXPECT_EQ(asset->get_duration(), 12.0);
    EXPECT_TRUE(asset->m_SupportsLoop);
    EXPECT_EQ(InputsOf<ObjectActivationBehaviour>(root).size(), 1u);
    EXPECT_EQ(InputsOf<DirectorSyncBehaviour>(root).size(), 2u);

    // Only the source's own director: a sequence lasts one tick past its length.
    asset->m_SearchHierarchy = false;
    root = asset->CreatePlayable(graph, nullptr);
    EXPECT_EQ(asset->get_duration(), TickTime(10.0).OneTickAfter().ToSeconds());
    EXPECT_GT(asset->get_duration(), 10.0);
    EXPECT_FALSE(asset->m_SupportsLoop);
    EXPECT_EQ(InputsOf<DirectorSyncBehaviour>(root).size(), 1u);

    // Directors not driven: none gathered, the default length.
    asset->m_UpdateDirectors = false;
    root = asset->CreatePlayable(graph, nullptr);
    EXPECT_EQ(asset->get_duration(), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(InputsOf<DirectorSyncBehaviour>(root).empty());

    // A source without directors keeps the default length, and the refresh from the source too.
    ControlClipAsset* bare = ClipOver(Managed(NewObject("Bare")));
    bare->CreatePlayable(graph, nullptr);
    EXPECT_EQ(bare->get_duration(), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(bare->m_SupportsLoop);
    ControlClipAsset* refreshed = ClipOver(source);
    SequenceClip* clip = SequenceClip::New();
    refreshed->RefreshFromSource(clip, Managed(child));
    EXPECT_EQ(refreshed->get_duration(), 12.0);
    EXPECT_TRUE(refreshed->m_SupportsLoop);
    graph.Destroy();
}

TEST_F(ControlDirectorTest, TheOwnersOwnAssetIsNotDrivenAgain)
{
    GameObject* ownerNative = NewObject("Owner");
    SequenceAsset* shared = FixedSequence("Shared", 3.0);
    AddDirector(*ownerNative, shared);
    GameObject* sourceNative = NewObject("Source");
    AddDirector(*sourceNative, shared);
    timelinetests::PlayingAsset* other = Plain("Other", 1.0);
    AddDirector(*ChildOf(sourceNative, "Other"), other);
    mp::PlayableGraph graph = mp::PlayableGraph::Create();
    ControlClipAsset* asset = ClipOver(Managed(sourceNative));
    Playable root = asset->CreatePlayable(graph, Managed(ownerNative));
    EXPECT_EQ(asset->m_ControlledDirectorAsset, static_cast<mp::PlayableAsset*>(shared));
    std::vector<DirectorSyncBehaviour*> synced = InputsOf<DirectorSyncBehaviour>(root);
    ASSERT_EQ(synced.size(), 1u) << "the director playing the owner's asset is not driven";
    EXPECT_EQ(static_cast<RazezAraruz::Object*>(synced[0]->m_Director->get_playableAsset()),
              static_cast<RazezAraruz::Object*>(other));
    graph.Destroy();
}

TEST_F(ControlDirectorTest, APrefabInstancesDirectorOfTheOwnersAssetIsSwitchedOff)
{
    GameObject* ownerNative = NewObject("Owner");
    SequenceAsset* shared = FixedSequence("Shared", 3.0);
    AddDirector(*ownerNative, shared);
    GameObject* prefabNative = NewObject("Prefab");
    AddDirector(*prefabNative, shared);
    AddDirector(*ChildOf(prefabNative, "Nested"), Plain("Nested", 2.0));
    mp::PlayableGraph graph = mp::PlayableGraph::Create();
    ControlClipAsset* asset = ClipOver(nullptr);
    asset->m_Prefab = Managed(prefabNative);
    Playable root = asset->CreatePlayable(graph, Managed(ownerNative));
    std::vector<PrefabSpawnBehaviour*> spawned = InputsOf<PrefabSpawnBehaviour>(root);
    ASSERT_EQ(spawned.size(), 1u);
    RazezAraruz::GameObject* instance = spawned[0]->get_instance();
    ASSERT_NE(instance, nullptr);
    m_Objects.push_back(instance->GetInstanceID());
    auto* copied = instance->GetComponent<mp::PlayableDirector>();
    ASSERT_TRUE(RazezAraruz::Object::op_Implicit(copied));
    EXPECT_FALSE(copied->get_enabled()) << "the instance's copy of the owner's sequence is switched off";
    std::vector<DirectorSyncBehaviour*> synced = InputsOf<DirectorSyncBehaviour>(root);
    ASSERT_EQ(synced.size(), 1u) << "only the nested director is driven";
    EXPECT_NE(synced[0]->m_Director, copied);
    EXPECT_TRUE(Managed(prefabNative)->GetComponent<mp::PlayableDirector>()->get_enabled())
        << "the prefab itself keeps its director";
    graph.Destroy();
}

TEST_F(ControlDirectorTest, OnlySequenceDirectorsAreControlledAndOnlyWithoutAPrefab)
{
    GameObject* sourceNative = NewObject("Source");
    SequenceAsset* sequence = FixedSequence("Sequence", 1.0);
    PlayableDirector* sequenceDirector = AddDirector(*sourceNative, sequence);
    AddDirector(*ChildOf(sourceNative, "Plain"), Plain("Plain", 1.0));
    ControlClipAsset* asset = ClipOver(Managed(sourceNative));
    RazezAraruz::GameObject* resolver = Managed(NewObject("Resolver")); // knows no name: the default
    scripting::List<mp::PlayableDirector*>* controlled = asset->ControlledSequenceDirectors(resolver);
    ASSERT_EQ(controlled->GetCount(), 1);
    EXPECT_EQ(controlled->Data()[0], Managed(sequenceDirector));

    EXPECT_EQ(asset->ControlledSequenceDirectors(nullptr)->GetCount(), 0) << "no resolver, no source";
    EXPECT_EQ(ClipOver(nullptr)->ControlledSequenceDirectors(resolver)->GetCount(), 0);
    asset->m_UpdateDirectors = false;
    EXPECT_EQ(asset->ControlledSequenceDirectors(resolver)->GetCount(), 0);
    asset->m_UpdateDirectors = true;
    asset->m_Prefab = Managed(NewObject("Prefab"));
    EXPECT_EQ(asset->ControlledSequenceDirectors(resolver)->GetCount(), 0);
}

TEST_F(ControlDirectorTest, TracksFindTheOwnersDirectorAndItsBindingsThroughTheDirectorModule)
{
    GameObject* ownerNative = NewObject("Owner");
    auto* sequence = Make<SequenceAsset>("Bound");
    auto* track = sequence->CreateTrack<timelinetests::PlayingTrack>(nullptr, scripting::StringNew("Track"));
    ASSERT_NE(track, nullptr);
    m_Objects.push_back(track->GetInstanceID());
    PlayableDirector* director = AddDirector(*ownerNative, sequence);
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(SequenceTrack::DirectorOf(Managed(ownerNative)), Managed(director));
    EXPECT_EQ(SequenceTrack::DirectorOf(Managed(NewObject("No director"))), nullptr);
    EXPECT_EQ(SequenceTrack::DirectorOf(nullptr), nullptr);

    EXPECT_EQ(track->GetBoundGameObject(Managed(director)), nullptr) << "unbound";
    GameObject* target = NewObject("Target");
    director->SetGenericBinding(NativePtrFromManagedObject(track), target);
    EXPECT_EQ(track->GetBoundGameObject(Managed(director)), Managed(target));
    // A component binding gives its game object.
    director->SetGenericBinding(NativePtrFromManagedObject(track),
                                NativePtrFromManagedObject(Managed(target)->get_transform()));
    EXPECT_EQ(track->GetBoundGameObject(Managed(director)), Managed(target));
}
} // namespace
} // namespace enginetests
