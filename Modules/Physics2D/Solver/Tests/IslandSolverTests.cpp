// Islands: integration with gravity and damping, the speed limits, islands that share a static
// body, the whole-island sleep rule, and the continuous search's impact count and sub-stepping.

#include <gtest/gtest.h>

#include "Modules/Physics2D/Solver/IslandSolver.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Modules/Physics2D/Solver/Tests/WorldTestScenes.h"
#include "Modules/Physics2D/Solver/WorldValidation.h"

using namespace Solver2DTest;

namespace
{
TEST(IslandSolver2D, GravityAndDampingIntegrateTheVelocity)
{
    struct Case
    {
        float damping;
    };
    for (float damping : {0.0f, 1.0f})
    {
        auto world = MakeWorld({0.0f, -10.0f});
        b2PolygonShape box = Box(0.5f, 0.5f);
        b2RigidBody* body = AddBody(*world, box, {.velocity = {0.0f, 3.0f}});
        body->linearDamping = damping;
        float v = 3.0f;
        for (int i = 0; i < 5; ++i)
        {
            world->Step(0.02f, 8, 3);
            v = (v - 0.2f) / (1.0f + 0.02f * damping);
            EXPECT_NEAR(body->linearVelocity.y, v, 1e-5f) << damping << " step " << i;
        }
        EXPECT_EQ(body->linearVelocity.x, 0.0f);
    }
}

TEST(IslandSolver2D, TranslationPerStepIsLimited)
{
    auto world = MakeWorld({0.0f, 0.0f});
    b2CircleShape circle = Circle(0.5f);
    b2RigidBody* body = AddBody(*world, circle, {.velocity = {6000.0f, 0.0f}});
    world->Step(0.02f, 8, 3);
    const float limit = GetSolverSettings().maxTranslationSpeed / 0.02f;
    EXPECT_FLOAT_EQ(body->linearVelocity.x, limit);
    EXPECT_NEAR(body->pose.position.x, GetSolverSettings().maxTranslationSpeed, 1e-3f);
    body->linearVelocity = {0.0f, 0.0f};
    body->angularVelocity = 1.0e5f;
    world->Step(0.02f, 8, 3);
    EXPECT_FLOAT_EQ(body->angularVelocity, GetSolverSettings().maxRotationSpeed / 0.02f);
}

TEST(IslandSolver2D, IslandsSharingAStaticBodyAreSolvedApart)
{
    auto world = MakeWorld();
    b2PolygonShape ground = Box(20.0f, 0.5f);
    b2PolygonShape box = Box(0.5f, 0.5f);
    AddBody(*world, ground, {.type = kStaticBody});
    b2RigidBody* calm = AddBody(*world, box, {.position = {-10.0f, 1.0f}});
    b2RigidBody* restless = AddBody(*world, box, {.position = {10.0f, 1.0f}, .allowSleep = false});
    for (int i = 0; i < 240 && calm->IsAwake(); ++i)
        world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_FALSE(calm->IsAwake());
    EXPECT_TRUE(restless->IsAwake());
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

TEST(IslandSolver2D, OneBodyWithoutAutoSleepKeepsItsWholeIslandAwake)
{
    for (bool topSleeps : {true, false})
    {
        auto world = MakeWorld();
        b2PolygonShape ground = Box(20.0f, 0.5f);
        b2PolygonShape box = Box(0.5f, 0.5f);
        AddBody(*world, ground, {.type = kStaticBody});
        b2RigidBody* bottom = AddBody(*world, box, {.position = {0.0f, 1.0f}});
        b2RigidBody* top = AddBody(*world, box, {.position = {0.0f, 2.0f}, .allowSleep = topSleeps});
        for (int i = 0; i < 300; ++i)
            world->Step(1.0f / 60.0f, 8, 3);
        EXPECT_EQ(bottom->IsAwake(), !topSleeps);
        EXPECT_EQ(top->IsAwake(), !topSleeps);
        if (topSleeps)
        {
            EXPECT_EQ(bottom->linearVelocity, (b2Vector2{}));
            EXPECT_EQ(bottom->sleepTime, 0.0f);
        }
    }
}

TEST(IslandSolver2D, IslandArraysArePushedAndPoppedInOrder)
{
    auto world = MakeWorld();
    const int32_t before = world->stackAllocator.GetEntryCount();
    {
        b2IslandSolver island(4, 3, 2, &world->stackAllocator, nullptr, world.get());
        EXPECT_EQ(world->stackAllocator.GetEntryCount(), before + 5);
        EXPECT_TRUE(island.IsUsable());
        b2RigidBody a, b;
        EXPECT_TRUE(island.AddBody(&a));
        EXPECT_TRUE(island.AddBody(&b));
        EXPECT_EQ(b.islandIndex, 1);
        island.CacheBodyIndices();
        EXPECT_EQ(a.islandIndex, -1);
    }
    EXPECT_EQ(world->stackAllocator.GetEntryCount(), before);
}

// A bullet heading for a static wall with its contact already made; the test then drives the
// continuous search itself.
struct BulletScene
{
    std::unique_ptr<b2PhysicsWorld> world = MakeWorld({0.0f, 0.0f});
    b2PolygonShape wall = Box(0.05f, 2.0f);
    b2CircleShape ball = Circle(0.1f);
    b2RigidBody* bullet = nullptr;
    b2Contact* contact = nullptr;

    BulletScene()
    {
        AddBody(*world, wall, {.type = kStaticBody, .position = {1.0f, 0.0f}});
        bullet =
            AddBody(*world, ball, {.position = {0.0f, 0.0f}, .bullet = true, .velocity = {300.0f, 0.0f}});
        world->Step(0.0f, 8, 3);
    }
    // Moves the bullet's sweep end through the wall as one discrete step would.
    void SweepThrough()
    {
        bullet->sweep.startCenter = bullet->sweep.endCenter;
        bullet->sweep.endCenter = {2.0f, 0.0f};
        bullet->pose.position = bullet->sweep.endCenter;
        bullet->SynchronizeShapes();
        world->contacts.FindNewContacts();
        contact = world->contacts.bulletContacts.empty() ? nullptr : world->contacts.bulletContacts[0];
    }
};

TEST(IslandSolver2D, AContactPastEightImpactsIsLeftAlone)
{
    for (int32_t count : {8, 9})
    {
        BulletScene scene;
        scene.SweepThrough();
        ASSERT_NE(scene.contact, nullptr);
        // A continuing step keeps the counts the search has seen so far.
        scene.world->stepComplete = false;
        scene.contact->impactCount = count;
        b2StepInfo step;
        step.dt = 1.0f / 60.0f;
        step.inverseDt = 60.0f;
        step.velocityIterations = 8;
        step.positionIterations = 3;
        scene.world->flags |= kWorldLocked;
        scene.world->SolveContinuous(step);
        scene.world->flags &= ~kWorldLocked;
        EXPECT_TRUE(scene.world->stepComplete);
        if (count == 9)
        {
            EXPECT_EQ(scene.bullet->pose.position.x, 2.0f) << "the search skipped the contact";
        }
        else
        {
            EXPECT_LT(scene.bullet->pose.position.x, 1.0f - 0.05f) << "the sub-step stopped the bullet";
        }
    }
}

TEST(IslandSolver2D, SubSteppingTakesOneImpactPerStepAndSkipsTheNextDiscreteSolve)
{
    auto world = MakeWorld({0.0f, 0.0f});
    world->subStepping = true;
    b2PolygonShape wall = Box(0.05f, 2.0f);
    b2CircleShape ball = Circle(0.1f);
    AddBody(*world, wall, {.type = kStaticBody, .position = {1.0f, 0.0f}});
    AddBody(*world, wall, {.type = kStaticBody, .position = {1.0f, 5.0f}});
    b2RigidBody* a =
        AddBody(*world, ball, {.position = {0.0f, 0.0f}, .bullet = true, .velocity = {100.0f, 0.0f}});
    b2RigidBody* b =
        AddBody(*world, ball, {.position = {0.0f, 5.0f}, .bullet = true, .velocity = {100.0f, 0.0f}});
    world->Step(0.0f, 8, 3);
    world->Step(1.0f / 60.0f, 8, 3);
    ASSERT_FALSE(world->stepComplete);
    // One of the two bullets was sub-stepped; the other still sits beyond the wall.
    const bool aStopped = a->pose.position.x < 1.0f;
    const bool bStopped = b->pose.position.x < 1.0f;
    EXPECT_NE(aStopped, bStopped);
    // The next step continues the continuous solve without a discrete solve: no body is integrated
    // again before the second bullet is sub-stepped.
    const b2Vector2 before = aStopped ? a->pose.position : b->pose.position;
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_LT(a->pose.position.x, 1.0f);
    EXPECT_LT(b->pose.position.x, 1.0f);
    EXPECT_EQ(aStopped ? a->pose.position : b->pose.position, before);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

// A contact's array is chosen once, when the contact is made: a body that becomes a bullet later
// keeps its existing contacts in the first array, which the continuous search never looks at, so it
// passes a thin wall it was already paired with; made a bullet before its contact, it stops there.
TEST(IslandSolver2D, ABodyMadeABulletAfterItsContactPassesTheWallThatContactWatches)
{
    struct Case
    {
        bool bulletBeforeTheContact;
        bool stops;
    };
    const Case cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bulletBeforeTheContact ? "bullet before the contact" : "bullet after the contact");
        auto world = MakeWorld({0.0f, 0.0f});
        b2PolygonShape wall = Box(0.05f, 3.0f);
        b2CircleShape ball = Circle(0.1f);
        b2RigidBody* ground = AddBody(*world, wall, {.type = kStaticBody, .position = {1.0f, 0.0f}});
        // 0.05 short of the wall: near enough for the fat bounds to pair them, not touching.
        b2RigidBody* shot =
            AddBody(*world, ball, {.position = {0.8f, 0.0f}, .bullet = c.bulletBeforeTheContact});
        world->Step(1.0f / 60.0f, 8, 3);
        b2Contact* contact = ContactBetween(*shot, *ground);
        ASSERT_NE(contact, nullptr);
        ASSERT_FALSE(contact->IsTouching());
        const size_t bulletContacts = world->contacts.bulletContacts.size();
        EXPECT_EQ(bulletContacts, c.bulletBeforeTheContact ? 1u : 0u);
        shot->flags |= kBodyBullet;
        shot->linearVelocity = {300.0f, 0.0f};
        world->Step(1.0f / 60.0f, 8, 3);
        EXPECT_EQ(world->contacts.bulletContacts.size(), bulletContacts) << "no contact changes array";
        if (c.stops)
        {
            EXPECT_LT(shot->pose.position.x, 0.95f);
        }
        else
        {
            EXPECT_GT(shot->pose.position.x, 1.05f);
        }
        EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    }
}
} // namespace
