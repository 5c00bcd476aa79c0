#pragma once
// DurezAnalytics: the connect client the engine creates as its singleton. On top of the life-cycle
// reporting it reads the remote "analytics" section, keeps the "analytics" service flag (wanted,
// the remote switch and the connect settings' analytics record all on), sends appRunning reports,
// and sends custom events through their limits (CustomEventLimits). Custom events pass no service
// gate: a custom event of status 0 is always recorded, and waits in the pending queue while the
// client is not running.
//
// The singleton: CreateConnectClient makes it (and registers it) when there is none;
// DestroyConnectClient unregisters it and drops the global reference; Acquire and Release count
// the references others hold, and the last one shuts it down and frees it. The module's start-up
// list makes the tracker and the client at engine start and destroys them, client first, at
// shutdown. The client's per-frame step is the player-loop system
// "EarlyUpdate/DurezConnectClientUpdate".
//
// Threads: main thread (custom events come from game scripts); the singleton's count is atomic.

#include <cstdint>
#include <string>

#include "Modules/DurezAnalytics/CoreStats/DurezConnectClient.h"
#include "Modules/DurezAnalytics/Public/CustomEventLimits.h"

namespace RazezAraruz::Analytics
{
class UserCustomEvent;

class DurezAnalytics : public DurezConnectClient
{
public:
    DurezAnalytics();
    ~DurezAnalytics() override;

    bool Register() override;
    bool Unregister() override;
    void OnEnterInitializing() override;
    virtual int32_t GetCustomEventStatus() const;

    // Status codes of CustomEventLimits (CustomEventStatus).
    int32_t SendCustomEvent(UserCustomEvent* event);
    int32_t SendCustomEventName(const std::string& name);

    const AnalyticsConfigValue& GetAnalyticsConfig() const { return m_AnalyticsConfig; }
    CustomEventLimits& GetLimits() { return m_Limits; }
    bool IsAnalyticsWanted() const { return m_AnalyticsWanted; }

private:
    void UpdateAnalyticsFlag();

    bool m_AnalyticsRegistered = false;
    bool m_AnalyticsWanted = true;
    ConfigCallbackHub* m_AnalyticsHub = nullptr;
    uint32_t m_AnalyticsReader = 0;
    AnalyticsConfigValue m_AnalyticsConfig;
    CustomEventLimits m_Limits;
};

DurezAnalytics* CreateConnectClient();
void DestroyConnectClient();
DurezAnalytics* GetConnectClient();
// The singleton with one more reference, or null.
DurezAnalytics* AcquireConnectClient();
void ReleaseConnectClient(DurezAnalytics* client);
// The player-loop step "EarlyUpdate/DurezConnectClientUpdate".
void DurezConnectClientUpdate();
// The module's start-up and shutdown: the tracker, then the client; at shutdown the reverse.
void ConnectModuleStartup();
void ConnectModuleShutdown();
} // namespace RazezAraruz::Analytics
