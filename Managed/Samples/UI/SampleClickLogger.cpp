// Samples.ClickLogger: a line per click of the button on its object (SampleClickLogger.h).
#include "Managed/Samples/UI/SampleClickLogger.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleHandlers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
// Looks the button up on every enable, because OnDisable forgets it.
void ClickLogger::OnEnable()
{
    m_Button = GetComponent<RazezAraruz::UI::Button>();
    if (!RazezAraruz::Object::op_Implicit(m_Button))
    {
        m_Button = nullptr;
        return;
    }
    // The delegate is created once and kept across disables, so RemoveListener is handed the same
    // object that AddListener got.
    if (m_Listener == nullptr)
    {
        m_Listener = RazezAraruz::Events::HandlerDelegate<RazezAraruz::Events::EngineDelegate<>,
                                                          &ClickLogger::Clicked>(this);
    }
    m_Button->get_onClick()->AddListener(m_Listener);
}

void ClickLogger::OnDisable()
{
    // The button may have been destroyed before this object is disabled, so it is tested again
    // before its event is touched. With no button found in OnEnable, m_Button is null and nothing
    // is removed.
    if (m_Listener != nullptr && RazezAraruz::Object::op_Implicit(m_Button))
        m_Button->get_onClick()->RemoveListener(m_Listener);
    m_Button = nullptr;
}

// Reads the name at the moment of the click, so an object renamed after OnEnable is logged under
// its new name.
void ClickLogger::Clicked()
{
    std::string name;
    scripting::StringToUtf8(get_gameObject()->get_name(), name);
    RazezAraruz::Debug::Log(scripting::StringNew((kClickLoggerPrefix + name).c_str()));
}
#define SCRIPTING_MEMBERS_DEFINE ClickLogger
#include "Managed/Samples/UI/ClickLogger.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::ClickLogger, Samples::kSamplesNamespace, Samples::kClickLoggerClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/UI/ClickLogger.members.inc"
}
