#pragma once
// Rigidbody: the component that makes a game object a dynamic body of the physics kit. It owns one
// kit dynamic actor (user data: this body), keeps the stored body settings (mass, drags, gravity,
// kinematic mode, interpolation, freeze constraints, continuous detection) and pushes each to the
// actor, lets the colliders of its game object and its children hang their shapes on that actor,
// computes the mass distribution from those shapes, enforces frozen axes, applies forces, follows
// its transform through kinematic targets when kinematic and takes an animator's root motion
// ("OnAnimatorMoveBuiltin").
//
// Stored form (version 2, after the component's fields): "m_Mass", "m_Drag", "m_AngularDrag",
// "m_UseGravity", "m_IsKinematic", "m_Interpolate" (UInt8), 4-byte alignment, "m_Constraints"
// (meta 0xC00001), "m_CollisionDetection" (meta 0x800000). Version 1 stored a bool
// "m_FreezeRotation" in place of the constraints: true reads as 112 (the three rotation freezes).
// CheckConsistency raises a mass below 1e-7; an interpolation mode above 2 interpolates nothing.
//
// The actor is re-created (outside or inside the scene) with its velocities, iteration counts, sleep
// threshold and user-set mass frame carried over. The physics manager lists bodies by hierarchy
// depth for the post-step write-back and keeps their interpolation records.
//
// Main thread only; every change of the actor first waits for the manager's pending jobs.

#include <cstdint>

#include "Modules/Physics/Public/PhysicsManager.h"
#include "PhysicsKit/KitTypes.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Collider;
class Transform;
struct RootMotionData;

namespace PhysicsKit
{
class KitRigidActor;
class KitRigidDynamic;
class KitVehicleNoDrive;
struct KitWheelQueryResult;
} // namespace PhysicsKit

inline constexpr int32_t kRigidbodyClassID = 54;
inline constexpr float kMinBodyMass = 1e-7f;
inline constexpr float kMaxBodyMass = 1e9f;

// Freeze flags of m_Constraints.
enum RigidbodyConstraint : uint32_t
{
    kFreezePositionX = 0x2,
    kFreezePositionY = 0x4,
    kFreezePositionZ = 0x8,
    kFreezeRotationX = 0x10,
    kFreezeRotationY = 0x20,
    kFreezeRotationZ = 0x40,
    kFreezePosition = 0xE,
    kFreezeRotation = 0x70,
};

// The engine's force modes.
enum class ForceMode : int32_t
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kForceAlternate = 3,
    kForceOther = 4,
    kAcceleration = 5,
};

enum class RigidbodyInterpolation : uint8_t
{
    kNone = 0,
    kInterpolate = 1,
    kExtrapolate = 2,
};

// What the kit receives for an engine force: force or impulse, velocity change and acceleration
// multiplied by the mass; unknown modes are force.
struct KitForce
{
    Vector3f force;
    PhysicsKit::KitForceMode mode = PhysicsKit::KitForceMode::kForce;
};
KitForce ConvertForceMode(const Vector3f& force, int32_t mode, float mass);

// All four components finite and |length - 1| < 0.01.
bool IsUnitQuaternion(const Quaternionf& q);
// Positions within 1e-5, rotations within 1e-5 (q and -q alike), squared.
bool PoseMatchesTransform(const PhysicsKit::KitTransform& transform, const PhysicsKit::KitTransform& pose);
// Wakes a sleeping, non-kinematic dynamic actor that is in a scene (nothing otherwise).
void WakeUpDynamicActor(PhysicsKit::KitRigidActor* actor);

class Rigidbody : public Component
{
    DECLARE_OBJECT_CLASS(Rigidbody, Component)
    DECLARE_OBJECT_TRANSFER(Rigidbody)
public:
    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody() override;

    // Registers the class in the module "Physics" with its root-motion handler.
    static bool RegisterRigidbodyClass(const char* moduleName = "Physics");
    static void RegisterMessageCallbacks(MessageHandler& handler);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivationMode mode) override;
    void OnMessageMaskChanged(uint32_t newMask) override { HandledMessagesChangedSlot(newMask); }
    void HandledMessagesChangedSlot(uint32_t mask);

    // The actor exists and is in the scene exactly when addToScene.
    void Create(bool addToScene);
    // Removes the actor; with moveColliders its colliders attach elsewhere (this body excluded).
    void ReleaseActor(bool moveColliders);

    void SetMass(float mass);
    float GetMass() const;
    void SetDrag(float value);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float value);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetConstraints(uint32_t flags);
    uint32_t GetConstraints() const { return m_Constraints; }
    void SetIsKinematic(bool value);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetUseGravity(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool value);
    bool GetDetectCollisions() const { return detectCollisions; }
    void SetInterpolation(uint8_t mode);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetVelocity(const Vector3f& value);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& value);
    Vector3f GetAngularVelocity() const;
    // Components not above the float epsilon: "Inertia tensor must be larger then zero in all
    // coordinates." (the tensor counts as user-set anyway).
    void SetInertiaTensor(const Vector3f& value);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& value);
    Quaternionf GetInertiaTensorRotation() const;
    void SetCenterOfMass(const Vector3f& value);
    Vector3f GetCenterOfMass() const;
    void SetSolverIterations(int32_t count);
    void SetSolverVelocityIterations(int32_t count);
    int32_t GetSolverIterations() const;
    int32_t GetSolverVelocityIterations() const;
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    // The actor's pose (the transform sync first when automatic sync is on).
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    PhysicsKit::KitTransform GetPose() const;
    void SetPosition(const Vector3f& position, bool teleport = true, bool pending = false);
    // Not a unit rotation: "Rotation quaternions must be unit length." and nothing changes.
    void SetRotation(const Quaternionf& rotation, bool teleport = true, bool pending = false);
    void MoveRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void SetKinematicTarget(const PhysicsKit::KitTransform& pose);
    void SetKinematicPositionTarget(const Vector3f& position);
    void SetKinematicRotationTarget(const Quaternionf& rotation);
    // The manager calls this for a body whose transform moved from outside physics.
    void TransformChanged(bool teleport);
    void SyncPoseFromTransform();

    void AddForce(const Vector3f& force, int32_t mode = 0);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode = 0);
    void AddTorque(const Vector3f& torque, int32_t mode = 0);

    void UpdateMassDistribution();
    void ApplyConstraints();
    void UpdateInterpolationRecord();
    void RegisterInBodyOrder();
    void OnAnimatorMoveBuiltin(RootMotionData& data);
    // Links a concave mesh collider's node (unlinked from any list first).
    void AddConcaveMeshCollider(RigidbodyListNode& node);

    PhysicsKit::KitRigidDynamic* GetActor() const { return actor; }
    bool IsInScene() const { return inScene; }
    bool IsKinematicTargetPending() const { return kinematicTargetPending; }
    void SetKinematicTargetPending(bool value) { kinematicTargetPending = value; }
    InterpolationRecord* GetInterpolationRecord() const { return interpolationRecord; }
    RigidbodyListNode& GetBodyOrderNode() { return bodyOrderNode; }
    bool HasImplicitInertiaTensor() const { return implicitInertiaTensor; }
    bool HasImplicitCenterOfMass() const { return implicitCenterOfMass; }

    // The kit vehicle of the body's wheel colliders (null without wheels), its wheel query results
    // (one per wheel, owned by the body while it has a vehicle) and its index in the vehicles
    // module (-1 without a vehicle). Kept by the wheel colliders and the vehicles module.
    PhysicsKit::KitVehicleNoDrive* GetVehicle() const { return vehicle; }
    PhysicsKit::KitWheelQueryResult* GetVehicleQueryResults() const { return vehicleQueryResults; }
    int32_t GetVehicleIndex() const { return vehicleIndex; }
    void SetVehicleState(PhysicsKit::KitVehicleNoDrive* value, PhysicsKit::KitWheelQueryResult* results,
                         int32_t index);
    void SetVehicleIndex(int32_t index) { vehicleIndex = index; }
    // Asks the vehicles module to refresh the vehicle's filters and wheels before its next update
    // (nothing without a vehicle).
    void NotifyVehicle();

private:
    // The colliders whose shapes hang on the actor.
    void CollectShapeColliders(dynamic_array<Collider*>& out) const;
    // The wheel colliders on the body's vehicle.
    void CollectWheelColliders(dynamic_array<Collider*>& out) const;
    void ApplyStoredSettings();
    void ApplyMassDistribution();
    // Shares m_Mass among the vehicle's wheels again (nothing without a vehicle).
    void UpdateVehicleSprungMasses();
    Transform* GetTransformPtr() const;

    RigidbodyListNode bodyOrderNode;
    RigidbodyListNode concaveMeshColliders;
    PhysicsKit::KitRigidDynamic* actor = nullptr;
    PhysicsKit::KitVehicleNoDrive* vehicle = nullptr;
    PhysicsKit::KitWheelQueryResult* vehicleQueryResults = nullptr;
    int32_t vehicleIndex = -1;
    // Set while Create replaces the actor: the wheels then stay on this body.
    bool replacingActor = false;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool inScene = false;
    bool implicitInertiaTensor = true;
    bool implicitCenterOfMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    uint32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    int32_t appliedCollisionDetection = 0;
    bool detectCollisions = true;
    bool appliedDetectCollisions = true;
    bool kinematicTargetPending = false;
    uint8_t m_Interpolate = 0;
    InterpolationRecord* interpolationRecord = nullptr;
};
