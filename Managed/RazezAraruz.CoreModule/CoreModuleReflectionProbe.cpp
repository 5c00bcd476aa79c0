// RazezAraruz.ReflectionProbe's listener fields and entry points (see CoreModuleReflectionProbe.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleReflectionProbe.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{
// Holds the two static listener slots of the class and fires them for the engine: a Set call
// stores a delegate in the class statics, and the matching Call entry point reads the same slot
// and invokes what it finds. The end of the file describes the enum and the class to the scripting
// runtime, with the class members coming from one table included once to define and once to
// register.
struct ReflectionProbeStatics
{
    ReflectionProbeChangedAction* reflectionProbeChanged;
    DefaultReflectionSetAction* defaultReflectionSet;
};

ReflectionProbeStatics* Statics()
{
    return scripting::StaticsOf<ReflectionProbe, ReflectionProbeStatics>();
}
} // namespace

ReflectionProbeChangedAction* ReflectionProbe::GetReflectionProbeChanged()
{
    return Statics()->reflectionProbeChanged;
}
void ReflectionProbe::SetReflectionProbeChanged(ReflectionProbeChangedAction* value)
{
    // Overwrites rather than combines: with A stored, setting B leaves B alone in the slot.
    // Setting null turns the notification off.
    Statics()->reflectionProbeChanged = value;
}
DefaultReflectionSetAction* ReflectionProbe::GetDefaultReflectionSet()
{
    return Statics()->defaultReflectionSet;
}
void ReflectionProbe::SetDefaultReflectionSet(DefaultReflectionSetAction* value)
{
    Statics()->defaultReflectionSet = value;
}

void ReflectionProbe::CallReflectionProbeEvent(ReflectionProbe* probe, ReflectionProbeEvent probeEvent)
{
    // The slot is read once into a local, so the delegate tested is the delegate invoked. Without
    // a listener the event is dropped, not queued.
    if (ReflectionProbeChangedAction* listener = Statics()->reflectionProbeChanged)
        listener->Invoke(probe, probeEvent);
}

void ReflectionProbe::CallSetDefaultReflection(Cubemap* cubemap)
{
    if (DefaultReflectionSetAction* listener = Statics()->defaultReflectionSet)
        listener->Invoke(cubemap);
}
} // namespace RazezAraruz

using RazezAraruz::ReflectionProbe;

SCRIPTING_VALUE_TYPE(RazezAraruz::ReflectionProbeEvent, "RazezAraruz", "ReflectionProbeEvent",
                     RazezAraruz::kCoreModuleFileName)
{
    // These names and numbers repeat the C++ enum in the header and must change together with it.
    builder.Value("ReflectionProbeAdded", 0);
    builder.Value("ReflectionProbeRemoved", 1);
}

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ReflectionProbe
#include "Managed/RazezAraruz.CoreModule/CoreModuleReflectionProbe.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(ReflectionProbe, "RazezAraruz", "ReflectionProbe", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleReflectionProbe.members.inc"
}
