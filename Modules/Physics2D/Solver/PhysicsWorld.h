#pragma once
// b2PhysicsWorld: the top object of the 2D solver. It owns the two allocators, the contact tracker
// with its broad-phase, every body with its body shapes and every joint, and advances them one time
// step at a time on the calling thread: find new contacts when shapes were added, collide the
// contacts, the discrete island solve, the continuous solve for bullets, clear forces, refresh
// trigger contacts. While a step runs (the filter's and listener's calls included, from the first
// search for new contacts on) the world is locked: creating returns null and destroying, SetType,
// SetPose, SetActive and a nested Step do nothing. The end reports of contacts that a destruction,
// type or activity change between steps ends run under the lock as well, and so do the callbacks
// of the three queries.
//
// Bodies sit in a doubly linked list (newest first) and in one of two arrays by type (moving:
// kinematic and dynamic; static), where arrayIndex names their slot.

#include <cstdint>

#include "Modules/Physics2D/Solver/BodyRecords.h"
#include "Modules/Physics2D/Solver/ContactFilter.h"
#include "Modules/Physics2D/Solver/ContactTracker.h"
#include "Modules/Physics2D/Solver/FrameStackAllocator.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverStep.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace Solver2D
{

class b2Joint;
struct b2JointDesc;

enum b2WorldFlags : int32_t
{
    kWorldNewShapes = 0x1,
    kWorldLocked = 0x2,
    kWorldClearForces = 0x4,
};

// What one island group of the last task-parallel discrete solve held, for tools and tests.
struct b2IslandGroupSize
{
    int32_t islandCount = 0;
    int32_t bodyCount = 0;
    int32_t contactCount = 0;
    int32_t jointCount = 0;
};

class b2PhysicsWorld
{
public:
    static constexpr int32_t kMovingBodiesReserve = 1024;
    static constexpr int32_t kStaticBodiesReserve = 16;

    explicit b2PhysicsWorld(const b2Vector2& gravity_);
    ~b2PhysicsWorld();
    b2PhysicsWorld(const b2PhysicsWorld&) = delete;
    b2PhysicsWorld& operator=(const b2PhysicsWorld&) = delete;

    void SetContactFilter(b2ContactFilter* filter) { contacts.filter = filter; }
    void SetContactListener(b2ContactListener* listener) { contacts.listener = listener; }

    b2RigidBody* CreateBody(const b2RigidBodyDesc& desc);
    void DestroyBody(b2RigidBody* body);
    b2Joint* CreateJoint(const b2JointDesc& desc);
    void DestroyJoint(b2Joint* joint);

    void Step(float dt, int32_t velocityIterations, int32_t positionIterations);
    void SolveDiscrete(const b2StepInfo& step);
    void SolveContinuous(const b2StepInfo& step);
    // The task-parallel twins of the force clearing and of the discrete solve's flag clearing, run
    // on the job system's workers when the job options ask for multithreading.
    void ClearForcesParallel();
    void ClearIslandFlagsParallel();
    // The collide phase as tasks; destroying, waking and reports on the calling thread afterwards.
    void CollideParallel();
    // The proxies of the bodies solved this step moved in the tree, their bounds computed as tasks.
    void SynchronizeShapesParallel();
    // The new contacts of the moved proxies: found as tasks, made on the calling thread.
    void FindNewContactsParallel();
    // The discrete solve as island groups solved by chains of jobs while the calling thread searches
    // on, and the continuous solve with its wide passes as tasks; both give the one-thread bits.
    void SolveDiscreteParallel(const b2StepInfo& step);
    void SolveContinuousParallel(const b2StepInfo& step);
    // The continuous sub-step's shape synchronisation of an impact island's bodies as a task.
    void SynchronizeImpactIslandParallel(b2RigidBody* const* islandBodies, int32_t islandBodyCount);
    // The groups of the last task-parallel discrete solve, in creation order.
    int32_t GetIslandGroupCount() const { return static_cast<int32_t>(islandGroupSizes.size()); }
    b2IslandGroupSize GetIslandGroupSize(int32_t index) const;
    // The chain tasks the last parallel solve scheduled for a group (b2IslandGroupTask bits), and
    // the chain jobs ever seen starting before the task before them had finished (none, unless the
    // chain is wired wrongly; each is logged).
    uint32_t GetIslandGroupTasks(int32_t index) const;
    int64_t GetIslandChainOrderFaults() const { return islandChainOrderFaults; }
    // The new-contact search the job options select.
    void FindNewContacts();
    // Sensor contacts refreshed in contact-array order (the single-threaded pass walks the list).
    void RefreshTriggersParallel();
    // True when this step's phases run as tasks: the option is set and the job system is running.
    static bool UsesJobs();

    // The queries lock the world while their callbacks run (a locked world stays locked): a report
    // that destroyed a body would free the tree nodes and shape records the walk reads next.
    void QueryBounds(b2QueryCallback* callback, const b2Bounds& bounds);
    void QueryProxies(b2QueryProxyCallback* callback, const b2Bounds& bounds);
    void RayCast(b2RayCastCallback* callback, const b2Vector2& point1, const b2Vector2& point2);

    bool IsLocked() const { return (flags & kWorldLocked) != 0; }
    // Puts a body into the array of its type / takes it out (the last element fills its slot).
    void AddToBodyArray(b2RigidBody* body);
    void RemoveFromBodyArray(b2RigidBody* body);

    b2SmallBlockAllocator blockAllocator;
    b2FrameStackAllocator stackAllocator;
    int32_t flags = kWorldClearForces;
    b2ContactTracker contacts;
    b2RigidBody* bodyList = nullptr;
    b2Joint* jointList = nullptr;
    int32_t bodyCount = 0;
    int32_t jointCount = 0;
    dynamic_array<b2RigidBody*> movingBodies;
    dynamic_array<b2RigidBody*> staticBodies;
    b2Vector2 gravity;
    bool allowSleep = true;
    float inverseDt0 = 0.0f;
    bool warmStarting = true;
    bool continuousPhysics = true;
    bool subStepping = false;
    bool stepComplete = true;
    dynamic_array<b2IslandGroupSize> islandGroupSizes;
    dynamic_array<uint32_t> islandGroupTasks;
    int64_t islandChainOrderFaults = 0;
    // The island groups' constraint-row allocators (one group at a time each), kept from solve to
    // solve so that the rows land in memory the workers have touched before.
    dynamic_array<b2FrameStackAllocator*> islandGroupLanes;

private:
    void RunContinuous(const b2StepInfo& step, bool parallel);
    void RefreshTriggerContacts();
    void RefilterJointPair(b2RigidBody* bodyA, b2RigidBody* bodyB);
    class QueryLock;
};

} // namespace Solver2D
