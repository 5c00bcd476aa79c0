// Control clips over live particle systems: the systems a clip drives (the first system on each
// branch below its source), the length and loop support they give the clip, the seeds the
// simulation behaviour fixes, and its frames: small steps, the wrap past the first loop, a jump back
// and a drifted system.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/RazezAraruz.Timeline/ControlSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceClip.h"
#include "Managed/RazezAraruz.Timeline/Tests/RecordingCollector.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace
{
// The particle module's classes map the native systems to their managed class in this program.
[[maybe_unused]] const bool g_ParticleModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kParticleSystemModuleFileName);

using particlebindings::ParticleBindings;
using RazezAraruz::Playables::Playable;
using RazezAraruz::Playables::PlayableGraph;
using RazezAraruz::Timeline::ControlClipAsset;
using RazezAraruz::Timeline::ParticleSimulationBehaviour;
using Managed = RazezAraruz::ParticleSystem;

class ParticleControlClip : public ParticleBindings
{
protected:
    void SetUp() override
    {
        ParticleBindings::SetUp();
        // The simulation's fixed step and the drift bound come from the time manager's defaults.
        TimeManager* time = NewManagerObject<TimeManager>();
        ASSERT_NE(time, nullptr);
        SetManagerInContext(kManagerTimeManager, time);
        time->ResetTime(true);
        m_Graph = PlayableGraph::Create();
    }
    void TearDown() override
    {
        m_Graph.Destroy();
        ParticleBindings::TearDown();
    }
    static Managed* Of(::ParticleSystem* system) { return static_cast<Managed*>(Wrapper(system)); }
    static RazezAraruz::GameObject* ObjectOf(::GameObject* native)
    {
        return static_cast<RazezAraruz::GameObject*>(Wrapper(native));
    }
    ::GameObject* NewHolder(const char* name, ::Transform* parent = nullptr)
    {
        ::GameObject* holder = NewGameObject(name);
        if (parent != nullptr)
            TransformSetParent(*TransformOf(*holder), parent, TransformSetParentMode::kWorldPositionStays);
        return holder;
    }
    static ::Transform* TransformOfSystem(::ParticleSystem* system)
    {
        return TransformOf(*system->GetGameObjectPtr());
    }
    ControlClipAsset* ClipOf(RazezAraruz::GameObject* source)
    {
        auto* asset = static_cast<ControlClipAsset*>(RazezAraruz::ScriptableObject::CreateInstance(
            scripting::ClassGetSystemType(ControlClipAsset::ManagedClass())));
        EXPECT_NE(asset, nullptr);
        if (asset == nullptr)
            return nullptr;
        DestroyAtTearDown(asset->GetInstanceID());
        using Reference = RazezAraruz::ExposedReference<RazezAraruz::GameObject>;
        auto* reference = static_cast<Reference*>(scripting::ObjectNew(Reference::ManagedClass()));
        reference->defaultValue = source;
        asset->m_SourceObject = reference;
        return asset;
    }
    // The systems the particle playables under the clip's root drive, in input order.
    static std::vector<Managed*> DrivenSystems(Playable root)
    {
        std::vector<Managed*> systems;
        for (int i = 0; i < root.GetHandle().GetInputCount(); ++i)
            if (auto* behaviour = static_cast<ParticleSimulationBehaviour*>(
                    scripting::ObjectIsInstance(root.GetHandle().GetInputHandle(i).GetScriptInstance(),
                                                ParticleSimulationBehaviour::ManagedClass())))
                systems.push_back(behaviour->get_particleSystem());
        return systems;
    }
    PlayableGraph m_Graph{};
};

// A system of the given length, looping or not, and start delay, with a fixed seed.
void Shape(::ParticleSystem* system, float length, bool looping, float delay = 0.0f, uint32_t seed = 7)
{
    Managed* managed = static_cast<Managed*>(ManagedObjectForNative(system));
    RazezAraruz::ParticleSystemMainModule main = managed->get_main();
    main.set_duration(length);
    main.set_loop(looping);
    RazezAraruz::ParticleSystemMinMaxCurve constant{};
    constant.m_Mode = RazezAraruz::ParticleSystemCurveMode::Constant;
    constant.m_CurveMultiplier = 1.0f;
    constant.m_ConstantMax = delay;
    main.set_startDelay(constant);
    managed->set_useAutoRandomSeed(false);
    managed->set_randomSeed(seed);
}

TEST_F(ParticleControlClip, AClipDrivesTheFirstSystemOnEachBranchAndTakesItsLength)
{
    // Show ─┬─ Jet (12 s, once) ── Spray (40 s, looping: driven by Jet)
    //       └─ Holder ── Drip (3 s, looping)
    ::GameObject* show = NewHolder("Show");
    ::ParticleSystem* jet = NewSystem("Jet", TransformOf(*show));
    ::ParticleSystem* spray = NewSystem("Spray", TransformOfSystem(jet));
    ::GameObject* holder = NewHolder("Holder", TransformOf(*show));
    ::ParticleSystem* drip = NewSystem("Drip", TransformOf(*holder));
    Shape(jet, 12.0f, false);
    Shape(spray, 40.0f, true);
    Shape(drip, 3.0f, true);

    struct Case
    {
        const char* name;
        bool search, particles;
        std::vector<::ParticleSystem*> driven;
        double duration;
        bool loop;
    };
    const double none = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"roots of each branch", true, true, {jet, drip}, 12.0, true},
        {"the source's own systems only", false, true, {}, none, false},
        {"particles not driven", true, false, {}, none, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ControlClipAsset* asset = ClipOf(ObjectOf(show));
        asset->m_SearchHierarchy = c.search;
        asset->m_UpdateParticles = c.particles;
        Playable root = asset->CreatePlayable(m_Graph, nullptr);
        std::vector<Managed*> expected;
        for (::ParticleSystem* system : c.driven)
            expected.push_back(Of(system));
        EXPECT_EQ(DrivenSystems(root), expected);
        EXPECT_EQ(asset->get_duration(), c.duration);
        EXPECT_EQ(asset->m_SupportsLoop, c.loop);
    }

    // A source that is a system itself is its only root, and the clip is as long as that root; a
    // refresh reads every system of the hierarchy (Spray's 40 s, looping).
    ControlClipAsset* own = ClipOf(ObjectOf(jet->GetGameObjectPtr()));
    Playable root = own->CreatePlayable(m_Graph, nullptr);
    EXPECT_EQ(DrivenSystems(root), std::vector<Managed*>{Of(jet)});
    EXPECT_EQ(own->get_duration(), 12.0);
    EXPECT_FALSE(own->m_SupportsLoop);
    auto* clip = RazezAraruz::Timeline::SequenceClip::New();
    own->RefreshFromSource(clip, ObjectOf(show)); // a resolver that knows no id: the default source
    EXPECT_EQ(own->get_duration(), 40.0);
    EXPECT_TRUE(own->m_SupportsLoop);
}

TEST_F(ParticleControlClip, PreviewGathersTheSeedsOfEverySystemAndTheActiveState)
{
    // Show ─┬─ Jet ── Spray
    //       └─ Drip (inactive)
    ::GameObject* show = NewHolder("Show");
    ::ParticleSystem* jet = NewSystem("Jet", TransformOf(*show));
    NewSystem("Spray", TransformOfSystem(jet));
    ::ParticleSystem* drip = NewSystem("Drip", TransformOf(*show));
    ObjectOf(drip->GetGameObjectPtr())->SetActive(false);
    auto* collector = static_cast<timelinetests::RecordingCollector*>(
        scripting::ObjectNew(timelinetests::RecordingCollector::ManagedClass()));
    RazezAraruz::GameObject* director = ObjectOf(NewHolder("Director")); // knows no id: the default source
    // Through the preview slot, as a track asks its clips' assets.
    auto gather = [&](ControlClipAsset* asset, scripting::Object* by)
    {
        ASSERT_NE(scripting::ObjectIsInstance(asset, RazezAraruz::Timeline::IPropertyPreview::ManagedClass()),
                  nullptr);
        scripting::VirtualsOf<RazezAraruz::Timeline::IPropertyPreviewVirtuals>(asset).GatherProperties(
            asset, by, collector);
    };
    const std::vector<std::string> seeds = {
        "name Jet randomSeed",       "name Jet autoRandomSeed", "name Spray randomSeed",
        "name Spray autoRandomSeed", "name Drip randomSeed",    "name Drip autoRandomSeed",
    };
    for (bool active : {true, false})
    {
        SCOPED_TRACE(active);
        ControlClipAsset* asset = ClipOf(ObjectOf(show));
        asset->m_Active = active;
        timelinetests::RecordingCollector::s_Log.clear();
        gather(asset, director);
        std::vector<std::string> expected = seeds;
        if (active)
            expected.push_back("name Show m_IsActive");
        EXPECT_EQ(timelinetests::RecordingCollector::s_Log, expected);
    }
    // No director, or no source: nothing.
    timelinetests::RecordingCollector::s_Log.clear();
    gather(ClipOf(ObjectOf(show)), nullptr);
    gather(ClipOf(nullptr), director);
    EXPECT_TRUE(timelinetests::RecordingCollector::s_Log.empty());
}

TEST_F(ParticleControlClip, AutoSeededSystemsUnderOneRootTakeConsecutiveSeeds)
{
    // Root (auto) ─┬─ A (auto) ── B (fixed 77)
    //              ├─ C (auto, inactive)
    //              └─ D (auto)
    struct Case
    {
        uint32_t seed, root, a, d;
    };
    for (const Case& c : {Case{40, 40, 41, 42}, Case{0, 1, 2, 3}})
    {
        SCOPED_TRACE(c.seed);
        ::ParticleSystem* root = NewSystem("Root");
        ::ParticleSystem* a = NewSystem("A", TransformOfSystem(root));
        ::ParticleSystem* b = NewSystem("B", TransformOfSystem(a));
        ::ParticleSystem* inactive = NewSystem("C", TransformOfSystem(root));
        ::ParticleSystem* d = NewSystem("D", TransformOfSystem(root));
        for (::ParticleSystem* system : {root, a, inactive, d})
            Of(system)->set_useAutoRandomSeed(true);
        Of(b)->set_useAutoRandomSeed(false);
        Of(b)->set_randomSeed(77);
        ObjectOf(inactive->GetGameObjectPtr())->SetActive(false);
        const uint32_t inactiveSeed = Of(inactive)->get_randomSeed();

        auto playable = ParticleSimulationBehaviour::Create(m_Graph, Of(root), c.seed);
        ParticleSimulationBehaviour* behaviour = playable.GetBehaviour();
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(behaviour->get_particleSystem(), Of(root));
        EXPECT_EQ(behaviour->m_Seed, c.root);
        EXPECT_EQ(Of(root)->get_randomSeed(), c.root);
        EXPECT_EQ(Of(a)->get_randomSeed(), c.a);
        EXPECT_EQ(Of(d)->get_randomSeed(), c.d);
        EXPECT_EQ(Of(b)->get_randomSeed(), 77u) << "a fixed seed is kept and takes no number";
        for (::ParticleSystem* system : {root, a, d})
            EXPECT_FALSE(Of(system)->get_useAutoRandomSeed());
        EXPECT_TRUE(Of(inactive)->get_useAutoRandomSeed()) << "inactive descendants are left alone";
        EXPECT_EQ(Of(inactive)->get_randomSeed(), inactiveSeed);
        EXPECT_EQ(root->GetParticleCount(), 0u);
    }
    EXPECT_FALSE(ParticleSimulationBehaviour::Create(m_Graph, nullptr, 3).GetHandle().IsValid());
}

// The particles' x positions, to compare two systems particle by particle.
std::vector<float> Xs(const ::ParticleSystem& system)
{
    const ParticleStorage& storage = system.GetParticles();
    std::vector<float> xs;
    for (size_t i = 0; i < storage.GetParticleCount(); ++i)
        xs.push_back(storage.position[0][i]);
    return xs;
}

TEST_F(ParticleControlClip, FramesStepForwardWrapAndRestartAfterAJumpBack)
{
    ::ParticleSystem* system = NewSystem("Driven");
    ::ParticleSystem* twin = NewSystem("Twin");
    Shape(system, 1.0f, true);
    Shape(twin, 1.0f, true);
    auto playable = ParticleSimulationBehaviour::Create(m_Graph, Of(system), 5);
    ParticleSimulationBehaviour* behaviour = playable.GetBehaviour();
    ASSERT_NE(behaviour, nullptr);
    Playable frame{playable.GetHandle()};
    auto prepare = [&](double time)
    {
        frame.GetHandle().SetTime(time);
        behaviour->PrepareFrame(frame, {});
    };
    // The first frame restarts: the system is simulated afresh to the time.
    prepare(0.5);
    Of(twin)->Simulate(0.0f, true, true, true);
    Of(twin)->Simulate(0.5f, true, false, true);
    EXPECT_EQ(Xs(*system), Xs(*twin));
    EXPECT_FLOAT_EQ(behaviour->m_LastTime, 0.5f);
    EXPECT_FLOAT_EQ(behaviour->m_SystemTime, 0.5f);

    // Small forward steps advance by the step only: an extra particle given to both survives them,
    // and the twin stepped by hand stays equal (a restart would clear the extra one).
    Of(system)->Emit(1);
    Of(twin)->Emit(1);
    struct Step
    {
        double time;
        float step;
    };
    // Past the loop's end (duration, no delay) the step wraps: 0.9 -> 1.05 is a step of 0.15.
    for (const Step& s : {Step{0.6, 0.1f}, Step{0.7, 0.1f}, Step{0.9, 0.2f}, Step{1.05, 0.15f}})
    {
        SCOPED_TRACE(s.time);
        prepare(s.time);
        Of(twin)->Simulate(s.step, true, false, true);
        EXPECT_EQ(Xs(*system), Xs(*twin));
        EXPECT_NEAR(behaviour->m_SystemTime, float(s.time), 1e-5f);
        EXPECT_FLOAT_EQ(behaviour->m_LastTime, float(s.time));
    }
    EXPECT_LT(Of(system)->get_time(), 0.1f) << "the system itself went round its loop";
    // The same time again does nothing.
    const std::vector<float> held = Xs(*system);
    prepare(1.05);
    EXPECT_EQ(Xs(*system), held);

    // A jump back restarts: the system equals its twin simulated afresh to that time.
    prepare(0.4);
    Of(twin)->Simulate(0.0f, true, true, true);
    Of(twin)->Simulate(0.4f, true, false, true);
    EXPECT_EQ(Xs(*system), Xs(*twin));
    EXPECT_FLOAT_EQ(behaviour->m_SystemTime, 0.4f);

    // A system moved by someone else has drifted: the next frame restarts it.
    Of(system)->Simulate(0.3f, true, false, true);
    prepare(0.45);
    Of(twin)->Simulate(0.0f, true, true, true);
    Of(twin)->Simulate(0.45f, true, false, true);
    EXPECT_EQ(Xs(*system), Xs(*twin));

    // A step longer than the duration restarts as well.
    prepare(1.6);
    Of(twin)->Simulate(0.0f, true, true, true);
    Of(twin)->Simulate(1.6f, true, false, true);
    EXPECT_EQ(Xs(*system), Xs(*twin));
    EXPECT_FLOAT_EQ(behaviour->m_SystemTime, 1.6f);
}

TEST_F(ParticleControlClip, AnInactiveOrMissingSystemIsNotDriven)
{
    ::ParticleSystem* system = NewSystem("Idle");
    Shape(system, 2.0f, true);
    auto playable = ParticleSimulationBehaviour::Create(m_Graph, Of(system), 5);
    ParticleSimulationBehaviour* behaviour = playable.GetBehaviour();
    ASSERT_NE(behaviour, nullptr);
    Playable frame{playable.GetHandle()};
    ObjectOf(system->GetGameObjectPtr())->SetActive(false);
    frame.GetHandle().SetTime(1.0);
    behaviour->PrepareFrame(frame, {});
    EXPECT_EQ(behaviour->m_LastTime, ParticleSimulationBehaviour::kUnsetTime);
    behaviour->Initialize(nullptr, 3);
    behaviour->PrepareFrame(frame, {});
    EXPECT_EQ(behaviour->m_LastTime, ParticleSimulationBehaviour::kUnsetTime);
}
} // namespace
