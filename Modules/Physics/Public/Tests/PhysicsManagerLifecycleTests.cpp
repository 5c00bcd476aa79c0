// The physics module's start-up and shut-down as the class callbacks run them, the scene reset after
// a scene unload, and the fixed step the player loop drives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Modules/Physics/Public/PhysXRaycast.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsUpdate.h"
#include "Modules/Physics/Public/SimulationCallbackReceiver.h"
#include "Modules/Physics/Public/Tests/PhysicsTestSupport.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitMaterial.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
// RefusedStepsLogTheirWarningAndChangeNothing looks these texts up in the captured log, so they
// have to match what PhysicsManager::Simulate logs. Zero and NaN are expected to give this
// "negative time" text too.
constexpr const char* kNegativeStep =
    "Physics.Simulate(...) was called with a negative time. This is not supported "
    "therefore the simulation was not run.";
constexpr const char* kNestedStep =
    "Physics.Simulate(...) was called from a physics callback. This is not "
    "supported as it can cause many side effects therefore the simulation was not "
    "run.";

CallbackArray& UnloadCallbacks()
{
    return GlobalCallbacksGet()[kGlobalCallbackAfterSceneUnload];
}

// Counts how often the scene reset stands in the unload callbacks by comparing function pointers.
// The expected result is 1 after any number of start-ups and 0 when the start-up stopped early.
size_t SceneResetEntries()
{
    // The entries hold the general CallbackFunction type, so the static method is cast to it. The
    // cast pointer is compared and not called through.
    const auto reset = reinterpret_cast<CallbackFunction>(&PhysicsManager::ResetSceneAfterUnload);
    size_t found = 0;
    for (size_t i = 0; i < UnloadCallbacks().Count(); ++i)
        if (UnloadCallbacks().EntryAt(i).function == reset)
            ++found;
    return found;
}

// The three slot helpers return references, so a test can compare a slot with the module's
// callback and also clear it by assigning nullptr.
PlayerLoopCallback& FixedSlot()
{
    return PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_PhysicsFixedUpdate);
}
PlayerLoopCallback& UpdateSlot()
{
    return PlayerLoopSlot(PlayerLoopSystem::PreUpdate_PhysicsUpdate);
}
PlayerLoopCallback& ResetSlot()
{
    return PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_PhysicsResetInterpolatedTransformPosition);
}
} // namespace

// Fixture that runs the real module start-up before each test and undoes it afterwards. The
// callback array and the loop slots are global, so whatever a test leaves in them would be seen by
// the next one.
class PhysicsManagerLifecycleTest : public PhysicsModuleTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(PhysicsManager::RegisterPhysicsManagerClass("Physics"));
        ASSERT_TRUE(PhysicMaterial::RegisterPhysicMaterialClass("Physics"));
    }

    void SetUp() override
    {
        PhysicsModuleTest::SetUp();
        // The engine class list of the test environment may have run the module's start-up before.
        InitializePhysicsModule();
        // The helpers and most tests use the scene pointer without a check of their own, so a
        // start-up that made no scene ends the test here.
        ASSERT_NE(GetPhysicsScene(), nullptr);
    }

    // The order matters. The manager leaves the context first, then the materials give back their
    // kit objects while the SDK still exists, and then the module is shut down, after which
    // GetPhysicsSDK() is null. The base tear-down comes last because m_Produced is still walked
    // here.
    void TearDown() override
    {
        ClearManagerContext();
        for (Object* object : m_Produced)
            if (auto* material = dynamic_cast<PhysicMaterial*>(object))
                material->ReleaseKitMaterial();
        CleanupPhysicsModule();
        // The reset entry and the three slots are cleared by hand, so that the next test sees what
        // its own start-up registered and not leftovers.
        UnloadCallbacks().Unregister(&PhysicsManager::ResetSceneAfterUnload);
        FixedSlot() = nullptr;
        UpdateSlot() = nullptr;
        ResetSlot() = nullptr;
        PhysicsModuleTest::TearDown();
    }

    // Makes a manager with default settings and puts it in the context, where GetPhysicsManager()
    // finds it. AwakeFromLoad is not called here, so settings a test assigns afterwards reach the
    // scene when the test wakes the manager or when the scene reset does.
    PhysicsManager* MakeManager()
    {
        PhysicsManager* manager = Make<PhysicsManager>();
        manager->Reset();
        SetManagerInContext(kManagerPhysicsManager, manager);
        return manager;
    }

    // Asks the SDK for one material starting at index 0, which is the kit's default material in
    // these tests. The result stays null if the SDK writes nothing to it.
    PhysicsKit::KitMaterial* KitDefault() const
    {
        PhysicsKit::KitMaterial* first = nullptr;
        GetPhysicsSDK()->getMaterials(&first, 1, 0);
        return first;
    }

    // A body without shapes in the module's scene: it falls and counts as a dynamic body.
    PhysicsKit::KitRigidDynamic* AddFallingBody()
    {
        PhysicsKit::KitRigidDynamic* body = GetPhysicsSDK()->createRigidDynamic({});
        // The scene counts as non-empty from here on, which is what makes an unload keep it.
        // Callers release the body themselves.
        GetPhysicsScene()->addActor(*body);
        return body;
    }
};

TEST_F(PhysicsManagerLifecycleTest, StartUpFillsTheSlotsTheServicesAndTheChangeSystems)
{
    EXPECT_EQ(FixedSlot(), &PhysicsFixedUpdateCallback);
    EXPECT_EQ(UpdateSlot(), &PhysicsUpdateCallback);
    EXPECT_EQ(ResetSlot(), &PhysicsResetInterpolatedTransformPositionCallback);
    EXPECT_EQ(SceneResetEntries(), 1u);
    // The module is already running here, so this call has to leave the existing registration
    // alone instead of adding a second entry.
    InitializePhysicsModule();
    EXPECT_EQ(SceneResetEntries(), 1u) << "a repeated start-up adds the reset once";
    ASSERT_NE(PhysXRaycast::Get(), nullptr);
    EXPECT_EQ(GetIRaycast(), PhysXRaycast::Get());

    const PhysicsChangeHandles& h = GetPhysicsChangeHandles();
    const TransformChangeDispatch& changes = GetTransformChangeDispatch();
    struct Expected
    {
        int32_t handle;
        const char* name;
        TransformChangeMask types;
    };
    // One row per change type, so a system that follows several types has several rows and each
    // interest is checked on its own. The closest-point system, for example, has one row each for
    // position, rotation and scale.
    const Expected systems[] = {
        {h.colliderScale, "gColliderChangeHandle_S", TransformChangeMask::kWorldScale},
        {h.colliderPositionRotation, "gColliderChangeHandle_TR", TransformChangeMask::kWorldPosition},
        {h.colliderPositionRotation, "gColliderChangeHandle_TR", TransformChangeMask::kWorldRotation},
        {h.bodyPosition, "gBodyChangeHandleT", TransformChangeMask::kWorldPosition},
        {h.bodyRotation, "gBodyChangeHandleR", TransformChangeMask::kWorldRotation},
        {h.bodyPhysicsAnimation, "gBodyPhysicsAnimationHandle", TransformChangeMask(1u << 6)},
        {h.colliderClosestPoint, "gColliderClosestPointHandle", TransformChangeMask::kWorldPosition},
        {h.colliderClosestPoint, "gColliderClosestPointHandle", TransformChangeMask::kWorldRotation},
        {h.colliderClosestPoint, "gColliderClosestPointHandle", TransformChangeMask::kWorldScale},
    };
    for (const Expected& e : systems)
    {
        // Has to stop the test on failure, because the handle is used as a shift count below and
        // shifting by -1 is undefined.
        ASSERT_GE(e.handle, 0) << e.name;
        EXPECT_STREQ(changes.GetSystemName(e.handle), e.name);
        // The interest set is a 64-bit mask with one bit per handle: for handle 3 the tested bit
        // is 1 << 3 = 8.
        EXPECT_NE(changes.GetSystemsInterestedIn(e.types) & (uint64_t(1) << e.handle), 0u) << e.name;
    }
    // The counter-check to the table: a pure scale change must not be reported to the system that
    // follows body positions.
    EXPECT_EQ(changes.GetSystemsInterestedIn(TransformChangeMask::kWorldScale) &
                  (uint64_t(1) << h.bodyPosition),
              0u);
    // The closest-point system is polled (it never lists a hierarchy); the others are not.
    EXPECT_NE(changes.GetPolledSystems() & (uint64_t(1) << h.colliderClosestPoint), 0u);
    EXPECT_EQ(changes.GetPolledSystems() & (uint64_t(1) << h.colliderPositionRotation), 0u);
    ASSERT_GE(h.colliderHierarchy, 0);
    EXPECT_STREQ(GetTransformHierarchyChangeDispatch().GetSystemName(h.colliderHierarchy),
                 "gColliderHierarchyChangeHandle");
}

TEST_F(PhysicsManagerLifecycleTest, ShutDownReleasesAndARepeatedStartUpAddsTheResetOnce)
{
    CleanupPhysicsModule();
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    EXPECT_EQ(PhysXRaycast::Get(), nullptr);
    EXPECT_EQ(GetIRaycast(), nullptr);
    const PhysicsChangeHandles& h = GetPhysicsChangeHandles();
    // -1 marks a system that is not registered. All seven handles must return to it, or later code
    // could take a stale handle for a live one.
    for (int32_t handle : {h.colliderScale, h.colliderPositionRotation, h.bodyPosition, h.bodyRotation,
                           h.bodyPhysicsAnimation, h.colliderHierarchy, h.colliderClosestPoint})
        EXPECT_EQ(handle, -1);
    // Nothing to reset while the kit is stopped.
    UnloadCallbacks().InvokeAll();
    EXPECT_EQ(GetPhysicsScene(), nullptr);

    // The restart follows a full shut-down, unlike the repeated call in the test above. The count
    // must again be 1, whether or not the shut-down left the old entry in the array.
    InitializePhysicsModule();
    ASSERT_NE(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(SceneResetEntries(), 1u);
    EXPECT_GE(GetPhysicsChangeHandles().colliderScale, 0);
}

TEST_F(PhysicsManagerLifecycleTest, EmptySceneIsRecreatedWithTheProjectSettingsAfterAnUnload)
{
    // The settings below are assigned after the start-up has built its scene, so the live scene
    // does not have them yet. They can show up only if the unload builds a new scene from the
    // manager.
    PhysicsManager* manager = MakeManager();
    manager->m_BroadphaseType = 1;
    manager->m_WorldSubdivisions = 8;
    manager->m_EnableAdaptiveForce = true;
    manager->m_ContactsGeneration = 0;
    manager->m_ContactPairsMode = 2;
    manager->m_Gravity = Vector3f(0, -3, 0);
    PhysicMaterial* ice = Make<PhysicMaterial>();
    ice->Reset();
    ice->SetDynamicFriction(0.05f);
    ice->SetBounciness(0.25f);
    ice->AwakeFromLoad(kAwakeFromCode);
    manager->m_DefaultMaterial = ice;
    PhysicsKit::KitScene* before = GetPhysicsScene();
    EXPECT_EQ(before->getNbBroadPhaseRegions(), 0u);

    LogCapture capture;
    // Goes through the callback array instead of calling ResetSceneAfterUnload directly, so the
    // registration is tested along with the reset.
    UnloadCallbacks().InvokeAll();
    PhysicsKit::KitScene* after = GetPhysicsScene();
    ASSERT_NE(after, nullptr);
    // With broad phase type 1 the world is split along two axes: 8 subdivisions give 8 * 8 = 64
    // regions. The scene before the unload had 0.
    EXPECT_EQ(after->getNbBroadPhaseRegions(), 64u);
    EXPECT_EQ(after->getBroadPhaseType(), PhysicsKit::KitBroadPhaseType::kMultiBoxPruning);
    // Contacts generation 0 shows as the missing kSceneEnablePcm, pairs mode 2 as
    // kSceneKinematicStaticPairs, and the adaptive force setting as its own flag.
    EXPECT_EQ(after->getFlags(), uint32_t(PhysicsKit::kSceneEnableCcd | PhysicsKit::kSceneAdaptiveForce |
                                          PhysicsKit::kSceneKinematicStaticPairs));
    EXPECT_FLOAT_EQ(after->getGravity().y, -3.0f) << "the manager was awoken again";
    EXPECT_FLOAT_EQ(KitDefault()->getDynamicFriction(), 0.05f) << "the default material applied again";
    EXPECT_FLOAT_EQ(KitDefault()->getRestitution(), 0.25f);
    EXPECT_GE(GetPhysicsChangeHandles().colliderScale, 0) << "the new scene registered its systems";
    EXPECT_EQ(capture.entries().size(), 0u);
    // A scene that gets an actor is kept by the next unload.
    PhysicsKit::KitRigidStatic* kept = GetPhysicsSDK()->createRigidStatic({});
    after->addActor(*kept);
    // Changed so that a rebuild would be noticed: a scene made with type 0 has no regions, so the
    // 64 still found below prove that the old scene was kept. The pointer alone would not, since a
    // new scene may get the same address.
    manager->m_BroadphaseType = 0;
    UnloadCallbacks().InvokeAll();
    EXPECT_EQ(GetPhysicsScene(), after);
    EXPECT_EQ(GetPhysicsScene()->getNbBroadPhaseRegions(), 64u);
    kept->release();
}

TEST_F(PhysicsManagerLifecycleTest, SceneWithABodyIsKeptWithItsSettings)
{
    PhysicsManager* manager = MakeManager();
    manager->m_BroadphaseType = 1;
    // This single body is what keeps the scene. Without it the broad phase type set above would
    // lead to a new scene with regions.
    PhysicsKit::KitRigidDynamic* body = AddFallingBody();
    PhysicsKit::KitScene* before = GetPhysicsScene();
    PhysicsManager::ResetSceneAfterUnload();
    EXPECT_EQ(GetPhysicsScene(), before);
    EXPECT_EQ(before->getNbBroadPhaseRegions(), 0u);
    // These are the flags of the scene the module start-up made, so none of the manager's settings
    // were applied to it.
    EXPECT_EQ(before->getFlags(), uint32_t(PhysicsKit::kSceneEnableCcd | PhysicsKit::kSceneEnablePcm));
    body->release();
}

TEST_F(PhysicsManagerLifecycleTest, UnloadForgetsTriggerPairsAndANewSceneReportsToANewReceiver)
{
    PhysicsManager* manager = MakeManager();
    PhysicsReportBuffers& reports = manager->GetReports();
    // Puts the same key into both maps and both removal lists, so that a container the reset
    // forgets shows up in expectEmpty. It runs once before each of the two resets.
    const auto fill = [&reports]
    {
        // Only the maps' bookkeeping is looked at: no shape behind the key.
        const TriggerPairKey key{nullptr, nullptr};
        reports.stayTriggerPairs[key] = TriggerPairEntry{};
        reports.trackedTriggerPairs[key] = TriggerPairEntry{};
        reports.stayPairRemovals.push_back(key);
        reports.trackedPairRemovals.push_back(key);
    };
    const auto expectEmpty = [&reports](const char* when)
    {
        EXPECT_TRUE(reports.stayTriggerPairs.empty()) << when;
        EXPECT_TRUE(reports.trackedTriggerPairs.empty()) << when;
        // Clearing a vector normally keeps its capacity, so a capacity of 0 asks for the storage
        // itself to be given up.
        EXPECT_EQ(reports.stayPairRemovals.capacity(), 0u) << when << ": freed, not only emptied";
        EXPECT_EQ(reports.trackedPairRemovals.capacity(), 0u) << when;
    };
    SimulationCallbackReceiver* first = manager->GetSimulationCallbackReceiver();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetPhysicsScene()->getSimulationEventCallback(), first) << "attached when the manager is made";

    // A kept scene keeps its receiver; the pairs go all the same.
    fill();
    PhysicsKit::KitRigidDynamic* body = AddFallingBody();
    PhysicsKit::KitScene* before = GetPhysicsScene();
    PhysicsManager::ResetSceneAfterUnload();
    EXPECT_EQ(GetPhysicsScene(), before);
    // Compared with the receiver the manager has now, not with the pointer taken at the start, so
    // what counts is that scene and manager agree.
    EXPECT_EQ(before->getSimulationEventCallback(), manager->GetSimulationCallbackReceiver());
    expectEmpty("kept scene");
    // Empties the scene again. With the body still in it, the second reset would keep the scene
    // and the re-created case would not be reached.
    body->release();

    // A re-created scene reports to the manager's receiver before any step. (The new scene may
    // reuse the old one's address: its regions show it is new.)
    fill();
    manager->m_BroadphaseType = 1;
    manager->m_WorldSubdivisions = 2;
    PhysicsManager::ResetSceneAfterUnload();
    // 2 subdivisions give 2 * 2 = 4 regions. This stops the test on failure because the receiver
    // checks below mean nothing unless the scene really is new.
    ASSERT_EQ(GetPhysicsScene()->getNbBroadPhaseRegions(), 4u);
    ASSERT_NE(manager->GetSimulationCallbackReceiver(), nullptr);
    EXPECT_EQ(GetPhysicsScene()->getSimulationEventCallback(), manager->GetSimulationCallbackReceiver());
    expectEmpty("new scene");
}

TEST_F(PhysicsManagerLifecycleTest, CleanupUnlinksTheRecordsAndDetachesTheReceiverBeforeLeavingTheTable)
{
    PhysicsManager* manager = MakeManager();
    ASSERT_EQ(GetPhysicsManager(), manager);
    // The nodes and the message are locals, while the manager lives on after the test body. They
    // must be out of its lists before they go out of scope.
    RigidbodyListNode shallow;
    RigidbodyListNode deep;
    RigidbodyListNode interpolated;
    manager->GetBodyList(0).PushBack(shallow);
    // Depth 0 and kMaxBodyDepth are the two ends of the range, and kMaxBodyDepth itself is a valid
    // index. A cleanup loop that stops one short would leave this node linked.
    manager->GetBodyList(kMaxBodyDepth).PushBack(deep);
    manager->GetInterpolationList().PushBack(interpolated);
    DeferredColliderMessage message;
    message.text = "never logged";
    manager->QueueDeferredMessage(message);
    ASSERT_EQ(manager->GetDeferredMessageCount(), 1u);

    LogCapture capture;
    manager->MainThreadCleanup();
    EXPECT_FALSE(shallow.IsLinked());
    EXPECT_FALSE(deep.IsLinked());
    EXPECT_FALSE(interpolated.IsLinked());
    EXPECT_TRUE(manager->GetBodyList(0).IsEmpty());
    EXPECT_TRUE(manager->GetInterpolationList().IsEmpty());
    EXPECT_FALSE(message.IsLinked());
    EXPECT_EQ(manager->GetDeferredMessageCount(), 0u);
    EXPECT_EQ(manager->GetSimulationCallbackReceiver(), nullptr);
    EXPECT_EQ(GetPhysicsScene()->getSimulationEventCallback(), nullptr);
    // The test does not clear the context itself, so this null shows that the cleanup took the
    // manager out of it.
    EXPECT_EQ(GetPhysicsManager(), nullptr);
    EXPECT_EQ(capture.entries().size(), 0u) << "unlinked messages are dropped, not logged";
    // The records' owners can go first now.
}

TEST_F(PhysicsManagerLifecycleTest, SceneWithoutAManagerIsKept)
{
    // MakeManager is left out on purpose: the scene is empty, but there are no settings to build
    // another one from.
    PhysicsKit::KitScene* before = GetPhysicsScene();
    PhysicsManager::ResetSceneAfterUnload();
    EXPECT_EQ(GetPhysicsScene(), before);
}

TEST_F(PhysicsManagerLifecycleTest, RefusedStepsLogTheirWarningAndChangeNothing)
{
    PhysicsManager* manager = MakeManager();
    PhysicsKit::KitRigidDynamic* body = AddFallingBody();
    struct Case
    {
        float step;
        bool nested;
        const char* warning;
    };
    // The first three rows fail on the step and the last fails on nesting alone, as its step is
    // valid. NaN needs care in the check: "step <= 0" is false for NaN, while "!(step > 0)"
    // catches it.
    const Case cases[] = {{0.0f, false, kNegativeStep},
                          {-0.02f, false, kNegativeStep},
                          {NAN, false, kNegativeStep},
                          {0.02f, true, kNestedStep}};
    for (const Case& c : cases)
    {
        // Set by hand to stand for a call made from inside a physics callback, without needing a
        // real one.
        manager->inSimulation = c.nested;
        LogCapture capture;
        manager->Simulate(c.step);
        EXPECT_EQ(capture.entries().size(), 1u) << c.step;
        EXPECT_EQ(capture.Count(c.warning), 1u) << c.step;
        ASSERT_FALSE(capture.entries().empty());
        EXPECT_EQ(capture.entries()[0].mode, kLogModeWarning);
        EXPECT_EQ(manager->stepDuration, 0.0f);
        EXPECT_EQ(body->getLinearVelocity().y, 0.0f);
        // A refused nested call must leave the flag set, because the outer step it interrupts
        // would still be running.
        EXPECT_EQ(manager->inSimulation, c.nested);
    }
    manager->inSimulation = false;
    body->release();
}

TEST_F(PhysicsManagerLifecycleTest, StepMovesBodiesAndAnEmptyWorldIsNotStepped)
{
    PhysicsManager* manager = MakeManager();
    manager->m_Gravity = Vector3f(0, -5, 0);
    // Needed for the gravity above to reach the scene, since assigning the field changes the
    // manager alone.
    manager->AwakeFromLoad(kAwakeFromCode);
    LogCapture capture;
    manager->Simulate(0.02f);
    // stepDuration is still 0, so it doubles as the sign that no step took place.
    EXPECT_EQ(manager->stepDuration, 0.0f) << "nothing to step";

    PhysicsKit::KitRigidDynamic* body = AddFallingBody();
    for (int i = 0; i < 5; ++i)
        manager->Simulate(0.02f);
    EXPECT_FLOAT_EQ(manager->stepDuration, 0.02f);
    EXPECT_FALSE(manager->inSimulation);
    EXPECT_FALSE(GetPhysicsScene()->isSimulating());
    // Five steps of 0.02 s at -5 give 5 * 0.02 * -5 = -0.5. One step adds -0.1, so the tolerance
    // of 0.05 still catches a step too many or too few.
    EXPECT_NEAR(body->getLinearVelocity().y, -0.5f, 0.05f);
    EXPECT_LT(body->getGlobalPose().p.y, 0.0f);
    EXPECT_EQ(capture.entries().size(), 0u);
    body->release();
}

TEST_F(PhysicsManagerLifecycleTest, FixedUpdateStepsWhilePlayingWithAutomaticSimulation)
{
    PhysicsManager* manager = MakeManager();
    PhysicsKit::KitRigidDynamic* body = AddFallingBody();
    struct Case
    {
        bool playing;
        bool autoSimulation;
        bool steps;
    };
    // Either condition alone must not step: not playing with automatic simulation, then playing
    // without it. The row with both comes last, so the body's speed is checked after a real step.
    for (const Case c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}})
    {
        // Reset in each round, so that a value found afterwards comes from this call and not from
        // an earlier one.
        manager->stepDuration = 0.0f;
        manager->m_AutoSimulation = c.autoSimulation;
        PhysicsFixedUpdate(c.playing);
        EXPECT_EQ(manager->stepDuration, c.steps ? kDefaultFixedTimeStep : 0.0f)
            << "playing " << c.playing << " auto " << c.autoSimulation;
    }
    EXPECT_LT(body->getLinearVelocity().y, 0.0f);
    // Without a manager the fixed update has nothing to step.
    ClearManagerContext();
    // The manager object still exists and is merely out of the context, so its stepDuration can
    // show that the fixed update did not reach it.
    manager->stepDuration = 0.0f;
    PhysicsFixedUpdate(true);
    EXPECT_EQ(manager->stepDuration, 0.0f);
    body->release();
}

// A kit that cannot start stops the start-up after "Couldn't load physics": no scene, no slots, no
// scene reset; the module stays stopped.
TEST_F(PhysicsManagerLifecycleTest, KitThatCannotStartLeavesTheModuleStopped)
{
    // The fixture has already started the module, so its traces are removed first. Otherwise the
    // slot and entry checks at the end would find the callbacks of that first start-up.
    CleanupPhysicsModule();
    UnloadCallbacks().Unregister(&PhysicsManager::ResetSceneAfterUnload);
    FixedSlot() = nullptr;
    UpdateSlot() = nullptr;
    ResetSlot() = nullptr;
    // Another foundation holds the kit, so the module's own cannot be made.
    NovodexAllocator allocator;
    ErrorStream errors;
    PhysicsKit::KitFoundation* foreign =
        PhysicsKit::CreateKitFoundation(PhysicsKit::kKitVersion, allocator, errors);
    ASSERT_NE(foreign, nullptr);
    {
        LogCapture capture;
        InitializePhysicsModule();
        EXPECT_EQ(capture.Count("Couldn't load physics"), 1u);
        // The count above compares text alone. This loop looks for a single entry that has both
        // the text and the start-up error mode.
        bool startUpError = false;
        for (const CapturedLogEntry& entry : capture.entries())
            startUpError =
                startUpError || (std::strcmp(entry.message.c_str(), "Couldn't load physics") == 0 &&
                                 entry.mode == kPhysicsStartUpErrorMode);
        EXPECT_TRUE(startUpError) << "logged with mode 0x8011";
    }
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    EXPECT_EQ(FixedSlot(), nullptr);
    EXPECT_EQ(SceneResetEntries(), 0u);
    EXPECT_EQ(GetPhysicsChangeHandles().colliderScale, -1);
    // Released while the allocator and error stream it was created with are still in scope, and
    // before TearDown shuts down the module, which is already stopped at that point.
    foreign->release();
}
