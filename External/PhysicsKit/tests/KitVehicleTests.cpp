// Batched ray casts and drive-less vehicles: the batch's shader, order and capacity; a vehicle's
// allocation limits, its rest on its springs, wheels past the batch in the air, drive and brakes.

#include "External/PhysicsKit/tests/KitTestSupport.h"
#include "PhysicsKit/KitBatchQuery.h"
#include "PhysicsKit/KitVehicle.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace PhysicsKitTests
{
namespace
{
// Each test fills a scene of static boxes, points a batch query at buffers it owns and reads the
// answers back from them by index. In the vehicle tests one frame runs in a fixed order:
// suspension rays fill the result buffer, the vehicle update turns those hits into forces on the
// body, and the scene step moves it. The fixture shares the chassis pointer and the friction table
// between its helpers and the tests. The tire model is a plain linear function, so expected values
// can be worked out by hand.
const char* const kNames[] = {"A", "B", "C"};

// Refuses shapes named "A" and the actor in the words' word3 (a vehicle's own body).
KitQueryHitType NamedShader(const KitFilterData& query, const KitFilterData&, const KitShape& shape,
                            const KitRigidActor& actor, std::uint32_t&)
{
    // The null check comes first because building a std::string from a null pointer is undefined,
    // and shapes such as the floor's carry no name.
    if (shape.userData != nullptr && std::string(static_cast<const char*>(shape.userData)) == "A")
        return KitQueryHitType::kNone;
    if (query.word3 != 0 && reinterpret_cast<const KitRigidActor*>(std::uintptr_t(query.word3)) == &actor)
        return KitQueryHitType::kNone;
    return KitQueryHitType::kBlock;
}

KitQueryHitType SkipOwnBody(const KitFilterData&, const KitFilterData&, const KitShape&,
                            const KitRigidActor& actor, std::uint32_t&)
{
    // Decides by actor type, not identity: every dynamic body is passed through, so wheel rays can
    // block on static shapes only. A test that parks a vehicle on a dynamic body would need
    // another shader.
    return actor.getType() == KitActorType::kRigidDynamic ? KitQueryHitType::kNone : KitQueryHitType::kBlock;
}

// A tire linear in the slip up to the load: force = clamp(2 slip, -1, 1) × load, torque back on the
// wheel.
void LinearTire(const void*, float, float longSlip, float latSlip, float, float, float radius, float, float,
                float, float load, float, float, float& torque, float& longForce, float& latForce,
                float& align)
{
    // The force saturates at a slip of 0.5 either way. With a load of 2000, slip 0.25 gives 1000
    // and slip 0.8 gives 2000.
    longForce = std::clamp(2.0f * longSlip, -1.0f, 1.0f) * load;
    latForce = -std::clamp(2.0f * latSlip, -1.0f, 1.0f) * load;
    // The reaction to the ground force: 1000 forward at radius 0.4 puts -400 on the wheel, which
    // slows a wheel that spins ahead of the ground.
    torque = -longForce * radius;
    align = 0.0f;
}

// Owns the memory a batch writes to. The descriptor holds raw pointers into the two vectors, so
// they must not be resized and must outlive the batch; a copy's descriptor would still point into
// the source's vectors.
struct BatchBuffers
{
    explicit BatchBuffers(std::uint32_t capacity) : results(capacity), hits(capacity)
    {
        desc.userRaycastResultBuffer = results.data();
        desc.userRaycastHitBuffer = hits.data();
        desc.maxRaycasts = capacity;
    }
    std::vector<KitRaycastQueryResult> results;
    std::vector<KitRaycastHit> hits;
    KitBatchQueryDesc desc;
};
} // namespace

class KitVehicleTest : public KitFixture
{
protected:
    // Static unit boxes at x = 2, 4, 6 named A, B, C.
    void Row()
    {
        for (int i = 0; i < 3; ++i)
        {
            // The faces along x are therefore 1.5 to 2.5, 3.5 to 4.5 and 5.5 to 6.5, which the
            // expected ray distances rely on.
            KitRigidStatic* actor = physics->createRigidStatic(At(2.0f * float(i + 1), 0, 0));
            KitShape* shape = actor->createShape(KitGeometry::Box({0.5f, 0.5f, 0.5f}), *material);
            shape->userData = const_cast<char*>(kNames[i]);
            scene->addActor(*actor);
        }
    }

    // A 2 x 0.5 x 4 box body of `mass` at height y with four wheels (radius 0.4, travel 0.3 at
    // target 0.5, spring k) 0.2 below its centre; the wheels' rest centres are 0.15 lower still.
    KitVehicleNoDrive* MakeVehicle(float mass, float spring, float y)
    {
        // Kept in the fixture so that tests can read the chassis velocity; a second call
        // overwrites the pointer.
        body = physics->createRigidDynamic(At(0, y, 0));
        body->createShape(KitGeometry::Box({1.0f, 0.25f, 2.0f}), *material);
        body->setMass(mass);
        // The box's own inertia (2 x 0.5 x 4).
        body->setMassSpaceInertiaTensor(
            {mass / 12.0f * (0.25f + 16.0f), mass / 12.0f * (4.0f + 16.0f), mass / 12.0f * (4.0f + 0.25f)});
        scene->addActor(*body);
        KitVehicleWheelsSimData* sim = KitVehicleWheelsSimData::allocate(4);
        // Wheels 0 and 1 sit at -Z, the rear, and wheels 2 and 3 at +Z. The height is the 0.2
        // mount offset plus 0.15.
        const KitVec3 corners[] = {
            {-0.9f, -0.35f, -1.5f}, {0.9f, -0.35f, -1.5f}, {-0.9f, -0.35f, 1.5f}, {0.9f, -0.35f, 1.5f}};
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            KitVehicleWheelData wheel;
            wheel.mRadius = 0.4f;
            wheel.mMass = 20.0f;
            // A solid disc, half the mass times the radius squared: 0.5 x 20 x 0.16 = 1.6.
            wheel.mMOI = 0.5f * 20.0f * 0.16f;
            KitVehicleSuspensionData suspension;
            suspension.mSpringStrength = spring;
            // Critical damping for a quarter of the body: with spring 25000 and mass 800, 2 x
            // sqrt(25000 x 200) is about 4472. The drop onto the floor then dies out without
            // lasting bounce.
            suspension.mSpringDamperRate = 2.0f * std::sqrt(spring * mass / 4.0f);
            suspension.mMaxCompression = 0.15f;
            suspension.mMaxDroop = 0.15f;
            // Equal quarters are right only because the corners lie symmetrically about the centre
            // of mass.
            suspension.mSprungMass = mass / 4.0f;
            sim->setWheelData(i, wheel);
            sim->setSuspensionData(i, suspension);
            sim->setWheelCentreOffset(i, corners[i]);
            // One radius below the wheel centre, at y = -0.75 from the body's centre: where the
            // tire touches when the suspension is at rest.
            const KitVec3 point{corners[i].x, corners[i].y - 0.4f, corners[i].z};
            sim->setSuspForceAppPointOffset(i, point);
            sim->setTireForceAppPointOffset(i, point);
            sim->setSceneQueryFilterData(i, KitFilterData{0, 1, 0, 0});
        }
        sim->setSubStepCount(5.0f, 5, 1);
        KitVehicleNoDrive* vehicle = KitVehicleNoDrive::allocate(4);
        vehicle->setup(*physics, *body, *sim);
        sim->free();
        vehicle->setToRestState();
        vehicle->mWheelsDynData.setTireForceShaderFunction(&LinearTire);
        // LinearTire ignores its data pointer, so the fixture's address carries no meaning here.
        for (std::uint32_t i = 0; i < 4; ++i)
            vehicle->mWheelsDynData.setTireForceShaderData(i, this);
        return vehicle;
    }

    // A static 100 x 1 x 100 box whose top is at y = 0.
    void Floor()
    {
        KitRigidStatic* floor = physics->createRigidStatic(At(0, -0.5f, 0));
        floor->createShape(KitGeometry::Box({50.0f, 0.5f, 50.0f}), *material);
        scene->addActor(*floor);
    }

    // Runs whole frames and leaves the last one's wheel results in the caller's vector, which
    // needs one entry per wheel. Rays come before the update because it reads their hits, and the
    // step comes last to integrate the forces. The results thus describe the pose before the final
    // step.
    void Drive(KitVehicleNoDrive* vehicle, KitBatchQuery& batch, BatchBuffers& buffers, int steps,
               std::vector<KitWheelQueryResult>& results)
    {
        KitVehicleWheelQueryResults pair{results.data(), std::uint32_t(results.size())};
        for (int i = 0; i < steps; ++i)
        {
            KitVehicleSuspensionRaycasts(batch, 1, &vehicle, buffers.desc.maxRaycasts,
                                         buffers.results.data());
            KitVehicleUpdates(1.0f / 60.0f, scene->getGravity(), *pairs, 1, &vehicle, &pair);
            Step();
        }
    }

    void SetUp() override
    {
        KitFixture::SetUp();
        pairs = KitVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
        // One surface type, one tire type. LinearTire works from slip, load and radius alone, so
        // the table's friction does not alter its forces.
        const KitMaterial* none[1] = {nullptr};
        const std::uint32_t types[1] = {0};
        pairs->setup(1, 1, none, types);
    }
    void TearDown() override
    {
        pairs->release();
        KitFixture::TearDown();
    }

    KitRigidDynamic* body = nullptr;
    KitVehicleDrivableSurfaceToTireFrictionPairs* pairs = nullptr;
};

TEST_F(KitVehicleTest, BatchedRaysKeepTheirOrderTheShaderAndTheCapacity)
{
    Row();
    BatchBuffers buffers(3);
    buffers.desc.preFilterShader = &NamedShader;
    KitBatchQuery* batch = KitCreateBatchQuery(*scene, buffers.desc);
    ASSERT_NE(batch, nullptr);
    struct Ray
    {
        KitVec3 origin, direction;
        float distance;
        const char* expected;
        float hitDistance;
    };
    // From the origin, B's near face is at 4 - 0.5 = 3.5; from x = 7 going back, C's face at 6.5
    // is 0.5 away.
    const Ray rays[] = {
        {{0, 0, 0}, {1, 0, 0}, 100.0f, "B", 3.5f},   // A is refused by the shader
        {{0, 0, 0}, {-1, 0, 0}, 100.0f, nullptr, 0}, // nothing behind
        {{7, 0, 0}, {-1, 0, 0}, 100.0f, "C", 0.5f},
    };
    int tag = 0;
    for (const Ray& ray : rays)
        EXPECT_TRUE(
            batch->raycast(ray.origin, ray.direction, ray.distance, kHitPosition | kHitDistance, {}, &tag));
    EXPECT_FALSE(batch->raycast({0, 0, 0}, {1, 0, 0}, 1.0f, 0, {})) << "past the capacity";
    // The refused fourth ray must leave the three queued ones untouched.
    EXPECT_EQ(batch->getNbQueued(), 3u);
    batch->execute();
    EXPECT_EQ(batch->getNbQueued(), 0u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        const KitRaycastQueryResult& result = buffers.results[i];
        EXPECT_EQ(result.queryStatus, KitBatchQueryStatus::kSuccess) << i;
        EXPECT_EQ(result.userData, &tag) << i;
        ASSERT_EQ(result.hasBlock, rays[i].expected != nullptr) << i;
        // Without a block there is no shape to read, so the miss ends here.
        if (!result.hasBlock)
            continue;
        EXPECT_STREQ(static_cast<const char*>(result.block.shape->userData), rays[i].expected) << i;
        EXPECT_NEAR(result.block.distance, rays[i].hitDistance, 1e-4f) << i;
        EXPECT_EQ(buffers.hits[i].shape, result.block.shape) << "the hit buffer holds the block";
    }
    batch->release();

    // Each copy spoils a single field of a valid descriptor, so every refusal has one possible
    // cause.
    KitBatchQueryDesc empty = buffers.desc;
    empty.maxRaycasts = 0;
    EXPECT_EQ(KitCreateBatchQuery(*scene, empty), nullptr);
    KitBatchQueryDesc noBuffer = buffers.desc;
    noBuffer.userRaycastResultBuffer = nullptr;
    EXPECT_EQ(KitCreateBatchQuery(*scene, noBuffer), nullptr);
    const std::vector<ReportedError> reported = errors.take();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].code, KitErrorCode::kInvalidParameter);
}

TEST_F(KitVehicleTest, VehiclesTakeOneToTwentyWheels)
{
    EXPECT_EQ(KitVehicleNoDrive::allocate(0), nullptr);
    EXPECT_EQ(KitVehicleNoDrive::allocate(kKitVehicleMaxWheels + 1), nullptr);
    EXPECT_EQ(errors.take().size(), 2u);
    KitVehicleNoDrive* most = KitVehicleNoDrive::allocate(kKitVehicleMaxWheels);
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(most->getNbWheels(), kKitVehicleMaxWheels);
    // Valid indices end at the maximum minus one, so this asks one past the last wheel.
    EXPECT_TRUE(most->mWheelsSimData->getIsWheelDisabled(kKitVehicleMaxWheels)) << "out of range";
    most->free();
}

TEST_F(KitVehicleTest, AVehicleRestsOnItsSpringsAndWheelsPastTheBatchAreInTheAir)
{
    Floor();
    const float mass = 800.0f, spring = 25000.0f;
    KitVehicleNoDrive* vehicle = MakeVehicle(mass, spring, 1.0f);
    BatchBuffers buffers(8);
    buffers.desc.preFilterShader = &SkipOwnBody;
    KitBatchQuery* batch = KitCreateBatchQuery(*scene, buffers.desc);
    ASSERT_NE(batch, nullptr);
    std::vector<KitWheelQueryResult> results(4);
    // The tires start 0.1 above the floor at full droop, so the body falls first; 400 frames,
    // about 6.7 seconds, let it settle.
    Drive(vehicle, *batch, buffers, 400, results);
    // The weight shared by four springs: 800 x 9.81 / 100000 is about 0.0785 of compression.
    const float expected = mass * 9.81f / (4.0f * spring);
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        ASSERT_FALSE(results[i].isInAir) << i;
        // Jounce counts from the rest position, so adding the 0.15 droop gives compression from
        // full extension: about -0.0715 + 0.15 = 0.0785.
        EXPECT_NEAR(results[i].suspJounce + 0.15f, expected, 1e-3f) << i;
        EXPECT_NEAR(results[i].tireContactNormal.y, 1.0f, 1e-4f) << i;
    }

    // A batch of two rays: the last two wheels get none and hang in the air.
    KitVehicleSuspensionRaycasts(*batch, 1, &vehicle, 2, buffers.results.data());
    KitVehicleWheelQueryResults pair{results.data(), 4};
    // No scene step lies between this update and the settled frames, so wheels 2 and 3 change
    // state only for lack of a ray.
    KitVehicleUpdates(1.0f / 60.0f, scene->getGravity(), *pairs, 1, &vehicle, &pair);
    EXPECT_FALSE(results[0].isInAir);
    EXPECT_FALSE(results[1].isInAir);
    EXPECT_TRUE(results[2].isInAir);
    EXPECT_TRUE(results[3].isInAir);
    batch->release();
    vehicle->free();
}

TEST_F(KitVehicleTest, DriveTorqueMovesTheVehicleAndBrakesStopIt)
{
    Floor();
    KitVehicleNoDrive* vehicle = MakeVehicle(800.0f, 25000.0f, 1.0f);
    BatchBuffers buffers(8);
    buffers.desc.preFilterShader = &SkipOwnBody;
    KitBatchQuery* batch = KitCreateBatchQuery(*scene, buffers.desc);
    std::vector<KitWheelQueryResult> results(4);
    Drive(vehicle, *batch, buffers, 120, results);
    EXPECT_NEAR(body->getLinearVelocity().z, 0.0f, 1e-2f) << "no torque, no motion";

    // Four torques of 150 at radius 0.4 push with about 1500, or under 1.9 m/s gained in the 60
    // frames. Each tire carries about 1962 and needs a slip near 0.1, well short of saturation.
    for (std::uint32_t i = 0; i < 4; ++i)
        vehicle->setDriveTorque(i, 150.0f);
    Drive(vehicle, *batch, buffers, 60, results);
    const float driven = body->getLinearVelocity().z;
    EXPECT_GT(driven, 0.5f) << "forward is +Z";
    EXPECT_GT(vehicle->mWheelsDynData.getWheelRotationSpeed(0), 0.0f);
    EXPECT_GT(results[0].longitudinalSlip, 0.0f) << "a driven wheel spins ahead of the ground";

    for (std::uint32_t i = 0; i < 4; ++i)
    {
        // Torques stay set between calls to Drive, so the drive must be cleared or it would work
        // against the brake.
        vehicle->setDriveTorque(i, 0.0f);
        // A saturated tire can turn the wheel with at most about 1962 x 0.4 = 785, so 1500 locks
        // it, which is why the speed is compared with exactly zero below.
        vehicle->setBrakeTorque(i, 1500.0f);
    }
    Drive(vehicle, *batch, buffers, 240, results);
    EXPECT_NEAR(body->getLinearVelocity().z, 0.0f, 0.05f);
    EXPECT_EQ(vehicle->mWheelsDynData.getWheelRotationSpeed(0), 0.0f) << "the brake holds the wheel";
    batch->release();
    vehicle->free();
}

} // namespace PhysicsKitTests
