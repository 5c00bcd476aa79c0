/*
 * Carries engine requests into 3D physics and physics messages out to scripts. Requests reach one
 * module object, which checks a component's type where it is given one and then hands the work to
 * a collider, a body, the physics manager or the cooking code. Contact and controller hit records
 * go the other way: a managed object is created, filled through field names looked up at run time,
 * and dropped if a name is missing. The mesh cooking functions go back through the installed
 * interface, so without one they do nothing or give null. Installing and removing share one module
 * pointer, which owns the object between the two calls.
 */
#include "Modules/Physics/Public/PhysicsModuleInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/CapsuleCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/ControllerCallbacks.h"
#include "Modules/Physics/Public/MeshCollider.h"
#include "Modules/Physics/Public/MeshCooking.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SimulationCallbackReceiver.h"
#include "Modules/Physics/Public/SphereCollider.h"
#include "PhysicsKit/KitMesh.h"
#include "PhysicsKit/KitPhysics.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

namespace
{
// One managed ContactPoint, in its field order.
struct ManagedContactPoint
{
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
    float separation;
};
// The points are copied into the managed array as raw bytes, so the struct may have no padding: 12
// + 12 + 4 + 4 + 4 = 36. Adding or reordering a field here needs the same change in the managed
// type.
static_assert(sizeof(ManagedContactPoint) == kManagedContactPointSize);

// A null object becomes a null reference, so a collider without a body simply gives the script a
// null m_Rigidbody.
ScriptingObjectPtr WrapperOf(Object* object)
{
    return object != nullptr ? ManagedObjectForNative(object) : nullptr;
}

int32_t InstanceIDOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetInstanceID() : 0;
}

// Writes the value into the named field; false (logged) when the class has no such field.
bool WriteField(ScriptingObjectPtr managed, ScriptingClassPtr klass, const char* name, const void* value,
                size_t size, const char* record = "Collision")
{
    // The lookup is by name on each write, so the strings passed by the callers must match the
    // managed field names exactly.
    ScriptingFieldPtr field = FindManagedField(klass, name);
    if (field == nullptr)
    {
        ErrorStringMsg("The managed %s has no field %s", record, name);
        return false;
    }
    // The offset counts from the start of the managed object. The size copied is that of the
    // native value and is not compared with the field's own, so the caller has to pass the type
    // the field has.
    std::memcpy(reinterpret_cast<unsigned char*>(managed) + ManagedFieldOffset(field), value, size);
    return true;
}

// Takes the size from the deduced type, so the argument's type decides how many bytes are written.
// The five-argument call inside picks the untemplated function above, since this one takes four.
template <class T>
bool WriteField(ScriptingObjectPtr managed, ScriptingClassPtr klass, const char* name, T value)
{
    return WriteField(managed, klass, name, &value, sizeof(value));
}

// Differs from the four-argument WriteField only in the class name that appears in the log when a
// field is missing.
template <class T>
bool WriteHitField(ScriptingObjectPtr managed, ScriptingClassPtr klass, const char* name, T value)
{
    return WriteField(managed, klass, name, &value, sizeof(value), "ControllerColliderHit");
}

// The record's points as the receiving side sees them, in a new ContactPoint[].
ScriptingArrayPtr ContactPointsOf(const ContactReportRecord& record, ScriptingClassPtr pointClass)
{
    const bool sideOne = record.perspective == 1;
    // A null point list counts as empty whatever pointCount says, so the loop never reads through
    // it and a zero-length array is asked for.
    const size_t count = record.points != nullptr ? record.pointCount : 0;
    ScriptingArrayPtr array = NewManagedArray(pointClass, sizeof(ManagedContactPoint), count);
    if (array == nullptr)
        return nullptr;
    const int32_t collider0 = InstanceIDOf(record.collider0);
    const int32_t collider1 = InstanceIDOf(record.collider1);
    for (size_t i = 0; i < count; ++i)
    {
        const ContactReportPoint& source = record.points[i];
        ManagedContactPoint point{};
        point.point = source.point;
        // The stored normal is the one side 0 sees. For side 1 the same contact is seen from the
        // opposite body, so a stored (0, 1, 0) is delivered as (0, -1, 0) and the two collider IDs
        // change places; the separation is the same from both sides.
        point.normal = sideOne ? -source.normal : source.normal;
        point.thisColliderInstanceID = sideOne ? collider1 : collider0;
        point.otherColliderInstanceID = sideOne ? collider0 : collider1;
        point.separation = source.separation;
        std::memcpy(ManagedArrayElementAddress(array, i, sizeof(point)), &point, sizeof(point));
    }
    return array;
}
} // namespace

// Checks the classes and the point layout before it creates anything, then picks the other party
// by perspective, builds the contact array and writes the five fields. Any perspective value other
// than 1 is treated as side 0.
ScriptingObjectPtr CollisionToManaged(const ContactReportRecord& record)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
    {
        ErrorStringMsg(
            "A collision message cannot reach scripts: RazezAraruz.PhysicsModule.dll is not loaded");
        return nullptr;
    }
    // ContactPointsOf copies whole structs at a fixed stride, so a managed element of another size
    // would put the fields of each point in the wrong place. The message is given up instead.
    if (ScriptingClassArrayElementSize(classes.contactPoint) != kManagedContactPointSize)
    {
        ErrorStringMsg("The managed ContactPoint is %d bytes, not %d",
                       ScriptingClassArrayElementSize(classes.contactPoint), kManagedContactPointSize);
        return nullptr;
    }
    ScriptingObjectPtr collision = ObjectNewApiStub(classes.collision);
    if (collision == nullptr)
        return nullptr;
    const bool sideOne = record.perspective == 1;
    Rigidbody* otherBody = sideOne ? record.body0 : record.body1;
    Collider* otherCollider = sideOne ? record.collider0 : record.collider1;
    // The sign is opposite to that of the normals: here side 1 takes the stored value and side 0
    // the negated one. With a stored (0, -5, 0), side 0 reads (0, 5, 0) and side 1 reads (0, -5,
    // 0).
    const Vector3f relativeVelocity = sideOne ? record.relativeVelocity : -record.relativeVelocity;
    ScriptingArrayPtr contacts = ContactPointsOf(record, classes.contactPoint);
    // The chain stops at the first missing field, so one failure logs one error. The object may be
    // partly filled by then, which is why it is not returned.
    const bool written = WriteField(collision, classes.collision, "m_Impulse", record.impulse) &&
                         WriteField(collision, classes.collision, "m_RelativeVelocity", relativeVelocity) &&
                         WriteField(collision, classes.collision, "m_Rigidbody", WrapperOf(otherBody)) &&
                         WriteField(collision, classes.collision, "m_Collider", WrapperOf(otherCollider)) &&
                         WriteField(collision, classes.collision, "m_Contacts", contacts);
    return written ? collision : nullptr;
}

// Needs no size check like the one for contact points, because each value is written at its own
// field's offset and no block of structs is copied.
ScriptingObjectPtr ControllerColliderHitToManaged(const ControllerColliderHit& record, Object* controller)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    if (classes.controllerColliderHit == nullptr)
    {
        ErrorStringMsg("A controller hit cannot reach scripts: RazezAraruz.PhysicsModule.dll is not loaded");
        return nullptr;
    }
    ScriptingObjectPtr hit = ObjectNewApiStub(classes.controllerColliderHit);
    if (hit == nullptr)
        return nullptr;
    ScriptingClassPtr klass = classes.controllerColliderHit;
    const bool written = WriteHitField(hit, klass, "m_Controller", WrapperOf(controller)) &&
                         WriteHitField(hit, klass, "m_Collider", WrapperOf(record.collider)) &&
                         WriteHitField(hit, klass, "m_Point", record.point) &&
                         WriteHitField(hit, klass, "m_Normal", record.normal) &&
                         WriteHitField(hit, klass, "m_MoveDirection", record.moveDirection) &&
                         WriteHitField(hit, klass, "m_MoveLength", record.moveLength);
    return written ? hit : nullptr;
}

namespace
{
// Owned here: set by InstallPhysicsModuleInterface, freed and set back to null by
// RemovePhysicsModuleInterface. Null means that this module is not installed.
PhysicsModule* g_Module = nullptr;
} // namespace

namespace
{
// The sine and cosine of 45 degrees, the half angle a quaternion stores for a quarter turn.
constexpr float kHalfSqrt2 = 0.70710678f;

// Anything that is not the convex value is taken as a triangle mesh, so an unknown number from the
// interface still gives a valid kind.
CollisionMeshKind MeshKindOf(int32_t kind)
{
    return kind == int32_t(CollisionMeshKind::kConvex) ? CollisionMeshKind::kConvex
                                                       : CollisionMeshKind::kTriangleMesh;
}

void Store(const Vector3f& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The order is x, y, z, w, and LoadRotation reads it back in the same order; the two must change
// together.
void Store(const Quaternionf& q, float out[4])
{
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
}

Vector3f LoadVector(const float v[3])
{
    return Vector3f(v[0], v[1], v[2]);
}

Quaternionf LoadRotation(const float q[4])
{
    return Quaternionf(q[0], q[1], q[2], q[3]);
}

// The common type check of the body operations: a component of another type gives null, which each
// of them turns into doing nothing or returning false.
Rigidbody* BodyOf(Component& component)
{
    return component.Is<Rigidbody>() ? static_cast<Rigidbody*>(&component) : nullptr;
}

// The rotation that turns the up axis onto the capsule's axis (the right axis for direction 0, the
// forward axis for 2); the identity for the up axis itself.
Quaternionf UprightCapsuleTurn(int32_t direction)
{
    // A turn of -90 degrees about the forward axis takes up (0, 1, 0) to right (1, 0, 0).
    if (direction == 0)
        return Quaternionf(0.0f, 0.0f, -kHalfSqrt2, kHalfSqrt2);
    // A turn of +90 degrees about the right axis takes up (0, 1, 0) to forward (0, 0, 1).
    if (direction == 2)
        return Quaternionf(kHalfSqrt2, 0.0f, 0.0f, kHalfSqrt2);
    return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

// For a mesh, size holds scale factors and not lengths, and the centre is the transform's
// position; the reader has to apply both to the mesh's own vertices. Returns false without a
// shared mesh, since there is then no shape to describe.
bool DescribeMeshCollider(MeshCollider& collider, Transform& transform, ColliderGeometryDescription& out)
{
    Mesh* mesh = collider.GetSharedMesh();
    if (mesh == nullptr)
        return false;
    const TransformAccess access = transform.GetAccess();
    Matrix3x3f scale;
    TransformGetWorldScaleMatrix(access, scale);
    out.kind = ColliderGeometryKind::kMesh;
    Store(TransformGetPosition(access), out.centre);
    Store(TransformGetRotation(access), out.rotation);
    // Only the diagonal of the world scale matrix is kept. The description has room for three
    // factors, so any skew in the other entries is left out.
    Store(Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2)), out.size);
    out.mesh = mesh;
    return true;
}

void DescribeBox(BoxCollider& box, Transform& transform, ColliderGeometryDescription& out)
{
    const TransformAccess access = transform.GetAccess();
    out.kind = ColliderGeometryKind::kBox;
    Store(TransformTransformPoint(access, box.GetCenter()), out.centre);
    Store(TransformGetRotation(access), out.rotation);
    // The description holds full edge lengths, so half extents of (0.5, 1, 2) are stored as (1, 2,
    // 4).
    Store(box.ComputeHalfExtents() * 2.0f, out.size);
}

void DescribeSphere(SphereCollider& sphere, Transform& transform, ColliderGeometryDescription& out)
{
    const TransformAccess access = transform.GetAccess();
    const Vector3f scale = TransformGetLossyScale(access);
    // A sphere stays round under uneven scale by following the largest axis, with signs ignored.
    // Radius 0.5 under scale (1, -3, 2) gives a diameter of 2 * 0.5 * 3 = 3.
    const float largest = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    const float diameter = 2.0f * std::fabs(sphere.GetRadius()) * largest;
    out.kind = ColliderGeometryKind::kSphere;
    Store(TransformTransformPoint(access, sphere.GetCenter()), out.centre);
    Store(TransformGetRotation(access), out.rotation);
    Store(Vector3f(diameter, diameter, diameter), out.size);
}

void DescribeCapsule(CapsuleCollider& capsule, Transform& transform, ColliderGeometryDescription& out)
{
    const TransformAccess access = transform.GetAccess();
    const CapsuleDimensions world = CapsuleCollider::ComputeWorldDimensions(
        capsule.GetRadius(), capsule.GetHeight(), capsule.GetDirection(), TransformGetLossyScale(access));
    const float r = world.radius;
    // halfHeight covers the straight part without the round ends, so the full height adds one
    // radius at each end. Radius 0.5 and halfHeight 1 give a size of (1, 3, 1).
    const float length = 2.0f * world.halfHeight;
    out.kind = ColliderGeometryKind::kCapsule;
    Store(TransformTransformPoint(access, capsule.GetCenter()), out.centre);
    // The size above always has its long side on y, so the capsule's direction has to go into the
    // rotation. The turn is on the right of the product and so applies first, in the collider's
    // local space; swapping the factors would turn about world axes.
    Store(TransformGetRotation(access) * UprightCapsuleTurn(capsule.GetDirection()), out.rotation);
    Store(Vector3f(2.0f * r, length + 2.0f * r, 2.0f * r), out.size);
}
} // namespace

// Goes through the installed interface instead of calling the cooking code directly. The convex
// flag travels as an integer kind, which MeshKindOf turns back into the enum on the other side.
void* CreateCollisionMesh(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform,
                          uint32_t scaleClassification, float skinWidth)
{
    IPhysics* physics = GetIPhysics();
    const int32_t kind = int32_t(convex ? CollisionMeshKind::kConvex : CollisionMeshKind::kTriangleMesh);
    return physics != nullptr ? physics->CreateMeshFromSource(mesh, kind, uint32_t(cookingOptions), transform,
                                                              scaleClassification, skinWidth)
                              : nullptr;
}

void* CreateCollisionMeshFromBakedData(bool convex, const void* bytes, uint32_t size)
{
    IPhysics* physics = GetIPhysics();
    const int32_t kind = int32_t(convex ? CollisionMeshKind::kConvex : CollisionMeshKind::kTriangleMesh);
    return physics != nullptr ? physics->CreateMeshFromBakedData(kind, bytes, size) : nullptr;
}

// Does nothing when no interface is installed, so a mesh released after the module has been
// removed does not reach the kit.
void ReleaseCollisionTriangleMesh(void* kitMesh)
{
    if (IPhysics* physics = GetIPhysics())
        physics->ReleaseKitTriangleMesh(kitMesh);
}

void ReleaseCollisionConvexMesh(void* kitMesh)
{
    if (IPhysics* physics = GetIPhysics())
        physics->ReleaseKitConvexMesh(kitMesh);
}

// Without a physics manager the collector is left as it was, which the caller sees as no hits.
void PhysicsModule::OverlapBoxCollect(const Vector3f& centre, const Vector3f& halfExtents,
                                      const Quaternionf& rotation, uint32_t layerMask,
                                      int32_t triggerInteraction, ColliderCollector& collector)
{
    if (const PhysicsManager* manager = GetPhysicsManager())
        manager->GetPhysicsQuery().OverlapBoxCollect(centre, halfExtents, rotation, layerMask,
                                                     triggerInteraction, collector);
}

// Fills a local description and copies it out only on success, so on false the caller's one is
// unchanged. False covers a null object, one that is not a collider, a collider without a game
// object or transform, a mesh collider without a mesh, and collider types not listed here.
bool PhysicsModule::GetColliderGeometryDescription(Object* object, ColliderGeometryDescription& description)
{
    if (object == nullptr || !object->Is<Collider>())
        return false;
    auto& collider = static_cast<Collider&>(*object);
    GameObject* gameObject = collider.GetGameObjectPtr();
    auto* transform =
        gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
    if (transform == nullptr)
        return false;
    ColliderGeometryDescription out;
    out.collider = &collider;
    if (collider.Is<MeshCollider>())
    {
        if (!DescribeMeshCollider(static_cast<MeshCollider&>(collider), *transform, out))
            return false;
    }
    else if (collider.Is<BoxCollider>())
        DescribeBox(static_cast<BoxCollider&>(collider), *transform, out);
    else if (collider.Is<SphereCollider>())
        DescribeSphere(static_cast<SphereCollider&>(collider), *transform, out);
    else if (collider.Is<CapsuleCollider>())
        DescribeCapsule(static_cast<CapsuleCollider&>(collider), *transform, out);
    else
        return false;
    description = out;
    return true;
}

void PhysicsModule::GetColliders(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                 dynamic_array<Component*>& colliders)
{
    // The list may already hold entries from the caller. Only those added from this index on are
    // filtered, and the static_cast below relies on them being colliders.
    const size_t first = colliders.size();
    GetComponentsInChildren(gameObject, includeInactive, Collider::GetClassRuntimeType(), colliders);
    if (includeDisabled)
        return;
    for (size_t i = first; i < colliders.size();)
    {
        if (static_cast<Collider*>(colliders[i])->GetEnabled())
        {
            ++i;
            continue;
        }
        // Removes by moving the last entry into the gap, so the order found is not kept. The index
        // stays put because the moved entry has not been checked yet: with A disabled and B and C
        // enabled, C replaces A, is checked in turn, and the result is C, B.
        colliders[i] = colliders.back();
        colliders.pop_back();
    }
}

// Writes the full motion state in one call; the counterpart of GetRigidbodyState, with the same
// array layout. A component that is not a Rigidbody is ignored.
void PhysicsModule::SetRigidbodyState(Component& component, const RigidbodyState& state)
{
    Rigidbody* body = BodyOf(component);
    if (body == nullptr)
        return;
    body->SetPosition(LoadVector(state.position));
    body->SetRotation(LoadRotation(state.rotation));
    body->SetVelocity(LoadVector(state.velocity));
    body->SetAngularVelocity(LoadVector(state.angularVelocity));
}

// Leaves the state untouched when the component is not a Rigidbody and gives no sign of it, so the
// caller should pass a known body or fill in defaults first.
void PhysicsModule::GetRigidbodyState(Component& component, RigidbodyState& state)
{
    Rigidbody* body = BodyOf(component);
    if (body == nullptr)
        return;
    Store(body->GetPosition(), state.position);
    Store(body->GetRotation(), state.rotation);
    Store(body->GetVelocity(), state.velocity);
    Store(body->GetAngularVelocity(), state.angularVelocity);
}

bool PhysicsModule::GetRigidbodyVelocity(Component& component, Vector3f& velocity)
{
    Rigidbody* body = BodyOf(component);
    if (body == nullptr)
        return false;
    velocity = body->GetVelocity();
    return true;
}

// False means there is no manager, and gravity keeps the caller's value; a gravity of zero is
// still reported with true.
bool PhysicsModule::GetGravity(Vector3f& gravity) const
{
    const PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return false;
    gravity = manager->m_Gravity;
    return true;
}

// False has two meanings: the body is not kinematic, or the component is no Rigidbody at all.
bool PhysicsModule::IsRigidbodyKinematic(Component& component)
{
    Rigidbody* body = BodyOf(component);
    return body != nullptr && body->GetIsKinematic();
}

void PhysicsModule::SetCapsuleColliderHeight(Component& collider, float height)
{
    if (collider.Is<CapsuleCollider>())
        static_cast<CapsuleCollider&>(collider).SetHeight(height);
}

scripting::Object* PhysicsModule::CollisionToManaged(const void* collision)
{
    if (collision == nullptr)
        return nullptr;
    // The interface passes the record as an untyped pointer, so it must point to a
    // ContactReportRecord; nothing here can check it. The leading :: is needed because the plain
    // name would find this member and not the free function.
    return ::CollisionToManaged(*static_cast<const ContactReportRecord*>(collision));
}

// Returns 0 for a component that is not a collider, the same value InstanceIDOf uses for a missing
// one.
int32_t PhysicsModule::GetColliderMaterialInstanceID(Component& collider)
{
    return collider.Is<Collider>() ? static_cast<Collider&>(collider).GetMaterial().GetInstanceID() : 0;
}

// Reads the ID straight from what GetSharedMesh returns, without turning it into a Mesh pointer as
// DescribeMeshCollider does.
int32_t PhysicsModule::GetMeshColliderMeshInstanceID(Component& meshCollider)
{
    return meshCollider.Is<MeshCollider>()
               ? static_cast<MeshCollider&>(meshCollider).GetSharedMesh().GetInstanceID()
               : 0;
}

// The :: reaches the cooking function of the same name, as in the baked variant and BakeMeshData.
// The result is an untyped kit mesh, to be given back through the release call for its kind.
void* PhysicsModule::CreateMeshFromSource(Mesh& mesh, int32_t kind, uint32_t cookingOptions,
                                          const Matrix4x4f& transform, uint32_t transformFlags,
                                          float skinWidth)
{
    return ::CreateMeshFromSource(mesh, MeshKindOf(kind), cookingOptions, transform, transformFlags,
                                  skinWidth);
}

void PhysicsModule::BakeMeshData(Mesh& mesh, int32_t kind, bool inflate, bool alternativeTarget,
                                 dynamic_array<uint8_t>& bytes)
{
    ::BakeMeshData(mesh, MeshKindOf(kind), inflate, alternativeTarget, bytes);
}

void PhysicsModule::ReleaseKitObject(void* object)
{
    // A cast from void* adjusts nothing, so the pointer must be the address of the object's
    // KitRefCounted base. Giving up the reference is all that happens here; other holders keep the
    // object alive.
    if (object != nullptr)
        static_cast<PhysicsKit::KitRefCounted*>(object)->release();
}

void* PhysicsModule::CreateKitHeightField(const void* description)
{
    // The description is the kit's own (PhysicsKit::KitHeightFieldDesc); nothing in the engine asks
    // for a height field yet.
    PhysicsKit::KitPhysics* physics = GetPhysicsSDK();
    // The physics object is null while the kit is stopped, so a call before start-up or after
    // shut-down gives null.
    if (physics == nullptr || description == nullptr)
        return nullptr;
    return physics->createHeightField(*static_cast<const PhysicsKit::KitHeightFieldDesc*>(description));
}

void PhysicsModule::ReleaseKitTriangleMesh(void* mesh)
{
    ReleaseKitObject(mesh);
}

void PhysicsModule::ReleaseKitConvexMesh(void* mesh)
{
    ReleaseKitObject(mesh);
}

void* PhysicsModule::CreateMeshFromBakedData(int32_t kind, const void* bytes, uint32_t size)
{
    return ::CreateMeshFromBakedData(MeshKindOf(kind), bytes, size);
}

// Returns raw memory only: no destructor runs, and the block has to come from the global operator
// new.
void PhysicsModule::FreeBlock(void* block)
{
    if (block != nullptr)
        ::operator delete(block);
}

void PhysicsModule::AutoSyncTransforms()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AutoSyncTransforms();
}

bool PhysicsModule::GetAutoSyncTransforms() const
{
    const PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->m_AutoSyncTransforms;
}

// Without a manager the value is dropped, and GetAutoSyncTransforms goes on returning false.
void PhysicsModule::SetAutoSyncTransforms(bool value)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->m_AutoSyncTransforms = value;
}

bool PhysicsModule::GetParticleEmitterRigidbody(GameObject& gameObject, Vector3f& velocity,
                                                Vector3f& position)
{
    // A dynamic_cast of null gives null, so the single test below covers both no component found
    // and one of another type.
    auto* body = dynamic_cast<Rigidbody*>(
        GameObjectGetComponentInParents(gameObject, Rigidbody::GetClassRuntimeType()));
    if (body == nullptr)
        return false;
    auto* transform = dynamic_cast<Transform*>(GetTransformOfObject(body));
    if (transform == nullptr)
        return false;
    // Both outputs are written only after the body and its transform are found. The position is
    // the transform's, not the body's own, so it may differ from what GetRigidbodyState reports.
    velocity = body->GetVelocity();
    position = transform->GetPosition();
    return true;
}

namespace
{
// The members are filled by position, and the two release functions share one signature, so
// swapping them would still compile. The table needs static lifetime because its address is what
// gets installed, and removal compares that address to recognise it.
const MeshCollisionServices kCollisionServices = {&CreateCollisionMesh, &ReleaseCollisionTriangleMesh,
                                                  &ReleaseCollisionConvexMesh,
                                                  &CreateCollisionMeshFromBakedData};
} // namespace

void InstallPhysicsModuleInterface()
{
    // A second call reuses the module but still runs both setters, so it also puts this interface
    // back if another had replaced it.
    if (g_Module == nullptr)
        g_Module = NEW_WITH_LABEL(PhysicsModule, kMemPhysics)();
    SetIPhysics(g_Module);
    SetMeshCollisionServices(&kCollisionServices);
}

void RemovePhysicsModuleInterface()
{
    // The cooking services go first because their functions rely on the interface. The address
    // test leaves a table installed by someone else in place.
    if (GetMeshCollisionServices() == &kCollisionServices)
        SetMeshCollisionServices(nullptr);
    if (g_Module == nullptr)
        return;
    // The global pointer has to be cleared before the module is freed, or GetIPhysics would hand
    // out a dangling pointer. If another interface is installed it stays, and this module is freed
    // all the same.
    if (GetIPhysics() == g_Module)
        SetIPhysics(nullptr);
    DeleteWithLabel(g_Module, kMemPhysics);
    // Makes a second removal return early and lets a later install create a fresh module.
    g_Module = nullptr;
}
