#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleCollisionVoxelCache.h"
#include "Runtime/ParticleSystem/ParticleSubEmitters.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/ParticleSystem/modules/CollisionModule.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"

namespace
{
// Uses EXPECT rather than ASSERT, so one bad component still lets the other two be reported. The
// label tells which table row failed, as many tests loop over cases. A tolerance of 0 asks for
// exact equality.
void ExpectVector(const Vector3f& actual, const Vector3f& expected, const char* what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Storage keeps one array per axis, so a particle's vector has to be gathered from three arrays at
// the same index. The result is in the system's simulation space, which for a local system is not
// world space.
Vector3f PositionOf(const ParticleStorage& s, size_t i)
{
    return Vector3f(s.position[0][i], s.position[1][i], s.position[2][i]);
}

Vector3f VelocityOf(const ParticleStorage& s, size_t i)
{
    return Vector3f(s.velocity[0][i], s.velocity[1][i], s.velocity[2][i]);
}

// Fixture for the tests that need a live system. Particles are written straight into storage
// instead of being emitted, so position, velocity, size and age are exactly the numbers in the
// test.
class CollisionModuleTest : public ParticleSystemTestWorld
{
protected:
    void TearDown() override
    {
        // The fake physics is a local variable of the test body and is already destroyed when
        // TearDown runs, so the slot holds a dangling pointer until this line. It is cleared
        // before the base class tears down the rest. It also gives the next test an empty slot.
        SetIRaycast(nullptr);
        ParticleSystemTestWorld::TearDown();
    }

    // A system colliding with planes, without particles.
    ParticleSystem* MakeColliding(Transform** transform = nullptr)
    {
        ParticleSystem* system = MakeSystem(transform);
        // The collision type is left at its default here, which the plane tests rely on; world
        // tests set it themselves after this call.
        CollisionModule& collision = system->GetModules().collision;
        collision.enabled = true;
        return system;
    }

    // A plane transform at position, turned by rotation.
    Transform* MakePlane(const Vector3f& position, const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        // The plane passes through the position, and its normal is the transform's up axis, so the
        // default identity rotation gives a floor facing +y.
        Transform* transform = MakeTransform();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        return transform;
    }

    // Appends one particle whose p and v are in simulation space. The position is where the
    // particle stands after this step's movement, so a collision is looked for on the way that led
    // there. It returns void because ASSERT_TRUE needs that, and a failed assert leaves this
    // helper but not the calling test.
    static void AddParticle(ParticleSystem& system, const Vector3f& p, const Vector3f& v, float size = 1.0f,
                            float agePercent = 0.0f)
    {
        ParticleStorage& s = system.GetParticles();
        // The count is read before the resize, so it is the index of the new last particle.
        const size_t i = s.GetParticleCount();
        ASSERT_TRUE(ParticleStorageResize(s, i + 1));
        for (int axis = 0; axis < 3; ++axis)
        {
            s.position[axis][i] = p[axis];
            s.velocity[axis][i] = v[axis];
            // The animated part is zeroed so that the velocity under test is exactly v and nothing
            // is left from the resize.
            s.animatedVelocity[axis][i] = 0.0f;
        }
        s.rotation[2][i] = 0.0f;
        s.startSize[0][i] = size;
        s.color[i] = ColorRGBA32(255, 255, 255, 255);
        // Seeds start at 1 and differ from particle to particle.
        s.randomSeed[i] = uint32_t(i + 1);
        s.agePercent[i] = agePercent;
        // The inverse of a start lifetime of 2 seconds. Age is kept apart from it as a percentage,
        // so 60 means 60 percent of the life has passed.
        s.invStartLifetime[i] = 0.5f;
    }

    // Builds the job for one step. It holds pointers to the system's parameters and state, so the
    // system must outlive it, and its planes are a snapshot: a later change to the module or to a
    // plane transform needs a new job.
    static ParticleUpdateJob JobOf(ParticleSystem& system)
    {
        // Refreshed first, because the planes are brought into the system's simulation space below
        // and an emitter moved by the test would otherwise be seen at its old place.
        ParticleSystemRefreshTransforms(system);
        ParticleUpdateJob job;
        job.system = &system;
        job.parameters = &system.GetParameters();
        job.state = &system.GetState();
        job.BuildSubEmitterTable(system);
        CollisionModule& collision = system.GetModules().collision;
        CollisionModulePrepareStep(collision, job);
        CollisionModuleTransformPlanes(collision, job);
        return job;
    }

    // Runs search and response for the particles from index 0 on. The time step is passed as four
    // equal lanes.
    static void Step(ParticleSystem& system, ParticleUpdateJob& job, float dt = 0.02f)
    {
        const float dts[4] = {dt, dt, dt, dt};
        CollisionModuleUpdate(system.GetModules().collision, job, system.GetParticles(), 0, dts);
    }
};
} // namespace

// Looks at the raw plane records, before any response moves the particle. A record's contact is
// the particle's centre when it touches the plane, so it lies one radius above the surface: size 1
// gives radius 0.5 and a contact at y 0.5.
TEST_F(CollisionModuleTest, PlaneRecordsFollowDistanceAndDirection)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        Vector3f velocity;
        float size;
        bool hit;
        Vector3f contact;
    };
    // At height 0.4 the distance is below the radius 0.5 and counts; at 0.6 it does not. A
    // particle at -1 still falling is pulled up to the contact at 0.5, however deep it is. Moving
    // parallel gives no hit even at 0.2, since there is no way back along the velocity to the
    // surface. With size 0 the distance 0 itself still counts.
    const Case cases[] = {
        {"touching from above", {3, 0.4f, -2}, {0, -2, 0}, 1.0f, true, {3, 0.5f, -2}},
        {"above the radius", {3, 0.6f, -2}, {0, -2, 0}, 1.0f, false, {}},
        {"behind, moving away", {0, -1, 0}, {0, -1, 0}, 1.0f, true, {0, 0.5f, 0}},
        {"parallel", {0, 0.2f, 0}, {1, 0, 0}, 1.0f, false, {}},
        {"size 0 above", {0, 0.1f, 0}, {0, -1, 0}, 0.0f, false, {}},
        {"size 0 on it", {0, 0, 0}, {0, -1, 0}, 0.0f, true, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeColliding();
        Transform* plane = MakePlane(Vector3f(0, 0, 0));
        system->GetModules().collision.planes[0] = plane;
        AddParticle(*system, c.position, c.velocity, c.size);
        ParticleUpdateJob job = JobOf(*system);
        ParticleCollisionRecords records(kMemTempAlloc);
        const CollisionParameters parameters =
            CollisionModuleMakeParameters(system->GetModules().collision, job, system->GetParticles(), 0);
        // The search is called directly instead of through Step, so the records can be read as
        // they were found.
        CollisionModuleFindPlaneCollisions(records, job, system->GetParticles(), parameters, 0);
        ASSERT_EQ(records.size(), c.hit ? 1u : 0u) << c.name;
        if (!c.hit)
            continue;
        ExpectVector(records[0].contact, c.contact, c.name);
        ExpectVector(records[0].normal, Vector3f(0, 1, 0), c.name);
        // A plane has no separate body, so both IDs are that of its transform. Hits from the
        // physics can carry two different ones.
        EXPECT_EQ(records[0].colliderInstanceID, plane->GetInstanceID()) << c.name;
        EXPECT_EQ(records[0].otherInstanceID, plane->GetInstanceID()) << c.name;
    }
}

// Planes whose transforms were deleted are skipped and the rest close up without changing order.
// Deleting slots 1 and 3 leaves 0, 2, 4 and 5 at job indices 0 to 3.
TEST_F(CollisionModuleTest, PlanesComeFromLiveTransformsInReferenceOrder)
{
    ParticleSystem* system = MakeColliding();
    CollisionModule& collision = system->GetModules().collision;
    Transform* planes[kCollisionMaxPlanes];
    for (int i = 0; i < kCollisionMaxPlanes; ++i)
    {
        planes[i] = MakePlane(Vector3f(0, float(i), 0));
        collision.planes[i] = planes[i];
    }
    // Turned 90 degrees about z: up becomes -x.
    const float h = std::sqrt(0.5f);
    planes[5]->SetRotation(Quaternionf(0, 0, h, h));
    // Both IDs are read before anything is deleted, because the pointers in planes[1] and
    // planes[3] must not be followed afterwards.
    const int32_t deadIDs[2] = {planes[1]->GetInstanceID(), planes[3]->GetInstanceID()};
    for (int32_t id : deadIDs)
        DeleteObjectInternal(ObjectFromInstanceID(id));
    ParticleUpdateJob job = JobOf(*system);
    ASSERT_EQ(job.collisionPlanes.size(), 4u);
    const int expected[4] = {0, 2, 4, 5};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(job.collisionPlanes[k].instanceID, planes[expected[k]]->GetInstanceID()) << k;
    ExpectVector(job.collisionPlanes[2].normal, Vector3f(0, 1, 0), "plane 4");
    // Points on a plane satisfy dot(normal, p) + d = 0, so the plane at height 4 facing up has d =
    // -4.
    EXPECT_NEAR(job.collisionPlanes[2].d, -4.0f, 1e-5f);
    ExpectVector(job.collisionPlanes[3].normal, Vector3f(-1, 0, 0), "the turned plane");
    collision.type = kParticleCollisionWorld;
    // A new job is needed for the changed type to show. Although the plane slots are still filled,
    // a world collision job carries no planes.
    job = JobOf(*system);
    EXPECT_TRUE(job.collisionPlanes.empty());
}

// Checks the whole response against one incoming particle at y 0.4 with velocity (1, -2, 0). It is
// 0.1 past the contact height 0.5, which at speed 2 is 0.05 seconds of travel, so the contact is
// at (-0.05, 0.5, 0). The particle then spends those 0.05 seconds moving on from there with its
// new velocity.
TEST_F(CollisionModuleTest, TheResponseReflectsDampensAndBounces)
{
    struct Case
    {
        const char* name;
        float bounce;
        float dampen;
        Vector3f position;
        Vector3f velocity;
    };
    // Bounce 1 gives velocity (1, 2, 0) and 0.5 + 2 * 0.05 = 0.6. Bounce 2 gives a rise of 4 and
    // ends at 0.7. Bounce 0 keeps just the sliding part, so x returns to 0 at height 0.5. Dampen 1
    // removes all velocity, and the particle stays at the contact with x -0.05.
    const Case cases[] = {
        {"bounce 1", 1.0f, 0.0f, {0, 0.6f, 0}, {1, 2, 0}},
        {"bounce 0", 0.0f, 0.0f, {0, 0.5f, 0}, {1, 0, 0}},
        {"bounce 2", 2.0f, 0.0f, {0, 0.7f, 0}, {1, 4, 0}},
        {"dampen 1", 1.0f, 1.0f, {-0.05f, 0.5f, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeColliding();
        CollisionModule& collision = system->GetModules().collision;
        collision.planes[0] = MakePlane(Vector3f(0, 0, 0));
        MinMaxCurveInit(collision.m_Bounce, kCurveModeConstant, c.bounce);
        MinMaxCurveInit(collision.m_Dampen, kCurveModeConstant, c.dampen);
        AddParticle(*system, Vector3f(0, 0.4f, 0), Vector3f(1, -2, 0));
        ParticleUpdateJob job = JobOf(*system);
        Step(*system, job);
        const ParticleStorage& s = system->GetParticles();
        ExpectVector(PositionOf(s, 0), c.position, c.name);
        ExpectVector(VelocityOf(s, 0), c.velocity, c.name);
        // With no lifetime loss set, a collision must leave the age untouched.
        EXPECT_EQ(s.agePercent[0], 0.0f) << c.name;
    }
}

// A collision that kills the particle must still be recorded and must still fire the collision
// sub-emitter. The child bursts 5 particles, so its count shows whether the sub-emitter ran.
TEST_F(CollisionModuleTest, LifetimeLossAndKillSpeedsKillButTheEventStillCounts)
{
    struct Case
    {
        const char* name;
        float loss;
        float minKillSpeed;
        float maxKillSpeed;
        float age;
        Vector3f velocity;
        float expectedAge;
        size_t childParticles;
    };
    // Loss is a share of the whole lifetime added to the age: 60 + 25 = 85 lives on, while 60 + 50
    // passes 100 and ends at kParticleMaxAgePercent. The speed 2.5 is killed by a least speed of 3
    // or a most speed of 2. A particle already past 100 percent does not collide, so it gives
    // neither event nor burst.
    const Case cases[] = {
        {"loss 0.5 at 60 percent", 0.5f, 0.0f, 10000.0f, 60.0f, {0, -2, 0}, kParticleMaxAgePercent, 5},
        {"loss 0.25 at 60 percent", 0.25f, 0.0f, 10000.0f, 60.0f, {0, -2, 0}, 85.0f, 5},
        {"slower than the least speed",
         0.0f,
         3.0f,
         10000.0f,
         10.0f,
         {0, -2.5f, 0},
         kParticleMaxAgePercent,
         5},
        {"faster than the most speed", 0.0f, 0.0f, 2.0f, 10.0f, {0, -2.5f, 0}, kParticleMaxAgePercent, 5},
        {"already dead", 0.0f, 0.0f, 10000.0f, 100.5f, {0, -2, 0}, kParticleMaxAgePercent, 0},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* child = MakeSystem();
        EmissionModule& emission = child->GetModules().emission;
        emission.m_BurstCount = 1;
        MinMaxCurveInit(emission.m_Bursts[0].countCurve, kCurveModeConstant, 5.0f);
        ParticleSystem* system = MakeColliding();
        CollisionModule& collision = system->GetModules().collision;
        Transform* plane = MakePlane(Vector3f(0, 0, 0));
        collision.planes[0] = plane;
        // Events are recorded for systems that ask for collision messages; the sub-emitter is set
        // up separately below.
        collision.collisionMessages = true;
        MinMaxCurveInit(collision.m_EnergyLossOnCollision, kCurveModeConstant, c.loss);
        collision.minKillSpeed = c.minKillSpeed;
        collision.maxKillSpeed = c.maxKillSpeed;
        SubModule& sub = system->GetModules().sub;
        sub.enabled = true;
        SubEmitterData data;
        data.emitter = child;
        data.type = kSubEmitterCollision;
        // The sub-emitter has to be listed before JobOf, which builds the job's sub-emitter table
        // from the system.
        sub.subEmitters.push_back(data);
        AddParticle(*system, Vector3f(0, 0.4f, 0), c.velocity, 1.0f, c.age);
        ParticleUpdateJob job = JobOf(*system);
        Step(*system, job);
        const ParticleStorage& s = system->GetParticles();
        EXPECT_FLOAT_EQ(s.agePercent[0], c.expectedAge) << c.name;
        EXPECT_EQ(child->GetParticleCount(), c.childParticles) << c.name;
        ASSERT_EQ(s.collisionEvents.size(), c.childParticles == 0 ? 0u : 1u) << c.name;
        if (c.childParticles == 0)
            continue;
        EXPECT_EQ(s.collisionEvents[0].colliderInstanceID, plane->GetInstanceID());
        EXPECT_EQ(s.collisionEvents[0].otherInstanceID, plane->GetInstanceID());
        // The event carries the velocity before the bounce, still pointing down, and not the
        // reflected one left in storage.
        ExpectVector(s.collisionEvents[0].velocity, c.velocity, c.name);
    }
}

// Dampen, bounce and loss curves are read at time 0 and not at the particle's age. At 90 percent
// of its life this particle would lose most of its speed if the rising curve were read by age;
// read at 0 it bounces to (1, 2, 0) in full.
TEST_F(CollisionModuleTest, EveryCollisionReadsTheCurvesAtTimeZero)
{
    ParticleSystem* system = MakeColliding();
    CollisionModule& collision = system->GetModules().collision;
    collision.planes[0] = MakePlane(Vector3f(0, 0, 0));
    // Rising from 0 at birth to 1 at death: a particle late in its life still gets 0.
    MinMaxCurveInit(collision.m_Dampen, kCurveModeCurve, 1.0f);
    Keyframe keys[2] = {CurveKeyInit(0.0f, 0.0f), CurveKeyInit(1.0f, 1.0f)};
    // The keys are changed first and the optimized form is updated after them, so that it is built
    // from the new keys.
    ASSERT_TRUE(AnimationCurveSetKeys(MinMaxCurveEditMaxCurve(collision.m_Dampen), keys, 2));
    MinMaxCurveUpdateOptimized(collision.m_Dampen);
    AddParticle(*system, Vector3f(0, 0.4f, 0), Vector3f(1, -2, 0), 1.0f, 90.0f);
    ParticleUpdateJob job = JobOf(*system);
    Step(*system, job);
    ExpectVector(VelocityOf(system->GetParticles(), 0), Vector3f(1, 2, 0), "undampened");
}

// Particles of a local system stay in local space while its events are in world space. With the
// emitter at x 10, the local contact (-0.05, 0.5, 0) is reported as (9.95, 0.5, 0), and the stored
// position keeps its local (0, 0.6, 0).
TEST_F(CollisionModuleTest, ALocalSystemRecordsWorldSpaceEvents)
{
    Transform* emitter = nullptr;
    ParticleSystem* system = MakeColliding(&emitter);
    emitter->SetPosition(Vector3f(10, 0, 0));
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceLocal;
    CollisionModule& collision = system->GetModules().collision;
    collision.planes[0] = MakePlane(Vector3f(0, 0, 0));
    collision.collisionMessages = true;
    AddParticle(*system, Vector3f(0, 0.4f, 0), Vector3f(1, -2, 0));
    ParticleUpdateJob job = JobOf(*system);
    Step(*system, job);
    const ParticleStorage& s = system->GetParticles();
    ExpectVector(PositionOf(s, 0), Vector3f(0, 0.6f, 0), "local position");
    ASSERT_EQ(s.collisionEvents.size(), 1u);
    ExpectVector(s.collisionEvents[0].intersection, Vector3f(9.95f, 0.5f, 0), "world contact");
    ExpectVector(s.collisionEvents[0].normal, Vector3f(0, 1, 0), "world normal");
}

// The IDs include a negative one and a duplicate: order is by signed value and equal IDs end up
// next to each other. The collider ID is ten times the other ID, which shows that whole events
// move and not just their keys.
TEST(CollisionEvents, SortByTheOtherInstanceID)
{
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    for (int32_t id : {7, -3, 7, 2})
    {
        ParticleCollisionEvent event;
        event.otherInstanceID = id;
        event.colliderInstanceID = id * 10;
        storage->collisionEvents.push_back(event);
    }
    SortCollisionEvents(*storage);
    const int32_t expected[4] = {-3, 2, 7, 7};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(storage->collisionEvents[i].otherInstanceID, expected[i]) << i;
        EXPECT_EQ(storage->collisionEvents[i].colliderInstanceID, expected[i] * 10) << i;
    }
    ParticleStorageRelease(storage);
}

// ---- Stored form -----------------------------------------------------------------------------------

namespace
{
// Writes a layer mask under a chosen version, so that a test can produce both the old and the
// current form.
struct StoredMask
{
    uint32_t bits = 0;
    int version = 2;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(int16_t(version));
        transfer.Transfer(bits, "m_Bits", 0x400001);
    }
};

struct StoredMaskHolder
{
    StoredMask mask;
    static const char* GetTypeString() { return "Holder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mask, "collidesWith");
    }
};

// The reading side. The mask is a local wrapper and nothing is copied back after the transfer, so
// it has to refer to bits for the value to reach the test.
struct MaskHolder
{
    uint32_t bits = 0;
    static const char* GetTypeString() { return "Holder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        CollisionLayerMask mask{bits};
        transfer.Transfer(mask, "collidesWith");
    }
};

// An older collision module: its version, the fields that matter here, and the plain numbers of the
// first form.
struct StoredCollision
{
    int version = 3;
    bool enabled = true;
    int32_t type = 0;
    int32_t collisionMode = 0;
    float radiusScale = 1.0f;
    int32_t quality = 0;
    int32_t maxCollisionShapes = 256;
    float voxelSize = 0.5f;
    float bounceScalar = 1.0f;
    // Chooses whether dampen and bounce are written as bare floats. Their values 0.5, 0.25 and
    // 0.75 differ from the module's defaults 0, 1 and 0, so a converted number cannot be mistaken
    // for a default.
    bool plain = false;
    float dampen = 0.5f;
    float bounce = 0.25f;
    bool plainLoss = true;
    float energyLossOnCollision = 0.75f;
    static const char* GetTypeString() { return "CollisionModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes ahead of the fields, because the reader picks its conversions by it.
        transfer.SetVersion(int16_t(version));
        transfer.Transfer(enabled, "enabled");
        // Pads after the one-byte bool so that the four-byte type starts aligned.
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        transfer.Transfer(radiusScale, "radiusScale");
        transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(voxelSize, "voxelSize");
        if (plain)
        {
            transfer.Transfer(dampen, "dampen");
            transfer.Transfer(bounce, "bounce");
            if (plainLoss)
                transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        }
    }
};
} // namespace

// Version 2 masks are taken as they are. For version 1 the result depends on the stored bits: 0x20
// comes back with the upper sixteen bits set, while 0x11 comes back unchanged.
TEST(CollisionModuleTransfer, LayerMasksOfBothForms)
{
    struct Case
    {
        int version;
        uint32_t stored;
        uint32_t expected;
    };
    const Case cases[] = {
        {1, 0x20u, 0xFFFF0020u},
        {1, 0x11u, 0x11u},
        {2, 0x20u, 0x20u},
        {2, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        StoredMaskHolder stored;
        stored.mask.version = c.version;
        stored.mask.bits = c.stored;
        MaskHolder read;
        CheckedRead(stored, read);
        EXPECT_EQ(read.bits, c.expected) << "version " << c.version << " bits " << c.stored;
    }
}

// The radius scale becomes 0.01 for a version 2 module set to world collision in 3D; planes, 2D
// and version 3 keep the stored 1. The bare floats of version 1 become the scalars of the curves.
// Where the loss was not written, it keeps the module's default 0.
TEST(CollisionModuleTransfer, OlderFormsAreConverted)
{
    struct Case
    {
        const char* name;
        int version;
        int32_t type;
        int32_t mode;
        bool plain;
        bool plainLoss;
        float radiusScale;
        float dampen;
        float bounce;
        float loss;
    };
    // The module's own defaults before the read: dampen 0, bounce 1, loss 0.
    const Case cases[] = {
        {"version 2, world in 3D", 2, 1, 0, false, false, 0.01f, 0.0f, 1.0f, 0.0f},
        {"version 2, world in 2D", 2, 1, 1, false, false, 1.0f, 0.0f, 1.0f, 0.0f},
        {"version 2, planes", 2, 0, 0, false, false, 1.0f, 0.0f, 1.0f, 0.0f},
        {"version 3, world in 3D", 3, 1, 0, false, false, 1.0f, 0.0f, 1.0f, 0.0f},
        {"version 1 numbers", 1, 0, 0, true, true, 1.0f, 0.5f, 0.25f, 0.75f},
        {"version 1 without the loss", 1, 0, 0, true, false, 1.0f, 0.5f, 0.25f, 0.0f},
    };
    for (const Case& c : cases)
    {
        StoredCollision stored;
        stored.version = c.version;
        stored.type = c.type;
        stored.collisionMode = c.mode;
        stored.plain = c.plain;
        stored.plainLoss = c.plainLoss;
        CollisionModule read;
        CheckedRead(stored, read);
        EXPECT_FLOAT_EQ(read.radiusScale, c.radiusScale) << c.name;
        EXPECT_FLOAT_EQ(read.m_Dampen.scalar, c.dampen) << c.name;
        EXPECT_FLOAT_EQ(read.m_Bounce.scalar, c.bounce) << c.name;
        EXPECT_FLOAT_EQ(read.m_EnergyLossOnCollision.scalar, c.loss) << c.name;
    }
}

TEST(CollisionModuleTransfer, StoredFieldsAreClamped)
{
    StoredCollision stored;
    stored.quality = 5;
    stored.maxCollisionShapes = -1;
    stored.voxelSize = 0.0f;
    stored.radiusScale = -2.0f;
    stored.type = 7;
    stored.collisionMode = -1;
    CollisionModule read;
    CheckedRead(stored, read);
    EXPECT_EQ(read.quality, 2);
    EXPECT_EQ(read.maxCollisionShapes, 0);
    EXPECT_FLOAT_EQ(read.voxelSize, 0.0001f);
    EXPECT_FLOAT_EQ(read.radiusScale, 0.0001f);
    EXPECT_EQ(read.type, kParticleCollisionWorld);
    EXPECT_EQ(read.collisionMode, kParticleCollision3D);

    // A bounce of 3 written by the current form reads back as 2.
    CollisionModule written;
    // The scalar is set directly, past any property setter, so the limit of 2 has to come from the
    // transfer.
    written.m_Bounce.scalar = 3.0f;
    CollisionModule back;
    CheckedRead(written, back);
    EXPECT_FLOAT_EQ(back.m_Bounce.scalar, 2.0f);
}

// The settings are reached by index as floats, with valid indices 0 to 11. Index 12 has no name,
// ignores a set and reads as 0.
TEST(CollisionModuleProperties, NamesGetAndSet)
{
    CollisionModule module;
    EXPECT_STREQ(CollisionModulePropertyName(0), "CollisionModule.enabled");
    EXPECT_STREQ(CollisionModulePropertyName(9), "CollisionModule.collidesWithDynamic");
    EXPECT_EQ(CollisionModulePropertyName(12), nullptr);
    struct Case
    {
        int index;
        float value;
        float expected;
    };
    // Setters clamp, so a get can differ from the value set: index 3 turns 3 into 2 and index 10
    // raises 0 to 0.0001. Switches read back as 0 or 1. For index 9 the tiny 0.0005 counts as off,
    // so the test for on is not a plain comparison with zero.
    const Case cases[] = {
        {0, 1.0f, 1.0f},     {1, 1.5f, 1.0f},   {2, -1.0f, 0.0f}, {3, 3.0f, 2.0f},   {4, 0.5f, 0.5f},
        {5, 0.25f, 0.25f},   {6, 2.0f, 1.0f},   {7, -1.0f, 0.0f}, {8, 20.0f, 20.0f}, {9, 0.0005f, 0.0f},
        {10, 0.0f, 0.0001f}, {11, -3.0f, 0.0f}, {12, 5.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        CollisionModulePropertySet(module, c.index, c.value);
        EXPECT_FLOAT_EQ(CollisionModulePropertyGet(module, c.index), c.expected) << c.index;
    }
    EXPECT_FALSE(module.collidesWithDynamic);
}

// ---- World collision -------------------------------------------------------------------------------

namespace
{
// The physics stand-in: swept spheres against a floor y = 0 and spheres, recording which particles
// it was asked about. It answers with the floor's or the sphere's ID and a second ID of its own.
class FakeRaycast : public IRaycast
{
public:
    // The id must not be 0, because Hit uses 0 to mean that nothing was struck.
    struct Sphere
    {
        Vector3f centre;
        float radius;
        int32_t id;
    };
    // 0 means there is no floor.
    int32_t floorID = 0;
    std::vector<Sphere> spheres;
    // Particle indices in the order the module asked for them. They pile up over calls until the
    // test clears them.
    std::vector<uint32_t> asked;
    std::vector<float> radii;
    int queries = 0;

    void CollideParticles(const float* step, const ParticleQueryBlock* blocks, size_t blockCount,
                          int32_t particleCount, const ParticleWorldCollisionSettings& settings,
                          dynamic_array<ParticleWorldHit>& hits,
                          dynamic_array<ColliderForceRecord>& forces) override
    {
        ++queries;
        lastDeltaTime = step[0];
        lastSettings = settings;
        for (size_t b = 0; b < blockCount; ++b)
        {
            const CollisionSegmentBlock& block = blocks[b];
            for (int lane = 0; lane < 4; ++lane)
            {
                // Blocks hold four lanes, and lanes without a particle carry an index at or past
                // the particle count. Skipping them keeps padding out of the list of asked
                // particles.
                if (block.particle[lane] >= uint32_t(particleCount))
                    continue;
                asked.push_back(block.particle[lane]);
                radii.push_back(block.radius[lane]);
                const Vector3f start(block.startX[lane], block.startY[lane], block.startZ[lane]);
                const Vector3f end(block.endX[lane], block.endY[lane], block.endZ[lane]);
                Hit(settings, block.particle[lane], start, end, block.radius[lane], hits, forces);
            }
        }
    }
    float lastDeltaTime = 0.0f;
    ParticleWorldCollisionSettings lastSettings;

private:
    // Finds the first thing a sphere of radius r meets on the way from start to end, and reports
    // at most one hit. The floor and the spheres compete by the fraction t of the way, and the
    // smallest t wins.
    void Hit(const ParticleWorldCollisionSettings& settings, uint32_t particle, const Vector3f& start,
             const Vector3f& end, float r, dynamic_array<ParticleWorldHit>& hits,
             dynamic_array<ColliderForceRecord>& forces)
    {
        const Vector3f d = end - start;
        // Valid fractions run from 0 to 1, so 2 stands for no hit yet and loses to any real one.
        float best = 2.0f;
        Vector3f normal;
        int32_t id = 0;
        if (floorID != 0 && d.y < 0.0f)
        {
            // The sphere touches the floor when its centre is at height r. A ray from 0.08 to
            // -0.02 gives t = 0.08 / 0.1 = 0.8. Falling motion is required above, so the divisor
            // is positive.
            const float t = (start.y - r) / -d.y;
            if (t >= 0.0f && t <= 1.0f)
            {
                best = t;
                normal = Vector3f(0, 1, 0);
                id = floorID;
            }
        }
        for (const Sphere& s : spheres)
        {
            const Vector3f m = start - s.centre;
            // A sphere moving against a sphere is the same as a point moving against one with the
            // radii added. The point start + d * t is put into that sphere's equation, which is
            // quadratic in t.
            const float R = s.radius + r;
            const float a = Dot(d, d);
            const float bq = Dot(m, d);
            const float cq = Dot(m, m) - R * R;
            const float disc = bq * bq - a * cq;
            // A particle at rest has a = 0 and must be skipped before the division below. A
            // negative discriminant means that the line misses the sphere.
            if (a == 0.0f || disc < 0.0f)
                continue;
            // The smaller root is the entry point. When the start is already inside the sphere it
            // is negative, and the range check drops it.
            const float t = (-bq - std::sqrt(disc)) / a;
            if (t >= 0.0f && t <= 1.0f && t < best)
            {
                best = t;
                normal = NormalizeSafe(start + d * t - s.centre);
                id = s.id;
            }
        }
        if (id == 0)
            return;
        ParticleWorldHit hit;
        hit.particle = int32_t(particle);
        hit.position = start;
        // Handing out a unit direction loses the length of the step, so the module has to recover
        // the displacement from its own blocks.
        hit.direction = NormalizeSafe(d);
        hit.normal = normal;
        hit.intersection = start + d * best;
        hit.colliderInstanceID = id;
        // Different from the collider's ID, so a test notices if the two are swapped.
        hit.bodyInstanceID = id + 1000;
        hits.push_back(hit);
        // Forces are produced when the settings ask for them, one for each hit.
        if (settings.colliderForce > 0.0f)
        {
            ColliderForceRecord force;
            force.force = NormalizeSafe(d) * settings.colliderForce;
            force.position = hit.intersection;
            force.bodyInstanceID = id;
            forces.push_back(force);
        }
    }
};
} // namespace

// Medium quality sweeps as many particles per step as the budget allows and continues next time
// where it stopped. With 100 particles and a budget of 40 the windows are 0 to 40, 40 to 80 and 80
// to 100. The third stops at the end instead of wrapping round, leaves 20 unspent, and the fourth
// starts at 0 again.
TEST_F(CollisionModuleTest, MediumQualitySweepsARoundRobinWindowAndCachesTheRest)
{
    FakeRaycast physics;
    physics.floorID = 77;
    SetIRaycast(&physics);
    ParticleSystem* system = MakeColliding();
    CollisionModule& collision = system->GetModules().collision;
    collision.type = kParticleCollisionWorld;
    collision.quality = 1;
    collision.voxelSize = 0.5f;
    // 100 particles spread along x, all falling onto the floor.
    for (int i = 0; i < 100; ++i)
        AddParticle(*system, Vector3f(float(i) * 2.0f, 0.55f, 0), Vector3f(0, -5, 0), 1.0f);
    // The window, and the budget left for further steps of the frame.
    const size_t windows[4][3] = {{0, 40, 0}, {40, 80, 0}, {80, 100, 20}, {0, 40, 0}};
    // Only the search runs, so no particle moves and each pass sees the same positions. What
    // carries over between passes is the window's place in the system and the module's cache.
    for (const auto& window : windows)
    {
        physics.asked.clear();
        // The budget is spent by the search, so it is refilled before each step.
        system->GetState().collisionQueryBudget = 40;
        ParticleUpdateJob job = JobOf(*system);
        ParticleCollisionRecords records(kMemTempAlloc);
        const float dts[4] = {0.02f, 0.02f, 0.02f, 0.02f};
        const CollisionParameters parameters =
            CollisionModuleMakeParameters(collision, job, system->GetParticles(), 0);
        CollisionModuleFindCollisions(records, job, parameters, system->GetParticles(), 0, dts);
        ASSERT_EQ(physics.asked.size(), window[1] - window[0]) << window[0];
        for (size_t k = 0; k < physics.asked.size(); ++k)
            EXPECT_EQ(physics.asked[k], window[0] + k);
        EXPECT_EQ(system->GetState().collisionQueryBudget, int32_t(window[2])) << window[0];
    }
    ASSERT_NE(collision.voxelCache, nullptr);
    // Every particle's cell and direction has been swept once: each finds its hit in the cache.
    EXPECT_EQ(collision.voxelCache->GetCount(), 100u);
}

// A cached hit describes a surface, not a collision: it counts for a particle when this step's
// movement passes through that surface. The fake physics answers within the segment it is given,
// so the sweep at 1.2 has to reach further than the step's 0.1 for the cache to learn the floor.
TEST_F(CollisionModuleTest, CachedHitsCountOnlyWhenTheStepCrossesTheSurface)
{
    FakeRaycast physics;
    physics.floorID = 77;
    SetIRaycast(&physics);
    ParticleSystem* system = MakeColliding();
    CollisionModule& collision = system->GetModules().collision;
    collision.type = kParticleCollisionWorld;
    collision.quality = 1;
    // Particle 0 is swept (budget 4) and teaches the cache its cell; particle 4 shares the cell and
    // crosses the floor in this step; particle 5 shares the cell but is still high above; particle 6
    // rests.
    for (int i = 0; i < 4; ++i)
        AddParticle(*system, Vector3f(0.1f, 1.2f, 0.1f), Vector3f(0, -5, 0), 0.0f);
    // Not swept, as the budget of 4 goes to the first four particles. Its bounce can therefore
    // come only from the cached floor.
    AddParticle(*system, Vector3f(0.2f, -0.02f, 0.2f), Vector3f(0, -5, 0), 0.0f);
    AddParticle(*system, Vector3f(0.2f, 1.8f, 0.2f), Vector3f(0, -5, 0), 0.0f);
    // A resting particle has no direction of travel and crosses nothing, so its velocity must stay
    // 0.
    AddParticle(*system, Vector3f(0.3f, 0.0f, 0.3f), Vector3f(0, 0, 0), 0.0f);
    system->GetState().collisionQueryBudget = 4;
    ParticleUpdateJob job = JobOf(*system);
    Step(*system, job);
    const ParticleStorage& s = system->GetParticles();
    // The swept particles are 1.2 above the floor and move 0.1: not reached this step.
    EXPECT_NEAR(s.position[1][0], 1.2f, 1e-6f);
    // Particle 4 moved from 0.08 to -0.02 and is put back above the floor, its fall reversed.
    EXPECT_NEAR(s.position[1][4], 0.02f, 1e-5f);
    EXPECT_NEAR(s.velocity[1][4], 5.0f, 1e-5f);
    EXPECT_NEAR(s.position[1][5], 1.8f, 1e-6f);
    EXPECT_NEAR(s.velocity[1][6], 0.0f, 1e-6f);
    // Four sweeps for seven particles: the other three were settled without asking the physics.
    EXPECT_EQ(physics.asked.size(), 4u);
}

// High quality sweeps all particles, and the segments are in world space even for a local system.
// The hit is brought back to local space for the response, while event and force stay in world
// space.
TEST_F(CollisionModuleTest, HighQualitySweepsEveryParticleInWorldSpace)
{
    FakeRaycast physics;
    physics.spheres.push_back({Vector3f(10, 0, 0), 1.0f, 55});
    SetIRaycast(&physics);
    Transform* emitter = nullptr;
    ParticleSystem* system = MakeColliding(&emitter);
    emitter->SetPosition(Vector3f(10, 0, 0));
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceLocal;
    CollisionModule& collision = system->GetModules().collision;
    collision.type = kParticleCollisionWorld;
    collision.collisionMessages = true;
    collision.colliderForce = 2.0f;
    // Local (0, 0.95, 0) is world (10, 0.95, 0): in this step the particle came down through the
    // sphere's top at height 1. Size 0 sweeps a ray.
    AddParticle(*system, Vector3f(0, 0.95f, 0), Vector3f(0, -5, 0), 0.0f);
    // World x 15 is far from the sphere at x 10, so this particle is asked about but keeps its
    // height.
    AddParticle(*system, Vector3f(5, 0.95f, 0), Vector3f(0, -5, 0), 0.0f);
    system->GetState().collisionQueryBudget = 8;
    ParticleUpdateJob job = JobOf(*system);
    Step(*system, job, 0.02f);
    ASSERT_EQ(physics.asked.size(), 2u);
    EXPECT_EQ(physics.radii[0], 0.0f);
    const ParticleStorage& s = system->GetParticles();
    // The ray met the sphere's top at local height 1.0 and came back up as far as it went below.
    EXPECT_NEAR(s.position[1][0], 1.05f, 1e-4f);
    EXPECT_NEAR(s.velocity[1][0], 5.0f, 1e-4f);
    EXPECT_NEAR(s.position[1][1], 0.95f, 1e-6f);
    ASSERT_EQ(s.collisionEvents.size(), 1u);
    EXPECT_EQ(s.collisionEvents[0].colliderInstanceID, 55);
    EXPECT_EQ(s.collisionEvents[0].otherInstanceID, 1055);
    ExpectVector(s.collisionEvents[0].intersection, Vector3f(10, 1, 0), "world contact", 1e-4f);
    ASSERT_EQ(system->GetState().pendingColliderForces.size(), 1u);
    EXPECT_EQ(system->GetState().pendingColliderForces[0].bodyInstanceID, 55);
}

// With no physics in the slot, world collision finds nothing and does not crash. The particle is
// within its radius 0.5 of height 0 and falling, yet keeps its velocity of -5.
TEST_F(CollisionModuleTest, WithoutAPhysicsSlotWorldCollisionFindsNothing)
{
    ParticleSystem* system = MakeColliding();
    CollisionModule& collision = system->GetModules().collision;
    collision.type = kParticleCollisionWorld;
    AddParticle(*system, Vector3f(0, 0.1f, 0), Vector3f(0, -5, 0));
    system->GetState().collisionQueryBudget = 4;
    ParticleUpdateJob job = JobOf(*system);
    Step(*system, job);
    EXPECT_NEAR(system->GetParticles().velocity[1][0], -5.0f, 1e-6f);
}

// A cell is voxelSize wide along x and z and four times that along y, so 0.5 gives cells of 0.5 by
// 2 by 0.5. The key also holds the main axis of the displacement with its sign, because one cell
// can have a floor below and a ceiling above.
TEST(ParticleCollisionVoxelCache, CellsAreFourTimesAsTallAndKeyedByDirection)
{
    ParticleCollisionVoxelCache cache;
    const Vector3f n(0, 1, 0);
    ASSERT_TRUE(
        cache.Insert(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, -1, 0), n, Vector3f(1, 2, 3), 5, 6, 0.5f));
    struct Case
    {
        Vector3f position;
        Vector3f displacement;
        bool found;
    };
    // Each row changes one thing from the entry stored above. In the last, x and y are equally
    // large, the tie goes to x, and so the lookup misses the entry stored for downward movement.
    const Case cases[] = {
        {{0.4f, 1.9f, 0.4f}, {0, -1, 0}, true},        // same cell: 2 tall
        {{0.4f, 2.1f, 0.4f}, {0, -1, 0}, false},       // the cell above
        {{0.6f, 0.1f, 0.1f}, {0, -1, 0}, false},       // the next cell along x
        {{0.1f, 0.1f, 0.1f}, {0, 1, 0}, false},        // the other direction
        {{0.1f, 0.1f, 0.1f}, {0.5f, -0.5f, 0}, false}, // a tie goes to x
    };
    for (const Case& c : cases)
    {
        // Filled with values the cache does not hold, so the IDs show whether a miss wrote to its
        // outputs.
        Vector3f normal(9, 9, 9), contact(9, 9, 9);
        int32_t a = -1, b = -1;
        EXPECT_EQ(cache.Query(c.position, c.displacement, normal, contact, a, b, 0.5f), c.found)
            << c.position.x << " " << c.position.y;
        if (c.found)
        {
            EXPECT_EQ(a, 5);
            EXPECT_EQ(b, 6);
            ExpectVector(contact, Vector3f(1, 2, 3), "contact");
        }
        else
        {
            EXPECT_EQ(a, -1) << "outputs untouched";
        }
    }
    // Growth keeps every entry, and a second insert replaces.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(cache.Insert(Vector3f(float(i), 50, 0), Vector3f(1, 0, 0), n, n, i, i, 0.5f));
    ASSERT_TRUE(cache.Insert(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, -1, 0), n, n, 8, 9, 0.5f));
    // The 1000 new cells and the first entry make 1001; the second insert into the first cell
    // replaced its hit with IDs 8 and 9 instead of adding one.
    EXPECT_EQ(cache.GetCount(), 1001u);
    Vector3f normal, contact;
    int32_t a = 0, b = 0;
    // The displacement's length does not matter to the key: -3 finds what was stored with -1.
    ASSERT_TRUE(cache.Query(Vector3f(0.2f, 0.2f, 0.2f), Vector3f(0, -3, 0), normal, contact, a, b, 0.5f));
    EXPECT_EQ(a, 8);
    ASSERT_TRUE(cache.Query(Vector3f(500.2f, 50, 0), Vector3f(2, 0, 0), normal, contact, a, b, 0.5f));
    EXPECT_EQ(a, 500);
}

// Follows the settings on their way to the physics and a hit on its way back. Budget 4 covers the
// single particle.
TEST_F(CollisionModuleTest, TheModulesSettingsGoToThePhysicsAndItsHitsBecomeRecords)
{
    FakeRaycast physics;
    physics.floorID = 77;
    SetIRaycast(&physics);
    ParticleSystem* system = MakeColliding();
    CollisionModule& collision = system->GetModules().collision;
    collision.type = kParticleCollisionWorld;
    collision.collidesWith = 0x00F0u;
    collision.maxCollisionShapes = 7;
    collision.colliderForce = 1.5f;
    collision.collidesWithDynamic = false;
    collision.multiplyColliderForceByCollisionAngle = false;
    collision.multiplyColliderForceByParticleSpeed = true;
    collision.multiplyColliderForceByParticleSize = true;
    // From 0.08 down through the floor to -0.02 in the step.
    AddParticle(*system, Vector3f(0, -0.02f, 0), Vector3f(0, -5, 0), 0.0f);
    system->GetState().collisionQueryBudget = 4;
    ParticleUpdateJob job = JobOf(*system);
    ParticleCollisionRecords records(kMemTempAlloc);
    const float dts[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    const CollisionParameters parameters =
        CollisionModuleMakeParameters(collision, job, system->GetParticles(), 0);
    CollisionModuleFindCollisions(records, job, parameters, system->GetParticles(), 0, dts);
    EXPECT_EQ(physics.lastDeltaTime, 0.02f);
    EXPECT_EQ(physics.lastSettings.collidesWith, 0x00F0u);
    EXPECT_EQ(physics.lastSettings.maxCollisionShapes, 7);
    EXPECT_EQ(physics.lastSettings.colliderForce, 1.5f);
    EXPECT_FALSE(physics.lastSettings.collidesWithDynamic);
    EXPECT_FALSE(physics.lastSettings.multiplyColliderForceByCollisionAngle);
    EXPECT_TRUE(physics.lastSettings.multiplyColliderForceByParticleSpeed);
    EXPECT_TRUE(physics.lastSettings.multiplyColliderForceByParticleSize);
    // The hit's unit direction becomes the step's displacement again.
    ASSERT_EQ(records.size(), 1u);
    // The physics returned the unit vector (0, -1, 0). The record holds the way covered in the
    // step instead, 5 * 0.02 = 0.1 downwards.
    ExpectVector(records[0].velocity, Vector3f(0, -0.1f, 0), "displacement", 1e-6f);
    EXPECT_EQ(records[0].colliderInstanceID, 77);
    EXPECT_EQ(records[0].otherInstanceID, 1077);
}

// Hits come back with a particle index that picks both block and lane: index minus window start
// gives the slot, divided by 4 for the block, the remainder for the lane. Particle 14 is slot 4,
// so block 1, lane 0. An index outside the window has no slot of its own and must be dropped
// before it is used.
TEST(CollisionWorldHits, HitsOutsideTheWindowOrTheirLaneAreDropped)
{
    // Two blocks: the window [10, 15) in lanes 0..3 of the first and lane 0 of the second.
    CollisionSegmentBlock blocks[2] = {};
    for (uint32_t i = 0; i < 8; ++i)
    {
        CollisionSegmentBlock& block = blocks[i / 4];
        const uint32_t lane = i % 4;
        // The last three lanes are padding and carry 15, the window's end. A hit for 15 does match
        // a lane here, and must still be dropped.
        block.particle[lane] = i < 5 ? 10 + i : 15;
        block.startX[lane] = float(i);
        block.endX[lane] = float(i) + 0.5f;
        // The fall differs from lane to lane, so a displacement taken from the wrong lane shows up
        // at once.
        block.endY[lane] = -float(i);
    }
    struct Case
    {
        int32_t particle;
        bool kept;
        Vector3f displacement;
    };
    // 9 and 15 lie just outside the window on either side. The -1 must not slip through when the
    // signed index is compared with unsigned ones.
    const Case cases[] = {
        {10, true, Vector3f(0.5f, 0, 0)},  {13, true, Vector3f(0.5f, -3, 0)},
        {14, true, Vector3f(0.5f, -4, 0)}, {9, false, Vector3f()},
        {15, false, Vector3f()},           {-1, false, Vector3f()},
    };
    for (const Case& c : cases)
    {
        dynamic_array<ParticleWorldHit> hits(kMemTempAlloc);
        ParticleWorldHit hit;
        hit.particle = c.particle;
        // Points up, unlike any lane's displacement, so a record built from the hit's direction
        // instead of the lane would fail.
        hit.direction = Vector3f(0, 1, 0);
        hit.normal = Vector3f(0, 0, 1);
        hit.intersection = Vector3f(1, 2, 3);
        hit.colliderInstanceID = 5;
        hit.bodyInstanceID = 6;
        hits.push_back(hit);
        ParticleCollisionRecords records(kMemTempAlloc);
        AppendWorldHitRecords(hits, blocks, 2, 10, 15, records);
        ASSERT_EQ(records.size(), c.kept ? 1u : 0u) << c.particle;
        if (!c.kept)
            continue;
        EXPECT_EQ(records[0].particle, uint32_t(c.particle));
        ExpectVector(records[0].velocity, c.displacement, "the lane's own displacement", 0.0f);
        ExpectVector(records[0].contact, Vector3f(1, 2, 3), "contact", 0.0f);
        EXPECT_EQ(records[0].colliderInstanceID, 5);
        EXPECT_EQ(records[0].otherInstanceID, 6);
    }
}
