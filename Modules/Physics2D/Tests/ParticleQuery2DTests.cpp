// The particle system's 2D queries over real colliders: circles swept onto ground and crates (the
// rules that keep proxies out, tiny radii, bad lanes, budgets), the forces their hits queue and
// push, the segment test of the trigger module, the emitter's velocity from its 2D body, and both
// queries asked from several jobs at once while nothing steps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Modules/Physics2D/ParticleQuery2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
// The tests build small scenes of boxes and bodies, hand particles to the manager in four-lane
// blocks and check what comes back. FindParticleCollisions fills one list of hits and one of
// forces; the forces return through ApplyParticleForces and show up as velocity after the next
// Simulate. TestParticleSegments works differently: it writes its marks into the records it is
// given. The last test asks both queries once on the main thread, then from eight jobs with no
// step in between, and compares the answers.
constexpr int32_t kDynamic = int32_t(RigidbodyType2D::kDynamic);
constexpr int32_t kKinematic = int32_t(RigidbodyType2D::kKinematic);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Copies the same path into all four lanes so that no lane holds unset data, but only lane 0 names
// particle 0; the others carry emptyIndex. A lane takes part only while its index is below the
// particle count, so with the default of 1 and a count of 1 lanes 1 to 3 stay idle. A caller that
// passes another count has to pass it as emptyIndex too.
ParticleQueryBlock OneParticle(const Vector3f& start, const Vector3f& end, float radius,
                               uint32_t emptyIndex = 1)
{
    ParticleQueryBlock block;
    for (int lane = 0; lane < 4; ++lane)
    {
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

// Puts the same segment in all four lanes, so a test can demand the same result from each of them.
// The result starts at 9, which is neither a mark nor a zero, so a lane the query left alone can
// be told from one it wrote.
ParticleTriggerRecord OneSegment(const Vector2f& from, const Vector2f& to)
{
    ParticleTriggerRecord record;
    for (int lane = 0; lane < 4; ++lane)
    {
        record.index[lane] = uint32_t(lane);
        record.previousX[lane] = from.x;
        record.previousY[lane] = from.y;
        record.previousZ[lane] = 0.0f;
        record.currentX[lane] = to.x;
        record.currentY[lane] = to.y;
        record.currentZ[lane] = 0.0f;
        record.radius[lane] = 0.1f;
        record.result[lane] = 9;
    }
    return record;
}
} // namespace

class ParticleQuery2DTest : public Physics2DTest
{
protected:
    // Adds no Rigidbody2D, so the box is static and a hit on it reports the collider's own
    // instance ID as its body.
    BoxCollider2D* Box(const char* name, const Vector3f& position, const Vector2f& size)
    {
        return AddBox(*MakeObject(name, position), size);
    }

    // Both outputs of one query. The lists are allocated under the temporary label, so an Answer
    // stays within the scope that asked for it; the lists that worker jobs fill further down use
    // kMemDynamicArray instead.
    struct Answer
    {
        dynamic_array<ParticleWorldHit> hits{kMemTempAlloc};
        dynamic_array<ColliderForceRecord> forces{kMemTempAlloc};
    };
    // Runs the query over exactly one block. The count is the number of particles that the lane
    // indices are compared with, not a number of blocks. The step length matters where force grows
    // with speed: a path of 1 unit in 0.02 seconds is 50 units per second.
    Answer Collide(const ParticleQueryBlock& block, const ParticleWorldCollisionSettings& settings,
                   int32_t count = 1, float deltaTime = 0.02f)
    {
        Answer answer;
        Manager().FindParticleCollisions(deltaTime, &block, 1, count, settings, answer.hits, answer.forces);
        return answer;
    }
};

TEST_F(ParticleQuery2DTest, CirclesLandOnTheGroundFromAboveAndAreKeptOutByTheRules)
{
    // The path ends at y = -0.2, below the top of the ground added next, so the same particle that
    // finds nothing here does hit once the box exists.
    const ParticleQueryBlock falling = OneParticle(Vector3f(0, 0.5f, 3), Vector3f(0, -0.2f, 7), 0.1f);
    EXPECT_TRUE(Collide(falling, ParticleWorldCollisionSettings()).hits.empty()) << "an empty world";

    BoxCollider2D* ground = Box("Ground", Vector3f(0, -1, 0), Vector2f(20, 2)); // top at y = 0
    BoxCollider2D* sensor = Box("Sensor", Vector3f(10, 3, 0), Vector2f(2, 2));
    // The sensor's top is at y = 4 and its case below moves from y = 5 to 3.5, so the path does
    // reach the box; the trigger flag alone keeps the hit away.
    sensor->SetIsTrigger(true);
    BoxCollider2D* layered = Box("Layered", Vector3f(-10, 3, 0), Vector2f(2, 2));
    // Layer 9 is bit 1u << 9 of the collision mask. The box stands well above the ground, so when
    // the mask leaves its layer out the particle has nothing else to hit.
    GameObjectSetLayer(layered->GetGameObject(), 9);
    struct Case
    {
        const char* what;
        Vector2f start, end;
        float radius;
        // Goes to maxCollisionShapes. Zero and a negative value both mean no hits at all, while
        // INT32_MAX has to act as an ordinary, generous budget.
        int32_t budget;
        uint32_t mask;
        // Used twice: as the particle count and as the index in the spare lanes. With 0, lane 0's
        // index of 0 is already not below the count, so no lane is tested.
        int32_t count;
        int32_t collider; // 0: no hit
    };
    const int32_t groundID = ground->GetInstanceID();
    const int32_t layeredID = layered->GetInstanceID();
    // A circle of radius 0.1 touches the ground when its centre reaches y = 0.1. Falling from 0.5
    // to -0.2 it gets there after 0.4 of its 0.7 units; the path from 1.5 to 0.5 ends with the
    // centre 0.4 short of that height.
    const Case cases[] = {
        {"falls onto the ground", Vector2f(0, 0.5f), Vector2f(0, -0.2f), 0.1f, 16, ~0u, 1, groundID},
        {"falls at a slant", Vector2f(-0.5f, 0.5f), Vector2f(0.5f, -0.2f), 0.1f, 16, ~0u, 1, groundID},
        {"stops above", Vector2f(0, 1.5f), Vector2f(0, 0.5f), 0.1f, 16, ~0u, 1, 0},
        {"radius 0.0001 never collides", Vector2f(0, 0.5f), Vector2f(0, -0.2f), 1e-4f, 16, ~0u, 1, 0},
        {"budget 0", Vector2f(0, 0.5f), Vector2f(0, -0.2f), 0.1f, 0, ~0u, 1, 0},
        {"a negative budget", Vector2f(0, 0.5f), Vector2f(0, -0.2f), 0.1f, -5, ~0u, 1, 0},
        {"a huge stored budget", Vector2f(0, 0.5f), Vector2f(0, -0.2f), 0.1f, INT32_MAX, ~0u, 1, groundID},
        {"the lane is past the count", Vector2f(0, 0.5f), Vector2f(0, -0.2f), 0.1f, 16, ~0u, 0, 0},
        {"a NaN lane", Vector2f(kNaN, 0.5f), Vector2f(0, -0.2f), 0.1f, 16, ~0u, 1, 0},
        {"a sensor is never hit", Vector2f(10, 5), Vector2f(10, 3.5f), 0.1f, 16, ~0u, 1, 0},
        {"layer 9 in the mask", Vector2f(-10, 5), Vector2f(-10, 3.5f), 0.1f, 16, 1u << 9, 1, layeredID},
        {"layer 9 outside the mask", Vector2f(-10, 5), Vector2f(-10, 3.5f), 0.1f, 16, ~(1u << 9), 1, 0},
    };
    for (const Case& c : cases)
    {
        // Fresh settings for each case, so that a budget or mask from the case before cannot carry
        // over; the other settings keep their defaults.
        ParticleWorldCollisionSettings settings;
        settings.maxCollisionShapes = c.budget;
        settings.collidesWith = c.mask;
        // The depth runs from 3 to 7 along the path, so an answer that took the end's depth, or
        // blended the two, would fail the checks for 3 below.
        const Answer answer = Collide(OneParticle(Vector3f(c.start.x, c.start.y, 3),
                                                  Vector3f(c.end.x, c.end.y, 7), c.radius, uint32_t(c.count)),
                                      settings, c.count);
        if (c.collider == 0)
        {
            EXPECT_TRUE(answer.hits.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(answer.hits.size(), 1u) << c.what;
        const ParticleWorldHit& hit = answer.hits[0];
        EXPECT_EQ(hit.colliderInstanceID, c.collider) << c.what;
        EXPECT_EQ(hit.bodyInstanceID, c.collider) << c.what << ": no body, the collider's own ID";
        // The hit's position is the start of the path, not the contact, so it is compared exactly.
        // The contact is in intersection, comes out of the solver and needs a tolerance.
        EXPECT_EQ(hit.position.x, c.start.x) << c.what;
        EXPECT_EQ(hit.position.z, 3.0f) << c.what << ": the start's depth";
        // Both colliders that can be hit are struck on their top face, so the expected normal is
        // (0, 1, 0) in every hit case, the slanted fall included.
        EXPECT_NEAR(hit.normal.x, 0.0f, 1e-4f) << c.what;
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f) << c.what;
        EXPECT_EQ(hit.normal.z, 0.0f) << c.what;
        // On the top face (y = 0 for the ground, 4 for the layered box): the circle's centre a
        // radius above it, within the solver's skin (the impact stops inside it, the correction
        // pushes most of the way back).
        const float top = c.collider == groundID ? 0.0f : 4.0f;
        EXPECT_GE(hit.intersection.y, top + c.radius - 0.01f) << c.what;
        EXPECT_LE(hit.intersection.y, top + c.radius + 0.03f) << c.what;
        EXPECT_EQ(hit.intersection.z, 3.0f) << c.what;
        // For the slanted case d is (1, -0.7) and its length about 1.221, which gives a direction
        // of about (0.819, -0.573). The 4 units of depth must not enter the length, or both
        // components would come out smaller.
        const Vector2f d = c.end - c.start;
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        EXPECT_NEAR(hit.direction.x, d.x / length, 1e-6f) << c.what;
        EXPECT_NEAR(hit.direction.y, d.y / length, 1e-6f) << c.what;
        EXPECT_EQ(hit.direction.z, 0.0f) << c.what << ": only the plane's motion";
        // Along the path, at the contact.
        const float along = (hit.intersection.x - c.start.x) * d.y - (hit.intersection.y - c.start.y) * d.x;
        // The cross product divided by the path's length is the distance of the contact from the
        // line of travel, so the bound means 0.03 units however long the path is.
        EXPECT_NEAR(along / length, 0.0f, 0.03f) << c.what;
    }
}

// One crate serves all the cases: only its body type changes between them, and as nothing steps in
// the loop it stays at the origin for each query. The second half hands handmade records to
// ApplyParticleForces and steps the world to see the push.
TEST_F(ParticleQuery2DTest, HitsOnDynamicCratesQueueForcesAndThoseForcesPushThem)
{
    Transform* crateObject = MakeObject("Crate", Vector3f(0, 0, 0));
    BoxCollider2D* crate = AddBox(*crateObject, Vector2f(2, 2)); // top at y = 1
    // The box existed before this body and moves onto it. From here on a hit has to name the box
    // as the collider and this rigidbody as the body.
    Rigidbody2D* body = Add<Rigidbody2D>(*crateObject);
    // Without gravity, the downward velocity measured after the step can come only from the
    // particle push.
    body->SetGravityScale(0.0f);
    body->SetBodyType(kDynamic);
    const float r = 0.2f;
    // Down at 1 / 0.02 = 50 units per second onto the top.
    const ParticleQueryBlock block = OneParticle(Vector3f(0, 2, 0), Vector3f(0, 1, 0), r);
    struct Case
    {
        const char* what;
        int32_t bodyType;
        // Goes to collidesWithDynamic. When false, the collider of a dynamic body is passed over
        // entirely, while that of a kinematic body is still hit.
        bool dynamicColliders;
        float colliderForce;
        // The three force multipliers. Each is switched on in a case of its own, so a wrong factor
        // can be traced to its switch.
        bool angle, speed, size;
        bool hit;
        float magnitude; // 0: no force
    };
    // The size multiplier is the area of the particle's circle: pi * 0.2 * 0.2 is about 0.1257, so
    // a collider force of 2 becomes about 0.251.
    const float area = 3.14159265f * r * r;
    // By speed the force is 2 * 50 = 100. By angle it stays 2, because the particle moves straight
    // against the surface normal and the factor is then 1.
    const Case cases[] = {
        {"plain", kDynamic, true, 2.0f, false, false, false, true, 2.0f},
        {"by angle (head on)", kDynamic, true, 2.0f, true, false, false, true, 2.0f},
        {"by speed", kDynamic, true, 2.0f, false, true, false, true, 100.0f},
        {"by size", kDynamic, true, 2.0f, false, false, true, true, 2.0f * area},
        {"no collider force", kDynamic, true, 0.0f, false, false, false, true, 0.0f},
        {"dynamic colliders left out", kDynamic, false, 2.0f, false, false, false, false, 0.0f},
        {"a kinematic body takes no force", kKinematic, true, 2.0f, false, false, false, true, 0.0f},
        {"kinematic bodies are not dynamic", kKinematic, false, 2.0f, false, false, false, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        body->SetBodyType(c.bodyType);
        ParticleWorldCollisionSettings settings;
        settings.collidesWithDynamic = c.dynamicColliders;
        settings.colliderForce = c.colliderForce;
        settings.multiplyColliderForceByCollisionAngle = c.angle;
        settings.multiplyColliderForceByParticleSpeed = c.speed;
        settings.multiplyColliderForceByParticleSize = c.size;
        const Answer answer = Collide(block, settings);
        ASSERT_EQ(answer.hits.size(), c.hit ? 1u : 0u) << c.what;
        if (!c.hit)
            continue;
        EXPECT_EQ(answer.hits[0].colliderInstanceID, crate->GetInstanceID()) << c.what;
        EXPECT_EQ(answer.hits[0].bodyInstanceID, body->GetInstanceID()) << c.what;
        // A hit without a force adds no record at all, rather than a record of zero. That holds
        // both for a collider force of 0 and for a kinematic body.
        if (c.magnitude == 0.0f)
        {
            EXPECT_TRUE(answer.forces.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(answer.forces.size(), 1u) << c.what;
        const ColliderForceRecord& force = answer.forces[0];
        EXPECT_NEAR(force.force.x, 0.0f, 1e-4f) << c.what;
        // The push follows the particle's motion, here straight down. The tolerance scales with
        // the force: 0.002 for a force of 2 and 0.1 for one of 100.
        EXPECT_NEAR(force.force.y, -c.magnitude, c.magnitude * 1e-3f) << c.what;
        EXPECT_EQ(force.force.z, 0.0f) << c.what;
        // At the contact on the surface: the particle's centre less a radius along the normal.
        EXPECT_NEAR(force.position.y, answer.hits[0].intersection.y - r, 1e-5f) << c.what;
        EXPECT_EQ(force.bodyInstanceID, body->GetInstanceID()) << c.what;
    }

    // Applied on the main thread: a push off the centre moves and turns the crate; records of
    // bodies that are gone, or that are not bodies, are skipped.
    body->SetBodyType(kDynamic);
    dynamic_array<ColliderForceRecord> forces(kMemTempAlloc);
    ColliderForceRecord push;
    push.force = Vector3f(0, -400, 5);
    // Half a unit right of the crate's centre on its top face. The torque is 0.5 * -400 = -200,
    // and a negative turn is clockwise, which is what the check on the angular velocity expects.
    push.position = Vector3f(0.5f, 1, 0);
    push.bodyInstanceID = body->GetInstanceID();
    forces.push_back(push);
    ColliderForceRecord stray = push;
    stray.bodyInstanceID = crate->GetInstanceID();
    forces.push_back(stray);
    stray.bodyInstanceID = 0;
    forces.push_back(stray);
    Manager().ApplyParticleForces(forces);
    // The velocity is read only after a step, because it is the step that turns the force gathered
    // on the body into velocity.
    ASSERT_TRUE(Manager().Simulate(0.02f));
    EXPECT_LT(body->GetVelocity().y, -0.5f);
    EXPECT_LT(body->GetAngularVelocity(), 0.0f) << "pushed down right of the centre: clockwise";

    body->SetBodyType(kKinematic);
    // Clears the velocity left from the push above, so that any value other than zero after the
    // next step would have to come from the forces.
    body->SetVelocity(Vector2f(0, 0));
    Manager().ApplyParticleForces(forces);
    ASSERT_TRUE(Manager().Simulate(0.02f));
    EXPECT_EQ(body->GetVelocity().y, 0.0f) << "a kinematic body takes no particle force";
}

// The query marks a lane with 1 when its segment starts inside a listed collider or crosses it. It
// writes nothing on a miss, so those lanes must still hold their starting 9.
TEST_F(ParticleQuery2DTest, SegmentsThatStartInOrCrossAColliderAreMarked)
{
    BoxCollider2D* zone = Box("Zone", Vector3f(0, 0, 0), Vector2f(2, 2));
    BoxCollider2D* trigger = Box("Trigger", Vector3f(10, 0, 0), Vector2f(2, 2));
    // This collider is named in the query's own list and still has to be passed over, so being
    // listed does not override the trigger flag.
    trigger->SetIsTrigger(true);
    Component* zoneOnly[] = {zone};
    Component* triggerOnly[] = {trigger};
    // The trigger stands first, so the query has to go on to the next collider after passing one
    // over in order to reach the zone.
    Component* both[] = {trigger, zone};
    struct Case
    {
        const char* what;
        Vector2f from, to;
        Component* const* colliders;
        size_t count;
        uint32_t expected; // 9: untouched
    };
    // The zone spans -1 to 1 on both axes. A segment from x = -3 to 3 at y = 0 enters it at x =
    // -1; at y = 2 it passes one unit above, and one that ends at x = -1.5 stops half a unit
    // short.
    const Case cases[] = {
        {"starts inside", Vector2f(0.2f, 0.2f), Vector2f(0.3f, 0.3f), zoneOnly, 1, 1},
        {"crosses in the step", Vector2f(-3, 0), Vector2f(3, 0), zoneOnly, 1, 1},
        {"ends inside", Vector2f(-3, 0), Vector2f(0, 0), zoneOnly, 1, 1},
        {"passes beside", Vector2f(-3, 2), Vector2f(3, 2), zoneOnly, 1, 9},
        {"stops short", Vector2f(-3, 0), Vector2f(-1.5f, 0), zoneOnly, 1, 9},
        {"a trigger collider is passed over", Vector2f(10, 0), Vector2f(10.1f, 0), triggerOnly, 1, 9},
        {"the second of two", Vector2f(0, 0), Vector2f(0.1f, 0), both, 2, 1},
        {"a NaN segment", Vector2f(kNaN, 0), Vector2f(0, 0), zoneOnly, 1, 9},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, since the query writes its results into the record and old
        // marks would hide a miss.
        ParticleTriggerRecord record = OneSegment(c.from, c.to);
        Manager().TestParticleSegments(&record, 1, c.colliders, c.count);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(record.result[lane], c.expected) << c.what << " lane " << lane;
    }
}

// The emitter has no rigidbody of its own, so the search has to climb to the carrier. The position
// handed back is the carrier's (1, 2, 3), not the emitter's (1, 5, 3).
TEST_F(ParticleQuery2DTest, AnEmitterBelowAMovingBodyTakesItsVelocity)
{
    Transform* carrier = MakeObject("Carrier", Vector3f(1, 2, 3));
    Rigidbody2D* body = Add<Rigidbody2D>(*carrier);
    body->SetBodyType(kDynamic);
    body->SetVelocity(Vector2f(4, -1));
    Transform* emitter = MakeObject("Emitter", Vector3f(1, 5, 3), Vector3f(1, 1, 1), carrier);
    Transform* loose = MakeObject("Loose", Vector3f(0, 0, 0));
    // Starting from nines makes a call that returned true without writing its outputs fail the
    // checks below.
    Vector3f velocity(9, 9, 9), position(9, 9, 9);
    ASSERT_TRUE(Manager().GetParticleEmitterRigidbody2D(emitter->GetGameObject(), velocity, position));
    EXPECT_EQ(velocity.x, 4.0f);
    EXPECT_EQ(velocity.y, -1.0f);
    EXPECT_EQ(velocity.z, 0.0f);
    EXPECT_NEAR(position.x, 1.0f, 1e-6f);
    EXPECT_NEAR(position.y, 2.0f, 1e-6f);
    EXPECT_NEAR(position.z, 3.0f, 1e-6f);
    // Neither this object nor anything above it has a 2D body, so there is no velocity to take and
    // the call answers false.
    EXPECT_FALSE(Manager().GetParticleEmitterRigidbody2D(loose->GetGameObject(), velocity, position));
}

namespace
{
// What one job asks and what it gets back.
struct ParticleJob2D
{
    // The inputs are const and shared by all jobs. The three outputs further down have to belong
    // to one job alone, because they are written without any lock.
    const std::vector<ParticleQueryBlock>* blocks = nullptr;
    const std::vector<ParticleTriggerRecord>* segments = nullptr;
    Component* const* colliders = nullptr;
    size_t colliderCount = 0;
    // Counts particles, not blocks: 64 particles fill 16 blocks of four lanes.
    int32_t particleCount = 0;
    dynamic_array<ParticleWorldHit>* hits = nullptr;
    dynamic_array<ColliderForceRecord>* forces = nullptr;
    // Receives a copy of the segments first, since the segment test writes its results in place.
    std::vector<ParticleTriggerRecord>* marked = nullptr;
};

// The body of one job iteration, also called directly for the reference answer. userData is the
// array of ParticleJob2D and index picks the entry, so each iteration touches only its own
// outputs.
void AskParticleQueries2D(void* userData, unsigned index)
{
    ParticleJob2D& job = static_cast<ParticleJob2D*>(userData)[index];
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    manager->FindParticleCollisions(0.02f, job.blocks->data(), job.blocks->size(), job.particleCount,
                                    ParticleWorldCollisionSettings(), *job.hits, *job.forces);
    *job.marked = *job.segments;
    // Works on the job's private copy made just above. On the shared segments the jobs would write
    // over one another's records.
    manager->TestParticleSegments(job.marked->data(), job.marked->size(), job.colliders, job.colliderCount);
}

// Compares bytes, so a difference in the last bit of a float counts as a different answer. Two
// empty lists are equal without a look at their data.
bool SameHits(const dynamic_array<ParticleWorldHit>& a, const dynamic_array<ParticleWorldHit>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}
} // namespace

// The particle jobs' use: while nothing steps, jobs colliding particles and testing trigger segments
// at once get the main thread's answers (and share no state: run under the thread sanitizer too).
TEST_F(ParticleQuery2DTest, JobsAskingAtOnceGetTheMainThreadsAnswers)
{
    BoxCollider2D* ground = Box("Ground", Vector3f(0, -0.5f, 0), Vector2f(20, 1)); // top at y = 0
    Transform* crateObject = MakeObject("Crate", Vector3f(3, 1, 0));
    BoxCollider2D* crate = AddBox(*crateObject, Vector2f(2, 2)); // top at y = 2
    Rigidbody2D* body = Add<Rigidbody2D>(*crateObject);
    body->SetGravityScale(0.0f);
    body->SetBodyType(kDynamic);
    BoxCollider2D* ledge = Box("Ledge", Vector3f(-4, 1, 0), Vector2f(2, 0.5f)); // top at y = 1.25
    // Stands in the way of the particles that fall near x = 0. It may cause neither a hit nor a
    // mark, though it is in the collider list given to the segment test.
    BoxCollider2D* trigger = Box("Trigger", Vector3f(0, 1, 0), Vector2f(1, 1));
    trigger->SetIsTrigger(true);

    // Particles falling from y = 3 to y = 0.05 across x = -7.5 .. 7.5, a few of them NaN.
    std::vector<ParticleQueryBlock> blocks;
    std::vector<ParticleTriggerRecord> segments;
    // A multiple of four, so the loop below fills each lane of its 16 blocks and leaves none
    // unset.
    const int32_t particleCount = 64;
    for (int32_t first = 0; first < particleCount; first += 4)
    {
        ParticleQueryBlock block;
        ParticleTriggerRecord segment;
        for (int lane = 0; lane < 4; ++lane)
        {
            const int32_t i = first + lane;
            // Spreads the particles evenly: i = 0 gives -7.5 and i = 63 gives 7.5, about 0.238
            // apart, so the crate and the ledge, both two units wide, each lie under several of
            // them.
            const float x = -7.5f + 15.0f * float(i) / float(particleCount - 1);
            // Picks i = 5, 18, 31, 44 and 57. These fall in five different blocks and between them
            // use all four lane positions, so a NaN is tried beside valid neighbours in each lane.
            const float y = i % 13 == 5 ? kNaN : 3.0f;
            block.particle[lane] = uint32_t(i);
            block.startX[lane] = x;
            block.startY[lane] = y;
            block.startZ[lane] = 0.0f;
            block.endX[lane] = x + 0.05f;
            // With a radius of 0.1 the circle would end 0.05 below the ground's top and so lands
            // on it, while the bare segment of the trigger test ends 0.05 above it.
            block.endY[lane] = 0.05f;
            block.endZ[lane] = 0.0f;
            block.radius[lane] = 0.1f;
            segment.index[lane] = uint32_t(i);
            segment.previousX[lane] = x;
            segment.previousY[lane] = y;
            segment.previousZ[lane] = 0.0f;
            segment.currentX[lane] = x + 0.05f;
            segment.currentY[lane] = 0.05f;
            segment.currentZ[lane] = 0.0f;
            segment.radius[lane] = 0.1f;
            segment.result[lane] = 9;
        }
        blocks.push_back(block);
        segments.push_back(segment);
    }
    Component* colliders[] = {ground, crate, ledge, trigger};

    ParticleJob2D reference;
    dynamic_array<ParticleWorldHit> expectedHits(kMemTempAlloc);
    dynamic_array<ColliderForceRecord> expectedForces(kMemTempAlloc);
    std::vector<ParticleTriggerRecord> expectedMarks;
    reference = {&blocks,       &segments,     colliders,       std::size(colliders),
                 particleCount, &expectedHits, &expectedForces, &expectedMarks};
    // Runs the job function directly on this thread before any worker exists, so the reference and
    // the jobs go through the same code and differ only in the thread.
    AskParticleQueries2D(&reference, 0);
    // The scene is worth something only when both answers occur, on both kinds of collider.
    size_t onCrate = 0, onLedge = 0, marked = 0;
    for (const ParticleWorldHit& hit : expectedHits)
    {
        onCrate += hit.colliderInstanceID == crate->GetInstanceID() ? 1 : 0;
        onLedge += hit.colliderInstanceID == ledge->GetInstanceID() ? 1 : 0;
    }
    for (const ParticleTriggerRecord& segment : expectedMarks)
        for (int lane = 0; lane < 4; ++lane)
            marked += segment.result[lane] == 1 ? 1 : 0;
    ASSERT_GT(onCrate, 0u);
    ASSERT_GT(onLedge, 0u);
    ASSERT_GT(expectedHits.size(), onCrate + onLedge) << "the rest land on the ground";
    ASSERT_LT(expectedHits.size(), size_t(particleCount)) << "the NaN lanes hit nothing";
    ASSERT_GT(marked, 0u);
    ASSERT_LT(marked, size_t(particleCount));

    JobSystemCreateWithWorkers(2);
    // More jobs than the two workers, so that calls overlap and a worker also runs several of them
    // one after another.
    constexpr unsigned kJobs = 8;
    // The jobs' answers grow on the workers, so they take a label that outlives the workers' own.
    std::vector<dynamic_array<ParticleWorldHit>> hits(kJobs,
                                                      dynamic_array<ParticleWorldHit>(kMemDynamicArray));
    std::vector<dynamic_array<ColliderForceRecord>> forces(
        kJobs, dynamic_array<ColliderForceRecord>(kMemDynamicArray));
    std::vector<std::vector<ParticleTriggerRecord>> marks(kJobs);
    // The workers hold pointers into this array and into the three result vectors. All of them
    // keep their size and place until SyncFence returns, so the pointers stay valid.
    ParticleJob2D jobs[kJobs];
    for (unsigned j = 0; j < kJobs; ++j)
        jobs[j] = {&blocks,       &segments, colliders,  std::size(colliders),
                   particleCount, &hits[j],  &forces[j], &marks[j]};
    JobFence fence;
    ScheduleJobForEach(fence, &AskParticleQueries2D, jobs, kJobs, nullptr);
    // Waits for all eight iterations. Reading the results or destroying the job system before this
    // would race with the workers.
    SyncFence(fence);
    JobSystemDestroy();
    for (unsigned j = 0; j < kJobs; ++j)
    {
        SCOPED_TRACE(testing::Message() << "job " << j);
        EXPECT_TRUE(SameHits(hits[j], expectedHits))
            << hits[j].size() << " hits, " << expectedHits.size() << " on the main thread";
        // An assertion rather than an expectation, because the loop below indexes both lists with
        // the same counter.
        ASSERT_EQ(forces[j].size(), expectedForces.size());
        for (size_t f = 0; f < forces[j].size(); ++f)
        {
            EXPECT_EQ(forces[j][f].bodyInstanceID, expectedForces[f].bodyInstanceID);
            EXPECT_EQ(forces[j][f].force, expectedForces[f].force);
        }
        ASSERT_EQ(marks[j].size(), expectedMarks.size());
        for (size_t b = 0; b < marks[j].size(); ++b)
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ(marks[j][b].result[lane], expectedMarks[b].result[lane]) << "block " << b;
    }
}
