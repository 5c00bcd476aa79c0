// Samples.Physics2DProbe: the 2D physics messages read through the managed Collision2D and Collider2D.
#include "Managed/Samples/Physics2DProbe/SamplePhysics2DProbe.h"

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
    // This test has to come before get_name, because the callers pass whatever the message or
    // collision gave them, a null collider included.
    if (!RA::Object::op_Implicit(object))
        return "(none)";
    std::string name;
    if (scripting::String* text = object->get_name())
        scripting::StringToUtf8(text, name);
    return name;
}

// The message text is passed in by the handlers as a literal, so renaming a handler does not
// change what is logged.
void LogTrigger(Physics2DProbe& probe, const char* message, RA::Collider2D* other)
{
    RA::Debug::Log(scripting::StringNew(
        FormatText(kPhysics2DProbeTriggerFormat, NameOf(&probe).c_str(), message, NameOf(other).c_str())
            .c_str()));
}

// Two decimals; a value that rounds to zero prints without a sign.
std::string TwoDecimals(float value)
{
    // A value of -0.004 formats as "-0.00" and is returned as "0.00", while -0.006 stays "-0.01".
    // The comparison is made on the text because the sign of a small value survives the rounding.
    std::string text = FormatText("%.2f", double(value));
    return text == "-0.00" ? "0.00" : text;
}

// The normal is turned into text before the line is formatted, so one format string serves both a
// collision with points and one without.
void LogCollision(Physics2DProbe& probe, const char* message, RA::Collision2D* collision)
{
    if (collision == nullptr)
        return;
    // Read once, so the count that guards GetContact is also the count that is logged.
    const int points = collision->get_contactCount();
    std::string normal = "none";
    // Contact 0 exists only when the count is positive. Without this test an exit, which has no
    // points, would ask for a contact that is not there.
    if (points > 0)
    {
        const RA::Vector2 n = collision->GetContact(0).get_normal();
        normal = "(" + TwoDecimals(n.x) + ", " + TwoDecimals(n.y) + ")";
    }
    RA::Debug::Log(
        scripting::StringNew(FormatText(kPhysics2DProbeCollisionFormat, NameOf(&probe).c_str(), message,
                                        NameOf(collision->get_collider()).c_str(), points, normal.c_str())
                                 .c_str()));
}
} // namespace

void Physics2DProbe::OnTriggerEnter2D(RazezAraruz::Collider2D* other)
{
    LogTrigger(*this, "OnTriggerEnter2D", other);
}
void Physics2DProbe::OnTriggerExit2D(RazezAraruz::Collider2D* other)
{
    LogTrigger(*this, "OnTriggerExit2D", other);
}
void Physics2DProbe::OnCollisionEnter2D(RazezAraruz::Collision2D* collision)
{
    LogCollision(*this, "OnCollisionEnter2D", collision);
}
void Physics2DProbe::OnCollisionExit2D(RazezAraruz::Collision2D* collision)
{
    LogCollision(*this, "OnCollisionExit2D", collision);
}

#define SCRIPTING_MEMBERS_DEFINE Physics2DProbe
#include "Managed/Samples/Physics2DProbe/Physics2DProbe.members.inc"
} // namespace Samples

// The class registers as Physics2DProbe although its lines start with "PhysicsProbe", so in a log
// the "2D" ending of the message name tells them from those of the 3D probe.
SCRIPTING_CLASS(Samples::Physics2DProbe, Samples::kSamplesNamespace, Samples::kPhysics2DProbeClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Physics2DProbe/Physics2DProbe.members.inc"
}
