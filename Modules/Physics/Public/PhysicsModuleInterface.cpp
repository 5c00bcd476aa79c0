#include "Modules/Physics/Public/PhysicsModuleInterface.h"

#include <cstring>

#include "Modules/Physics/Public/CapsuleCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/MeshCooking.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SimulationCallbackReceiver.h"
#include "PhysicsKit/KitMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"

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
static_assert(sizeof(ManagedContactPoint) == kManagedContactPointSize);

PhysicsModuleInterface g_Interface;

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
                size_t size)
{
    ScriptingFieldPtr field = FindManagedField(klass, name);
    if (field == nullptr)
    {
        ErrorStringMsg("The managed Collision has no field %s", name);
        return false;
    }
    std::memcpy(reinterpret_cast<unsigned char*>(managed) + ManagedFieldOffset(field), value, size);
    return true;
}

template <class T>
bool WriteField(ScriptingObjectPtr managed, ScriptingClassPtr klass, const char* name, T value)
{
    return WriteField(managed, klass, name, &value, sizeof(value));
}

// The record's points as the receiving side sees them, in a new ContactPoint[].
ScriptingArrayPtr ContactPointsOf(const ContactReportRecord& record, ScriptingClassPtr pointClass)
{
    const bool sideOne = record.perspective == 1;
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
        point.normal = sideOne ? -source.normal : source.normal;
        point.thisColliderInstanceID = sideOne ? collider1 : collider0;
        point.otherColliderInstanceID = sideOne ? collider0 : collider1;
        point.separation = source.separation;
        std::memcpy(ManagedArrayElementAddress(array, i, sizeof(point)), &point, sizeof(point));
    }
    return array;
}
} // namespace

ScriptingObjectPtr CollisionToManaged(const ContactReportRecord& record)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
    {
        ErrorStringMsg(
            "A collision message cannot reach scripts: RazezAraruz.PhysicsModule.dll is not loaded");
        return nullptr;
    }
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
    const Vector3f relativeVelocity = sideOne ? record.relativeVelocity : -record.relativeVelocity;
    ScriptingArrayPtr contacts = ContactPointsOf(record, classes.contactPoint);
    const bool written = WriteField(collision, classes.collision, "m_Impulse", record.impulse) &&
                         WriteField(collision, classes.collision, "m_RelativeVelocity", relativeVelocity) &&
                         WriteField(collision, classes.collision, "m_Rigidbody", WrapperOf(otherBody)) &&
                         WriteField(collision, classes.collision, "m_Collider", WrapperOf(otherCollider)) &&
                         WriteField(collision, classes.collision, "m_Contacts", contacts);
    return written ? collision : nullptr;
}

void* CreateCollisionMesh(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform,
                          uint32_t scaleClassification, float skinWidth)
{
    return CreateMeshFromSource(mesh, convex ? CollisionMeshKind::kConvex : CollisionMeshKind::kTriangleMesh,
                                uint32_t(cookingOptions), transform, scaleClassification, skinWidth);
}

void ReleaseCollisionMesh(void* kitMesh)
{
    if (kitMesh != nullptr)
        static_cast<PhysicsKit::KitRefCounted*>(kitMesh)->release();
}

void PhysicsModuleInterface::SetCapsuleColliderHeight(Component& collider, float height)
{
    if (collider.GetRuntimeType() == CapsuleCollider::GetClassRuntimeType())
        static_cast<CapsuleCollider&>(collider).SetHeight(height);
}

bool PhysicsModuleInterface::GetGravity(Vector3f& gravity) const
{
    const PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return false;
    gravity = manager->m_Gravity;
    return true;
}

scripting::Object* PhysicsModuleInterface::CollisionToManaged(const void* collision)
{
    if (collision == nullptr)
        return nullptr;
    return ::CollisionToManaged(*static_cast<const ContactReportRecord*>(collision));
}

namespace
{
const MeshCollisionServices kCollisionServices = {&CreateCollisionMesh, &ReleaseCollisionMesh,
                                                  &ReleaseCollisionMesh};
} // namespace

void InstallPhysicsModuleInterface()
{
    SetIPhysics(&g_Interface);
    SetMeshCollisionServices(&kCollisionServices);
}

void RemovePhysicsModuleInterface()
{
    if (GetIPhysics() == &g_Interface)
        SetIPhysics(nullptr);
    if (GetMeshCollisionServices() == &kCollisionServices)
        SetMeshCollisionServices(nullptr);
}

bool PhysicsModuleInterface::GetParticleEmitterRigidbody(GameObject& gameObject, Vector3f& velocity,
                                                         Vector3f& position)
{
    auto* body = dynamic_cast<Rigidbody*>(
        GameObjectGetComponentInParents(gameObject, Rigidbody::GetClassRuntimeType()));
    if (body == nullptr)
        return false;
    auto* transform = dynamic_cast<Transform*>(GetTransformOfObject(body));
    if (transform == nullptr)
        return false;
    velocity = body->GetVelocity();
    position = transform->GetPosition();
    return true;
}
