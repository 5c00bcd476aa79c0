// The ray-cast service's particle operations over real colliders: world collision (the nearer
// shape, starting inside, budgets, layers, triggers, bad lanes), collider forces and the bodies that
// take none, the broad-phase gathering with its height-field order, the trigger test, and the ray
// casts and hit game objects the camera asks for; the particle operations asked from several jobs
// at once while nothing steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Physics/Public/PhysXRaycast.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Modules/Physics/Public/PhysicsQueryService.h"
#include "Modules/Physics/Public/Tests/ColliderTestSupport.h"
#include "PhysicsKit/KitSceneQuery.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Every ordered comparison with NaN is false, so a particle carrying it has to be rejected
// explicitly or fall out of each range test.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares component by component with the limit included, so a tolerance of 0 asks for equal
// values. A NaN on either side makes the result false.
bool Near(const Vector3f& a, const Vector3f& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

// One particle in lane 0 of a block; the other lanes repeat it as empty lanes (index `count`).
ParticleQueryBlock OneParticle(const Vector3f& start, const Vector3f& end, float radius,
                               uint32_t emptyIndex = 1)
{
    ParticleQueryBlock block;
    for (int lane = 0; lane < 4; ++lane)
    {
        // A lane is empty when its index is not below the particle count, so the default of 1
        // suits a count of 1. The empty lanes carry the same path as lane 0, so a query that
        // ignored the index would report four hits instead of one.
        block.particle[lane] = lane == 0 ? 0 : emptyIndex;
        block.startX[lane] = start.x;
        block.startY[lane] = start.y;
        block.startZ[lane] = start.z;
        block.endX[lane] = end.x;
        block.endY[lane] = end.y;
        block.endZ[lane] = end.z;
        block.radius[lane] = radius;
    }
    return block;
}

// Unlike OneParticle, all four lanes are live and hold the same path, so every lane must get the
// same answer. The caller chooses the starting result, which makes a lane that was not written
// recognisable.
ParticleTriggerRecord OneTestParticle(const Vector3f& previous, const Vector3f& current, float radius,
                                      uint32_t result)
{
    ParticleTriggerRecord record;
    for (int lane = 0; lane < 4; ++lane)
    {
        record.index[lane] = uint32_t(lane);
        record.previousX[lane] = previous.x;
        record.previousY[lane] = previous.y;
        record.previousZ[lane] = previous.z;
        record.currentX[lane] = current.x;
        record.currentY[lane] = current.y;
        record.currentZ[lane] = current.z;
        record.radius[lane] = radius;
        record.result[lane] = result;
    }
    return record;
}
} // namespace

// Builds small scenes from boxes and calls the query functions directly, without installing the
// physics interface. Particle tests put one path into a block, run it through Collide and compare
// the returned hits and forces with a table of cases.
class PhysicsQueryServiceTest : public ColliderTest
{
protected:
    // A box of the size at the position (on the layer), awoken.
    BoxCollider* Box(const char* name, const Vector3f& position, const Vector3f& size = Vector3f(1, 1, 1),
                     uint32_t layer = 0)
    {
        Transform* transform = MakeObject(name, position);
        // The layer is set before the collider is added, so the shape is created with its final
        // layer and needs no later update.
        if (layer != 0)
            GameObjectSetLayer(transform->GetGameObject(), layer);
        BoxCollider* box = AddCollider<BoxCollider>(*transform);
        box->SetSize(size);
        return box;
    }

    // A floor whose top face is y = 0.
    BoxCollider* Floor() { return Box("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20)); }

    // Holds both outputs of one collision query. Each query gets a fresh pair, so entries from an
    // earlier case cannot be counted again.
    struct Answer
    {
        dynamic_array<ParticleWorldHit> hits{kMemTempAlloc};
        dynamic_array<ColliderForceRecord> forces{kMemTempAlloc};
    };
    // Runs a single block. The count is the number of particles, not of blocks, and lanes whose
    // index reaches it are ignored, so a count of 0 empties even lane 0.
    Answer Collide(const ParticleQueryBlock& block, const ParticleWorldCollisionSettings& settings,
                   float deltaTime = 0.02f, int32_t count = 1)
    {
        Answer answer;
        // The time step goes into the first of the four floats. It matters for the forces, where
        // the particle's speed is its path length divided by this step.
        const float step[4] = {deltaTime, 0, 0, 0};
        CollideParticles(step, &block, 1, count, settings, answer.hits, answer.forces);
        return answer;
    }
};

TEST_F(PhysicsQueryServiceTest, AFallingParticleMeetsTheNearerShapeOnTheSurface)
{
    BoxCollider* floor = Floor();
    BoxCollider* step = Box("Step", Vector3f(3, 1, 0)); // top at y = 1.5
    const float r = 0.1f;
    struct Case
    {
        const char* what;
        Vector3f start, end;
        int32_t collider; // 0: no hit
        Vector3f normal;
        // This is the particle's centre at contact and not the touched point, so it lies one
        // radius off the surface: y = 0 + 0.1 on the floor and 1.5 + 0.1 = 1.6 on the step.
        Vector3f intersection;
    };
    const int32_t floorID = floor->GetInstanceID();
    const int32_t stepID = step->GetInstanceID();
    // The falling rows cross the contact height within their path, while the one that stops short
    // ends at y = 0.5 with its lowest point at 0.4. For the rows starting inside at y = -0.3, the
    // top face is 0.3 away and the bottom face 0.7, so the way out is upwards.
    const Case cases[] = {
        {"falls onto the floor", Vector3f(0, 0.5f, 0), Vector3f(0, -0.1f, 0), floorID, Vector3f(0, 1, 0),
         Vector3f(0, r, 0)},
        {"the step above the floor is nearer", Vector3f(3, 3, 0), Vector3f(3, -1, 0), stepID,
         Vector3f(0, 1, 0), Vector3f(3, 1.5f + r, 0)},
        {"stops short", Vector3f(0, 1, 0), Vector3f(0, 0.5f, 0), 0, Vector3f(), Vector3f()},
        {"rises away", Vector3f(0, 0.5f, 0), Vector3f(0, 1, 0), 0, Vector3f(), Vector3f()},
        {"skims sideways above", Vector3f(-1, 0.5f, 0), Vector3f(1, 0.5f, 0), 0, Vector3f(), Vector3f()},
        // Inside the floor: pushed out to the surface with the outward normal.
        {"starts inside", Vector3f(0, -0.3f, 0), Vector3f(0, -0.35f, 0), floorID, Vector3f(0, 1, 0),
         Vector3f(0, r, 0)},
        {"resting inside", Vector3f(1, -0.3f, 0), Vector3f(1, -0.3f, 0), floorID, Vector3f(0, 1, 0),
         Vector3f(1, r, 0)},
        {"a NaN lane", Vector3f(0, kNaN, 0), Vector3f(0, -0.1f, 0), 0, Vector3f(), Vector3f()},
    };
    for (const Case& c : cases)
    {
        const Answer answer = Collide(OneParticle(c.start, c.end, r), ParticleWorldCollisionSettings());
        if (c.collider == 0)
        {
            EXPECT_TRUE(answer.hits.empty()) << c.what;
            continue;
        }
        // Fatal, because the first hit is read next. It also shows that the three empty lanes and
        // the second shape below the step added nothing.
        ASSERT_EQ(answer.hits.size(), 1u) << c.what;
        const ParticleWorldHit& hit = answer.hits[0];
        EXPECT_EQ(hit.particle, 0) << c.what;
        EXPECT_EQ(hit.colliderInstanceID, c.collider) << c.what;
        // When the collider belongs to no rigidbody, the body field repeats the collider's ID, so
        // a reader cannot take a non-zero value there as proof of a body.
        EXPECT_EQ(hit.bodyInstanceID, c.collider) << c.what << ": no body, the collider's own ID";
        // The reported position is the start of the path, handed back exactly. The contact place
        // is in the intersection field.
        EXPECT_TRUE(Near(hit.position, c.start, 0.0f)) << c.what;
        EXPECT_TRUE(Near(hit.normal, c.normal, 1e-3f)) << c.what;
        EXPECT_TRUE(Near(hit.intersection, c.intersection, 2e-3f))
            << c.what << ": " << hit.intersection.x << " " << hit.intersection.y << " " << hit.intersection.z;
        const Vector3f d = c.end - c.start;
        // The resting row has a path of length zero. Dividing by that length would give NaN, so
        // the expected direction is zero there.
        const Vector3f direction = Magnitude(d) > 1e-6f ? d / Magnitude(d) : Vector3f::zero();
        EXPECT_TRUE(Near(hit.direction, direction, 1e-6f)) << c.what;
    }
}

TEST_F(PhysicsQueryServiceTest, BudgetsLayersTriggersAndEmptyLanesKeepShapesOut)
{
    Floor();
    // Stands on the floor's area with its top at y = 1.5, so a particle falling at x = 5 meets it
    // before the floor unless the mask leaves it out.
    BoxCollider* high = Box("High", Vector3f(5, 1, 0), Vector3f(1, 1, 1), 5);
    BoxCollider* trigger = Box("Trigger", Vector3f(-5, 1, 0));
    trigger->SetIsTriggerSlot(true);
    struct Case
    {
        const char* what;
        // An offset added to both ends of the path. With no height in it the particle falls from y
        // = 2 to y = -0.1, far enough to touch the floor at y = 0.1.
        Vector3f x;
        int32_t budget;
        uint32_t mask;
        bool hitsTriggers;
        int32_t count;
        bool hit;
    };
    const Case cases[] = {
        {"floor", Vector3f(0, 0, 0), 16, 0xFFFFFFFFu, true, 1, true},
        {"budget 0", Vector3f(0, 0, 0), 0, 0xFFFFFFFFu, true, 1, false},
        {"negative budget", Vector3f(0, 0, 0), -3, 0xFFFFFFFFu, true, 1, false},
        {"a huge stored budget", Vector3f(0, 0, 0), INT32_MAX, 0xFFFFFFFFu, true, 1, true},
        {"layer 5 in the mask", Vector3f(5, 0, 0), 16, 1u << 5, true, 1, true},
        {"layer 5 outside the mask", Vector3f(5, 0, 0), 16, ~(1u << 5), true, 1, true /* the floor below */},
        {"only layer 0 and nothing there", Vector3f(5, 3, 0), 16, 1u, true, 1, false},
        {"a trigger gathered is still passed over", Vector3f(-5, 3, 0), 16, 0xFFFFFFFFu, true, 1, false},
        {"a trigger not gathered", Vector3f(-5, 3, 0), 16, 0xFFFFFFFFu, false, 1, false},
        {"the lane is past the count", Vector3f(0, 0, 0), 16, 0xFFFFFFFFu, true, 0, false},
    };
    for (const Case& c : cases)
    {
        // Every row sets this manager-wide switch before its query, so no row depends on what the
        // previous one left behind.
        manager->m_QueriesHitTriggers = c.hitsTriggers;
        ParticleWorldCollisionSettings settings;
        settings.maxCollisionShapes = c.budget;
        settings.collidesWith = c.mask;
        // From above the high box's top (1.5) or the floor, falling through it.
        const Vector3f start = c.x + Vector3f(0, 2.0f, 0);
        const Vector3f end = c.x + Vector3f(0, -0.1f, 0);
        // The count is also passed as the index of the empty lanes, which keeps them outside the
        // range in every row. With a count of 0 all four lanes have index 0 and none is below it.
        const Answer answer =
            Collide(OneParticle(start, end, 0.1f, uint32_t(c.count)), settings, 0.02f, c.count);
        EXPECT_EQ(answer.hits.size(), c.hit ? 1u : 0u) << c.what;
        // Made into a string so that the text is compared. Comparing the two character pointers
        // would depend on where the literals are stored.
        if (std::string(c.what) == "layer 5 in the mask" && !answer.hits.empty())
        {
            EXPECT_EQ(answer.hits[0].colliderInstanceID, high->GetInstanceID());
        }
        if (std::string(c.what) == "layer 5 outside the mask" && !answer.hits.empty())
        {
            // The row still expects one hit, so the mask must drop the high box alone and let the
            // particle fall on to the floor, not abandon the particle.
            EXPECT_NE(answer.hits[0].colliderInstanceID, high->GetInstanceID());
        }
        EXPECT_TRUE(answer.forces.empty()) << c.what << ": no body, no force";
    }
}

TEST_F(PhysicsQueryServiceTest, HitsOnMovingBodiesQueueForcesThatPushThem)
{
    Floor();
    Transform* crateObject = MakeObject("Crate", Vector3f(0, 2, 0));
    BoxCollider* crate = AddCollider<BoxCollider>(*crateObject);
    Rigidbody* body = AddBody(*crateObject);
    // With gravity off the crate gains no speed of its own, so the downward motion checked at the
    // end can come only from the queued forces.
    body->SetUseGravity(false);
    const float r = 0.2f;
    const float dt = 0.02f;
    // Down onto the crate's top (2.5) at 1 / 0.02 = 50 units per second.
    const ParticleQueryBlock block = OneParticle(Vector3f(0, 3, 0), Vector3f(0, 2, 0), r);
    struct Case
    {
        const char* what;
        float colliderForce;
        bool angle, speed, size, kinematic;
        float magnitude; // 0: no force
    };
    // The volume of a sphere with the particle's radius: 4.18879 * 0.008 is about 0.0335. With the
    // speed of 50 as well, the row with all three factors expects 3 * 50 * 0.0335, about 5.03.
    const float volume = 4.18879f * r * r * r;
    // The particle comes straight down onto a level face, so the angle factor is 1 and the second
    // row equals the plain one. The last two rows must still report their hit and differ only in
    // queuing no force.
    const Case cases[] = {
        {"plain", 3.0f, false, false, false, false, 3.0f},
        {"by angle (head on)", 3.0f, true, false, false, false, 3.0f},
        {"by speed", 3.0f, false, true, false, false, 3.0f * 50.0f},
        {"by size", 3.0f, false, false, true, false, 3.0f * volume},
        {"all three", 3.0f, true, true, true, false, 3.0f * 50.0f * volume},
        {"no collider force", 0.0f, true, false, false, false, 0.0f},
        {"a kinematic body", 3.0f, false, false, false, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        // All rows share one body, so the flag is set for each of them and put back after the
        // loop. A body left kinematic would take no force in the steps that follow.
        body->SetIsKinematic(c.kinematic);
        ParticleWorldCollisionSettings settings;
        settings.colliderForce = c.colliderForce;
        settings.multiplyColliderForceByCollisionAngle = c.angle;
        settings.multiplyColliderForceByParticleSpeed = c.speed;
        settings.multiplyColliderForceByParticleSize = c.size;
        const Answer answer = Collide(block, settings, dt);
        ASSERT_EQ(answer.hits.size(), 1u) << c.what;
        EXPECT_EQ(answer.hits[0].colliderInstanceID, crate->GetInstanceID()) << c.what;
        // With a rigidbody on the crate the two IDs differ: one names the collider and the other
        // the body that is to be pushed.
        EXPECT_EQ(answer.hits[0].bodyInstanceID, body->GetInstanceID()) << c.what;
        if (c.magnitude == 0.0f)
        {
            EXPECT_TRUE(answer.forces.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(answer.forces.size(), 1u) << c.what;
        // The force points down into the crate. The allowed error grows with the expected
        // magnitude, since the rows range from about 0.1 to 150.
        EXPECT_TRUE(Near(answer.forces[0].force, Vector3f(0, -c.magnitude, 0), c.magnitude * 1e-5f))
            << c.what;
        // The force acts at the reported intersection, compared exactly, so it must be that same
        // point and not one worked out a second time.
        EXPECT_TRUE(Near(answer.forces[0].position, answer.hits[0].intersection, 0.0f)) << c.what;
        EXPECT_EQ(answer.forces[0].bodyInstanceID, body->GetInstanceID()) << c.what;
    }
    body->SetIsKinematic(false);

    // A dynamic body outside the collision mask of the dynamic switch is never gathered.
    ParticleWorldCollisionSettings staticOnly;
    staticOnly.colliderForce = 3.0f;
    staticOnly.collidesWithDynamic = false;
    // The path ends at y = 2, well above the floor, so an empty result means that the crate itself
    // was left out.
    EXPECT_TRUE(Collide(block, staticOnly, dt).hits.empty());

    // Applied later: the crate is pushed down, the records of bodies that are gone are skipped.
    ParticleWorldCollisionSettings settings;
    settings.colliderForce = 50.0f;
    // The collision query only records what should be pushed. Nothing moves until the records are
    // handed to AddForcesAtPositions and a step is simulated.
    Answer answer = Collide(block, settings, dt);
    ASSERT_EQ(answer.forces.size(), 1u);
    ColliderForceRecord gone = answer.forces[0];
    gone.bodyInstanceID = crate->GetInstanceID(); // a collider, not a body
    answer.forces.push_back(gone);
    // An ID of 0 names no object. Together with the collider's ID above it covers both ways a
    // record can fail to lead to a body, and the valid record before them must still be applied.
    gone.bodyInstanceID = 0;
    answer.forces.push_back(gone);
    AddForcesAtPositions(answer.forces);
    // An added force changes the velocity only when a step is run, so the check has to follow the
    // simulation.
    manager->Simulate(0.02f);
    EXPECT_LT(body->GetVelocity().y, -0.5f);
}

TEST_F(PhysicsQueryServiceTest, GatheringTakesTheBroadPhaseCandidatesWithinTheBudget)
{
    // The boxes stand at x = 0, 2, 4, 6 and 8, each one unit wide, so neighbours are separated by
    // a gap of one unit.
    for (int i = 0; i < 5; ++i)
        Box("Row", Vector3f(float(i) * 2.0f, 0, 0));
    Transform* moving = MakeObject("Moving", Vector3f(0, 0, 4));
    AddCollider<BoxCollider>(*moving);
    AddBody(*moving);
    Box("Layer7", Vector3f(2, 0, 4), Vector3f(1, 1, 1), 7);
    struct Case
    {
        const char* what;
        // The extents are half sizes: centre 4 with extent 5 covers x from -1 to 9 and so the
        // whole row. Read as full sizes they would reach from 1.5 to 6.5 and miss the outer boxes.
        Vector3f centre, extents;
        uint32_t capacity;
        uint32_t mask;
        bool dynamic;
        uint32_t expected;
    };
    // The queries around (1, 0, 4) cover x from -1 to 3 and z from 3 to 5. That takes in the
    // moving box and the one on layer 7 but not the row at z = 0, so each of the two filters
    // removes exactly one of the pair.
    const Case cases[] = {
        {"the row", Vector3f(4, 0, 0), Vector3f(5, 1, 1), 16, 0xFFFFFFFFu, true, 5},
        {"capacity 3", Vector3f(4, 0, 0), Vector3f(5, 1, 1), 3, 0xFFFFFFFFu, true, 3},
        {"capacity 0", Vector3f(4, 0, 0), Vector3f(5, 1, 1), 0, 0xFFFFFFFFu, true, 0},
        {"a budget far past the scene", Vector3f(4, 0, 0), Vector3f(5, 1, 1), UINT32_MAX, 0xFFFFFFFFu, true,
         5},
        {"with the body", Vector3f(1, 0, 4), Vector3f(2, 1, 1), 16, 0xFFFFFFFFu, true, 2},
        {"static only", Vector3f(1, 0, 4), Vector3f(2, 1, 1), 16, 0xFFFFFFFFu, false, 1},
        {"not layer 7", Vector3f(1, 0, 4), Vector3f(2, 1, 1), 16, ~(1u << 7), true, 1},
        {"nothing there", Vector3f(0, 50, 0), Vector3f(1, 1, 1), 16, 0xFFFFFFFFu, true, 0},
        {"NaN centre", Vector3f(kNaN, 0, 0), Vector3f(5, 1, 1), 16, 0xFFFFFFFFu, true, 0},
    };
    for (const Case& c : cases)
    {
        // The buffer holds what the scene could give, never the asked capacity.
        std::vector<PhysicsKit::KitOverlapHit> buffer(16);
        const uint32_t room = std::min<uint32_t>(c.capacity, uint32_t(buffer.size()));
        // The largest value is passed on unclamped although the buffer has 16 entries. This relies
        // on the function writing no more than it finds, and the scene holds seven boxes in all.
        // It must not reserve or clear memory by the capacity.
        const uint32_t capacity = c.capacity == UINT32_MAX ? c.capacity : room;
        EXPECT_EQ(GatherShapesInBox(c.centre, c.extents, capacity, buffer.data(), c.mask, c.dynamic, 0),
                  c.expected)
            << c.what;
        // Only the counted entries are looked at, as those beyond the returned number are not part
        // of the answer.
        for (uint32_t i = 0; i < c.expected; ++i)
        {
            ASSERT_NE(buffer[i].shape, nullptr) << c.what;
            // Shape and actor must belong together, so that a caller can go from a candidate to
            // its body without another lookup.
            EXPECT_EQ(buffer[i].actor, buffer[i].shape->getActor()) << c.what;
            EXPECT_EQ(buffer[i].faceIndex, PhysicsKit::kNoFaceIndex) << c.what;
        }
    }
}

// Works on bare buffers without a scene. The face index of each entry serves as a tag, which makes
// it visible afterwards which candidate ended up in which slot.
TEST(PhysicsQueryServiceMerge, HeightFieldsAreWrittenFromTheEndAndWinAFullBuffer)
{
    struct Case
    {
        uint32_t capacity, others, heightFields;
        std::vector<int> expected; // shape tags: others 0.., height fields 100..
    };
    // In the first row the others fill all four slots, then height fields 100, 101 and 102 go into
    // slots 3, 2 and 1, so only tag 0 survives. With room for ten the total is 5 and the same
    // writing starts at slot 4. With two slots for three height fields, 102 is dropped.
    const Case cases[] = {
        {4, 5, 3, {0, 102, 101, 100}},
        {10, 2, 3, {0, 1, 102, 101, 100}},
        {2, 0, 3, {101, 100}},
        {3, 3, 0, {0, 1, 2}},
        {0, 3, 3, {}},
    };
    for (const Case& c : cases)
    {
        // One entry is kept even for a capacity of 0, so the function gets a real buffer and must
        // respect the capacity it is told.
        std::vector<PhysicsKit::KitOverlapHit> buffer(std::max<uint32_t>(c.capacity, 1));
        std::vector<PhysicsKit::KitOverlapHit> heightFields(c.heightFields);
        for (uint32_t i = 0; i < c.others && i < c.capacity; ++i)
            buffer[i].faceIndex = i;
        for (uint32_t i = 0; i < c.heightFields; ++i)
            heightFields[i].faceIndex = 100 + i;
        // The number of others is clamped first, since it states how many entries are already in
        // the buffer and cannot exceed its capacity.
        const uint32_t total = MergeHeightFieldCandidates(
            buffer.data(), c.capacity, std::min(c.others, c.capacity), heightFields.data(), c.heightFields);
        // Fatal, because the loop below reads the expected tags up to the returned total.
        ASSERT_EQ(total, c.expected.size()) << c.capacity << " " << c.others << " " << c.heightFields;
        for (uint32_t i = 0; i < total; ++i)
            EXPECT_EQ(int(buffer[i].faceIndex), c.expected[i]) << "entry " << i;
    }
}

TEST_F(PhysicsQueryServiceTest, TheTriggerTestMarksPathsThatTouchTheGivenColliders)
{
    BoxCollider* zone = Box("Zone", Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    BoxCollider* elsewhere = Box("Elsewhere", Vector3f(10, 0, 0));
    // It encloses the zone and the particle's path, so only its being inactive can keep it from
    // being touched.
    BoxCollider* sleeping = Box("Inactive", Vector3f(0, 0, 0), Vector3f(4, 4, 4));
    GameObjectSetActive(sleeping->GetGameObject(), false);
    Component* zoneOnly[] = {zone};
    Component* both[] = {elsewhere, zone};
    Component* inactiveOnly[] = {sleeping};
    struct Case
    {
        const char* what;
        Vector3f previous, current;
        Component* const* colliders;
        size_t count;
        uint32_t expected; // 9: left untouched
    };
    // In the second row both ends lie outside the zone, which spans -1 to 1, so the whole path has
    // to be tested and not just the end points. In the row that stays apart, the particle reaches
    // in to x = 1.3 - 0.2 = 1.1 and remains clear of the face at x = 1.
    const Case cases[] = {
        {"inside", Vector3f(0, 0.1f, 0), Vector3f(0, 0, 0), zoneOnly, 1, 1},
        {"passes through in the step", Vector3f(-3, 0, 0), Vector3f(3, 0, 0), zoneOnly, 1, 1},
        {"the second of two", Vector3f(0, 0.1f, 0), Vector3f(0, 0, 0), both, 2, 1},
        // Beside the zone's edge (x, y = 1): the boxes meet, the sphere passes the corner by 0.012.
        {"by the corner: tested, not touching", Vector3f(1.15f, 1.15f, 0), Vector3f(1.15f, 1.15f, 0),
         zoneOnly, 1, 0},
        {"apart: the boxes do not even meet", Vector3f(1.3f, 0, 0), Vector3f(1.3f, 0.1f, 0), zoneOnly, 1, 9},
        {"far away: the block is left alone", Vector3f(0, 30, 0), Vector3f(0, 31, 0), zoneOnly, 1, 9},
        {"an inactive collider is not kept", Vector3f(0, 0.1f, 0), Vector3f(0, 0, 0), inactiveOnly, 1, 9},
        {"no colliders", Vector3f(0, 0.1f, 0), Vector3f(0, 0, 0), zoneOnly, 0, 9},
    };
    for (const Case& c : cases)
    {
        // The results start at 9, a value the test itself does not write. This separates a lane
        // that was tested and missed, marked 0, from a block that was passed over.
        ParticleTriggerRecord record = OneTestParticle(c.previous, c.current, 0.2f, 9);
        // A count of 0 comes with a valid pointer, so it is the count that must decide whether
        // there is anything to test.
        TestParticlesAgainstColliders(&record, 1, c.colliders, c.count);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(record.result[lane], c.expected) << c.what << " lane " << lane;
    }
}

TEST_F(PhysicsQueryServiceTest, TheServiceRaysAppendAndNameTheBodysGameObject)
{
    // The service is shared, so the test creates it only if there is none and at the end destroys
    // it only if it was created here.
    const bool created = PhysXRaycast::Get() == nullptr;
    if (created)
        PhysXRaycast::Create();
    IRaycast* service = GetIRaycast();
    ASSERT_NE(service, nullptr);
    Transform* parent = MakeObject("Parent", Vector3f(0, 0, 5));
    // The body sits on the parent and the collider on the child, so the object owning the collider
    // and the one owning the body can be told apart in the answers.
    AddBody(*parent)->SetUseGravity(false);
    Transform* child = MakeObject("Child", Vector3f(0, 0, 5));
    ASSERT_TRUE(TransformSetParent(*child, parent, TransformSetParentMode::kWorldPositionStays));
    BoxCollider* held = AddCollider<BoxCollider>(*child);
    BoxCollider* loose = Box("Loose", Vector3f(0, 0, 9));

    RaycastHit hit;
    // The direction has length 2 on purpose. The box's near face is at z = 5 - 0.5 = 4.5, and an
    // unnormalised direction would measure that as 2.25.
    ASSERT_TRUE(service->Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 2)), 100.0f, 0xFFFFFFFFu, 0, hit));
    EXPECT_EQ(hit.collider, held->GetInstanceID());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f) << "a direction of any length is made unit";
    EXPECT_EQ(service->GetHitGameObject(hit), &parent->GetGameObject()) << "the body's game object";
    // A zero direction cannot be made unit length, so the ray is refused instead of being cast
    // with a NaN direction.
    EXPECT_FALSE(service->Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 100.0f, 0xFFFFFFFFu, 0, hit));

    RaycastHit earlier;
    // A made-up ID that marks the entry already in the array, so that clearing or overwriting it
    // would be noticed.
    earlier.collider = 12345;
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    hits.push_back(earlier);
    service->RaycastAll(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 100.0f, 0xFFFFFFFFu, 0, hits);
    ASSERT_EQ(hits.size(), 3u) << "appended after the earlier hit";
    EXPECT_EQ(hits[0].collider, 12345);
    // The two new hits are sorted by ID before comparing, so the test does not demand that they
    // arrive by distance.
    std::vector<int32_t> found{hits[1].collider, hits[2].collider};
    std::sort(found.begin(), found.end());
    std::vector<int32_t> expected{held->GetInstanceID(), loose->GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    RaycastHit looseHit;
    // The collider's ID is the only field filled in, so the lookup has to start from it. Without a
    // body above the collider, the answer is the collider's own game object.
    looseHit.collider = loose->GetInstanceID();
    EXPECT_EQ(service->GetHitGameObject(looseHit), &loose->GetGameObject());
    looseHit.collider = 0;
    EXPECT_EQ(service->GetHitGameObject(looseHit), nullptr);
    if (created)
        PhysXRaycast::Destroy();
}

TEST_F(PhysicsQueryServiceTest, AnEmitterBelowAMovingBodyTakesItsVelocity)
{
    Transform* carrier = MakeObject("Carrier", Vector3f(1, 2, 3));
    AddCollider<BoxCollider>(*carrier);
    Rigidbody* body = AddBody(*carrier);
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(4, -1, 2));
    // Placed three units above its parent, so that the position of the body and that of the
    // emitter cannot be confused in the result.
    Transform* emitter = MakeObject("Emitter", Vector3f(1, 5, 3));
    ASSERT_TRUE(TransformSetParent(*emitter, carrier, TransformSetParentMode::kWorldPositionStays));
    Transform* loose = MakeObject("Loose", Vector3f(0, 0, 0));
    // A module made directly on the stack: the call under test needs the scene but no installed
    // interface.
    PhysicsModule physics;
    Vector3f velocity(9, 9, 9), position(9, 9, 9);
    ASSERT_TRUE(physics.GetParticleEmitterRigidbody(emitter->GetGameObject(), velocity, position));
    EXPECT_TRUE(Near(velocity, Vector3f(4, -1, 2), 1e-5f));
    EXPECT_TRUE(Near(position, Vector3f(1, 2, 3), 1e-5f)) << "the body's position, not the emitter's";
    // Neither this object nor a parent of it has a body, so the search upwards ends without a
    // result.
    EXPECT_FALSE(physics.GetParticleEmitterRigidbody(loose->GetGameObject(), velocity, position));
}

namespace
{
// What one job asks and what it gets back.
struct ParticleJob3D
{
    const std::vector<ParticleQueryBlock>* blocks = nullptr;
    const std::vector<ParticleTriggerRecord>* segments = nullptr;
    Component* const* colliders = nullptr;
    size_t colliderCount = 0;
    int32_t particleCount = 0;
    dynamic_array<ParticleWorldHit>* hits = nullptr;
    dynamic_array<ColliderForceRecord>* forces = nullptr;
    std::vector<ParticleTriggerRecord>* marked = nullptr;
};

// Matches the job system's callback: the user data is the whole array and the index picks this
// job's entry. The main thread calls the same function for the reference answers, so both go
// through identical steps.
void AskParticleQueries3D(void* userData, unsigned index)
{
    ParticleJob3D& job = static_cast<ParticleJob3D*>(userData)[index];
    const float step[4] = {0.02f, 0, 0, 0};
    ParticleWorldCollisionSettings settings;
    // Must be above zero, because no force is recorded otherwise and the force comparison would
    // have nothing to compare.
    settings.colliderForce = 1.0f;
    CollideParticles(step, job.blocks->data(), job.blocks->size(), job.particleCount, settings, *job.hits,
                     *job.forces);
    *job.marked = *job.segments;
    // The trigger test writes its results into the records it is given, so it works on the job's
    // own copy made on the line above and the shared segments keep their starting marks.
    TestParticlesAgainstColliders(job.marked->data(), job.marked->size(), job.colliders, job.colliderCount);
}
} // namespace

// The particle jobs' use: while nothing steps, jobs colliding particles and testing trigger paths at
// once get the main thread's answers (and share no state: run under the thread sanitizer too).
TEST_F(PhysicsQueryServiceTest, JobsAskingAtOnceGetTheMainThreadsAnswers)
{
    BoxCollider* floor = Floor();
    Transform* crateObject = MakeObject("Crate", Vector3f(3, 1, 0));
    BoxCollider* crate = AddCollider<BoxCollider>(*crateObject);
    crate->SetSize(Vector3f(2, 2, 2)); // top at y = 2
    AddBody(*crateObject)->SetUseGravity(false);
    BoxCollider* ledge = Box("Ledge", Vector3f(-4, 1, 0), Vector3f(2, 0.5f, 2)); // top at y = 1.25
    BoxCollider* zone = Box("Zone", Vector3f(0, 1, 0));
    zone->SetIsTriggerSlot(true);

    // Particles falling from y = 3 to y = 0.05 across x = -7.5 .. 7.5, a few of them NaN.
    std::vector<ParticleQueryBlock> blocks;
    std::vector<ParticleTriggerRecord> segments;
    const int32_t particleCount = 64;
    // Sixteen blocks of four lanes are filled, with the collision block and the trigger record
    // describing the same particle in each lane. Neighbouring particles are 15 / 63, about 0.24,
    // apart, so every collider gets several of them.
    for (int32_t first = 0; first < particleCount; first += 4)
    {
        ParticleQueryBlock block;
        ParticleTriggerRecord segment;
        for (int lane = 0; lane < 4; ++lane)
        {
            const int32_t i = first + lane;
            const float x = -7.5f + 15.0f * float(i) / float(particleCount - 1);
            // Five particles are affected: 5, 18, 31, 44 and 57. Each shares its block with
            // ordinary lanes, so a bad lane must not spoil its neighbours.
            const float y = i % 13 == 5 ? kNaN : 3.0f;
            block.particle[lane] = uint32_t(i);
            block.startX[lane] = segment.previousX[lane] = x;
            block.startY[lane] = segment.previousY[lane] = y;
            block.startZ[lane] = segment.previousZ[lane] = 0.0f;
            block.endX[lane] = segment.currentX[lane] = x + 0.05f;
            // The path ends below the contact height of the floor, which is the radius 0.1, so a
            // particle that meets nothing else still hits the floor.
            block.endY[lane] = segment.currentY[lane] = 0.05f;
            block.endZ[lane] = segment.currentZ[lane] = 0.0f;
            block.radius[lane] = segment.radius[lane] = 0.1f;
            segment.index[lane] = uint32_t(i);
            segment.result[lane] = 9;
        }
        blocks.push_back(block);
        segments.push_back(segment);
    }
    Component* colliders[] = {crate, ledge, zone};

    dynamic_array<ParticleWorldHit> expectedHits(kMemDynamicArray);
    dynamic_array<ColliderForceRecord> expectedForces(kMemDynamicArray);
    std::vector<ParticleTriggerRecord> expectedMarks;
    ParticleJob3D reference{&blocks,       &segments,     colliders,       std::size(colliders),
                            particleCount, &expectedHits, &expectedForces, &expectedMarks};
    // Run before the job system is created, so the reference comes from the main thread alone.
    AskParticleQueries3D(&reference, 0);
    // The scene is worth something only when both answers occur, on every kind of collider.
    size_t onFloor = 0, onCrate = 0, onLedge = 0, marked = 0;
    for (const ParticleWorldHit& hit : expectedHits)
    {
        onFloor += hit.colliderInstanceID == floor->GetInstanceID() ? 1 : 0;
        onCrate += hit.colliderInstanceID == crate->GetInstanceID() ? 1 : 0;
        onLedge += hit.colliderInstanceID == ledge->GetInstanceID() ? 1 : 0;
    }
    for (const ParticleTriggerRecord& segment : expectedMarks)
        for (int lane = 0; lane < 4; ++lane)
            marked += segment.result[lane] == 1 ? 1 : 0;
    // These checks guard the comparison itself. If the scene produced no hits, forces or marks,
    // every job would agree with the reference without having shown anything.
    ASSERT_GT(onFloor, 0u);
    ASSERT_GT(onCrate, 0u);
    ASSERT_GT(onLedge, 0u);
    ASSERT_LT(expectedHits.size(), size_t(particleCount)) << "the NaN lanes hit nothing";
    ASSERT_GT(expectedForces.size(), 0u) << "the crate's body is pushed";
    ASSERT_GT(marked, 0u);
    ASSERT_LT(marked, size_t(particleCount));

    // Eight jobs are spread over two workers, so a worker runs several of them and leftovers from
    // one job could reach the next.
    JobSystemCreateWithWorkers(2);
    constexpr unsigned kJobs = 8;
    // The jobs' answers grow on the workers, so they take a label that outlives the workers' own.
    std::vector<dynamic_array<ParticleWorldHit>> hits(kJobs,
                                                      dynamic_array<ParticleWorldHit>(kMemDynamicArray));
    std::vector<dynamic_array<ColliderForceRecord>> forces(
        kJobs, dynamic_array<ColliderForceRecord>(kMemDynamicArray));
    std::vector<std::vector<ParticleTriggerRecord>> marks(kJobs);
    ParticleJob3D jobs[kJobs];
    // Every entry points to the same inputs but to its own element of each output vector. The
    // vectors were given their full size above, so these pointers stay valid while the jobs run.
    for (unsigned j = 0; j < kJobs; ++j)
        jobs[j] = {&blocks,       &segments, colliders,  std::size(colliders),
                   particleCount, &hits[j],  &forces[j], &marks[j]};
    JobFence fence;
    ScheduleJobForEach(fence, &AskParticleQueries3D, jobs, kJobs, nullptr);
    // The wait must come before the answers are read and before the workers are shut down, as the
    // jobs use arrays that live on this stack.
    SyncFence(fence);
    JobSystemDestroy();
    for (unsigned j = 0; j < kJobs; ++j)
    {
        SCOPED_TRACE(testing::Message() << "job " << j);
        // The sizes are settled first, because the byte comparison below reads as many hits as the
        // reference holds from both arrays.
        ASSERT_EQ(hits[j].size(), expectedHits.size());
        // Compared byte for byte, so the hits must be identical and in the same order. A
        // difference in rounding between threads would count as a failure.
        EXPECT_EQ(
            std::memcmp(hits[j].data(), expectedHits.data(), expectedHits.size() * sizeof(ParticleWorldHit)),
            0);
        ASSERT_EQ(forces[j].size(), expectedForces.size());
        for (size_t f = 0; f < forces[j].size(); ++f)
        {
            // The forces are compared by field and without tolerance, entry by entry, so their
            // order must match the reference as well.
            EXPECT_EQ(forces[j][f].bodyInstanceID, expectedForces[f].bodyInstanceID);
            EXPECT_EQ(forces[j][f].force, expectedForces[f].force);
            EXPECT_EQ(forces[j][f].position, expectedForces[f].position);
        }
        // The number of blocks comes from the copied segments. What the jobs contribute is the
        // result in each lane, so that is the field compared.
        ASSERT_EQ(marks[j].size(), expectedMarks.size());
        for (size_t b = 0; b < marks[j].size(); ++b)
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ(marks[j][b].result[lane], expectedMarks[b].result[lane]) << "block " << b;
    }
}
