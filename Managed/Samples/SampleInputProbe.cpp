// Samples.InputProbe: the orientation, the on-screen keyboard and the accelerometer through the core
// module's managed members only (Screen.orientation, TouchScreenKeyboard, Input.acceleration,
// Debug.Log), as a script would.
#include "Managed/Samples/SampleInputProbe.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
// Opens an on-screen keyboard at Start, then polls it and the accelerometer at each Update,
// logging a reading only when it differs from the one last logged. The m_Logged fields hold that
// last reading, with a flag for each source to mark that there has been one. This helper gives the
// keyboard text a form that can be compared and printed.
std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}
} // namespace

void InputProbe::Start()
{
    // Zero or a negative value leaves the screen's orientation as it is.
    if (orientation > 0)
        RazezAraruz::Screen::set_orientation(orientation);
    // An unset text is replaced by an empty managed string, so Open is given a string object in
    // either case.
    m_Keyboard = RazezAraruz::TouchScreenKeyboard::Open(
        keyboardText != nullptr ? keyboardText : scripting::StringNew(""),
        RazezAraruz::TouchScreenKeyboardType::Default, false, false);
}

void InputProbe::Update()
{
    // Without a keyboard object this part is skipped and the accelerometer is still polled.
    if (m_Keyboard != nullptr)
    {
        scripting::String* text = m_Keyboard->get_text();
        const std::int32_t status = static_cast<std::int32_t>(m_Keyboard->get_status());
        // The flag forces a first line even if the status matches the field's starting value.
        // Texts are compared by content rather than by pointer, so a new string object with the
        // same characters logs nothing, while "ab" becoming "abc" does.
        if (!m_LoggedKeyboard || status != m_LoggedStatus || Utf8(text) != Utf8(m_LoggedText))
        {
            m_LoggedKeyboard = true;
            m_LoggedStatus = status;
            m_LoggedText = text;
            RazezAraruz::Debug::Log(scripting::StringNew(
                FormatText(kInputProbeKeyboardFormat, Utf8(text).c_str(), status).c_str()));
        }
    }
    const RazezAraruz::Vector3 a = RazezAraruz::Input::get_acceleration();
    // Exact comparison, so the smallest change on one axis logs a line. The flag makes a first
    // reading of (0, 0, 0) appear as well.
    if (!m_LoggedAccelerationOnce || a.x != m_LoggedAcceleration.x || a.y != m_LoggedAcceleration.y ||
        a.z != m_LoggedAcceleration.z)
    {
        m_LoggedAccelerationOnce = true;
        m_LoggedAcceleration = a;
        RazezAraruz::Debug::Log(
            scripting::StringNew(FormatText(kInputProbeAccelerationFormat, static_cast<double>(a.x),
                                            static_cast<double>(a.y), static_cast<double>(a.z))
                                     .c_str()));
    }
}
#define SCRIPTING_MEMBERS_DEFINE InputProbe
#include "Managed/Samples/InputProbe.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::InputProbe, Samples::kSamplesNamespace, Samples::kInputProbeClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/InputProbe.members.inc"
}
