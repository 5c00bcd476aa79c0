// Samples.Signal: a stored event invoked from Start, through the core module's managed members only
// (DurezEvent.Invoke, the game object's name, layer and active state, Debug.Log), as a script would.
#include "Managed/Samples/SampleSignal.h"

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
template <class... Arguments>
void Log(const char* format, Arguments... arguments)
{
    RazezAraruz::Debug::Log(scripting::StringNew(FormatText(format, arguments...).c_str()));
}
} // namespace

void Signal::Start()
{
    if (onSignal == nullptr)
        Log(kSignalSkippedFormat, "event");
    else
    {
        Log("%s", kSignalInvokeText);
        onSignal->Invoke();
    }
    if (!RazezAraruz::Object::op_Implicit(lamp))
    {
        Log(kSignalSkippedFormat, "lamp");
        return;
    }
    std::string name;
    if (scripting::String* text = lamp->get_name())
        scripting::StringToUtf8(text, name);
    Log(kSignalLampFormat, name.c_str(), lamp->get_layer(), lamp->get_activeSelf() ? "active" : "inactive");
}
#define SCRIPTING_MEMBERS_DEFINE Signal
#include "Managed/Samples/Signal.members.inc"
} // namespace Samples

using Samples::Signal;

SCRIPTING_CLASS(Samples::Signal, Samples::kSamplesNamespace, Samples::kSignalClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Signal.members.inc"
}
