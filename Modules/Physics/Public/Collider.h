#pragma once
// Collider: the abstract component that gives a game object a collision shape in the physics kit.
// It owns what every concrete collider shares: when the kit shape exists, the actor it hangs on,
// its flags (simulation, scene query, trigger), its two filter records (layer and contact-report
// request in word0, the collider's instance ID in word1 (a pointer does not fit a word), the actor kind and
// detection bits in word2), the material, the contact offset, the pose check, enable and disable, the ignore
// list and the world bounds. Concrete colliders supply the geometry through CreateShapeSlot and react to
// scale and pose changes.
//
// A collider hangs its shape on the actor of the nearest rigid body of its game object or an
// ancestor that is active in the hierarchy (the actor's user data is the body; the shape is only
// detached again); without one it gets a static actor of its own, owned by it and released with its
// shape, whose user data is null. The shape's user data is the collider.
//
// Stored block (after the component's fields): "m_Material" (when SupportsMaterialSlot),
// "m_IsTrigger" (when SupportsTriggerSlot), "m_Enabled" (meta flags 0x101), then 4-byte alignment.
// Concrete colliders append their fields.
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class PhysicMaterial;
class Rigidbody;
class Transform;
struct QueryRay;
struct RaycastHit;

namespace PhysicsKit
{
class KitRigidActor;
class KitShape;
struct KitGeometry;
} // namespace PhysicsKit

inline constexpr int32_t kColliderClassID = 56;
// The most shapes the kit may hold.
inline constexpr uint32_t kMaxColliderShapes = 262143;
// Shape flags of a new shape: simulation, scene query and visualisation.
inline constexpr uint32_t kNewShapeFlags = 0x0B;
// Simulation word2 bits.
inline constexpr uint32_t kFilterStaticActor = 0x1;
inline constexpr uint32_t kFilterDynamicActor = 0x2;
inline constexpr uint32_t kFilterDetectionBits = 0xC;
inline constexpr uint32_t kFilterDetectCollisionsOff = 0x10;
inline constexpr uint32_t kFilterTriangleMesh = 0x20;
// The smallest sphere radius, capsule radius and cylinder length given to the kit.
inline constexpr float kMinPrimitiveSize = 1e-5f;
// Contact-report requests of word0.
inline constexpr uint32_t kContactReportWithStay = 0x21C00;
inline constexpr uint32_t kContactReportEnterExit = 0x21400;

// "ForceRecreateCollider": rebuilds the shape of an active, enabled collider.
extern MessageIdentifier kForceRecreateCollider;

// The contact-report request of a handled-messages mask: 0x21C00 with "OnCollisionStay", else
// 0x21400 with "OnCollisionEnter" or "OnCollisionExit", else 0.
uint32_t ColliderContactReportRequest(uint32_t handledMessages);

// "OnLayersChanged" refreshes the layer in the filter records; "ForceRecreateCollider" rebuilds the
// shape. Called by the class's initialisation.
void RegisterColliderMessageCallbacks(MessageHandler& handler);

class Collider : public Component
{
    DECLARE_OBJECT_CLASS(Collider, Component)
    DECLARE_OBJECT_TRANSFER(Collider)
public:
    Collider(MemLabelId label, ObjectCreationMode mode);
    ~Collider() override;

    // Registers the class (abstract) in the module "Physics" with its two messages and binds it as
    // the trigger messages' parameter type.
    static bool RegisterColliderClass(const char* moduleName = "Physics");

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Removes this collider from every partner's ignore list, then empties its own.
    void MainThreadCleanup() override;
    void Deactivate(DeactivationMode mode) override;
    bool CanBeEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool value) override;
    void OnMessageMaskChanged(uint32_t newMask) override { HandledMessagesChangedSlot(newMask); }

    virtual bool SupportsMaterialSlot() const { return true; }
    virtual bool SupportsTriggerSlot() const { return true; }
    virtual void SetIsTriggerSlot(bool value);
    virtual bool GetIsTriggerSlot() const { return m_IsTrigger; }
    virtual void GetBoundsSlot(AABB& out);
    virtual void CreateShapeSlot(Object* exclude) = 0;
    virtual void CleanupShapeSlot();
    virtual void RecreateShapeSlot();
    virtual void CreateShapeIfNeededSlot();
    virtual void ScaleChangedSlot() {}
    virtual void PoseChangedSlot(bool force);
    virtual void TransformChangedSlot(bool poseChanged, bool scaleChanged, bool force);
    // The transform's world position and rotation.
    virtual void ComputeShapeGlobalPoseSlot(Transform& transform, Matrix4x4f& out);
    // The shape's centre in the collider's own (unscaled) space and the turn of its axis: zero and
    // identity here; the box, sphere and capsule give theirs. One call in place of a type test per
    // shape kind on the queries' path.
    virtual void GetShapeOffsetSlot(Vector3f& centre, Quaternionf& axis) const;
    // Sets the static actor's global pose to ComputeShapeGlobalPoseSlot's.
    virtual void UpdateStaticPoseSlot();
    virtual void HandledMessagesChangedSlot(uint32_t mask);

    // Attaches a shape of `geometry`: the 262143 and actor errors leave the collider without one.
    void AttachShapeToActor(const PhysicsKit::KitGeometry& geometry, Object* exclude);
    // The shape's pose relative to the body's transform; false (logged with the hierarchy path)
    // when it holds an infinity or NaN.
    bool ComputeLocalPoseOnBody(Transform& bodyTransform, Matrix4x4f& out);
    static void ApplyLocalPose(PhysicsKit::KitShape& shape, PhysicsKit::KitRigidActor& actor,
                               const Matrix4x4f& matrix);
    // Recomputes the body's mass distribution; nothing while the collider is static.
    void UpdateBodyMass();
    // The nearest rigid body of the game object or an ancestor whose game object is active in the
    // hierarchy and that is not `exclude`.
    Rigidbody* FindAttachedRigidbody(Object* exclude) const;
    // The body whose actor holds the shape (null for a static collider or without a shape).
    virtual Rigidbody* GetAttachedRigidbodySlot() const;
    // Rebuilds the shape when its body is no longer the one FindAttachedRigidbody gives.
    virtual bool ReattachIfBodyChangedSlot();
    void CreateShapeIfActiveAndEnabled(Object* exclude);
    void RefreshLayerFilter();
    void SetDetectCollisionsBit(bool detectCollisionsOff);
    void SetCollisionDetectionBits(int32_t mode);
    void ComputeWorldBounds(AABB& out) const;

    void SetMaterial(PPtr<PhysicMaterial> material);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    PhysicMaterial* GetMaterialInstance();
    float GetContactOffset() const { return contactOffset; }
    // Nothing without a shape; not positive or not finite: "Contact offset must be greater than zero".
    void SetContactOffset(float value);
    // Ignores (or stops ignoring) the pair on both sides: each collider's list holds the other, so a
    // destroyed partner leaves no entry behind. Nothing for itself or null.
    void SetIgnoreCollision(Collider* other, bool ignore);
    bool IsIgnoringCollision(const Collider* other) const;
    const dynamic_array<Collider*>& GetIgnoredColliders() const { return ignoredColliders; }

    // This collider alone against the ray (the direction as given, +infinity the largest float):
    // false without a shape or a hit beyond distance 0; `hit` is written only on a hit.
    bool Raycast(const QueryRay& ray, float maxDistance, RaycastHit& hit);
    // The point on this collider, at its transform's world pose, closest to `point`
    // (PhysicsQuery::ClosestPoint). The last answer is kept and given again for the same point while
    // nothing it rests on changed: the transform's world pose and scale (the polled change system
    // "gColliderClosestPointHandle"), the shape and its geometry, the centre and axis.
    Vector3f ClosestPoint(const Vector3f& point);

    PhysicsKit::KitShape* GetShape() const { return shape; }
    bool IsRegistered() const { return isRegistered; }

protected:
    // The primitives' pose: TransformPoint of the centre, world rotation times the axis rotation.
    static void ComputePrimitivePose(Transform& transform, const Vector3f& center, const Quaternionf& axis,
                                     Matrix4x4f& out);
    // At least 1e-5; NaN and infinities give the floor.
    static float FloorPrimitiveSize(float value);
    bool IsActiveAndEnabled() const;
    Transform* GetTransformPtr() const;

    PPtr<PhysicMaterial> m_Material;
    PhysicsKit::KitShape* shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    dynamic_array<Collider*> ignoredColliders;
    float contactOffset = 0.0f;
    bool isRegistered = false;

private:
    // The last closest-point answer and everything it was computed from, the shape's geometry
    // included (its fields as the kit holds them).
    struct ClosestPointMemo
    {
        bool valid = false;
        Vector3f point;
        Vector3f result;
        Vector3f centre;
        Quaternionf axis;
        const PhysicsKit::KitShape* shape = nullptr;
        uint32_t shapeSerial = 0;
        const void* hierarchy = nullptr;
        int32_t slot = -1;
        int32_t geometryType = 0;
        float geometry[8] = {}; // radius, half height, half extents, scale
        const void* meshes[3] = {};
    };
    // Whether the memo was made from these inputs.
    bool ClosestPointMemoHolds(const Vector3f& point, const Vector3f& centre, const Quaternionf& axis,
                               const void* hierarchy, int32_t slot) const;
    void RememberClosestPoint(const Vector3f& point, const Vector3f& result, const Vector3f& centre,
                              const Quaternionf& axis, const void* hierarchy, int32_t slot);

    void ConfigureNewShape(PhysicsKit::KitRigidActor& actor, const PhysicsKit::KitGeometry& geometry,
                           int32_t detectionMode, bool detectCollisionsOff);
    uint32_t ComputeShapeFlags(uint32_t flags) const;
    void ApplyMaterialToShape();
    void Register();
    void Unregister();
    // This collider's half of SetIgnoreCollision: its own sorted list, and the kit told to filter
    // its shape's pairs again.
    void SetIgnoreOneSide(Collider* other, bool ignore);

    ClosestPointMemo m_ClosestPoint;
};
