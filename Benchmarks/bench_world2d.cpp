// The 2D world's single-threaded step against Debian's Box2D on the same scenes, in one run:
// - Pyramid20: 210 boxes in 20 rows on a ground box, dt 1/60, 8 velocity and 3 position
//   iterations, warm starting and continuous collision on, 300 steps from rest. Engine:
//   b2PhysicsWorld::Step; Box2D: b2World::Step.
// - Tumbler: 500 circles and boxes in a 20 x 20 kinematic box turning at 0.05 pi rad/s, 600 steps.
// - Pyramids40: 40 such pyramids side by side, 30 apart, each on its own ground box (8,400 boxes),
//   120 steps. Engine1: the step with useMultithreading off, on the calling thread; Engine8: the
//   option on with 8 job-system workers, every phase of the step (collide, island groups, impacts,
//   shape synchronisation, new contacts, flag and force clearing) on the workers.
// Scenes are built outside the timed part on both sides. Box2D runs in World2DBox2DPeer.cpp, which
// includes nothing of ours. Items are steps.

#include <benchmark/benchmark.h>

#include <memory>

#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Runtime/Jobs/JobQueue.h"

// The peer's worlds cross this boundary as opaque pointers: one of the Make functions returns a
// world, Box2DPeerStep advances it, and Box2DPeerFreeWorld must end it.
extern "C" void* Box2DPeerMakePyramid(int rows);
extern "C" void* Box2DPeerMakeTumbler(int count);
extern "C" void* Box2DPeerMakePyramids(int count, int rows);
extern "C" double Box2DPeerStep(void* world, int steps, float dt);
extern "C" void Box2DPeerFreeWorld(void* world);

using namespace Solver2D;

namespace
{
// Rows shrink by one box each, from 20 down to 1, which gives the 210 boxes of one pyramid.
constexpr int kRows = 20;
constexpr int kPyramidSteps = 300;
constexpr int kPyramids = 40;
constexpr int kPyramidsSteps = 120;
constexpr int kTumblerBodies = 500;
constexpr int kTumblerSteps = 600;
constexpr float kDt = 1.0f / 60.0f;

// Takes half sizes, so Box(40, 0.5) is 80 wide and 1 high. `c` shifts the shape within its body,
// and the corners run counter-clockwise from the lower left.
b2PolygonShape Box(float hx, float hy, b2Vector2 c = {})
{
    b2PolygonShape p;
    const b2Vector2 corners[4] = {
        {c.x - hx, c.y - hy}, {c.x + hx, c.y - hy}, {c.x + hx, c.y + hy}, {c.x - hx, c.y + hy}};
    p.SetFromPoints(corners, 4);
    return p;
}

b2RigidBody* AddBody(b2PhysicsWorld& world, b2RigidBodyType type, b2Vector2 at, const b2Shape& shape,
                     float density)
{
    b2RigidBodyDesc desc;
    desc.type = type;
    desc.position = at;
    b2RigidBody* body = world.CreateBody(desc);
    b2BodyShapeDesc s;
    s.shape = &shape;
    s.density = density;
    body->CreateShape(s, 1);
    return body;
}

std::unique_ptr<b2PhysicsWorld> MakePyramid()
{
    auto world = std::make_unique<b2PhysicsWorld>(b2Vector2{0.0f, -10.0f});
    const b2PolygonShape ground = Box(40.0f, 0.5f);
    const b2PolygonShape box = Box(0.5f, 0.5f);
    // Centred half a unit below zero with a half height of 0.5, so the top of the ground lies at y
    // = 0 and the first row, centred at 0.5, rests on it.
    AddBody(*world, kStaticBody, {0.0f, -0.5f}, ground, 0.0f);
    for (int row = 0; row < kRows; ++row)
    {
        const int count = kRows - row;
        // Each row is centred on x = 0 with 0.125 between its unit boxes. The bottom row runs from
        // -9.5 * 1.125 = -10.6875 to 10.6875, and every higher row shifts by half a spacing, so
        // each box straddles two below it.
        for (int i = 0; i < count; ++i)
            AddBody(*world, kDynamicBody, {(float(i) - 0.5f * float(count - 1)) * 1.125f, 0.5f + float(row)},
                    box, 1.0f);
    }
    return world;
}

std::unique_ptr<b2PhysicsWorld> MakePyramids()
{
    auto world = std::make_unique<b2PhysicsWorld>(b2Vector2{0.0f, -10.0f});
    const b2PolygonShape ground = Box(12.0f, 0.5f);
    const b2PolygonShape box = Box(0.5f, 0.5f);
    for (int p = 0; p < kPyramids; ++p)
    {
        // Each ground spans 24 units, which leaves 6 between neighbours at this spacing. The
        // bottom row reaches 11.1875 from its centre, inside the ground's 12, so at the start no
        // pyramid touches another or its ground.
        const float offset = 30.0f * float(p);
        AddBody(*world, kStaticBody, {offset, -0.5f}, ground, 0.0f);
        for (int row = 0; row < kRows; ++row)
        {
            const int count = kRows - row;
            for (int i = 0; i < count; ++i)
                AddBody(*world, kDynamicBody,
                        {offset + (float(i) - 0.5f * float(count - 1)) * 1.125f, 0.5f + float(row)}, box,
                        1.0f);
        }
    }
    return world;
}

// The walls are shapes of one kinematic body, so turning that body carries them all round
// together. Over 600 steps of 1/60 s it turns 10 * 0.05 pi, a quarter turn.
std::unique_ptr<b2PhysicsWorld> MakeTumbler()
{
    auto world = std::make_unique<b2PhysicsWorld>(b2Vector2{0.0f, -10.0f});
    b2RigidBodyDesc desc;
    desc.type = kKinematicBody;
    desc.position = {0.0f, 10.0f};
    desc.angularVelocity = 0.05f * kSolverPi;
    // Keeps the container from being put to sleep while it turns.
    desc.allowSleep = false;
    b2RigidBody* container = world->CreateBody(desc);
    // Offsets are relative to the container at (0, 10). The inner faces lie 9.5 from its centre,
    // so the free space runs from -9.5 to 9.5 in x and from 0.5 to 19.5 in y.
    const b2PolygonShape walls[4] = {Box(0.5f, 10.0f, {10.0f, 0.0f}), Box(0.5f, 10.0f, {-10.0f, 0.0f}),
                                     Box(10.0f, 0.5f, {0.0f, 10.0f}), Box(10.0f, 0.5f, {0.0f, -10.0f})};
    // Bound by reference because the shape description takes the wall's address.
    for (const b2PolygonShape& wall : walls)
    {
        b2BodyShapeDesc s;
        s.shape = &wall;
        s.density = 5.0f;
        container->CreateShape(s, 1);
    }
    b2CircleShape circle;
    circle.radius = 0.25f;
    const b2PolygonShape small = Box(0.25f, 0.25f);
    for (int i = 0; i < kTumblerBodies; ++i)
    {
        // Fills 25 columns and 20 rows from the bottom up. The last body, 499, is in column 24 and
        // row 19, at about (8.3, 14.8), still inside the walls; the spacing of 0.7 keeps the
        // half-unit bodies apart at the start.
        const b2Vector2 at{-8.5f + 0.7f * float(i % 25), 1.5f + 0.7f * float(i / 25)};
        // Even indices are circles and odd ones boxes, 250 of each. With an odd number of columns
        // the two alternate up the columns as well. The cast gives both branches of the
        // conditional one common type.
        AddBody(*world, kDynamicBody, at, i % 2 == 0 ? static_cast<const b2Shape&>(circle) : small, 1.0f);
    }
    return world;
}

// Reads every body's final height, so the simulated result is used and the stepping cannot be
// dropped as dead work.
double Heights(const b2PhysicsWorld& world)
{
    double sum = 0.0;
    for (const b2RigidBody* b = world.bodyList; b != nullptr; b = b->next)
        sum += b->pose.position.y;
    return sum;
}

// Every iteration builds its own world, so each measured run covers the same steps from the same
// start and never continues a pile that has already settled.
template <class Make>
void RunEngine(benchmark::State& state, Make make, int steps)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<b2PhysicsWorld> world = make();
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i)
            world->Step(kDt, 8, 3);
        benchmark::DoNotOptimize(Heights(*world));
        state.PauseTiming();
        // The world is destroyed while the timer is paused; left to the end of the scope, its
        // teardown would be counted.
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * steps);
}

// Mirrors RunEngine, but the peer runs its step loop inside one call, so the boundary is crossed
// once per run and not once per step.
template <class Make>
void RunBox2D(benchmark::State& state, Make make, int steps)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        void* world = make();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Box2DPeerStep(world, steps, kDt));
        state.PauseTiming();
        Box2DPeerFreeWorld(world);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * steps);
}

void BM_Pyramid20_Engine(benchmark::State& state)
{
    RunEngine(state, MakePyramid, kPyramidSteps);
}
void BM_Pyramid20_Box2D(benchmark::State& state)
{
    RunBox2D(
        state, [] { return Box2DPeerMakePyramid(kRows); }, kPyramidSteps);
}
// Sets no job options itself, so it depends on the eight-worker benchmark putting the shared
// settings back.
void BM_Pyramids40_Engine1(benchmark::State& state)
{
    RunEngine(state, MakePyramids, kPyramidsSteps);
}
void BM_Pyramids40_Engine8(benchmark::State& state)
{
    JobSystemCreateWithWorkers(8);
    b2SolverJobOptions& options = GetSolverSettings().jobOptions;
    // A copy, not a reference: `options` refers to the shared settings, and the old values must
    // survive the changes below.
    const b2SolverJobOptions saved = options;
    options.useMultithreading = true;
    options.useConsistencySorting = true;
    RunEngine(state, MakePyramids, kPyramidsSteps);
    options = saved;
    // RunEngine has freed each of its worlds by now, so no world outlives the workers.
    JobSystemDestroy();
}
void BM_Pyramids40_Box2D(benchmark::State& state)
{
    RunBox2D(
        state, [] { return Box2DPeerMakePyramids(kPyramids, kRows); }, kPyramidsSteps);
}
void BM_Tumbler_Engine(benchmark::State& state)
{
    RunEngine(state, MakeTumbler, kTumblerSteps);
}
void BM_Tumbler_Box2D(benchmark::State& state)
{
    RunBox2D(
        state, [] { return Box2DPeerMakeTumbler(kTumblerBodies); }, kTumblerSteps);
}
} // namespace

BENCHMARK(BM_Pyramid20_Engine)->Name("BM_Pyramid20/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pyramid20_Box2D)->Name("BM_Pyramid20/Box2D")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pyramids40_Engine1)->Name("BM_Pyramids40/Engine1")->Unit(benchmark::kMillisecond);
// Measured by wall clock, because the CPU time of the calling thread would leave out the work done
// on the workers.
BENCHMARK(BM_Pyramids40_Engine8)->Name("BM_Pyramids40/Engine8")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pyramids40_Box2D)->Name("BM_Pyramids40/Box2D")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tumbler_Engine)->Name("BM_Tumbler/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tumbler_Box2D)->Name("BM_Tumbler/Box2D")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
