// Samples.PointerProbe: the clicks its object hears, as their raycast names them.
#include "Managed/Samples/PointerProbe/SamplePointerProbe.h"

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventDispatch.h"
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;

// Gives "(none)" for a null or destroyed object, and an empty text for a live object whose name is
// null.
std::string NameOf(RA::Object* object)
{
    if (!RA::Object::op_Implicit(object))
        return "(none)";
    std::string name;
    if (scripting::String* text = object->get_name())
        scripting::StringToUtf8(text, name);
    return name;
}
} // namespace

void PointerProbe::HandlePointerClick(RazezAraruz::EventSystems::PointerEventRecord* record)
{
    if (record == nullptr)
        return;
    // This is the raycast stored for the press, so the line describes what was hit when the
    // pointer went down, even if it moved before the click.
    const RA::EventSystems::RaycastResult hit = record->get_pointerPressRaycast();
    // The raycaster is a component, so it is tested before its game object is read. A null result
    // here is printed as "(none)" by NameOf.
    RA::Object* raycaster =
        RA::Object::op_Implicit(hit.raycaster) ? hit.raycaster->get_gameObject() : nullptr;
    // Rounded in double before formatting, with halves going away from zero: 2.34567 becomes
    // 23456.7, then 23457, then 2.3457.
    const double distance = std::round(double(hit.distance) * 10000.0) / 10000.0;
    RA::Debug::Log(scripting::StringNew(FormatText("PointerProbe click %s by %s at %.4f",
                                                   NameOf(hit.get_gameObject()).c_str(),
                                                   NameOf(raycaster).c_str(), distance)
                                            .c_str()));
}

#define SCRIPTING_MEMBERS_DEFINE PointerProbe
#include "Managed/Samples/PointerProbe/PointerProbe.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::PointerProbe, Samples::kSamplesNamespace, Samples::kPointerProbeClassName,
                Samples::kSamplesImageName)
{
    // The struct derives from MonoBehaviour alone, so this call is what ties the class to the
    // click interface.
    builder.Implements<RazezAraruz::EventSystems::IPointerClickReceiver>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/PointerProbe/PointerProbe.members.inc"
}
