// CollisionImpulseSource (see CollisionImpulseSource.h).

#include "Managed/Vevazuraduz/Physics/CollisionImpulseSource.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Vevazuraduz
{
namespace
{
namespace RA = RazezAraruz;

bool Alive(RA::Object* object)
{
    return RA::Object::op_Implicit(object);
}
Vector3 Widened(Vector2 v)
{
    return Vector3{v.x, v.y, 0.0f};
}
} // namespace

void CollisionImpulseSource::Construct()
{
    ImpulseSource::Construct();
    // The value is a mask, not a layer number: 1 sets bit 0, so only objects on layer 0 are
    // accepted until the mask is changed.
    m_LayerMask = RA::LayerMask::FromInt(1);
    m_IgnoreTag = scripting::StringNew("");
    m_UseImpactDirection = false;
    m_ScaleImpactWithMass = false;
    m_ScaleImpactWithSpeed = false;
    m_RigidBody = nullptr;
    m_RigidBody2D = nullptr;
}

void CollisionImpulseSource::Start()
{
    // GetMassAndVelocity tests both bodies again at each hit, so a body that is absent or gone by
    // then adds neither mass nor velocity.
    m_RigidBody = GetComponent<RA::Rigidbody>();
    m_RigidBody2D = GetComponent<RA::Rigidbody2D>();
}

void CollisionImpulseSource::OnEnable() {}

void CollisionImpulseSource::OnCollisionEnter(RA::Collision* collision)
{
    // The null test has to come first because the arguments themselves read from the collision.
    if (collision != nullptr)
        RaiseImpactImpulse(collision->get_collider(), nullptr, collision->get_relativeVelocity());
}
void CollisionImpulseSource::OnTriggerEnter(RA::Collider* other)
{
    // The zero velocity doubles as a request: GetMassAndVelocity takes it to mean that none was
    // reported and works one out from the bodies.
    RaiseImpactImpulse(other, nullptr, Vector3{0.0f, 0.0f, 0.0f});
}
void CollisionImpulseSource::OnCollisionEnter2D(RA::Collision2D* collision)
{
    if (collision != nullptr)
        RaiseImpactImpulse(nullptr, collision->get_collider(), Widened(collision->get_relativeVelocity()));
}
void CollisionImpulseSource::OnTriggerEnter2D(RA::Collider2D* other)
{
    RaiseImpactImpulse(nullptr, other, Vector3{0.0f, 0.0f, 0.0f});
}

void CollisionImpulseSource::RaiseImpactImpulse(RA::Collider* collider3D, RA::Collider2D* collider2D,
                                                Vector3 velocity)
{
    // Tested here, so one check covers all four physics messages.
    if (!get_enabled())
        return;
    // A dead collider is treated as no collider, so that nothing below reads from it.
    if (!Alive(collider3D))
        collider3D = nullptr;
    if (!Alive(collider2D))
        collider2D = nullptr;
    RA::Component* impacting = collider3D != nullptr ? static_cast<RA::Component*>(collider3D)
                                                     : static_cast<RA::Component*>(collider2D);
    // A hit without a live collider keeps layer 0 and so still raises an impulse when the mask
    // holds that layer.
    std::int32_t layer = 0;
    if (impacting != nullptr)
        layer = impacting->get_gameObject()->get_layer();
    // Layers are 0..31; anything else is on no layer of the mask.
    if (layer < 0 || layer > 31 || (m_LayerMask.get_value() & (std::int32_t(1) << layer)) == 0)
        return;
    if (impacting != nullptr && scripting::StringLength(m_IgnoreTag) > 0 &&
        impacting->CompareTag(m_IgnoreTag))
        return;
    // This must run before the speed and direction steps, because it may replace the velocity they
    // read.
    float mass = GetMassAndVelocity(collider3D, velocity);
    if (m_ScaleImpactWithSpeed)
        mass *= velocity.get_magnitude();
    // Straight down also stands in for an impact too slow to have a usable direction.
    Vector3 direction{0.0f, -1.0f, 0.0f};
    if (m_UseImpactDirection && !VectorHelpers::AlmostZero(velocity))
        direction = -velocity.get_normalized();
    GenerateImpulse(direction * mass);
}

// Returns the product of the masses and fills in a velocity passed as zero. With all switches on,
// an own body of mass 2 moving at (1,0,0) and an entering one of mass 3 at (4,0,0) give mass 6 and
// velocity (3,0,0); the caller then raises (-18,0,0).
float CollisionImpulseSource::GetMassAndVelocity(RA::Collider* collider3D, Vector3& velocity)
{
    // Remembered before anything is written: once the own body's share is in, the velocity is no
    // longer zero and the other body's share would be left out.
    const bool fill = velocity == Vector3{0.0f, 0.0f, 0.0f};
    float mass = 1.0f;
    // With all three switches off the caller uses neither mass nor velocity, so the bodies need
    // not be read.
    if (!m_ScaleImpactWithMass && !m_ScaleImpactWithSpeed && !m_UseImpactDirection)
        return 1.0f;
    if (Alive(m_RigidBody))
    {
        mass = m_ScaleImpactWithMass ? m_RigidBody->get_mass() : 1.0f;
        if (fill)
            velocity = -m_RigidBody->get_velocity();
    }
    else if (Alive(m_RigidBody2D))
    {
        mass = m_ScaleImpactWithMass ? m_RigidBody2D->get_mass() : 1.0f;
        if (fill)
            velocity = -Widened(m_RigidBody2D->get_velocity());
    }
    if (Alive(collider3D))
    {
        RA::Rigidbody* body = collider3D->get_attachedRigidbody();
        // A collider without a body counts as mass 1 and at rest.
        if (Alive(body))
        {
            if (m_ScaleImpactWithMass)
                mass *= body->get_mass();
            if (fill)
                velocity = velocity + body->get_velocity();
        }
    }
    return mass;
}

#define SCRIPTING_MEMBERS_DEFINE CollisionImpulseSource
#include "Managed/Vevazuraduz/Physics/CollisionImpulseSource.members.inc"
} // namespace Vevazuraduz

// The same member list is declared in the header, defined above and registered here, so a member
// added to it reaches all three places.
SCRIPTING_CLASS(Vevazuraduz::CollisionImpulseSource, Vevazuraduz::kVevazuraduzNamespace,
                "CollisionImpulseSource", Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Physics/CollisionImpulseSource.members.inc"
}
