/*
 * Drives particle systems through play, pause, stop, culling, simulation and script messages, and
 * checks their state after each step. The fixture builds the type registry, message handler and
 * system manager anew for each test and takes them down in reverse dependency order. Tests build
 * small game object hierarchies, place particles by hand and advance time with whole frames, each
 * a schedule step followed by a finish step. Probe components attached to the game objects record
 * the messages that come back. A system's place in the manager's update list, activeIndex, shows
 * whether it is being updated: -1 means it is not in the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"

namespace
{
// Counts the stop messages its game object receives.
class StopProbe : public Component
{
    DECLARE_OBJECT_CLASS(StopProbe, Component)
public:
    StopProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int received = 0;
    int triggers = 0;
    // Ids in order of arrival, so a test can compare the sequence as well as the number of
    // messages.
    std::vector<int32_t> collisionsWith;
};
} // namespace

// The unnamed namespace is closed around this macro and reopened after it. StopProbe can still be
// named here without a qualifier, because members of an unnamed namespace are visible in the scope
// around it.
IMPLEMENT_OBJECT_CLASS(StopProbe, 9418, "", kObjectClassNone)

namespace
{
// The unchecked cast in these three callbacks relies on SetUp registering them for StopProbe's
// runtime type. Registering one for another type would make the cast invalid.
void OnStopped(Object* receiver, int32_t, MessageData&)
{
    ++static_cast<StopProbe*>(receiver)->received;
}

void OnTrigger(Object* receiver, int32_t, MessageData&)
{
    ++static_cast<StopProbe*>(receiver)->triggers;
}

void OnCollision(Object* receiver, int32_t, MessageData& data)
{
    // The id is stored instead of the pointer, so the record stays usable after the object is
    // deleted. A message without an object is recorded as 0.
    Object* other = data.GetObject();
    static_cast<StopProbe*>(receiver)->collisionsWith.push_back(other != nullptr ? other->GetInstanceID()
                                                                                 : 0);
}

// Scaled and unscaled time get the same step, so a system moves by dt whichever of the two it
// follows. The field now is left alone; a test that depends on the clock sets it itself.
ParticleFrameTime Frame(float dt, bool running = true)
{
    ParticleFrameTime time;
    time.deltaTime = dt;
    time.unscaledDeltaTime = dt;
    time.maximumParticleDeltaTime = 0.3f;
    time.playerRunning = running;
    return time;
}

class ParticlePlaybackTest : public ::testing::Test
{
protected:
    // A failed ASSERT here ends SetUp and makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        // The object tables come first because the class registrations below need them. The
        // runtime types are initialized only after the last class is registered, so that StopProbe
        // and the particle system are included.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(Transform::RegisterClass("Core"));
        ASSERT_TRUE(StopProbe::RegisterClass("Core"));
        ASSERT_TRUE(RegisterParticleSystemClass());
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        // The handler has to be given the full list of messages before callbacks for them can be
        // registered, and Resolve closes the sequence. A new message needs an entry here as well
        // as a callback below.
        messages.push_back(&kOnParticleSystemStopped);
        messages.push_back(&kOnParticleTrigger);
        messages.push_back(&kOnParticleCollision);
        GetMessageHandler().Initialize(Object::GetClassRuntimeType(), messages);
        GetMessageHandler().RegisterCallback(StopProbe::GetClassRuntimeType(), kOnParticleSystemStopped,
                                             &OnStopped, nullptr);
        GetMessageHandler().RegisterCallback(StopProbe::GetClassRuntimeType(), kOnParticleTrigger, &OnTrigger,
                                             nullptr);
        GetMessageHandler().RegisterCallback(StopProbe::GetClassRuntimeType(), kOnParticleCollision,
                                             &OnCollision, nullptr);
        GetMessageHandler().Resolve();
        // The class initializer made the manager; its generator starts from 0 here.
        ASSERT_NE(GetParticleSystemManagerPtr(), nullptr);
        // A fixed start value gives each test the same sequence of seeds, so checks that two seeds
        // differ do not depend on the run.
        ParticleSystemManagerCreate([]() -> uint32_t { return 0; });
    }
    void TearDown() override
    {
        // Running updates are synchronized first, before the manager and the systems they work on
        // go away.
        SyncAllSystems();
        ParticleSystemManagerDestroy();
        // Objects go in reverse order of creation, so components are deleted before the game
        // object made ahead of them. The id lookup skips objects that a test has already deleted.
        // The test i-- > 0 compares before decrementing, so the unsigned index stops cleanly at 0
        // and an empty list runs no pass.
        for (size_t i = created.size(); i-- > 0;)
            if (Object* object = ObjectFromInstanceID(created[i]))
                DeleteObjectInternal(object);
        CleanupMessageHandler(GetMessageHandler());
        // Types are cleaned up after the last object is deleted, and the tables that hold them go
        // last.
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
    }

    // Creates an object of T's own runtime type, which is what makes the static_cast valid, and
    // records its id so that TearDown deletes it. Tests therefore need not free what they make.
    template <class T>
    T* Make()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        created.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

    // Attaches the transform, the parent and the system before activating the object. Activation
    // wakes the system, and as playOnAwake is on by default, a system made here is already playing
    // when this returns.
    GameObject* MakeGameObject(bool withSystem, Transform* parent = nullptr)
    {
        GameObject* go = Make<GameObject>();
        go->Reset();
        Transform* transform = Make<Transform>();
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, transform));
        if (parent != nullptr)
        {
            EXPECT_TRUE(TransformSetParent(*transform, parent, TransformSetParentMode::kLocalPositionStays));
        }
        if (withSystem)
        {
            EXPECT_TRUE(GameObjectAddComponentInternal(*go, Make<ParticleSystem>()));
        }
        GameObjectSetActive(*go, true);
        return go;
    }

    // Meant for objects made with withSystem set to true; the callers use the result without a
    // null check.
    static ParticleSystem* SystemOf(GameObject* go)
    {
        return static_cast<ParticleSystem*>(
            GameObjectQueryComponent(*go, ParticleSystem::GetClassRuntimeType()));
    }

    // Sets the emission rate to 0 after the system has woken but before any frame has run. Later
    // particle counts then come from AddParticles alone.
    ParticleSystem* MakeSystem()
    {
        ParticleSystem* system = SystemOf(MakeGameObject(true));
        system->GetModules().emission.rateOverTime.scalar = 0.0f;
        return system;
    }

    // Particles that live `lifetime` seconds.
    static void AddParticles(ParticleSystem& system, size_t count, float lifetime)
    {
        ParticleStorage& storage = system.GetParticles();
        // New particles go behind the existing ones, which keep their values.
        const size_t first = storage.GetParticleCount();
        // ASSERT returns from this helper only, so after a failed resize the calling test carries
        // on without the new particles.
        ASSERT_TRUE(ParticleStorageResize(storage, first + count));
        for (size_t i = first; i < first + count; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                storage.position[axis][i] = 0.0f;
                storage.velocity[axis][i] = 0.0f;
                storage.animatedVelocity[axis][i] = 0.0f;
            }
            storage.agePercent[i] = 0.0f;
            // Age advances by elapsed time multiplied by this reciprocal, so lifetime must not be
            // 0. For 0.35 seconds it is about 2.86: three frames of 0.1 use up 0.86 of the life,
            // and the fourth passes 1 and ends it.
            storage.invStartLifetime[i] = 1.0f / lifetime;
        }
    }

    // One frame of the whole list: schedule (run in place without a job system), then finish.
    static void RunFrame(const ParticleFrameTime& time)
    {
        // Both steps get the same time. Once this returns, the effects of the frame, including
        // stop actions and their messages, can be checked directly.
        ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
        ScheduleAll(manager, time, 1.0f);
        FinishSystems(manager, time);
    }

    dynamic_array<MessageIdentifier*> messages{kMemTempAlloc};
    // Ids in creation order; TearDown relies on that order.
    std::vector<int32_t> created;
};

TEST_F(ParticlePlaybackTest, PlayOnAnInactiveGameObjectDoesNothing)
{
    ParticleSystem* system = MakeSystem();
    // Deactivating also takes the woken system out of the update list, so the checks below show
    // that Play does not put it back.
    GameObjectSetActive(system->GetGameObject(), false);
    system->Play();
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_EQ(system->activeIndex, -1);
    GameObjectSetActive(system->GetGameObject(), true);
    system->Play();
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_EQ(system->activeIndex, 0);
}

TEST_F(ParticlePlaybackTest, PauseThenPlayContinuesAndStopThenPlayRestarts)
{
    ParticleSystem* system = MakeSystem();
    system->Play();
    // Taken after Play, since a fresh start may draw a new seed.
    const uint32_t firstSeed = system->GetParameters().randomSeed;
    for (int i = 0; i < 3; ++i)
        RunFrame(Frame(0.1f));
    const float playedTime = system->GetState().time;
    EXPECT_NEAR(playedTime, 0.3f, 1e-6f);

    system->Pause();
    EXPECT_TRUE(system->IsPaused());
    EXPECT_EQ(system->activeIndex, -1);
    RunFrame(Frame(0.1f));
    // Exact comparison is right here because a paused system's time is not written at all, whereas
    // the sums of 0.1 steps need a tolerance.
    EXPECT_EQ(system->GetState().time, playedTime) << "a paused system is not updated";
    system->Play();
    EXPECT_EQ(system->GetState().time, playedTime) << "resumes without a restart";
    EXPECT_EQ(system->GetParameters().randomSeed, firstSeed);
    RunFrame(Frame(0.1f));
    EXPECT_NEAR(system->GetState().time, 0.4f, 1e-6f);

    // Clearing leaves no particles to wait for, so the system is stopped at once and the next Play
    // counts as a fresh start, unlike the Play after Pause.
    system->Stop(kParticleStopEmittingAndClear);
    EXPECT_TRUE(system->IsStopped());
    system->Play();
    EXPECT_EQ(system->GetState().time, 0.0f);
    EXPECT_NE(system->GetParameters().randomSeed, firstSeed) << "a fresh start draws a new seed";

    // With automatic seeds off, a fresh start keeps the seed that was set.
    system->GetParameters().autoRandomSeed = false;
    system->GetParameters().randomSeed = 1234;
    system->Stop(kParticleStopEmittingAndClear);
    system->Play();
    EXPECT_EQ(system->GetParameters().randomSeed, 1234u);
}

TEST_F(ParticlePlaybackTest, StopEmittingKeepsParticlesUntilTheLastDiesThenSendsOneMessage)
{
    ParticleSystem* system = MakeSystem();
    StopProbe* probe = Make<StopProbe>();
    ASSERT_TRUE(GameObjectAddComponentInternal(system->GetGameObject(), probe));
    system->GetParameters().looping = false;
    system->GetParameters().stopAction = kParticleStopActionCallback;
    system->Play();
    // Added after Play and before Stop: with living particles, stopping emission cannot finish the
    // system yet.
    AddParticles(*system, 2, 0.35f);
    system->Stop(kParticleStopEmitting);
    EXPECT_EQ(system->GetParticleCount(), 2u);
    // The play state does not change while particles remain; until then only emission has ended.
    EXPECT_EQ(system->GetState().playState, kParticlePlayStatePlaying);
    for (int frame = 0; frame < 3; ++frame)
    {
        RunFrame(Frame(0.1f));
        EXPECT_EQ(probe->received, 0) << frame;
        EXPECT_EQ(system->activeIndex, 0) << frame;
    }
    // The fourth frame brings the age to 0.4 seconds, past the 0.35 second lifetime. The same
    // frame removes the particles, sends the message and takes the system out of the list.
    RunFrame(Frame(0.1f));
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_EQ(probe->received, 1);
    EXPECT_TRUE(system->IsStopped());
    EXPECT_EQ(system->activeIndex, -1);
    // By now the system is out of the list, so a further frame must not repeat the stop action.
    RunFrame(Frame(0.1f));
    EXPECT_EQ(probe->received, 1) << "once";
}

TEST_F(ParticlePlaybackTest, StopEmittingWithoutParticlesStopsAtOnce)
{
    ParticleSystem* system = MakeSystem();
    system->Play();
    // With no particles alive there is nothing to wait for, so the stop completes inside this call
    // without a frame.
    system->Stop(kParticleStopEmitting);
    EXPECT_TRUE(system->IsStopped());
    EXPECT_EQ(system->activeIndex, -1);
}

TEST_F(ParticlePlaybackTest, StopActionDisableOnlyWhileThePlayerRuns)
{
    // Each pass makes its own system. The one from the first pass has stopped and left the list,
    // so it takes no part in the second.
    for (bool running : {false, true})
    {
        ParticleSystem* system = MakeSystem();
        system->GetParameters().stopAction = kParticleStopActionDisable;
        system->Play();
        // A lifetime of 0.05 is shorter than the 0.1 frame, so one frame both kills the particle
        // and triggers the stop action.
        AddParticles(*system, 1, 0.05f);
        system->Stop(kParticleStopEmitting);
        RunFrame(Frame(0.1f, running));
        EXPECT_EQ(system->GetParticleCount(), 0u);
        EXPECT_EQ(system->GetGameObject().IsSelfActive(), !running) << running;
    }
}

TEST_F(ParticlePlaybackTest, AnUnknownStopActionIsReported)
{
    ParticleSystem* system = MakeSystem();
    system->GetParameters().stopAction = 7;
    LogCapture capture;
    // Called directly, so no play or frame is needed to reach the action. A value without a
    // matching action is logged and leaves the game object active.
    ParticleSystemRunStopAction(*system);
    EXPECT_EQ(capture.Count("Unexpected ParticleSystemStopAction"), 1u);
    EXPECT_TRUE(system->GetGameObject().IsSelfActive());
}

TEST_F(ParticlePlaybackTest, PlayOnAwakeSpreadsOverTheSystemsOfAHierarchy)
{
    // The tree is root with the children child and sibling; plain, which has no system, sits under
    // child, and below sits under plain.
    GameObject* root = MakeGameObject(true);
    Transform* rootTransform = static_cast<Transform*>(GameObjectGetTransform(*root));
    GameObject* child = MakeGameObject(true, rootTransform);
    Transform* childTransform = static_cast<Transform*>(GameObjectGetTransform(*child));
    GameObject* sibling = MakeGameObject(true, rootTransform);
    GameObject* plain = MakeGameObject(false, childTransform);
    GameObject* below = MakeGameObject(true, static_cast<Transform*>(GameObjectGetTransform(*plain)));

    // Setting the flag on a middle node first climbs to the topmost system and then spreads down
    // from there, which is how root and sibling change too. The walk down does not pass through
    // plain, so below keeps its own value.
    SystemOf(child)->SetPlayOnAwake(false);
    EXPECT_FALSE(SystemOf(root)->GetParameters().playOnAwake);
    EXPECT_FALSE(SystemOf(child)->GetParameters().playOnAwake);
    EXPECT_FALSE(SystemOf(sibling)->GetParameters().playOnAwake) << "pushed down from the top";
    EXPECT_TRUE(SystemOf(below)->GetParameters().playOnAwake) << "a child without a system ends the walk";
}

TEST_F(ParticlePlaybackTest, AwakeModeZeroDoesNotPlay)
{
    ParticleSystem* system = MakeSystem();
    ASSERT_TRUE(system->GetParameters().playOnAwake);
    EXPECT_TRUE(system->IsPlaying()) << "activation woke it";
    // The system is already playing from activation, so it is stopped first; otherwise the two
    // wake calls could not be told apart.
    system->Stop(kParticleStopEmittingAndClear);
    system->AwakeFromLoad(kAwakeFromCode);
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_EQ(system->activeIndex, -1);
    system->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_EQ(system->activeIndex, 0);
}

TEST_F(ParticlePlaybackTest, IsAliveAtFollowsTheCycleAndTheStop)
{
    ParticleSystem* system = MakeSystem();
    ParticleSystemParameters& p = system->GetParameters();
    MinMaxCurveInit(system->GetModules().initial.startLifetime, kCurveModeConstant, 1.0f);
    p.looping = false;
    p.lengthInSec = 2.0f;
    ParticleSystemState& s = system->GetState();
    // With the system culled at 10.0, half a second into a 2 second cycle, emission would last
    // another 1.5 seconds and the last particle 1 second more. The system is therefore alive up to
    // 10 + 1.5 + 1 = 12.5.
    s.cullTime = 10.0;
    s.time = 0.5f;
    EXPECT_TRUE(system->IsAliveAt(12.5));
    EXPECT_FALSE(system->IsAliveAt(12.6));
    p.looping = true;
    // A looping cycle has no end, so the system stays alive however late the question is asked.
    EXPECT_TRUE(system->IsAliveAt(100.0));
    s.stopEmitting = true;
    // Once emission has stopped, the loop no longer counts and only the last particle's life does:
    // 99.5 + 1 = 100.5, which lies between the two times checked.
    s.stopTime = 99.5;
    EXPECT_TRUE(system->IsAliveAt(100.0));
    EXPECT_FALSE(system->IsAliveAt(100.6));
}

TEST_F(ParticlePlaybackTest, EstimateParticleCount)
{
    struct Burst
    {
        float time;
        float count;
    };
    struct Case
    {
        const char* name;
        float lifetime;
        float rate;
        std::vector<Burst> bursts;
        int32_t expected;
    };
    // The estimate is rate times lifetime plus the largest sum of bursts that can be alive
    // together, rounded up and capped at 50000. In "rounded up", 1.5 * 3 = 4.5 gives 5. In "bursts
    // apart", a lifetime of 0.5 keeps the bursts at 0 and 1 from overlapping, so 30 counts and not
    // 40. With a lifetime of 2, the bursts at 0 and 1 overlap and give 40, while 1 and 3.5 are too
    // far apart. The huge values exceed the int32_t range and must still end at the cap.
    const Case cases[] = {
        {"rate only", 5.0f, 10.0f, {}, 50},
        {"rounded up", 1.5f, 3.0f, {}, 5},
        {"bursts apart", 0.5f, 40.0f, {{0.0f, 30.0f}, {1.0f, 10.0f}}, 20 + 30},
        {"bursts within a lifetime", 2.0f, 0.0f, {{0.0f, 30.0f}, {1.0f, 10.0f}, {3.5f, 25.5f}}, 40},
        {"huge rate", 100000.0f, 1e30f, {}, 50000},
        {"huge burst", 1.0f, 0.0f, {{0.0f, 3e9f}, {0.5f, 3e9f}}, 50000},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeSystem();
        ParticleModuleSet& m = system->GetModules();
        MinMaxCurveInit(m.initial.startLifetime, kCurveModeConstant, c.lifetime);
        MinMaxCurveInit(m.emission.rateOverTime, kCurveModeConstant, c.rate);
        // The count says how many entries of m_Bursts are in use, so it has to match the entries
        // filled below.
        m.emission.m_BurstCount = int32_t(c.bursts.size());
        for (size_t i = 0; i < c.bursts.size(); ++i)
        {
            m.emission.m_Bursts[i].time = c.bursts[i].time;
            MinMaxCurveInit(m.emission.m_Bursts[i].countCurve, kCurveModeConstant, c.bursts[i].count);
        }
        EXPECT_EQ(system->EstimateParticleCount(), c.expected) << c.name;
    }
}

TEST_F(ParticlePlaybackTest, PlayReservesTheEstimateUnderTheCap)
{
    ParticleSystem* system = MakeSystem();
    ParticleModuleSet& m = system->GetModules();
    MinMaxCurveInit(m.initial.startLifetime, kCurveModeConstant, 2.0f);
    MinMaxCurveInit(m.emission.rateOverTime, kCurveModeConstant, 50.0f);
    // The estimate is 2 * 50 = 100, which this limit cuts to 70. Storage then grows in steps of
    // 32, giving 96, so capacity may exceed the particle limit.
    m.initial.maxNumParticles = 70;
    system->Play();
    EXPECT_EQ(system->GetParticles().GetCapacity(), 96u) << "70 rounded up to 32";
}
} // namespace

namespace
{
TEST_F(ParticlePlaybackTest, StartUpInstallsTheUpdateEntries)
{
    // The test calls nothing beforehand, so both entries must be in place by the end of SetUp.
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PreLateUpdate_ParticleSystemBeginUpdateAll), &BeginUpdateAll);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_ParticleSystemEndUpdateAll), &EndUpdateAll);
    EXPECT_NE(GetParticleSystemManagerPtr(), nullptr);
}

TEST_F(ParticlePlaybackTest, ADestroyedSystemLeavesTheUpdateList)
{
    // These systems have no game object and so are never activated, which is why they are added to
    // the list by hand.
    ParticleSystem* first = Make<ParticleSystem>();
    ParticleSystem* second = Make<ParticleSystem>();
    GetParticleSystemManagerPtr()->Add(*first);
    GetParticleSystemManagerPtr()->Add(*second);
    ASSERT_EQ(GetParticleSystemManagerPtr()->GetCount(), 2u);
    // Read before the deletion, since first must not be used afterwards.
    const int32_t id = first->GetInstanceID();
    DeleteObjectInternal(first);
    EXPECT_EQ(ObjectFromInstanceID(id), nullptr);
    ASSERT_EQ(GetParticleSystemManagerPtr()->GetCount(), 1u);
    // The list closes the gap: second moves from index 1 to 0, and its own activeIndex has to
    // follow, or a later removal would hit the wrong entry.
    EXPECT_EQ(GetParticleSystemManagerPtr()->GetSystem(0), second);
    EXPECT_EQ(second->activeIndex, 0);
}
} // namespace

namespace
{
TEST_F(ParticlePlaybackTest, HierarchyOperationsReachChildrenAndSubEmitters)
{
    GameObject* root = MakeGameObject(true);
    Transform* rootTransform = static_cast<Transform*>(GameObjectGetTransform(*root));
    GameObject* sub = MakeGameObject(true, rootTransform);
    GameObject* child = MakeGameObject(true, rootTransform);
    ParticleSystem* rootSystem = SystemOf(root);
    ParticleSystem* subSystem = SystemOf(sub);
    ParticleSystem* childSystem = SystemOf(child);
    // subSystem is now both a transform child of root and its sub-emitter, so the hierarchy calls
    // can reach it in two ways.
    SubModule& module = rootSystem->GetModules().sub;
    module.enabled = true;
    module.subEmitters.resize(1);
    module.subEmitters[0].emitter = subSystem;
    // Activation has already started these systems, so they are stopped to give the checks below a
    // known start.
    for (ParticleSystem* system : {rootSystem, subSystem, childSystem})
        system->Stop(kParticleStopEmittingAndClear);

    ParticleSystemPlayWithChildren(*rootTransform, false);
    EXPECT_TRUE(rootSystem->IsPlaying());
    EXPECT_FALSE(childSystem->IsPlaying()) << "without children";
    ParticleSystemPlayWithChildren(*rootTransform, true);
    EXPECT_TRUE(childSystem->IsPlaying());
    EXPECT_FALSE(subSystem->IsPlaying()) << "sub-emitters are played by their parent";

    AddParticles(*rootSystem, 1, 5.0f);
    AddParticles(*subSystem, 1, 5.0f);
    // Playing the hierarchy skips sub-emitters, so the state is set by hand to give the stop
    // something to change.
    subSystem->GetState().playState = kParticlePlayStatePlaying;
    // The given behaviour applies to root and child, while the sub-emitter is cleared regardless.
    // Root keeps its particle and is still finishing, whereas child has none and stops at once.
    ParticleSystemStopWithChildren(*rootTransform, true, kParticleStopEmitting);
    EXPECT_EQ(rootSystem->GetParticleCount(), 1u) << "the given behaviour keeps particles";
    EXPECT_TRUE(rootSystem->GetState().stopEmitting);
    EXPECT_EQ(subSystem->GetParticleCount(), 0u) << "sub-emitters stop and clear";
    EXPECT_TRUE(subSystem->IsStopped());
    EXPECT_TRUE(childSystem->IsStopped()) << "no particles: stopped at once";

    ParticleSystemPlayWithChildren(*rootTransform, true);
    ParticleSystemPauseWithChildren(*rootTransform, true);
    EXPECT_TRUE(rootSystem->IsPaused());
    EXPECT_TRUE(childSystem->IsPaused());
    // Pausing does reach the sub-emitter, unlike playing.
    EXPECT_TRUE(subSystem->IsPaused());
    ParticleSystemClearWithChildren(*rootTransform, true);
    EXPECT_EQ(rootSystem->GetParticleCount(), 0u);
}
} // namespace

namespace
{
// A simulation over a hierarchy: every system gets the time, but a system that is some system's
// sub-emitter is only brought back to time 0, and only by a restart.
TEST_F(ParticlePlaybackTest, SimulatingWithChildrenRestartsSubEmittersAtTimeZero)
{
    struct Case
    {
        const char* name;
        ParticleSimulateFlags flags;
        float time;    // a simulated system's time afterwards, from 0.25
        float subTime; // the sub-emitter's
    };
    // Each simulation adds 0.5 seconds. A restart counts from 0 and gives 0.5; without one, the
    // starting 0.25 becomes 0.75. The sub-emitter goes to 0 on a restart and otherwise keeps 0.25.
    const Case cases[] = {
        {"restart", ParticleSimulateFlags::kRestart, 0.5f, 0.0f},
        {"no restart", ParticleSimulateFlags::kNone, 0.75f, 0.25f},
    };
    for (const Case& c : cases)
    {
        GameObject* root = MakeGameObject(true);
        Transform* rootTransform = static_cast<Transform*>(GameObjectGetTransform(*root));
        GameObject* sub = MakeGameObject(true, rootTransform);
        GameObject* child = MakeGameObject(true, rootTransform);
        ParticleSystem* rootSystem = SystemOf(root);
        ParticleSystem* subSystem = SystemOf(sub);
        ParticleSystem* childSystem = SystemOf(child);
        SubModule& module = rootSystem->GetModules().sub;
        module.enabled = true;
        module.subEmitters.resize(1);
        module.subEmitters[0].emitter = subSystem;
        for (bool withChildren : {false, true})
        {
            // Both passes share the same three systems, so their state is put back before each
            // simulation.
            for (ParticleSystem* system : {rootSystem, subSystem, childSystem})
            {
                system->Stop(kParticleStopEmittingAndClear);
                system->GetState().time = 0.25f;
            }
            SimulateWithChildren(*rootTransform, withChildren, 0.5f, c.flags);
            EXPECT_NEAR(rootSystem->GetState().time, c.time, 1e-4f) << c.name << withChildren;
            // Without children, the child keeps the 0.25 it was given.
            EXPECT_NEAR(childSystem->GetState().time, withChildren ? c.time : 0.25f, 1e-4f)
                << c.name << withChildren;
            // The expected value does not depend on withChildren, because the sub-emitter is
            // reached through its parent system and skipped as a child.
            EXPECT_NEAR(subSystem->GetState().time, c.subTime, 1e-6f)
                << c.name << withChildren << ": a sub-emitter is not simulated again as a child";
        }
        // The last pass included children, so this shows that a simulated system is left paused.
        EXPECT_TRUE(childSystem->IsPaused()) << c.name;
    }
}
} // namespace

namespace
{
TEST_F(ParticlePlaybackTest, CollisionMessagesGoInPairsPerRunOfOneCollider)
{
    ParticleSystem* system = MakeSystem();
    StopProbe* own = Make<StopProbe>();
    ASSERT_TRUE(GameObjectAddComponentInternal(system->GetGameObject(), own));
    GameObject* a = MakeGameObject(false);
    StopProbe* colliderA = Make<StopProbe>();
    ASSERT_TRUE(GameObjectAddComponentInternal(*a, colliderA));
    GameObject* b = MakeGameObject(false);
    StopProbe* colliderB = Make<StopProbe>();
    ASSERT_TRUE(GameObjectAddComponentInternal(*b, colliderB));
    CollisionModule& collision = system->GetModules().collision;
    collision.enabled = true;
    collision.collisionMessages = true;

    struct Case
    {
        const char* name;
        std::vector<int32_t> others;
        std::vector<int32_t> expected; // game objects the system's object hears of
    };
    // Events carry the id of the collider component, while messages carry game objects. Both kinds
    // of id are therefore needed to state input and expected output.
    const int32_t ia = colliderA->GetInstanceID(), ib = colliderB->GetInstanceID();
    const int32_t ga = a->GetInstanceID(), gb = b->GetInstanceID();
    // Only neighbouring events with the same id are merged: A, A sends one message, but A, B, A
    // sends three, because the second A starts a new run. An id of 0, or one that no object has,
    // sends nothing and does not hold up the events after it.
    const Case cases[] = {
        {"one run", {ia, ia}, {ga}},
        {"A, B, A", {ia, ib, ia}, {ga, gb, ga}},
        {"leading zeros send nothing", {0, 0, ib}, {gb}},
        {"a missing object sends nothing", {987654, ia}, {ga}},
    };
    for (const Case& c : cases)
    {
        own->collisionsWith.clear();
        colliderA->collisionsWith.clear();
        colliderB->collisionsWith.clear();
        ParticleStorage& storage = system->GetParticles();
        storage.collisionEvents.resize(0);
        for (int32_t other : c.others)
        {
            ParticleCollisionEvent event;
            event.otherInstanceID = other;
            storage.collisionEvents.push_back(event);
        }
        ParticleSystemSendScriptMessages(*system);
        EXPECT_EQ(own->collisionsWith, c.expected) << c.name;
        // Messages go in pairs: for each one the system's object hears about A, A hears one that
        // names the system's object.
        const size_t heardByA = size_t(std::count(c.expected.begin(), c.expected.end(), ga));
        EXPECT_EQ(colliderA->collisionsWith.size(), heardByA) << c.name;
        for (int32_t from : colliderA->collisionsWith)
            EXPECT_EQ(from, system->GetGameObject().GetInstanceID()) << c.name;
    }
    collision.collisionMessages = false;
    own->collisionsWith.clear();
    ParticleSystemSendScriptMessages(*system);
    EXPECT_TRUE(own->collisionsWith.empty());
}

TEST_F(ParticlePlaybackTest, TriggerMessagesCapAgesAndEmptyTheLists)
{
    ParticleSystem* system = MakeSystem();
    StopProbe* own = Make<StopProbe>();
    ASSERT_TRUE(GameObjectAddComponentInternal(system->GetGameObject(), own));
    AddParticles(*system, 2, 1.0f);
    ParticleStorage& storage = system->GetParticles();
    storage.agePercent[0] = 250.0f;
    storage.agePercent[1] = 50.0f;
    storage.triggerLists[2].push_back(1);
    ParticleSystemSendScriptMessages(*system);
    EXPECT_EQ(own->triggers, 0) << "trigger module off";
    EXPECT_EQ(storage.agePercent[0], 250.0f);
    // The lists are emptied even while the module is off, although ages are left alone and no
    // message is sent.
    EXPECT_TRUE(storage.triggerLists[2].empty());
    system->GetModules().trigger.enabled = true;
    ParticleSystemSendScriptMessages(*system);
    // The list was emptied by the first call and not refilled, so the message depends on the
    // module being enabled and not on the list having entries.
    EXPECT_EQ(own->triggers, 1);
    // Only ages above the maximum are cut, so 250 is lowered and 50 stays as it was.
    EXPECT_EQ(storage.agePercent[0], kParticleMaxAgePercent);
    EXPECT_EQ(storage.agePercent[1], 50.0f);
}
} // namespace

namespace
{
TEST_F(ParticlePlaybackTest, CullingTakesACapableSystemOutOfTheUpdate)
{
    ParticleSystem* system = MakeSystem();
    system->Play();
    ASSERT_EQ(system->activeIndex, 0);
    ParticleFrameTime time = Frame(0.1f);
    // Frame leaves the clock unset, and culling records this value as cullTime.
    time.now = 42.0;
    // A system whose particles were changed by a script must keep updating, so this flag prevents
    // culling.
    system->GetState().ParticleStateChangedByScript = true;
    EXPECT_FALSE(system->TryCull(time)) << "scripts touched it";
    system->GetState().ParticleStateChangedByScript = false;
    EXPECT_TRUE(system->TryCull(time));
    EXPECT_TRUE(system->GetState().culled);
    EXPECT_EQ(system->GetState().cullTime, 42.0);
    EXPECT_EQ(system->activeIndex, -1);
    EXPECT_TRUE(system->IsPlaying()) << "a looping culled system is alive";
    EXPECT_FALSE(system->TryCull(time)) << "already culled";
    // Stopping does not undo culling. The Play that follows therefore leaves the system out of the
    // update list.
    system->Stop(kParticleStopEmittingAndClear);
    system->Play();
    EXPECT_EQ(system->activeIndex, -1) << "a culled capable system stays culled when played";
}

TEST_F(ParticlePlaybackTest, ResetDrawsANewSeedAndRestoresDefaults)
{
    ParticleSystem* system = MakeSystem();
    ParticleSystemParameters& p = system->GetParameters();
    // These values differ from the defaults, so the checks after Reset show that they were really
    // restored.
    p.lengthInSec = 9.0f;
    system->GetModules().initial.maxNumParticles = 3;
    system->GetModules().collision.enabled = true;
    system->Reset();
    const uint32_t first = p.randomSeed;
    EXPECT_EQ(p.lengthInSec, 5.0f);
    EXPECT_EQ(system->GetModules().initial.maxNumParticles, 1000);
    EXPECT_FALSE(system->GetModules().collision.enabled);
    EXPECT_TRUE(system->GetModules().emission.enabled);
    system->Reset();
    EXPECT_NE(p.randomSeed, first) << "each reset takes the generator's next value";
}

TEST_F(ParticlePlaybackTest, DeactivateStopsAndClearsAtOnce)
{
    ParticleSystem* system = MakeSystem();
    system->Play();
    AddParticles(*system, 3, 5.0f);
    // Called directly, so no frame runs: particles with 5 seconds to live must go within this
    // call, and needsRestart makes the next play begin afresh.
    system->Deactivate(DeactivationMode::kNormal);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_TRUE(system->IsStopped());
    EXPECT_TRUE(system->GetState().needsRestart);
    EXPECT_EQ(system->activeIndex, -1);
}

TEST_F(ParticlePlaybackTest, CheckConsistencyAppliesTheParameterAndEmissionRules)
{
    ParticleSystem* system = MakeSystem();
    ParticleSystemParameters& p = system->GetParameters();
    // Prewarm is valid only for a looping system, so this pair of settings conflicts and the check
    // clears prewarm.
    p.looping = false;
    p.prewarm = true;
    p.lengthInSec = 2.0f;
    EmissionModule& e = system->GetModules().emission;
    e.m_BurstCount = 1;
    // The burst time of 7 lies beyond the 2 second cycle and is pulled back to its end, 2.
    e.m_Bursts[0].time = 7.0f;
    system->CheckConsistency();
    EXPECT_FALSE(p.prewarm);
    EXPECT_EQ(e.m_Bursts[0].time, 2.0f) << "bursts stay within the cycle";
}
} // namespace
