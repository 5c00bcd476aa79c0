#pragma once

// A scene: the actors simulated together. `simulate` hands one kit task to the scene's dispatcher
// that advances the world by exactly the given time in one step (so results never depend on the
// worker count); the completion task given to `simulate` runs after it. `fetchResults` completes
// the step and, on the calling thread, compares the step's touching shape pairs with the last
// step's and reports found (4), persists (8) and lost (16) contacts and found / lost triggers to
// the event callback, in the order of the shapes' creation.
//
// The filter shader runs for each new shape pair and again after either shape's filter data
// changes; a suppressed or killed pair never touches. Friction and restitution of a touching pair
// follow the larger of the two materials' combine modes.
//
// Threads: the scene is driven from one thread; between `simulate` and `fetchResults` no call but
// `fetchResults` and `checkResults` is allowed (others are refused with an invalid-operation report).

#include "PhysicsKit/KitCallbacks.h"
#include "PhysicsKit/KitSceneQuery.h"
#include "PhysicsKit/KitTypes.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

class btCollisionObject;
class btPersistentManifold;
class btManifoldPoint;

namespace PhysicsKit
{
class KitPhysics;
class KitRigidActor;
class KitShape;
struct KitSceneBullet;

struct KitSceneDesc
{
    KitVec3 gravity{0.0f, 0.0f, 0.0f};
    KitSimulationEventCallback* simulationEventCallback = nullptr;
    KitFilterShader filterShader = nullptr; // null: KitDefaultFilterShader
    const void* filterShaderData = nullptr;
    std::uint32_t filterShaderDataSize = 0;
    KitCpuDispatcher* cpuDispatcher = nullptr; // required
    KitBroadPhaseType broadPhaseType = KitBroadPhaseType::kSweepAndPrune;
    std::uint32_t flags = 0;
    float bounceThresholdVelocity = 0.2f;

    explicit KitSceneDesc(const KitTolerancesScale& scale) : bounceThresholdVelocity(0.2f * scale.speed) {}
};

struct KitSimulationStatistics
{
    std::uint32_t nbStaticBodies = 0;
    std::uint32_t nbDynamicBodies = 0;
    std::uint32_t nbKinematicBodies = 0;
    std::uint32_t nbActiveDynamicBodies = 0;
};

struct KitBroadPhaseRegion
{
    KitBounds3 bounds;
    void* userData = nullptr;
};

// The record of a touching shape pair the step found (kit internal).
struct KitTouchRecord
{
    std::uint64_t key = 0;
    // The actors of shapes[0] and shapes[1], by serial, in that order: the report groups by it.
    std::uint64_t actorKey = 0;
    KitShape* shapes[2] = {nullptr, nullptr};
    bool trigger = false;
    std::uint32_t pairFlags = 0;
    std::vector<KitContactPairPoint> points;
};

// The filter shader's answer for a shape pair (kit internal).
struct KitPairRecord
{
    std::uint32_t filterFlags = 0;
    std::uint32_t pairFlags = 0;
};

// The shapes of a contact point and what their pair record says (kit internal). `found` is false
// when the point does not belong to two distinct kit shapes.
struct KitResolvedPair
{
    KitShape* shape0 = nullptr;
    KitShape* shape1 = nullptr;
    KitPairRecord record;
    std::uint64_t key = 0;
    // The actors' serials, the lower-serial shape's actor first (KitTouchRecord::actorKey).
    std::uint64_t actorKey = 0;
    // How far apart the shapes still touch: the sum of their contact offsets, 0 for a trigger pair.
    float reach = 0.0f;
    bool found = false;
    bool trigger = false;
    // The second shape has the lower serial.
    bool swapped = false;
};

// What a manifold slot resolved to in an earlier step (kit internal). The pair is a copy, valid
// while the generation is current: records, shapes, trigger flags and contact offsets change only
// with a new one.
struct KitManifoldCache
{
    const btPersistentManifold* manifold = nullptr;
    const btCollisionObject* body0 = nullptr;
    const btCollisionObject* body1 = nullptr;
    int part0 = 0;
    int index0 = 0;
    int part1 = 0;
    int index1 = 0;
    KitResolvedPair pair;
    std::uint64_t generation = 0;
};

class KitScene
{
public:
    // Adds an actor not yet in a scene; refused (reported) otherwise.
    void addActor(KitRigidActor& actor);
    void removeActor(KitRigidActor& actor);
    std::uint32_t getNbActors() const { return static_cast<std::uint32_t>(actors.size()); }
    std::uint32_t getNbActors(KitActorType type) const;
    std::uint32_t getActors(KitRigidActor** buffer, std::uint32_t capacity,
                            std::uint32_t startIndex = 0) const;

    // False (reported) for a time that is not positive and finite or while a step runs.
    bool simulate(float elapsedTime, KitBaseTask* completionTask = nullptr);
    bool checkResults(bool block = false);
    // Completes the step and runs the event callback; true at once when no step runs.
    bool fetchResults(bool block = true);
    bool isSimulating() const { return simulating; }

    void setGravity(const KitVec3& value);
    KitVec3 getGravity() const { return gravity; }
    void setBounceThresholdVelocity(float value);
    float getBounceThresholdVelocity() const { return bounceThreshold; }
    void setSimulationEventCallback(KitSimulationEventCallback* callback) { eventCallback = callback; }
    KitSimulationEventCallback* getSimulationEventCallback() const { return eventCallback; }
    void getSimulationStatistics(KitSimulationStatistics& statistics) const;
    std::uint32_t getFlags() const { return flags; }
    KitBroadPhaseType getBroadPhaseType() const { return broadPhaseType; }
    // Returns the region's index, or 0xFFFFFFFF (reported) past 256 regions or for bad bounds.
    std::uint32_t addBroadPhaseRegion(const KitBroadPhaseRegion& region, bool populateRegion = false);
    std::uint32_t getNbBroadPhaseRegions() const { return static_cast<std::uint32_t>(regions.size()); }
    std::uint32_t getBroadPhaseRegions(KitBroadPhaseRegion* buffer, std::uint32_t capacity) const;
    KitTaskManager* getTaskManager() { return &taskManager; }
    KitCpuDispatcher* getCpuDispatcher() const { return taskManager.getCpuDispatcher(); }
    // Completes a running step, removes and releases nothing it does not own (actors leave it).
    void release();

    // Scene queries (KitSceneQuery.h). False, with nothing reported to the callback, for a
    // non-finite origin, direction or pose, a negative or NaN distance, an invalid or (sweeps)
    // non-convex geometry, or while a step runs; otherwise whether any hit was kept.
    bool raycast(const KitVec3& origin, const KitVec3& unitDirection, float distance,
                 KitRaycastCallback& hits, std::uint32_t hitFlags, const KitQueryFilterData& filterData,
                 KitQueryFilterCallback* filter = nullptr) const;
    bool sweep(const KitGeometry& geometry, const KitTransform& pose, const KitVec3& unitDirection,
               float distance, KitSweepCallback& hits, std::uint32_t hitFlags,
               const KitQueryFilterData& filterData, KitQueryFilterCallback* filter = nullptr) const;
    bool overlap(const KitGeometry& geometry, const KitTransform& pose, KitOverlapCallback& hits,
                 const KitQueryFilterData& filterData, KitQueryFilterCallback* filter = nullptr) const;

    // Kit internal.
    KitScene(KitPhysics& owner, const KitSceneDesc& desc);
    ~KitScene();
    KitPhysics& getPhysics() const { return *physics; }
    KitSceneBullet& bullet() const { return *world; }
    bool refuseWhileSimulating(const char* call) const;
    const KitPairRecord& pairRecord(const KitShape& a, const KitShape& b);
    void resetFiltering(const KitShape& shape);
    void forgetPairs(const KitRigidActor& a, const KitRigidActor& b);
    void onShapeRemoved(const KitShape& shape);
    void addBulletObjects(KitRigidActor& actor);
    void removeBulletObjects(KitRigidActor& actor);
    void addShapeObject(KitShape& shape);
    void removeShapeObject(KitShape& shape);
    void refreshActorPairs(KitRigidActor& actor);
    // A shape's contact offset changed: what the manifold slots remember is stale.
    void onShapeOffsetChanged() { ++pairGeneration; }
    void runStep();
    void finishStep();
    KitShape* shapeBySerial(std::uint32_t serial) const;

private:
    void prepareStep();
    void collectTouches();
    void reportEvents();
    void reportSleepChanges();
    void rebuildBroadPhase();
    KitTouchRecord& touchFor(std::uint64_t key);
    void dropTouchesFrom(std::size_t kept);
    void resolvePair(const btPersistentManifold& manifold, const btManifoldPoint& point,
                     KitResolvedPair& out);
    const KitResolvedPair& cachedPair(std::size_t index, const btPersistentManifold& manifold,
                                      const btManifoldPoint& point);
    void mergeTouchesByKey();
    void recycleTouches(std::vector<KitTouchRecord>& records);

    KitPhysics* physics;
    std::unique_ptr<KitSceneBullet> world;
    KitTaskManager taskManager;
    KitSimulationEventCallback* eventCallback;
    KitFilterShader filterShader;
    const void* filterData;
    std::uint32_t filterDataSize;
    KitBroadPhaseType broadPhaseType;
    std::uint32_t flags;
    KitVec3 gravity;
    float bounceThreshold;
    float stepTime = 0.0f;
    std::uint32_t sweepCapacity = 0;
    bool simulating = false;
    std::vector<KitRigidActor*> actors;
    // The sleep state each non-kinematic dynamic actor had at the last results, and the scratch
    // lists of those that changed.
    std::unordered_map<const KitRigidActor*, bool> reportedSleeping;
    std::vector<KitRigidActor*> wokenActors;
    std::vector<KitRigidActor*> sleptActors;
    std::vector<KitBroadPhaseRegion> regions;
    std::unordered_map<std::uint32_t, KitShape*> shapesBySerial;
    std::unordered_map<std::uint64_t, KitPairRecord> pairCache;
    // Bumped whenever pairCache entries or the shapes behind Bullet's objects may change.
    std::uint64_t pairGeneration = 1;
    std::vector<KitManifoldCache> manifoldCache;
    // Sorted by key (the two shapes' serials) after each step.
    std::vector<KitTouchRecord> touching;
    std::vector<KitTouchRecord> lastTouching;
    // mergeTouchesByKey's scratch: (key, position) of each touch, and the touches moved into order.
    std::vector<std::pair<std::uint64_t, std::size_t>> touchOrder;
    std::vector<KitTouchRecord> orderedTouches;
    std::vector<std::vector<KitContactPairPoint>> pointPool;
    std::vector<KitContactPair> reportPairs;
    // reportPairs' actor keys, index for index.
    std::vector<std::uint64_t> reportPairKeys;
    std::vector<std::size_t> reportOrder;
    std::vector<KitTriggerPair> reportTriggers;
    std::mutex stepMutex;
    std::condition_variable stepCondition;
    bool stepDone = true;
};

} // namespace PhysicsKit
