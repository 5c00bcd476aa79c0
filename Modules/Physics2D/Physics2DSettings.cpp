/*
 * Holds the project-wide 2D physics settings as a serialised manager object and carries them into
 * the running solver. Values come in through SetDefaults or Transfer, are forced into range by
 * CheckConsistency, and then go two ways: ApplySolverSettings copies them into the solver's shared
 * settings, and ApplyGravity writes to the current world. AwakeFromLoad runs these steps in that
 * order, so the solver receives clamped numbers after a load. Registering the settings class also
 * ties the module's start and end to it: its initialiser creates the manager, the world and the
 * player loop callbacks, and its cleanup takes them down.
 */
#include "Modules/Physics2D/Physics2DSettings.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

IMPLEMENT_OBJECT_CLASS(Physics2DSettings, kPhysics2DSettingsClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(Physics2DSettings)

namespace
{
constexpr uint32_t kGravityMetaFlags = 0x200000;
constexpr uint32_t kJobOptionsMetaFlags = 0x800000;

float ClampValue(float value)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, ends at
    // the minimum too. Positive infinity passes this test and is cut to the maximum below.
    if (!(value >= kPhysics2DValueMinimum))
        return kPhysics2DValueMinimum;
    return std::min(value, kPhysics2DValueMaximum);
}

int32_t ClampJobOption(int32_t value)
{
    return std::clamp(value, Solver2D::kJobOptionMinimum, Solver2D::kJobOptionMaximum);
}

void FixedUpdateCallback()
{
    // The play state is read on each call, so the installed callback needs no change when play
    // starts or stops.
    Physics2DFixedUpdate(GetPlayerLoopIsPlaying());
}

void UpdateCallback()
{
    Physics2DUpdate(GetPlayerLoopIsPlaying());
}

// Registers the world rebuild after scene unload unless it is already there. Module cleanup leaves
// the entry in the array, so initialising a second time would otherwise add it twice and run the
// rebuild twice per unload.
void AddWorldRebuildOnce()
{
    CallbackArray& unload = GlobalCallbacksGet()[kGlobalCallbackAfterSceneUnload];
    // Cast to the array's stored function type only to compare addresses; nothing is called
    // through this pointer here.
    const auto rebuild = reinterpret_cast<CallbackFunction>(&PhysicsManager2D::RecreateWorldIfEmpty);
    for (size_t i = 0; i < unload.Count(); ++i)
    {
        const CallbackArrayEntry entry = unload.EntryAt(i);
        // Matches exactly what the Register call below stores: this function, without user data.
        // The same function registered with user data would count as a different entry.
        if (entry.function == rebuild && !entry.hasUserData && entry.userData == nullptr)
            return;
    }
    unload.Register(&PhysicsManager2D::RecreateWorldIfEmpty, nullptr, nullptr);
}

void InitializePhysics2DModule()
{
    // The old field names must be known before any settings data is read, and class initialisation
    // comes before an instance can load.
    Physics2DSettings::RegisterRenamedFields();
    AddWorldRebuildOnce();
    // The world starts without gravity. The configured value arrives when a settings object awakes
    // and calls ApplyGravity, which needs this world to exist.
    CreatePhysicsManager2D().CreateWorld(Vector2f(0.0f, 0.0f));
    PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_Physics2DFixedUpdate) = &FixedUpdateCallback;
    PlayerLoopSlot(PlayerLoopSystem::PreUpdate_Physics2DUpdate) = &UpdateCallback;
}

void CleanupPhysics2DModule()
{
    // The world is destroyed through its manager, so this has to come before the manager itself
    // goes. A manager that was never created is passed over.
    if (PhysicsManager2D* manager = GetPhysicsManager2DInstance())
        manager->DestroyWorld();
    DestroyPhysicsManager2D();
    PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_Physics2DFixedUpdate) = nullptr;
    PlayerLoopSlot(PlayerLoopSystem::PreUpdate_Physics2DUpdate) = nullptr;
}
// The module's classes in the engine class list: the material, the bodies and colliders, then the
// settings, whose class initialisation creates the manager and its world.
bool RegisterPhysics2DEngineClasses()
{
    // Each result is stored first and combined at the end. Chaining the calls with && would stop
    // at the first failure and leave the later classes unregistered.
    const bool material = PhysicsMaterial2D::RegisterPhysicsMaterial2DClass();
    const bool body = Rigidbody2D::RegisterRigidbody2DClass();
    const bool collider = Collider2D::RegisterCollider2DClass();
    const bool box = BoxCollider2D::RegisterBoxCollider2DClass();
    const bool polygon = PolygonCollider2D::RegisterPolygonCollider2DClass();
    const bool composite = CompositeCollider2D::RegisterCompositeCollider2DClass();
    const bool settings = Physics2DSettings::RegisterPhysics2DSettingsClass();
    return material && body && collider && box && polygon && composite && settings;
}
} // namespace

REGISTER_ENGINE_CLASS("Physics2D", kEngineClassOrderBehaviours + 60, &RegisterPhysics2DEngineClasses);

// One routine serves every transfer direction, and the strings are the stored field names.
// Changing a string cuts the link to saved data unless the old name is registered as renamed, as
// RegisterRenamedFields does for the settings.
template <class TransferFunction>
void PhysicsJobOptions2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(useMultithreading, "useMultithreading");
    transfer.Transfer(useConsistencySorting, "useConsistencySorting");
    transfer.Transfer(m_InterpolationPosesPerJob, "m_InterpolationPosesPerJob");
    transfer.Transfer(m_NewContactsPerJob, "m_NewContactsPerJob");
    transfer.Transfer(m_CollideContactsPerJob, "m_CollideContactsPerJob");
    transfer.Transfer(m_ClearFlagsPerJob, "m_ClearFlagsPerJob");
    transfer.Transfer(m_ClearBodyForcesPerJob, "m_ClearBodyForcesPerJob");
    transfer.Transfer(m_SyncDiscreteFixturesPerJob, "m_SyncDiscreteFixturesPerJob");
    transfer.Transfer(m_SyncContinuousFixturesPerJob, "m_SyncContinuousFixturesPerJob");
    transfer.Transfer(m_FindNearestContactsPerJob, "m_FindNearestContactsPerJob");
    transfer.Transfer(m_UpdateTriggerContactsPerJob, "m_UpdateTriggerContactsPerJob");
    transfer.Transfer(m_IslandSolverCostThreshold, "m_IslandSolverCostThreshold");
    transfer.Transfer(m_IslandSolverBodyCostScale, "m_IslandSolverBodyCostScale");
    transfer.Transfer(m_IslandSolverContactCostScale, "m_IslandSolverContactCostScale");
    transfer.Transfer(m_IslandSolverJointCostScale, "m_IslandSolverJointCostScale");
    transfer.Transfer(m_IslandSolverBodiesPerJob, "m_IslandSolverBodiesPerJob");
    transfer.Transfer(m_IslandSolverContactsPerJob, "m_IslandSolverContactsPerJob");
}

void PhysicsJobOptions2D::Clamp()
{
    // Walks the addresses of all fifteen integer options so that one loop limits them in place;
    // the two switches need no range. A new integer option has to be added here as well as in
    // Transfer and ApplySolverSettings.
    for (int32_t* value :
         {&m_InterpolationPosesPerJob, &m_NewContactsPerJob, &m_CollideContactsPerJob, &m_ClearFlagsPerJob,
          &m_ClearBodyForcesPerJob, &m_SyncDiscreteFixturesPerJob, &m_SyncContinuousFixturesPerJob,
          &m_FindNearestContactsPerJob, &m_UpdateTriggerContactsPerJob, &m_IslandSolverCostThreshold,
          &m_IslandSolverBodyCostScale, &m_IslandSolverContactCostScale, &m_IslandSolverJointCostScale,
          &m_IslandSolverBodiesPerJob, &m_IslandSolverContactsPerJob})
        *value = ClampJobOption(*value);
}

// Returns null when the context holds no settings or an object of another class. The exact type
// comparison is what makes the static_cast valid, so an object of a derived class would also give
// null.
Physics2DSettings* GetPhysics2DSettings()
{
    Object* manager = GetManagerPtrFromContext(kManagerPhysics2DSettings);
    return manager != nullptr && manager->GetRuntimeType() == Physics2DSettings::GetClassRuntimeType()
               ? static_cast<Physics2DSettings*>(manager)
               : nullptr;
}

Physics2DSettings::Physics2DSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    // Fills the fields only. The solver keeps its present values until Reset or AwakeFromLoad
    // applies this object.
    SetDefaults();
}

Physics2DSettings::~Physics2DSettings() = default;

bool Physics2DSettings::RegisterPhysics2DSettingsClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    // Class registration is the only place that connects the module's start and end functions, so
    // the manager and its world live as long as this class is initialised.
    extras.initialize = InitializePhysics2DModule;
    extras.cleanup = CleanupPhysics2DModule;
    return RegisterClass(moduleName, extras);
}

// Maps each old stored name (second argument) to the name Transfer uses now (third argument), so
// data saved under the old names still reaches its field.
void Physics2DSettings::RegisterRenamedFields()
{
    RegisterRenamedField("Physics2DSettings", "m_RaycastsHitTriggers", "m_QueriesHitTriggers");
    RegisterRenamedField("Physics2DSettings", "m_RaycastsStartInColliders", "m_QueriesStartInColliders");
    RegisterRenamedField("Physics2DSettings", "m_MinPenetrationForPenalty", "m_DefaultContactOffset");
}

void Physics2DSettings::SetDefaults()
{
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    // Angular values are kept in degrees here, as are the rotation speed and the angular sleep
    // tolerance below; ApplySolverSettings converts them to radians.
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_DefaultContactOffset = 0.01f;
    m_JobOptions = PhysicsJobOptions2D();
    m_AutoSimulation = true;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_CallbacksOnDisable = true;
    m_AutoSyncTransforms = true;
    // Cleared first because resize gives the fill value only to rows it adds. Without this, a
    // reset would keep the existing rows and their ignored layer pairs.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize(kPhysics2DLayerCount, 0xFFFFFFFFu);
}

// Brings the matrix to exactly one row per layer and leaves the rows it keeps untouched. Surplus
// rows are cut; absent ones are added with every bit set, meaning they collide with everything.
// With three stored rows, rows 0 to 2 keep their bits and row 3 onwards ignores nothing.
void Physics2DSettings::NormalizeLayerMatrix()
{
    if (m_LayerCollisionMatrix.size() > size_t(kPhysics2DLayerCount))
        m_LayerCollisionMatrix.resize(kPhysics2DLayerCount);
    while (m_LayerCollisionMatrix.size() < size_t(kPhysics2DLayerCount))
        m_LayerCollisionMatrix.push_back(0xFFFFFFFFu);
}

template <class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // A remap pass only rewrites object references, and the default material is the only one among
    // these fields, so the rest is skipped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    }
    else
    {
        transfer.Transfer(m_Gravity, "m_Gravity", kGravityMetaFlags);
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
        transfer.Transfer(m_PositionIterations, "m_PositionIterations");
        transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
        transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
        transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
        transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
        transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
        transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
        transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
        transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
        transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
        transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
        transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
        transfer.Transfer(m_JobOptions, "m_JobOptions", kJobOptionsMetaFlags);
        transfer.Align();
        transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
        transfer.Transfer(m_CallbacksOnDisable, "m_CallbacksOnDisable");
        transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
        // Pads after the five flags so that the matrix that follows starts on an aligned position.
        // Reading and writing share this call and therefore agree on the layout.
        transfer.Align();
        transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
        transfer.Align();
        // Stored data may hold any number of rows, so the count is corrected as soon as it is
        // read. The numeric fields stay as read until CheckConsistency.
        if constexpr (TransferFunction::IsReading())
            NormalizeLayerMatrix();
    }
}

void Physics2DSettings::Reset()
{
    Super::Reset();
    SetDefaults();
    // The solver works from its own copy, so the restored defaults have no effect on it until they
    // are copied again.
    ApplySolverSettings();
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Iteration counts have a lower limit only: 0 or a negative count becomes 1, while large
    // counts are kept.
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    // Every field in this list shares one range. Gravity is left out because its components may be
    // negative or zero, and the contact offset because it has a tighter upper limit.
    for (float* value :
         {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
          &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
          &m_LinearSleepTolerance, &m_AngularSleepTolerance})
        *value = ClampValue(*value);
    // Clamping first replaces NaN with the minimum before std::min sees it. An offset of 5 ends at
    // 1, and 0.01 stays.
    m_DefaultContactOffset = std::min(ClampValue(m_DefaultContactOffset), 1.0f);
    // One bad component replaces the whole vector: (3, infinity) becomes (0, -9.81), not (3,
    // -9.81).
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        m_Gravity = Vector2f(0.0f, -9.81f);
    m_JobOptions.Clamp();
    NormalizeLayerMatrix();
}

void Physics2DSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Must come before both apply steps, which copy the fields without checking them. The contacts
    // are cleared last, so those made afterwards already see the new solver values.
    CheckConsistency();
    ApplyGravity();
    ApplySolverSettings();
    // Outside play, changed settings take effect on contacts made anew.
    if (m_AutoSimulation)
        if (PhysicsManager2D* manager = GetPhysicsManager2DInstance())
            manager->ClearContactsWhenNotPlaying();
}

void Physics2DSettings::MainThreadCleanup()
{
    // Only the instance the context currently holds is taken out, so destroying a spare settings
    // object leaves the active one in place. It is done before the base cleanup, while the object
    // is still whole.
    if (GetManagerPtrFromContext(kManagerPhysics2DSettings) == this)
        GameManagerRemoveFromContext(this);
    Super::MainThreadCleanup();
}

// Overwrites the solver's shared settings, which do not belong to one world. Iteration counts,
// gravity, the simulation and query flags and the layer matrix are not part of this copy. Any
// later change to a copied field needs another call to reach the solver.
void Physics2DSettings::ApplySolverSettings() const
{
    Solver2D::b2SolverSettings& s = Solver2D::GetSolverSettings();
    s.contactOffset = m_DefaultContactOffset;
    s.velocityThreshold = m_VelocityThreshold;
    s.maxLinearCorrection = m_MaxLinearCorrection;
    // Degrees become radians: the default 8 gives about 0.1396.
    s.maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians2D;
    s.maxTranslationSpeed = m_MaxTranslationSpeed;
    // The square is stored beside the speed, 100 giving 10000, and both must be written together
    // or the solver would hold two different limits.
    s.maxTranslationSpeedSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    s.maxRotationSpeed = m_MaxRotationSpeed * kDegreesToRadians2D;
    // Squares the value already converted to radians: 360 degrees is about 6.283, and its square
    // about 39.48. Using the field in degrees here would give 129600.
    s.maxRotationSpeedSquared = s.maxRotationSpeed * s.maxRotationSpeed;
    s.baumgarteScale = m_BaumgarteScale;
    s.baumgarteTimeOfImpactScale = m_BaumgarteTimeOfImpactScale;
    s.timeToSleep = m_TimeToSleep;
    s.linearSleepTolerance = m_LinearSleepTolerance;
    s.angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians2D;
    Solver2D::b2SolverJobOptions& j = s.jobOptions;
    const PhysicsJobOptions2D& o = m_JobOptions;
    j.useMultithreading = o.useMultithreading;
    j.useConsistencySorting = o.useConsistencySorting;
    j.interpolationPosesPerJob = o.m_InterpolationPosesPerJob;
    j.newContactsPerJob = o.m_NewContactsPerJob;
    j.collideContactsPerJob = o.m_CollideContactsPerJob;
    j.clearFlagsPerJob = o.m_ClearFlagsPerJob;
    j.clearBodyForcesPerJob = o.m_ClearBodyForcesPerJob;
    j.syncDiscreteFixturesPerJob = o.m_SyncDiscreteFixturesPerJob;
    j.syncContinuousFixturesPerJob = o.m_SyncContinuousFixturesPerJob;
    j.findNearestContactsPerJob = o.m_FindNearestContactsPerJob;
    j.updateTriggerContactsPerJob = o.m_UpdateTriggerContactsPerJob;
    j.islandSolverCostThreshold = o.m_IslandSolverCostThreshold;
    j.islandSolverBodyCostScale = o.m_IslandSolverBodyCostScale;
    j.islandSolverContactCostScale = o.m_IslandSolverContactCostScale;
    j.islandSolverJointCostScale = o.m_IslandSolverJointCostScale;
    j.islandSolverBodiesPerJob = o.m_IslandSolverBodiesPerJob;
    j.islandSolverContactsPerJob = o.m_IslandSolverContactsPerJob;
}

// Writes gravity to the current world and wakes the bodies it can move. Without a manager or a
// world it does nothing, and the value waits in the field for the next call.
void Physics2DSettings::ApplyGravity() const
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    Solver2D::b2PhysicsWorld* world = manager != nullptr ? manager->GetWorld() : nullptr;
    if (world == nullptr)
        return;
    world->gravity = Solver2D::b2Vector2{m_Gravity.x, m_Gravity.y};
    // Zero gravity is stored but wakes nothing, since it would not set a resting body in motion.
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    // A sleeping body would stay at rest under the new gravity, so it is woken. Static and
    // kinematic bodies, and those with a gravity scale of zero, are not moved by gravity and are
    // left alone. The old value is not compared, so every call with non-zero gravity wakes the
    // sleepers.
    for (Solver2D::b2RigidBody* body = world->bodyList; body != nullptr; body = body->next)
        if (body->type == Solver2D::kDynamicBody && body->gravityScale != 0.0f && !body->IsAwake())
        {
            body->flags |= Solver2D::kBodyAwake;
            // The rest timer restarts with the flag; time gathered before the wake could otherwise
            // send the body back to sleep at once.
            body->sleepTime = 0.0f;
        }
}

bool Physics2DSettings::GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const
{
    // Also guards the row index and the bit shift below, as a negative shift count is undefined.
    // Layers out of range are reported and count as not ignored.
    if (layerA < 0 || layerA >= kPhysics2DLayerCount || layerB < 0 || layerB >= kPhysics2DLayerCount)
    {
        ErrorStringMsg("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d",
                       kPhysics2DLayerCount - 1);
        return false;
    }
    // A row that is absent counts as colliding with everything, the same meaning
    // NormalizeLayerMatrix gives to the rows it adds.
    if (size_t(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    // A set bit means the pair collides, so a cleared bit means ignored. If row 1 is 0xFFFFFFFB,
    // bit 2 is clear: layers 1 and 2 give true, 1 and 3 give false. Only the row of layerA is
    // read, so the answer is the same in both orders only while the matrix is symmetric.
    return (m_LayerCollisionMatrix[size_t(layerA)] & (1u << layerB)) == 0;
}
