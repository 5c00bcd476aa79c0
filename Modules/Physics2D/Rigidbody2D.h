#pragma once
// Rigidbody2D: the component that makes a game object a body of the 2D world. It owns one solver
// body while its game object is active (the body's owner is this component), maps its stored
// settings onto it (type, damping, gravity scale, sleeping, continuous collision, the freeze
// constraints, mass) and carries the colliders of its game object and of its descendants.
//
// Stored form, version 4: "m_BodyType" (meta 0x800000), "m_Simulated", "m_UseFullKinematicContacts",
// "m_UseAutoMass", align, "m_Mass", "m_LinearDrag", "m_AngularDrag", "m_GravityScale",
// "m_Material", "m_Interpolate", "m_SleepingMode", "m_CollisionDetection", "m_Constraints" (meta
// 0xC00000). Version 1 or less also reads "m_FixedAngle" into the freeze-rotation bit; version 3 or
// less reads "m_IsKinematic" into the body type. CheckConsistency clamps every value.
//
// Main thread only.

#include <cstdint>

#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Solver/BodyRecords.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

class Collider2D;
class GameObject;
class PhysicsMaterial2D;
struct RootMotionData;
class Transform;

inline constexpr int32_t kRigidbody2DClassID = 50;

enum class RigidbodyType2D : int32_t
{
    kDynamic = 0,
    kKinematic = 1,
    kStatic = 2,
};

enum RigidbodyConstraints2D : int32_t
{
    kFreezePositionX2D = 0x1,
    kFreezePositionY2D = 0x2,
    kFreezeRotation2D = 0x4,
};

// 0 dynamic, 1 kinematic, anything else static.
Solver2D::b2RigidBodyType MapBodyType2D(int32_t type);

class Rigidbody2D : public Component
{
    DECLARE_OBJECT_CLASS(Rigidbody2D, Component)
    DECLARE_OBJECT_TRANSFER(Rigidbody2D)
public:
    Rigidbody2D(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    // Registers the class with its "OnLayersChanged" handler (the body wakes).
    static bool RegisterRigidbody2DClass(const char* moduleName = "Physics2D");
    static void RegisterMessageCallbacks(MessageHandler& handler);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivationMode mode) override;
    void MainThreadCleanup() override;

    float GetMass() const { return m_Mass; }
    // With auto mass: the warning "Mass cannot be set on the rigid-body when it is using auto-mass."
    // and nothing changes; otherwise the mass in [0.0001, 1000000].
    void SetMass(float mass);
    bool UsesAutoMass() const { return m_UseAutoMass; }
    // Re-applies the freeze constraints: fixed rotation and the two position joints.
    void UpdateConstraints(Solver2D::b2RigidBody& body);
    // The rigidbody that owns a solver body, or null (the ground body).
    static Rigidbody2D* FromBody(const Solver2D::b2RigidBody* body);

    // The solver body from the transform, only when there is none.
    void CreateBody();
    void DestroyBody();
    void SetBodyType(int32_t type, bool force = false);
    int32_t GetBodyType() const { return m_BodyType; }
    void SetGravityScale(float value);
    float GetGravityScale() const { return m_GravityScale; }
    void SetSleepingMode(int32_t mode);
    void SetSleeping(bool sleep);
    bool IsSleeping() const;
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetConstraints(int32_t flags);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetInterpolate(int32_t mode) { m_Interpolate = mode; }
    int32_t GetInterpolate() const { return m_Interpolate; }
    bool GetSimulated() const { return m_Simulated; }
    Vector2f GetVelocity() const;
    // Degrees per second.
    float GetAngularVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    void AddForce(const Vector2f& force, bool impulse);
    // Degrees; a static body logs "Cannot use 'MoveRotation' on a static body.".
    void MoveRotation(float angle);
    // The attached colliders (enabled, not used by an effector, with shapes) are filtered again; a
    // static body also wakes the bodies it touches; then this body wakes (a static one is put to rest).
    void RefreshContacts();
    // The animator's root motion ("OnAnimatorMoveBuiltin"): a kinematic body moves by the delta and
    // turns to the target; a dynamic one takes the motion as velocity (keeping the gravity weight's
    // share of its own along its local y axis, the rest of gravity cancelled by a force) and turns
    // to the target with MoveRotation. Static bodies and applied motion are left alone.
    void ApplyRootMotion(RootMotionData& motion);
    void RestoreMovedAngularVelocity();
    void RestoreMovedLinearVelocity();
    void ResetPose();
    // The distinct colliders whose shapes hang on the body.
    size_t GetAttachedColliders(dynamic_array<Collider2D*>& out) const;
    // The game object's own active rigidbody, else the nearest ancestor's (`skip` is passed over).
    static Rigidbody2D* FindRigidbodyFor(GameObject& gameObject, const Rigidbody2D* skip);
    void FindParentRigidbody(const Rigidbody2D* skip);
    // The rigidbodies below whose parent is this one search again, passing this one over (so none
    // keeps a pointer to a rigidbody that is going away).
    // An added or cloned body: the enabled, registered colliders below relink to it and the bodies
    // below look for their parent body again.
    void RelinkBelow();
    void ReparentBodiesBelow();
    Rigidbody2D* GetParentRigidbody() const { return parentRigidbody; }
    // The pose record from the body's pose (previous, output and current alike).
    void ResetPoseRecord();
    // The world went away with the body and its joints.
    void ForgetBody();

    Solver2D::b2RigidBody* GetBody() const { return body; }
    RigidbodyPoseRecord& GetPoseRecord() { return poseRecord; }
    Rigidbody2DListNode& GetBucketNode() { return bucketNode; }
    Transform* GetTransformPtr() const;

    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_Simulated = true;
    bool m_UseAutoMass = false;
    bool m_UseFullKinematicContacts = false;
    int32_t m_Constraints = 0;
    int32_t m_Interpolate = 0;
    int32_t m_SleepingMode = 1;
    int32_t m_CollisionDetection = 0;
    int32_t m_BodyType = 0;
    PPtr<PhysicsMaterial2D> m_Material;

private:
    // What the solver's mass computation reads and writes of the rigidbody: the solver's auto mass
    // is stored without the scripting warning.
    class BodyOwner final : public Solver2D::b2BodyOwner
    {
    public:
        explicit BodyOwner(Rigidbody2D& owner_) : owner(owner_) {}
        float GetMass() const override { return owner.m_Mass; }
        void SetMass(float mass) override { owner.m_Mass = mass; }
        bool UsesAutoMass() const override { return owner.m_UseAutoMass; }
        bool GetExplicitCenter(Solver2D::b2Vector2&) const override { return false; }
        bool GetExplicitInertia(float&) const override { return false; }
        void UpdateConstraints(Solver2D::b2RigidBody& body) override { owner.UpdateConstraints(body); }
        Rigidbody2D& owner;
    };

    void ApplyStoredSettings();
    void AttachColliders();

    BodyOwner bodyOwner{*this};
    Solver2D::b2RigidBody* body = nullptr;
    Solver2D::b2Joint* freezeX = nullptr;
    Solver2D::b2Joint* freezeY = nullptr;
    Rigidbody2D* parentRigidbody = nullptr;
    RigidbodyPoseRecord poseRecord;
    Rigidbody2DListNode bucketNode;
    bool rotationMovePending = false;
    bool positionMovePending = false;
};
