// RazezAraruz.Collision, RazezAraruz.ContactPoint, RazezAraruz.ControllerColliderHit and the collider
// and body classes (see PhysicsModule.h): plain reads of what the native physics module wrote.

#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
namespace
{
// The live collider of the instance ID, or null (nothing has the ID, or it is no collider).
Collider* ColliderOfInstanceID(std::int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* found = Object::FindObjectFromInstanceID(instanceID);
    if (!Object::op_Implicit(found))
        return nullptr;
    return static_cast<Collider*>(scripting::ObjectIsInstance(found, Collider::ManagedClass()));
}
} // namespace

Vector3 ContactPoint::get_point() const
{
    return m_Point;
}
Vector3 ContactPoint::get_normal() const
{
    return m_Normal;
}
Collider* ContactPoint::get_thisCollider() const
{
    return ColliderOfInstanceID(m_ThisColliderInstanceID);
}
Collider* ContactPoint::get_otherCollider() const
{
    return ColliderOfInstanceID(m_OtherColliderInstanceID);
}
float ContactPoint::get_separation() const
{
    return m_Separation;
}

Vector3 Collision::get_relativeVelocity() const
{
    return m_RelativeVelocity;
}
Rigidbody* Collision::get_rigidbody() const
{
    return m_Rigidbody;
}
Collider* Collision::get_collider() const
{
    return m_Collider;
}
GameObject* Collision::get_gameObject() const
{
    if (RazezAraruz::Object::op_Implicit(m_Rigidbody))
        return m_Rigidbody->get_gameObject();
    if (m_Collider == nullptr)
        scripting::RaiseNullReference();
    return m_Collider->get_gameObject();
}
Vector3 Collision::get_impulse() const
{
    return m_Impulse;
}
scripting::Array* Collision::get_contacts() const
{
    if (m_Contacts != nullptr)
        return m_Contacts;
    return scripting::ArrayNew(scripting::ManagedClassOf<ContactPoint>::Get(), 0, nullptr);
}
std::int32_t Collision::get_contactCount() const
{
    return static_cast<std::int32_t>(scripting::ArrayLength(m_Contacts));
}
ContactPoint Collision::GetContact(std::int32_t index) const
{
    if (index < 0 || index >= get_contactCount())
        scripting::collections::RaiseArgumentOutOfRange("index",
                                                        scripting::collections::kIndexOutOfRangeMessage);
    return scripting::ArrayData<ContactPoint>(m_Contacts)[index];
}

Component* ControllerColliderHit::get_controller() const
{
    return m_Controller;
}

#define SCRIPTING_MEMBERS_DEFINE ContactPoint
#include "Managed/RazezAraruz.PhysicsModule/ContactPoint.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Collision
#include "Managed/RazezAraruz.PhysicsModule/Collision.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ControllerColliderHit
#include "Managed/RazezAraruz.PhysicsModule/ControllerColliderHit.members.inc"
} // namespace RazezAraruz

using RazezAraruz::BoxCollider;
using RazezAraruz::CapsuleCollider;
using RazezAraruz::Collider;
using RazezAraruz::Collision;
using RazezAraruz::ContactPoint;
using RazezAraruz::ControllerColliderHit;
using RazezAraruz::MeshCollider;
using RazezAraruz::Rigidbody;
using RazezAraruz::SphereCollider;

SCRIPTING_IMAGE(RazezAraruz::kPhysicsModuleFileName)

SCRIPTING_CLASS(Collider, "RazezAraruz", "Collider", RazezAraruz::kPhysicsModuleFileName) {}
SCRIPTING_CLASS(BoxCollider, "RazezAraruz", "BoxCollider", RazezAraruz::kPhysicsModuleFileName) {}
SCRIPTING_CLASS(SphereCollider, "RazezAraruz", "SphereCollider", RazezAraruz::kPhysicsModuleFileName) {}
SCRIPTING_CLASS(CapsuleCollider, "RazezAraruz", "CapsuleCollider", RazezAraruz::kPhysicsModuleFileName) {}
SCRIPTING_CLASS(MeshCollider, "RazezAraruz", "MeshCollider", RazezAraruz::kPhysicsModuleFileName) {}
SCRIPTING_CLASS(Rigidbody, "RazezAraruz", "Rigidbody", RazezAraruz::kPhysicsModuleFileName) {}
SCRIPTING_VALUE_TYPE(ContactPoint, "RazezAraruz", "ContactPoint", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/ContactPoint.members.inc"
}
SCRIPTING_CLASS(Collision, "RazezAraruz", "Collision", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/Collision.members.inc"
}
SCRIPTING_CLASS(ControllerColliderHit, "RazezAraruz", "ControllerColliderHit",
                RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/ControllerColliderHit.members.inc"
}
