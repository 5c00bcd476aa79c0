#pragma once
// The collision module of a particle system: particles collide with up to six planes given by scene
// transforms, or with the colliders of the physics world. Once per step, after the particles have
// moved, the pass collects one record per colliding particle and answers them: the particle is
// moved out of the surface and its velocity reflected, dampened and bounced; it loses lifetime or
// dies; the collision sub-emitters fire; events are recorded for the collision messages.
//
// Threads: the step preparation runs on the main thread before the job (it reads transforms); the
// pass runs inside the system's job and, apart from the generator and the voxel cache, only reads
// the module. Every writer of the fields runs after the system's job has completed.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleCollisionQuery.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Utilities/DynamicArray.h"

class IPhysics2D;
class IRaycast;
class ParticleCollisionVoxelCache;
class Transform;
struct ParticleStorage;
struct ParticleSystemParameters;
struct ParticleSystemState;
struct ParticleUpdateJob;

// `type`: collision with planes or with the world's colliders. `quality`: 0 high, 1 medium, 2 low.
inline constexpr int32_t kParticleCollisionPlanes = 0;
inline constexpr int32_t kParticleCollisionWorld = 1;
// `collisionMode` of world collision.
inline constexpr int32_t kParticleCollision3D = 0;
inline constexpr int32_t kParticleCollision2D = 1;
inline constexpr int kCollisionMaxPlanes = 6;
inline constexpr int kCollisionModuleTransferVersion = 3;
// The stored layer mask's form: "BitField" of version 2.
inline constexpr int kCollisionLayerMaskTransferVersion = 2;
// The response keeps its per-record scratch on the stack up to this many records.
inline constexpr size_t kCollisionStackRecords = 496;

class CollisionModule : public ParticleSystemModule
{
public:
    explicit CollisionModule(MemLabelId label = kMemParticles);
    ~CollisionModule();
    // The voxel cache is owned: a copy takes the settings, never the cache.
    CollisionModule(const CollisionModule& other);
    CollisionModule& operator=(const CollisionModule& other);

    static const char* GetTypeString() { return "CollisionModule"; }

    // Every setting at its default; planes, cache and generator stay.
    void Reset();

    // Version 3; every field's clamp runs right after it in every transfer kind. A checked read of
    // version 1 takes the three plain floats of that form into the curves' scalars (a missing one
    // keeps the scalar); of version 2 or older with world collision in 3D, the radius scale becomes
    // 0.01.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t type = kParticleCollisionPlanes;
    int32_t collisionMode = kParticleCollision3D;
    float colliderForce = 0.0f;
    bool multiplyColliderForceByCollisionAngle = true;
    bool multiplyColliderForceByParticleSpeed = false;
    bool multiplyColliderForceByParticleSize = false;
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed = 0.0f;
    float maxKillSpeed = 10000.0f;
    float radiusScale = 1.0f;
    bool collidesWithDynamic = true;
    int32_t maxCollisionShapes = 256;
    // Stored only; no behaviour reads it.
    bool interiorCollisions = false;
    uint32_t collidesWith = 0xFFFFFFFFu;
    int32_t quality = 0;
    float voxelSize = 0.5f;
    // Collisions send "OnParticleCollision" to both game objects.
    bool collisionMessages = false;
    PPtr<Transform> planes[kCollisionMaxPlanes];
    // Made by the first world step at medium or low quality; freed with the module.
    ParticleCollisionVoxelCache* voxelCache = nullptr;
    // Draws for the random curve modes of the response.
    XorshiftRandomX4 random{};
};

// A layer mask stored as "BitField" with one "m_Bits". A checked read of a version-1 mask holding
// bit 5 sets the upper 16 bits (that form kept the layers above 15 in that one bit).
struct CollisionLayerMask
{
    uint32_t& bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

void CollisionModuleReset(CollisionModule& module);
// The same stored settings and plane references (cache and generator aside).
bool CollisionModuleStoredEqual(const CollisionModule& a, const CollisionModule& b);
// Lane i of the generator from the system's seed + 367·i.
void CollisionModuleResetSeed(CollisionModule& module, const ParticleSystemParameters& parameters);

// The per-step inputs of the detectors and the response.
struct CollisionParameters
{
    const MinMaxCurve* bounce = nullptr;
    const MinMaxCurve* energyLoss = nullptr;
    const MinMaxCurve* dampen = nullptr;
    float minKillSpeedSquared = 0.0f;
    float maxKillSpeedSquared = 0.0f;
    float radiusScale[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    ParticleCollisionVoxelCache* voxelCache = nullptr;
    IRaycast* raycast = nullptr;
    // The 2D physics' particle query (null without 2D physics or in 3D mode).
    IPhysics2D* physics2D = nullptr;
    int32_t budget = 0;
    size_t firstBudgetIndex = 0;
    float voxelSize = 0.5f;
    bool world = false;
    // The query block handed to the physics.
    uint32_t layerMask = 0xFFFFFFFFu;
    int32_t maxCollisionShapes = 256;
    float colliderForce = 0.0f;
    bool dynamicColliders = true;
    bool multiplyColliderForceByParticleSize = false;
    bool multiplyColliderForceByParticleSpeed = false;
    bool multiplyColliderForceByCollisionAngle = true;
};

using ParticleCollisionRecords = dynamic_array<ParticleCollisionRecord>;

// Main thread, before the job: the voxel cache when a world step at medium or low quality needs one,
// and the step's planes from the live plane transforms in world space.
void CollisionModulePrepareStep(CollisionModule& module, ParticleUpdateJob& job);
// The planes into the simulation space when it is not world.
void CollisionModuleTransformPlanes(const CollisionModule& module, ParticleUpdateJob& job);
void CollisionModuleReleasePlanes(ParticleUpdateJob& job);

// The step's pass over particles [first, count).
void CollisionModuleUpdate(CollisionModule& module, ParticleUpdateJob& job, ParticleStorage& storage,
                           size_t first, const float deltaTime[4]);
// A particle's size for collision (the largest axis with 3D sizes) and its velocity as it moves
// (`velocity` + `animatedVelocity`, times its speed multiplier when the storage keeps one).
float CollisionParticleSize(const ParticleStorage& storage, size_t i);
Vector3f CollisionParticleVelocity(const ParticleStorage& storage, size_t i);

// The parameters of the step (the budget and its first index from the system's state).
CollisionParameters CollisionModuleMakeParameters(CollisionModule& module, const ParticleUpdateJob& job,
                                                  const ParticleStorage& storage, size_t first);
void CollisionModuleFindCollisions(ParticleCollisionRecords& records, ParticleUpdateJob& job,
                                   const CollisionParameters& parameters, ParticleStorage& storage,
                                   size_t first, const float deltaTime[4]);
void CollisionModuleFindPlaneCollisions(ParticleCollisionRecords& records, const ParticleUpdateJob& job,
                                        const ParticleStorage& storage, const CollisionParameters& parameters,
                                        size_t first);
// World detection: the budgeted window swept through the physics, the rest against the voxel
// cache at medium and low quality.
void CollisionModuleFindWorldCollisions(ParticleCollisionRecords& records, ParticleUpdateJob& job,
                                        const ParticleStorage& storage, const CollisionParameters& parameters,
                                        size_t first, const float deltaTime[4]);
// The physics' hits of the window [start, end) swept in `blocks` as collision records: the hit's
// start, the lane's own displacement, normal, contact and both instance IDs. Hits of particles
// outside the window or not in their lane are dropped.
void AppendWorldHitRecords(const dynamic_array<ParticleWorldHit>& hits, const CollisionSegmentBlock* blocks,
                           size_t blockCount, size_t start, size_t end, ParticleCollisionRecords& records);
// The particles of [from, end) whose step meets a cached hit (candidates the response checks).
void CollisionModuleFindCachedCollisions(ParticleCollisionRecords& records, const ParticleSystemParameters& p,
                                         const ParticleSystemState& state, const ParticleStorage& storage,
                                         const CollisionParameters& parameters, size_t from, size_t end,
                                         const float deltaTime[4]);
// Answers every record, from the last to the first.
void CollisionModuleRespond(const ParticleCollisionRecords& records, ParticleUpdateJob& job,
                            ParticleStorage& storage, const CollisionParameters& parameters,
                            XorshiftRandomX4& random, const float deltaTime[4]);
// The storage's events in ascending order of their other instance ID.
void SortCollisionEvents(ParticleStorage& storage);

// The animatable properties: enabled, the three curves' scalar and minScalar, the kill speeds,
// collidesWithDynamic, radiusScale, colliderForce.
inline constexpr int kCollisionModulePropertyCount = 12;
const char* CollisionModulePropertyName(int index);
float CollisionModulePropertyGet(const CollisionModule& module, int index);
// Applies the stored form's clamps; an index out of range is ignored. The caller has completed the
// system's job.
void CollisionModulePropertySet(CollisionModule& module, int index, float value);
