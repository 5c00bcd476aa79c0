// Property gathering for preview tooling on engine-backed objects: what a track, its clips' assets,
// its child tracks and a sequence asset tell a collector, in order, for each kind of binding; the
// activation track's one property; a null collector; a stored loop of child tracks. Gathering leaves
// playback alone, so the tests look only at what the collector is told.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.Timeline/ActivationSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/AnimationSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/Tests/RecordingCollector.h"
#include "Managed/RazezAraruz.Timeline/Tests/TimelineTrackFixtures.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

namespace timelinetests
{
void RecordingCollector::PushBody(RazezAraruz::GameObject* gameObject)
{
    s_Log.push_back("push " + NameOf(gameObject));
}
void RecordingCollector::PopBody()
{
    s_Log.push_back("pop");
}
void RecordingCollector::ClipBody(RazezAraruz::AnimationClip* clip)
{
    s_Log.push_back("clip " + NameOf(clip));
}
void RecordingCollector::ObjectClipBody(RazezAraruz::Object* target, RazezAraruz::AnimationClip* clip)
{
    s_Log.push_back("object " + NameOf(target) + " " + NameOf(clip));
}
void RecordingCollector::NameBody(RazezAraruz::Object* target, scripting::String* name)
{
    std::string text;
    if (name != nullptr)
        scripting::StringToUtf8(name, text);
    s_Log.push_back("name " + NameOf(target) + " " + text);
}
#define SCRIPTING_MEMBERS_DEFINE RecordingCollector
#include "Managed/RazezAraruz.Timeline/Tests/RecordingCollector.members.inc"
} // namespace timelinetests

SCRIPTING_CLASS(timelinetests::RecordingCollector, "TimelineTests", "RecordingCollector",
                enginetests::kExportTestAssembly)
{
    builder.Implements<RazezAraruz::Timeline::IPropertyCollector>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/Tests/RecordingCollector.members.inc"
}

namespace enginetests
{
namespace
{
using namespace RazezAraruz::Timeline;
using RazezAraruz::GameObject;
using Lines = std::vector<std::string>;
using timelinetests::PlayingAsset;
using timelinetests::PlayingTrack;
using timelinetests::RecordingCollector;

[[maybe_unused]] const bool g_AnimationLoaded = AddTestAssembly(RazezAraruz::kAnimationModuleFileName);

// The director's binding for every track (the lookup below answers it whatever the track).
RazezAraruz::Object* g_Binding = nullptr;

class PropertyGatheringTest : public TimelineEngineTest
{
protected:
    void SetUp() override
    {
        TimelineEngineTest::SetUp();
        SequenceTrack::SetGenericBindingLookup([](scripting::Object*, RazezAraruz::Object*)
                                               { return g_Binding; });
        g_Binding = nullptr;
        RecordingCollector::s_Log.clear();
        m_Collector =
            static_cast<RecordingCollector*>(scripting::ObjectNew(RecordingCollector::ManagedClass()));
        m_Hero = NewManagedGameObject("Hero");
        m_Director = NewManagedGameObject("Director");
    }
    void TearDown() override
    {
        SequenceTrack::SetGenericBindingLookup(nullptr);
        g_Binding = nullptr;
        RecordingCollector::s_Log.clear();
        TimelineEngineTest::TearDown();
    }
    GameObject* NewManagedGameObject(const char* name)
    {
        auto* made = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
        made->ConstructWithName(scripting::StringNew(name));
        DestroyAtTearDown(made->GetInstanceID());
        return made;
    }
    RazezAraruz::AnimationClip* NewClip(const char* name)
    {
        auto* clip = static_cast<RazezAraruz::AnimationClip*>(
            scripting::ObjectNew(RazezAraruz::AnimationClip::ManagedClass()));
        clip->Construct();
        DestroyAtTearDown(static_cast<::Object*>(clip->m_CachedPtr)->GetInstanceID());
        clip->set_name(scripting::StringNew(name));
        return clip;
    }
    // A playing-asset clip on the track, its asset named, its curves the given clip (or none).
    SequenceClip* AddNamedClip(SequenceTrack* track, const char* assetName,
                               RazezAraruz::AnimationClip* curves)
    {
        SequenceClip* clip = AddClip(track, 0.0, 1.0);
        static_cast<PlayingAsset*>(clip->m_Asset)->set_name(scripting::StringNew(assetName));
        clip->m_AnimatedParameters = curves;
        return clip;
    }
    // What the track tells the collector under the test's director.
    Lines Gather(SequenceTrack* track, scripting::Object* director)
    {
        RecordingCollector::s_Log.clear();
        track->GatherProperties(director, m_Collector);
        return RecordingCollector::s_Log;
    }

    RecordingCollector* m_Collector = nullptr;
    GameObject* m_Hero = nullptr;
    GameObject* m_Director = nullptr;
};

// The base walk: the bound object pushed around the track's own clip, each clip asset's curves, then
// the child tracks (each pushing its own binding), the pop last.
TEST_F(PropertyGatheringTest, ATrackGathersItsClipsAndChildrenAroundItsBoundObject)
{
    auto* track = Make<PlayingTrack>("Root");
    track->m_TrackAnimation = NewClip("RootCurves");
    AddNamedClip(track, "First", NewClip("FirstCurves"));
    AddNamedClip(track, "Bare", nullptr);
    SequenceClip* noAsset = AddNamedClip(track, "Gone", NewClip("GoneCurves"));
    noAsset->m_Asset = nullptr;
    AddNamedClip(track, "Second", NewClip("SecondCurves"));
    auto* child = Make<PlayingTrack>("Child");
    child->m_TrackAnimation = NewClip("ChildCurves");
    track->AddChild(child);
    track->SortClips();

    const Lines inner = {"clip RootCurves", "object First FirstCurves", "object Second SecondCurves"};
    const struct
    {
        const char* what;
        RazezAraruz::Object* binding;
        bool withDirector;
        bool pushes;
    } cases[] = {
        {"a game object", m_Hero, true, true},
        {"a component gives its game object", m_Hero->get_transform(), true, true},
        {"another kind of object", NewClip("NotAnObject"), true, false},
        {"no binding", nullptr, true, false},
        {"no director", m_Hero, false, false},
    };
    for (const auto& c : cases)
    {
        g_Binding = c.binding;
        Lines expected;
        if (c.pushes)
            expected.push_back("push Hero");
        expected.insert(expected.end(), inner.begin(), inner.end());
        if (c.pushes)
            expected.push_back("push Hero");
        expected.push_back("clip ChildCurves");
        if (c.pushes)
            expected.insert(expected.end(), {"pop", "pop"});
        EXPECT_EQ(Gather(track, c.withDirector ? m_Director : nullptr), expected) << c.what;
    }
}

// An animation clip asset gathers its own clip, curves or not; a null clip adds nothing.
TEST_F(PropertyGatheringTest, AnimationClipAssetsHandTheirClipToTheCollector)
{
    auto* track = Make<AnimationSequenceTrack>("Moves");
    const struct
    {
        const char* what;
        const char* clipName;
        const char* curvesName;
        Lines expected;
    } cases[] = {
        {"a clip without curves", "Walk", nullptr, {"push Hero", "clip Walk", "pop"}},
        {"a clip with curves", "Run", "Knobs", {"push Hero", "object Asset Knobs", "clip Run", "pop"}},
        {"no clip", nullptr, nullptr, {"push Hero", "pop"}},
    };
    g_Binding = m_Hero;
    for (const auto& c : cases)
    {
        track->ClearClips();
        auto* asset = Make<AnimationClipAsset>();
        if (c.clipName != nullptr)
            asset->set_clip(NewClip(c.clipName));
        asset->set_name(scripting::StringNew("Asset"));
        SequenceClip* clip = SequenceClip::New(track);
        clip->m_Asset = asset;
        clip->set_duration(1.0);
        if (c.curvesName != nullptr)
            clip->m_AnimatedParameters = NewClip(c.curvesName);
        EXPECT_EQ(Gather(track, m_Director), c.expected) << c.what;
    }
}

// The activation track registers only its bound object's active flag, whatever its clips.
TEST_F(PropertyGatheringTest, AnActivationTrackRegistersItsObjectsActiveFlag)
{
    auto* track = Make<ActivationSequenceTrack>("Switch");
    track->m_TrackAnimation = NewClip("Ignored");
    AddNamedClip(track, "On", NewClip("OnCurves"));
    const struct
    {
        const char* what;
        RazezAraruz::Object* binding;
        Lines expected;
    } cases[] = {
        {"bound to a game object",
         m_Hero,
         {std::string("name Hero ") + ActivationSequenceTrack::kActivePropertyName}},
        {"bound through a component", m_Hero->get_transform(), {"name Hero m_IsActive"}},
        {"unbound", nullptr, {}},
    };
    for (const auto& c : cases)
    {
        g_Binding = c.binding;
        EXPECT_EQ(Gather(track, m_Director), c.expected) << c.what;
    }
}

// The asset asks each output track in order; a null collector is refused by the asset and the track.
TEST_F(PropertyGatheringTest, ASequenceAssetAsksEachOutputTrack)
{
    auto* asset = Make<SequenceAsset>("Sequence");
    auto* moves = asset->CreateTrack<AnimationSequenceTrack>(nullptr, scripting::StringNew("Moves"));
    ASSERT_NE(moves, nullptr);
    DestroyAtTearDown(moves->GetInstanceID());
    auto* clipAsset = Make<AnimationClipAsset>();
    clipAsset->set_clip(NewClip("Walk"));
    SequenceClip* clip = SequenceClip::New(moves);
    clip->m_Asset = clipAsset;
    clip->set_duration(1.0);
    auto* activation = asset->CreateTrack<ActivationSequenceTrack>(nullptr, scripting::StringNew("Switch"));
    ASSERT_NE(activation, nullptr);
    DestroyAtTearDown(activation->GetInstanceID());
    g_Binding = m_Hero;
    RecordingCollector::s_Log.clear();
    asset->GatherProperties(m_Director, m_Collector);
    EXPECT_EQ(RecordingCollector::s_Log, (Lines{"push Hero", "clip Walk", "pop", "name Hero m_IsActive"}));

    for (const auto& call : {std::function<void()>([&] { asset->GatherProperties(m_Director, nullptr); }),
                             std::function<void()>([&] { moves->GatherProperties(m_Director, nullptr); })})
        EXPECT_EQ(ExceptionClassName(CatchManaged(call)), "System.ArgumentNullException");
}

// A stored loop of child tracks ends at the depth bound with the loop error, the pushes and pops
// still in pairs.
TEST_F(PropertyGatheringTest, AStoredLoopOfChildTracksEndsAtTheDepthBound)
{
    auto* a = Make<PlayingTrack>("LoopA");
    auto* b = Make<PlayingTrack>("LoopB");
    a->AddChild(b);
    b->AddChild(a);
    g_Binding = m_Hero;
    LogCapture capture;
    const Lines lines = Gather(a, m_Director);
    EXPECT_EQ(capture.Count("its own ancestor"), 1u);
    std::size_t pushes = 0, pops = 0;
    for (const std::string& line : lines)
        (line == "pop" ? pops : pushes) += 1;
    EXPECT_EQ(pushes, std::size_t(SequenceTrack::kMaxHierarchyDepth));
    EXPECT_EQ(pops, pushes);
}
} // namespace
} // namespace enginetests
