#pragma once

// Ray-cast vehicles without a drive train: a dynamic actor carried by up to 20 wheels, each a
// suspension ray, a spring and damper, a spinning wheel and a tire whose forces come from a
// tire-force function the caller supplies.
//
// Per step a caller first casts every wheel's suspension ray through a batch query
// (KitVehicleSuspensionRaycasts), then updates the vehicles (KitVehicleUpdates). A wheel's
// suspension runs along its travel direction (actor frame) from full compression to full droop;
// the spring force is springStrength × compression + damperRate × compression speed, where the
// compression is measured from full droop, and is never negative. The tire load is the spring
// force. The longitudinal slip is (ω r − v_long) / max(|v_long|, the minimum denominator), the
// lateral slip atan(v_lat / max(|v_long|, the minimum denominator)) with v the actor's velocity at
// the tire force point along the contact's forward and lateral directions (forward is the actor's
// +Z on the contact plane, lateral = normal × forward). The wheel spins by drive, brake, damping
// and the tire's torque; a tire torque never drives the wheel past rolling without slip within one
// sub-step. Below the threshold speed the tire and spin update runs in the lower sub-step count.
// Suspension and tire forces are applied at their force application points; the suspension force
// acts along the contact normal (along the suspension when the normal faces away from it).
//
// Offsets (wheel centre, force application points) are in the actor's rotation frame relative to
// the actor's centre of mass; the wheel centre offset is the centre at rest (no compression).
//
// Threads: main thread, while nothing steps the scene. The tire-force function runs on the
// calling thread.

#include "PhysicsKit/KitBatchQuery.h"
#include "PhysicsKit/KitTypes.h"

#include <cstdint>

namespace PhysicsKit
{
class KitPhysics;
class KitRigidDynamic;
class KitRigidActor;
class KitShape;
class KitMaterial;

inline constexpr std::uint32_t kKitVehicleMaxWheels = 20;
inline constexpr std::uint32_t kKitVehicleNoSurfaceType = 0xFFFFFFFFu;

struct KitVehicleWheelData
{
    float mRadius = 0.0f;
    float mWidth = 0.0f;
    float mMass = 20.0f;
    float mMOI = 0.0f;
    float mDampingRate = 0.25f;
    float mMaxBrakeTorque = 1500.0f;
    float mMaxHandBrakeTorque = 0.0f;
    float mMaxSteer = 0.0f;
    float mToeAngle = 0.0f;
};

struct KitVehicleSuspensionData
{
    float mSpringStrength = 0.0f;
    float mSpringDamperRate = 0.0f;
    float mMaxCompression = 0.3f;
    float mMaxDroop = 0.1f;
    float mSprungMass = 0.0f;
    float mCamberAtRest = 0.0f;
    float mCamberAtMaxCompression = 0.0f;
    float mCamberAtMaxDroop = 0.0f;
};

struct KitVehicleTireData
{
    float mLatStiffX = 2.0f;
    float mLatStiffY = 17.904932f;
    float mLongitudinalStiffnessPerUnitGravity = 1000.0f;
    float mCamberStiffnessPerUnitGravity = 5.729578f;
    float mFrictionVsSlipGraph[3][2] = {{0.0f, 1.0f}, {0.1f, 1.0f}, {1.0f, 1.0f}};
    std::uint32_t mType = 0;
};

// The tire-force function: the tire's force data, the surface friction, the slips, the camber,
// the wheel's spin and radius, loads and gravity in; the torque on the wheel, the longitudinal and
// lateral force magnitudes and the aligning moment out.
using KitVehicleTireForceFunction = void (*)(const void* tireForceData, float tireFriction, float longSlip,
                                             float latSlip, float camber, float wheelOmega, float wheelRadius,
                                             float recipWheelRadius, float restTireLoad,
                                             float normalisedTireLoad, float tireLoad, float gravity,
                                             float recipGravity, float& wheelTorque, float& tireLongForceMag,
                                             float& tireLatForceMag, float& tireAlignMoment);

// What the last update found for a wheel.
struct KitWheelQueryResult
{
    KitVec3 suspLineStart;
    KitVec3 suspLineDir;
    float suspLineLength = 0.0f;
    bool isInAir = true;
    KitRigidActor* tireContactActor = nullptr;
    KitShape* tireContactShape = nullptr;
    std::uint32_t tireSurfaceType = kKitVehicleNoSurfaceType;
    KitVec3 tireContactPoint;
    KitVec3 tireContactNormal;
    float tireFriction = 0.0f;
    float suspJounce = 0.0f;
    float suspSpringForce = 0.0f;
    KitVec3 tireLongitudinalDir;
    KitVec3 tireLateralDir;
    float longitudinalSlip = 0.0f;
    float lateralSlip = 0.0f;
    float steerAngle = 0.0f;
    KitTransform localPose;
};

struct KitVehicleWheelQueryResults
{
    KitWheelQueryResult* wheelQueryResults = nullptr;
    std::uint32_t nbWheelQueryResults = 0;
};

// The wheels' fixed data. Made for a wheel count; setters ignore indices out of range.
class KitVehicleWheelsSimData
{
public:
    static KitVehicleWheelsSimData* allocate(std::uint32_t nbWheels);
    void free();
    std::uint32_t getNbWheels() const { return nbWheels; }

    void setWheelData(std::uint32_t id, const KitVehicleWheelData& data);
    const KitVehicleWheelData& getWheelData(std::uint32_t id) const;
    void setSuspensionData(std::uint32_t id, const KitVehicleSuspensionData& data);
    const KitVehicleSuspensionData& getSuspensionData(std::uint32_t id) const;
    void setTireData(std::uint32_t id, const KitVehicleTireData& data);
    const KitVehicleTireData& getTireData(std::uint32_t id) const;
    void setSuspTravelDirection(std::uint32_t id, const KitVec3& dir);
    const KitVec3& getSuspTravelDirection(std::uint32_t id) const;
    void setSuspForceAppPointOffset(std::uint32_t id, const KitVec3& offset);
    const KitVec3& getSuspForceAppPointOffset(std::uint32_t id) const;
    void setTireForceAppPointOffset(std::uint32_t id, const KitVec3& offset);
    const KitVec3& getTireForceAppPointOffset(std::uint32_t id) const;
    void setWheelCentreOffset(std::uint32_t id, const KitVec3& offset);
    const KitVec3& getWheelCentreOffset(std::uint32_t id) const;
    void setSceneQueryFilterData(std::uint32_t id, const KitFilterData& data);
    const KitFilterData& getSceneQueryFilterData(std::uint32_t id) const;
    // -1 leaves the wheel without a mapped shape.
    void setWheelShapeMapping(std::uint32_t id, std::int32_t shapeIndex);
    std::int32_t getWheelShapeMapping(std::uint32_t id) const;
    void disableWheel(std::uint32_t id);
    void enableWheel(std::uint32_t id);
    bool getIsWheelDisabled(std::uint32_t id) const;
    // Below thresholdSpeed the tire and spin update runs lowForwardSpeedSubStepCount times a step.
    void setSubStepCount(float thresholdSpeed, std::uint32_t lowForwardSpeedSubStepCount,
                         std::uint32_t highForwardSpeedSubStepCount);
    float getSubStepThresholdSpeed() const { return subStepThreshold; }
    std::uint32_t getSubStepCount(bool lowSpeed) const { return lowSpeed ? lowSubSteps : highSubSteps; }
    void setMinLongSlipDenominator(float value);
    float getMinLongSlipDenominator() const { return minLongSlipDenominator; }
    // Copies wheel `sourceId` of `source` into wheel `id`.
    void copy(const KitVehicleWheelsSimData& source, std::uint32_t sourceId, std::uint32_t id);

    struct Wheel
    {
        KitVehicleWheelData wheel;
        KitVehicleSuspensionData suspension;
        KitVehicleTireData tire;
        KitVec3 travel{0.0f, -1.0f, 0.0f};
        KitVec3 suspForceOffset;
        KitVec3 tireForceOffset;
        KitVec3 centreOffset;
        KitFilterData filter;
        std::int32_t shapeMapping = -1;
        bool disabled = false;
    };
    const Wheel& getWheel(std::uint32_t id) const { return id < nbWheels ? wheels[id] : emptyWheel(); }

private:
    KitVehicleWheelsSimData() = default;
    ~KitVehicleWheelsSimData();
    static const Wheel& emptyWheel();

    Wheel* wheels = nullptr;
    std::uint32_t nbWheels = 0;
    float subStepThreshold = 5.0f;
    std::uint32_t lowSubSteps = 3;
    std::uint32_t highSubSteps = 1;
    float minLongSlipDenominator = 4.0f;
};

// The wheels' changing state: spin, angle, user data and the tire-force data each wheel hands the
// tire-force function.
class KitVehicleWheelsDynData
{
public:
    void setToRestState();
    void setWheelRotationSpeed(std::uint32_t id, float speed);
    float getWheelRotationSpeed(std::uint32_t id) const;
    void setWheelRotationAngle(std::uint32_t id, float angle);
    float getWheelRotationAngle(std::uint32_t id) const;
    void setUserData(std::uint32_t id, void* data);
    void* getUserData(std::uint32_t id) const;
    void setTireForceShaderData(std::uint32_t id, const void* data);
    const void* getTireForceShaderData(std::uint32_t id) const;
    void setTireForceShaderFunction(KitVehicleTireForceFunction function) { tireForce = function; }
    KitVehicleTireForceFunction getTireForceShaderFunction() const { return tireForce; }
    std::uint32_t getNbWheels() const { return nbWheels; }

    struct Wheel
    {
        float rotationSpeed = 0.0f;
        float rotationAngle = 0.0f;
        void* userData = nullptr;
        const void* tireForceData = nullptr;
        float driveTorque = 0.0f;
        float brakeTorque = 0.0f;
        float steerAngle = 0.0f;
        float lastJounce = 0.0f;
        bool hadContact = false;
        // The last suspension ray cast's block.
        bool rayHit = false;
        KitRaycastHit hit;
    };

    // Kit internal.
    Wheel* wheels = nullptr;
    std::uint32_t nbWheels = 0;
    KitVehicleTireForceFunction tireForce = nullptr;
};

class KitVehicleNoDrive
{
public:
    // Null for 0 or more than kKitVehicleMaxWheels wheels.
    static KitVehicleNoDrive* allocate(std::uint32_t nbWheels);
    void free();
    // Takes the actor and a copy of the wheels' data (as many wheels as the vehicle has).
    void setup(KitPhysics& physics, KitRigidDynamic& actor, const KitVehicleWheelsSimData& simData);
    void setToRestState();
    KitRigidDynamic* getRigidDynamicActor() const { return actor; }
    void setRigidDynamicActor(KitRigidDynamic* value) { actor = value; }
    std::uint32_t getNbWheels() const { return mWheelsSimData->getNbWheels(); }

    void setDriveTorque(std::uint32_t id, float torque);
    void setBrakeTorque(std::uint32_t id, float torque);
    void setSteerAngle(std::uint32_t id, float angle);
    float getDriveTorque(std::uint32_t id) const;
    float getBrakeTorque(std::uint32_t id) const;

    KitVehicleWheelsSimData* mWheelsSimData = nullptr;
    KitVehicleWheelsDynData mWheelsDynData;

private:
    KitVehicleNoDrive() = default;
    ~KitVehicleNoDrive();
    KitRigidDynamic* actor = nullptr;
};

// The friction of each (tire type, surface type) pair; the tire-force function may read it.
class KitVehicleDrivableSurfaceToTireFrictionPairs
{
public:
    static KitVehicleDrivableSurfaceToTireFrictionPairs* allocate(std::uint32_t maxTireTypes,
                                                                  std::uint32_t maxSurfaceTypes);
    // Surface types of the given materials (a null material is allowed); every pair's friction 1.
    void setup(std::uint32_t nbTireTypes, std::uint32_t nbSurfaceTypes, const KitMaterial* const* materials,
               const std::uint32_t* surfaceTypes);
    void setTypePairFriction(std::uint32_t surfaceType, std::uint32_t tireType, float value);
    float getTypePairFriction(std::uint32_t surfaceType, std::uint32_t tireType) const;
    std::uint32_t getNbSurfaceTypes() const { return nbSurfaces; }
    std::uint32_t getNbTireTypes() const { return nbTires; }
    void release();

private:
    KitVehicleDrivableSurfaceToTireFrictionPairs() = default;
    ~KitVehicleDrivableSurfaceToTireFrictionPairs();
    float* friction = nullptr;
    std::uint32_t maxTires = 0;
    std::uint32_t maxSurfaces = 0;
    std::uint32_t nbTires = 0;
    std::uint32_t nbSurfaces = 0;
};

bool KitInitVehicleSDK(KitPhysics& physics);
void KitCloseVehicleSDK();
bool KitIsVehicleSDKRunning();

// The masses at `positions` (centre-of-mass frame) that sum to totalMass and put their centre at
// `centreOfMass` on the two axes other than gravityAxis, with the least sum of squares; a layout
// that cannot balance an axis (all wheels in a line) drops that axis.
void KitVehicleComputeSprungMasses(std::uint32_t nbSprungMasses, const KitVec3* positions,
                                   const KitVec3& centreOfMass, float totalMass, std::uint32_t gravityAxis,
                                   float* sprungMasses);

// Queues every enabled wheel's suspension ray (the wheel's filter words; the ray's user data is the
// vehicle) into the batch and runs it. Wheels past `nbResults` or the batch's capacity get no ray
// and count as in the air.
void KitVehicleSuspensionRaycasts(KitBatchQuery& batchQuery, std::uint32_t nbVehicles,
                                  KitVehicleNoDrive** vehicles, std::uint32_t nbResults,
                                  KitRaycastQueryResult* results);

// Steps every vehicle by `timestep` and writes each wheel's result (vehicle v's results in
// vehicleWheelQueryResults[v]; a null array is skipped).
void KitVehicleUpdates(float timestep, const KitVec3& gravity,
                       const KitVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs,
                       std::uint32_t nbVehicles, KitVehicleNoDrive** vehicles,
                       KitVehicleWheelQueryResults* vehicleWheelQueryResults);

} // namespace PhysicsKit
