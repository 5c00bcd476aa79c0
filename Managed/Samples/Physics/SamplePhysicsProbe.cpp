// Samples.PhysicsProbe: the physics messages read through the managed Collision and Collider.
#include "Managed/Samples/Physics/SamplePhysicsProbe.h"

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;

// The object's name, or "(none)" for a null or destroyed object.
std::string NameOf(RA::Object* object)
{
    // A destroyed object can still have a non-null pointer, so the engine's own test is used here
    // rather than a comparison with nullptr.
    if (!RA::Object::op_Implicit(object))
        return "(none)";
    std::string name;
    // A live object whose name is null gives an empty text, not "(none)".
    if (scripting::String* text = object->get_name())
        scripting::StringToUtf8(text, name);
    return name;
}

void LogTrigger(PhysicsProbe& probe, const char* message, RA::Collider* other)
{
    // The strings returned by NameOf are temporaries that last until the end of this whole
    // statement, so their c_str pointers stay valid while FormatText reads them.
    RA::Debug::Log(scripting::StringNew(
        FormatText(kPhysicsProbeTriggerFormat, NameOf(&probe).c_str(), message, NameOf(other).c_str())
            .c_str()));
}

// A null collision logs nothing, whereas LogTrigger still logs a line with "(none)" for a null
// collider.
void LogCollision(PhysicsProbe& probe, const char* message, RA::Collision* collision)
{
    if (collision == nullptr)
        return;
    const RA::Vector3 impulse = collision->get_impulse();
    // Widening the first factor makes each product a double, so squaring a large float impulse
    // does not overflow. An impulse of (3, 0, 4) is printed as 5.00.
    const double length = std::sqrt(double(impulse.x) * impulse.x + double(impulse.y) * impulse.y +
                                    double(impulse.z) * impulse.z);
    RA::Debug::Log(scripting::StringNew(FormatText(kPhysicsProbeCollisionFormat, NameOf(&probe).c_str(),
                                                   message, NameOf(collision->get_collider()).c_str(),
                                                   collision->get_contactCount(), length)
                                            .c_str()));
}
} // namespace

void PhysicsProbe::OnTriggerEnter(RazezAraruz::Collider* other)
{
    LogTrigger(*this, "OnTriggerEnter", other);
}
void PhysicsProbe::OnTriggerExit(RazezAraruz::Collider* other)
{
    LogTrigger(*this, "OnTriggerExit", other);
}
void PhysicsProbe::OnCollisionEnter(RazezAraruz::Collision* collision)
{
    LogCollision(*this, "OnCollisionEnter", collision);
}
void PhysicsProbe::OnCollisionExit(RazezAraruz::Collision* collision)
{
    LogCollision(*this, "OnCollisionExit", collision);
}

// One member list serves three includes: the header declares from it, this one defines, and the
// one below registers. Change a member in that list, so that the three stay in step.
#define SCRIPTING_MEMBERS_DEFINE PhysicsProbe
#include "Managed/Samples/Physics/PhysicsProbe.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::PhysicsProbe, Samples::kSamplesNamespace, Samples::kPhysicsProbeClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Physics/PhysicsProbe.members.inc"
}
