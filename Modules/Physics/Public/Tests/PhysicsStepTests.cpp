// The fixed step with bodies: transform sync before the step, the depth-ordered write-back, the
// pose recording for interpolation, interpolation and extrapolation between steps, the reset of
// interpolated transforms, the refused and empty steps, the player-loop forms and deep hierarchies.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Physics/Public/PhysicsUpdate.h"
#include "Modules/Physics/Public/Tests/ColliderTestSupport.h"
#include "PhysicsKit/KitScene.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Tests/LogCapture.h"

namespace
{
// Compares each axis against an absolute tolerance. With the default 1e-4, heights of 3 and
// 3.00005 match while 3 and 3.001 do not, and a NaN on either side makes the comparison false, so
// a broken pose fails the test.
bool Near(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

Vector3f V(const PhysicsKit::KitVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
} // namespace

class PhysicsStepTest : public ColliderTest
{
protected:
    // The last test makes a TimeManager, and its class has to be registered before one can be
    // produced. A failed ASSERT in here returns from this function only, not from its caller.
    void RegisterExtraColliderClasses() override
    {
        ASSERT_TRUE(TimeManager::RegisterTimeManagerClass("Core"));
    }

    // A static floor whose top is at y = 0.
    void MakeFloor()
    {
        // The box is one unit high and centred on the object, so its top is at -0.5 + 0.5 = 0. No
        // body is added, which leaves the floor static.
        Transform* floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
        auto* box = AddCollider<BoxCollider>(*floor);
        box->SetSize(Vector3f(20, 1, 20));
    }

    // A falling crate: a body with a unit box.
    Rigidbody* MakeCrate(const char* name, const Vector3f& position, Transform** out = nullptr)
    {
        Transform* transform = MakeObject(name, position);
        Rigidbody* body = AddBody(*transform);
        AddCollider<BoxCollider>(*transform);
        // Tests that need only the body leave out the last argument. The others get the transform,
        // to compare it with the kit pose.
        if (out != nullptr)
            *out = transform;
        return body;
    }
};

// 200 steps of 0.02 s make 4 s of simulated time. Under a gravity of about 9.81 the drop from 3 to
// 0.5 takes roughly 0.7 s, or some 36 steps, so the remaining steps are there for the crate to
// settle before the final height check.
TEST_F(PhysicsStepTest, ACrateFallsOntoTheFloorAndItsTransformFollowsTheKit)
{
    MakeFloor();
    Transform* transform = nullptr;
    Rigidbody* body = MakeCrate("Crate", Vector3f(0, 3, 0), &transform);
    float previous = transform->GetPosition().y;
    bool fell = false;
    for (int step = 0; step < 200; ++step)
    {
        manager->Simulate(0.02f);
        const Vector3f kit = V(body->GetActor()->getGlobalPose().p);
        ASSERT_TRUE(Near(transform->GetPosition(), kit)) << step;
        // Latches once the crate has moved down. It can't be demanded at each step, because a
        // crate at rest stops descending.
        fell = fell || transform->GetPosition().y < previous;
        previous = transform->GetPosition().y;
    }
    EXPECT_TRUE(fell);
    // Resting on the floor: its half height above the floor's top, within the contact offsets.
    EXPECT_NEAR(transform->GetPosition().y, 0.5f, 0.05f);
}

TEST_F(PhysicsStepTest, AChildBodyIsWrittenAfterItsParent)
{
    Transform* parent = nullptr;
    Transform* child = nullptr;
    Rigidbody* parentBody = MakeCrate("Parent", Vector3f(0, 5, 0), &parent);
    Rigidbody* childBody = MakeCrate("Child", Vector3f(3, 5, 0), &child);
    // The world position is kept, so the child remains at (3, 5, 0) while its local position
    // becomes (3, 0, 0). From here on, a write to the parent's transform moves the child too.
    ASSERT_TRUE(TransformSetParent(*child, parent, TransformSetParentMode::kWorldPositionStays));
    childBody->RegisterInBodyOrder();
    // Linked at the child's depth, after the parent's list.
    EXPECT_FALSE(manager->GetBodyList(1).IsEmpty());
    // The lists are linked through a node inside the body itself. The list head's next pointer
    // being this node means that the child is the first entry at depth 1.
    EXPECT_EQ(manager->GetBodyList(1).next, &childBody->GetBodyOrderNode());
    // The two bodies move along different axes so that a wrong write order shows. The parent
    // covers 1 * 0.02 = 0.02 along x in a step, and a child written first would end up that far
    // off, 200 times the tolerance of Near.
    parentBody->SetVelocity(Vector3f(1, 0, 0));
    childBody->SetVelocity(Vector3f(0, 0, 2));
    for (int step = 0; step < 5; ++step)
    {
        manager->Simulate(0.02f);
        EXPECT_TRUE(Near(parent->GetPosition(), V(parentBody->GetActor()->getGlobalPose().p))) << step;
        // Written before its parent, the child would be carried along by the parent's move.
        EXPECT_TRUE(Near(child->GetPosition(), V(childBody->GetActor()->getGlobalPose().p))) << step;
    }
}

TEST_F(PhysicsStepTest, RefusedStepsWarnAndChangeNothing)
{
    MakeFloor();
    Transform* transform = nullptr;
    MakeCrate("Crate", Vector3f(0, 3, 0), &transform);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero is refused along with negative steps and gives the same message. NaN needs its own case
    // because it compares false with everything, so a plain "step <= 0" check would let it
    // through.
    for (float step : {0.0f, -0.02f, nan})
    {
        // A new capture for each step keeps the warning of one round from satisfying the check of
        // the next.
        LogCapture capture;
        manager->Simulate(step);
        EXPECT_TRUE(capture.Contains("Physics.Simulate(...) was called with a negative time.")) << step;
        EXPECT_FLOAT_EQ(transform->GetPosition().y, 3.0f);
    }
    // Setting the flag by hand puts the manager in the state of a call made from inside a
    // callback. It has to be cleared again, or the valid step at the end would be refused as well.
    manager->inSimulation = true;
    LogCapture capture;
    manager->Simulate(0.02f);
    manager->inSimulation = false;
    EXPECT_TRUE(capture.Contains("Physics.Simulate(...) was called from a physics callback."));
    EXPECT_FLOAT_EQ(transform->GetPosition().y, 3.0f);
    EXPECT_EQ(manager->GetSimulationCount(), 0u) << "no refused step counts";
    // A valid step must still count after the refusals. This also shows that the zero above did
    // not come from a counter that stands still.
    manager->Simulate(0.02f);
    EXPECT_EQ(manager->GetSimulationCount(), 1u);
}

TEST_F(PhysicsStepTest, AWorldWithoutStaticOrDynamicBodiesIsNotStepped)
{
    struct Case
    {
        const char* name;
        bool kinematicOnly;
    };
    for (const Case& c : {Case{"empty", false}, Case{"kinematic only", true}})
    {
        // Zero serves as a marker here: a step that really ran would leave its own duration of
        // 0.02 in the field.
        manager->stepDuration = 0.0f;
        Rigidbody* body = nullptr;
        if (c.kinematicOnly)
        {
            body = AddBody(*MakeObject("Paddle"));
            body->SetIsKinematic(true);
        }
        manager->Simulate(0.02f);
        EXPECT_FLOAT_EQ(manager->stepDuration, 0.0f) << c.name;
        EXPECT_EQ(manager->GetSimulationCount(), 0u) << c.name;
        // The kinematic body is taken out again so that the part after the loop starts with
        // nothing but the trigger in the world.
        if (body != nullptr)
            body->MainThreadCleanup();
    }
    // A trigger alone is a static body: the world steps.
    auto* zone = AddCollider<BoxCollider>(*MakeObject("Zone"));
    zone->SetIsTriggerSlot(true);
    manager->Simulate(0.02f);
    EXPECT_FLOAT_EQ(manager->stepDuration, 0.02f);
    EXPECT_EQ(manager->GetSimulationCount(), 1u);
}

TEST_F(PhysicsStepTest, TransformChangesReachTheKitBeforeTheStep)
{
    MakeFloor();
    Transform* transform = nullptr;
    Rigidbody* body = MakeCrate("Crate", Vector3f(0, 3, 0), &transform);
    Transform* still = MakeObject("Still", Vector3f(5, 0, 0));
    auto* sphere = AddCollider<SphereCollider>(*still);
    // Both objects are moved after their kit actors exist, so the kit still holds the old poses
    // until the changes are pushed. One object has a body and the other only a collider, which
    // covers both ways a move can reach an actor.
    transform->SetPosition(Vector3f(4, 10, 0));
    still->SetPosition(Vector3f(-5, 1, 0));
    // Not playing: the fixed update only pushes the changes.
    PhysicsFixedUpdate(false);
    EXPECT_TRUE(Near(V(body->GetActor()->getGlobalPose().p), Vector3f(4, 10, 0)));
    // A collider without a body is reached through its shape, whose actor is the static one that
    // carries the pose.
    EXPECT_TRUE(Near(V(sphere->GetShape()->getActor()->getGlobalPose().p), Vector3f(-5, 1, 0)));
    EXPECT_TRUE(Near(transform->GetPosition(), Vector3f(4, 10, 0)));
    // Automatic simulation off: the fixed update steps nothing.
    manager->m_AutoSimulation = false;
    // The three fixed updates change one condition at a time: not playing, then playing with
    // automatic simulation off, then both on. Only the last may move the crate, so its height
    // stays at 10 until then.
    PhysicsFixedUpdate(true);
    EXPECT_TRUE(Near(transform->GetPosition(), Vector3f(4, 10, 0)));
    manager->m_AutoSimulation = true;
    PhysicsFixedUpdate(true);
    EXPECT_LT(transform->GetPosition().y, 10.0f);
}

TEST_F(PhysicsStepTest, InterpolationBlendsFromThePoseBeforeTheStepAndExtrapolationRunsAhead)
{
    MakeFloor();
    Transform* smooth = nullptr;
    Transform* ahead = nullptr;
    Rigidbody* interpolated = MakeCrate("Interpolated", Vector3f(0, 5, 0), &smooth);
    Rigidbody* extrapolated = MakeCrate("Extrapolated", Vector3f(4, 5, 0), &ahead);
    // Mode 1 blends between the last two poses and mode 2 runs ahead of the last one. Setting
    // either creates a record with its reset flag up, since there is no earlier pose to blend from
    // yet. The steps below clear the flag.
    interpolated->SetInterpolation(1);
    extrapolated->SetInterpolation(2);
    ASSERT_NE(interpolated->GetInterpolationRecord(), nullptr);
    EXPECT_EQ(interpolated->GetInterpolationRecord()->reset, 1);
    for (int step = 0; step < 3; ++step)
        manager->Simulate(0.02f);
    ASSERT_EQ(interpolated->GetInterpolationRecord()->reset, 0);
    const Vector3f before = interpolated->GetInterpolationRecord()->previousPosition;
    const Vector3f after = V(interpolated->GetActor()->getGlobalPose().p);
    // The crate must have dropped during the last step. With equal end poses, a wrong fraction
    // would go unnoticed.
    ASSERT_GT(before.y, after.y);
    const Vector3f aheadKit = V(extrapolated->GetActor()->getGlobalPose().p);
    const Vector3f aheadVelocity = extrapolated->GetVelocity();
    struct Case
    {
        double offset; // seconds after the step's time
        float fraction;
    };
    // The fraction is the offset divided by the 0.02 step and held at 1: 0.01 gives 0.5, while
    // 0.05 would give 2.5 and stays at 1. Extrapolation has no such limit here, so at 0.05 the
    // other crate is expected 0.05 s of velocity beyond its kit pose.
    for (const Case& c : {Case{0.0, 0.0f}, Case{0.01, 0.5f}, Case{0.02, 1.0f}, Case{0.05, 1.0f}})
    {
        manager->InterpolateBodiesAt(manager->stepStartTime + c.offset);
        const Vector3f expected = before + (after - before) * c.fraction;
        EXPECT_TRUE(Near(smooth->GetPosition(), expected, 1e-4f)) << c.offset;
        // Extrapolation is linear in the velocity left by the last step, with no gravity term
        // added.
        const Vector3f expectedAhead = aheadKit + aheadVelocity * float(c.offset);
        EXPECT_TRUE(Near(ahead->GetPosition(), expectedAhead, 1e-4f)) << c.offset;
    }
    // The kit poses are untouched; the reset puts the transforms back onto them.
    EXPECT_TRUE(Near(V(interpolated->GetActor()->getGlobalPose().p), after));
    manager->ResetInterpolatedTransforms();
    EXPECT_TRUE(Near(smooth->GetPosition(), after));
    EXPECT_TRUE(Near(ahead->GetPosition(), aheadKit));
}

// However many bodies are interpolated, on either side of the entries kept on the stack, every one
// of them is moved ahead of its kit pose.
TEST_F(PhysicsStepTest, EveryExtrapolatedBodyMovesWhateverTheirNumber)
{
    for (size_t count : {size_t(1), size_t(124), size_t(125), size_t(126), size_t(300)})
    {
        SCOPED_TRACE(count);
        std::vector<Rigidbody*> bodies;
        std::vector<Transform*> transforms;
        for (size_t i = 0; i < count; ++i)
        {
            Transform* transform = nullptr;
            const std::string name = "Crate" + std::to_string(i);
            // A spacing of 3 keeps the unit boxes of one row apart. Using the count as z gives
            // each round its own row, because the crates of earlier rounds stay in the scene.
            bodies.push_back(
                MakeCrate(name.c_str(), Vector3f(3.0f * float(i), 50, float(count)), &transform));
            bodies.back()->SetInterpolation(2);
            transforms.push_back(transform);
        }
        for (int step = 0; step < 2; ++step)
            manager->Simulate(0.02f);
        manager->InterpolateBodiesAt(manager->stepStartTime + 0.01);
        size_t moved = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f kit = V(bodies[i]->GetActor()->getGlobalPose().p);
            const Vector3f expected = kit + bodies[i]->GetVelocity() * 0.01f;
            // A body at rest would have its kit pose as the expected position and would count as
            // moved without any extrapolation. After two steps under a gravity of about 9.81 the
            // speed is near 0.39, so 0.01 s shifts the crate by about 0.004, well above the
            // tolerance.
            ASSERT_LT(bodies[i]->GetVelocity().y, 0.0f) << i;
            if (Near(transforms[i]->GetPosition(), expected, 1e-4f))
                ++moved;
        }
        EXPECT_EQ(moved, count);
        // The transforms go back onto the kit poses while the bodies are still interpolated. Mode
        // 0 then drops their records, which leaves the next round with exactly its own count of
        // interpolated bodies.
        manager->ResetInterpolatedTransforms();
        for (Rigidbody* body : bodies)
            body->SetInterpolation(0);
    }
}

TEST_F(PhysicsStepTest, ABodyMovedDirectlyIsNotInterpolatedUntilTheNextStep)
{
    MakeFloor();
    Transform* transform = nullptr;
    Rigidbody* body = MakeCrate("Crate", Vector3f(0, 5, 0), &transform);
    body->SetInterpolation(1);
    manager->Simulate(0.02f);
    manager->Simulate(0.02f);
    ASSERT_EQ(body->GetInterpolationRecord()->reset, 0);
    transform->SetPosition(Vector3f(2, 8, 0));
    // At the step's time a blend would show the recorded pose near y = 5, far from (2, 8, 0). No
    // sync is requested separately, so this call has to push the pending move before it decides
    // what to show.
    manager->InterpolateBodiesAt(manager->stepStartTime);
    // The move went to the kit and asked for a reset: the transform stays where it was put.
    EXPECT_EQ(body->GetInterpolationRecord()->reset, 1);
    EXPECT_TRUE(Near(transform->GetPosition(), Vector3f(2, 8, 0)));
    EXPECT_TRUE(Near(V(body->GetActor()->getGlobalPose().p), Vector3f(2, 8, 0)));
    manager->Simulate(0.02f);
    EXPECT_EQ(body->GetInterpolationRecord()->reset, 0);
}

TEST_F(PhysicsStepTest, InterpolationRecordsFollowTheModeAndTheScene)
{
    Rigidbody* body = MakeCrate("Crate", Vector3f(0, 5, 0));
    struct Case
    {
        uint8_t mode;
        bool record;
    };
    // Values outside the two modes, such as 3 and 255, behave like 0 and leave no record. Because
    // 3 follows 2, it also has to remove a record that already exists.
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, true}, Case{3, false}, Case{255, false}})
    {
        body->SetInterpolation(c.mode);
        EXPECT_EQ(body->GetInterpolationRecord() != nullptr, c.record) << int(c.mode);
        EXPECT_EQ(manager->GetInterpolationList().IsEmpty(), !c.record) << int(c.mode);
    }
    body->SetInterpolation(1);
    // This drops the record and its list entry without any call to SetInterpolation(0).
    body->Create(false);
    EXPECT_EQ(body->GetInterpolationRecord(), nullptr);
    EXPECT_TRUE(manager->GetInterpolationList().IsEmpty());
}

TEST_F(PhysicsStepTest, PoseRecordingRunsInBatchesOfAtLeast256)
{
    MakeFloor();
    struct Case
    {
        size_t bodies;
        unsigned batches;
    };
    std::vector<Rigidbody*> bodies;
    // Two workers here: at most six batches, so 2,000 records take six of 334.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{256, 1}, Case{257, 2}, Case{600, 3}, Case{2000, 6}})
    {
        while (bodies.size() < c.bodies)
        {
            // Positions repeat after 40 bodies. That does no harm, as these bodies have no
            // colliders and no step is run.
            Rigidbody* body = AddBody(*MakeObject("Ball", Vector3f(float(bodies.size() % 40), 2, 0)));
            body->SetInterpolation(1);
            bodies.push_back(body);
        }
        EXPECT_EQ(manager->RecordBodyPoses(), c.batches) << c.bodies;
        // The jobs write the records, so they must be complete before the loop below reads them.
        manager->FinishPendingWork();
        for (Rigidbody* body : bodies)
        {
            ASSERT_EQ(body->GetInterpolationRecord()->reset, 0);
            EXPECT_TRUE(Near(body->GetInterpolationRecord()->previousPosition,
                             V(body->GetActor()->getGlobalPose().p)));
        }
    }
}

TEST_F(PhysicsStepTest, PoseRecordingIsAPendingFenceUntilTheWorkIsFinished)
{
    MakeFloor();
    ASSERT_NE(GetJobQueue(), nullptr);
    EXPECT_EQ(manager->RecordBodyPoses(), 0u);
    EXPECT_EQ(manager->GetPendingFenceCount(), 0u) << "no records, no job";
    Rigidbody* body = AddBody(*MakeObject("Ball", Vector3f(0, 2, 0)));
    body->SetInterpolation(1);
    // Raised by hand so that finding it at 0 later proves that the job wrote to the record.
    body->GetInterpolationRecord()->reset = 1;
    EXPECT_EQ(manager->RecordBodyPoses(), 1u);
    EXPECT_EQ(manager->GetPendingFenceCount(), 1u);
    // A second recording first completes the one before it: one fence at a time. (The record is
    // left alone while a job may be writing it.)
    EXPECT_EQ(manager->RecordBodyPoses(), 1u);
    // The count would be 2 if the second recording had left the first fence open.
    EXPECT_EQ(manager->GetPendingFenceCount(), 1u);
    manager->FinishPendingWork();
    EXPECT_EQ(manager->GetPendingFenceCount(), 0u);
    EXPECT_EQ(body->GetInterpolationRecord()->reset, 0);
    // With nothing pending, the record is ours again.
    body->GetInterpolationRecord()->reset = 1;
    EXPECT_EQ(manager->RecordBodyPoses(), 1u);
    manager->FinishPendingWork();
    EXPECT_EQ(manager->GetPendingFenceCount(), 0u);
    EXPECT_EQ(body->GetInterpolationRecord()->reset, 0) << "the job ran before FinishPendingWork returned";
}

TEST_F(PhysicsStepTest, TooDeepHierarchiesShareTheLastBodyList)
{
    struct Case
    {
        size_t depth;
        int32_t list;
        bool error;
    };
    Rigidbody* body = MakeCrate("Crate", Vector3f(0, 5, 0));
    // The list index is the depth, capped at 63. Depth 62 is the deepest that passes without a
    // message. Depth 63 still lands in the list of its own number but already reports the error,
    // and 200 shares that list.
    for (const Case& c : {Case{0, 0, false}, Case{62, 62, false}, Case{63, 63, true}, Case{200, 63, true}})
    {
        LogCapture capture;
        manager->SetBodyDepth(c.depth, *body);
        EXPECT_EQ(
            capture.Contains("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might "
                             "look strange"),
            c.error)
            << c.depth;
        // The same body is filed again in each round. Its single node can be linked into one list
        // at a time, so each call has to unlink it from the previous list first.
        EXPECT_EQ(manager->GetBodyList(c.list).next, &body->GetBodyOrderNode()) << c.depth;
    }
}

TEST_F(PhysicsStepTest, KinematicBodiesWithAPendingTargetKeepTheirTransform)
{
    MakeFloor();
    Transform* transform = nullptr;
    Rigidbody* paddle = MakeCrate("Paddle", Vector3f(0, 2, 0), &transform);
    paddle->SetIsKinematic(true);
    // Each round moves the paddle one unit along x. If the step wrote an outdated kit pose back,
    // round 2 would find the transform at x = 1 instead of 2.
    for (int step = 0; step < 4; ++step)
    {
        transform->SetPosition(Vector3f(float(step), 2, 0));
        manager->Simulate(0.02f);
        EXPECT_TRUE(Near(transform->GetPosition(), Vector3f(float(step), 2, 0))) << step;
        EXPECT_TRUE(Near(V(paddle->GetActor()->getGlobalPose().p), Vector3f(float(step), 2, 0))) << step;
    }
}

TEST_F(PhysicsStepTest, EachChangeSystemFiresForItsOwnChangeType)
{
    Transform* transform = nullptr;
    MakeCrate("Crate", Vector3f(0, 5, 0), &transform);
    const PhysicsChangeHandles& handles = GetPhysicsChangeHandles();
    // A negative handle stands for a system that is not registered and gives an empty mask, since
    // shifting by a negative count is undefined. The 64-bit one is needed for systems numbered 31
    // and above.
    auto bit = [](int32_t system) { return system >= 0 ? uint64_t(1) << system : 0; };
    const uint64_t all = bit(handles.colliderScale) | bit(handles.colliderPositionRotation) |
                         bit(handles.bodyPosition) | bit(handles.bodyRotation) |
                         bit(handles.bodyPhysicsAnimation);
    ASSERT_NE(all, 0u);
    struct Case
    {
        const char* name;
        void (*change)(Transform&);
        // Compared for equality, so a system that fires without being listed fails the case too.
        // The crate has a body and a collider, which is why a move or a turn sets two bits and a
        // scale change only the collider's.
        uint64_t expected;
    };
    const Case cases[] = {
        {"position", [](Transform& t) { t.SetPosition(Vector3f(1, 5, 0)); },
         bit(handles.colliderPositionRotation) | bit(handles.bodyPosition)},
        {"rotation", [](Transform& t) { t.SetRotation(Quaternionf(0, 0.6f, 0, 0.8f)); },
         bit(handles.colliderPositionRotation) | bit(handles.bodyRotation)},
        {"scale", [](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); }, bit(handles.colliderScale)},
    };
    dynamic_array<TransformAccess> changed;
    dynamic_array<uint64_t> masks;
    // Creating the crate leaves changes of its own behind. They are drained first so that each
    // case sees just the change it makes.
    GetTransformChangeDispatch().GetAndClearChangedTransformsWithMasks(all, changed, masks);
    for (const Case& c : cases)
    {
        changed.clear();
        masks.clear();
        c.change(*transform);
        GetTransformChangeDispatch().GetAndClearChangedTransformsWithMasks(all, changed, masks);
        ASSERT_EQ(changed.size(), 1u) << c.name;
        EXPECT_EQ(masks[0], c.expected) << c.name;
    }
}

TEST_F(PhysicsStepTest, AColliderMovedUnderAnotherBodyReattachesThroughTheHierarchyChange)
{
    Transform* first = nullptr;
    Transform* second = nullptr;
    Rigidbody* firstBody = MakeCrate("First", Vector3f(0, 5, 0), &first);
    Rigidbody* secondBody = MakeCrate("Second", Vector3f(5, 5, 0), &second);
    Transform* child = MakeObject("Child", Vector3f(0, 6, 0));
    ASSERT_TRUE(TransformSetParent(*child, first, TransformSetParentMode::kWorldPositionStays));
    auto* sphere = AddCollider<SphereCollider>(*child);
    ASSERT_EQ(sphere->GetAttachedRigidbodySlot(), firstBody);
    // Neither a step nor a sync follows, so the change of parent alone must reattach the collider.
    // Both sides are checked: the body the collider refers to and the actor that holds its shape.
    ASSERT_TRUE(TransformSetParent(*child, second, TransformSetParentMode::kWorldPositionStays));
    EXPECT_EQ(sphere->GetAttachedRigidbodySlot(), secondBody);
    EXPECT_EQ(sphere->GetShape()->getActor(), secondBody->GetActor());
    // Taken out of every body: a static actor of its own.
    ASSERT_TRUE(TransformSetParent(*child, nullptr, TransformSetParentMode::kWorldPositionStays));
    EXPECT_EQ(sphere->GetAttachedRigidbodySlot(), nullptr);
    ASSERT_NE(sphere->GetShape(), nullptr);
    // The world position was kept through all three changes of parent, so the new static actor
    // must stand where the child was created.
    EXPECT_TRUE(Near(V(sphere->GetShape()->getActor()->getGlobalPose().p), Vector3f(0, 6, 0)));
}

TEST_F(PhysicsStepTest, BoundsPushPendingMovesFirstWhenSyncIsAutomatic)
{
    struct Case
    {
        bool automatic;
        Vector3f expectedCentre;
    };
    for (const Case& c : {Case{true, Vector3f(7, 0, 0)}, Case{false, Vector3f(0, 0, 0)}})
    {
        manager->m_AutoSyncTransforms = c.automatic;
        Transform* transform = MakeObject("Crate");
        auto* box = AddCollider<BoxCollider>(*transform);
        // The collider's actor was created at the origin and this move is still pending. The
        // bounds are centred at 7 if reading them syncs first, and at 0 if they come from the kit
        // as it stands.
        transform->SetPosition(Vector3f(7, 0, 0));
        AABB bounds;
        box->GetBoundsSlot(bounds);
        EXPECT_TRUE(Near(bounds.m_Center, c.expectedCentre)) << c.automatic;
        // Pushes the move that the second case leaves pending, before the collider is removed.
        manager->SyncTransforms();
        box->MainThreadCleanup();
    }
    manager->m_AutoSyncTransforms = true;
}

TEST_F(PhysicsStepTest, TheResetCallbackRunsWhileAFixedStepIsDueAndThePlayerPlays)
{
    auto* time = Make<TimeManager>();
    time->Reset();
    SetManagerInContext(kManagerTimeManager, time);
    time->ResetTime(true);
    // A due fixed step is the precondition in both rounds, so the playing flag is the only thing
    // that differs between them.
    ASSERT_TRUE(time->IsFixedStepDue());
    MakeFloor();
    Transform* transform = nullptr;
    Rigidbody* body = MakeCrate("Crate", Vector3f(0, 5, 0), &transform);
    body->SetInterpolation(1);
    // The first step clears the record's reset flag. The second leaves a falling crate whose
    // recorded pose differs from its kit pose.
    manager->Simulate(0.02f);
    manager->Simulate(0.02f);
    const Vector3f kit = V(body->GetActor()->getGlobalPose().p);
    struct Case
    {
        bool playing;
        bool reset;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}})
    {
        // Shown at the pose before the step, as the interpolation left it at the step's time.
        manager->InterpolateBodiesAt(manager->stepStartTime);
        const Vector3f shown = transform->GetPosition();
        // If the shown pose already matched the kit, a reset could not be told apart from doing
        // nothing.
        ASSERT_FALSE(Near(shown, kit));
        PhysicsResetInterpolatedTransformPosition(c.playing);
        EXPECT_EQ(Near(transform->GetPosition(), kit), c.reset) << c.playing;
    }
    // Clears the slot so that the context keeps no pointer to this test's TimeManager after the
    // test ends.
    SetManagerInContext(kManagerTimeManager, nullptr);
}
