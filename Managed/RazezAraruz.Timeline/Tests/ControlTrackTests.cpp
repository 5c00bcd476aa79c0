// The control track's clip asset and behaviours on engine objects: the seed chosen once, the
// playables a clip makes for its source (activation, time-driven scripts), a clip naming its own
// director's object, a prefab instance made hidden and inactive for the clip, and the guard against a
// prefab made again inside its own instance.

#include <gtest/gtest.h>

#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.Timeline/ControlSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/Tests/TimelineTrackFixtures.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

namespace timelinetests
{
// A script that records the times it is given.
struct Clockwork : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Clockwork, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/Tests/Clockwork.members.inc"
};
void Clockwork::SetTimeBody(double time)
{
    // Keeps the last time only, while m_Calls counts deliveries, so a test can tell one call from
    // several that end on the same value.
    m_Time = time;
    ++m_Calls;
}
// The one .inc list is included three times under different macros: in the struct to declare, here
// to define, and in the SCRIPTING_CLASS block to register. A member added to the list reaches all
// three.
#define SCRIPTING_MEMBERS_DEFINE Clockwork
#include "Managed/RazezAraruz.Timeline/Tests/Clockwork.members.inc"

// A script whose wake makes the playable of the control clip in `s_Asset` again (as a nested director
// playing the same sequence would), recording the inputs of what it got.
struct Reentrant : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Reentrant, RazezAraruz::MonoBehaviour)
    static inline RazezAraruz::Timeline::ControlClipAsset* s_Asset = nullptr;
    // Awake takes no arguments, so the graph and the asset reach it through statics, which a test
    // must set before the instance is made.
    static inline RazezAraruz::Playables::PlayableGraph s_Graph{};
    // -1 is no possible input count, so it shows that the nested creation never ran, as distinct
    // from running and giving 0 inputs.
    static inline int s_Inputs = -1;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/Tests/Reentrant.members.inc"
};
void Reentrant::Awake()
{
    // With s_Asset null the wake does nothing. That lets the script be added to the prefab itself
    // before the test arms it.
    if (s_Asset != nullptr)
        s_Inputs = s_Asset->CreatePlayable(s_Graph, nullptr).GetHandle().GetInputCount();
}
#define SCRIPTING_MEMBERS_DEFINE Reentrant
#include "Managed/RazezAraruz.Timeline/Tests/Reentrant.members.inc"

} // namespace timelinetests

SCRIPTING_CLASS(timelinetests::Clockwork, "TimelineTests", "Clockwork", enginetests::kExportTestAssembly)
{
    // This interface is what makes a control clip give the script a playable of its own. Reentrant
    // does not implement it and so adds no input.
    builder.Implements<RazezAraruz::Timeline::ITimeDriven>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/Tests/Clockwork.members.inc"
}
SCRIPTING_CLASS(timelinetests::Reentrant, "TimelineTests", "Reentrant", enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/Tests/Reentrant.members.inc"
}

namespace enginetests
{
namespace
{
using namespace RazezAraruz::Timeline;
using RazezAraruz::Playables::Playable;
using timelinetests::Clockwork;
using timelinetests::Reentrant;

class ControlTrackTest : public TimelineEngineTest
{
protected:
    RazezAraruz::GameObject* Managed(::GameObject* native)
    {
        return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
    }
    template <class T>
    T* AddScriptOf(::GameObject* native)
    {
        int32_t id = 0;
        MonoBehaviour* behaviour = AddScriptBehaviourOfClass(*native, T::ManagedClass(), true, &id);
        // The id stays 0 when no behaviour was added, and then there is nothing to destroy.
        if (id != 0)
            DestroyAtTearDown(id);
        return behaviour != nullptr ? static_cast<T*>(ManagedObjectForNative(behaviour)) : nullptr;
    }
    // Makes a fresh asset per call, so the seed and the m_Active state of one clip never carry
    // over to another. The source may be null.
    ControlClipAsset* ClipOf(RazezAraruz::GameObject* source)
    {
        auto* asset = Make<ControlClipAsset>("Control");
        timelinetests::SetControlSource(asset, source);
        return asset;
    }
};

TEST_F(ControlTrackTest, TheSeedIsChosenOnceAndTheDefaultsHold)
{
    auto* asset = Make<ControlClipAsset>("Control");
    // Read the field, not the getter: 0 marks a seed not chosen yet, and the getter would choose
    // one. The range below leaves 0 out, so a chosen seed can't look unchosen.
    EXPECT_EQ(asset->m_ParticleSeed, 0u);
    const std::uint32_t seed = asset->get_particleSeed();
    EXPECT_GE(seed, 1u);
    EXPECT_LT(seed, 10000u);
    EXPECT_EQ(asset->get_particleSeed(), seed);
    EXPECT_EQ(asset->get_duration(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(asset->m_PostPlayback, ControlPostPlayback::Revert);
    SequenceClip* probe = SequenceClip::New();
    probe->m_Asset = asset;
    // The whole value is compared, so a feature added to the asset fails here just as a missing
    // one does.
    EXPECT_EQ(int(probe->get_clipFeatures()), int(ClipFeatures::ClipIn) | int(ClipFeatures::SpeedMultiplier));
    // No source: an empty playable.
    Playable empty = asset->CreatePlayable(m_Graph, nullptr);
    ASSERT_TRUE(empty.GetHandle().IsValid());
    EXPECT_EQ(empty.GetHandle().GetInputCount(), 0);
}

TEST_F(ControlTrackTest, AClipDrivesItsSourceAndItsScripts)
{
    ::GameObject* native = NewGameObject("Lamp");
    Clockwork* script = AddScriptOf<Clockwork>(native);
    ASSERT_NE(script, nullptr);
    RazezAraruz::GameObject* source = Managed(native);
    ControlClipAsset* asset = ClipOf(source);
    auto* owner = Managed(NewGameObject("Director"));
    Playable root = asset->CreatePlayable(m_Graph, owner);
    // The order matters below: port 0 is the activation and port 1 the script.
    ASSERT_EQ(root.GetHandle().GetInputCount(), 2) << "the activation and the script";
    for (int port = 0; port < 2; ++port)
        EXPECT_EQ(root.GetHandle().GetInputWeightFromIndex(port), 1.0f);

    // Switched off after the playables are made, so that finding it active again can only be the
    // work of ProcessFrame.
    source->SetActive(false);
    Playable activation{root.GetHandle().GetInputHandle(0)};
    auto* activate = static_cast<ObjectActivationBehaviour*>(
        activation.GetHandle().GetObjectOfClass(ObjectActivationBehaviour::ManagedClass()));
    ASSERT_NE(activate, nullptr);
    activate->ProcessFrame(activation, {}, nullptr);
    EXPECT_TRUE(source->get_activeSelf());

    // The clip's time reaches the script's playable through set-time propagation.
    root.GetHandle().SetTime(1.25);
    Playable driver{root.GetHandle().GetInputHandle(1)};
    auto* drive = static_cast<TimeDriverBehaviour*>(
        driver.GetHandle().GetObjectOfClass(TimeDriverBehaviour::ManagedClass()));
    ASSERT_NE(drive, nullptr);
    drive->PrepareFrame(driver, {});
    // One PrepareFrame gives one call; neither making the playable nor setting the root's time
    // reaches the script by itself.
    EXPECT_EQ(script->m_Calls, 1);
    EXPECT_DOUBLE_EQ(script->m_Time, 1.25);

    auto* clip = SequenceClip::New();
    asset->RefreshFromSource(clip, owner); // a resolver that knows no id: the default source
    EXPECT_EQ(Text(clip->m_DisplayName), "Lamp");
}

TEST_F(ControlTrackTest, AClipNamingItsOwnDirectorDoesNotSwitchIt)
{
    RazezAraruz::GameObject* self = Managed(NewGameObject("Self"));
    for (bool search : {true, false})
    {
        ControlClipAsset* asset = ClipOf(self);
        asset->m_SearchHierarchy = search;
        // A new capture for each pass, so the count of 1 holds per clip and not for both together.
        LogCapture capture;
        Playable root = asset->CreatePlayable(m_Graph, self);
        EXPECT_EQ(root.GetHandle().GetInputCount(), 0) << search;
        EXPECT_FALSE(asset->m_Active);
        // With the search on, directors below the source may still be driven. Without it the only
        // candidate is the clip's own director, so updating directors is turned off.
        EXPECT_EQ(asset->m_UpdateDirectors, search);
        EXPECT_EQ(capture.Count("its own director"), 1u);
    }
}

TEST_F(ControlTrackTest, APrefabGetsAHiddenInactiveInstance)
{
    ::GameObject* prefabNative = NewGameObject("Spark");
    ::GameObject* childNative = NewGameObject("Glow");
    RazezAraruz::GameObject* prefab = Managed(prefabNative);
    Managed(childNative)->get_transform()->SetParent(prefab->get_transform());
    RazezAraruz::GameObject* anchor = Managed(NewGameObject("Anchor"));
    // With a prefab set, the source is not switched itself; it becomes the parent of the instance.
    ControlClipAsset* asset = ClipOf(anchor);
    asset->m_Prefab = prefab;
    Playable root = asset->CreatePlayable(m_Graph, Managed(NewGameObject("Director")));
    ASSERT_EQ(root.GetHandle().GetInputCount(), 2) << "the spawn and the instance's activation";
    auto* spawn = static_cast<PrefabSpawnBehaviour*>(
        root.GetHandle().GetInputHandle(0).GetObjectOfClass(PrefabSpawnBehaviour::ManagedClass()));
    ASSERT_NE(spawn, nullptr);
    RazezAraruz::GameObject* instance = spawn->get_instance();
    ASSERT_NE(instance, nullptr);
    // Registered as soon as it is known to exist, so a failure further down still cleans it up.
    DestroyAtTearDown(instance->GetInstanceID());
    EXPECT_EQ(Name(instance), "Spark (Control)");
    EXPECT_FALSE(instance->get_activeSelf());
    // Outside play mode this is 4 | 16 | 1 = 21, in play mode 20. The child must carry the same
    // flags as the instance's root.
    const int hidden = 4 | 16 | (RazezAraruz::Application::get_isPlaying() ? 0 : 1);
    EXPECT_EQ(int(instance->get_hideFlags()), hidden);
    ASSERT_EQ(instance->get_transform()->get_childCount(), 1);
    EXPECT_EQ(int(instance->get_transform()->GetChild(0)->get_gameObject()->get_hideFlags()), hidden);
    EXPECT_EQ(instance->get_transform()->get_parent(), anchor->get_transform());
    {
        LogCapture capture;
        // A second call keeps the existing instance and its parent, though null is passed as the
        // parent here, and logs one message.
        EXPECT_EQ(spawn->Initialize(prefab, nullptr), instance);
        EXPECT_EQ(capture.Count("Spark (Control)"), 1u);
    }
    // The instance already exists at this point, so the check for a null prefab must come before
    // the early return of that instance.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { spawn->Initialize(nullptr, nullptr); })),
              "System.ArgumentNullException");
}

TEST_F(ControlTrackTest, APrefabMadeInsideItsOwnInstanceMakesNothing)
{
    ::GameObject* prefabNative = NewGameObject("Nest");
    ASSERT_NE(AddScriptOf<Reentrant>(prefabNative), nullptr);
    ControlClipAsset* asset = ClipOf(nullptr);
    asset->m_Prefab = Managed(prefabNative);
    // Set only after the script was added to the prefab, so the first nested creation comes from
    // the instance's wake inside CreatePlayable.
    Reentrant::s_Asset = asset;
    Reentrant::s_Graph = m_Graph;
    Reentrant::s_Inputs = -1;
    LogCapture capture;
    Playable root = asset->CreatePlayable(m_Graph, nullptr);
    // Cleared at once so that the second instance below wakes without making a nested playable.
    Reentrant::s_Asset = nullptr;
    // The outer call instantiates the prefab, the copy's Awake calls CreatePlayable again, and
    // that inner call returns an empty playable. The outer one still finishes with its 2 inputs.
    EXPECT_EQ(Reentrant::s_Inputs, 0) << "the inner clip found its prefab being made";
    EXPECT_EQ(capture.Count("its own instance"), 1u);
    ASSERT_EQ(root.GetHandle().GetInputCount(), 2);
    auto* spawn = static_cast<PrefabSpawnBehaviour*>(
        root.GetHandle().GetInputHandle(0).GetObjectOfClass(PrefabSpawnBehaviour::ManagedClass()));
    ASSERT_NE(spawn, nullptr);
    DestroyAtTearDown(spawn->get_instance()->GetInstanceID());
    // Once made, the prefab may be made again.
    Reentrant::s_Inputs = -1;
    // The mark that a prefab is being made has to be dropped when creation ends; if it stayed,
    // this call would give 0 inputs like the inner one.
    Playable again = asset->CreatePlayable(m_Graph, nullptr);
    // Each CreatePlayable makes its own instance, so this one needs its own teardown entry.
    DestroyAtTearDown(static_cast<PrefabSpawnBehaviour*>(again.GetHandle().GetInputHandle(0).GetObjectOfClass(
                                                             PrefabSpawnBehaviour::ManagedClass()))
                          ->get_instance()
                          ->GetInstanceID());
    EXPECT_EQ(again.GetHandle().GetInputCount(), 2);
}
} // namespace
} // namespace enginetests
