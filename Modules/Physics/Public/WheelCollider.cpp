/*
 * Turns each wheel collider into one numbered wheel slot of a kit vehicle that belongs to the
 * nearest rigid body. Creation finds the body, then reuses a disabled slot or rebuilds the vehicle
 * one wheel larger, and SetupWheel fills the slot. Afterwards attachedBody and wheelIndex are the
 * link to the simulation: GetVehicle goes through them, and the update methods do nothing while it
 * returns null. Setters store a value first and push it to the live wheel if there is one, so
 * settings made without a wheel are picked up when a slot is filled. Cleanup disables the slot,
 * and the vehicle is freed with its last enabled wheel.
 */
#include "Modules/Physics/Public/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/VehiclesModule.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitVehicle.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

IMPLEMENT_OBJECT_CLASS(WheelCollider, kWheelColliderClassID, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(WheelCollider)

namespace
{
constexpr uint32_t kEnabledMetaFlags = 0x101;
constexpr const char* kNoBodyWarning = "WheelCollider requires an attached Rigidbody to function.";
constexpr const char* kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
// The number in the text repeats kMaxWheelsPerBody, so the two must change together.
constexpr const char* kTooManyWheels =
    "Could not create wheel collider.  Maximum number of wheels per actor is 20.";
constexpr float kWheelWidth = 0.1f;
constexpr float kMaxBrakeTorque = 1500.0f;
// The three sub-step values go together into setSubStepCount, once on the temporary data in
// GrowVehicle and again in SetupWheel.
constexpr float kSubStepThresholdSpeed = 5.0f;
constexpr uint32_t kLowSpeedSubSteps = 5;
constexpr uint32_t kHighSpeedSubSteps = 1;
constexpr float kMinLongSlipDenominator = 4.0f;
// Given in the body's axes, so a wheel whose own transform is tilted still travels along the
// body's down axis.
const Vector3f kTravelDirection(0.0f, -1.0f, 0.0f);

// Finite and at least `floor`; NaN and infinities give `invalid`.
float ClampFinite(float value, float floor, float invalid)
{
    // The finite test has to come first: std::max with NaN as its first argument would return the
    // NaN.
    return std::isfinite(value) ? std::max(value, floor) : invalid;
}

float ClampTarget(float value)
{
    // std::clamp lets NaN through, hence the separate test. For example 1.7 gives 1, -0.2 gives 0,
    // and infinity gives 0 rather than 1.
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

PhysicsKit::KitVec3 ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

Vector3f FromKit(const PhysicsKit::KitVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

void OnWheelLayersChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<WheelCollider*>(receiver)->RefreshWheelLayer();
}

void OnWheelForceRecreate(Object* receiver, int32_t, MessageData&)
{
    // The null argument means that no body is excluded from the search.
    static_cast<WheelCollider*>(receiver)->CreateShapeIfActiveAndEnabled(nullptr);
}

void InitializeWheelColliderClass()
{
    RegisterWheelColliderMessageCallbacks(GetMessageHandler());
}
} // namespace

void RegisterWheelColliderMessageCallbacks(MessageHandler& handler)
{
    // A message that has no number yet is skipped, so registration has to run after numbering to
    // have an effect.
    if (kLayersChanged.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, WheelCollider::GetClassRuntimeType(), kLayersChanged,
                                &OnWheelLayersChanged, nullptr);
    if (kForceRecreateCollider.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, WheelCollider::GetClassRuntimeType(), kForceRecreateCollider,
                                &OnWheelForceRecreate, nullptr);
}

float EvaluateWheelFrictionCurve(const WheelFrictionCurve& curve, float slip)
{
    const float a = std::fabs(slip);
    const float xe = curve.m_ExtremumSlip, ye = curve.m_ExtremumValue;
    const float xa = curve.m_AsymptoteSlip, ya = curve.m_AsymptoteValue;
    float value;
    // The strict comparison also guards the division: with an extremum slip of 0 this branch is
    // never entered.
    if (a < xe)
    {
        const float t = a / xe;
        // At t = 1 the cubic equals 1 and its slope is 0, so the rise meets the next piece at the
        // extremum without a step or a kink.
        value = ye * (t + t * t - t * t * t);
    }
    else if (a < xa)
    {
        // Reached only with xe <= a < xa, so the divisor is positive. If the asymptote slip is not
        // beyond the extremum slip, the curve goes straight to the asymptote value.
        const float t = (a - xe) / (xa - xe);
        value = ye + (ya - ye) * (3.0f * t * t - 2.0f * t * t * t);
    }
    else
    {
        value = ya;
    }
    return slip >= 0.0f ? value : -value;
}

bool WheelCollider::RegisterWheelColliderClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    // The hook defers the message registration to class initialisation.
    extras.initialize = &InitializeWheelColliderClass;
    return RegisterClass(moduleName, extras);
}

WheelCollider::WheelCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}

WheelCollider::~WheelCollider() = default;

template <class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // The component's fields, then the wheel's: the collider block (material, trigger) is not
    // stored, and the enabled flag comes last.
    Component::Transfer(transfer);
    // A pass that only remaps object references skips these fields, since none of them holds one.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring");
        transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance");
        transfer.Transfer(m_ForceAppPointDistance, "m_ForceAppPointDistance");
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_WheelDampingRate, "m_WheelDampingRate");
        transfer.Transfer(m_Curves.forward, "m_ForwardFriction");
        transfer.Transfer(m_Curves.sideways, "m_SidewaysFriction");
        // The flag is stored after the wheel's own values, and Align then pads the stream.
        // Changing the order of these calls changes the stored form.
        transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
        transfer.Align();
    }
}

// Writes the fields directly and leaves a live wheel untouched. The same defaults stand in
// ResetWithContext and in the header's member initialisers, so a change has to be made in all
// three.
void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Radius = 0.5f;
    m_SuspensionSpring = JointSpring{35000.0f, 4500.0f, 0.5f};
    m_SuspensionDistance = 0.3f;
    m_ForceAppPointDistance = 0.0f;
    m_Mass = 20.0f;
    m_WheelDampingRate = 0.25f;
    m_Curves.forward = WheelFrictionCurve{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    m_Curves.sideways = WheelFrictionCurve{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
}

// Going through the setters pushes each changed default to the live wheel and wakes the body,
// which Reset does not do.
void WheelCollider::ResetWithContext()
{
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    SetRadius(0.5f);
    SetSuspensionSpring(JointSpring{35000.0f, 4500.0f, 0.5f});
    SetSuspensionDistance(0.3f);
    SetForceAppPointDistance(0.0f);
    SetMass(20.0f);
    SetWheelDampingRate(0.25f);
    SetForwardFriction(WheelFrictionCurve{0.4f, 1.0f, 0.8f, 0.5f, 1.0f});
    SetSidewaysFriction(WheelFrictionCurve{0.2f, 1.0f, 0.5f, 0.75f, 1.0f});
}

void WheelCollider::CheckConsistency()
{
    Super::CheckConsistency();
    m_SuspensionSpring.targetPosition = ClampTarget(m_SuspensionSpring.targetPosition);
}

// Detaches before the base class cleans up, because the vehicle holds pointers to this object and
// to its m_Curves. The destructor does no detaching itself.
void WheelCollider::MainThreadCleanup()
{
    CleanupShapeSlot();
    Super::MainThreadCleanup();
}

void WheelCollider::Deactivate(DeactivationMode mode)
{
    Super::Deactivate(mode);
    // Harmless if the wheel is already gone, since CleanupShapeSlot returns at once when
    // wheelIndex is -1.
    CleanupShapeSlot();
}

// Loading writes the fields without the setters, so the limits are applied here before anything
// reaches the kit. A wheel that already exists then gets all its values again; without one, only
// the fields are corrected.
void WheelCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Stored values take the setters' rules, whether or not the wheel exists yet.
    m_Radius = std::isfinite(m_Radius) && m_Radius > 0.0f ? m_Radius : 0.0f;
    m_SuspensionSpring.targetPosition = ClampTarget(m_SuspensionSpring.targetPosition);
    m_SuspensionDistance = ClampFinite(m_SuspensionDistance, 0.0f, 0.0f);
    m_Mass = ClampFinite(m_Mass, kMinWheelMass, kMinWheelMass);
    m_WheelDampingRate = ClampFinite(m_WheelDampingRate, kMinWheelDampingRate, kMinWheelDampingRate);
    if (PhysicsKit::KitVehicleNoDrive* vehicle = GetVehicle())
    {
        UpdateWheelData();
        UpdateSuspensionData();
        UpdateWheelPlacement();
        if (VehiclesModule* module = GetVehiclesModuleImpl())
            module->UpdateSprungMasses(*vehicle, attachedBody->GetMass());
        WakeVehicle();
    }
    Super::AwakeFromLoad(mode);
}

// Walks from the own game object up through the parents and returns the first body that is not the
// excluded one, or null. The excluded body is treated as absent, so the search goes on above it.
Rigidbody* WheelCollider::FindWheelBody(Object* exclude) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    auto bodyOf = [exclude](GameObject& candidate) -> Rigidbody*
    {
        auto* body =
            static_cast<Rigidbody*>(GameObjectQueryComponent(candidate, Rigidbody::GetClassRuntimeType()));
        return body != exclude ? body : nullptr;
    };
    if (Rigidbody* own = bodyOf(*gameObject))
        return own;
    Transform* transform = TransformOf(*this);
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
        if (GameObject* candidate = parent->GetGameObjectPtr())
            if (Rigidbody* body = bodyOf(*candidate))
                return body;
    return nullptr;
}

// The vehicle is looked up through the body each time and not cached, because GrowVehicle replaces
// it when another wheel joins. The other wheels then reach the new vehicle without being told.
// Null until both the body and the slot number are set.
PhysicsKit::KitVehicleNoDrive* WheelCollider::GetVehicle() const
{
    return attachedBody != nullptr && wheelIndex >= 0 ? attachedBody->GetVehicle() : nullptr;
}

float WheelCollider::ScaleY() const
{
    Transform* transform = TransformOf(*this);
    // Without a transform the scale counts as 1.
    return transform != nullptr ? transform->GetLossyScale().y : 1.0f;
}

float WheelCollider::GetWorldRadius() const
{
    // A mirrored scale must not give a negative size: radius 0.5 with a y scale of -2 gives 1. The
    // lower limit keeps a radius of 0 from reaching the kit as 0.
    return std::max(std::fabs(m_Radius * ScaleY()), kMinPrimitiveSize);
}

float WheelCollider::GetWorldSuspensionDistance() const
{
    return std::max(std::fabs(m_SuspensionDistance * ScaleY()), kMinPrimitiveSize);
}

float WheelCollider::GetWorldForceAppPointDistance() const
{
    // Only the scale loses its sign; a negative distance stays negative.
    return std::fabs(ScaleY()) * m_ForceAppPointDistance;
}

void WheelCollider::CreateShapeSlot(Object* exclude)
{
    // A wheel that exists is detached first, so that the old slot is released before attachedBody
    // and wheelIndex are overwritten.
    if (wheelIndex != -1)
        CleanupShapeSlot();
    Rigidbody* body = FindWheelBody(exclude);
    if (body == nullptr)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kNoBodyWarning);
        return;
    }
    AttachToBody(*body);
}

// Gives the wheel a slot on the body. The first disabled slot is reused, which leaves the vehicle
// as it is; only when none is free does GrowVehicle rebuild it.
void WheelCollider::AttachToBody(Rigidbody& body)
{
    VehiclesModule* module = GetVehiclesModuleImpl();
    if (module == nullptr || GetPhysicsSDK() == nullptr)
        return;
    GameObject* bodyObject = body.GetGameObjectPtr();
    // The body may have no actor yet when its wheel is created, so it is asked to create one
    // before GetActor is tested.
    body.Create(bodyObject != nullptr && GameObjectIsActiveInHierarchy(*bodyObject));
    if (body.GetActor() == nullptr)
    {
        // Keeping the body here would leave a pointer behind that nothing clears.
        ErrorStringObject(GetInstanceID(), "%s", kCouldNotCreateActor);
        return;
    }
    // Must be set before SetupWheel or GrowVehicle, since both reach the body's data through
    // attachedBody.
    attachedBody = &body;
    if (PhysicsKit::KitVehicleNoDrive* vehicle = body.GetVehicle())
    {
        for (uint32_t i = 0; i < vehicle->getNbWheels(); ++i)
        {
            if (!vehicle->mWheelsSimData->getIsWheelDisabled(i))
                continue;
            SetupWheel(*vehicle, i);
            body.NotifyVehicle();
            return;
        }
    }
    GrowVehicle(body);
}

// Builds a vehicle with one more wheel, moves the existing wheels over under their old numbers and
// frees the old vehicle. With three wheels, slots 0 to 2 are copied and this collider takes slot
// 3. Keeping the numbers matters because every other collider still holds its wheelIndex. Called
// only when no slot is disabled.
void WheelCollider::GrowVehicle(Rigidbody& body)
{
    VehiclesModule* module = GetVehiclesModuleImpl();
    PhysicsKit::KitVehicleNoDrive* old = body.GetVehicle();
    const uint32_t n = old != nullptr ? old->getNbWheels() : 0;
    // 19 wheels may still grow to 20; a body with 20 is refused. Clearing attachedBody restores
    // the rule that a collider without a slot has no body.
    if (n >= kMaxWheelsPerBody)
    {
        ErrorStringObject(GetInstanceID(), "%s", kTooManyWheels);
        attachedBody = nullptr;
        return;
    }
    PhysicsKit::KitVehicleNoDrive* vehicle = PhysicsKit::KitVehicleNoDrive::allocate(n + 1);
    if (vehicle == nullptr)
    {
        attachedBody = nullptr;
        return;
    }
    // The latest query results move along with their wheels; the new wheel's entry is not copied
    // from anywhere.
    auto* results = new PhysicsKit::KitWheelQueryResult[n + 1];
    PhysicsKit::KitWheelQueryResult* oldResults = body.GetVehicleQueryResults();
    for (uint32_t i = 0; i < n && oldResults != nullptr; ++i)
        results[i] = oldResults[i];
    delete[] oldResults;
    // Read before SetVehicleState replaces it, as the old vehicle is unregistered under this
    // number at the end.
    const int32_t oldIndex = body.GetVehicleIndex();
    const int32_t index = module->RegisterVehicle(*vehicle, n + 1, results);
    body.SetVehicleState(vehicle, results, index);
    // Set after the body has the new vehicle, so GetVehicle never pairs the new number with the
    // smaller old vehicle.
    wheelIndex = int32_t(n);

    PhysicsKit::KitVehicleWheelsSimData* simData = PhysicsKit::KitVehicleWheelsSimData::allocate(n + 1);
    simData->setMinLongSlipDenominator(kMinLongSlipDenominator);
    simData->setSubStepCount(kSubStepThresholdSpeed, kLowSpeedSubSteps, kHighSpeedSubSteps);
    for (uint32_t i = 0; i < n; ++i)
    {
        simData->copy(*old->mWheelsSimData, i, i);
        PhysicsKit::KitFilterData filter = simData->getSceneQueryFilterData(i);
        // The rebuilt vehicle is registered under its own index, so the copied filters must carry
        // the new one. The lower 16 bits of the word are kept.
        filter.word2 = (filter.word2 & 0xFFFFu) | (uint32_t(index + 1) << kVehicleIndexShift);
        simData->setSceneQueryFilterData(i, filter);
    }
    // The new slot stays out of the shared sprung masses until it is set up.
    simData->disableWheel(n);
    vehicle->setup(*GetPhysicsSDK(), *body.GetActor(), *simData);
    // A temporary: from here on the wheels are changed through the vehicle's own mWheelsSimData.
    simData->free();
    vehicle->setToRestState();
    // Copied after setToRestState, so that the reset cannot wipe the spin of wheels already
    // rolling. The user data and the shader data are the pointers to the other colliders and their
    // curves.
    for (uint32_t i = 0; i < n; ++i)
    {
        vehicle->mWheelsDynData.setUserData(i, old->mWheelsDynData.getUserData(i));
        vehicle->mWheelsDynData.setWheelRotationSpeed(i, old->mWheelsDynData.getWheelRotationSpeed(i));
        vehicle->mWheelsDynData.setWheelRotationAngle(i, old->mWheelsDynData.getWheelRotationAngle(i));
        vehicle->mWheelsDynData.setTireForceShaderData(i, old->mWheelsDynData.getTireForceShaderData(i));
    }
    vehicle->mWheelsDynData.setTireForceShaderFunction(&WheelTireForce);
    SetupWheel(*vehicle, n);
    // The old vehicle goes last, because its simulation and dynamic data are the source of the
    // copies above.
    if (old != nullptr)
    {
        module->UnregisterVehicle(*old, oldIndex);
        old->free();
    }
}

PhysicsKit::KitFilterData WheelCollider::ComputeRayFilter(int32_t vehicleIndex) const
{
    GameObject* gameObject = GetGameObjectPtr();
    PhysicsKit::KitFilterData filter;
    filter.word0 = gameObject != nullptr ? uint32_t(gameObject->GetLayer()) : 0;
    filter.word1 = uint32_t(GetInstanceID());
    // Index 0 is stored as 1, so an index of -1 leaves the word at 0.
    filter.word2 = uint32_t(vehicleIndex + 1) << kVehicleIndexShift;
    filter.word3 = 0;
    return filter;
}

// Needs attachedBody to be set and to hold this vehicle already; otherwise GetVehicle gives null
// or another vehicle and the update calls below miss this slot. It writes the slot's data afresh,
// since a reused slot was last used by another wheel or an earlier setup.
void WheelCollider::SetupWheel(PhysicsKit::KitVehicleNoDrive& vehicle, uint32_t index)
{
    PhysicsKit::KitVehicleWheelsSimData& sim = *vehicle.mWheelsSimData;
    sim.enableWheel(index);
    sim.setSubStepCount(kSubStepThresholdSpeed, kLowSpeedSubSteps, kHighSpeedSubSteps);
    // Has to precede the update calls, which find their slot through it.
    wheelIndex = int32_t(index);
    UpdateSuspensionData();
    PhysicsKit::KitVehicleSuspensionData suspension = sim.getSuspensionData(index);
    // The whole body mass serves as a starting value until the module's UpdateSprungMasses call
    // further down.
    suspension.mSprungMass = attachedBody->GetMass();
    sim.setSuspensionData(index, suspension);
    UpdateWheelData();
    sim.setTireData(index, PhysicsKit::KitVehicleTireData());
    sim.setSuspTravelDirection(index, ToKit(kTravelDirection));
    UpdateWheelPlacement();
    vehicle.mWheelsDynData.setUserData(index, this);
    // The wheel has no kit shape, so it is mapped to none.
    sim.setWheelShapeMapping(index, -1);
    sim.setSceneQueryFilterData(index, ComputeRayFilter(attachedBody->GetVehicleIndex()));
    if (VehiclesModule* module = GetVehiclesModuleImpl())
        module->UpdateSprungMasses(vehicle, attachedBody->GetMass());
    // The kit keeps a pointer into this object, not a copy. Changes to the curves therefore need
    // no further call, and the pointer must be cleared before the object goes away.
    vehicle.mWheelsDynData.setTireForceShaderData(index, &m_Curves);
}

void WheelCollider::UpdateWheelData()
{
    PhysicsKit::KitVehicleNoDrive* vehicle = GetVehicle();
    if (vehicle == nullptr)
        return;
    const float radius = GetWorldRadius();
    PhysicsKit::KitVehicleWheelData data;
    data.mRadius = radius;
    data.mWidth = kWheelWidth;
    data.mMass = std::max(m_Mass, kMinWheelMass);
    // Moment of inertia of a solid cylinder about its axle: mass 20 and radius 0.5 give 2.5. It
    // depends on mass and radius, which is why the setters of both come through here.
    data.mMOI = 0.5f * data.mMass * radius * radius;
    data.mDampingRate = m_WheelDampingRate;
    data.mMaxBrakeTorque = kMaxBrakeTorque;
    data.mMaxHandBrakeTorque = 0.0f;
    data.mMaxSteer = 0.0f;
    data.mToeAngle = 0.0f;
    vehicle->mWheelsSimData->setWheelData(uint32_t(wheelIndex), data);
}

void WheelCollider::UpdateSuspensionData()
{
    PhysicsKit::KitVehicleNoDrive* vehicle = GetVehicle();
    if (vehicle == nullptr)
        return;
    const float distance = GetWorldSuspensionDistance();
    // Starts from the stored record, not an empty one, so that the sprung mass in it survives.
    PhysicsKit::KitVehicleSuspensionData data =
        vehicle->mWheelsSimData->getSuspensionData(uint32_t(wheelIndex));
    data.mSpringStrength = m_SuspensionSpring.spring;
    data.mSpringDamperRate = m_SuspensionSpring.damper;
    // The target position splits the travel in two: with distance 0.3 and target 0.25, the wheel
    // can move up 0.225 and down 0.075 from its rest position. The sum is always the full
    // distance.
    data.mMaxCompression = distance * (1.0f - m_SuspensionSpring.targetPosition);
    data.mMaxDroop = distance * m_SuspensionSpring.targetPosition;
    data.mCamberAtRest = data.mCamberAtMaxCompression = data.mCamberAtMaxDroop = 0.0f;
    vehicle->mWheelsSimData->setSuspensionData(uint32_t(wheelIndex), data);
}

void WheelCollider::UpdateWheelPlacement()
{
    PhysicsKit::KitVehicleNoDrive* vehicle = GetVehicle();
    Transform* transform = TransformOf(*this);
    Transform* bodyTransform = attachedBody != nullptr ? TransformOf(*attachedBody) : nullptr;
    if (vehicle == nullptr || transform == nullptr || bodyTransform == nullptr)
        return;
    const Vector3f worldCentre = TransformTransformPoint(TransformGetTransformAccess(*transform), m_Center);
    const Quaternionf bodyRotation = bodyTransform->GetRotation();
    const Vector3f worldCentreOfMass =
        bodyTransform->GetPosition() + RotateVector(bodyRotation, attachedBody->GetCenterOfMass());
    // Moving down by the compression part of the travel makes full compression end at m_Center and
    // full droop end one suspension distance below it.
    const Vector3f offset =
        RotateVector(Inverse(bodyRotation), worldCentre - worldCentreOfMass) +
        kTravelDirection * ((1.0f - m_SuspensionSpring.targetPosition) * GetWorldSuspensionDistance());
    PhysicsKit::KitVehicleWheelsSimData& sim = *vehicle->mWheelsSimData;
    sim.setWheelCentreOffset(uint32_t(wheelIndex), ToKit(offset));
    // Follows the offset because the force points are derived from it.
    UpdateForceAppPoints();
}

void WheelCollider::UpdateForceAppPoints()
{
    PhysicsKit::KitVehicleNoDrive* vehicle = GetVehicle();
    if (vehicle == nullptr)
        return;
    PhysicsKit::KitVehicleWheelsSimData& sim = *vehicle->mWheelsSimData;
    const Vector3f centre = FromKit(sim.getWheelCentreOffset(uint32_t(wheelIndex)));
    // Distance 0 puts the point at the bottom of the resting wheel, and a larger distance raises
    // it: radius 0.5 and distance 0.1 put it 0.4 below the wheel centre.
    const Vector3f point = centre + kTravelDirection * (GetWorldRadius() - GetWorldForceAppPointDistance());
    sim.setSuspForceAppPointOffset(uint32_t(wheelIndex), ToKit(point));
    sim.setTireForceAppPointOffset(uint32_t(wheelIndex), ToKit(point));
}

// A sleeping body would not respond to changed settings. Actors outside a scene and kinematic ones
// are left alone.
void WheelCollider::WakeVehicle()
{
    if (PhysicsKit::KitVehicleNoDrive* vehicle = GetVehicle())
        if (PhysicsKit::KitRigidDynamic* actor = vehicle->getRigidDynamicActor())
            if (actor->getScene() != nullptr && !actor->isKinematic())
                actor->wakeUp();
}

// Releases the slot without shrinking the vehicle, so the other wheels keep their numbers and the
// slot can be reused. Can be called repeatedly.
void WheelCollider::CleanupShapeSlot()
{
    if (wheelIndex == -1)
        return;
    PhysicsKit::KitVehicleNoDrive* vehicle = GetVehicle();
    if (attachedBody != nullptr && vehicle != nullptr)
    {
        const uint32_t index = uint32_t(wheelIndex);
        // Both pointers lead into this collider and must not outlive its hold on the slot.
        vehicle->mWheelsDynData.setUserData(index, nullptr);
        vehicle->mWheelsDynData.setTireForceShaderData(index, nullptr);
        vehicle->mWheelsSimData->disableWheel(index);
        vehicle->mWheelsSimData->setSceneQueryFilterData(index, PhysicsKit::KitFilterData());
        bool allDisabled = true;
        for (uint32_t i = 0; i < vehicle->getNbWheels(); ++i)
            allDisabled = allDisabled && vehicle->mWheelsSimData->getIsWheelDisabled(i);
        if (allDisabled)
        {
            // The vehicle leaves the module while it and its query results still exist; then the
            // body forgets both, and only then is the vehicle freed.
            if (VehiclesModule* module = GetVehiclesModuleImpl())
                module->UnregisterVehicle(*vehicle, attachedBody->GetVehicleIndex());
            delete[] attachedBody->GetVehicleQueryResults();
            attachedBody->SetVehicleState(nullptr, nullptr, -1);
            vehicle->free();
        }
    }
    // Reset together even if the vehicle was already gone, so that the next creation starts from a
    // clean state.
    wheelIndex = -1;
    attachedBody = nullptr;
}

void WheelCollider::CreateShapeIfNeededSlot()
{
    if (wheelIndex == -1 && IsActiveAndEnabled())
        CreateShapeSlot(nullptr);
}

bool WheelCollider::ReattachIfBodyChangedSlot()
{
    // No body before and none now counts as unchanged. A result of true says that the body
    // differed, not that a new wheel was made.
    if (attachedBody == FindWheelBody(nullptr))
        return false;
    CreateShapeIfActiveAndEnabled(nullptr);
    return true;
}

// Recomputes all that depends on the transform: offset, force points, radius and suspension
// travel. The new offset is written before the module is asked to update the sprung masses, and
// UpdateSuspensionData keeps the masses it finds.
void WheelCollider::PoseChangedSlot(bool)
{
    PhysicsKit::KitVehicleNoDrive* vehicle = GetVehicle();
    if (vehicle == nullptr)
        return;
    UpdateWheelPlacement();
    if (VehiclesModule* module = GetVehiclesModuleImpl())
        module->UpdateSprungMasses(*vehicle, attachedBody->GetMass());
    PhysicsKit::KitVehicleWheelData wheel = vehicle->mWheelsSimData->getWheelData(uint32_t(wheelIndex));
    wheel.mRadius = GetWorldRadius();
    vehicle->mWheelsSimData->setWheelData(uint32_t(wheelIndex), wheel);
    UpdateSuspensionData();
    WakeVehicle();
}

void WheelCollider::RefreshWheelLayer()
{
    PhysicsKit::KitVehicleNoDrive* vehicle = GetVehicle();
    GameObject* gameObject = GetGameObjectPtr();
    if (vehicle == nullptr || gameObject == nullptr)
        return;
    PhysicsKit::KitFilterData filter = vehicle->mWheelsSimData->getSceneQueryFilterData(uint32_t(wheelIndex));
    // Only the layer word changes; the instance ID and the vehicle index in the other words stay.
    filter.word0 = uint32_t(gameObject->GetLayer());
    vehicle->mWheelsSimData->setSceneQueryFilterData(uint32_t(wheelIndex), filter);
}

void WheelCollider::SetCenter(const Vector3f& value)
{
    if (value == m_Center)
        return;
    m_Center = value;
    // Takes the whole pose path, so unlike the other setters it also has the sprung masses
    // updated.
    if (GetVehicle() != nullptr)
        PoseChangedSlot(false);
}

void WheelCollider::SetRadius(float value)
{
    // Values are limited before the comparison, so a second invalid input counts as no change and
    // does not wake the body.
    const float radius = std::isfinite(value) && value > 0.0f ? value : 0.0f;
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (GetVehicle() == nullptr)
        return;
    // The radius also sets how far below the centre the forces act, so the placement is redone
    // along with the wheel data.
    UpdateWheelPlacement();
    UpdateWheelData();
    WakeVehicle();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& value)
{
    JointSpring spring = value;
    spring.targetPosition = ClampTarget(value.targetPosition);
    if (spring == m_SuspensionSpring)
        return;
    m_SuspensionSpring = spring;
    if (GetVehicle() == nullptr)
        return;
    // The target position moves the rest height as well as the travel limits: at distance 0.3,
    // going from 0.5 to 1 raises the wheel by 0.15 and leaves no compression.
    UpdateWheelPlacement();
    UpdateSuspensionData();
    WakeVehicle();
}

void WheelCollider::SetSuspensionDistance(float value)
{
    const float distance = ClampFinite(value, 0.0f, 0.0f);
    if (distance == m_SuspensionDistance)
        return;
    m_SuspensionDistance = distance;
    if (GetVehicle() == nullptr)
        return;
    UpdateWheelPlacement();
    UpdateSuspensionData();
    WakeVehicle();
}

// Stored as given, without a limit; a negative distance puts the force points below the bottom of
// the wheel.
void WheelCollider::SetForceAppPointDistance(float value)
{
    if (value == m_ForceAppPointDistance)
        return;
    m_ForceAppPointDistance = value;
    if (GetVehicle() == nullptr)
        return;
    // The wheel centre does not depend on this distance, so the offset stays and only the two
    // points are rewritten.
    UpdateForceAppPoints();
    WakeVehicle();
}

void WheelCollider::SetMass(float value)
{
    const float mass = ClampFinite(value, kMinWheelMass, kMinWheelMass);
    if (mass == m_Mass)
        return;
    m_Mass = mass;
    if (GetVehicle() == nullptr)
        return;
    UpdateWheelData();
    WakeVehicle();
}

void WheelCollider::SetWheelDampingRate(float value)
{
    const float rate = ClampFinite(value, kMinWheelDampingRate, kMinWheelDampingRate);
    if (rate == m_WheelDampingRate)
        return;
    m_WheelDampingRate = rate;
    if (GetVehicle() == nullptr)
        return;
    UpdateWheelData();
    WakeVehicle();
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& value)
{
    if (value == m_Curves.forward)
        return;
    m_Curves.forward = value;
    // The tire function reads m_Curves in place, so waking the body is all that is left to do;
    // without a wheel this does nothing.
    WakeVehicle();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& value)
{
    if (value == m_Curves.sideways)
        return;
    m_Curves.sideways = value;
    WakeVehicle();
}
