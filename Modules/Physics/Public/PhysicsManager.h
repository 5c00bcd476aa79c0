#pragma once
// PhysicsManager: the project-wide game manager of 3D physics (manager slot 9, reached with
// GetPhysicsManager). It holds the stored physics settings (gravity, default material, thresholds,
// solver iteration counts, the layer collision matrix, the simulation and synchronisation switches,
// the broad-phase choice), applies gravity, bounce threshold and the default material to the kit,
// and keeps the mesh cooker. The kit objects themselves are module-wide (PhysicsModule.h).
//
// Stored form, version 7: "m_RaycastsHitTriggers" is read in place of "m_QueriesHitTriggers" from
// version 1 and a bool "m_EnablePCM" in place of "m_ContactsGeneration" from version 3; four older
// names of other fields are registered when the module starts. Reads clamp the iteration counts to
// 1..255, route the contact offset and cloth values through their setters, and bring a layer matrix
// of any length to 32 rows (missing rows collide with everything, rows past 32 are dropped).
//
// Main thread only.

#include <cstdint>

#include "Modules/Physics/Public/PhysicsQuery.h"
#include "PhysicsKit/KitTypes.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Collider;
class PhysicMaterial;
class Rigidbody;
class SimulationCallbackReceiver;
struct MessageIdentifier;
struct PhysicsReportBuffers;

// An intrusive circular list node of the manager's body lists (a head links to itself once used;
// a node is unlinked while `next` is null).
struct RigidbodyListNode
{
    RigidbodyListNode* previous = nullptr;
    RigidbodyListNode* next = nullptr;
    // The body, or the collider of a body's concave-mesh list.
    Object* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    // Links `node` at the end of the list this head starts (unlinked first).
    void PushBack(RigidbodyListNode& node);
    bool IsEmpty() const { return next == nullptr || next == this; }
};

// An interpolated body's record: its kit pose before the last step and a reset request (1: new, or
// moved directly since the last step; the interpolation pass skips it until the next step's pose
// recording clears it).
struct InterpolationRecord
{
    RigidbodyListNode node;
    Vector3f previousPosition{0.0f, 0.0f, 0.0f};
    Quaternionf previousRotation = Quaternionf::identity();
    Rigidbody* body = nullptr;
    int32_t reset = 1;
};

// The last of the 64 body lists; bodies deeper than 62 share it.
inline constexpr int32_t kMaxBodyDepth = 63;

// A collider's deferred message, embedded in the collider that raises it: logged once per distinct
// text, with the collider's hierarchy path, at the next simulation step. Queueing a linked record
// moves it to the end, so a collider has at most one pending record of each kind.
struct DeferredColliderMessage
{
    DeferredColliderMessage* previous = nullptr;
    DeferredColliderMessage* next = nullptr;
    const char* text = nullptr;
    Collider* collider = nullptr;
    // Set: logged as a warning; clear: as an error.
    bool warning = true;

    bool IsLinked() const { return next != nullptr; }
    // Leaves its list (nothing when not linked).
    void Unlink();
};

namespace PhysicsKit
{
class KitCooking;
class KitScene;
} // namespace PhysicsKit

inline constexpr int32_t kPhysicsManagerClassID = 55;
inline constexpr int32_t kPhysicsLayerCount = 32;

// The contact offset a new physics manager starts with, and the one a collider made while no
// physics manager exists takes (a collider's offset is always greater than zero).
inline constexpr float kDefaultContactOffset = 0.01f;

class PhysicsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(PhysicsManager)
public:
    PhysicsManager(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    // Registers the class in the module "Physics" with the module start-up and shut-down as its
    // class callbacks.
    static bool RegisterPhysicsManagerClass(const char* moduleName = "Physics");
    // The older field names the stored form still accepts.
    static void RegisterRenamedFields();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // Before destruction: unlinks every record of the interpolation list, the depth lists and the
    // deferred messages (the records belong to their owners), releases the simulation callback and
    // clears it on the scene, then leaves the manager table.
    void MainThreadCleanup() override;
    // The last clean-up before destruction: the body lists and deferred messages unlinked (their
    // records belong to their owners), the simulation callback released and the manager out of
    // the manager table.
    void PreDestroyCleanup();

    void ApplyDefaultMaterial();

    // The module's scene with these settings (CreatePhysicsScene, PhysicsModule.h).
    static PhysicsKit::KitScene* CreateScene(bool adaptiveForce, bool persistentContacts,
                                             int32_t broadphaseType, int32_t contactPairsMode,
                                             const AABB& bounds, int32_t subdivisions);
    // After a scene unload (the after-scene-unload callbacks; nothing while the kit is stopped):
    // empties the manager's trigger-pair maps and completes the scene's results; a scene left
    // without actors is replaced by one with the manager's adaptive force, contacts generation,
    // broad phase, contact pairs, world bounds and subdivisions, reporting to a new receiver of the
    // manager, the physic materials' kit materials re-created and the manager awoken again. A scene
    // that still holds actors, or one without a manager to take settings from, stays.
    static void ResetSceneAfterUnload();

    // The fixed update: Simulate with the time manager's fixed step while m_AutoSimulation is on.
    void FixedUpdate();
    // One kit step of `step` seconds through the completion task, results fetched before it returns.
    // A step that is not positive, or one asked for during a step, is refused with its warning; a
    // world without static and dynamic bodies is not stepped. stepStartTime and stepDuration describe
    // the last step run.
    void Simulate(float step);
    // How many steps the kit took (Simulate calls that stepped the world) since the manager was made.
    uint64_t GetSimulationCount() const { return simulationCount; }

    // Links the record at the end of the deferred messages (unlinked first).
    void QueueDeferredMessage(DeferredColliderMessage& message);
    // Logs every queued record ("<text> <context>", once per distinct text, with the collider's
    // instance ID) and empties the list. Simulate does this before anything else of the step.
    void LogDeferredMessages();
    size_t GetDeferredMessageCount() const;

    // Completes every fence of pendingFences (the pose-recording job of the coming step) and
    // empties the list.
    void FinishPendingWork();
    size_t GetPendingFenceCount() const { return pendingFences.size(); }
    // Pushes transform changes made outside physics to the kit: bodies' poses (teleports) or
    // kinematic targets, colliders' shape poses and scales.
    void SyncTransforms();
    // SyncTransforms when m_AutoSyncTransforms is on.
    void AutoSyncTransforms();
    // Drops the pending changes of the collider and body position and rotation systems, so that
    // what physics wrote is not pushed back.
    void ClearOwnTransformChanges();
    // The colliders' interest in their transform, counted per game object by its instance ID (0
    // for a collider without one): a key's first registration switches the transform's interest in
    // the collider scale and position-rotation systems and its hierarchy interest in the collider
    // hierarchy system on, its last removal switches them off (nothing to switch without a
    // transform hierarchy). Main thread only.
    static void RegisterColliderTransform(Collider& collider, bool add);
    // How many colliders of the game object with this instance ID are registered (0 when none).
    static int32_t GetColliderTransformRefCount(int32_t gameObjectInstanceID);
    // Switches the body's transform's interest in the body position, rotation and
    // physics-animation systems on or off (nothing without a transform hierarchy).
    static void SetBodyTransformInterest(Rigidbody& body, bool on);
    // Appends the body to the list of hierarchy depth `depth`; past 62 the error "Too deep hierarchy
    // to perform rigidbody ordering. Nested rigidbodies might look strange" and the last list.
    void SetBodyDepth(size_t depth, Rigidbody& body);
    RigidbodyListNode& GetBodyList(int32_t depth) { return bodiesByDepth[depth]; }
    RigidbodyListNode& GetInterpolationList() { return interpolatedBodies; }
    // After a step, shallow bodies first: kinematic bodies with a pending target follow their
    // transform; other awake bodies get their frozen axes enforced and their pose written to the
    // transform ("OnDidVelocityChange" to game objects that handle it).
    void WriteBackBodyPoses();
    // Moves interpolated bodies' transforms between the last two steps (interpolation) or past the
    // last one (extrapolation) for the frame time.
    void InterpolateBodies();
    // The same at a given current time (seconds on the time manager's clock).
    void InterpolateBodiesAt(double currentTime);
    // Restores interpolated bodies' transforms to their last step poses.
    void ResetInterpolatedTransforms();

    // The scene queries (PhysicsQuery.h).
    const PhysicsQuery& GetPhysicsQuery() const { return physicsQuery; }

    // ---- Reports of the step (SimulationCallbackReceiver.h) ----
    // The manager's receiver of the scene's simulation events; null after MainThreadCleanup.
    SimulationCallbackReceiver* GetSimulationCallbackReceiver() { return receiver; }
    // Releases the receiver (cleared on the scene when it was the scene's), makes a new one for this
    // manager and sets it as the scene's simulation-event callback when a scene exists.
    void AttachSimulationCallback();
    // Releases the receiver and clears it on the scene when it was the scene's.
    void ReleaseSimulationCallback();
    PhysicsReportBuffers& GetReports() { return *reports; }
    // Empties both trigger-pair maps and frees their removal arrays.
    void ClearTriggerPairs();
    // True when both word1 colliders exist and the first one ignores the second.
    static bool ColliderPairIgnored(const PhysicsKit::KitFilterData& a, const PhysicsKit::KitFilterData& b);
    // Trigger enter and exit messages, then stay messages, then collision messages, under the
    // state flag that forbids immediate destruction; then the joint breaks.
    void ProcessReports();
    void ProcessTriggerReports();
    void SendTriggerStayMessages();
    void ProcessContactReports();
    void ProcessBrokenConstraints();
    // To the trigger, to the other side's body (or the other collider), to the other collider when it
    // is a trigger elsewhere, to the trigger's body when it sits elsewhere.
    void SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message);
    void PurgeMarkedTriggerPairs();
    // Tracked pairs involving the collider (or the body's colliders) join the stay pairs.
    void RefreshTriggerPairsForCollider(const Collider& collider);
    void RefreshTriggerPairsForBody(const Rigidbody& body);
    // Pairs involving the collider (or the body's colliders) are marked removed: no stay, no exit.
    void ForgetTriggerPairsForCollider(const Collider& collider);
    void ForgetTriggerPairsForBody(const Rigidbody& body);

    PhysicMaterial* ResolveMaterialReference(PPtr<PhysicMaterial> reference) const;
    PhysicMaterial* GetDefaultMaterialCache() const { return defaultMaterialCache; }

    // True when the layers do not collide; layers outside 0-31 log an error and collide.
    bool GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const;
    // Refused (logged, old value kept) when not positive or not finite.
    void SetDefaultContactOffset(float value);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetClothInterCollisionDistance(float value);
    void SetClothInterCollisionStiffness(float value);

    // The settings as stored.
    Vector3f m_Gravity{0.0f, -9.81f, 0.0f};
    float m_SleepThreshold = 0.005f;
    float m_DefaultContactOffset = kDefaultContactOffset;
    float m_BounceThreshold = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_EnableAdaptiveForce = false;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    int32_t m_DefaultSolverIterations = 6;
    int32_t m_DefaultSolverVelocityIterations = 1;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    // Set once at construction: the interpolation pass runs while true.
    bool interpolationEnabled = true;
    int32_t m_ContactsGeneration = 1;
    bool m_QueriesHitBackfaces = false;
    bool m_AutoSimulation = true;
    double stepStartTime = 0.0;
    float stepDuration = 0.0f;
    bool m_AutoSyncTransforms = true;
    bool inSimulation = false;
    uint64_t simulationCount = 0;
    float m_ClothInterCollisionDistance = 0.0f;
    float m_ClothInterCollisionStiffness = 0.0f;
    bool m_ClothInterCollisionSettingsToggle = false;
    int32_t m_ContactPairsMode = 0;
    int32_t m_BroadphaseType = 0;
    AABB m_WorldBounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(250.0f, 250.0f, 250.0f)};
    int32_t m_WorldSubdivisions = 8;

private:
    void SetDefaults();
    void NormalizeLayerMatrix();
    // Unlinks the records of the interpolation list, the depth lists and the deferred messages.
    void UnlinkRecords();

    PhysicsQuery physicsQuery;
    PhysicMaterial* defaultMaterialCache = nullptr;
    PhysicsKit::KitCooking* meshCooker = nullptr;
    // The head of the circular list of deferred messages.
    DeferredColliderMessage deferredMessages;
    RigidbodyListNode bodiesByDepth[kMaxBodyDepth + 1];
    RigidbodyListNode interpolatedBodies;
    SimulationCallbackReceiver* receiver = nullptr;
    PhysicsReportBuffers* reports = nullptr;
    // The jobs FinishPendingWork completes (the pose recording of the coming step).
    dynamic_array<JobFence> pendingFences{kMemPhysics};
    // The records the pose-recording job walks.
    dynamic_array<InterpolationRecord*> poseRecords;

public:
    // The smallest number of records one pose-recording batch takes; at most 16 batches and at most
    // two a worker and two more.
    static constexpr size_t kPoseBatchSize = 256;
    // Schedules the pose recording over the interpolation records: each clears its reset request and,
    // for interpolating bodies, keeps the kit pose as the previous pose. The number of batches run.
    unsigned RecordBodyPoses();
};

// Manager slot 9, or null.
PhysicsManager* GetPhysicsManager();
