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

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Collider;
class PhysicMaterial;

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
    // Leaves the manager table.
    void MainThreadCleanup() override;

    void ApplyDefaultMaterial();

    // The module's scene with these settings (CreatePhysicsScene, PhysicsModule.h).
    static PhysicsKit::KitScene* CreateScene(bool adaptiveForce, bool persistentContacts,
                                             int32_t broadphaseType, int32_t contactPairsMode,
                                             const AABB& bounds, int32_t subdivisions);
    // After a scene unload (the after-scene-unload callbacks; nothing while the kit is stopped):
    // completes the scene's results; a scene left without actors is replaced by one with the
    // manager's adaptive force, contacts generation, broad phase, contact pairs, world bounds and
    // subdivisions, the physic materials' kit materials re-created and the manager awoken again. A
    // scene that still holds actors, or one without a manager to take settings from, stays.
    static void ResetSceneAfterUnload();

    // The fixed update: Simulate with the time manager's fixed step while m_AutoSimulation is on.
    void FixedUpdate();
    // One kit step of `step` seconds through the completion task, results fetched before it returns.
    // A step that is not positive, or one asked for during a step, is refused with its warning; a
    // world without static and dynamic bodies is not stepped. stepStartTime and stepDuration describe
    // the last step run.
    void Simulate(float step);

    // Links the record at the end of the deferred messages (unlinked first).
    void QueueDeferredMessage(DeferredColliderMessage& message);
    // Logs every queued record ("<text> <context>", once per distinct text, with the collider's
    // instance ID) and empties the list. Simulate does this before anything else of the step.
    void LogDeferredMessages();
    size_t GetDeferredMessageCount() const;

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
    float m_DefaultContactOffset = 0.01f;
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

    PhysicMaterial* defaultMaterialCache = nullptr;
    PhysicsKit::KitCooking* meshCooker = nullptr;
    // The head of the circular list of deferred messages.
    DeferredColliderMessage deferredMessages;
};

// Manager slot 9, or null.
PhysicsManager* GetPhysicsManager();
