#pragma once
// The connect client: the engine's link to the analytics back end. It follows the player session
// as a small state machine (0 none, 1 initializing, 2 configuring, 3 running, 4 paused, 5 stopped;
// see ConnectClientState.h), fetches the remote configuration that governs it, and turns life-cycle
// facts into events queued through the analytics handler of the cloud web services, which batches,
// archives and uploads them.
//
// BaseDurezConnectClient: the states, the pending-event queue, the configuration round trip, the
// persistent values, install and update detection and the records. DurezConnectClient adds the
// engine wiring: the connect settings, the advertising identifier, the device identity, the set of
// enabled services and the per-frame hook.
//
// Course of a launch: a session start makes the client read its settings (InitializeFromSettings)
// and enter 1, then 2: the cached "config" file is read and handed to the section readers, the
// configuration request (the common header under "common") is posted to the test URL or the
// "config_end_point", its answer is read again and applied, and the client enters 3: appStart (and
// appInstall on the first launch), deviceInfo (with appUpdate after a new version) when the device
// information changed, the values saved, the events queued before running flushed in order. While
// running, appRunning follows the "app_running_timeout_in_sec" list. A pause enters 4 (appRunning,
// values saved, dispatcher paused with a flush); a stop enters 5 (appStop, dispatch stopped).
//
// SendEvent refuses while no service is enabled or the remote "connect" switch is off; before the
// client runs, records wait in the pending queue. A remote switch that is off drops the waiting
// records and turns the request to run into the paused state.
//
// Threads: every step runs on the main thread. The cached configuration arrives on the handler's
// worker and is kept under the client's mutex; the client's next frame hands it to the readers,
// builds and posts the request and applies the result, because the handler's downloads and
// session calls belong to the main thread. The state is atomic and the pending queue is guarded by
// the mutex, so records may be queued from any thread. Counted: the last Release shuts the client
// down and deletes it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Modules/CloudWebServices/Public/CloudWebServicesManager.h"
#include "Modules/DurezAnalytics/CoreStats/ConfigCallbackHub.h"
#include "Modules/DurezAnalytics/CoreStats/ConnectClientState.h"
#include "Modules/DurezAnalytics/RemoteSettings/ConfigValue.h"
#include "Modules/DurezAnalytics/RemoteSettings/PersistentValues.h"
#include "Modules/DurezAnalytics/RemoteSettings/RemoteSettings.h"

class JSONWrite;

namespace RazezAraruz::CloudWebService
{
class CloudServiceEvent;
struct EventItem;
} // namespace RazezAraruz::CloudWebService

namespace RazezAraruz::Analytics
{
inline constexpr const char* kConnectConfigFileName = "config";
inline constexpr const char* kConnectServiceName = "analytics";
inline constexpr uint32_t kDefaultAppRunningIntervalSec = 3600;

// The identity block sent with every batch and configuration request.
struct CommonHeader
{
    std::string appId;
    std::string userId;
    uint64_t sessionId = 0;
    std::string platform;
    uint32_t platformId = 0;
    std::string sdkVersion;
    bool debugDevice = false;
    std::string cloudUserId;
    std::string cloudProjectId;
    std::string organizationId;
    std::string localProjectId;
    std::string buildGuid;
    std::string machineId;
    std::string deviceId;
    std::string hubSessionGuid;
    bool serviceDisabled = false;

    // The members in their order, the optional ones only when set.
    void WriteCommonHeader(JSONWrite& writer) const;
    // The compact object text.
    std::string ToText() const;
};

class BaseDurezConnectClient : public CloudWebService::ICloudServiceHandlerListener
{
public:
    using Handler = CloudWebService::CloudServiceHandler;
    using Event = CloudWebService::CloudServiceEvent;
    // Seconds of the engine's clock (the running reports' timer).
    using SecondsClock = std::function<double()>;

    BaseDurezConnectClient();
    ~BaseDurezConnectClient() override;
    BaseDurezConnectClient(const BaseDurezConnectClient&) = delete;
    BaseDurezConnectClient& operator=(const BaseDurezConnectClient&) = delete;

    void AddRef() { m_References.fetch_add(1, std::memory_order_acq_rel); }
    // The last release shuts the client down and deletes it.
    void Release();

    void OnFileDownloaded(const std::string& fileName, const std::string& entityTag, bool changed,
                          int32_t responseCode) override;
    void OnFileRead(const std::string& fileName, const std::string& text, bool success) override;

    virtual void ShutdownClient();
    virtual bool QueueRecord(CloudWebService::EventItem* item, bool immediate);
    virtual bool SendEvent(Event& event, bool immediate);
    virtual bool CreateHandler() = 0;
    virtual bool IsAnyServiceEnabled() const = 0;
    virtual void OnEnterInitializing();
    virtual void OnEnterConfiguring();
    virtual void OnEnterRunning();
    virtual void SaveState();
    virtual void OnEnterPaused();
    virtual void OnEnterStopped();
    virtual void SendAppRunning() = 0;
    virtual bool SendEventImmediately(Event& event) { return SendEvent(event, true); }

    // Stamps the event, writes it into a record of that service and version and queues it.
    bool MakeRecord(Event& event, const char* serviceName, int32_t protocolVersion, bool immediate);
    // Enters the state ValidateTransition picks; false when refused or while another request runs.
    bool RequestState(int32_t requested);
    bool StartClient(const std::string& cloudProjectId, const std::string& productGuidText, int32_t initMode);
    // The player session's change (from the tracker's listener list).
    void OnPlayerSessionStateChanged(int32_t state, uint64_t sessionId);
    // The running reports' timer at `now` seconds.
    void UpdateAppRunningTimer(uint32_t now);
    // The per-frame step: the configuration work that waits for the main thread, then the timer.
    void OnFrame();
    // The engine wiring's part of a session start (the connect client's).
    virtual bool InitializeFromSettings() { return false; }
    virtual void RequestAdsIdentifier() {}

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    int32_t GetProtocolVersion() const { return m_ProtocolVersion; }
    const char* GetServiceName() const { return m_ServiceName; }
    const std::string& GetAppId() const { return m_AppId; }
    const CommonHeader& GetCommonHeader() const { return m_Header; }
    const ConfigValue& GetConnectConfig() const { return m_Config; }
    ConfigCallbackHub* GetHub() const { return m_Hub; }
    Handler* GetHandler() const { return m_Handler; }
    BasePersistentValues* GetPersistentValues() const { return m_PersistentValues; }
    size_t GetPendingCount() const;
    bool IsConfigApplied() const { return m_ConfigApplied; }
    bool IsRemoteEnabled() const { return m_RemoteEnabled; }
    int32_t GetLastFetchCode() const { return m_LastFetchCode; }
    uint32_t GetAppRunningInterval() const { return m_AppRunningInterval; }
    uint32_t GetAppRunningIndex() const { return m_AppRunningIndex; }
    const std::string& GetConfigRequestBody() const { return m_ConfigRequestBody; }
    const std::string& GetConfigUrlOverride() const { return m_TestConfigUrl; }
    const std::string& GetEventsUrlOverride() const { return m_TestEventsUrl; }
    int32_t GetInitMode() const { return m_InitMode; }
    void SetSecondsClock(SecondsClock clock) { m_SecondsClock = std::move(clock); }
    void SetAppRunningEnabled(bool enabled) { m_AppRunningEnabled = enabled; }
    // The session id the tracker reports (0 before the first start); the tests' own tracker may be
    // given instead of the process-wide one.
    using SessionElapsed = std::function<uint64_t()>;
    void SetSessionElapsed(SessionElapsed elapsed) { m_SessionElapsed = std::move(elapsed); }

protected:
    // The state machine's own entry (no validation): calls the state's slot.
    void EnterState(int32_t state);
    void SetState(int32_t state) { m_State.store(state, std::memory_order_release); }
    uint64_t SessionElapsedMs() const;
    void HandleConfigContent(const std::string& text, bool success);
    void BuildConfigRequest();
    void PostConfigRequest();
    void ApplyConfig();
    void SendDeviceInfoIfChanged(bool wasInstalled);
    bool UpdateDeviceState(const std::string& os, const std::string& app, const std::string& engine,
                           bool rooted, bool debug);
    void FlushPending();
    void DropPending();

    std::atomic<int32_t> m_State{kClientNone};
    int32_t m_BaseProtocolVersion = 0;
    int32_t m_ProtocolVersion = 1;
    const char* m_ServiceName = kConnectServiceName;
    std::string m_AppId;
    std::string m_CloudProjectId;
    std::string m_ProductGuidText;

    int32_t m_LastFetchCode = -1;
    bool m_HaveFetchResult = false;
    uint32_t m_TimerStart = 0;
    uint32_t m_AppRunningIndex = 0;
    uint32_t m_AppRunningInterval = kDefaultAppRunningIntervalSec;
    bool m_AppRunningEnabled = false;
    bool m_NewSessionPending = false;
    bool m_FetchedAgain = false;
    bool m_HasPersistentDataPath = false;
    bool m_ConfigApplied = false;
    bool m_FirstContentSeen = false;
    bool m_RemoteEnabled = true;
    std::string m_TestConfigUrl;
    std::string m_TestEventsUrl;
    std::string m_TestNewEventsUrl;
    std::string m_ConfigRequestBody;
    CloudWebService::DispatchConfig m_DispatchConfig;
    bool m_ValuesLoaded = false;

    Handler* m_Handler = nullptr;
    mutable std::mutex m_Mutex;
    int32_t m_InitMode = 0;
    struct DeviceStateCache
    {
        std::string os;
        std::string app;
        std::string engine;
        bool rooted = false;
        bool debug = false;
        bool filled = false;
    } m_DeviceState;
    CommonHeader m_Header;
    ConfigCallbackHub* m_Hub = nullptr;
    ConfigValue m_Config;
    uint32_t m_ConfigReader = 0;
    BasePersistentValues* m_PersistentValues = nullptr;
    std::vector<CloudWebService::EventItem*> m_PendingRecords;
    std::vector<std::string> m_ExtraConfigLines;

    // Work that waits for the main thread's next frame (guarded by the mutex).
    struct ReadResult
    {
        std::string text;
        bool success = false;
    };
    std::vector<ReadResult> m_ReadResults;
    bool m_BuildRequestWaiting = false;
    bool m_ApplyConfigWaiting = false;

    std::atomic<int32_t> m_References{1};
    bool m_RequestBusy = false;
    core::string m_CloudUserIdCache;
    SecondsClock m_SecondsClock;
    SessionElapsed m_SessionElapsed;
};

class IAdsIdListener
{
public:
    virtual void OnAdsIdentifier(const std::string& identifier, bool trackingEnabled,
                                 const std::string& error) = 0;
    virtual ~IAdsIdListener() = default;
};

class DurezConnectClient : public BaseDurezConnectClient, public IAdsIdListener
{
public:
    DurezConnectClient();
    ~DurezConnectClient() override;

    bool SendEvent(Event& event, bool immediate) override;
    bool CreateHandler() override;
    bool IsAnyServiceEnabled() const override { return m_EnabledServiceCount != 0; }
    void OnEnterInitializing() override;
    void SendAppRunning() override;
    virtual bool Register();
    virtual bool Unregister();
    void OnAdsIdentifier(const std::string& identifier, bool trackingEnabled,
                         const std::string& error) override;

    // Reads the connect settings and starts the client; false (nothing started) without settings,
    // or in a batch, test or automated run without test mode.
    bool InitializeFromSettings() override;
    // Asks the platform for the advertising identifier when the settings and the run allow it.
    // This host has none: the answer is an error and no event follows.
    void RequestAdsIdentifier() override;
    void SetServiceEnabled(const std::string& name, bool enabled);
    bool IsServiceEnabled(const std::string& name) const { return m_EnabledServices.count(name) != 0; }
    // "unknown" when the remote configuration limits user tracking, else the platform's identifier.
    std::string GetDeviceIdentifier() const;
    std::string GetCloudUserId();

    // The device-status senders (the XR layer's): one deviceStatus each, through the sending gate.
    bool SendVrUserPresence(int32_t presence);
    bool SendVrAspectRatio(float ratio);
    bool SendVrActiveControllers(const std::vector<std::string>& controllers);
    bool SendVrMirrorMode(int32_t mode);
    // An event of that name with one string member per entry, in the map's order.
    bool SendParamEvent(const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& params);

    PersistentValues& GetValues() { return m_Values; }
    // The "prefs" store the remote configuration's "prefs" object is delivered into.
    RemoteSettings* GetPrefs() const { return m_Prefs; }

protected:
    void UpdateServiceFlags();

    PersistentValues m_Values;
    RemoteSettings* m_Prefs = nullptr;
    bool m_Registered = false;
    bool m_DeviceStatsWanted = true;
    uint32_t m_EnabledServiceCount = 0;
    std::set<std::string> m_EnabledServices;
    size_t m_SessionListener = 0;
};

// The managed side's notices: the session tracker's changes and the "prefs" store's three calls.
// The bindings set them once at start-up; a member left null is skipped, so a program without the
// managed analytics module tells no one.
struct ConnectManagedNotices
{
    void (*sessionStateChanged)(int32_t state, uint64_t sessionId, uint64_t elapsedMs,
                                bool newSession) = nullptr;
    void (*remoteSettingsUpdated)(bool wasLastUpdatedFromServer) = nullptr;
    void (*beforeFetchFromServer)() = nullptr;
    void (*updateCompleted)(bool wasUpdatedFromServer, bool settingsChanged,
                            int32_t serverResponse) = nullptr;
};
void SetConnectManagedNotices(const ConnectManagedNotices& notices);
const ConnectManagedNotices& GetConnectManagedNotices();

// What the analytics handler's listener is set to: a relay that lives as long as the process and
// forwards to the client that initialised the handler last, until that client shuts down. A read
// the handler's worker finishes after the client is gone reaches no one.
RazezAraruz::CloudWebService::ICloudServiceHandlerListener& ConnectHandlerListener();

// Process-wide pieces shared with the rest of the engine.
std::string GetBuildGuidText();
// The graphics device's renderer text (the device-info event's "gfx_name"); empty before the device
// reported its capabilities.
std::string GetGraphicsDeviceNameText();
// "u" followed by the engine version.
std::string ConnectSdkVersion();
} // namespace RazezAraruz::Analytics
