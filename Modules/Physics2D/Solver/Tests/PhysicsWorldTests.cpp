// The world, bodies and body shapes: creation and its flags, the lock during a step, the mass rules
// with and without an owner, type and pose changes, the default filter, the queries and the dt 0 step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "Modules/Physics2D/Solver/ChainShape.h"
#include "Modules/Physics2D/Solver/ContactFilter.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/Tests/WorldTestScenes.h"
#include "Modules/Physics2D/Solver/WorldValidation.h"
#include "Tests/LogCapture.h"

using namespace Solver2DTest;

namespace
{
TEST(World2D, ConstructionSetsTheStepSwitchesAndReservesTheBodyArrays)
{
    auto world = MakeWorld({1.0f, -3.0f});
    EXPECT_EQ(world->flags, kWorldClearForces);
    EXPECT_TRUE(world->allowSleep && world->warmStarting && world->continuousPhysics && world->stepComplete);
    EXPECT_FALSE(world->subStepping);
    EXPECT_EQ(world->inverseDt0, 0.0f);
    EXPECT_EQ(world->gravity, (b2Vector2{1.0f, -3.0f}));
    // These are lower bounds because a container may set aside more room than it was asked for, so
    // an exact capacity would tie the test to one library.
    EXPECT_GE(world->movingBodies.capacity(), 1024u);
    EXPECT_GE(world->staticBodies.capacity(), 16u);
    // The contact part keeps a pointer back to the world that owns it, so it must hold the address
    // of this very object.
    EXPECT_EQ(world->contacts.world, world.get());
}

TEST(World2D, CreateBodySetsFlagsMassAndArraysFromTheDescription)
{
    struct Case
    {
        b2RigidBodyType type;
        bool awake, bullet, fixedRotation, allowSleep, active;
        uint16_t flags;
        // One number serves as both mass and inverse mass. That works because 1 is its own
        // inverse, and because a body that cannot be pushed stores 0 for both instead of dividing
        // by zero.
        float mass;
    };
    // The bodies have no shapes, so the dynamic rows show the fallback mass of 1. A body described
    // as not awake gets kBodyHoldAsleep rather than just lacking kBodyAwake, and a static body
    // described as awake still carries kBodyAwake when it is created.
    const Case cases[] = {
        {kDynamicBody, true, false, false, true, true, kBodyAwake | kBodyAutoSleep | kBodyActive, 1.0f},
        {kDynamicBody, false, true, true, false, true,
         kBodyHoldAsleep | kBodyBullet | kBodyFixedRotation | kBodyActive, 1.0f},
        {kKinematicBody, true, false, false, false, false, kBodyAwake, 0.0f},
        {kStaticBody, true, false, false, true, true, kBodyAwake | kBodyAutoSleep | kBodyActive, 0.0f},
    };
    auto world = MakeWorld();
    for (const Case& c : cases)
    {
        b2RigidBodyDesc desc;
        desc.type = c.type;
        desc.awake = c.awake;
        desc.bullet = c.bullet;
        desc.fixedRotation = c.fixedRotation;
        desc.allowSleep = c.allowSleep;
        desc.active = c.active;
        desc.position = {2.0f, 3.0f};
        desc.angle = 0.5f;
        b2RigidBody* body = world->CreateBody(desc);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->flags, c.flags);
        EXPECT_EQ(body->mass, c.mass);
        EXPECT_EQ(body->inverseMass, c.mass);
        EXPECT_EQ(body->sweep.endCenter, desc.position);
        EXPECT_EQ(body->sweep.startAngle, 0.5f);
        // A new body goes to the head of the list. The zero dt test further down relies on this
        // order when it reaches the older body through bodyList->next.
        EXPECT_EQ(world->bodyList, body);
        // Both arms are members of the same type, so the reference binds to the world's own array
        // and copies nothing. Kinematic bodies share the moving array with dynamic ones; only
        // static bodies live apart.
        const auto& array = c.type == kStaticBody ? world->staticBodies : world->movingBodies;
        EXPECT_EQ(array[body->arrayIndex], body);
    }
    EXPECT_EQ(world->bodyCount, 4);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

TEST(World2D, DestroyBodyMovesTheLastArrayElementIntoItsSlot)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    std::vector<b2RigidBody*> bodies;
    // The boxes are 1 high and 0.9 apart, so each overlaps the next by 0.1. The step then makes
    // contacts, and the destroy has to unlink real ones.
    for (int i = 0; i < 4; ++i)
        bodies.push_back(AddBody(*world, box, {.position = {0.0f, 0.9f * float(i)}}));
    world->Step(1.0f / 60.0f, 8, 3);
    ASSERT_GT(CountContacts(*world), 0);
    world->DestroyBody(bodies[1]);
    EXPECT_EQ(world->bodyCount, 3);
    // The four bodies held slots 0 to 3. Removing slot 1 moves the body from slot 3 into it, and
    // that body's own arrayIndex must follow, or later lookups and removals through the index
    // would hit the wrong slot.
    EXPECT_EQ(bodies[3]->arrayIndex, 1);
    EXPECT_EQ(ContactBetween(*bodies[0], *bodies[1]), nullptr);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    // A second step walks the compacted array and the remaining contacts, which would show a stale
    // entry that the bookkeeping check alone might not meet.
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

// Tries every create and destroy operation, the pose and type changes and a nested step on the
// world, counting the tries and the refusals.
struct ReentrantCalls
{
    b2PhysicsWorld* world = nullptr;
    // Must be a dynamic body with at least one shape: the retype check reads kDynamicBody as
    // "refused", and the shape check passes the head of its shape list to DestroyShape.
    b2RigidBody* victim = nullptr;
    const b2Shape* geometry = nullptr;
    // Compared with tried by the tests. Each refused call adds one to both, so a single accepted
    // call leaves refused behind for good.
    int refused = 0;
    int tried = 0;

    // Makes seven attempts per call. The two that create something show a refusal by returning
    // null; the others are judged by comparing the body or world before and after. One report with
    // everything refused adds 7 to both counters, while one accepted change gives 7 tried and 6
    // refused.
    void TryEverything()
    {
        tried += 6;
        b2RigidBodyDesc desc;
        desc.type = kDynamicBody;
        refused += world->CreateBody(desc) == nullptr;
        // Read after the create attempt, so a creation that was wrongly accepted cannot disturb
        // the check on the destroy.
        const int32_t before = world->bodyCount;
        world->DestroyBody(victim);
        refused += world->bodyCount == before;
        b2BodyShapeDesc shape;
        shape.shape = geometry;
        refused += victim->CreateShape(shape, 1) == nullptr;
        const int32_t shapes = victim->shapeCount;
        victim->DestroyShape(victim->shapeList, 1);
        refused += victim->shapeCount == shapes;
        victim->SetType(kStaticBody);
        refused += victim->type == kDynamicBody;
        const b2Vector2 where = victim->pose.position;
        // The target lies far from every place the tests put a body, so an accepted move cannot
        // look like an unchanged position.
        victim->SetPose({50.0f, 50.0f}, 1.0f);
        refused += victim->pose.position == where;
        // A step from inside a step would run the phases on half-updated records: refused too.
        const b2Vector2 velocity = victim->linearVelocity;
        world->Step(1.0f / 60.0f, 8, 3);
        refused += victim->linearVelocity == velocity;
        tried += 1;
    }
};

// The same from the listener's begin report...
struct ReentrantListener : b2ContactListener, ReentrantCalls
{
    void OnContactBegin(b2Contact&) override { TryEverything(); }
};

// ...and from the filter, which the search for new contacts asks before the first collide pass of a
// step (for shapes made since the last step) and again inside the solve.
struct ReentrantFilter : b2ContactFilter, ReentrantCalls
{
    bool AcceptContact(b2BodyShape& a, b2BodyShape& b) override
    {
        TryEverything();
        // The answer is still the default filter's, so the same pairs are accepted as without this
        // filter and the step goes on to build its contacts.
        return b2ContactFilter::AcceptContact(a, b);
    }
};

TEST(World2D, OperationsFromInsideAStepAreRefused)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    AddBody(*world, box, {.type = kStaticBody});
    // With half heights of 0.5 and centres 0.99 apart, the boxes overlap by 0.01, so the first
    // step already has a contact whose begin is reported.
    b2RigidBody* top = AddBody(*world, box, {.position = {0.0f, 0.99f}});
    ReentrantListener listener;
    listener.world = world.get();
    listener.victim = top;
    listener.geometry = &box;
    world->SetContactListener(&listener);
    world->Step(1.0f / 60.0f, 8, 3);
    // Without this guard the next check would also pass as 0 == 0 if the listener had never been
    // called.
    ASSERT_GT(listener.tried, 0);
    EXPECT_EQ(listener.refused, listener.tried);
    EXPECT_FALSE(world->IsLocked());
    EXPECT_EQ(world->bodyCount, 2);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

// ...and from the end reports of contacts that a change between steps destroys.
struct ReentrantEndListener : b2ContactListener, ReentrantCalls
{
    void OnContactEnd(b2Contact&) override { TryEverything(); }
};

TEST(World2D, OperationsFromAnEndReportBetweenStepsAreRefused)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // each gets the world and the body to change as arguments.
        void (*change)(b2PhysicsWorld&, b2RigidBody&);
        // Counts the effect of the outer change alone. Of three bodies, destroying the middle one
        // leaves 2 and the other changes leave 3; an accepted create or destroy from inside the
        // report would shift the number.
        int32_t bodiesAfter;
    };
    const Case cases[] = {
        {"destroy the body", [](b2PhysicsWorld& w, b2RigidBody& b) { w.DestroyBody(&b); }, 2},
        {"destroy its shape", [](b2PhysicsWorld&, b2RigidBody& b) { b.DestroyShape(b.shapeList, 1); }, 3},
        {"make it static", [](b2PhysicsWorld&, b2RigidBody& b) { b.SetType(kStaticBody); }, 3},
        {"deactivate it", [](b2PhysicsWorld&, b2RigidBody& b) { b.SetActive(false); }, 3},
    };
    for (const Case& c : cases)
    {
        auto world = MakeWorld();
        b2PolygonShape box = Box(0.5f, 0.5f);
        AddBody(*world, box, {.type = kStaticBody});
        b2RigidBody* middle = AddBody(*world, box, {.position = {0.0f, 0.99f}});
        b2RigidBody* top = AddBody(*world, box, {.position = {0.0f, 1.98f}});
        // The contact between the middle and top boxes has to exist and be touching before the
        // change, since the test needs an end report to act from.
        for (int i = 0; i < 3; ++i)
            world->Step(1.0f / 60.0f, 8, 3);
        ASSERT_NE(ContactBetween(*middle, *top), nullptr) << c.name;
        ReentrantEndListener listener;
        listener.world = world.get();
        listener.victim = top; // in touch with the changed body: its contact is among those ended
        listener.geometry = &box;
        // Hooked up only after the steps, so the attempts counted come from the change below and
        // not from the stack settling.
        world->SetContactListener(&listener);
        LogCapture capture; // the activity change's refusal is logged
        c.change(*world, *middle);
        ASSERT_GT(listener.tried, 0) << c.name;
        EXPECT_EQ(listener.refused, listener.tried) << c.name;
        EXPECT_FALSE(world->IsLocked()) << c.name;
        EXPECT_EQ(world->bodyCount, c.bodiesAfter) << c.name;
        EXPECT_EQ(top->shapeCount, 1) << c.name;
        EXPECT_EQ(b2ValidateWorld(*world), nullptr) << c.name;
        // Outside the report the world takes changes again.
        world->SetContactListener(nullptr);
        // The same kind of call that was just refused must now work: the count drops from 2 to 1
        // in the first case and from 3 to 2 in the others, which shows that the lock was released.
        world->DestroyBody(top);
        EXPECT_EQ(world->bodyCount, c.bodiesAfter - 1) << c.name;
        world->Step(1.0f / 60.0f, 8, 3);
        EXPECT_EQ(b2ValidateWorld(*world), nullptr) << c.name;
    }
}

TEST(World2D, OperationsFromTheFilterInsideAStepAreRefused)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    AddBody(*world, box, {.type = kStaticBody});
    b2RigidBody* top = AddBody(*world, box, {.position = {0.0f, 0.99f}});
    // Starts with its left side at x 2.5, two units clear of the other boxes' right side at 0.5,
    // so it has no pair with them until it is moved below.
    b2RigidBody* faller = AddBody(*world, box, {.position = {3.0f, 0.99f}});
    ReentrantFilter filter;
    filter.world = world.get();
    filter.victim = top;
    filter.geometry = &box;
    world->SetContactFilter(&filter);
    // The shapes are new: the step's first search asks the filter about the two resting pairs.
    world->Step(1.0f / 60.0f, 8, 3);
    ASSERT_GT(filter.tried, 0);
    EXPECT_EQ(filter.refused, filter.tried);
    EXPECT_EQ(world->bodyCount, 3);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    // A body moved next to another between steps is paired by the search inside the solve.
    const int before = filter.tried;
    // Puts the box's underside at y 1.48, just under the top box's upper face at about 1.49, so
    // the two now overlap and form a pair the world has not seen.
    faller->SetPose({0.0f, 1.98f}, 0.0f);
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_GT(filter.tried, before);
    EXPECT_EQ(filter.refused, filter.tried);
    EXPECT_FALSE(world->IsLocked());
    EXPECT_EQ(world->bodyCount, 3);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    world->SetContactFilter(nullptr);
}

// Changes a body's activity from each listener call the step makes, and remembers every contact
// ended so far so that a report about one of them afterwards is seen.
struct ActivityListener : b2ContactListener
{
    enum Call
    {
        kBegin,
        kPreSolve,
        kPostSolve,
    };
    Call call = kBegin;
    bool activate = false;
    b2RigidBody* victim = nullptr;
    // Holds addresses for comparison only. Nothing reads through them, so an entry may outlive the
    // contact it names.
    std::vector<const b2Contact*> ended;
    // Counts only calls that ask for a real change of state, which is what lets the test match it
    // one for one with the logged refusals.
    int tries = 0;
    int staleReports = 0;

    // Acts only from the chosen callback and only while the victim is not yet in the wanted state.
    // While every call is refused the state never changes, so each matching report is another try;
    // an accepted call would end the tries and fail the later IsActive check.
    void Change(Call at)
    {
        if (at != call || victim->IsActive() == activate)
            return;
        ++tries;
        victim->SetActive(activate);
    }
    bool Ended(const b2Contact& c) const { return std::find(ended.begin(), ended.end(), &c) != ended.end(); }
    void OnContactBegin(b2Contact&) override { Change(kBegin); }
    void OnContactEnd(b2Contact& c) override { ended.push_back(&c); }
    void OnPreSolve(b2Contact& c, const b2ContactManifold&) override
    {
        // Checked before the change is tried, so it catches a contact ended by an earlier call and
        // not one this very call might end.
        staleReports += Ended(c);
        Change(kPreSolve);
    }
    void OnPostSolve(b2Contact& c, const b2PostSolveImpulse&) override
    {
        staleReports += Ended(c);
        Change(kPostSolve);
    }
};

TEST(World2D, SetActiveFromInsideAStepIsRefusedAndLogged)
{
    struct Case
    {
        const char* name;
        ActivityListener::Call call;
        bool activate;
    };
    // The activating case needs a victim that is inactive from the start, so it uses another body
    // than the three deactivating cases.
    const Case cases[] = {
        {"deactivate on begin", ActivityListener::kBegin, false},
        {"deactivate on pre-solve", ActivityListener::kPreSolve, false},
        {"deactivate on post-solve", ActivityListener::kPostSolve, false},
        {"activate on post-solve", ActivityListener::kPostSolve, true},
    };
    for (const Case& c : cases)
    {
        auto world = MakeWorld();
        b2PolygonShape box = Box(0.5f, 0.5f);
        AddBody(*world, box, {.type = kStaticBody});
        std::vector<b2RigidBody*> stack;
        // The boxes rise by 0.98 and shift by 0.3 each, at (0, 0.99), (0.3, 1.97), (0.6, 2.95) and
        // so on. Neighbours overlap by 0.02, and the lean keeps the stack moving, so contacts are
        // made and solved over the steps that follow.
        for (int i = 0; i < 6; ++i)
            stack.push_back(AddBody(*world, box, {.position = {0.3f * float(i), 0.99f + 0.98f * float(i)}}));
        b2RigidBody* victim = stack[2];
        if (c.activate)
            stack[3]->SetActive(false); // a body above the victim's reach, so the step has contacts to report
        ActivityListener listener;
        listener.call = c.call;
        listener.activate = c.activate;
        listener.victim = c.activate ? stack[3] : victim;
        world->SetContactListener(&listener);
        LogCapture capture;
        for (int i = 0; i < 30; ++i)
            world->Step(1.0f / 60.0f, 8, 3);
        ASSERT_GT(listener.tries, 0) << c.name;
        // An exact match rules out both a silent refusal and a message logged twice for the same
        // call.
        EXPECT_EQ(capture.Count("SetActive: refused while the world is locked"),
                  static_cast<size_t>(listener.tries))
            << c.name;
        EXPECT_EQ(listener.victim->IsActive(), !c.activate) << c.name;
        EXPECT_EQ(listener.staleReports, 0) << c.name;
        EXPECT_EQ(b2ValidateWorld(*world), nullptr) << c.name;
        world->SetContactListener(nullptr);
        // Between steps the same call takes effect.
        listener.victim->SetActive(c.activate);
        EXPECT_EQ(listener.victim->IsActive(), c.activate) << c.name;
        EXPECT_EQ(b2ValidateWorld(*world), nullptr) << c.name;
    }
}

TEST(World2D, MassRulesFollowTheShapesAndTheOwner)
{
    b2PolygonShape box = Box(0.5f, 0.25f);
    b2ShapeMass unit;
    // The mass at density 1 turns a wanted mass into a density: wanted / unit.mass. The table can
    // then aim at exact masses without repeating the shape's area formula.
    box.ComputeShapeMass(unit, 1.0f);
    ASSERT_GT(unit.mass, 0.0f);
    struct Case
    {
        const char* name;
        float density;
        bool sensor;
        bool autoMass;
        float ownerMass;
        float expectedMass;
    };
    // Sensors and zero density shapes add no mass, so an automatic mass falls back to 1. Otherwise
    // it is held between 0.0001 and 1000000: a wanted 0.00001 is raised and 2000000 is lowered. An
    // owner that sets its own mass gets exactly that, even if all the shapes are sensors.
    const Case cases[] = {
        {"sensor only, auto", 1.0f, true, true, 7.0f, 1.0f},
        {"zero density, auto", 0.0f, false, true, 7.0f, 1.0f},
        {"sensor only, owner mass", 1.0f, true, false, 7.0f, 7.0f},
        {"tiny auto mass is raised", 0.00001f / unit.mass, false, true, 7.0f, 0.0001f},
        {"huge auto mass is lowered", 2000000.0f / unit.mass, false, true, 7.0f, 1000000.0f},
        {"owner mass is the authority", 1.0f, false, false, 5.0f, 5.0f},
    };
    for (const Case& c : cases)
    {
        auto world = MakeWorld();
        TestOwner owner;
        owner.autoMass = c.autoMass;
        owner.mass = c.ownerMass;
        b2RigidBody* body = AddBody(*world, box, {.density = c.density, .sensor = c.sensor, .owner = &owner});
        body->RecomputeMass();
        EXPECT_FLOAT_EQ(body->mass, c.expectedMass) << c.name;
        EXPECT_FLOAT_EQ(body->inverseMass, 1.0f / c.expectedMass) << c.name;
        // In automatic mode the result is written back to the owner. Its starting value of 7
        // differs from every expected automatic mass, so a missing write shows up here.
        if (c.autoMass)
        {
            EXPECT_FLOAT_EQ(owner.mass, c.expectedMass) << c.name;
        }
        EXPECT_GT(owner.updates, 0) << c.name;
    }
}

TEST(World2D, AnOwnerValueThatCannotDivideIsLoggedAndTheShapesDecide)
{
    // The box sits off the body's origin, so its centre of mass and the shift of its inertia are
    // not zero, and a fallback that forgot either one would give different numbers.
    b2PolygonShape box = Box(0.5f, 0.25f, {0.25f, 0.0f});
    b2ShapeMass shapes;
    box.ComputeShapeMass(shapes, 2.0f);
    // The shape reports its inertia about the body's origin. By the parallel axis rule, taking
    // away mass times squared distance to the centre leaves the inertia about the centre, which is
    // what the body stores.
    const float centred = shapes.rotationalInertia - shapes.mass * LengthSquared(shapes.center);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every case's explicit value (or owner mass) is unusable, so the shapes' centre and the
    // shapes' inertia scaled to the mass used remain.
    struct Case
    {
        const char* name;
        float ownerMass;
        std::optional<float> inertia;
        std::optional<b2Vector2> center;
        const char* message;
        float expectedMass;
    };
    // Only the unusable value is dropped. A bad mass falls back to the mass of the shapes, while a
    // bad inertia or centre leaves the owner's valid mass of 4 in force.
    const Case cases[] = {
        {"zero mass", 0.0f, {}, {}, "owner's mass 0 is not", shapes.mass},
        {"negative mass", -3.0f, {}, {}, "owner's mass -3 is not", shapes.mass},
        {"NaN mass", nan, {}, {}, "owner's mass nan is not", shapes.mass},
        {"infinite mass", inf, {}, {}, "owner's mass inf is not", shapes.mass},
        {"zero inertia", 4.0f, 0.0f, {}, "owner's inertia 0 is not", 4.0f},
        {"NaN inertia", 4.0f, nan, {}, "owner's inertia nan is not", 4.0f},
        {"infinite centre", 4.0f, {}, b2Vector2{inf, 0.0f}, "centre of mass is not finite", 4.0f},
    };
    for (const Case& c : cases)
    {
        auto world = MakeWorld();
        TestOwner owner;
        owner.autoMass = false;
        owner.mass = 4.0f;
        // Created while the owner's values are still good. They are spoiled afterwards and the
        // capture starts later still, so the log holds the messages of the one RecomputeMass call.
        b2RigidBody* body = AddBody(*world, box, {.density = 2.0f, .owner = &owner});
        ASSERT_NE(body, nullptr) << c.name;
        owner.mass = c.ownerMass;
        owner.hasInertia = c.inertia.has_value();
        owner.inertia = c.inertia.value_or(0.0f);
        owner.hasCenter = c.center.has_value();
        owner.center = c.center.value_or(b2Vector2{});
        LogCapture capture;
        body->RecomputeMass();
        EXPECT_EQ(capture.Count(c.message), 1u) << c.name;
        EXPECT_FLOAT_EQ(body->mass, c.expectedMass) << c.name;
        EXPECT_FLOAT_EQ(body->inverseMass, 1.0f / c.expectedMass) << c.name;
        // Inertia about the centre grows in proportion to mass. In the bad mass cases the ratio is
        // 1 and the shapes' inertia stays as it is; in the others it is multiplied by 4 /
        // shapes.mass.
        EXPECT_NEAR(body->rotationalInertia, centred * c.expectedMass / shapes.mass, 1e-5f) << c.name;
        // An inertia of 0 that got through would be divided into 1 and give infinity, which would
        // then spread into the spin at the first contact.
        EXPECT_TRUE(std::isfinite(body->inverseInertia)) << c.name;
        EXPECT_NEAR(body->sweep.localCenter.x, shapes.center.x, 1e-6f) << c.name;
        EXPECT_NEAR(body->sweep.localCenter.y, shapes.center.y, 1e-6f) << c.name;
        // The body steps on with finite numbers and the world stays consistent.
        for (int i = 0; i < 10; ++i)
            world->Step(1.0f / 60.0f, 8, 3);
        EXPECT_TRUE(IsFinite(body->sweep.endCenter)) << c.name;
        EXPECT_TRUE(std::isfinite(body->angularVelocity)) << c.name;
        EXPECT_EQ(b2ValidateWorld(*world), nullptr) << c.name;
    }
}

TEST(World2D, InertiaMovesToTheCentreAndScalesWithTheOwnerMass)
{
    b2PolygonShape box = Box(0.5f, 0.25f, {1.0f, 0.0f});
    b2ShapeMass shapeMass;
    box.ComputeShapeMass(shapeMass, 2.0f);
    const float centred = shapeMass.rotationalInertia - shapeMass.mass * LengthSquared(shapeMass.center);

    auto world = MakeWorld();
    TestOwner owner;
    owner.autoMass = false;
    // Three times the shapes' own mass, so the inertia derived from the shapes must come out three
    // times as large as well.
    owner.mass = 3.0f * shapeMass.mass;
    b2RigidBody* body = AddBody(*world, box, {.density = 2.0f, .owner = &owner});
    EXPECT_NEAR(body->sweep.localCenter.x, 1.0f, 1e-6f);
    EXPECT_NEAR(body->rotationalInertia, 3.0f * centred, 1e-5f);

    // From here the owner gives its own inertia and centre. The inertia is taken as it stands,
    // without the scaling by mass that a derived one gets.
    owner.hasInertia = true;
    owner.inertia = 0.75f;
    owner.hasCenter = true;
    owner.center = {0.0f, 2.0f};
    // The body needs some spin, since without it moving the centre would leave the linear velocity
    // unchanged and the correction could not be seen.
    body->angularVelocity = 2.0f;
    const b2Vector2 oldCenter = body->sweep.endCenter;
    const b2Vector2 v0 = body->linearVelocity;
    body->RecomputeMass();
    EXPECT_FLOAT_EQ(body->rotationalInertia, 0.75f);
    EXPECT_EQ(body->sweep.localCenter, (b2Vector2{0.0f, 2.0f}));
    // The centre moved: the velocity of the new centre point is kept consistent with the spin.
    EXPECT_FLOAT_EQ(body->linearVelocity.x, v0.x - 2.0f * (body->sweep.endCenter.y - oldCenter.y));
    EXPECT_FLOAT_EQ(body->linearVelocity.y, v0.y + 2.0f * (body->sweep.endCenter.x - oldCenter.x));

    body->SetFixedRotation(true);
    EXPECT_EQ(body->inverseInertia, 0.0f);
    EXPECT_EQ(body->angularVelocity, 0.0f);
    // Fixing the rotation removes only the ability to turn; the owner's mass still applies to
    // straight motion.
    EXPECT_FLOAT_EQ(body->mass, owner.mass);
}

TEST(World2D, SetTypeToStaticStopsTheBodyAndToTheSameTypeDoesNothing)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    AddBody(*world, box, {.type = kStaticBody});
    b2RigidBody* body = AddBody(*world, box, {.position = {0.0f, 0.99f}, .velocity = {1.0f, 2.0f}});
    world->Step(1.0f / 60.0f, 8, 3);
    ASSERT_NE(body->contactList, nullptr);

    // Taken after the step, so it includes whatever the step did to the starting velocity, and any
    // reset by the call below would show.
    const b2Vector2 v = body->linearVelocity;
    body->SetType(kDynamicBody);
    EXPECT_EQ(body->linearVelocity, v);
    EXPECT_NE(body->contactList, nullptr);

    body->SetType(kStaticBody);
    EXPECT_EQ(body->linearVelocity, (b2Vector2{}));
    EXPECT_EQ(body->angularVelocity, 0.0f);
    EXPECT_EQ(body->contactList, nullptr);
    // The index now refers to the static array. The body must leave one array and join the other
    // in the same change, or its index would point into the wrong one.
    EXPECT_EQ(world->staticBodies[body->arrayIndex], body);
    EXPECT_FALSE(body->IsAwake());
    EXPECT_EQ(body->mass, 0.0f);
    const auto& moves = world->contacts.broadPhase.GetMoves();
    // The proxy has to be in the broad phase's list of moved proxies. That makes the next search
    // look at its pairs again, which is needed because the type change dropped the contacts.
    bool marked = false;
    for (size_t i = 0; i < moves.size(); ++i)
        marked |= moves[i] == body->shapeList->proxies[0].proxyId;
    EXPECT_TRUE(marked);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);

    body->SetType(kKinematicBody);
    // Changing back moves the body into the moving array again and wakes it, although it was
    // asleep as a static body.
    EXPECT_EQ(world->movingBodies[body->arrayIndex], body);
    EXPECT_TRUE(body->IsAwake());
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

TEST(World2D, SetPoseKeepsVelocitiesAndContactsAndMovesTheProxies)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    AddBody(*world, box, {.type = kStaticBody});
    b2RigidBody* body = AddBody(*world, box, {.position = {0.0f, 0.99f}});
    world->Step(1.0f / 60.0f, 8, 3);
    ASSERT_NE(body->contactList, nullptr);
    // Set by hand after the step, so the exact values can be compared and no solver result is
    // mixed in.
    body->linearVelocity = {3.0f, 4.0f};
    body->angularVelocity = 1.5f;
    body->SetPose({0.25f, 1.0f}, 0.1f);
    EXPECT_EQ(body->linearVelocity, (b2Vector2{3.0f, 4.0f}));
    EXPECT_EQ(body->angularVelocity, 1.5f);
    EXPECT_NE(body->contactList, nullptr);
    // The start of the sweep is moved along with its end, so the jump does not count as motion the
    // body travelled through.
    EXPECT_EQ(body->sweep.startCenter, body->sweep.endCenter);
    b2Bounds expected;
    box.ComputeBounds(expected, body->pose, 0, true);
    const b2ShapeProxy& proxy = body->shapeList->proxies[0];
    EXPECT_EQ(proxy.bounds.lower, expected.lower);
    EXPECT_EQ(proxy.bounds.upper, expected.upper);
    // The tree keeps wider bounds than the shape's own. They must enclose the new tight bounds, or
    // searches through the tree would miss the shape at its new place.
    EXPECT_TRUE(Contains(world->contacts.broadPhase.GetFatBounds(proxy.proxyId), expected));
}

TEST(World2D, DefaultFilterDecidesByGroupThenByCategoryAndMask)
{
    struct Case
    {
        b2CollisionFilter a, b;
        bool accept;
    };
    // Each filter is category, mask, group. For the row with masks 0x0002 and 0xFFFF, category 1
    // is in 0xFFFF and category 2 is in 0x0002, so the pair is accepted. With mask 0x0004 on A,
    // category 2 is missing and the pair is rejected although B would agree.
    const Case cases[] = {
        {{1, 0x0000, -3}, {1, 0x0000, -3}, false}, // shared negative group never
        {{1, 0xFFFF, -3}, {1, 0xFFFF, -3}, false},
        {{1, 0x0000, 4}, {2, 0x0000, 4}, true}, // shared positive group always
        {{1, 0xFFFF, 0}, {1, 0xFFFF, 0}, true},
        {{1, 0x0002, 0}, {2, 0xFFFF, 0}, true},  // each mask holds the other's category
        {{1, 0x0002, 0}, {2, 0x0002, 0}, false}, // B's mask misses A's category
        {{1, 0x0004, 0}, {2, 0xFFFF, 0}, false}, // A's mask misses B's category
        {{1, 0x0002, 1}, {2, 0x0001, -1}, true}, // different groups: bits decide
    };
    b2ContactFilter& filter = *b2DefaultContactFilter();
    for (const Case& c : cases)
    {
        b2BodyShape a, b;
        a.filter = c.a;
        b.filter = c.b;
        const bool expected = c.accept;
        EXPECT_EQ(filter.AcceptContact(a, b), expected) << c.a.categoryBits << "/" << c.a.maskBits;
        // The answer may not depend on which shape comes first, since the order in a pair carries
        // no meaning for the rule.
        EXPECT_EQ(filter.AcceptContact(b, a), expected);
    }
}

struct RayRecorder : b2RayCastCallback
{
    bool stopAtFirst = false;
    std::vector<float> fractions;
    float ReportHit(b2BodyShape&, const b2Vector2& point, const b2Vector2&, float fraction) override
    {
        fractions.push_back(fraction);
        lastPoint = point;
        // The return value steers the walk: 0 ends it, and the hit's own fraction shortens the ray
        // to that hit, so only nearer shapes can still be reported.
        return stopAtFirst ? 0.0f : fraction;
    }
    b2Vector2 lastPoint;
};

TEST(World2D, RayCastStopsOnZeroAndClipsOnTheFraction)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    // Boxes stand at x 2, 4, up to 12, all on the ray, so a cast that ignored the returned 0 would
    // report more than one hit.
    for (int i = 0; i < 6; ++i)
        AddBody(*world, box, {.type = kStaticBody, .position = {2.0f * float(i) + 2.0f, 0.0f}});
    const b2Vector2 from{0.0f, 0.0f}, to{20.0f, 0.0f};

    RayRecorder first;
    first.stopAtFirst = true;
    world->RayCast(&first, from, to);
    EXPECT_EQ(first.fractions.size(), 1u);

    RayRecorder clip;
    world->RayCast(&clip, from, to);
    ASSERT_FALSE(clip.fractions.empty());
    // The tree may visit the boxes in any order, so the number of hits is left open. What must
    // hold is that each hit is nearer than the one before.
    for (size_t i = 1; i < clip.fractions.size(); ++i)
        EXPECT_LT(clip.fractions[i], clip.fractions[i - 1]);
    // The nearest face is the last one reported, and its point lies on the ray at that fraction.
    const float nearest = clip.fractions.back();
    EXPECT_NEAR(clip.lastPoint.x, nearest * 20.0f, 1e-4f);
    EXPECT_NEAR(clip.lastPoint.x, 1.5f, 0.011f); // the first box's near face, within its skin
}

struct CountingQuery : b2QueryCallback
{
    int reports = 0;
    int stopAfter = 1000;
    // Counts first and then compares, so stopAfter is the number of reports received: with 1, the
    // first report gives 1 < 1, which is false and ends the query.
    bool ReportShape(b2BodyShape&) override { return ++reports < stopAfter; }
};

TEST(World2D, QueryBoundsReportsOverlapsAndStopsOnFalse)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    for (int i = 0; i < 5; ++i)
        AddBody(*world, box, {.type = kStaticBody, .position = {3.0f * float(i), 0.0f}});
    CountingQuery all;
    // The boxes are centred at x 0, 3, 6, 9 and 12. A range ending at 7 meets the first three; the
    // fourth starts at 8.5, far enough away that slightly widened bounds do not bring it in.
    world->QueryBounds(&all, {{-1.0f, -1.0f}, {7.0f, 1.0f}});
    EXPECT_EQ(all.reports, 3);
    CountingQuery one;
    one.stopAfter = 1;
    // This range covers all five boxes, so a single report can only come from the callback's
    // false.
    world->QueryBounds(&one, {{-1.0f, -1.0f}, {13.0f, 1.0f}});
    EXPECT_EQ(one.reports, 1);
}

struct ProxyQuery : b2QueryProxyCallback
{
    std::vector<const b2ShapeProxy*> seen;
    int stopAfter = 1000;
    bool ReportProxy(b2ShapeProxy& proxy) override
    {
        seen.push_back(&proxy);
        return int(seen.size()) < stopAfter;
    }
};

// A chain of five 2-long edges has one proxy per edge: the proxy walk reports the records of the
// edges the box meets, and the shape walk reports the chain once for each of them.
TEST(World2D, QueryProxiesReportsEachChildsProxyRecordAndStopsOnFalse)
{
    auto world = MakeWorld();
    b2ChainShape chain;
    const b2Vector2 points[6] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {4.0f, 0.0f},
                                 {6.0f, 0.0f}, {8.0f, 0.0f}, {10.0f, 0.0f}};
    ASSERT_TRUE(chain.MakeOpenChain(points, 6));
    b2RigidBody* body = AddBody(*world, chain, {.type = kStaticBody});
    ASSERT_NE(body, nullptr);
    b2BodyShape* shape = body->shapeList;
    ASSERT_EQ(shape->proxyCount, 5);
    // Spans x 1 to 5 and so meets the edges 0 to 2, 2 to 4 and 4 to 6, which are children 0, 1 and
    // 2. The next edge starts at 6, a full unit beyond.
    const b2Bounds box{{1.0f, -0.5f}, {5.0f, 0.5f}};

    ProxyQuery all;
    world->QueryProxies(&all, box);
    std::vector<int32_t> children;
    for (const b2ShapeProxy* proxy : all.seen)
    {
        EXPECT_EQ(proxy->shape, shape);
        EXPECT_EQ(proxy, &shape->proxies[proxy->childIndex]) << "the record itself, not a copy";
        EXPECT_GE(proxy->proxyId, 0);
        children.push_back(proxy->childIndex);
    }
    // The walk promises no order among the children, so they are sorted before the comparison.
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<int32_t>{0, 1, 2}));

    ProxyQuery first;
    first.stopAfter = 1;
    world->QueryProxies(&first, box);
    EXPECT_EQ(first.seen.size(), 1u);

    CountingQuery shapes;
    world->QueryBounds(&shapes, box);
    EXPECT_EQ(shapes.reports, 3);

    // Lies well past the chain's end at x 10, so the callback must not be called at all.
    ProxyQuery none;
    world->QueryProxies(&none, {{20.0f, -0.5f}, {21.0f, 0.5f}});
    EXPECT_TRUE(none.seen.empty());
}

// A query's callbacks may not change the world it walks: from every report the meddler tries to
// create, destroy, retype and move bodies and shapes and to step, and each call must be refused
// (destroying a body would free tree nodes and shape records the walk is about to read).
struct MeddlingQuery : b2QueryCallback, b2QueryProxyCallback, b2RayCastCallback, ReentrantCalls
{
    int reports = 0;
    bool ReportShape(b2BodyShape&) override { return Report(); }
    bool ReportProxy(b2ShapeProxy&) override { return Report(); }
    float ReportHit(b2BodyShape&, const b2Vector2&, const b2Vector2&, float) override
    {
        Report();
        return 1.0f; // keep the whole ray: every box is reported
    }
    // Shared by all three kinds of query. It returns true so the walk carries on, and the attempts
    // are repeated at every later stage of it.
    bool Report()
    {
        ++reports;
        TryEverything();
        return true;
    }
};

TEST(World2D, QueryCallbacksCannotChangeTheWorldTheyWalk)
{
    enum class Query
    {
        kBounds,
        kProxies,
        kRay
    };
    for (const Query query : {Query::kBounds, Query::kProxies, Query::kRay})
    {
        SCOPED_TRACE(int(query));
        auto world = MakeWorld({0.0f, 0.0f});
        b2PolygonShape box = Box(0.5f, 0.5f);
        std::vector<b2RigidBody*> bodies;
        // The boxes stand at x 0 to 8, two apart. Both the bounds from -1 to 9 and the ray from -2
        // to 10 take in all of them, so each kind of query gives five reports.
        for (int i = 0; i < 5; ++i)
            bodies.push_back(AddBody(*world, box, {.position = {2.0f * float(i), 0.0f}}));
        MeddlingQuery meddler;
        meddler.world = world.get();
        // The middle body of the row, so it is one of the bodies the query itself has to report.
        meddler.victim = bodies[2];
        meddler.geometry = &box;
        switch (query)
        {
            case Query::kBounds:
                world->QueryBounds(&meddler, {{-1.0f, -1.0f}, {9.0f, 1.0f}});
                break;
            case Query::kProxies:
                world->QueryProxies(&meddler, {{-1.0f, -1.0f}, {9.0f, 1.0f}});
                break;
            case Query::kRay:
                world->RayCast(&meddler, {-2.0f, 0.0f}, {10.0f, 0.0f});
                break;
        }
        EXPECT_EQ(meddler.reports, 5);
        EXPECT_GT(meddler.tried, 0);
        // Five reports of seven attempts each make 35 tries, and all of them have to be refused.
        EXPECT_EQ(meddler.refused, meddler.tried);
        EXPECT_EQ(world->bodyCount, 5);
        EXPECT_FALSE(world->IsLocked()) << "the query gives the lock back";
        EXPECT_EQ(b2ValidateWorld(*world), nullptr);
        b2RigidBodyDesc desc;
        EXPECT_NE(world->CreateBody(desc), nullptr) << "changes work again after the query";
    }
}

// A query made from a report inside a step leaves the step's lock in place.
struct QueryingListener : b2ContactListener, b2QueryCallback
{
    b2PhysicsWorld* world = nullptr;
    int queries = 0;
    int lockedAfter = 0;
    bool ReportShape(b2BodyShape&) override { return true; }
    void OnContactBegin(b2Contact&) override
    {
        world->QueryBounds(this, {{-5.0f, -5.0f}, {5.0f, 5.0f}});
        ++queries;
        // Adds 1 only if the world is still locked after the nested query. A query that simply
        // cleared the lock on its way out, instead of putting back the state it found, would leave
        // this count short.
        lockedAfter += world->IsLocked();
    }
};

TEST(World2D, AQueryFromInsideAStepKeepsTheStepsLock)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    AddBody(*world, box, {.type = kStaticBody});
    AddBody(*world, box, {.position = {0.0f, 0.99f}});
    QueryingListener listener;
    listener.world = world.get();
    world->SetContactListener(&listener);
    world->Step(1.0f / 60.0f, 8, 3);
    ASSERT_GT(listener.queries, 0);
    EXPECT_EQ(listener.lockedAfter, listener.queries);
    EXPECT_FALSE(world->IsLocked());
    // The listener is declared after the world and so is destroyed before it; unhooking it leaves
    // the world without a pointer to a dead object.
    world->SetContactListener(nullptr);
}

TEST(World2D, StepWithZeroDtCollidesButSolvesNothingAndKeepsTheInverseDt)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    AddBody(*world, box, {.type = kStaticBody});
    b2RigidBody* body = AddBody(*world, box, {.position = {0.0f, 0.99f}});
    world->Step(0.02f, 8, 3);
    // The inverse of the step's dt: 1 / 0.02 is 50. The zero step below must leave it alone, as
    // there is no inverse of 0 to store.
    EXPECT_FLOAT_EQ(world->inverseDt0, 50.0f);
    const b2Vector2 where = body->pose.position;
    const b2Vector2 v = body->linearVelocity;
    body->SetPose({0.0f, 0.98f}, 0.0f); // deeper: the manifold changes at the next collide
    world->Step(0.0f, 8, 3);
    EXPECT_FLOAT_EQ(world->inverseDt0, 50.0f);
    // Nothing is integrated in a zero step, so even gravity adds nothing to the velocity.
    EXPECT_EQ(body->linearVelocity, v);
    EXPECT_NE(body->pose.position, where);
    // The newest body heads the list, so next is the static box made before it.
    b2Contact* contact = ContactBetween(*body, *world->bodyList->next);
    ASSERT_NE(contact, nullptr);
    EXPECT_TRUE(contact->IsTouching());
    b2WorldContactManifold wm;
    wm.Build(contact->manifold, world->bodyList->next->pose, contact->radiusA, body->pose, contact->radiusB);
    // By half heights alone, centres 0.98 apart overlap by 0.02, while the earlier 0.99 gave 0.01.
    // The bound of -0.015 lies between the two and tells a refreshed manifold from an old one.
    EXPECT_LT(wm.separations[0], -0.015f); // refreshed at the new pose
}

TEST(World2D, ActivityAddsAndDropsProxiesAndContacts)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    AddBody(*world, box, {.type = kStaticBody});
    b2RigidBody* body = AddBody(*world, box, {.position = {0.0f, 0.99f}});
    world->Step(1.0f / 60.0f, 8, 3);
    const int32_t proxies = world->contacts.broadPhase.GetProxyCount();
    body->SetActive(false);
    EXPECT_EQ(body->contactList, nullptr);
    // The shape itself stays on the body while inactive; only its proxies go, so activating the
    // body can build them again from the same shape.
    EXPECT_EQ(body->shapeList->proxyCount, 0);
    EXPECT_EQ(world->contacts.broadPhase.GetProxyCount(), proxies - 1);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    body->SetActive(true);
    // Activation restores the proxies, but the contact comes back only when a step searches for
    // pairs again.
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_NE(body->contactList, nullptr);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}
} // namespace

namespace
{
TEST(World2D, ANonFiniteBodyStaysInItsArraysAndTheTree)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case
    {
        const char* name;
        b2Vector2 velocity;
        float angularVelocity;
        b2Vector2 position;
    };
    // The huge position is finite but close to the largest float, so adding or squaring such
    // numbers overflows to infinity. The velocity cases start from an ordinary place and spread
    // the bad number only as the steps integrate it.
    const Case cases[] = {
        {"nan velocity", {nan, 1.0f}, 0.0f, {0.0f, 0.99f}},
        {"infinite spin", {0.0f, 0.0f}, inf, {0.0f, 0.99f}},
        {"huge position", {0.0f, 0.0f}, 0.0f, {3.0e38f, -3.0e38f}},
        {"infinite position", {1.0f, 0.0f}, 0.0f, {inf, 0.0f}},
    };
    for (const Case& c : cases)
    {
        auto world = MakeWorld();
        b2PolygonShape box = Box(0.5f, 0.5f);
        AddBody(*world, box, {.type = kStaticBody});
        b2RigidBody* body = AddBody(*world, box, {.position = {0.0f, 0.99f}, .bullet = true});
        AddBody(*world, box, {.position = {0.3f, 2.0f}});
        world->Step(1.0f / 60.0f, 8, 3);
        body->linearVelocity = c.velocity;
        body->angularVelocity = c.angularVelocity;
        body->SetPose(c.position, 0.0f);
        // What is checked afterwards is bookkeeping only: the count, the array slot, the proxy and
        // the world's consistency. The body's numbers are not expected to become finite again.
        for (int i = 0; i < 10; ++i)
            world->Step(1.0f / 60.0f, 8, 3);
        EXPECT_EQ(world->bodyCount, 3) << c.name;
        EXPECT_EQ(world->movingBodies[body->arrayIndex], body) << c.name;
        EXPECT_GE(body->shapeList->proxies[0].proxyId, 0) << c.name;
        EXPECT_EQ(b2ValidateWorld(*world), nullptr) << c.name;
        // Removal has to find the body's slot and its tree node by index, since bounds made from
        // such numbers cannot be relied on to lead there.
        world->DestroyBody(body);
        EXPECT_EQ(b2ValidateWorld(*world), nullptr) << c.name;
    }
}

TEST(World2D, DestroyShapeDropsItsContactsAndRecomputesTheMass)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    // Offset by 10 in the body's own space, so this shape touches nothing and the body's only
    // contact belongs to the first shape.
    b2PolygonShape far = Box(0.5f, 0.5f, {0.0f, 10.0f});
    AddBody(*world, box, {.type = kStaticBody});
    b2RigidBody* body = AddBody(*world, box, {.position = {0.0f, 0.99f}});
    b2BodyShapeDesc extra;
    extra.shape = &far;
    extra.density = 3.0f;
    b2BodyShape* second = body->CreateShape(extra, 1);
    ASSERT_NE(second, nullptr);
    // Creating a shape marks the world, so the next step knows to search for contacts before its
    // first collide pass.
    EXPECT_NE(world->flags & kWorldNewShapes, 0);
    const float twoShapeMass = body->mass;
    world->Step(1.0f / 60.0f, 8, 3);
    ASSERT_NE(body->contactList, nullptr);
    b2BodyShape* touching = body->shapeList->next; // the first shape, made before the second
    body->DestroyShape(touching, 1);
    EXPECT_EQ(body->contactList, nullptr);
    EXPECT_EQ(body->shapeCount, 1);
    b2ShapeMass farMass;
    far.ComputeShapeMass(farMass, 3.0f);
    // The mass is computed afresh from the one shape left, so it must equal that shape's mass at
    // its density of 3.
    EXPECT_FLOAT_EQ(body->mass, farMass.mass);
    EXPECT_LT(body->mass, twoShapeMass);
    body->DestroyShape(nullptr, 1); // nothing
    EXPECT_EQ(body->shapeCount, 1);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

TEST(World2D, RefreshFilterDropsAContactTheNewLayerRejects)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    AddBody(*world, box, {.type = kStaticBody});
    b2RigidBody* body = AddBody(*world, box, {.position = {0.0f, 0.99f}});
    world->Step(1.0f / 60.0f, 8, 3);
    ASSERT_NE(body->contactList, nullptr);
    // A mask of 0 contains no category, so the bit rule rejects every partner. Writing the field
    // is not enough by itself: RefreshFilter marks the contact, and the next step asks the filter
    // again and drops it.
    body->shapeList->filter.maskBits = 0;
    body->shapeList->RefreshFilter();
    EXPECT_NE(body->contactList->contact->flags & kContactRefilter, 0u);
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(body->contactList, nullptr);
    body->shapeList->filter.maskBits = 0xFFFF;
    body->shapeList->RefreshFilter(); // the proxies are touched: the pair is found again
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_NE(body->contactList, nullptr);
}
} // namespace

namespace
{
struct BeginCounter : b2ContactListener
{
    int begins = 0;
    void OnContactBegin(b2Contact&) override { ++begins; }
};

TEST(World2D, TriggerContactsAreRefreshedAtTheEndOfTheStep)
{
    for (bool sensor : {true, false})
    {
        auto world = MakeWorld({0.0f, 0.0f});
        b2PolygonShape box = Box(0.5f, 0.5f);
        b2RigidBody* trigger = AddBody(*world, box, {.type = kStaticBody, .sensor = sensor});
        // At 30 units per second the body covers 0.5 in one step, from y 1.3 to 0.8. It starts 0.3
        // above the trigger's upper face and would end 0.2 below it, so the overlap first arises
        // in the middle of this step. Zero gravity keeps these numbers exact.
        b2RigidBody* body = AddBody(*world, box, {.position = {0.0f, 1.3f}, .velocity = {0.0f, -30.0f}});
        BeginCounter listener;
        world->SetContactListener(&listener);
        world->Step(1.0f / 60.0f, 8, 3);
        b2Contact* contact = ContactBetween(*trigger, *body);
        ASSERT_NE(contact, nullptr) << sensor;
        // The pair was found after the bodies moved; only the trigger refresh sees it this step.
        EXPECT_EQ(contact->IsTouching(), sensor);
        // A solid pair found this late has not been through a collide pass yet, so it exists
        // without touching and reports no begin in this step.
        EXPECT_EQ(listener.begins, sensor ? 1 : 0);
    }
}
} // namespace
