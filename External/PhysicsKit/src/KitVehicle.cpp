/*
 * Simulates wheeled vehicles as one rigid body held up by a ray per wheel, with spring and tire
 * forces worked out from what each ray hits. KitVehicleSuspensionRaycasts stores the hits in the
 * wheels' dynamic data, and KitVehicleUpdates then turns them into forces on the actor and
 * advances each wheel's spin. The ray casts should therefore run before every update, or the
 * update works from the hits of an earlier step. Settings that stay fixed while driving live in
 * the sim data, and spin, torques and contact history live in the dynamic data; both arrays are
 * indexed by the same wheel id. A separate solver splits the body's mass over the wheels for use
 * as suspension settings.
 */
#include "PhysicsKit/KitVehicle.h"

#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitPhysics.h"
#include "src/KitInternal.h"

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>
#include <algorithm>
#include <cmath>
#include <new>

namespace PhysicsKit
{
namespace
{
// Not owned; in this code it only marks whether the vehicle library is running.
KitPhysics* s_VehiclePhysics = nullptr;

// Asks for room for at least one item, so a count of zero still requests a block of nonzero size.
// Every item is value-initialised. The owners pass the block to KitFree without running
// destructors, so T must not own anything that needs one.
template <class T>
T* AllocateArray(std::uint32_t count, const char* name)
{
    auto* items = static_cast<T*>(KitAllocate(sizeof(T) * std::max<std::uint32_t>(count, 1), name));
    for (std::uint32_t i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

// The casts narrow btScalar to float, which matters when Bullet is built with double precision.
KitVec3 ToKit(const btVector3& v)
{
    return {float(v.x()), float(v.y()), float(v.z())};
}

// The frame offsets are given in: the actor's rotation about its centre of mass.
struct VehicleFrame
{
    // A snapshot taken once per vehicle and update, so every wheel works from the same pose and
    // velocities whatever forces earlier wheels have added.
    btQuaternion rotation;
    btVector3 centreOfMass;
    btVector3 linearVelocity;
    btVector3 angularVelocity;

    // Takes an offset from the centre of mass in body axes, not from the actor's origin, and gives
    // a world position.
    btVector3 Point(const KitVec3& offset) const
    {
        return centreOfMass + quatRotate(rotation, ToBullet(offset));
    }
    btVector3 Direction(const KitVec3& direction) const { return quatRotate(rotation, ToBullet(direction)); }
    // Adds the part that comes from turning: with an angular velocity of (0, 1, 0), a point 2
    // ahead along z moves at 2 along x on top of the linear velocity.
    btVector3 VelocityAt(const btVector3& point) const
    {
        return linearVelocity + angularVelocity.cross(point - centreOfMass);
    }
};

VehicleFrame FrameOf(const KitRigidDynamic& actor)
{
    VehicleFrame frame;
    const KitTransform pose = actor.getGlobalPose();
    frame.rotation = ToBullet(pose.q);
    // The pose places the actor's origin, so the local centre of mass is rotated and added to
    // reach the point that offsets are measured from.
    frame.centreOfMass = ToBullet(pose.p) + quatRotate(frame.rotation, ToBullet(actor.getCMassLocalPose().p));
    frame.linearVelocity = ToBullet(actor.getLinearVelocity());
    frame.angularVelocity = ToBullet(actor.getAngularVelocity());
    return frame;
}

// Where a wheel's suspension ray starts and how long it is: from the top of the wheel at full
// compression to its bottom at full droop.
struct SuspensionLine
{
    btVector3 start;
    btVector3 direction;
    float length = 0.0f;
    // Subtracting the hit distance from this gives the jounce: zero at rest, positive when
    // compressed.
    float startToRestBottom = 0.0f;
};

// With a compression of 0.1, a droop of 0.2 and a radius of 0.3, the ray starts 0.4 before the
// resting wheel centre, is 0.9 long and reaches the resting wheel's bottom after 0.7. A hit at
// 0.65 then means a jounce of 0.05, and a hit at the very end, 0.9, means -0.2, which is full
// droop.
SuspensionLine LineOf(const VehicleFrame& frame, const KitVehicleWheelsSimData::Wheel& wheel)
{
    SuspensionLine line;
    line.direction = frame.Direction(wheel.travel);
    // A zero direction is left as it is, because normalising it would divide by zero.
    if (line.direction.length2() > 0.0)
        line.direction.normalize();
    const float radius = wheel.wheel.mRadius;
    const btVector3 rest = frame.Point(wheel.centreOffset);
    line.start = rest - line.direction * (wheel.suspension.mMaxCompression + radius);
    line.length = wheel.suspension.mMaxCompression + wheel.suspension.mMaxDroop + 2.0f * radius;
    line.startToRestBottom = wheel.suspension.mMaxCompression + 2.0f * radius;
    return line;
}

// Splits a force at a point into the same force through the centre of mass and the torque it makes
// about it. A force of 100 up the y axis, acting 2 ahead along z, gives a torque of -200 about x.
// Vanishingly small forces are dropped without a call to the actor.
void AddForceAt(KitRigidDynamic& actor, const VehicleFrame& frame, const btVector3& force,
                const btVector3& point)
{
    if (!force.fuzzyZero())
    {
        actor.addForce(ToKit(force), KitForceMode::kForce, true);
        actor.addTorque(ToKit((point - frame.centreOfMass).cross(force)), KitForceMode::kForce, true);
    }
}

// Turns NaN and infinity into zero, so that one bad input does not spread into the wheel's state
// or the body's forces.
float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Works in order from the stored hit to the spring force, the slip, the sub-stepped wheel spin and
// the averaged tire force. The spring force has to come before the tire, because it is the load
// the tire function is given. The wheel's state is written whether or not a result is wanted.
void UpdateWheel(KitVehicleNoDrive& vehicle, std::uint32_t id, const VehicleFrame& frame, float timestep,
                 float gravityMagnitude, const KitVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs,
                 KitWheelQueryResult* result)
{
    const KitVehicleWheelsSimData& sim = *vehicle.mWheelsSimData;
    const KitVehicleWheelsSimData::Wheel& data = sim.getWheel(id);
    KitVehicleWheelsDynData::Wheel& dyn = vehicle.mWheelsDynData.wheels[id];
    KitRigidDynamic& actor = *vehicle.getRigidDynamicActor();
    const SuspensionLine line = LineOf(frame, data);
    // The floor keeps the divisions by the radius below finite for a wheel with no radius.
    const float radius = std::max(data.wheel.mRadius, 1e-5f);
    const float maxCompression = data.suspension.mMaxCompression;
    const float maxDroop = data.suspension.mMaxDroop;

    bool inAir = !dyn.rayHit;
    float jounce = -maxDroop;
    if (!inAir)
    {
        // Jounce is kept between -maxDroop and maxCompression. With the limits 0.2 and 0.1 and a
        // rest distance of 0.7, a hit at 0.55 gives 0.15, which is cut to 0.1; a hit beyond 0.9
        // counts as no contact.
        jounce = line.startToRestBottom - dyn.hit.distance;
        if (jounce < -maxDroop)
        {
            inAir = true;
            jounce = -maxDroop;
        }
        jounce = std::min(jounce, maxCompression);
    }
    // Measured from full droop, so it is never negative for sensible limits and the spring pushes
    // nothing when fully extended. A jounce of 0.05 with a droop of 0.2 gives 0.25, or a force of
    // 5000 at a strength of 20000.
    const float compression = jounce + maxDroop;
    float springForce = 0.0f;
    if (!inAir)
    {
        // The damper speed needs a previous contact. Without that test, a landing that takes
        // jounce from -0.2 to 0.05 in 0.01 seconds would read as a speed of 25 and add a large
        // damping spike.
        const float speed = dyn.hadContact && timestep > 0.0f ? (jounce - dyn.lastJounce) / timestep : 0.0f;
        // Held at zero or above, so a fast rebound cannot make the suspension pull the body
        // towards the ground.
        springForce = std::max(0.0f, Finite(data.suspension.mSpringStrength * compression +
                                            data.suspension.mSpringDamperRate * speed));
    }
    // Written only after the speed above has used the previous values.
    dyn.hadContact = !inAir;
    dyn.lastJounce = jounce;

    const btVector3 up = -line.direction;
    const btVector3 suspPoint = frame.Point(data.suspForceOffset);
    const btVector3 tirePoint = frame.Point(data.tireForceOffset);
    // Without contact, or with a degenerate hit normal, the suspension axis stands in for the
    // ground normal, so the directions below still have a plane to work in.
    btVector3 normal = inAir ? up : ToBullet(dyn.hit.normal);
    if (normal.length2() < 1e-12)
        normal = up;
    normal.normalize();
    // The ground pushes along its normal; the suspension's linkage carries what the spring does not,
    // so a body pitched against a slope is not pushed along it.
    AddForceAt(actor, frame, (normal.dot(up) > 0.0 ? normal : up) * springForce, suspPoint);
    // The body's z axis is flattened onto the ground plane, so tire forces act along the surface
    // and do not lift the body.
    btVector3 forward = frame.Direction({0.0f, 0.0f, 1.0f});
    forward -= normal * normal.dot(forward);
    if (forward.length2() < 1e-12)
        forward = frame.Direction({0.0f, 0.0f, 1.0f});
    forward.normalize();
    // For a ground normal along y and forward along z, this is the x axis.
    const btVector3 lateral = normal.cross(forward).normalized();

    // This is the body's velocity at the tire point; the wheel's own spin enters later through
    // omega.
    const btVector3 contactVelocity = frame.VelocityAt(tirePoint);
    const float longSpeed = float(contactVelocity.dot(forward));
    const float latSpeed = float(contactVelocity.dot(lateral));
    // The floor keeps slip from blowing up near standstill. At a forward speed of 0.5 and a floor
    // of 4, a sideways speed of 2 gives atan(2 / 4), about 0.46, instead of atan(2 / 0.5), about
    // 1.33.
    const float denominator = std::max(std::fabs(longSpeed), sim.getMinLongSlipDenominator());
    const float lateralSlip = inAir ? 0.0f : std::atan(latSpeed / denominator);
    // Forward speed below the threshold selects the low-speed count. Sub-steps refine only the
    // wheel's spin; the body's velocity and the spring force stay fixed throughout. The lower
    // limit of 1 protects the divisions by this count.
    const std::uint32_t subSteps = std::max<std::uint32_t>(
        1, sim.getSubStepCount(std::fabs(longSpeed) < sim.getSubStepThresholdSpeed()));
    const float subStep = timestep / float(subSteps);
    // A wheel without a positive moment of inertia is given 1, since the torques are divided by
    // it.
    const float moi = data.wheel.mMOI > 0.0f ? data.wheel.mMOI : 1.0f;
    // Every contact is looked up as surface type 0, and a tire type past the table uses its last
    // column. An empty table gives a friction of 1.
    const float friction = frictionPairs.getNbSurfaceTypes() > 0 && frictionPairs.getNbTireTypes() > 0
                               ? frictionPairs.getTypePairFriction(
                                     0, std::min(data.tire.mType, frictionPairs.getNbTireTypes() - 1))
                               : 1.0f;
    const float recipGravity = gravityMagnitude > 0.0f ? 1.0f / gravityMagnitude : 0.0f;
    // The load the wheel carries at rest, used to normalise the spring force: a sprung mass of 300
    // at a gravity of 10 gives 3000, so a spring force of 4500 is a load of 1.5. It is zero
    // without gravity or mass, which is why that division is guarded.
    const float restLoad = std::max(data.suspension.mSprungMass, 0.0f) * gravityMagnitude;

    float longForceSum = 0.0f, latForceSum = 0.0f, longSlip = 0.0f;
    float omega = dyn.rotationSpeed;
    for (std::uint32_t step = 0; step < subSteps; ++step)
    {
        float wheelTorque = 0.0f, longForce = 0.0f, latForce = 0.0f, align = 0.0f;
        // Positive when the wheel spins faster than it rolls: an omega of 40 with a radius of 0.3
        // moves the tread at 12, so at a forward speed of 10 the slip is 0.2. A locked wheel gives
        // -1 once the speed is above the denominator's floor. The value of the last sub-step is
        // the one reported.
        longSlip = inAir ? 0.0f : (omega * radius - longSpeed) / denominator;
        // Without contact, a tire function or its data, the forces stay zero, and the wheel spins
        // under drive, damping and brake alone.
        if (!inAir && vehicle.mWheelsDynData.tireForce != nullptr && dyn.tireForceData != nullptr)
            vehicle.mWheelsDynData.tireForce(
                dyn.tireForceData, friction, longSlip, lateralSlip, 0.0f, omega, radius, 1.0f / radius,
                restLoad, restLoad > 0.0f ? springForce / restLoad : 0.0f, springForce, gravityMagnitude,
                recipGravity, wheelTorque, longForce, latForce, align);
        longForce = Finite(longForce);
        latForce = Finite(latForce);
        wheelTorque = Finite(wheelTorque);
        // Drive and damping, then the tire's torque, which stops at rolling without slip.
        omega += subStep * (dyn.driveTorque - data.wheel.mDampingRate * omega) / moi;
        // The spin at which the tread matches the forward speed, that is, no slip.
        const float rolling = longSpeed / radius;
        const float beforeTire = omega;
        omega += subStep * wheelTorque / moi;
        // A sign change means that the tire's torque carried the spin past rolling within this
        // sub-step. With rolling at 30, going from 32 to 27 gives 2 * -3, so omega is set to 30.
        // Otherwise a light wheel could swing from side to side of the rolling speed without
        // settling.
        if (!inAir && (beforeTire - rolling) * (omega - rolling) < 0.0f)
            omega = rolling;
        const float brake = std::max(0.0f, std::min(dyn.brakeTorque, data.wheel.mMaxBrakeTorque));
        const float brakeChange = subStep * brake / moi;
        // A brake can only slow the wheel, never reverse it. With a change of 1 per sub-step, an
        // omega of -5 becomes -4 and one of 0.6 stops at 0. It comes after drive and tire, so a
        // strong enough brake holds the wheel still.
        omega = std::fabs(omega) <= brakeChange ? 0.0f : omega - std::copysign(brakeChange, omega);
        omega = Finite(omega);
        // fmod keeps the sign, so the angle stays within one turn either way and is negative for a
        // wheel rolling backwards.
        dyn.rotationAngle = std::fmod(dyn.rotationAngle + omega * subStep, 6.2831853f);
        longForceSum += longForce;
        latForceSum += latForce;
    }
    dyn.rotationSpeed = omega;
    // The body receives one force for the whole step, so the sub-steps are averaged: four
    // sub-steps of 100 must give 100, not 400.
    const float longForce = longForceSum / float(subSteps);
    const float latForce = latForceSum / float(subSteps);
    if (!inAir)
        AddForceAt(actor, frame, forward * longForce + lateral * latForce, tirePoint);

    // Results are optional, and the forces and wheel state are complete by this point.
    if (result == nullptr)
        return;
    result->suspLineStart = ToKit(line.start);
    result->suspLineDir = ToKit(line.direction);
    result->suspLineLength = line.length;
    result->isInAir = inAir;
    // The contact fields are cleared in the air, because dyn.hit may still hold an earlier
    // contact.
    result->tireContactActor = inAir ? nullptr : dyn.hit.actor;
    result->tireContactShape = inAir ? nullptr : dyn.hit.shape;
    result->tireSurfaceType = inAir ? kKitVehicleNoSurfaceType : 0u;
    result->tireContactPoint = inAir ? KitVec3{} : dyn.hit.position;
    result->tireContactNormal = inAir ? KitVec3{} : ToKit(normal);
    result->tireFriction = inAir ? 0.0f : friction;
    result->suspJounce = jounce;
    result->suspSpringForce = springForce;
    result->tireLongitudinalDir = ToKit(forward);
    result->tireLateralDir = ToKit(lateral);
    result->longitudinalSlip = longSlip;
    result->lateralSlip = lateralSlip;
    result->steerAngle = dyn.steerAngle;
    // The direction points along the droop, so subtracting a positive jounce moves the wheel
    // centre towards the body.
    const btVector3 centre = frame.Point(data.centreOffset) - line.direction * jounce;
    // Undoes the rotation about the centre of mass, then adds that centre's local position, which
    // gives a pose relative to the actor's origin as shapes use it.
    const btVector3 local = quatRotate(frame.rotation.inverse(), centre - frame.centreOfMass) +
                            ToBullet(actor.getCMassLocalPose().p);
    result->localPose.p = ToKit(local);
    const btQuaternion spin(btVector3(1, 0, 0), dyn.rotationAngle);
    result->localPose.q = FromBullet(spin);
}
} // namespace

// --- wheels' fixed data ---

KitVehicleWheelsSimData* KitVehicleWheelsSimData::allocate(std::uint32_t count)
{
    // The wheel count is fixed here for the object's life, and every id is checked against it.
    auto* data = new KitVehicleWheelsSimData();
    data->nbWheels = count;
    data->wheels = AllocateArray<Wheel>(count, "KitVehicleWheelsSimData");
    return data;
}

KitVehicleWheelsSimData::~KitVehicleWheelsSimData()
{
    KitFree(wheels);
}

void KitVehicleWheelsSimData::free()
{
    // The object must have come from allocate, and no pointer or reference into it may be used
    // afterwards.
    delete this;
}

// A shared default wheel that lets the getters return a reference even for an id out of range.
const KitVehicleWheelsSimData::Wheel& KitVehicleWheelsSimData::emptyWheel()
{
    static const Wheel wheel;
    return wheel;
}

// Setters ignore an id out of range, and getters answer it with the default wheel's field. For a
// valid id the reference points into the wheel array, so it shows later changes and dies with the
// object.
#define KIT_WHEEL_FIELD(Setter, Getter, Type, field)                                                         \
    void KitVehicleWheelsSimData::Setter(std::uint32_t id, const Type& value)                                \
    {                                                                                                        \
        if (id < nbWheels)                                                                                   \
            wheels[id].field = value;                                                                        \
    }                                                                                                        \
    const Type& KitVehicleWheelsSimData::Getter(std::uint32_t id) const                                      \
    {                                                                                                        \
        return id < nbWheels ? wheels[id].field : emptyWheel().field;                                        \
    }

KIT_WHEEL_FIELD(setWheelData, getWheelData, KitVehicleWheelData, wheel)
KIT_WHEEL_FIELD(setSuspensionData, getSuspensionData, KitVehicleSuspensionData, suspension)
KIT_WHEEL_FIELD(setTireData, getTireData, KitVehicleTireData, tire)
KIT_WHEEL_FIELD(setSuspTravelDirection, getSuspTravelDirection, KitVec3, travel)
KIT_WHEEL_FIELD(setSuspForceAppPointOffset, getSuspForceAppPointOffset, KitVec3, suspForceOffset)
KIT_WHEEL_FIELD(setTireForceAppPointOffset, getTireForceAppPointOffset, KitVec3, tireForceOffset)
KIT_WHEEL_FIELD(setWheelCentreOffset, getWheelCentreOffset, KitVec3, centreOffset)
KIT_WHEEL_FIELD(setSceneQueryFilterData, getSceneQueryFilterData, KitFilterData, filter)
#undef KIT_WHEEL_FIELD

void KitVehicleWheelsSimData::setWheelShapeMapping(std::uint32_t id, std::int32_t shapeIndex)
{
    if (id < nbWheels)
        wheels[id].shapeMapping = shapeIndex;
}

std::int32_t KitVehicleWheelsSimData::getWheelShapeMapping(std::uint32_t id) const
{
    return id < nbWheels ? wheels[id].shapeMapping : -1;
}

void KitVehicleWheelsSimData::disableWheel(std::uint32_t id)
{
    if (id < nbWheels)
        wheels[id].disabled = true;
}

void KitVehicleWheelsSimData::enableWheel(std::uint32_t id)
{
    if (id < nbWheels)
        wheels[id].disabled = false;
}

bool KitVehicleWheelsSimData::getIsWheelDisabled(std::uint32_t id) const
{
    // An unknown id counts as disabled, so code that skips disabled wheels skips it too.
    return id >= nbWheels || wheels[id].disabled;
}

void KitVehicleWheelsSimData::setSubStepCount(float thresholdSpeed, std::uint32_t low, std::uint32_t high)
{
    subStepThreshold = thresholdSpeed;
    // Counts are held between 1 and 255, so 0 becomes 1 and 1000 becomes 255.
    lowSubSteps = std::clamp<std::uint32_t>(low, 1, 255);
    highSubSteps = std::clamp<std::uint32_t>(high, 1, 255);
}

void KitVehicleWheelsSimData::setMinLongSlipDenominator(float value)
{
    // Slip is divided by this value, so zero, negative and non-finite input is ignored and the
    // earlier value stays.
    if (value > 0.0f && std::isfinite(value))
        minLongSlipDenominator = value;
}

void KitVehicleWheelsSimData::copy(const KitVehicleWheelsSimData& source, std::uint32_t sourceId,
                                   std::uint32_t id)
{
    // Copies the whole wheel, including its shape mapping and disabled flag. The call does nothing
    // if either id is out of range.
    if (id < nbWheels && sourceId < source.nbWheels)
        wheels[id] = source.wheels[sourceId];
}

// --- wheels' changing state ---

void KitVehicleWheelsDynData::setToRestState()
{
    // Clears motion and contact only; torques, steer angle, user data and tire data stay. With
    // hadContact false, the next contact starts without damper speed, and with rayHit false the
    // wheel is in the air until a new ray hits.
    for (std::uint32_t i = 0; i < nbWheels; ++i)
    {
        wheels[i].rotationSpeed = 0.0f;
        wheels[i].rotationAngle = 0.0f;
        wheels[i].lastJounce = 0.0f;
        wheels[i].hadContact = false;
        wheels[i].rayHit = false;
    }
}

// Works like the sim data's macro but passes by value, with the answer for an id out of range
// given by the caller. The pointers set this way are stored as they are and not owned.
#define KIT_DYN_FIELD(Setter, Getter, Type, field, empty)                                                    \
    void KitVehicleWheelsDynData::Setter(std::uint32_t id, Type value)                                       \
    {                                                                                                        \
        if (id < nbWheels)                                                                                   \
            wheels[id].field = value;                                                                        \
    }                                                                                                        \
    Type KitVehicleWheelsDynData::Getter(std::uint32_t id) const                                             \
    {                                                                                                        \
        return id < nbWheels ? wheels[id].field : empty;                                                     \
    }

KIT_DYN_FIELD(setWheelRotationSpeed, getWheelRotationSpeed, float, rotationSpeed, 0.0f)
KIT_DYN_FIELD(setWheelRotationAngle, getWheelRotationAngle, float, rotationAngle, 0.0f)
KIT_DYN_FIELD(setUserData, getUserData, void*, userData, nullptr)
KIT_DYN_FIELD(setTireForceShaderData, getTireForceShaderData, const void*, tireForceData, nullptr)
#undef KIT_DYN_FIELD

// --- the vehicle ---

KitVehicleNoDrive* KitVehicleNoDrive::allocate(std::uint32_t count)
{
    // A refused count reports an error and returns null, so callers must check the result.
    if (count == 0 || count > kKitVehicleMaxWheels)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "KitVehicleNoDrive::allocate: %u wheels",
                   unsigned(count));
        return nullptr;
    }
    // Both arrays get the same count, so one wheel id is valid in both or in neither.
    auto* vehicle = new KitVehicleNoDrive();
    vehicle->mWheelsSimData = KitVehicleWheelsSimData::allocate(count);
    vehicle->mWheelsDynData.nbWheels = count;
    vehicle->mWheelsDynData.wheels =
        AllocateArray<KitVehicleWheelsDynData::Wheel>(count, "KitVehicleWheelsDynData");
    return vehicle;
}

KitVehicleNoDrive::~KitVehicleNoDrive()
{
    mWheelsSimData->free();
    KitFree(mWheelsDynData.wheels);
}

void KitVehicleNoDrive::free()
{
    delete this;
}

void KitVehicleNoDrive::setup(KitPhysics&, KitRigidDynamic& body, const KitVehicleWheelsSimData& simData)
{
    // The body is only pointed to: the destructor does not release it, so it must outlive its use
    // by the vehicle.
    actor = &body;
    // The settings are copied, so later changes to simData do not reach the vehicle. If simData
    // has fewer wheels, copy ignores the missing ids and the vehicle's own values stay.
    for (std::uint32_t i = 0; i < mWheelsSimData->getNbWheels(); ++i)
        mWheelsSimData->copy(simData, i, i);
    // copy moves only per-wheel data, so the settings shared by all wheels are passed on
    // separately. The count for true is the low-speed one and has to come first.
    mWheelsSimData->setSubStepCount(simData.getSubStepThresholdSpeed(), simData.getSubStepCount(true),
                                    simData.getSubStepCount(false));
    mWheelsSimData->setMinLongSlipDenominator(simData.getMinLongSlipDenominator());
}

void KitVehicleNoDrive::setToRestState()
{
    mWheelsDynData.setToRestState();
}

void KitVehicleNoDrive::setDriveTorque(std::uint32_t id, float torque)
{
    if (id < mWheelsDynData.nbWheels)
        mWheelsDynData.wheels[id].driveTorque = Finite(torque);
}

void KitVehicleNoDrive::setBrakeTorque(std::uint32_t id, float torque)
{
    // Negative and non-finite torques become zero. The wheel's own maximum is applied later, in
    // UpdateWheel.
    if (id < mWheelsDynData.nbWheels)
        mWheelsDynData.wheels[id].brakeTorque = std::max(0.0f, Finite(torque));
}

void KitVehicleNoDrive::setSteerAngle(std::uint32_t id, float angle)
{
    if (id < mWheelsDynData.nbWheels)
        mWheelsDynData.wheels[id].steerAngle = Finite(angle);
}

float KitVehicleNoDrive::getDriveTorque(std::uint32_t id) const
{
    return id < mWheelsDynData.nbWheels ? mWheelsDynData.wheels[id].driveTorque : 0.0f;
}

float KitVehicleNoDrive::getBrakeTorque(std::uint32_t id) const
{
    return id < mWheelsDynData.nbWheels ? mWheelsDynData.wheels[id].brakeTorque : 0.0f;
}

// --- friction pairs ---

KitVehicleDrivableSurfaceToTireFrictionPairs*
KitVehicleDrivableSurfaceToTireFrictionPairs::allocate(std::uint32_t maxTireTypes,
                                                       std::uint32_t maxSurfaceTypes)
{
    auto* pairs = new KitVehicleDrivableSurfaceToTireFrictionPairs();
    pairs->maxTires = maxTireTypes;
    pairs->maxSurfaces = maxSurfaceTypes;
    // Reserves the largest table; setup may then use a smaller one within it as often as needed.
    pairs->friction = AllocateArray<float>(maxTireTypes * maxSurfaceTypes, "KitVehicleFrictionPairs");
    return pairs;
}

KitVehicleDrivableSurfaceToTireFrictionPairs::~KitVehicleDrivableSurfaceToTireFrictionPairs()
{
    KitFree(friction);
}

void KitVehicleDrivableSurfaceToTireFrictionPairs::setup(std::uint32_t nbTireTypes,
                                                         std::uint32_t nbSurfaceTypes,
                                                         const KitMaterial* const*, const std::uint32_t*)
{
    // Types beyond the allocated limits are dropped. Every pair goes back to a friction of 1, so
    // setTypePairFriction has to be called after setup, not before it.
    nbTires = std::min(nbTireTypes, maxTires);
    nbSurfaces = std::min(nbSurfaceTypes, maxSurfaces);
    for (std::uint32_t i = 0; i < nbTires * nbSurfaces; ++i)
        friction[i] = 1.0f;
}

void KitVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(std::uint32_t surfaceType,
                                                                       std::uint32_t tireType, float value)
{
    // Rows are surfaces, spaced by the tire types in use rather than the allocated maximum: with 3
    // tire types, surface 2 and tire 1 are at 2 * 3 + 1 = 7. A pair out of range is ignored.
    if (surfaceType < nbSurfaces && tireType < nbTires)
        friction[surfaceType * nbTires + tireType] = value;
}

float KitVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(std::uint32_t surfaceType,
                                                                        std::uint32_t tireType) const
{
    // Must use the same index formula as the setter; a pair out of range reads as no friction.
    return surfaceType < nbSurfaces && tireType < nbTires ? friction[surfaceType * nbTires + tireType] : 0.0f;
}

void KitVehicleDrivableSurfaceToTireFrictionPairs::release()
{
    delete this;
}

// --- library entry points ---

bool KitInitVehicleSDK(KitPhysics& physics)
{
    s_VehiclePhysics = &physics;
    return true;
}

void KitCloseVehicleSDK()
{
    s_VehiclePhysics = nullptr;
}

bool KitIsVehicleSDKRunning()
{
    return s_VehiclePhysics != nullptr;
}

// Finds masses that add up to totalMass and balance about the centre of mass along the two axes
// across gravity. Where several answers fit, it takes the one with the smallest sum of squares,
// which spreads the load evenly. These are equalities only, so a centre of mass outside the wheels
// can give a negative mass, which UpdateWheel treats as zero rest load.
void KitVehicleComputeSprungMasses(std::uint32_t count, const KitVec3* positions, const KitVec3& centreOfMass,
                                   float totalMass, std::uint32_t gravityAxis, float* sprungMasses)
{
    if (count == 0)
        return;
    // Picks the two axes other than gravity's: 0 gives 1 and 2, 1 gives 0 and 2, and 2 gives 0 and
    // 1.
    const int a = gravityAxis == 0 ? 1 : 0;
    const int b = gravityAxis == 2 ? 1 : 2;
    auto coordinate = [](const KitVec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); };
    // Rows of the constraints: sum m_i = M, sum m_i (x_i - c) = 0 on each balanced axis.
    double rows[3][kKitVehicleMaxWheels] = {};
    // Positions are taken relative to the centre of mass, so the balance rows must sum to zero.
    double rhs[3] = {totalMass, 0.0, 0.0};
    // The table holds at most kKitVehicleMaxWheels columns; wheels beyond that get a mass of zero
    // at the end.
    const std::uint32_t n = std::min(count, kKitVehicleMaxWheels);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        rows[0][i] = 1.0;
        rows[1][i] = coordinate(positions[i], a) - coordinate(centreOfMass, a);
        rows[2][i] = coordinate(positions[i], b) - coordinate(centreOfMass, b);
    }
    // Least-norm solution m = A^T (A A^T)^-1 rhs over the constraints that can be met.
    const int sets[4][3] = {{0, 1, 2}, {0, 1, -1}, {0, 2, -1}, {0, -1, -1}};
    // Tries the strictest set first and drops balance axes that the layout cannot satisfy
    // independently. Two wheels at z = 1 and z = -3, with gravity on y and the centre at 0, have
    // an all-zero x row, so the first two sets are singular. The third, total and z balance, gives
    // 750 and 250 for a mass of 1000. The last set alone is an even split.
    for (const auto& set : sets)
    {
        int used[3];
        int k = 0;
        for (int r : set)
            if (r >= 0)
                used[k++] = r;
        // The products of the chosen rows with each other, A A^T, which is only k by k however
        // many wheels there are.
        double g[3][3] = {};
        for (int r = 0; r < k; ++r)
            for (int c = 0; c < k; ++c)
                for (std::uint32_t i = 0; i < n; ++i)
                    g[r][c] += rows[used[r]][i] * rows[used[c]][i];
        double y[3] = {rhs[used[0]], k > 1 ? rhs[used[1]] : 0.0, k > 2 ? rhs[used[2]] : 0.0};
        // Gaussian elimination with a conditioning check.
        double scale = 0.0;
        // The largest diagonal entry makes the test below relative, so it does not depend on the
        // units of the positions.
        for (int r = 0; r < k; ++r)
            scale = std::max(scale, std::fabs(g[r][r]));
        bool singular = scale <= 0.0;
        for (int p = 0; p < k && !singular; ++p)
        {
            int best = p;
            // Taking the largest remaining entry as pivot keeps the division below from magnifying
            // rounding errors.
            for (int r = p + 1; r < k; ++r)
                if (std::fabs(g[r][p]) > std::fabs(g[best][p]))
                    best = r;
            if (std::fabs(g[best][p]) <= 1e-9 * scale)
            {
                singular = true;
                break;
            }
            std::swap(g[p], g[best]);
            // The right-hand side has to follow its row, or the equations would be mixed up.
            std::swap(y[p], y[best]);
            for (int r = p + 1; r < k; ++r)
            {
                const double f = g[r][p] / g[p][p];
                for (int c = p; c < k; ++c)
                    g[r][c] -= f * g[p][c];
                y[r] -= f * y[p];
            }
        }
        if (singular)
            continue;
        double lambda[3] = {};
        // Back substitution from the last row up, since each row needs the multipliers after it.
        for (int r = k - 1; r >= 0; --r)
        {
            double s = y[r];
            for (int c = r + 1; c < k; ++c)
                s -= g[r][c] * lambda[c];
            lambda[r] = s / g[r][r];
        }
        // Turns the multipliers back into one mass per wheel, m = A^T lambda.
        for (std::uint32_t i = 0; i < n; ++i)
        {
            double m = 0.0;
            for (int r = 0; r < k; ++r)
                m += rows[used[r]][i] * lambda[r];
            sprungMasses[i] = float(m);
        }
        for (std::uint32_t i = n; i < count; ++i)
            sprungMasses[i] = 0.0f;
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        sprungMasses[i] = totalMass / float(count);
}

void KitVehicleSuspensionRaycasts(KitBatchQuery& batchQuery, std::uint32_t nbVehicles,
                                  KitVehicleNoDrive** vehicles, std::uint32_t nbResults,
                                  KitRaycastQueryResult* results)
{
    struct Slot
    {
        KitVehicleNoDrive* vehicle;
        std::uint32_t wheel;
    };
    // Wheels that no longer fit in either the result array or the batch get no ray and stay in the
    // air.
    const std::uint32_t capacity = std::min(nbResults, batchQuery.getDesc().maxRaycasts);
    // The batch writes to its own buffer, so any other array would never receive the hits. In that
    // case the call returns with the wheels' stored hits unchanged.
    if (results != batchQuery.getDesc().userRaycastResultBuffer)
        return;
    std::uint32_t queued = 0;
    // Every wheel starts in the air; the ones whose ray is cast take its block below.
    for (std::uint32_t v = 0; v < nbVehicles; ++v)
    {
        KitVehicleNoDrive* vehicle = vehicles[v];
        if (vehicle == nullptr || vehicle->getRigidDynamicActor() == nullptr)
            continue;
        const VehicleFrame frame = FrameOf(*vehicle->getRigidDynamicActor());
        for (std::uint32_t w = 0; w < vehicle->getNbWheels(); ++w)
        {
            // Cleared before the skip below, so a disabled wheel does not keep an old hit.
            vehicle->mWheelsDynData.wheels[w].rayHit = false;
            if (vehicle->mWheelsSimData->getIsWheelDisabled(w) || queued >= capacity)
                continue;
            const SuspensionLine line = LineOf(frame, vehicle->mWheelsSimData->getWheel(w));
            if (batchQuery.raycast(ToKit(line.start), ToKit(line.direction), line.length,
                                   kHitPosition | kHitNormal | kHitDistance,
                                   vehicle->mWheelsSimData->getSceneQueryFilterData(w), vehicle))
            {
                // The wheel index is stored as an integer in the pointer's bits; it is not an
                // address and must not be dereferenced.
                results[queued].userData = reinterpret_cast<void*>(std::uintptr_t(w));
                ++queued;
            }
        }
    }
    // The blocks are read only after this call, which runs the queued rays.
    batchQuery.execute();
    // The queue order is the wheel order above: give each block back to its wheel.
    std::uint32_t index = 0;
    // This walk has to skip the same vehicles and wheels as the queueing loop above, so a new skip
    // condition must go into both.
    for (std::uint32_t v = 0; v < nbVehicles && index < queued; ++v)
    {
        KitVehicleNoDrive* vehicle = vehicles[v];
        if (vehicle == nullptr || vehicle->getRigidDynamicActor() == nullptr)
            continue;
        for (std::uint32_t w = 0; w < vehicle->getNbWheels() && index < queued; ++w)
        {
            if (vehicle->mWheelsSimData->getIsWheelDisabled(w))
                continue;
            const KitRaycastQueryResult& result = results[index++];
            KitVehicleWheelsDynData::Wheel& dyn = vehicle->mWheelsDynData.wheels[w];
            // On a miss dyn.hit keeps its old contents, so rayHit must be checked before reading
            // it.
            dyn.rayHit = result.hasBlock;
            if (result.hasBlock)
                dyn.hit = result.block;
        }
    }
}

void KitVehicleUpdates(float timestep, const KitVec3& gravity,
                       const KitVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs,
                       std::uint32_t nbVehicles, KitVehicleNoDrive** vehicles,
                       KitVehicleWheelQueryResults* vehicleWheelQueryResults)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative steps.
    if (!(timestep > 0.0f) || !std::isfinite(timestep))
        return;
    // Only the strength of gravity is used here; the suspension's direction comes from each
    // wheel's travel.
    const float g = float(ToBullet(gravity).length());
    for (std::uint32_t v = 0; v < nbVehicles; ++v)
    {
        KitVehicleNoDrive* vehicle = vehicles[v];
        if (vehicle == nullptr || vehicle->getRigidDynamicActor() == nullptr)
            continue;
        KitRigidDynamic& actor = *vehicle->getRigidDynamicActor();
        // Forces are meant for a dynamic body in a scene, so other vehicles are skipped and their
        // wheels keep their state.
        if (actor.getScene() == nullptr || actor.isKinematic())
            continue;
        const VehicleFrame frame = FrameOf(actor);
        // The results run parallel to the vehicles, so a skipped vehicle leaves its entry
        // untouched and the others keep their places.
        KitVehicleWheelQueryResults* results =
            vehicleWheelQueryResults != nullptr ? &vehicleWheelQueryResults[v] : nullptr;
        for (std::uint32_t w = 0; w < vehicle->getNbWheels(); ++w)
        {
            if (vehicle->mWheelsSimData->getIsWheelDisabled(w))
                continue;
            // A shorter or absent result array is allowed: wheels past its end are still simulated
            // but not reported.
            KitWheelQueryResult* result = results != nullptr && results->wheelQueryResults != nullptr &&
                                                  w < results->nbWheelQueryResults
                                              ? &results->wheelQueryResults[w]
                                              : nullptr;
            UpdateWheel(*vehicle, w, frame, timestep, g, frictionPairs, result);
        }
    }
}

} // namespace PhysicsKit
