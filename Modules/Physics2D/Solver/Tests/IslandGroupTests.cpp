// The task-parallel island and impact solves: how islands gather into groups by cost, static bodies
// shared by islands of one group and of two, each island's own convergence and sleep inside a
// group, the post-solve reports' order, and the earliest-impact search with its tie rule; every
// run checked against the same world stepped on one thread. Each test waits for the jobs it
// starts; nothing depends on how fast a worker runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/DistanceJoint.h"
#include "Modules/Physics2D/Solver/IslandGroup.h"
#include "Modules/Physics2D/Solver/RopeJoint.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Modules/Physics2D/Solver/Tests/WorldTestScenes.h"
#include "Modules/Physics2D/Solver/WorldValidation.h"
#include "Runtime/Jobs/JobQueue.h"

using namespace Solver2DTest;

namespace
{
constexpr float kDt = 1.0f / 60.0f;

// The job system with a worker count (none for 0) and the options of one run, restored afterwards.
struct JobRun
{
    b2SolverJobOptions saved = GetSolverSettings().jobOptions;
    bool created = false;

    explicit JobRun(int workers)
    {
        if (workers > 0)
        {
            JobSystemCreateWithWorkers(workers);
            created = true;
        }
        GetSolverSettings().jobOptions.useMultithreading = workers > 0;
        GetSolverSettings().jobOptions.useConsistencySorting = true;
    }
    ~JobRun()
    {
        GetSolverSettings().jobOptions = saved;
        if (created)
            JobSystemDestroy();
    }
    b2SolverJobOptions& options() { return GetSolverSettings().jobOptions; }
};

// Poses, velocities and awake flags of every body, bit for bit.
uint64_t StateHash(const b2PhysicsWorld& world)
{
    std::vector<float> values;
    for (const b2RigidBody* b = world.bodyList; b != nullptr; b = b->next)
    {
        const float row[] = {b->pose.position.x,      b->pose.position.y,        b->pose.rotation.sine,
                             b->pose.rotation.cosine, b->linearVelocity.x,       b->linearVelocity.y,
                             b->angularVelocity,      b->IsAwake() ? 1.0f : 0.0f};
        values.insert(values.end(), std::begin(row), std::end(row));
    }
    return Hash64Bytes(values.data(), values.size() * sizeof(float));
}

void Join(b2PhysicsWorld& world, b2RigidBody* a, b2RigidBody* b)
{
    b2DistanceJointDesc desc;
    desc.bodyA = a;
    desc.bodyB = b;
    desc.length = Length(b->pose.position - a->pose.position);
    ASSERT_NE(world.CreateJoint(desc), nullptr);
}

bool SameGroup(const b2IslandGroupSize& a, const b2IslandGroupSize& b)
{
    return a.islandCount == b.islandCount && a.bodyCount == b.bodyCount && a.contactCount == b.contactCount &&
           a.jointCount == b.jointCount;
}

// ---- group costs -------------------------------------------------------------------------------

// Without gravity and far apart, the islands are exactly what their joints make: five bodies with
// the given number of joints (cost 5 + 10 per joint), then two bodies with one joint (cost 12).
std::vector<b2IslandGroupSize> GroupsForFirstIslandJoints(int joints)
{
    JobRun run(8);
    auto world = MakeWorld({0.0f, 0.0f});
    const b2PolygonShape box = Box(0.5f, 0.5f);
    std::vector<b2RigidBody*> chain;
    for (int i = 0; i < 5; ++i)
        chain.push_back(AddBody(*world, box, {.position = {3.0f * float(i), 0.0f}}));
    for (int k = 0; k < joints; ++k)
        Join(*world, chain[size_t(k % 4)], chain[size_t(k % 4 + 1)]);
    b2RigidBody* a = AddBody(*world, box, {.position = {50.0f, 0.0f}});
    b2RigidBody* b = AddBody(*world, box, {.position = {53.0f, 0.0f}});
    Join(*world, a, b);
    world->Step(kDt, 8, 3);
    std::vector<b2IslandGroupSize> groups;
    for (int i = 0; i < world->GetIslandGroupCount(); ++i)
        groups.push_back(world->GetIslandGroupSize(i));
    for (const b2RigidBody* body = world->bodyList; body != nullptr; body = body->next)
        EXPECT_EQ(body->islandIndex, -1);
    return groups;
}

TEST(World2DParallel, AnIslandBelowTheCostThresholdIsSolvedWithTheNextOne)
{
    struct Case
    {
        int joints;
        std::vector<b2IslandGroupSize> groups;
    };
    const Case cases[] = {
        // 5 + 9 x 10 = 95: held back, then solved with the next island.
        {9, {{2, 7, 0, 10}}},
        // 5 + 10 x 10 = 105: launched alone; the cheap island left at the end is the last group.
        {10, {{1, 5, 0, 10}, {1, 2, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.joints);
        const std::vector<b2IslandGroupSize> groups = GroupsForFirstIslandJoints(c.joints);
        ASSERT_EQ(groups.size(), c.groups.size());
        for (size_t i = 0; i < groups.size(); ++i)
            EXPECT_TRUE(SameGroup(groups[i], c.groups[i]))
                << "group " << i << ": " << groups[i].islandCount << " islands, " << groups[i].bodyCount
                << " bodies, " << groups[i].contactCount << " contacts, " << groups[i].jointCount
                << " joints";
    }
}

TEST(World2DParallel, OnlyAwakeActiveMovingBodiesSeedAGroup)
{
    JobRun run(8);
    auto world = MakeWorld();
    const b2PolygonShape ground = Box(10.0f, 0.5f);
    const b2PolygonShape box = Box(0.5f, 0.5f);
    AddBody(*world, ground, {.type = kStaticBody, .position = {0.0f, -0.5f}});
    b2RigidBody* resting = AddBody(*world, box, {.position = {0.0f, 0.5f}, .awake = false});
    world->Step(kDt, 8, 3);
    // A static ground and a sleeping box: no island, so no group and no job.
    EXPECT_EQ(world->GetIslandGroupCount(), 0);
    EXPECT_FALSE(resting->IsAwake());
    b2WakeBody(*resting);
    world->Step(kDt, 8, 3);
    ASSERT_EQ(world->GetIslandGroupCount(), 1);
    EXPECT_TRUE(SameGroup(world->GetIslandGroupSize(0), {1, 2, 1, 0}));
}

// ---- a static body shared by islands -----------------------------------------------------------

struct SharedGround
{
    std::unique_ptr<b2PhysicsWorld> world = MakeWorld();
    b2PolygonShape ground = Box(40.0f, 0.5f);
    b2PolygonShape box = Box(0.5f, 0.5f);

    SharedGround()
    {
        AddBody(*world, ground, {.type = kStaticBody, .position = {0.0f, -0.5f}});
        AddBody(*world, box, {.position = {-10.0f, 0.5f}});
        AddBody(*world, box, {.position = {10.0f, 0.5f}});
        AddBody(*world, box, {.position = {12.0f, 3.0f}, .angle = 0.3f});
    }
};

// The groups of the first step, and the state after a second of steps.
std::pair<std::vector<b2IslandGroupSize>, uint64_t> RunSharedGround(int workers, int threshold)
{
    JobRun run(workers);
    run.options().islandSolverCostThreshold = threshold;
    run.options().islandSolverBodiesPerJob = 1;
    SharedGround scene;
    scene.world->Step(kDt, 8, 3);
    std::vector<b2IslandGroupSize> groups;
    for (int i = 0; i < scene.world->GetIslandGroupCount(); ++i)
        groups.push_back(scene.world->GetIslandGroupSize(i));
    for (int i = 1; i < 60; ++i)
        scene.world->Step(kDt, 8, 3);
    EXPECT_EQ(b2ValidateWorld(*scene.world), nullptr);
    return {groups, StateHash(*scene.world)};
}

TEST(World2DParallel, AStaticBodyIsOnceInAGroupAndInEveryGroupThatTouchesIt)
{
    const uint64_t off = RunSharedGround(0, 100).second;
    // Two boxes resting on the ground (2 + 10 each) and one falling alone (1): one group, ground once.
    const auto together = RunSharedGround(8, 100);
    ASSERT_EQ(together.first.size(), 1u);
    EXPECT_TRUE(SameGroup(together.first[0], {3, 4, 2, 0}));
    EXPECT_EQ(together.second, off);
    // At a threshold of 10 each resting box is a group of its own, with the ground in both.
    const auto apart = RunSharedGround(8, 10);
    ASSERT_EQ(apart.first.size(), 3u);
    EXPECT_TRUE(SameGroup(apart.first[0], {1, 2, 1, 0}));
    EXPECT_TRUE(SameGroup(apart.first[1], {1, 2, 1, 0}));
    EXPECT_TRUE(SameGroup(apart.first[2], {1, 1, 0, 0}));
    EXPECT_EQ(apart.second, off);
    EXPECT_EQ(RunSharedGround(1, 10).second, off);
}

// ---- each island's own convergence and sleep ---------------------------------------------------

// Without gravity: a box at rest alone; a spinning box tied by a slack rope to a still one; a pair
// whose rigid distance joint starts 999 too long (its positions take hundreds of steps to
// converge); a pair 1 too long (converged within a few steps). All four islands are cheap, so
// they share one group.
struct RestScene
{
    std::unique_ptr<b2PhysicsWorld> world = MakeWorld({0.0f, 0.0f});
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2RigidBody* lone = nullptr;
    b2RigidBody* spinning = nullptr;
    b2RigidBody* tied = nullptr;
    b2RigidBody* far[2] = {};
    b2RigidBody* near[2] = {};

    RestScene()
    {
        lone = AddBody(*world, box, {.position = {0.0f, 0.0f}});
        spinning = AddBody(*world, box, {.position = {10.0f, 0.0f}});
        spinning->angularVelocity = 3.0f;
        tied = AddBody(*world, box, {.position = {13.0f, 0.0f}});
        b2RopeJointDesc rope;
        rope.bodyA = spinning;
        rope.bodyB = tied;
        rope.maxLength = 5.0f;
        world->CreateJoint(rope);
        far[0] = AddBody(*world, box, {.position = {30.0f, 0.0f}});
        far[1] = AddBody(*world, box, {.position = {1030.0f, 0.0f}});
        near[0] = AddBody(*world, box, {.position = {-30.0f, 0.0f}});
        near[1] = AddBody(*world, box, {.position = {-28.0f, 0.0f}});
        for (b2RigidBody** pair : {far, near})
        {
            b2DistanceJointDesc distance;
            distance.bodyA = pair[0];
            distance.bodyB = pair[1];
            distance.length = 1.0f;
            world->CreateJoint(distance);
        }
    }
};

struct RestRun
{
    std::vector<uint64_t> hashes;
    int firstGroupIslands = 0;
    bool lone = false, spinning = false, tied = false, far = false, near = false;
    float nearLength = 0.0f;
    float farLength = 0.0f;
};

RestRun RunRest(int workers, bool allowSleep)
{
    JobRun run(workers);
    run.options().islandSolverBodiesPerJob = 1;
    RestScene scene;
    scene.world->allowSleep = allowSleep;
    RestRun out;
    for (int i = 0; i < 120; ++i)
    {
        scene.world->Step(kDt, 8, 3);
        if (i == 0 && scene.world->GetIslandGroupCount() > 0)
            out.firstGroupIslands = scene.world->GetIslandGroupSize(0).islandCount;
        out.hashes.push_back(StateHash(*scene.world));
    }
    out.lone = scene.lone->IsAwake();
    out.spinning = scene.spinning->IsAwake();
    out.tied = scene.tied->IsAwake();
    out.far = scene.far[0]->IsAwake() || scene.far[1]->IsAwake();
    out.near = scene.near[0]->IsAwake() && scene.near[1]->IsAwake();
    out.nearLength = Length(scene.near[1]->pose.position - scene.near[0]->pose.position);
    out.farLength = Length(scene.far[1]->pose.position - scene.far[0]->pose.position);
    return out;
}

TEST(World2DParallel, IslandsOfOneGroupConvergeAndSleepEachOnItsOwn)
{
    const RestRun off = RunRest(0, true);
    // The one-thread solve: the resting box and the converged pair sleep; the spinning island stays
    // awake as a whole (its still box too); the far pair, unconverged, stays awake.
    EXPECT_FALSE(off.lone);
    EXPECT_TRUE(off.spinning);
    EXPECT_TRUE(off.tied);
    EXPECT_TRUE(off.far);
    EXPECT_FALSE(off.near);
    EXPECT_NEAR(off.nearLength, 1.0f, 0.01f); // the contact-free island was corrected
    EXPECT_GT(off.farLength, 100.0f);
    for (int workers : {1, 8})
    {
        SCOPED_TRACE(workers);
        const RestRun on = RunRest(workers, true);
        EXPECT_EQ(on.firstGroupIslands, 4); // every island in one group
        ASSERT_EQ(on.hashes.size(), off.hashes.size());
        for (size_t i = 0; i < on.hashes.size(); ++i)
            ASSERT_EQ(on.hashes[i], off.hashes[i]) << "step " << i;
        EXPECT_EQ(on.lone, off.lone);
        EXPECT_EQ(on.tied, off.tied);
        EXPECT_EQ(on.near, off.near);
    }
}

TEST(World2DParallel, WithoutSleepNoIslandOfAGroupFallsAsleep)
{
    const RestRun off = RunRest(0, false);
    const RestRun on = RunRest(8, false);
    EXPECT_TRUE(on.lone);
    EXPECT_TRUE(on.near);
    EXPECT_NEAR(on.nearLength, 1.0f, 0.01f);
    EXPECT_EQ(on.hashes, off.hashes);
}

// ---- post-solve reports --------------------------------------------------------------------------

struct PostSolveEvents : b2ContactListener
{
    std::thread::id caller = std::this_thread::get_id();
    std::map<const b2RigidBody*, int> numbers;
    int step = 0;
    // step, body numbers, point count, the four impulses' bits, on the calling thread.
    std::vector<std::tuple<int, int, int, int, std::vector<uint32_t>, bool>> events;

    void OnPostSolve(b2Contact& c, const b2PostSolveImpulse& impulse) override
    {
        std::vector<uint32_t> bits(4);
        std::memcpy(bits.data(), impulse.normalImpulses, 8);
        std::memcpy(bits.data() + 2, impulse.tangentImpulses, 8);
        events.emplace_back(step, numbers[c.bodyShapeA->body], numbers[c.bodyShapeB->body], impulse.count,
                            bits, std::this_thread::get_id() == caller);
    }
};

std::pair<decltype(PostSolveEvents::events), int> RunStacks(int workers)
{
    JobRun run(workers);
    run.options().islandSolverCostThreshold = 30;
    run.options().islandSolverContactsPerJob = 1;
    auto world = MakeWorld();
    PostSolveEvents listener;
    world->SetContactListener(&listener);
    const b2PolygonShape ground = Box(40.0f, 0.5f);
    const b2PolygonShape box = Box(0.5f, 0.5f);
    listener.numbers[AddBody(*world, ground, {.type = kStaticBody, .position = {0.0f, -0.5f}})] = 0;
    int n = 0;
    for (int stack = 0; stack < 6; ++stack)
        for (int level = 0; level < 3; ++level)
            listener.numbers[AddBody(*world, box,
                                     {.position = {-15.0f + 6.0f * float(stack) + 0.05f * float(level),
                                                   0.5f + 1.05f * float(level)}})] = ++n;
    int groups = 0;
    for (int i = 0; i < 90; ++i)
    {
        listener.step = i;
        world->Step(kDt, 8, 3);
        if (i == 0)
            groups = world->GetIslandGroupCount();
    }
    world->SetContactListener(nullptr);
    return {listener.events, groups};
}

TEST(World2DParallel, PostSolveReportsComeGroupByGroupInTheOneThreadOrder)
{
    const auto off = RunStacks(0);
    ASSERT_GT(off.first.size(), 18u * 10u); // every box reports from its first step on
    for (const auto& e : off.first)
        EXPECT_TRUE(std::get<5>(e));
    for (int workers : {1, 8})
    {
        SCOPED_TRACE(workers);
        const auto on = RunStacks(workers);
        EXPECT_GE(on.second, 2); // the ground's stacks fall into several groups
        EXPECT_EQ(on.first, off.first);
    }
}

// A hundred boxes dropped side by side onto one ground, each island a group of its own (threshold
// 1): more groups than lane allocators, so groups share lanes one after the other.
std::tuple<decltype(PostSolveEvents::events), std::vector<uint64_t>, int, int> RunManyGroups(int workers)
{
    JobRun run(workers);
    run.options().islandSolverCostThreshold = 1;
    auto world = MakeWorld();
    PostSolveEvents listener;
    world->SetContactListener(&listener);
    const b2PolygonShape ground = Box(160.0f, 0.5f);
    const b2PolygonShape box = Box(0.5f, 0.5f);
    listener.numbers[AddBody(*world, ground, {.type = kStaticBody, .position = {0.0f, -0.5f}})] = 0;
    for (int i = 0; i < 100; ++i)
        listener.numbers[AddBody(*world, box,
                                 {.position = {-150.0f + 3.0f * float(i), 0.6f + 0.01f * float(i % 7)},
                                  .angle = 0.02f * float(i % 5)})] = i + 1;
    std::vector<uint64_t> hashes;
    int groups = 0;
    for (int i = 0; i < 40; ++i)
    {
        listener.step = i;
        world->Step(kDt, 8, 3);
        groups = std::max(groups, world->GetIslandGroupCount());
        hashes.push_back(StateHash(*world));
    }
    world->SetContactListener(nullptr);
    return {listener.events, hashes, groups, static_cast<int>(world->islandGroupLanes.size())};
}

TEST(World2DParallel, GroupsBeyondTheLaneCountWaitForTheirLaneAndMatchOneThread)
{
    const auto off = RunManyGroups(0);
    const auto on = RunManyGroups(8);
    EXPECT_EQ(std::get<2>(on), 100); // every box with the ground is a group
    // The constraint rows' allocators stay a few more than the workers, not one per group.
    EXPECT_GE(std::get<3>(on), 2);
    EXPECT_LE(std::get<3>(on), 2 * 8 + 2);
    EXPECT_EQ(std::get<0>(on), std::get<0>(off));
    EXPECT_EQ(std::get<1>(on), std::get<1>(off));
}

// ---- the group's chain of tasks ----------------------------------------------------------------

constexpr uint32_t kEveryGroupTask = (1u << kGroupTaskCount) - 1u;
constexpr uint32_t kContactTasks = kGroupTaskContactRows | kGroupTaskVelocityRows | kGroupTaskWarmStart |
                                   kGroupTaskStoreImpulses | kGroupTaskPostSolveRecords;

// A box resting on a ground next to a roped pair, stepped once as one group; the chain's tasks.
uint32_t ChainTasksFor(bool contacts, bool warmStarting, bool allowSleep)
{
    JobRun run(8);
    auto world = MakeWorld(contacts ? b2Vector2{0.0f, -10.0f} : b2Vector2{0.0f, 0.0f});
    PostSolveEvents events;
    world->SetContactListener(&events);
    world->warmStarting = warmStarting;
    world->allowSleep = allowSleep;
    const b2PolygonShape ground = Box(10.0f, 0.5f);
    const b2PolygonShape box = Box(0.5f, 0.5f);
    if (contacts)
    {
        AddBody(*world, ground, {.type = kStaticBody, .position = {0.0f, -0.5f}});
        AddBody(*world, box, {.position = {0.0f, 0.5f}});
    }
    b2RigidBody* a = AddBody(*world, box, {.position = {30.0f, 5.0f}});
    b2RigidBody* b = AddBody(*world, box, {.position = {33.0f, 5.0f}});
    Join(*world, a, b);
    world->Step(kDt, 8, 3);
    world->SetContactListener(nullptr);
    EXPECT_EQ(world->GetIslandGroupCount(), 1);
    EXPECT_EQ(world->GetIslandChainOrderFaults(), 0);
    return world->GetIslandGroupTasks(0);
}

TEST(World2DParallel, TheChainSchedulesOnlyTheTasksAGroupHasWorkFor)
{
    struct Case
    {
        const char* name;
        bool contacts, warmStarting, allowSleep;
        uint32_t expected;
    };
    const Case cases[] = {
        {"everything", true, true, true, kEveryGroupTask},
        {"no warm start", true, false, true, kEveryGroupTask & ~kGroupTaskWarmStart},
        {"no sleeping", true, true, false, kEveryGroupTask & ~kGroupTaskSleep},
        // Joints only: no contact task, but the joints, positions and sleep tests still run.
        {"no contacts", false, true, true, kEveryGroupTask & ~kContactTasks},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChainTasksFor(c.contacts, c.warmStarting, c.allowSleep), c.expected);
    }
}

TEST(World2DParallel, AChainJobStartingBeforeTheTaskBeforeItFinishedIsCounted)
{
    auto world = MakeWorld();
    b2StepInfo step;
    step.dt = kDt;
    b2IslandGroup group(0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, step, world.get(),
                        dynamic_array<b2IslandRange>(kMemTempJobAlloc), nullptr);
    b2ChainLink before;
    group.writePosesTask.link.predecessor = &before;
    group.writePosesTask.link.unfinished.store(1);
    group.positionIterationsTask.link.predecessor = &before;
    group.positionIterationsTask.link.unfinished.store(1);

    before.unfinished.store(1); // a job of the task before still running
    group.writePosesTask.RunBatch(0);
    group.positionIterationsTask.Run();
    EXPECT_EQ(group.orderFaults.load(), 2);
    EXPECT_EQ(group.writePosesTask.link.unfinished.load(), 0); // its own job counted as finished

    before.unfinished.store(0); // every job of the task before finished
    group.writePosesTask.RunBatch(0);
    group.positionIterationsTask.Run();
    EXPECT_EQ(group.orderFaults.load(), 2);
}

// The stacks of the post-solve test split into groups, every per-job count 1 so that each ranged
// task and index pass runs as many jobs as it can: no chain job ever starts early, and every step
// ends in the one-thread state.
std::pair<std::vector<uint64_t>, int64_t> RunChainedStacks(int workers, uint32_t* firstTasks)
{
    JobRun run(workers);
    run.options().islandSolverCostThreshold = 30;
    run.options().islandSolverBodiesPerJob = 1;
    run.options().islandSolverContactsPerJob = 1;
    run.options().clearFlagsPerJob = 1;
    auto world = MakeWorld();
    PostSolveEvents listener;
    world->SetContactListener(&listener);
    const b2PolygonShape ground = Box(40.0f, 0.5f);
    const b2PolygonShape box = Box(0.5f, 0.5f);
    AddBody(*world, ground, {.type = kStaticBody, .position = {0.0f, -0.5f}});
    for (int stack = 0; stack < 6; ++stack)
        for (int level = 0; level < 4; ++level)
            AddBody(*world, box,
                    {.position = {-15.0f + 6.0f * float(stack) + 0.05f * float(level),
                                  0.5f + 1.05f * float(level)}});
    std::vector<uint64_t> hashes;
    for (int i = 0; i < 90; ++i)
    {
        world->Step(kDt, 8, 3);
        if (i == 0 && firstTasks != nullptr)
            *firstTasks = world->GetIslandGroupCount() > 0 ? world->GetIslandGroupTasks(0) : 0;
        hashes.push_back(StateHash(*world));
    }
    world->SetContactListener(nullptr);
    return {hashes, world->GetIslandChainOrderFaults()};
}

TEST(World2DParallel, NoTaskOfTheChainStartsBeforeTheOneBeforeItFinished)
{
    const auto off = RunChainedStacks(0, nullptr);
    for (int workers : {1, 8})
    {
        SCOPED_TRACE(workers);
        uint32_t tasks = 0;
        const auto on = RunChainedStacks(workers, &tasks);
        EXPECT_EQ(tasks, kEveryGroupTask);
        EXPECT_EQ(on.second, 0);
        EXPECT_EQ(on.first, off.first);
    }
}

// ---- the earliest impact -----------------------------------------------------------------------

TEST(World2DParallel, TheEarliestImpactIsTheFirstStrictlySmallestOverTheBatches)
{
    auto world = MakeWorld();
    b2Contact* c[4];
    alignas(b2Contact*) char storage[4][8];
    for (int i = 0; i < 4; ++i)
        c[i] = reinterpret_cast<b2Contact*>(storage[i]);
    struct Case
    {
        std::vector<std::pair<int, float>> slots; // contact number (-1 none) and fraction per batch
        int expected;                             // -1 none
        bool done;
    };
    const Case cases[] = {
        {{{0, 0.5f}, {1, 0.5f}, {2, 0.7f}}, 0, false},  // a tie: the earlier batch wins
        {{{-1, 1.0f}, {1, 0.3f}, {2, 0.3f}}, 1, false}, // an empty batch, then a tie
        {{{0, 0.6f}, {3, 0.2f}}, 3, false},             // a later batch strictly smaller
        {{{0, 0.9999995f}}, 0, true},                   // past the end of the step
        {{{-1, 1.0f}, {-1, 1.0f}}, -1, true},           // nothing found
    };
    for (const Case& k : cases)
    {
        b2FindMinimumContactTask task(world.get(), nullptr, 0);
        task.batchCount = static_cast<int32_t>(k.slots.size());
        for (size_t b = 0; b < k.slots.size(); ++b)
        {
            task.minContact[b] = k.slots[b].first < 0 ? nullptr : c[k.slots[b].first];
            task.minFraction[b] = k.slots[b].second;
        }
        EXPECT_EQ(task.Reduce(), k.done);
        EXPECT_EQ(task.resultContact, k.expected < 0 ? nullptr : c[k.expected]);
    }
}

// Bullets fired at thin walls and at a stack, some at the same distance; every begin report with
// its step and bodies, and the state after each step.
struct BulletEvents : b2ContactListener
{
    std::thread::id caller = std::this_thread::get_id();
    std::map<const b2RigidBody*, int> numbers;
    int step = 0;
    std::vector<std::tuple<int, int, int, bool>> begins;
    void OnContactBegin(b2Contact& c) override
    {
        begins.emplace_back(step, numbers[c.bodyShapeA->body], numbers[c.bodyShapeB->body],
                            std::this_thread::get_id() == caller);
    }
};

std::pair<std::vector<std::tuple<int, int, int, bool>>, std::vector<uint64_t>> RunBullets(int workers)
{
    JobRun run(workers);
    run.options().findNearestContactsPerJob = 1;
    run.options().islandSolverBodiesPerJob = 1;
    run.options().syncContinuousFixturesPerJob = 1;
    auto world = MakeWorld();
    BulletEvents listener;
    world->SetContactListener(&listener);
    const b2PolygonShape wall = Box(0.05f, 3.0f);
    const b2PolygonShape box = Box(0.5f, 0.5f);
    const b2CircleShape ball = Circle(0.1f);
    int n = 0;
    for (int row = 0; row < 4; ++row)
    {
        const float y = 8.0f * float(row);
        listener.numbers[AddBody(*world, wall, {.type = kStaticBody, .position = {10.0f, y}})] = ++n;
        for (int k = 0; k < 3; ++k)
            listener.numbers[AddBody(*world, box, {.position = {8.5f, y - 2.0f + 1.0f * float(k)}})] = ++n;
        listener.numbers[AddBody(*world, ball,
                                 {.position = {0.0f, y + 0.25f * float(row % 2)},
                                  .bullet = true,
                                  .velocity = {row < 2 ? 400.0f : 350.0f, 0.0f}})] = ++n;
    }
    std::vector<uint64_t> hashes;
    for (int i = 0; i < 40; ++i)
    {
        listener.step = i;
        world->Step(kDt, 8, 3);
        hashes.push_back(StateHash(*world));
    }
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    world->SetContactListener(nullptr);
    return {listener.begins, hashes};
}

TEST(World2DParallel, TheImpactSolveMatchesTheOneThreadSolve)
{
    const auto off = RunBullets(0);
    // The bullets strike: begin reports between a ball and a box or a wall.
    int ballBegins = 0;
    for (const auto& [step, a, b, onCaller] : off.first)
    {
        EXPECT_TRUE(onCaller);
        if (a % 5 == 0 || b % 5 == 0)
            ++ballBegins;
    }
    EXPECT_GE(ballBegins, 4);
    for (int workers : {1, 8})
    {
        SCOPED_TRACE(workers);
        const auto on = RunBullets(workers);
        EXPECT_EQ(on.first, off.first);
        ASSERT_EQ(on.second.size(), off.second.size());
        for (size_t i = 0; i < on.second.size(); ++i)
            ASSERT_EQ(on.second[i], off.second[i]) << "step " << i;
    }
}

} // namespace
