/*
 * Owns the process's connect client and ties it to the remote configuration, the player loop and
 * the custom-event limits. Register hooks a reader into the configuration hub and the frame step
 * into the loop, and Unregister takes both out. Custom events get their status here, then go to
 * the limits, whose sender records accepted ones on this client. One global pointer serves
 * creation, destruction and the frame step; it is set before Register and cleared after
 * Unregister.
 */
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"

#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/JSONRead.h"

namespace RazezAraruz::Analytics
{
namespace
{
DurezAnalytics* g_Client = nullptr;
}

// The limits keep a reference to m_AnalyticsConfig and a sender that captures this, so both live
// exactly as long as the client. The sender reads the service name when called, so the assignment
// in the body comes in time.
DurezAnalytics::DurezAnalytics()
    : m_Limits(
          m_AnalyticsConfig,
          [this](CloudWebService::CloudServiceEvent& event)
          { MakeRecord(event, m_ServiceName, m_ProtocolVersion, false); },
          [] { return ConnectMonotonicMs(); })
{
    m_ServiceName = kConnectServiceName;
    UpdateAnalyticsFlag();
}

DurezAnalytics::~DurezAnalytics()
{
    // Within a destructor the call resolves to this class's own version. After an earlier
    // Unregister, the flag makes the analytics part a no-op.
    Unregister();
}

void DurezAnalytics::UpdateAnalyticsFlag()
{
    // The qualified name is needed because the member function of the same name hides the free
    // one.
    SetServiceEnabled("analytics", Analytics::GetCustomEventStatus(GetConnectSettings(), m_AnalyticsWanted,
                                                                   m_AnalyticsConfig) == kCustomEventSent);
}

int32_t DurezAnalytics::GetCustomEventStatus() const
{
    return Analytics::GetCustomEventStatus(GetConnectSettings(), m_AnalyticsWanted, m_AnalyticsConfig);
}

bool DurezAnalytics::Register()
{
    if (!DurezConnectClient::Register())
        return false;
    // A repeated call must not add a second reader or take a second hub reference, since
    // Unregister gives back just one of each.
    if (m_AnalyticsRegistered)
        return true;
    m_AnalyticsRegistered = true;
    // A pointer and reference of its own let Unregister, which runs the base class's part first,
    // still reach the hub the reader was added to.
    m_AnalyticsHub = m_Hub;
    if (m_AnalyticsHub != nullptr)
    {
        m_AnalyticsHub->AddRef();
        m_AnalyticsReader = m_AnalyticsHub->GetSectionCallbacks("analytics")
                                .Add([this](const char* key, JSONRead& reader, bool)
                                     { ReadAnalyticsSection(reader, key, m_AnalyticsConfig); });
    }
    m_AppRunningEnabled = true;
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_DurezConnectClientUpdate) = &DurezConnectClientUpdate;
    return true;
}

bool DurezAnalytics::Unregister()
{
    const bool base = DurezConnectClient::Unregister();
    if (!m_AnalyticsRegistered)
        return base;
    m_AnalyticsRegistered = false;
    if (m_AnalyticsHub != nullptr)
    {
        m_AnalyticsHub->GetSectionCallbacks("analytics").Remove(m_AnalyticsReader);
        m_AnalyticsHub->Release();
        m_AnalyticsHub = nullptr;
    }
    m_AnalyticsReader = 0;
    // The slot is cleared only by the current singleton, so another instance going away does not
    // stop its updates.
    if (PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_DurezConnectClientUpdate) == &DurezConnectClientUpdate &&
        g_Client == this)
        PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_DurezConnectClientUpdate) = nullptr;
    return true;
}

void DurezAnalytics::OnEnterInitializing()
{
    UpdateAnalyticsFlag();
    DurezConnectClient::OnEnterInitializing();
}

int32_t DurezAnalytics::SendCustomEvent(UserCustomEvent* event)
{
    if (event == nullptr)
        return kCustomEventNoEvent;
    return m_Limits.SendCustomEvent(event, GetCustomEventStatus());
}

int32_t DurezAnalytics::SendCustomEventName(const std::string& name)
{
    // Checked before the event is built, so a disabled service costs no construction.
    const int32_t status = GetCustomEventStatus();
    if (status != kCustomEventSent)
        return status;
    UserCustomEvent event(name.c_str());
    return m_Limits.SendCustomEvent(&event, status);
}

DurezAnalytics* CreateConnectClient()
{
    if (g_Client == nullptr)
    {
        g_Client = new DurezAnalytics();
        g_Client->Register();
    }
    return g_Client;
}

void DestroyConnectClient()
{
    DurezAnalytics* client = g_Client;
    if (client == nullptr)
        return;
    // Unregister compares the global pointer with this client before clearing the loop slot, so
    // the pointer is reset only afterwards. Holders of acquired references can keep the object
    // alive past the release, already unregistered.
    client->Unregister();
    g_Client = nullptr;
    client->Release();
}

DurezAnalytics* GetConnectClient()
{
    return g_Client;
}

DurezAnalytics* AcquireConnectClient()
{
    if (g_Client != nullptr)
        g_Client->AddRef();
    return g_Client;
}

void ReleaseConnectClient(DurezAnalytics* client)
{
    if (client != nullptr)
        client->Release();
}

void DurezConnectClientUpdate()
{
    if (g_Client != nullptr)
        g_Client->OnFrame();
}

void ConnectModuleStartup()
{
    CreateConnectService();
    CreateConnectClient();
}

void ConnectModuleShutdown()
{
    DestroyConnectClient();
    DestroyConnectService();
}
} // namespace RazezAraruz::Analytics
