#include "Modules/DurezAnalytics/XRReports/XRAnalyticsReports.h"

#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ModuleCallbacks.h"

namespace RazezAraruz::Analytics
{
void SendXRSubsystemReport(void*, const char* eventName, const XRAnalyticsParameter* parameters, size_t count)
{
    if (eventName == nullptr || (parameters == nullptr && count != 0))
        return;
    DurezAnalytics* client = AcquireConnectClient();
    if (client == nullptr)
        return;
    UserCustomEvent event(eventName);
    bool complete = true;
    for (size_t i = 0; i < count && complete; ++i)
        complete = parameters[i].key != nullptr && parameters[i].value != nullptr &&
                   event.AddString(parameters[i].key, parameters[i].value);
    // A report that lost a parameter would read as another one: it is not sent.
    if (complete)
        client->SendCustomEvent(&event);
    else
        WarningStringMsg("The XR report \"%s\" could not take all its parameters and was not sent.", eventName);
    ReleaseConnectClient(client);
}

void InstallXRSubsystemReports()
{
    XRSubsystemManager::Get().SetAnalyticsSink(&SendXRSubsystemReport, nullptr);
}

void RemoveXRSubsystemReports()
{
    if (XRSubsystemManager* manager = XRSubsystemManager::GetIfExists())
        if (manager->GetAnalyticsSink() == &SendXRSubsystemReport)
            manager->SetAnalyticsSink(nullptr, nullptr);
}
} // namespace RazezAraruz::Analytics

namespace
{
void Startup(void*)
{
    RazezAraruz::Analytics::InstallXRSubsystemReports();
}

void Shutdown(void*)
{
    RazezAraruz::Analytics::RemoveXRSubsystemReports();
}

int g_ModuleRecord = 0;

void RegisterXRReportsModule(ModuleCallbacks&)
{
    RegisterModule(&g_ModuleRecord, &Startup, nullptr, &Shutdown);
}

ModuleRegistration g_Registration;
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterXRReportsModule);
    return true;
}();
} // namespace
