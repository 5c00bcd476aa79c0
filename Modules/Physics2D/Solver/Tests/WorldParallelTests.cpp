// The task-parallel phases: ranged tasks' batch splits and empty tasks, the parallel force and flag
// clearing, the collide phase's deferred reports, the shape synchronisation, the new-contact
// search, and whole-world runs whose every pose, velocity and awake flag hashes the same with the
// option off and on at 1 and 8 workers. Each test waits for the jobs it starts; nothing depends on
// how fast a worker runs or in which order ready jobs are taken.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Modules/Physics2D/Solver/CapsuleShape.h"
#include "Modules/Physics2D/Solver/ContactFilter.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/DistanceJoint.h"
#include "Modules/Physics2D/Solver/FrictionJoint.h"
#include "Modules/Physics2D/Solver/MotorJoint.h"
#include "Modules/Physics2D/Solver/MouseJoint.h"
#include "Modules/Physics2D/Solver/PrismaticJoint.h"
#include "Modules/Physics2D/Solver/PulleyJoint.h"
#include "Modules/Physics2D/Solver/RangedTask.h"
#include "Modules/Physics2D/Solver/RevoluteJoint.h"
#include "Modules/Physics2D/Solver/RopeJoint.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Modules/Physics2D/Solver/Tests/WorldTestScenes.h"
#include "Modules/Physics2D/Solver/WeldJoint.h"
#include "Modules/Physics2D/Solver/WheelJoint.h"
#include "Modules/Physics2D/Solver/WorldValidation.h"
#include "Runtime/Jobs/JobQueue.h"

using namespace Solver2DTest;

namespace
{
constexpr float kDt = 1.0f / 60.0f;

// The job system with a worker count, and the multithreading option, for one test's scope.
struct JobScope
{
    b2SolverJobOptions saved = GetSolverSettings().jobOptions;
    bool created = false;

    JobScope(int workers, bool multithreading)
    {
        if (workers > 0)
        {
            JobSystemCreateWithWorkers(workers);
            created = true;
        }
        GetSolverSettings().jobOptions.useMultithreading = multithreading;
        GetSolverSettings().jobOptions.useConsistencySorting = true;
    }
    ~JobScope()
    {
        GetSolverSettings().jobOptions = saved;
        if (created)
            JobSystemDestroy();
    }
};

std::vector<b2RigidBody*> AddBoxes(b2PhysicsWorld& world, int count, const b2PolygonShape& box)
{
    std::vector<b2RigidBody*> bodies;
    for (int i = 0; i < count; ++i)
        bodies.push_back(
            AddBody(world, box, {.position = {float(i % 40) * 1.5f, 2.0f + float(i / 40) * 1.5f}}));
    return bodies;
}

TEST(World2DParallel, TenBodiesAtTwoHundredFiftyAJobRunOneBatch)
{
    JobScope jobs(8, true);
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    std::vector<b2RigidBody*> bodies = AddBoxes(*world, 10, box);
    for (b2RigidBody* b : bodies)
        b->force = {1.0f, 2.0f};
    ASSERT_EQ(ReadJobOptions().clearBodyForcesPerJob, 250);
    b2ClearBodyForcesTask task(world.get(), world->movingBodies.data(), int32_t(world->movingBodies.size()));
    EXPECT_TRUE(b2RangedTask::RunBatches(task, true));
    EXPECT_EQ(task.batchCount, 1);
    EXPECT_EQ(task.ranges[0].start, 0u);
    EXPECT_EQ(task.ranges[0].count, 10u);
    for (b2RigidBody* b : bodies)
        EXPECT_EQ(b->force, (b2Vector2{}));
}

TEST(World2DParallel, ATaskWithoutItemsStartsNoJob)
{
    JobScope jobs(2, true);
    auto world = MakeWorld();
    b2ClearBodyForcesTask task(world.get(), world->movingBodies.data(), 0);
    EXPECT_FALSE(b2RangedTask::RunBatches(task, true));
    EXPECT_EQ(task.batchCount, 0);
    task.Wait(); // nothing to wait for
    world->ClearForcesParallel();
    world->ClearIslandFlagsParallel();
    world->CollideParallel();
    world->SynchronizeShapesParallel();
    world->FindNewContactsParallel();
    world->RefreshTriggersParallel();
    EXPECT_EQ(world->contacts.contacts.size(), 0u);
}

TEST(World2DParallel, TheNewTasksOfAnEmptyPhaseStartNoJob)
{
    JobScope jobs(2, true);
    auto world = MakeWorld();
    const b2PolygonShape box = Box(0.4f, 0.4f);
    AddBody(*world, box, {.position = {0.0f, 0.0f}});
    AddBody(*world, box, {.position = {5.0f, 0.0f}}); // apart: no pair, no contact
    world->FindNewContactsParallel();
    ASSERT_TRUE(world->contacts.contacts.empty());

    b2ContactsCollideTask collide(world.get(), world->contacts.contacts.data(), 0);
    EXPECT_FALSE(b2RangedTask::RunBatches(collide, true));
    collide.ApplyDeferred(world->contacts.contacts);
    b2FindNewContactsTask search(world.get()); // the move buffer was emptied by the search above
    EXPECT_EQ(search.ItemCount(), 0);
    EXPECT_FALSE(b2RangedTask::RunBatches(search, true));
    search.MergeNewContacts(true);
    b2SynchronizeFixturesTask sync(world.get(), world->movingBodies.data(), 0);
    EXPECT_FALSE(b2RangedTask::RunBatches(sync, true));
    sync.Merge(true);
    for (const b2RangedTask* task :
         {static_cast<const b2RangedTask*>(&collide), static_cast<const b2RangedTask*>(&search),
          static_cast<const b2RangedTask*>(&sync)})
        EXPECT_EQ(task->batchCount, 0);
    EXPECT_TRUE(world->contacts.broadPhase.GetMoves().empty());
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

TEST(World2DParallel, ManyBatchesCoverEveryItemOnce)
{
    JobScope jobs(8, true);
    GetSolverSettings().jobOptions.clearFlagsPerJob = 0; // clamped to 1: as many batches as allowed
    GetSolverSettings().jobOptions.clearBodyForcesPerJob = 7;
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    std::vector<b2RigidBody*> bodies = AddBoxes(*world, 300, box);
    for (b2RigidBody* b : bodies)
    {
        b->force = {3.0f, 4.0f};
        b->torque = 5.0f;
        b->flags |= kBodyInIsland | kBodyHoldAsleep;
    }
    b2ClearBodyForcesTask forces(world.get(), world->movingBodies.data(),
                                 int32_t(world->movingBodies.size()));
    ASSERT_TRUE(b2RangedTask::RunBatches(forces, true));
    EXPECT_GT(forces.batchCount, 1);
    EXPECT_LE(forces.batchCount, kMaxJobBatches);
    uint32_t next = 0;
    for (int32_t b = 0; b < forces.batchCount; ++b)
    {
        EXPECT_EQ(forces.ranges[b].start, next);
        if (b + 1 < forces.batchCount)
        {
            EXPECT_GE(forces.ranges[b].count, 7u);
        }
        next += forces.ranges[b].count;
    }
    EXPECT_EQ(next, 300u);
    world->ClearIslandFlagsParallel();
    for (b2RigidBody* b : bodies)
    {
        EXPECT_EQ(b->force, (b2Vector2{}));
        EXPECT_EQ(b->torque, 0.0f);
        EXPECT_EQ(b->flags & (kBodyInIsland | kBodyHoldAsleep), 0);
        EXPECT_NE(b->flags & kBodyAwake, 0); // other flags are left alone
    }
}

// Sensor begins and ends per step, and which body each concerned (its start order).
struct SensorEvents final : b2ContactListener
{
    std::vector<std::pair<int, int>> events; // (body number, +1 begin / -1 end)
    std::map<const b2RigidBody*, int> numbers;
    void OnContactBegin(b2Contact& c) override { Record(c, 1); }
    void OnContactEnd(b2Contact& c) override { Record(c, -1); }
    void Record(b2Contact& c, int kind)
    {
        const b2RigidBody* mover = c.bodyShapeA->isSensor ? c.bodyShapeB->body : c.bodyShapeA->body;
        const auto found = numbers.find(mover);
        events.push_back({found == numbers.end() ? -1 : found->second, kind});
    }
};

std::vector<std::pair<int, int>> RunThroughSensor(int workers, bool multithreading)
{
    JobScope jobs(workers, multithreading);
    GetSolverSettings().jobOptions.updateTriggerContactsPerJob = 3; // several batches for few contacts
    auto world = MakeWorld();
    SensorEvents listener;
    world->SetContactListener(&listener);
    b2CircleShape field = Circle(3.0f);
    AddBody(*world, field, {.type = kStaticBody, .position = {0.0f, 0.0f}, .sensor = true});
    b2CircleShape ball = Circle(0.2f);
    for (int i = 0; i < 40; ++i)
    {
        b2RigidBody* b =
            AddBody(*world, ball, {.position = {-3.0f + 0.15f * float(i), 5.0f + 0.3f * float(i % 5)}});
        listener.numbers[b] = i;
    }
    std::vector<std::pair<int, int>> all;
    for (int step = 0; step < 150; ++step)
    {
        world->Step(kDt, 8, 3);
        // Within a step the refresh order may follow the contact array: compare each step's set.
        std::sort(listener.events.begin(), listener.events.end());
        all.insert(all.end(), listener.events.begin(), listener.events.end());
        all.push_back({-100, step});
        listener.events.clear();
    }
    world->SetContactListener(nullptr);
    return all;
}

TEST(World2DParallel, TriggerRefreshesReportTheSameBeginsAndEndsEachStep)
{
    const std::vector<std::pair<int, int>> off = RunThroughSensor(0, false);
    std::set<int> entered, left;
    for (const auto& e : off)
    {
        if (e.first >= 0 && e.second == 1)
            entered.insert(e.first);
        if (e.first >= 0 && e.second == -1)
            left.insert(e.first);
    }
    EXPECT_EQ(entered.size(), 40u); // every ball falls into the field
    EXPECT_GT(left.size(), 10u);    // and many leave it again
    EXPECT_EQ(RunThroughSensor(1, true), off);
    EXPECT_EQ(RunThroughSensor(8, true), off);
}

// ---- the collide phase --------------------------------------------------------------------------

enum CollideEventKind
{
    kBegin = 1,
    kPreSolve = 2,
    kEnd = 3,
};

// Every report with the step, the two body numbers and whether it came from the test's own thread.
struct CollideEvents : b2ContactListener
{
    std::map<const b2RigidBody*, int> numbers;
    std::thread::id caller = std::this_thread::get_id();
    int step = 0;
    std::vector<std::tuple<int, int, int, int, bool>> events;

    void Record(const b2Contact& c, int kind)
    {
        const auto a = numbers.find(c.bodyShapeA->body);
        const auto b = numbers.find(c.bodyShapeB->body);
        events.emplace_back(step, kind, a == numbers.end() ? -1 : a->second,
                            b == numbers.end() ? -1 : b->second, std::this_thread::get_id() == caller);
    }
    void OnContactBegin(b2Contact& c) override { Record(c, kBegin); }
    void OnContactEnd(b2Contact& c) override { Record(c, kEnd); }
    void OnPreSolve(b2Contact& c, const b2ContactManifold&) override { Record(c, kPreSolve); }
};

// Rejects every pair with one of the listed bodies; only reads, as the collide jobs require.
struct RejectBodies : b2ContactFilter
{
    std::set<const b2RigidBody*> rejected;
    bool AcceptContact(b2BodyShape& a, b2BodyShape& b) override
    {
        return rejected.count(a.body) == 0 && rejected.count(b.body) == 0;
    }
};

constexpr int kRefilterStep = 90;

// Boxes dropped in rows onto a ground, some of them asleep from the start (woken when struck); at
// kRefilterStep every fifth box is filtered out, so its touching contacts are destroyed by the
// collide phase; a late box lands on the settled ones.
std::vector<std::tuple<int, int, int, int, bool>> RunCollideReports(int workers, bool multithreading)
{
    JobScope jobs(workers, multithreading);
    GetSolverSettings().jobOptions.collideContactsPerJob = 2; // many batches for few contacts
    auto world = MakeWorld();
    CollideEvents listener;
    RejectBodies filter;
    world->SetContactListener(&listener);
    world->SetContactFilter(&filter);
    b2PolygonShape ground = Box(30.0f, 0.5f);
    b2PolygonShape box = Box(0.4f, 0.4f);
    listener.numbers[AddBody(*world, ground, {.type = kStaticBody, .position = {0.0f, -0.5f}})] = 0;
    std::vector<b2RigidBody*> boxes;
    for (int i = 0; i < 36; ++i)
    {
        const b2Vector2 at{-9.0f + float(i % 12) * 0.85f + 0.1f * float(i / 12),
                           0.4f + float(i / 12) * 0.85f};
        boxes.push_back(AddBody(*world, box, {.position = at, .awake = i % 4 != 1}));
        listener.numbers[boxes.back()] = i + 1;
    }
    for (int step = 0; step < 240; ++step)
    {
        listener.step = step;
        if (step == kRefilterStep)
        {
            for (size_t i = 0; i < boxes.size(); i += 5)
            {
                filter.rejected.insert(boxes[i]);
                for (b2BodyShape* s = boxes[i]->shapeList; s != nullptr; s = s->next)
                    s->RefreshFilter();
            }
            listener.numbers[AddBody(*world, box, {.position = {-5.9f, 6.0f}})] = 100;
        }
        world->Step(kDt, 8, 3);
    }
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    world->SetContactListener(nullptr);
    world->SetContactFilter(nullptr);
    return listener.events;
}

TEST(World2DParallel, CollideReportsMatchTheSingleThreadedPassOnTheCallingThread)
{
    const auto off = RunCollideReports(0, false);
    // The run has what the parallel phase must defer: begins with their pre-solves, and touching
    // contacts destroyed by the filter at the refilter step (their end report from the destruction).
    int refilterEnds = 0;
    int begins = 0;
    for (size_t i = 0; i < off.size(); ++i)
    {
        const auto& [step, kind, a, b, onCaller] = off[i];
        EXPECT_TRUE(onCaller);
        if (kind == kEnd && step == kRefilterStep && (a - 1) % 5 == 0 && a >= 1 && a <= 36)
            ++refilterEnds;
        if (kind == kEnd && step == kRefilterStep && (b - 1) % 5 == 0 && b >= 1 && b <= 36)
            ++refilterEnds;
        if (kind == kBegin)
        {
            ++begins;
            // A new touch is followed at once by its pre-solve.
            ASSERT_LT(i + 1, off.size());
            EXPECT_EQ(std::get<1>(off[i + 1]), kPreSolve);
            EXPECT_EQ(std::get<2>(off[i + 1]), a);
            EXPECT_EQ(std::get<3>(off[i + 1]), b);
        }
    }
    EXPECT_GE(refilterEnds, 8); // the eight filtered boxes each touched the ground or a neighbour
    EXPECT_GE(begins, 27);      // each of the 27 boxes awake from the start lands
    // The same reports in the same order, all from the calling thread, at any worker count.
    EXPECT_EQ(RunCollideReports(1, true), off);
    EXPECT_EQ(RunCollideReports(8, true), off);
}

// ---- shape synchronisation ---------------------------------------------------------------------

// Forty boxes, half of them made again after the first ones were destroyed, so that the array
// order of the moving bodies is not their proxies' id order. The even ones were solved this step:
// each moved from its sweep start by a shift that stays inside its fat box for some and leaves it
// for others; the odd ones are not in an island.
std::unique_ptr<b2PhysicsWorld> MovedBoxes(const b2PolygonShape& box)
{
    auto world = MakeWorld();
    std::vector<b2RigidBody*> first = AddBoxes(*world, 40, box);
    for (int i = 0; i < 20; ++i)
        world->DestroyBody(first[size_t(i)]);
    for (int i = 0; i < 20; ++i)
        AddBody(*world, box, {.position = {float(i) * 1.5f, 30.0f}});
    for (size_t i = 0; i < world->movingBodies.size(); ++i)
    {
        b2RigidBody* body = world->movingBodies[i];
        if (i % 2 == 0)
            body->flags = static_cast<uint16_t>(body->flags | kBodyInIsland);
        const b2Vector2 shift = i % 3 == 0 ? b2Vector2{0.03f, -0.02f} : b2Vector2{0.7f * float(i % 5), -0.5f};
        body->pose.position = body->pose.position + shift;
    }
    world->contacts.broadPhase.ClearMoves();
    return world;
}

TEST(World2DParallel, ShapeSynchronisationMovesWhatTheBodyByBodyPassMoves)
{
    const b2PolygonShape box = Box(0.4f, 0.4f);
    for (const bool sorting : {false, true})
    {
        SCOPED_TRACE(sorting ? "consistency sorting" : "batch order");
        JobScope jobs(8, true);
        GetSolverSettings().jobOptions.useConsistencySorting = sorting;
        GetSolverSettings().jobOptions.syncDiscreteFixturesPerJob = 3; // fourteen batches
        auto serial = MovedBoxes(box);
        auto tasks = MovedBoxes(box);
        for (b2RigidBody* body : serial->movingBodies)
            if ((body->flags & kBodyInIsland) != 0)
                body->SynchronizeShapes();
        tasks->SynchronizeShapesParallel();

        std::vector<int32_t> serialMoves(serial->contacts.broadPhase.GetMoves().begin(),
                                         serial->contacts.broadPhase.GetMoves().end());
        std::vector<int32_t> taskMoves(tasks->contacts.broadPhase.GetMoves().begin(),
                                       tasks->contacts.broadPhase.GetMoves().end());
        ASSERT_FALSE(serialMoves.empty());
        ASSERT_LT(serialMoves.size(), 20u); // the small shifts stayed inside their fat boxes
        if (sorting)
        {
            EXPECT_FALSE(std::is_sorted(serialMoves.begin(), serialMoves.end())); // body order differs
            EXPECT_TRUE(std::is_sorted(taskMoves.begin(), taskMoves.end()));
            std::sort(serialMoves.begin(), serialMoves.end());
        }
        EXPECT_EQ(taskMoves, serialMoves);
        // Every proxy's bounds and fat box as the body-by-body pass left them.
        ASSERT_EQ(serial->movingBodies.size(), tasks->movingBodies.size());
        for (size_t i = 0; i < serial->movingBodies.size(); ++i)
        {
            const b2ShapeProxy& a = serial->movingBodies[i]->shapeList->proxies[0];
            const b2ShapeProxy& b = tasks->movingBodies[i]->shapeList->proxies[0];
            ASSERT_EQ(a.proxyId, b.proxyId);
            const b2Bounds& fatA = serial->contacts.broadPhase.GetFatBounds(a.proxyId);
            const b2Bounds& fatB = tasks->contacts.broadPhase.GetFatBounds(b.proxyId);
            const float rowA[] = {a.bounds.lower.x, a.bounds.lower.y, a.bounds.upper.x, a.bounds.upper.y,
                                  fatA.lower.x,     fatA.lower.y,     fatA.upper.x,     fatA.upper.y};
            const float rowB[] = {b.bounds.lower.x, b.bounds.lower.y, b.bounds.upper.x, b.bounds.upper.y,
                                  fatB.lower.x,     fatB.lower.y,     fatB.upper.x,     fatB.upper.y};
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(rowA[k], rowB[k]) << "body " << i << " value " << k;
        }
    }
}

// ---- new contacts ------------------------------------------------------------------------------

// Boxes in overlapping rows, just made: every proxy waits in the move buffer, and each overlaps its
// neighbours, so most pairs are found from both of their proxies' queries.
std::unique_ptr<b2PhysicsWorld> OverlappingBoxes(const b2PolygonShape& box)
{
    auto world = MakeWorld();
    for (int i = 0; i < 48; ++i)
        AddBody(*world, box, {.position = {float(i % 8) * 0.7f, float(i / 8) * 0.7f + 0.05f * float(i % 3)}});
    return world;
}

// The (smaller, larger) proxy ids of every contact in array order (the order they were made in).
std::vector<std::pair<int32_t, int32_t>> ContactPairs(const b2PhysicsWorld& world)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const b2Contact* c : world.contacts.contacts)
    {
        const int32_t a = c->bodyShapeA->proxies[c->childIndexA].proxyId;
        const int32_t b = c->bodyShapeB->proxies[c->childIndexB].proxyId;
        out.emplace_back(std::min(a, b), std::max(a, b));
    }
    return out;
}

TEST(World2DParallel, NewContactsMatchTheSingleThreadedSearch)
{
    const b2PolygonShape box = Box(0.4f, 0.4f);
    auto serial = OverlappingBoxes(box);
    serial->contacts.FindNewContacts();
    const auto expected = ContactPairs(*serial);
    ASSERT_GT(expected.size(), 100u);
    ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end()));
    for (const int workers : {1, 8})
    {
        for (const bool sorting : {true, false})
        {
            SCOPED_TRACE(testing::Message() << workers << " workers, sorting " << sorting);
            JobScope jobs(workers, true);
            GetSolverSettings().jobOptions.useConsistencySorting = sorting;
            GetSolverSettings().jobOptions.newContactsPerJob = 1; // sixteen batches of three proxies
            auto tasks = OverlappingBoxes(box);
            tasks->FindNewContactsParallel();
            EXPECT_TRUE(tasks->contacts.broadPhase.GetMoves().empty());
            EXPECT_EQ(b2ValidateWorld(*tasks), nullptr);
            auto made = ContactPairs(*tasks);
            if (!sorting) // batch order; still one contact per pair, found from both sides or not
                std::sort(made.begin(), made.end());
            EXPECT_EQ(made, expected);
        }
    }
}

// ---- whole worlds ------------------------------------------------------------------------------

// Boxes, circles and capsules on a ground, two bullets, a kinematic mover, sleeping bodies, a sensor,
// and one joint of every kind.
struct MixedWorld
{
    std::unique_ptr<b2PhysicsWorld> world = MakeWorld();
    b2PolygonShape ground = Box(60.0f, 0.5f);
    b2PolygonShape box = Box(0.4f, 0.4f);
    b2CircleShape circle = Circle(0.35f);
    b2CapsuleShape capsule;
    b2CircleShape sensor = Circle(3.0f);

    explicit MixedWorld(int count)
    {
        capsule.start = {-0.3f, 0.0f};
        capsule.end = {0.3f, 0.0f};
        capsule.radius = 0.2f;
        b2RigidBody* floor = AddBody(*world, ground, {.type = kStaticBody, .position = {0.0f, -0.5f}});
        AddBody(*world, sensor, {.type = kStaticBody, .position = {-20.0f, 2.0f}, .sensor = true});
        std::vector<b2RigidBody*> bodies;
        for (int i = 0; i < count; ++i)
        {
            const b2Shape& shape = i % 3 == 0   ? static_cast<const b2Shape&>(box)
                                   : i % 3 == 1 ? static_cast<const b2Shape&>(circle)
                                                : static_cast<const b2Shape&>(capsule);
            const b2Vector2 at{-50.0f + float(i % 60) * 1.7f, 0.6f + float(i / 60) * 1.1f};
            bodies.push_back(
                AddBody(*world, shape, {.position = at, .angle = 0.1f * float(i % 7), .awake = i % 17 != 5}));
        }
        AddBody(*world, circle, {.position = {-55.0f, 8.0f}, .bullet = true, .velocity = {80.0f, -5.0f}});
        AddBody(*world, box, {.position = {55.0f, 9.0f}, .bullet = true, .velocity = {-70.0f, -3.0f}});
        AddBody(*world, box, {.type = kKinematicBody, .position = {0.0f, 12.0f}, .velocity = {1.0f, -0.5f}});
        AddJoints(floor, bodies);
    }

    void AddJoints(b2RigidBody* floor, const std::vector<b2RigidBody*>& bodies)
    {
        b2RigidBody* a = bodies[0];
        b2RigidBody* b = bodies[1];
        b2RevoluteJointDesc revolute;
        revolute.Setup(a, b, 0.5f * (a->pose.position + b->pose.position));
        revolute.enableLimit = true;
        revolute.lowerAngle = -0.5f;
        revolute.upperAngle = 0.5f;
        world->CreateJoint(revolute);
        b2PrismaticJointDesc prismatic;
        prismatic.Setup(floor, bodies[2], bodies[2]->pose.position, {0.0f, 1.0f});
        prismatic.enableMotor = true;
        prismatic.maxMotorForce = 50.0f;
        prismatic.motorSpeed = 1.0f;
        world->CreateJoint(prismatic);
        b2DistanceJointDesc distance;
        distance.bodyA = bodies[3];
        distance.bodyB = bodies[4];
        distance.length = 1.5f;
        world->CreateJoint(distance);
        b2PulleyJointDesc pulley;
        pulley.bodyA = bodies[5];
        pulley.bodyB = bodies[6];
        pulley.groundAnchorA = bodies[5]->pose.position + b2Vector2{0.0f, 5.0f};
        pulley.groundAnchorB = bodies[6]->pose.position + b2Vector2{0.0f, 5.0f};
        pulley.lengthA = 5.0f;
        pulley.lengthB = 5.0f;
        world->CreateJoint(pulley);
        b2MouseJointDesc mouse;
        mouse.bodyA = floor;
        mouse.bodyB = bodies[7];
        mouse.target = bodies[7]->pose.position + b2Vector2{2.0f, 3.0f};
        mouse.maxForce = 100.0f;
        world->CreateJoint(mouse);
        b2WheelJointDesc wheel;
        wheel.Setup(bodies[8], bodies[9], bodies[9]->pose.position, {0.0f, 1.0f});
        world->CreateJoint(wheel);
        b2WeldJointDesc weld;
        weld.Setup(bodies[10], bodies[11], 0.5f * (bodies[10]->pose.position + bodies[11]->pose.position));
        world->CreateJoint(weld);
        b2FrictionJointDesc friction;
        friction.bodyA = floor;
        friction.bodyB = bodies[12];
        friction.maxForce = 5.0f;
        friction.maxTorque = 1.0f;
        world->CreateJoint(friction);
        b2RopeJointDesc rope;
        rope.bodyA = bodies[13];
        rope.bodyB = bodies[14];
        rope.maxLength = 2.0f;
        world->CreateJoint(rope);
        b2MotorJointDesc motor;
        motor.bodyA = floor;
        motor.bodyB = bodies[15];
        motor.linearOffset = bodies[15]->pose.position + b2Vector2{0.0f, 1.0f};
        world->CreateJoint(motor);
    }
};

uint64_t HashState(const b2PhysicsWorld& world)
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

// The state hash halfway and at the end of the run.
std::pair<uint64_t, uint64_t> RunMixed(int workers, bool multithreading, int bodies, int steps,
                                       bool consistencySorting = true)
{
    JobScope jobs(workers, multithreading);
    GetSolverSettings().jobOptions.useConsistencySorting = consistencySorting;
    MixedWorld scene(bodies);
    uint64_t halfway = 0;
    for (int i = 0; i < steps; ++i)
    {
        // A push on every eleventh body, as user code would give; the step clears it again.
        int n = 0;
        for (b2RigidBody* b = scene.world->bodyList; b != nullptr; b = b->next)
            if (++n % 11 == 0 && b->type == kDynamicBody)
                b->force += b2Vector2{0.0f, 6.0f};
        scene.world->Step(kDt, 8, 3);
        if (i + 1 == steps / 2)
            halfway = HashState(*scene.world);
    }
    EXPECT_EQ(b2ValidateWorld(*scene.world), nullptr);
    return {halfway, HashState(*scene.world)};
}

TEST(World2DDeterminism, PosesHashTheSameWithTheOptionOffAndOnAtOneAndEightWorkers)
{
    constexpr int kBodies = 2000;
    constexpr int kSteps = 600;
    const std::pair<uint64_t, uint64_t> off = RunMixed(0, false, kBodies, kSteps);
    EXPECT_NE(off.first, off.second); // the hash follows the state
    EXPECT_EQ(RunMixed(1, true, kBodies, kSteps), off);
    EXPECT_EQ(RunMixed(8, true, kBodies, kSteps), off);
}
TEST(World2DDeterminism, PosesHashTheSameAtTwoAndFourWorkersAndRepeatWithoutConsistencySorting)
{
    constexpr int kBodies = 2000;
    constexpr int kSteps = 600;
    const std::pair<uint64_t, uint64_t> off = RunMixed(0, false, kBodies, kSteps);
    EXPECT_EQ(RunMixed(2, true, kBodies, kSteps), off);
    EXPECT_EQ(RunMixed(4, true, kBodies, kSteps), off);
    // Without the sorting new contacts follow the batch split, which the worker count sets: two
    // runs at one worker count agree with each other.
    const std::pair<uint64_t, uint64_t> unsorted = RunMixed(4, true, kBodies, kSteps, false);
    EXPECT_NE(unsorted.first, unsorted.second);
    EXPECT_EQ(RunMixed(4, true, kBodies, kSteps, false), unsorted);
}
} // namespace
