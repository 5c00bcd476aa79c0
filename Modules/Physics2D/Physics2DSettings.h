#pragma once
// Physics2DSettings: the project-wide game manager of 2D physics (manager slot 14, reached with
// GetPhysics2DSettings). It holds gravity, the default material, the iteration counts, the solver's
// tolerances and limits, the sleeping thresholds, the query and callback switches, the job batch
// sizes of the parallel step (PhysicsJobOptions2D) and the 32 x 32 layer collision matrix. Awake
// sanitises the values and pushes them into the solver's process-wide settings record and into the
// world's gravity.
//
// Stored form, version 3: "m_Gravity" (meta 0x200000), "m_DefaultMaterial", the two iteration
// counts, eleven floats, "m_JobOptions" (meta 0x800000, its own version 2), five bools and the layer
// matrix. Older names are registered with the class: "m_RaycastsHitTriggers",
// "m_RaycastsStartInColliders" and "m_MinPenetrationForPenalty". A stored matrix of any length is
// brought to 32 rows: missing rows collide with everything, rows past 32 are dropped.
//
// The class's initialisation creates the 2D physics manager and its world and puts the module's two
// player-loop callbacks in their slots; its clean-up destroys both.
//
// Main thread only: the solver's step reads the settings record without locking.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

class PhysicsMaterial2D;

inline constexpr int32_t kPhysics2DSettingsClassID = 19;
inline constexpr int32_t kPhysics2DLayerCount = 32;
inline constexpr float kPhysics2DValueMinimum = 0.0001f;
inline constexpr float kPhysics2DValueMaximum = 1000000.0f;
inline constexpr float kDegreesToRadians2D = 0.017453292f;

// The job batch sizes of the task-parallel step, as stored (version 2).
struct PhysicsJobOptions2D
{
    bool useMultithreading = false;
    bool useConsistencySorting = false;
    int32_t m_InterpolationPosesPerJob = 100;
    int32_t m_NewContactsPerJob = 30;
    int32_t m_CollideContactsPerJob = 100;
    int32_t m_ClearFlagsPerJob = 200;
    int32_t m_ClearBodyForcesPerJob = 200;
    int32_t m_SyncDiscreteFixturesPerJob = 50;
    int32_t m_SyncContinuousFixturesPerJob = 50;
    int32_t m_FindNearestContactsPerJob = 100;
    int32_t m_UpdateTriggerContactsPerJob = 100;
    int32_t m_IslandSolverCostThreshold = 100;
    int32_t m_IslandSolverBodyCostScale = 1;
    int32_t m_IslandSolverContactCostScale = 10;
    int32_t m_IslandSolverJointCostScale = 10;
    int32_t m_IslandSolverBodiesPerJob = 50;
    int32_t m_IslandSolverContactsPerJob = 50;

    static const char* GetTypeString() { return "PhysicsJobOptions2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Each of the fifteen counts brought into 1..1,000,000.
    void Clamp();
};

class Physics2DSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(Physics2DSettings)
public:
    Physics2DSettings(MemLabelId label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    // Registers the class in the module "Physics2D": the older field names, the manager with its
    // world and player-loop slots and the after-unload world rebuild (added once) at initialisation,
    // the world's destruction at clean-up.
    static bool RegisterPhysics2DSettingsClass(const char* moduleName = "Physics2D");
    static void RegisterRenamedFields();

    // The defaults, then the solver settings.
    void Reset() override;
    // The clamps of the stored values.
    void CheckConsistency() override;
    // CheckConsistency, ApplyGravity, ApplySolverSettings.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Leaves the manager table.
    void MainThreadCleanup() override;

    // Into the solver's settings record: angles in radians, the two speed limits with their squares,
    // a copy of the job options.
    void ApplySolverSettings() const;
    // The world's gravity; unless it is (0, 0), sleeping dynamic bodies with a non-zero gravity scale
    // wake.
    void ApplyGravity() const;

    // True when the layers do not collide; a layer outside 0..31 logs "Failed
    // GetIgnoreLayerCollision : layer numbers must be between 0 and 31" and gives false.
    bool GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const;
    void SetAutoSyncTransforms(bool value) { m_AutoSyncTransforms = value; }

    Vector2f m_Gravity{0.0f, -9.81f};
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    float m_MaxAngularCorrection = 8.0f;
    float m_MaxTranslationSpeed = 100.0f;
    float m_MaxRotationSpeed = 360.0f;
    float m_BaumgarteScale = 0.2f;
    float m_BaumgarteTimeOfImpactScale = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    float m_AngularSleepTolerance = 2.0f;
    float m_DefaultContactOffset = 0.01f;
    PhysicsJobOptions2D m_JobOptions;
    bool m_AutoSimulation = true;
    bool m_QueriesHitTriggers = true;
    bool m_QueriesStartInColliders = true;
    bool m_CallbacksOnDisable = true;
    bool m_AutoSyncTransforms = true;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;

private:
    void SetDefaults();
    void NormalizeLayerMatrix();
};

// Manager slot 14, or null.
Physics2DSettings* GetPhysics2DSettings();
