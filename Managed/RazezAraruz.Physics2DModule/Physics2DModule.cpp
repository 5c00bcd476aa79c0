// RazezAraruz.Collision2D, RazezAraruz.ContactPoint2D, RazezAraruz.ContactFilter2D and the 2D
// collider and body classes (see Physics2DModule.h): plain reads of what the native 2D module wrote.

#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
namespace
{
// The live object of the instance ID when it is of the class, or null.
template <class T>
T* OfInstanceID(std::int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* found = Object::FindObjectFromInstanceID(instanceID);
    if (!Object::op_Implicit(found))
        return nullptr;
    return static_cast<T*>(scripting::ObjectIsInstance(found, T::ManagedClass()));
}
} // namespace

Vector2 ContactPoint2D::get_point() const
{
    return m_Point;
}
Vector2 ContactPoint2D::get_normal() const
{
    return m_Normal;
}
Vector2 ContactPoint2D::get_relativeVelocity() const
{
    return m_RelativeVelocity;
}
float ContactPoint2D::get_separation() const
{
    return m_Separation;
}
float ContactPoint2D::get_normalImpulse() const
{
    return m_NormalImpulse;
}
float ContactPoint2D::get_tangentImpulse() const
{
    return m_TangentImpulse;
}
Collider2D* ContactPoint2D::get_collider() const
{
    return OfInstanceID<Collider2D>(m_Collider);
}
Collider2D* ContactPoint2D::get_otherCollider() const
{
    return OfInstanceID<Collider2D>(m_OtherCollider);
}
Rigidbody2D* ContactPoint2D::get_rigidbody() const
{
    return OfInstanceID<Rigidbody2D>(m_Rigidbody);
}
Rigidbody2D* ContactPoint2D::get_otherRigidbody() const
{
    return OfInstanceID<Rigidbody2D>(m_OtherRigidbody);
}
bool ContactPoint2D::get_enabled() const
{
    return m_Enabled != 0;
}

Collider2D* Collision2D::get_collider() const
{
    return OfInstanceID<Collider2D>(m_Collider);
}
Collider2D* Collision2D::get_otherCollider() const
{
    return OfInstanceID<Collider2D>(m_OtherCollider);
}
Rigidbody2D* Collision2D::get_rigidbody() const
{
    return OfInstanceID<Rigidbody2D>(m_Rigidbody);
}
Rigidbody2D* Collision2D::get_otherRigidbody() const
{
    return OfInstanceID<Rigidbody2D>(m_OtherRigidbody);
}
Vector2 Collision2D::get_relativeVelocity() const
{
    return m_RelativeVelocity;
}
bool Collision2D::get_enabled() const
{
    return m_Enabled != 0;
}
std::int32_t Collision2D::get_contactCount() const
{
    return m_ContactCount < 0 ? 0 : (m_ContactCount > 64 ? 64 : m_ContactCount);
}
ContactPoint2D Collision2D::GetContact(std::int32_t index) const
{
    if (index < 0 || index >= get_contactCount())
        scripting::collections::RaiseArgumentOutOfRange("index",
                                                        scripting::collections::kIndexOutOfRangeMessage);
    return (&m_ReusedContacts.m_Contact0)[index];
}

#define SCRIPTING_MEMBERS_DEFINE ContactPoint2D
#include "Managed/RazezAraruz.Physics2DModule/ContactPoint2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CachedContactPoints2D
#include "Managed/RazezAraruz.Physics2DModule/CachedContactPoints2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Collision2D
#include "Managed/RazezAraruz.Physics2DModule/Collision2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ContactFilter2D
#include "Managed/RazezAraruz.Physics2DModule/ContactFilter2D.members.inc"
} // namespace RazezAraruz

using RazezAraruz::BoxCollider2D;
using RazezAraruz::CachedContactPoints2D;
using RazezAraruz::Collider2D;
using RazezAraruz::Collision2D;
using RazezAraruz::ContactFilter2D;
using RazezAraruz::ContactPoint2D;
using RazezAraruz::Rigidbody2D;

SCRIPTING_IMAGE(RazezAraruz::kPhysics2DModuleFileName)

SCRIPTING_CLASS(Collider2D, "RazezAraruz", "Collider2D", RazezAraruz::kPhysics2DModuleFileName) {}
SCRIPTING_CLASS(BoxCollider2D, "RazezAraruz", "BoxCollider2D", RazezAraruz::kPhysics2DModuleFileName) {}
SCRIPTING_CLASS(Rigidbody2D, "RazezAraruz", "Rigidbody2D", RazezAraruz::kPhysics2DModuleFileName) {}
SCRIPTING_VALUE_TYPE(ContactPoint2D, "RazezAraruz", "ContactPoint2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/ContactPoint2D.members.inc"
}
SCRIPTING_VALUE_TYPE(CachedContactPoints2D, "RazezAraruz", "CachedContactPoints2D",
                     RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/CachedContactPoints2D.members.inc"
}
SCRIPTING_CLASS(Collision2D, "RazezAraruz", "Collision2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/Collision2D.members.inc"
}
SCRIPTING_VALUE_TYPE(ContactFilter2D, "RazezAraruz", "ContactFilter2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/ContactFilter2D.members.inc"
}
