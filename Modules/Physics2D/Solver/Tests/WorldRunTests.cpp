// Whole worlds: a pyramid settles and sleeps, a bullet stops at a thin wall that a plain body
// passes, every run repeats bit for bit, and one falling body follows Debian's Box2D step for step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Modules/Physics2D/Solver/ContactConstraintSolver.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Modules/Physics2D/Solver/Tests/WorldTestScenes.h"
#include "Modules/Physics2D/Solver/WorldValidation.h"

extern "C" void OracleBox2DFallingBody(float x, float y, float vx, float vy, float linearDamping, float g,
                                       float dt, int steps, float* out);
extern "C" void OracleBox2DPyramid(int rows, int velocityIterations, float friction, int maxSteps, float dt,
                                   float* out);

using namespace Solver2DTest;

namespace
{
constexpr int kRows = 20;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kSpacing = 1.05f;
constexpr float kFriction = 0.6f;

struct Pyramid
{
    std::unique_ptr<b2PhysicsWorld> world = MakeWorld();
    b2PolygonShape groundShape = Box(40.0f, 0.5f);
    b2PolygonShape box = Box(0.5f, 0.5f);
    std::vector<b2RigidBody*> boxes;
    std::vector<b2Vector2> starts;
    b2RigidBody* top = nullptr;

    Pyramid()
    {
        AddBody(*world, groundShape, {.type = kStaticBody, .position = {0.0f, -0.5f}, .friction = kFriction});
        for (int row = 0; row < kRows; ++row)
        {
            const int count = kRows - row;
            for (int i = 0; i < count; ++i)
            {
                const b2Vector2 p{(float(i) - 0.5f * float(count - 1)) * kSpacing,
                                  0.5f + float(row) * 1.015f + 0.015f};
                boxes.push_back(AddBody(*world, box, {.position = p, .friction = kFriction}));
                starts.push_back(p);
            }
        }
        top = boxes.back();
    }
};

// One pyramid stepped with dt and the given velocity iterations (3 position iterations) until every
// box sleeps or ten seconds passed.
struct PyramidRun
{
    int steps = 0;
    bool anyAwake = true;
    float topY = 0.0f;
    float worstSideways = 0.0f;
    const char* invalid = nullptr;
};

PyramidRun RunPyramid(float dt, int velocityIterations)
{
    Pyramid pyramid;
    EXPECT_EQ(pyramid.boxes.size(), 210u);
    const int maxSteps = int(std::lround(10.0f / dt));
    PyramidRun run;
    auto anyAwake = [&]
    {
        for (b2RigidBody* b : pyramid.boxes)
            if (b->IsAwake())
                return true;
        return false;
    };
    while (run.steps < maxSteps && (run.steps == 0 || anyAwake()))
    {
        pyramid.world->Step(dt, velocityIterations, 3);
        ++run.steps;
    }
    run.anyAwake = anyAwake();
    run.topY = pyramid.top->pose.position.y;
    for (size_t i = 0; i < pyramid.boxes.size(); ++i)
        run.worstSideways =
            std::max(run.worstSideways, std::fabs(pyramid.boxes[i]->pose.position.x - pyramid.starts[i].x));
    run.invalid = b2ValidateWorld(*pyramid.world);
    return run;
}

TEST(World2DRuns, APyramidSettlesAndSleepsWithinTenSeconds)
{
    const PyramidRun run = RunPyramid(kDt, 8);
    EXPECT_FALSE(run.anyAwake) << "after " << run.steps << " steps";
    // The same pyramid in Debian's Box2D gives the rest height and the sideways settling a
    // sequential-impulse solver shows for this layout at 8 velocity iterations a sixtieth of a
    // second: there the edge boxes of the upper rows lean inward by about 0.04 in both solvers.
    float oracle[3];
    OracleBox2DPyramid(kRows, 8, kFriction, 600, kDt, oracle);
    ASSERT_LT(oracle[0], 600.0f) << "the oracle's pyramid sleeps too";
    EXPECT_NEAR(run.topY, oracle[1], 0.01f);
    EXPECT_LE(run.worstSideways, oracle[2] + 0.01f);
    EXPECT_LE(run.worstSideways, 0.05f);
    EXPECT_EQ(run.invalid, nullptr);
    RecordProperty("steps_to_sleep", run.steps);
}

// How far a box slides sideways while the pyramid settles is the velocity rows' convergence: the
// less each step converges, the further the edge boxes lean inward. Given 16 or more velocity
// iterations a sixtieth of a second (or 8 a hundred-and-twentieth), no box moves more than 0.02
// sideways, here and in Debian's Box2D alike, and the pyramid still sleeps within ten seconds.
TEST(World2DRuns, APyramidWhoseVelocityRowsConvergeKeepsEveryBoxWithinTwoHundredthsSideways)
{
    struct Case
    {
        float dt;
        int velocityIterations;
    };
    const Case cases[] = {{1.0f / 60.0f, 16}, {1.0f / 60.0f, 20}, {1.0f / 120.0f, 8}, {1.0f / 240.0f, 8}};
    const PyramidRun coarse = RunPyramid(kDt, 8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "dt " << c.dt << ", " << c.velocityIterations << " velocity iterations");
        const PyramidRun run = RunPyramid(c.dt, c.velocityIterations);
        const int maxSteps = int(std::lround(10.0f / c.dt));
        float oracle[3];
        OracleBox2DPyramid(kRows, c.velocityIterations, kFriction, maxSteps, c.dt, oracle);
        ASSERT_LT(oracle[0], float(maxSteps)) << "the oracle's pyramid sleeps too";
        EXPECT_FALSE(run.anyAwake) << "after " << run.steps << " steps";
        EXPECT_NEAR(run.topY, oracle[1], 0.01f);
        EXPECT_LE(run.worstSideways, 0.02f);
        EXPECT_LE(run.worstSideways, oracle[2] + 0.005f);
        EXPECT_LT(run.worstSideways, coarse.worstSideways);
        EXPECT_EQ(run.invalid, nullptr);
    }
}

// A 0.1-radius circle shot at 300 units per second at a static wall 0.1 thick, 30 steps; the shot's
// x afterwards and the hash of every pose.
struct Shot
{
    float x = 0.0f;
    uint64_t hash = 0;
};

Shot ShootAtWall(bool bullet)
{
    auto world = MakeWorld({0.0f, 0.0f});
    b2PolygonShape wall = Box(0.05f, 3.0f);
    b2CircleShape ball = Circle(0.1f);
    AddBody(*world, wall, {.type = kStaticBody, .position = {7.5f, 0.0f}});
    b2RigidBody* shot = AddBody(*world, ball, {.bullet = bullet, .velocity = {300.0f, 0.0f}});
    for (int i = 0; i < 30; ++i)
        world->Step(kDt, 8, 3);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    return {shot->pose.position.x, HashPoses(*world)};
}

TEST(World2DRuns, ABulletStopsAtAThinWallThatAPlainBodyPasses)
{
    EXPECT_LT(ShootAtWall(true).x, 7.45f);
    EXPECT_GT(ShootAtWall(false).x, 7.55f);
}

uint64_t PyramidHash(int steps)
{
    Pyramid pyramid;
    for (int i = 0; i < steps; ++i)
        pyramid.world->Step(kDt, 8, 3);
    return HashPoses(*pyramid.world);
}

TEST(World2DRuns, RunsRepeatBitForBit)
{
    const uint64_t first = PyramidHash(240);
    EXPECT_EQ(PyramidHash(240), first);
    EXPECT_NE(PyramidHash(10), first); // the hash follows the poses
    for (const bool bullet : {true, false})
    {
        const Shot once = ShootAtWall(bullet);
        EXPECT_EQ(ShootAtWall(bullet).hash, once.hash) << "bullet " << bullet;
    }
    EXPECT_NE(ShootAtWall(true).hash, ShootAtWall(false).hash); // the two shots end apart
}

TEST(World2DRuns, AFallingBodyFollowsBox2DStepForStep)
{
    struct Case
    {
        float vx, vy, damping, g;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f, -10.0f}, {2.0f, 5.0f, 0.5f, -9.81f}};
    constexpr int kSteps = 120;
    for (const Case& c : cases)
    {
        std::vector<float> oracle(3 * kSteps);
        OracleBox2DFallingBody(1.0f, 20.0f, c.vx, c.vy, c.damping, c.g, kDt, kSteps, oracle.data());
        auto world = MakeWorld({0.0f, c.g});
        b2PolygonShape box = Box(0.5f, 0.5f);
        b2RigidBody* body = AddBody(*world, box, {.position = {1.0f, 20.0f}, .velocity = {c.vx, c.vy}});
        body->linearDamping = c.damping;
        for (int i = 0; i < kSteps; ++i)
        {
            world->Step(kDt, 8, 3);
            ASSERT_NEAR(body->pose.position.x, oracle[3 * i], 1e-6f) << i;
            ASSERT_NEAR(body->pose.position.y, oracle[3 * i + 1],
                        1e-6f * std::max(1.0f, std::fabs(oracle[3 * i + 1])))
                << i;
            ASSERT_NEAR(body->sweep.endAngle, oracle[3 * i + 2], 1e-6f) << i;
        }
    }
}
} // namespace
