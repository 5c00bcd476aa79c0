#pragma once
// Vevazuraduz.CollisionImpulseSource: an impulse source that raises its profile's impulse when its
// object is hit by, or its trigger is entered by, another object, in 3-D or 2-D physics. Hits from
// objects on layers outside m_LayerMask, or carrying m_IgnoreTag, raise nothing. By default every
// accepted hit raises a unit impulse straight down; the switches turn it against the impact's
// velocity (m_UseImpactDirection) and scale it by the bodies' masses (m_ScaleImpactWithMass) and
// the impact speed (m_ScaleImpactWithSpeed). Collisions carry the engine's relative velocity;
// triggers carry none, so theirs is made from the two bodies' velocities: minus this object's body's
// plus the entering 3-D body's.
//
// The object's own 3-D and 2-D bodies are looked up when the component starts.
// Threads: main thread (the physics messages arrive there).

#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseProfile.h"

namespace Vevazuraduz
{
struct CollisionImpulseSource : ImpulseSource
{
    SCRIPTING_OBJECT(CollisionImpulseSource, ImpulseSource)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Physics/CollisionImpulseSource.members.inc"
};
} // namespace Vevazuraduz
