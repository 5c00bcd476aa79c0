/*
 * Forwards XR subsystem reports to the connect client as custom events, and keeps early ones until
 * the connect settings exist. SendXRSubsystemReport is the entry: without settings it copies the
 * report through Hold, otherwise it empties the held list and then sends the new report. The
 * graphics-initialised callback empties the same list if no report does so first. The list and its
 * warning flag are plain statics without a lock, so all of this must stay on one thread. A module
 * registration at static initialisation ties installing and removing to start-up and shutdown.
 */
#include "Modules/DurezAnalytics/XRReports/XRAnalyticsReports.h"

#include <string>
#include <utility>
#include <vector>

#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace RazezAraruz::Analytics
{
namespace
{
// Owns copies of the strings, because a held report outlives the call that passed in the pointers.
struct HeldReport
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
};

std::vector<HeldReport>& Held()
{
    static std::vector<HeldReport> held;
    return held;
}
bool g_WarnedHeldFull = false;

void Send(DurezAnalytics& client, const char* eventName, const XRAnalyticsParameter* parameters, size_t count)
{
    UserCustomEvent event(eventName);
    bool complete = true;
    // Stops at the first parameter that is null or that the event refuses. If the second of three
    // has a null value, the third is not tried and the event is not sent.
    for (size_t i = 0; i < count && complete; ++i)
        complete = parameters[i].key != nullptr && parameters[i].value != nullptr &&
                   event.AddString(parameters[i].key, parameters[i].value);
    // A report that lost a parameter would read as another one: it is not sent.
    if (complete)
        client.SendCustomEvent(&event);
    else
        WarningStringMsg("The XR report \"%s\" could not take all its parameters and was not sent.",
                         eventName);
}

void Hold(const char* eventName, const XRAnalyticsParameter* parameters, size_t count)
{
    std::vector<HeldReport>& held = Held();
    // Tested before adding: with 1024 held, the next report is dropped, and the flag limits the
    // warning to one until the list is sent or removed.
    if (held.size() >= kMostHeldXRReports)
    {
        if (!g_WarnedHeldFull)
            WarningStringMsg(
                "More than %zu XR reports came before the connect settings; the rest are dropped.",
                kMostHeldXRReports);
        g_WarnedHeldFull = true;
        return;
    }
    HeldReport report;
    report.name = eventName;
    // Null is replaced before the copy, since a std::string cannot be built from a null pointer.
    for (size_t i = 0; i < count; ++i)
        report.parameters.emplace_back(parameters[i].key != nullptr ? parameters[i].key : "",
                                       parameters[i].value != nullptr ? parameters[i].value : "");
    held.push_back(std::move(report));
}

void OnGraphicsInitialized()
{
    SendHeldXRSubsystemReports();
}
} // namespace

void SendXRSubsystemReport(void*, const char* eventName, const XRAnalyticsParameter* parameters, size_t count)
{
    if (eventName == nullptr || (parameters == nullptr && count != 0))
        return;
    DurezAnalytics* client = AcquireConnectClient();
    if (client == nullptr)
        return;
    if (GetConnectSettings() == nullptr)
        Hold(eventName, parameters, count);
    else
    {
        // Held reports go out first so that events keep the order in which they came.
        SendHeldXRSubsystemReports();
        Send(*client, eventName, parameters, count);
    }
    ReleaseConnectClient(client);
}

void SendHeldXRSubsystemReports()
{
    std::vector<HeldReport>& held = Held();
    if (held.empty() || GetConnectSettings() == nullptr)
        return;
    std::vector<HeldReport> reports;
    // Taking the list out first leaves Held() empty during the loop, so a report added meanwhile
    // cannot invalidate the iteration. If no client can be acquired after this, the reports taken
    // are dropped.
    reports.swap(held);
    g_WarnedHeldFull = false;
    DurezAnalytics* client = AcquireConnectClient();
    if (client == nullptr)
        return;
    for (const HeldReport& report : reports)
    {
        std::vector<XRAnalyticsParameter> parameters;
        parameters.reserve(report.parameters.size());
        // These pointers borrow from the strings in reports, which stay in place until the loop is
        // over.
        for (const auto& [key, value] : report.parameters)
            parameters.push_back({key.c_str(), value.c_str()});
        Send(*client, report.name.c_str(), parameters.data(), parameters.size());
    }
    ReleaseConnectClient(client);
}

size_t HeldXRSubsystemReportCount()
{
    return Held().size();
}

void InstallXRSubsystemReports()
{
    XRSubsystemManager::Get().SetAnalyticsSink(&SendXRSubsystemReport, nullptr);
    CallbackArray& initialized = GlobalCallbacksGet()[kGlobalCallbackGraphicsInitialized];
    // Unregistering first keeps a repeated install from leaving the callback registered twice.
    initialized.UnregisterWith<>(&OnGraphicsInitialized);
    initialized.RegisterWith<>(&OnGraphicsInitialized);
}

void RemoveXRSubsystemReports()
{
    GlobalCallbacksGet()[kGlobalCallbackGraphicsInitialized].UnregisterWith<>(&OnGraphicsInitialized);
    // Swapping with a temporary also frees the storage, which clear() would keep.
    std::vector<HeldReport>().swap(Held());
    g_WarnedHeldFull = false;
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
// The initialiser runs the registration during static initialisation. g_Registration is defined
// above it because objects in one source file are initialised in order.
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterXRReportsModule);
    return true;
}();
} // namespace
