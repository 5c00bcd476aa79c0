// Whole worlds: a pyramid settles and sleeps, a bullet stops at a thin wall that a plain body
// passes, every run repeats bit for bit, and one falling body follows Debian's Box2D step for step.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Modules/Physics2D/Solver/ContactConstraintSolver.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Modules/Physics2D/Solver/Tests/WorldTestScenes.h"
#include "Modules/Physics2D/Solver/WorldValidation.h"

extern "C" void OracleBox2DFallingBody(float x, float y, float vx, float vy, float linearDamping, float g,
                                       float dt, int steps, float* out);
extern "C" void OracleBox2DPyramid(int rows, int maxSteps, float dt, float* out);

using namespace Solver2DTest;

namespace
{
constexpr int kRows = 20;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kSpacing = 1.05f;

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
        AddBody(*world, groundShape, {.type = kStaticBody, .position = {0.0f, -0.5f}});
        for (int row = 0; row < kRows; ++row)
        {
            const int count = kRows - row;
            for (int i = 0; i < count; ++i)
            {
                const b2Vector2 p{(float(i) - 0.5f * float(count - 1)) * kSpacing,
                                  0.5f + float(row) * 1.015f + 0.015f};
                boxes.push_back(AddBody(*world, box, {.position = p}));
                starts.push_back(p);
            }
        }
        top = boxes.back();
    }
};

TEST(World2DRuns, APyramidSettlesAndSleepsWithinTenSeconds)
{
    Pyramid pyramid;
    ASSERT_EQ(pyramid.boxes.size(), 210u);
    int steps = 0;
    auto anyAwake = [&]
    {
        for (b2RigidBody* b : pyramid.boxes)
            if (b->IsAwake())
                return true;
        return false;
    };
    while (steps < 600 && (steps == 0 || anyAwake()))
    {
        pyramid.world->Step(kDt, 8, 3);
        ++steps;
    }
    EXPECT_FALSE(anyAwake()) << "after " << steps << " steps";
    float worstSideways = 0.0f;
    for (size_t i = 0; i < pyramid.boxes.size(); ++i)
        worstSideways =
            std::max(worstSideways, std::fabs(pyramid.boxes[i]->pose.position.x - pyramid.starts[i].x));
    // The same pyramid in Debian's Box2D gives the rest height and the sideways settling a
    // sequential-impulse solver shows for this layout.
    float oracle[3];
    OracleBox2DPyramid(kRows, 600, kDt, oracle);
    ASSERT_LT(oracle[0], 600.0f) << "the oracle's pyramid sleeps too";
    EXPECT_NEAR(pyramid.top->pose.position.y, oracle[1], 0.01f);
    EXPECT_LE(worstSideways, oracle[2] + 0.01f);
    EXPECT_LE(worstSideways, 0.05f);
    EXPECT_EQ(b2ValidateWorld(*pyramid.world), nullptr);
    RecordProperty("steps_to_sleep", steps);
}

float ShootAtWall(bool bullet)
{
    auto world = MakeWorld({0.0f, 0.0f});
    b2PolygonShape wall = Box(0.05f, 3.0f);
    b2CircleShape ball = Circle(0.1f);
    AddBody(*world, wall, {.type = kStaticBody, .position = {7.5f, 0.0f}});
    b2RigidBody* shot = AddBody(*world, ball, {.bullet = bullet, .velocity = {300.0f, 0.0f}});
    for (int i = 0; i < 30; ++i)
        world->Step(kDt, 8, 3);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    return shot->pose.position.x;
}

TEST(World2DRuns, ABulletStopsAtAThinWallThatAPlainBodyPasses)
{
    EXPECT_LT(ShootAtWall(true), 7.45f);
    EXPECT_GT(ShootAtWall(false), 7.55f);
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
