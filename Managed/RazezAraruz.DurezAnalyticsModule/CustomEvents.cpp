// CustomEventData, DurezAnalyticsHandler and Analytics (see CustomEvents.h).

#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"

#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Analytics
{
void CustomEventData::Construct(scripting::String* name)
{
    m_Ptr = s_Internal_Create(this, name);
}

void CustomEventData::Release()
{
    void* event = m_Ptr.m_Value;
    m_Ptr.m_Value = nullptr;
    if (event != nullptr)
        s_Internal_Destroy(scripting::IntPtr{event});
}

void CustomEventData::Dispose()
{
    Release();
    scripting::GCSuppressFinalize(this);
}

void CustomEventData::Finalize()
{
    Release();
}

void DurezAnalyticsHandler::Construct()
{
    m_Ptr = s_Internal_Create(this);
}

void DurezAnalyticsHandler::Release()
{
    void* service = m_Ptr.m_Value;
    m_Ptr.m_Value = nullptr;
    if (service != nullptr)
        s_Internal_Destroy(scripting::IntPtr{service});
}

void DurezAnalyticsHandler::Dispose()
{
    Release();
    scripting::GCSuppressFinalize(this);
}

void DurezAnalyticsHandler::Finalize()
{
    Release();
}

namespace
{
// A handler for one call, released when the call leaves (by a raise included).
class ScopedHandler
{
public:
    ScopedHandler()
        : m_Handler(static_cast<DurezAnalyticsHandler*>(
              scripting::ObjectNew(DurezAnalyticsHandler::ManagedClass())))
    {
        if (m_Handler != nullptr)
            m_Handler->Construct();
    }
    ~ScopedHandler()
    {
        if (m_Handler != nullptr)
            m_Handler->Dispose();
    }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

    // The handler, or null when there is no running service.
    DurezAnalyticsHandler* Running() const
    {
        return m_Handler != nullptr && m_Handler->m_Ptr.m_Value != nullptr ? m_Handler : nullptr;
    }

private:
    DurezAnalyticsHandler* m_Handler;
};
} // namespace

std::int32_t Analytics::CustomEventName(scripting::String* name)
{
    if (name == nullptr || scripting::StringLength(name) == 0)
        scripting::Raise(scripting::ExceptionNewArgument("A custom event needs a name that is not empty.",
                                                         "customEventName"));
    ScopedHandler handler;
    DurezAnalyticsHandler* running = handler.Running();
    return running != nullptr ? running->SendCustomEventName(name) : kAnalyticsNotInitialized;
}

std::int32_t Analytics::CustomEventWithData(CustomEventData* data)
{
    ScopedHandler handler;
    DurezAnalyticsHandler* running = handler.Running();
    return running != nullptr ? running->SendCustomEvent(data) : kAnalyticsNotInitialized;
}

#define SCRIPTING_MEMBERS_DEFINE CustomEventData
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEventData.members.inc"
#define SCRIPTING_MEMBERS_DEFINE DurezAnalyticsHandler
#include "Managed/RazezAraruz.DurezAnalyticsModule/DurezAnalyticsHandler.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Analytics
#include "Managed/RazezAraruz.DurezAnalyticsModule/Analytics.members.inc"
} // namespace RazezAraruz::Analytics

SCRIPTING_CLASS(RazezAraruz::Analytics::CustomEventData, "RazezAraruz.Analytics", "CustomEventData",
                RazezAraruz::kDurezAnalyticsModuleFileName)
{
    using RazezAraruz::Analytics::CustomEventData;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEventData.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Analytics::DurezAnalyticsHandler, "RazezAraruz.Analytics",
                "DurezAnalyticsHandler", RazezAraruz::kDurezAnalyticsModuleFileName)
{
    using RazezAraruz::Analytics::DurezAnalyticsHandler;
    builder.Flags(scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/DurezAnalyticsHandler.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Analytics::Analytics, "RazezAraruz.Analytics", "Analytics",
                RazezAraruz::kDurezAnalyticsModuleFileName)
{
    using RazezAraruz::Analytics::Analytics;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/Analytics.members.inc"
}
