// TouchInputProvider (see TouchInputProvider.h).

#include "Managed/Vevazuraduz/Pipeline/TouchInputProvider.h"

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Vevazuraduz
{
namespace
{
// The sensitivity below which (in size) a mapped axis reads 0.
constexpr float kSmallestSensitivity = 0.0001f;

// A null managed string matches no name at all, so an axis field left null is passed over and the
// lookup goes on.
bool SameText(scripting::String* a, const std::string& b)
{
    if (a == nullptr)
        return false;
    std::string text;
    scripting::StringToUtf8(a, text);
    return text == b;
}
// A 20-pixel move at sensitivity 10 reads 2. Only the size of the sensitivity is tested, so a
// negative one still divides and reverses the axis.
float Scaled(float pixels, float sensitivity)
{
    return std::fabs(sensitivity) < kSmallestSensitivity ? 0.0f : pixels / sensitivity;
}
} // namespace

void TouchInputProvider::Construct()
{
    // With these defaults a 10-pixel move in one frame reads 1 on its axis.
    m_TouchSensitivityX = 10.0f;
    m_TouchSensitivityY = 10.0f;
    m_TouchAxisX = scripting::StringNew(kTouchDefaultAxisX);
    m_TouchAxisY = scripting::StringNew(kTouchDefaultAxisY);
}
void TouchInputProvider::Awake()
{
    // The delegate is bound to this instance, and its method is found by name and parameter count,
    // so a change to GetAxisValue's name or parameters must be repeated here.
    auto* reader = static_cast<InputAxisReader*>(scripting::DelegateNew(
        InputAxisReader::ManagedClass(), this,
        scripting::ClassGetMethodFromName(ManagedClass(), "GetAxisValue", 1), nullptr));
    // Without a delegate the registry keeps the reader it already has.
    if (reader != nullptr)
        VirtualCameraRegistry::set_ReadInputAxis(reader);
}
float TouchInputProvider::GetAxisValue(scripting::String* axisName)
{
    // Touch 0 is asked for only when at least one touch exists. The zero delta used otherwise is
    // never read, because AxisValueFor looks at delta only when touched is true.
    const bool touched = RazezAraruz::Input::get_touchCount() > 0;
    const RazezAraruz::Vector2 delta =
        touched ? RazezAraruz::Input::GetTouch(0).get_deltaPosition() : RazezAraruz::Vector2{0.0f, 0.0f};
    return AxisValueFor(axisName, touched, delta);
}
float TouchInputProvider::AxisValueFor(scripting::String* axisName, bool touched, RazezAraruz::Vector2 delta)
{
    if (touched)
    {
        std::string name;
        if (axisName != nullptr)
            scripting::StringToUtf8(axisName, name);
        // A match returns at once even when the result is 0, so a finger held still reads 0
        // instead of falling through to the engine's axis.
        if (SameText(m_TouchAxisX, name))
            return Scaled(delta.x, m_TouchSensitivityX);
        if (SameText(m_TouchAxisY, name))
            return Scaled(delta.y, m_TouchSensitivityY);
    }
    return RazezAraruz::Input::GetAxis(axisName);
}

#define SCRIPTING_MEMBERS_DEFINE TouchInputProvider
#include "Managed/Vevazuraduz/Pipeline/TouchInputProvider.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::TouchInputProvider, Vevazuraduz::kVevazuraduzNamespace, "TouchInputProvider",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::TouchInputProvider;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/TouchInputProvider.members.inc"
}
