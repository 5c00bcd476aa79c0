/*
 * Starts, stores and shuts down the physics kit: the foundation, the SDK, the cooker and the
 * single scene live in file-level statics that the accessor functions hand out and that can be
 * null. InitializePhysicsModule starts the kit, then the vehicles module, then the scene, and
 * hooks the player loop last; CleanupPhysicsModule tears down the scene before the kit under it.
 * CreatePhysicsScene and ReleasePhysicsScene form a pair that also ties the transform-change
 * systems and the vehicles' scene resources to the scene's life.
 * PhysicsManager::ResetSceneAfterUnload uses that pair to swap an empty scene for one with the
 * manager's settings.
 */
#include "Modules/Physics/Public/PhysicsModule.h"

#include <algorithm>
#include <vector>

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/ControllerCallbacks.h"
#include "Modules/Physics/Public/PhysXRaycast.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Modules/Physics/Public/VehiclesModule.h"
#include "Modules/Physics/Public/PhysicsUpdate.h"
#include "Modules/Physics/Public/SimulationCallbackReceiver.h"
#include "PhysicsKit/KitMaterial.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// The allocator, error stream and dispatcher are handed to the kit by reference or address, so
// they must outlive the kit objects; static storage gives them that.
NovodexAllocator s_Allocator;
ErrorStream s_ErrorStream;
PhysxJobDispatcher s_JobDispatcher;
CompletionTask s_CompletionTask;

// Each of these needs the one above it or the SDK, so a full clean-up releases the scene first,
// then the cooker, the SDK and the foundation.
PhysicsKit::KitFoundation* s_Foundation = nullptr;
PhysicsKit::KitPhysics* s_Physics = nullptr;
PhysicsKit::KitCooking* s_Cooking = nullptr;
PhysicsKit::KitScene* s_Scene = nullptr;
PhysicsChangeHandles s_ChangeHandles;

// The change type that physics-driven animation writes carry (bit 6 of the dispatch's masks).
constexpr TransformChangeMask kPhysicsAnimationChange = TransformChangeMask(1u << 6);

// Every code except debug warnings (0x2) and performance warnings (0x80).
constexpr uint32_t kKitErrorLevel = 0xFFFFFF7Du;

void LogStartUpError(const char* text)
{
    LogEntry entry;
    entry.message = text;
    entry.mode = kPhysicsStartUpErrorMode;
    entry.file = __FILE__;
    entry.line = __LINE__;
    DispatchLogEntry(entry);
}
// The colliders' hierarchy-change system: a collider whose body changed with its parent re-creates
// its shape; the new shape has the current pose, so that transform's pending scale and pose changes
// for the colliders are dropped.
void ColliderHierarchyChangedCallback(const TransformAccess* accesses, size_t count,
                                      TransformHierarchyChangeKind, void*)
{
    const PhysicsChangeHandles& h = s_ChangeHandles;
    uint64_t colliderBits = 0;
    // The mask has one bit per system: handles 0 and 1 would give 0b11. A negative handle stands
    // for a system that is not registered and is left out, since shifting by a negative count is
    // undefined.
    for (int32_t system : {h.colliderScale, h.colliderPositionRotation})
        if (system >= 0)
            colliderBits |= uint64_t(1) << system;
    for (size_t i = 0; i < count; ++i)
    {
        TransformHierarchy* hierarchy = accesses[i].hierarchy;
        const int32_t slot = accesses[i].index;
        if (hierarchy == nullptr || slot < 0 || hierarchy->transforms[slot] == nullptr)
            continue;
        GameObject* gameObject = hierarchy->transforms[slot]->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        bool recreated = false;
        for (size_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Component* component = GameObjectGetComponentAt(*gameObject, c);
            // The reattach call stands on the left of the || on purpose: with the operands
            // swapped, the first re-created collider would stop the remaining ones of this game
            // object from being checked.
            if (component != nullptr && component->Is<Collider>())
                recreated = static_cast<Collider*>(component)->ReattachIfBodyChangedSlot() || recreated;
        }
        // Only the two collider systems lose their pending bits for this slot; changes waiting for
        // the body systems stay. When no collider was re-created, the pending changes are still
        // needed and are kept.
        if (recreated)
            hierarchy->changedMasks[slot] &= ~colliderBits;
    }
}

void UnregisterChangeSystems();

void RegisterChangeSystems()
{
    // CreatePhysicsScene registers each time it makes a scene, so the earlier handles are given
    // back first; overwriting them would leave their systems registered with nobody able to remove
    // them.
    UnregisterChangeSystems();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    PhysicsChangeHandles& h = s_ChangeHandles;
    h.colliderScale = changes.RegisterSystem("gColliderChangeHandle_S", TransformChangeMask::kWorldScale);
    h.colliderPositionRotation =
        changes.RegisterSystem("gColliderChangeHandle_TR",
                               TransformChangeMask::kWorldPosition | TransformChangeMask::kWorldRotation);
    h.bodyPosition = changes.RegisterSystem("gBodyChangeHandleT", TransformChangeMask::kWorldPosition);
    h.bodyRotation = changes.RegisterSystem("gBodyChangeHandleR", TransformChangeMask::kWorldRotation);
    h.bodyPhysicsAnimation = changes.RegisterSystem("gBodyPhysicsAnimationHandle", kPhysicsAnimationChange);
    h.colliderHierarchy = GetTransformHierarchyChangeDispatch().RegisterSystem(
        "gColliderHierarchyChangeHandle", TransformHierarchyChangeKind::kParent,
        &ColliderHierarchyChangedCallback, nullptr);
    h.colliderClosestPoint = changes.RegisterSystem(
        "gColliderClosestPointHandle", TransformChangeMask::kWorldPosition | TransformChangeMask::kWorldRotation |
                                           TransformChangeMask::kWorldScale);
    // The bit is OR-ed into the current mask so that systems others made polled stay polled. A
    // negative handle means the registration gave no system, and then there is no bit to set.
    if (h.colliderClosestPoint >= 0)
        changes.SetPolledSystems(changes.GetPolledSystems() | (uint64_t(1) << h.colliderClosestPoint));
}

// Also runs ahead of the very first registration, so it must work on handles that never named a
// system.
void UnregisterChangeSystems()
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    PhysicsChangeHandles& h = s_ChangeHandles;
    for (int32_t* handle : {&h.colliderScale, &h.colliderPositionRotation, &h.bodyPosition, &h.bodyRotation,
                            &h.bodyPhysicsAnimation, &h.colliderClosestPoint})
        changes.UnregisterSystem(handle);
    GetTransformHierarchyChangeDispatch().UnregisterSystem(&h.colliderHierarchy);
}

void FillPlayerLoopSlots()
{
    PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_PhysicsFixedUpdate) = &PhysicsFixedUpdateCallback;
    PlayerLoopSlot(PlayerLoopSystem::PreUpdate_PhysicsUpdate) = &PhysicsUpdateCallback;
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_PhysicsResetInterpolatedTransformPosition) =
        &PhysicsResetInterpolatedTransformPositionCallback;
}

// Scans the after-unload callbacks and registers only when no matching entry exists, so a repeated
// start-up does not make one unload reset the scene twice. An entry counts as ours only without
// user data, which is how it is registered below.
void AddSceneResetOnce()
{
    CallbackArray& unload = GlobalCallbacksGet()[kGlobalCallbackAfterSceneUnload];
    const auto reset = reinterpret_cast<CallbackFunction>(&PhysicsManager::ResetSceneAfterUnload);
    for (size_t i = 0; i < unload.Count(); ++i)
    {
        const CallbackArrayEntry entry = unload.EntryAt(i);
        if (entry.function == reset && !entry.hasUserData && entry.userData == nullptr)
            return;
    }
    unload.Register(&PhysicsManager::ResetSceneAfterUnload, nullptr, nullptr);
}
} // namespace

const PhysicsChangeHandles& GetPhysicsChangeHandles()
{
    return s_ChangeHandles;
}

NovodexAllocator& GetPhysicsAllocator()
{
    return s_Allocator;
}

ErrorStream& GetPhysicsErrorStream()
{
    return s_ErrorStream;
}

PhysxJobDispatcher& GetPhysicsJobDispatcher()
{
    return s_JobDispatcher;
}

CompletionTask& GetPhysicsCompletionTask()
{
    return s_CompletionTask;
}

PhysicsKit::KitFoundation* GetPhysicsFoundation()
{
    return s_Foundation;
}

PhysicsKit::KitPhysics* GetPhysicsSDK()
{
    return s_Physics;
}

PhysicsKit::KitCooking* GetPhysicsCooking()
{
    return s_Cooking;
}

PhysicsKit::KitScene* GetPhysicsScene()
{
    return s_Scene;
}

// Replaces the pointer only: the previous scene is not released, and change systems and vehicle
// resources are not touched.
void SetPhysicsScene(PhysicsKit::KitScene* scene)
{
    s_Scene = scene;
}

PhysicsKit::KitCookingParams GetModuleCookingParams()
{
    PhysicsKit::KitCookingParams params;
    params.targetPlatform = 3;
    // The same three values that StartPhysicsKit passes to CreateKitPhysics. Change them together,
    // or meshes are cooked for another scale than the SDK runs with.
    params.scale = PhysicsKit::KitTolerancesScale{1.0f, 1000.0f, 10.0f};
    // A length scales linearly and the area below with the square: at length 1 they are 0.025 and
    // 0.06, at length 2 they would be 0.05 and 0.24.
    params.skinWidth = 0.025f * params.scale.length;
    params.areaTestEpsilon = 0.06f * params.scale.length * params.scale.length;
    params.suppressTriangleMeshRemapTable = true;
    params.buildTriangleAdjacencies = false;
    params.meshPreprocessParams = 0;
    params.meshCookingHint = PhysicsKit::KitMeshCookingHint::kSimulationPerformance;
    params.meshSizePerformanceTradeOff = 0.55f;
    return params;
}

// Returns true at once when the SDK already exists. A failure after the foundation was made goes
// through StopPhysicsKit, which releases whatever was created so far, so a later call can start
// afresh.
bool StartPhysicsKit()
{
    using namespace PhysicsKit;
    if (s_Physics != nullptr)
        return true;
    s_Foundation = CreateKitFoundation(kKitVersion, s_Allocator, s_ErrorStream);
    if (s_Foundation == nullptr)
    {
        LogStartUpError("Couldn't load physics");
        return false;
    }
    // Set before the SDK is created, so the filter already applies to messages raised during its
    // creation.
    s_Foundation->setErrorLevel(kKitErrorLevel);
    s_Physics = CreateKitPhysics(kKitVersion, *s_Foundation, KitTolerancesScale{1.0f, 1000.0f, 10.0f}, false);
    if (s_Physics == nullptr)
    {
        LogStartUpError("Couldn't load physics");
        StopPhysicsKit();
        return false;
    }
    KitRegisterOptionalModules(*s_Physics);
    if (!KitInitExtensions(*s_Physics))
    {
        LogStartUpError("PxInitExtensions failed!");
        StopPhysicsKit();
        return false;
    }
    s_Cooking = KitCreateCooking(kKitVersion, *s_Foundation, GetModuleCookingParams());
    return true;
}

// Also undoes a half-finished start: each stage is checked on its own, so it may run with only the
// foundation created, or with nothing at all.
void StopPhysicsKit()
{
    using namespace PhysicsKit;
    if (s_Cooking != nullptr)
    {
        s_Cooking->release();
        s_Cooking = nullptr;
    }
    if (KitExtensionsStarted())
        KitCloseExtensions();
    if (s_Physics != nullptr)
    {
        // The first material (the default one) and any left by materials that never released theirs.
        KitMaterial* material = nullptr;
        // Index 0 is asked for every time because a release shortens the list; stepping the index
        // would skip materials. With three left, three passes release them and the fourth call
        // returns 0.
        while (s_Physics->getMaterials(&material, 1, 0) == 1)
            material->release();
        s_Physics->release();
        // The pointer is read back from the kit, not simply nulled. Should the kit still report an
        // SDK, the test below keeps the foundation alive under it.
        s_Physics = GetKitPhysics();
    }
    if (s_Foundation != nullptr && s_Physics == nullptr)
    {
        s_Foundation->release();
        s_Foundation = GetKitFoundation();
    }
}

// Returns null and leaves the current scene pointer alone when there is no SDK or the kit refuses
// the description. An existing scene is not released here, so callers replacing one call
// ReleasePhysicsScene first.
PhysicsKit::KitScene* CreatePhysicsScene(bool adaptiveForce, bool persistentContacts, int32_t broadphaseType,
                                         int32_t contactPairsMode, const AABB& bounds, int32_t subdivisions)
{
    using namespace PhysicsKit;
    if (s_Physics == nullptr)
        return nullptr;
    KitSceneDesc desc(s_Physics->getTolerancesScale());
    desc.gravity = {0.0f, -9.81f, 0.0f};
    desc.cpuDispatcher = &s_JobDispatcher;
    desc.filterShader = &PhysicsFilterShader;
    // Only the value 1 selects multi-box pruning; any other value, including an unknown one, falls
    // back to sweep-and-prune.
    desc.broadPhaseType =
        broadphaseType == 1 ? KitBroadPhaseType::kMultiBoxPruning : KitBroadPhaseType::kSweepAndPrune;
    desc.flags = kSceneEnableCcd;
    if (adaptiveForce)
        desc.flags |= kSceneAdaptiveForce;
    // The mode is a pair of bits: 0 adds neither kind of pair, 1 kinematic-kinematic, 2
    // kinematic-static and 3 both.
    if ((contactPairsMode & 1) != 0)
        desc.flags |= kSceneKinematicKinematicPairs;
    if ((contactPairsMode & 2) != 0)
        desc.flags |= kSceneKinematicStaticPairs;
    if (persistentContacts)
        desc.flags |= kSceneEnablePcm;
    KitScene* scene = s_Physics->createScene(desc);
    if (scene == nullptr)
        return nullptr;
    // Stored before the steps below because the controller manager and the vehicles get no scene
    // argument.
    s_Scene = scene;
    if (broadphaseType == 1)
    {
        const Vector3f lo = bounds.GetMin();
        const Vector3f hi = bounds.GetMax();
        std::vector<KitBounds3> regions;
        // The clamp comes before the unsigned conversion: a subdivision count of -1 would
        // otherwise turn into 4294967295.
        KitCreateRegionsFromWorldBounds(regions, {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}},
                                        uint32_t(std::max(subdivisions, 0)), 1);
        for (const KitBounds3& region : regions)
            scene->addBroadPhaseRegion({region, nullptr}, false);
    }
    RecreateControllerManager();
    scene->setGravity({0.0f, -9.81f, 0.0f});
    KitMaterial* first = nullptr;
    // The SDK outlives a scene swap, so a default material may already exist; the one at index 0
    // is then set back to the starting values. With an empty list a new one is made, which
    // StopPhysicsKit's material loop later releases.
    if (s_Physics->getMaterials(&first, 1, 0) == 1)
    {
        first->setStaticFriction(1.0f);
        first->setDynamicFriction(1.0f);
        first->setRestitution(0.01f);
    }
    else
    {
        s_Physics->createMaterial(1.0f, 1.0f, 0.01f);
    }
    RegisterChangeSystems();
    if (IVehicles* vehicles = GetVehiclesModule())
        vehicles->CreateSceneResources();
    return scene;
}

// Vehicle resources and change systems go while the scene still exists. Does nothing without a
// scene, so a repeated call is harmless.
void ReleasePhysicsScene()
{
    if (s_Scene == nullptr)
        return;
    if (IVehicles* vehicles = GetVehiclesModule())
        vehicles->ReleaseSceneResources();
    UnregisterChangeSystems();
    s_Scene->release();
    s_Scene = nullptr;
}

// The start-up scene and its controller manager.
static void StartPhysicsScene()
{
    // Broad-phase type 0 never reads the bounds or the subdivision count, so the empty box and the
    // 1 have no effect.
    CreatePhysicsScene(false, true, 0, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 1);
    CreateControllerManager();
}

void InitializePhysicsModule()
{
    PhysicsManager::RegisterRenamedFields();
    PhysXRaycast::Create();
    // A start-up while the module runs keeps its scene.
    const bool running = s_Physics != nullptr && s_Scene != nullptr;
    // When the kit fails to start, the function ends here: no player loop slots, no unload
    // callback and no module interface are installed.
    if (!running && !StartPhysicsKit())
        return;
    // Must precede the scene, since CreatePhysicsScene asks for the vehicles module to create its
    // scene resources.
    StartVehiclesModule();
    if (!running)
        StartPhysicsScene();
    FillPlayerLoopSlots();
    AddSceneResetOnce();
    InstallPhysicsModuleInterface();
}

void CleanupPhysicsModule()
{
    RemovePhysicsModuleInterface();
    PhysXRaycast::Destroy();
    // The interface and the raycast object are removed before this test because they do not depend
    // on the kit running.
    if (s_Physics == nullptr)
        return;
    ReleaseControllerManager();
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindAllObjectsOfType(PhysicMaterial::GetClassRuntimeType(), materials, ObjectSortMode::kByInstanceID);
    // The materials give up their kit objects while the SDK is alive; otherwise StopPhysicsKit's
    // loop would release those objects behind their backs.
    for (Object* material : materials)
        static_cast<PhysicMaterial*>(material)->ReleaseKitMaterial();
    // The receiver is the manager's and goes with it; the scene stops calling it.
    if (s_Scene != nullptr)
        s_Scene->setSimulationEventCallback(nullptr);
    ReleasePhysicsScene();
    // Stopped only after ReleasePhysicsScene, which still needs the module to free the vehicles'
    // scene resources.
    StopVehiclesModule();
    StopPhysicsKit();
}

PhysicsKit::KitScene* PhysicsManager::CreateScene(bool adaptiveForce, bool persistentContacts,
                                                  int32_t broadphaseType, int32_t contactPairsMode,
                                                  const AABB& bounds, int32_t subdivisions)
{
    return CreatePhysicsScene(adaptiveForce, persistentContacts, broadphaseType, contactPairsMode, bounds,
                              subdivisions);
}

void PhysicsManager::ResetSceneAfterUnload()
{
    using namespace PhysicsKit;
    if (s_Physics == nullptr || s_Scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr)
        manager->ClearTriggerPairs();
    // Waits for a running step to finish, so the actor counts below are read from a scene at rest.
    s_Scene->fetchResults(true);
    if (s_Scene->getNbActors(KitActorType::kRigidDynamic) != 0 ||
        s_Scene->getNbActors(KitActorType::kRigidStatic) != 0)
        return;
    if (manager == nullptr)
        return;
    // The list is kept for the whole swap: the materials released here are the ones awoken again
    // once the new scene stands.
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindAllObjectsOfType(PhysicMaterial::GetClassRuntimeType(), materials, ObjectSortMode::kByInstanceID);
    for (Object* material : materials)
        static_cast<PhysicMaterial*>(material)->ReleaseKitMaterial();
    // Has to run while the old scene is still current, because it clears the callback on that
    // scene.
    manager->ReleaseSimulationCallback();
    ReleasePhysicsScene();
    // Persistent contacts are switched on only by a contacts generation of exactly 1.
    CreateScene(manager->m_EnableAdaptiveForce, manager->m_ContactsGeneration == 1, manager->m_BroadphaseType,
                manager->m_ContactPairsMode, manager->m_WorldBounds, manager->m_WorldSubdivisions);
    s_Scene->setSimulationEventCallback(nullptr);
    // The new scene reports to a new receiver of the manager.
    manager->AttachSimulationCallback();
    // Materials come before the manager, whose default material may be one of them and needs its
    // kit object by then.
    for (Object* material : materials)
        material->AwakeFromLoad(kAwakeFromCode);
    // Comes last because CreatePhysicsScene leaves gravity and the first material at fixed values
    // instead of the manager's settings.
    manager->AwakeFromLoad(kAwakeFromCode);
}
