// Samples.AxisDriver: the camera sample's scripted input axes (see SampleAxisDriver.h).
#include "Managed/Samples/Cameras/SampleAxisDriver.h"

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Samples
{
namespace
{
// Replaces the registry's axis reader with sine waves of game time. Awake wraps GetAxisValue in a
// delegate and installs it; each axis query then goes through AxisValueAt, which picks an
// amplitude and period by name, to Sweep. m_Installed remembers the delegate so that OnDestroy can
// tell whether the registry still holds this one.
constexpr double kTwoPi = 6.283185307179586;

float Sweep(float amplitude, float period, float time)
{
    // Written as a negation so that a period that is not a number fails too, and division by zero
    // is ruled out.
    if (!(period > 0.0f) || !std::isfinite(amplitude) || !std::isfinite(time))
        return 0.0f;
    // With amplitude 1 and period 6, time 1.5 is a quarter turn and gives 1; time 4.5 gives -1.
    return static_cast<float>(amplitude * std::sin(kTwoPi * double(time) / double(period)));
}
} // namespace

void AxisDriver::Construct()
{
    amplitudeX = 1.0f;
    periodX = 6.0f;
    amplitudeY = 0.5f;
    periodY = 10.0f;
}
void AxisDriver::Awake()
{
    // The method is looked up by its name and one argument, so renaming GetAxisValue or changing
    // its parameters means changing this call as well.
    m_Installed = static_cast<Vevazuraduz::InputAxisReader*>(scripting::DelegateNew(
        Vevazuraduz::InputAxisReader::ManagedClass(), this,
        scripting::ClassGetMethodFromName(ManagedClass(), "GetAxisValue", 1), nullptr));
    if (m_Installed != nullptr)
        Vevazuraduz::VirtualCameraRegistry::set_ReadInputAxis(m_Installed);
}
void AxisDriver::OnDestroy()
{
    // Compared first, so that a reader installed later by someone else is not removed.
    if (m_Installed != nullptr && Vevazuraduz::VirtualCameraRegistry::get_ReadInputAxis() == m_Installed)
        Vevazuraduz::VirtualCameraRegistry::set_ReadInputAxis(nullptr);
    m_Installed = nullptr;
}
float AxisDriver::GetAxisValue(scripting::String* axisName)
{
    return AxisValueAt(axisName, RazezAraruz::Time::get_time());
}
float AxisDriver::AxisValueAt(scripting::String* axisName, float time)
{
    // A null name stays empty here and falls through to the final 0.
    std::string name;
    if (axisName != nullptr)
        scripting::StringToUtf8(axisName, name);
    if (name == kAxisDriverAxisX)
        return Sweep(amplitudeX, periodX, time);
    if (name == kAxisDriverAxisY)
        return Sweep(amplitudeY, periodY, time);
    return 0.0f;
}

#define SCRIPTING_MEMBERS_DEFINE AxisDriver
#include "Managed/Samples/Cameras/AxisDriver.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::AxisDriver, Samples::kSamplesNamespace, Samples::kAxisDriverClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Cameras/AxisDriver.members.inc"
}
