/*
 * Drives the connect client through its states and turns events into records for the cloud
 * handler. RequestState asks ValidateTransition for the state to enter and runs its entry method,
 * where the work is done. Configuring reads the stored configuration file, posts a request after
 * that first content, reads the file again once the download is reported, and applies the second
 * content. File results arrive through the relay and wait under m_Mutex until OnFrame takes them,
 * so configuring advances only while OnFrame is called. Records made before the client runs wait
 * in m_PendingRecords unless sent as immediate; entering running flushes them.
 */
#include "Modules/DurezAnalytics/CoreStats/DurezConnectClient.h"

#include <cmath>
#include <limits>

#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"
#include "Modules/CloudWebServices/Public/EventArchive.h"
#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/CoreStats/ConnectIdentity.h"
#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"
#include "Modules/DurezAnalytics/Public/Events/AppLifecycleEvents.h"
#include "Modules/DurezAnalytics/Public/Events/DeviceInfoEvent.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "Runtime/File/DataFolders.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlatformIdentity.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Serialize/JSONWrite.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/GUID.h"

namespace RazezAraruz::Analytics
{
using CloudWebService::CloudServiceEvent;
using CloudWebService::EventItem;

namespace
{
void TransferText(JSONWrite& writer, const std::string& text, const char* name)
{
    core::string value(text.data(), text.size());
    writer.Transfer(value, name);
}

void TransferTextIfNotEmpty(JSONWrite& writer, const std::string& text, const char* name)
{
    if (!text.empty())
        TransferText(writer, text, name);
}

std::string Std(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

bool IsDevelopmentBuild()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->isDebugBuild;
}

uint32_t ToUnsigned(int32_t value)
{
    // Negative settings count as 0; a plain cast would turn -5 into 4294967291.
    return value > 0 ? uint32_t(value) : 0u;
}

// The common header as a nested member.
struct HeaderField
{
    // Not owned: the header has to outlive the Transfer call.
    const RazezAraruz::Analytics::CommonHeader* header;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        header->WriteCommonHeader(transfer);
    }
};
} // namespace

// ---- CommonHeader ----

void CommonHeader::WriteCommonHeader(JSONWrite& writer) const
{
    // The members up to sdk_ver are written even when empty. The texts after them are left out
    // when empty, and the two flags are written only when true, so a missing flag means false.
    TransferText(writer, appId, "appid");
    TransferText(writer, userId, "userid");
    uint64_t session = sessionId;
    writer.Transfer(session, "sessionid");
    TransferText(writer, platform, "platform");
    uint32_t code = platformId;
    writer.Transfer(code, "platformid");
    TransferText(writer, sdkVersion, "sdk_ver");
    if (debugDevice)
    {
        bool flag = true;
        writer.Transfer(flag, "debug_device");
    }
    TransferTextIfNotEmpty(writer, cloudUserId, "clouduserid");
    TransferTextIfNotEmpty(writer, cloudProjectId, "cloudprojectid");
    TransferTextIfNotEmpty(writer, organizationId, "organizationid");
    TransferTextIfNotEmpty(writer, localProjectId, "localprojectid");
    TransferTextIfNotEmpty(writer, buildGuid, "build_guid");
    TransferTextIfNotEmpty(writer, machineId, "machineid");
    TransferTextIfNotEmpty(writer, deviceId, "deviceid");
    TransferTextIfNotEmpty(writer, hubSessionGuid, "hub_session_guid");
    if (serviceDisabled)
    {
        bool flag = true;
        writer.Transfer(flag, "service_disabled");
    }
}

std::string CommonHeader::ToText() const
{
    JSONWrite writer;
    WriteCommonHeader(writer);
    core::string text;
    JSONWriteOutputToString(writer, text, false);
    return Std(text);
}

std::string ConnectSdkVersion()
{
    return std::string("u") + kEngineVersionText;
}

std::string GetBuildGuidText()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    // The empty result makes WriteCommonHeader leave build_guid out.
    if (build == nullptr || !build->buildGUID.IsValid())
        return std::string();
    return Std(GUIDToString(build->buildGUID));
}

std::string GetGraphicsDeviceNameText()
{
    const core::string& renderer = GetGraphicsCaps().rendererString;
    return std::string(renderer.c_str(), renderer.size());
}

// ---- the handler's listener ----

// The handler reports file reads from its worker. A client may be shut down and freed while such a
// read is under way, so the handler never points at a client: it points at this relay, which lives
// as long as the process and forwards, under its lock, to the client attached to it, if any.
namespace
{
class HandlerListenerRelay final : public RazezAraruz::CloudWebService::ICloudServiceHandlerListener
{
public:
    static HandlerListenerRelay& Get();
    void Attach(BaseDurezConnectClient* client)
    {
        // A newly attached client replaces the one before it; the relay serves one client at a
        // time.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Client = client;
    }
    void Detach(BaseDurezConnectClient* client)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Checked so that an older client being destroyed can't cut off a newer one that has
        // attached since.
        if (m_Client == client)
            m_Client = nullptr;
    }
    void OnFileDownloaded(const std::string& fileName, const std::string& entityTag, bool changed,
                          int32_t responseCode) override
    {
        // The lock is held for the whole forwarded call, so Detach waits for a call under way and
        // the client may be freed once Detach has returned. The mutex isn't recursive: the
        // client's handler must not attach or detach from inside this call.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Client != nullptr)
            m_Client->OnFileDownloaded(fileName, entityTag, changed, responseCode);
    }
    void OnFileRead(const std::string& fileName, const std::string& text, bool success) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Client != nullptr)
            m_Client->OnFileRead(fileName, text, success);
    }

private:
    std::mutex m_Mutex;
    BaseDurezConnectClient* m_Client = nullptr;
};

// Constant-initialised, so it is there before any client and needs no allocation.
HandlerListenerRelay g_HandlerListenerRelay;

HandlerListenerRelay& HandlerListenerRelay::Get()
{
    return g_HandlerListenerRelay;
}
} // namespace

RazezAraruz::CloudWebService::ICloudServiceHandlerListener& ConnectHandlerListener()
{
    return HandlerListenerRelay::Get();
}

// ---- BaseDurezConnectClient ----

BaseDurezConnectClient::BaseDurezConnectClient() : m_Hub(ConfigCallbackHub::Create()) {}

BaseDurezConnectClient::~BaseDurezConnectClient()
{
    // Detached first, so no report from the worker can reach members that are being torn down.
    HandlerListenerRelay::Get().Detach(this);
    DropPending();
    // Null already when ShutdownClient has run, which released the reference itself.
    if (m_Handler != nullptr)
    {
        m_Handler->Release();
        m_Handler = nullptr;
    }
    if (m_Hub != nullptr)
        m_Hub->Release();
}

void BaseDurezConnectClient::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Shut down while the derived object is still whole: stopping can reach derived methods such
    // as SendAppRunning, which a base class destructor could no longer call.
    ShutdownClient();
    delete this;
}

size_t BaseDurezConnectClient::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_PendingRecords.size();
}

uint64_t BaseDurezConnectClient::SessionElapsedMs() const
{
    // A clock set in m_SessionElapsed takes the place of the service; with neither, the elapsed
    // time is 0.
    if (m_SessionElapsed)
        return m_SessionElapsed();
    const DurezConnectService* service = GetConnectService();
    return service != nullptr ? service->GetSessionElapsedMs() : 0;
}

bool BaseDurezConnectClient::RequestState(int32_t requested)
{
    // A request made from inside an entry method is refused rather than nested, so the outer
    // change runs to its end first. ShutdownClient tests the same flag.
    if (m_RequestBusy)
        return false;
    // The state entered may differ from the one requested. Asking for running (3) while
    // initializing (1) enters configuring (2) and still returns true, so a caller that needs the
    // actual state has to read GetState.
    const int32_t next =
        ValidateTransition(GetState(), requested, m_RemoteEnabled, m_ConfigApplied, m_NewSessionPending);
    if (next < 0)
        return false;
    m_RequestBusy = true;
    EnterState(next);
    m_RequestBusy = false;
    return true;
}

void BaseDurezConnectClient::EnterState(int32_t state)
{
    // The entry methods call SetState themselves, at the point that suits them: OnEnterConfiguring
    // reads the previous state first, and the pause and stop paths still send while the old state
    // holds.
    switch (state)
    {
        case kClientInitializing:
            OnEnterInitializing();
            break;
        case kClientConfiguring:
            OnEnterConfiguring();
            break;
        case kClientRunning:
            OnEnterRunning();
            break;
        case kClientPaused:
            OnEnterPaused();
            break;
        case kClientStopped:
            OnEnterStopped();
            break;
        default:
            break;
    }
}

bool BaseDurezConnectClient::StartClient(const std::string& cloudProjectId,
                                         const std::string& productGuidText, int32_t initMode)
{
    m_CloudProjectId = cloudProjectId;
    m_ProductGuidText = productGuidText;
    m_InitMode = initMode;
    // Without a project id the product GUID identifies the application: a GUID text of abc would
    // give local.abc.
    m_AppId = cloudProjectId.empty() ? "local." + productGuidText : cloudProjectId;
    return RequestState(kClientInitializing);
}

void BaseDurezConnectClient::OnPlayerSessionStateChanged(int32_t state, uint64_t sessionId)
{
    // Compared before the header takes the new id; in the other order the two would always be
    // equal and no session would count as new.
    m_NewSessionPending = sessionId != m_Header.sessionId;
    m_Header.sessionId = sessionId;
    if (state == kSessionPaused)
    {
        RequestState(kClientPaused);
        return;
    }
    if (state == kSessionStopped)
    {
        ShutdownClient();
        return;
    }
    // A client that was not started, or was stopped, has to enter initializing before the running
    // request below can be accepted. When the settings refuse the start, the session change ends
    // here.
    const int32_t current = GetState();
    if (current == kClientNone || current == kClientStopped)
    {
        if (!InitializeFromSettings())
            return;
    }
    // The same session carrying on needs no new advertising identifier request.
    if (state == kSessionResumed && !m_NewSessionPending)
    {
        RequestState(kClientRunning);
        return;
    }
    // Also true when the request only got as far as configuring, so the identifier may be asked
    // for before the configuration is applied.
    if (RequestState(kClientRunning))
        RequestAdsIdentifier();
}

void BaseDurezConnectClient::OnEnterInitializing()
{
    SetState(kClientInitializing);
    // Cleared so that a running request after a pause goes through configuring until a
    // configuration has been applied again.
    m_ConfigApplied = false;
    m_Header.appId = m_AppId;
    m_Header.sdkVersion = ConnectSdkVersion();
    m_Header.platform = Std(GetPlatformName());
    m_Header.platformId = uint32_t(GetRuntimePlatform());
    m_Header.localProjectId = m_ProductGuidText;
    m_Header.debugDevice = IsDevelopmentBuild();
    m_Header.userId = Std(ResolveCloudUserId(m_CloudUserIdCache));
    m_Header.serviceDisabled = !IsAnyServiceEnabled();
    m_HasPersistentDataPath = !GetPersistentDataPath().empty();
    // A handler kept from before is used again; ShutdownClient sets the pointer to null, so a
    // restart after it creates one here.
    if (m_Handler == nullptr)
        CreateHandler();
    // 0 means no reader is registered, and the check keeps a repeated entry from adding a second
    // one. The callback captures this, so ShutdownClient removes it again; the hub is counted and
    // may live longer than the client.
    if (m_ConfigReader == 0 && m_Hub != nullptr)
        m_ConfigReader = m_Hub->GetSectionCallbacks("connect").Add(
            [this](const char* key, JSONRead& reader, bool) { ReadConnectSection(reader, key, m_Config); });
    if (m_Handler != nullptr)
    {
        m_Handler->Initialize(m_AppId, uint32_t(m_InitMode));
        // Attached before the relay is set as listener, so an early report already finds its
        // client.
        HandlerListenerRelay::Get().Attach(this);
        m_Handler->SetListener(&HandlerListenerRelay::Get());
    }
}

void BaseDurezConnectClient::OnEnterConfiguring()
{
    const int32_t previous = GetState();
    SetState(kClientConfiguring);
    // Coming back from a pause that interrupted configuring keeps the progress flags and starts no
    // second round of reading.
    if (previous == kClientPaused && !m_ConfigApplied)
        return;
    m_ConfigApplied = false;
    m_FirstContentSeen = false;
    m_HaveFetchResult = false;
    m_FetchedAgain = false;
    m_LastFetchCode = -1;
    // With the hash cleared, a file with the same text as last time counts as changed, so the
    // section readers, the connect reader among them, are called again.
    if (m_Hub != nullptr)
        m_Hub->ClearLastContentHash();
    if (m_Handler != nullptr)
        m_Handler->ReadFileOnWorker(kConnectConfigFileName);
}

void BaseDurezConnectClient::OnFileRead(const std::string& fileName, const std::string& text, bool success)
{
    if (GetState() == kClientStopped || fileName != kConnectConfigFileName)
        return;
    // Only stored here, because the handler reports from its worker; OnFrame handles the text on
    // its own thread.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ReadResults.push_back({text, success});
}

void BaseDurezConnectClient::HandleConfigContent(const std::string& text, bool success)
{
    if (GetState() == kClientStopped)
        return;
    // Dispatched before anything else: this is where the connect reader fills m_Config, which the
    // request's address and ApplyConfig use later.
    if (m_Hub != nullptr)
        m_Hub->DispatchConfigText(text, success, m_HaveFetchResult, m_LastFetchCode);
    // Loaded once per client, on the first content handled, whether or not that read succeeded.
    if (!m_ValuesLoaded && m_PersistentValues != nullptr)
    {
        LoadValues(*m_PersistentValues, m_Handler, m_HasPersistentDataPath);
        m_ValuesLoaded = true;
    }
    // The first content is the stored file and leads to a request; the next one follows the
    // download and leads to ApplyConfig. A failed read counts as content too, so a first start
    // with no readable file still moves on to the request.
    if (!m_FirstContentSeen)
    {
        m_FirstContentSeen = true;
        m_BuildRequestWaiting = true;
    }
    else
    {
        m_FetchedAgain = true;
        if (GetState() == kClientConfiguring)
            m_ApplyConfigWaiting = true;
    }
}

void BaseDurezConnectClient::BuildConfigRequest()
{
    // Listeners are told before the body is put together, so a line one of them adds to
    // m_ExtraConfigLines would still go out with this request.
    if (m_Hub != nullptr)
        m_Hub->TellBeforeFetch();
    JSONWrite writer;
    {
        HeaderField field{&m_Header};
        writer.Transfer(field, m_DispatchConfig.commonKey.c_str());
    }
    core::string text;
    JSONWriteOutputToString(writer, text, false);
    m_ConfigRequestBody = Std(text);
    // The body is one JSON text per line, each ended by a newline: the header first, then the
    // extra lines. Two extra lines make a body of three.
    m_ConfigRequestBody += '\n';
    for (const std::string& line : m_ExtraConfigLines)
    {
        m_ConfigRequestBody += line;
        m_ConfigRequestBody += '\n';
    }
    // Cleared so that the lines go out with one request only.
    m_ExtraConfigLines.clear();
    PostConfigRequest();
}

void BaseDurezConnectClient::PostConfigRequest()
{
    if (m_Handler == nullptr)
        return;
    // A test address replaces the one from the configuration.
    const std::string url = !m_TestConfigUrl.empty() ? m_TestConfigUrl : Std(m_Config.configEndPoint);
    // Reset until OnFileDownloaded reports, so content handled in between is not announced as the
    // result of a fetch.
    m_HaveFetchResult = false;
    m_LastFetchCode = -1;
    m_Handler->DownloadFile(url, kConnectConfigFileName,
                            {{"Accept", "*/*"}, {"Content-Type", "application/json"}}, m_ConfigRequestBody);
}

void BaseDurezConnectClient::OnFileDownloaded(const std::string&, const std::string& entityTag, bool,
                                              int32_t responseCode)
{
    if (GetState() == kClientStopped)
        return;
    // An empty tag leaves the stored one as it was.
    if (!entityTag.empty() && m_PersistentValues != nullptr)
        m_PersistentValues->configEtag = core::string(entityTag.data(), entityTag.size());
    // A response code of 0 means no answer came. With a code of 304 the listeners get
    // haveFetchResult true and lastFetchCode 304.
    m_HaveFetchResult = responseCode != 0;
    m_LastFetchCode = responseCode;
    // Read whatever the response was: this second content is what finishes configuring, and
    // without it the client would stay there after a failed download.
    if (m_Handler != nullptr)
        m_Handler->ReadFileOnWorker(kConnectConfigFileName);
}

void BaseDurezConnectClient::ApplyConfig()
{
    // Set before the request at the end, because ValidateTransition reads it: with the remote
    // switch off the client enters paused instead of running.
    m_RemoteEnabled = m_Config.enabled;
    // Records collected while waiting for the configuration are released unsent when it turns the
    // service off.
    if (!m_RemoteEnabled)
        DropPending();
    // A negative version leaves the current one in use.
    if (m_Config.protocolVersion >= 0)
        m_ProtocolVersion = m_Config.protocolVersion;
    // 0 marks the timer as not started; the first UpdateAppRunningTimer call after this sets the
    // starting second.
    m_TimerStart = 0;
    m_AppRunningIndex = 0;
    m_AppRunningInterval = m_Config.appRunningTimeoutInSec.empty()
                               ? kDefaultAppRunningIntervalSec
                               : ToUnsigned(m_Config.appRunningTimeoutInSec[0]);
    // Remembered beyond this change of state: a later return from pause goes straight to running
    // only when this is set and no new session is pending.
    m_ConfigApplied = true;
    if (GetState() == kClientConfiguring)
        RequestState(kClientRunning);
}

void BaseDurezConnectClient::OnFrame()
{
    std::vector<ReadResult> results;
    {
        // The results are swapped out so that the lock is not held while they are handled, and the
        // worker can keep adding meanwhile.
        std::lock_guard<std::mutex> lock(m_Mutex);
        results.swap(m_ReadResults);
    }
    for (const ReadResult& result : results)
        HandleConfigContent(result.text, result.success);
    // Follows the results, so a first content handled above leads to its request in the same
    // frame.
    if (m_BuildRequestWaiting)
    {
        m_BuildRequestWaiting = false;
        BuildConfigRequest();
    }
    if (m_ApplyConfigWaiting)
    {
        m_ApplyConfigWaiting = false;
        if (GetState() == kClientConfiguring)
            ApplyConfig();
    }
    if (m_AppRunningEnabled && GetState() == kClientRunning)
    {
        const double seconds = m_SecondsClock ? m_SecondsClock() : GetSecondsSinceFirstCall();
        // Converting a double outside the range of uint32_t is undefined, so a negative or
        // non-finite clock becomes 0 and a large one is capped at 4294967295.
        const uint32_t now =
            std::isfinite(seconds) && seconds > 0.0
                ? (seconds >= 4294967295.0 ? std::numeric_limits<uint32_t>::max() : uint32_t(seconds))
                : 0u;
        UpdateAppRunningTimer(now);
    }
}

void BaseDurezConnectClient::UpdateAppRunningTimer(uint32_t now)
{
    // The first call only records the starting second and sends nothing. While now is still 0 the
    // timer stays unstarted and the next call tries again.
    if (m_TimerStart == 0)
    {
        m_TimerStart = now;
        return;
    }
    if (now - m_TimerStart < m_AppRunningInterval)
        return;
    // Each entry is one wait, and the last one repeats: with 60, 120 and 300 the records go out
    // after 60 seconds, then after 120 more, then every 300.
    const std::vector<int32_t>& list = m_Config.appRunningTimeoutInSec;
    if (!list.empty() && m_AppRunningIndex + 1 < list.size())
        ++m_AppRunningIndex;
    // The index is limited again because a later configuration may have brought a shorter list.
    m_AppRunningInterval = list.empty()
                               ? kDefaultAppRunningIntervalSec
                               : ToUnsigned(list[std::min<size_t>(m_AppRunningIndex, list.size() - 1)]);
    m_TimerStart = now;
    SendAppRunning();
}

void BaseDurezConnectClient::OnEnterRunning()
{
    SetState(kClientRunning);
    Handler* handler = m_Handler;
    if (handler != nullptr)
    {
        // Retry waiting left over from the session before must not hold back a new one.
        if (m_NewSessionPending)
            handler->ResetRetry();
        const GroupingConfig& grouping = m_Config.session.grouping;
        // The header is turned into text here, so its session id and identifiers must be complete
        // before running is entered.
        handler->StartSession(m_Header.ToText(), grouping.maxNumInQueue, int32_t(grouping.maxTimeoutInSec));
        // A base version of 0 is passed on as format 1.
        m_DispatchConfig.defaultFormat = m_BaseProtocolVersion == 0 ? 1 : m_BaseProtocolVersion;
        m_DispatchConfig.maxItemsPerRequest = grouping.maxNumInGroup;
        m_DispatchConfig.expiry = grouping.archivedSessionExpiryTimeInSec;
        m_DispatchConfig.continuousRequestLimit = grouping.maxContinuousRequest;
        m_DispatchConfig.pause = grouping.maxContinuousRequestTimeoutInSec;
        m_DispatchConfig.endpoint1 =
            !m_TestEventsUrl.empty() ? m_TestEventsUrl : Std(m_Config.eventsEndPoint);
        m_DispatchConfig.endpoint2 =
            !m_TestNewEventsUrl.empty() ? m_TestNewEventsUrl : Std(m_Config.eventsNewEndPoint);
        // m_DispatchConfig is kept from one entry into running to the next; without clearing, the
        // intervals would pile up.
        m_DispatchConfig.retryIntervals.clear();
        for (int32_t seconds : m_Config.session.dispatchRetryInSec)
            m_DispatchConfig.retryIntervals.push_back(ToUnsigned(seconds));
        CloudWebService::ServiceHeaderList headers;
        if (IsDevelopmentBuild())
            headers.emplace_back("debug_device", "true");
        handler->Configure(m_DispatchConfig, headers);
    }
    // Taken before the install event sets appInstalled, because SendDeviceInfoIfChanged needs the
    // old value to tell an update from a first install.
    const bool wasInstalled = m_PersistentValues != nullptr && m_PersistentValues->appInstalled;
    // A return to the same session sends no second start event. The install event goes out once,
    // since appInstalled is then set and saved below.
    if (m_NewSessionPending)
    {
        AppStartEvent start;
        SendEventImmediately(start);
        if (!wasInstalled)
        {
            AppInstallEvent install;
            install.engineVersion = kEngineVersionText;
            install.appVersion = GetApplicationVersion();
            SendEventImmediately(install);
            if (m_PersistentValues != nullptr)
                m_PersistentValues->appInstalled = true;
        }
    }
    SendDeviceInfoIfChanged(wasInstalled);
    // Saved after the device check, so the install flag, the new hash and the new versions are
    // written together.
    if (m_PersistentValues != nullptr)
        SaveValues(*m_PersistentValues, m_Handler, m_HasPersistentDataPath);
    // Flushed last, so the records that waited are queued behind the start and device events sent
    // above.
    FlushPending();
    // Cleared at the end because the retry reset and the start events above depend on it.
    m_NewSessionPending = false;
}

bool BaseDurezConnectClient::UpdateDeviceState(const std::string& os, const std::string& app,
                                               const std::string& engine, bool rooted, bool debug)
{
    // The first call reports a change whatever the values are, since nothing has been filled in
    // yet.
    const bool changed = !m_DeviceState.filled || m_DeviceState.os != os || m_DeviceState.app != app ||
                         m_DeviceState.engine != engine || m_DeviceState.rooted != rooted ||
                         m_DeviceState.debug != debug;
    m_DeviceState = {os, app, engine, rooted, debug, true};
    return changed;
}

void BaseDurezConnectClient::SendDeviceInfoIfChanged(bool wasInstalled)
{
    DeviceInfoEvent info;
    CollectQuickDeviceInfo(info);
    const bool changed = UpdateDeviceState(info.osVersion, info.appVersion, info.engineVersion,
                                           info.rootedJailbroken, info.debugBuild);
    BasePersistentValues* values = m_PersistentValues;
    // Two comparisons have to find a difference: the state remembered in this process and the hash
    // kept in the persistent values. A restart on an unchanged device passes the first and stops
    // at the second.
    if (!changed || values == nullptr || info.deviceInfoHash == values->appInfoHash)
        return;
    // The full collection is left until the quick one has shown that an event is needed.
    CollectFullDeviceInfo(info);
    values->appInfoHash = info.deviceInfoHash;
    bool updateSent = false;
    if (wasInstalled)
    {
        // The event carries only what differs. After an application update on the same engine,
        // engineVersion stays empty and appVersion is set; with neither different, no update event
        // is sent.
        AppUpdateEvent update;
        if (Std(values->engineVersion) != kEngineVersionText)
            update.engineVersion = kEngineVersionText;
        if (Std(values->appVersion) != info.appVersion)
            update.appVersion = info.appVersion;
        if (!update.engineVersion.empty() || !update.appVersion.empty())
        {
            SendEventImmediately(update);
            updateSent = true;
        }
    }
    SendEventImmediately(info);
    // The stored versions move on after an update event or on a first install; otherwise they stay
    // as they are.
    if (updateSent || !wasInstalled)
    {
        values->engineVersion = core::string(kEngineVersionText);
        values->appVersion = core::string(info.appVersion.data(), info.appVersion.size());
    }
    if (!info.vrDevices.empty())
    {
        // Without an XR device attached every figure keeps its no-device value.
        XRDeviceInfoEvent xr;
        SendEventImmediately(xr);
    }
}

void BaseDurezConnectClient::SaveState()
{
    SendAppRunning();
    if (m_PersistentValues != nullptr)
        SaveValues(*m_PersistentValues, m_Handler, m_HasPersistentDataPath);
}

void BaseDurezConnectClient::OnEnterPaused()
{
    // Done before the state changes: the running record is not immediate, so QueueRecord would put
    // it on the pending list once the client is paused.
    SaveState();
    SetState(kClientPaused);
    if (m_Handler != nullptr)
    {
        m_Handler->Flush();
        m_Handler->PauseSession(true);
    }
}

void BaseDurezConnectClient::OnEnterStopped()
{
    // A paused client already saved on its way into the pause.
    if (GetState() == kClientRunning)
        SaveState();
    AppStopEvent stop;
    // Sent as immediate because the client may be stopping from a pause, and before StopSession so
    // that it still belongs to the session being closed.
    SendEventImmediately(stop);
    if (m_Handler != nullptr)
        m_Handler->Flush();
    SetState(kClientStopped);
    if (m_Handler != nullptr)
    {
        m_Handler->StopSession();
        m_Handler->StopDispatch();
    }
}

void BaseDurezConnectClient::ShutdownClient()
{
    // Without a handler there is nothing to close, which also makes a second call harmless. During
    // a state change the call does nothing, because the stop request would be refused.
    if (GetState() == kClientNone || m_Handler == nullptr || m_RequestBusy)
        return;
    // A client that is already stopped refuses this request, and the rest is still released.
    RequestState(kClientStopped);
    if (m_ConfigReader != 0 && m_Hub != nullptr)
    {
        m_Hub->GetSectionCallbacks("connect").Remove(m_ConfigReader);
        m_ConfigReader = 0;
    }
    // Detach waits for a report under way, so the handler is let go only when no report is using
    // this client.
    HandlerListenerRelay::Get().Detach(this);
    m_Handler->Release();
    m_Handler = nullptr;
}

bool BaseDurezConnectClient::SendEvent(Event& event, bool immediate)
{
    return MakeRecord(event, m_ServiceName, m_ProtocolVersion, immediate);
}

bool BaseDurezConnectClient::MakeRecord(Event& event, const char* serviceName, int32_t protocolVersion,
                                        bool immediate)
{
    // Stamped when the record is made, so time spent on the pending list doesn't shift it.
    event.SetTimestamp(NowMs());
    core::string text;
    CloudWebService::SerializeEvent(event, text, uint32_t(protocolVersion > 0 ? protocolVersion : 0),
                                    serviceName);
    // Only the close-block and save-now flags are carried over to the item; the event's other
    // flags stay behind.
    const uint32_t flags =
        event.GetFlags() & (CloudWebService::kEventItemCloseBlock | CloudWebService::kEventItemSaveNow);
    // Protocol version 0 makes a plain item, any other value a versioned one.
    EventItem* item = EventItem::Create(Std(text), flags,
                                        protocolVersion != 0 ? CloudWebService::kEventItemVersioned
                                                             : CloudWebService::kEventItemPlain);
    if (item == nullptr)
        return false;
    return QueueRecord(item, immediate);
}

// Takes over the caller's reference: it either stays with the pending list or is released once the
// handler has been given the item. True means the record was accepted, not that it has been sent.
bool BaseDurezConnectClient::QueueRecord(EventItem* item, bool immediate)
{
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // An immediate record passes in any state as long as there is a handler; others wait until
        // the client runs.
        if (m_Handler == nullptr || !(immediate || GetState() == kClientRunning))
        {
            m_PendingRecords.push_back(item);
            return true;
        }
    }
    m_Handler->QueueEvent(item);
    item->Release();
    return true;
}

void BaseDurezConnectClient::FlushPending()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (EventItem* item : m_PendingRecords)
    {
        // Without a handler the records are released and lost, not kept for later.
        if (m_Handler != nullptr)
            m_Handler->QueueEvent(item);
        item->Release();
    }
    m_PendingRecords.clear();
}

void BaseDurezConnectClient::DropPending()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (EventItem* item : m_PendingRecords)
        item->Release();
    m_PendingRecords.clear();
}

// ---- DurezConnectClient ----

namespace
{
// Shared by the whole process, not held per client.
ConnectManagedNotices g_ManagedNotices;

RemoteSettings::UpdatedCallback PrefsUpdated()
{
    if (g_ManagedNotices.remoteSettingsUpdated == nullptr)
        return nullptr;
    return [](RemoteSettings& store)
    {
        // Tested again at call time, since the notices may have been replaced after the callback
        // was made.
        if (g_ManagedNotices.remoteSettingsUpdated != nullptr)
            g_ManagedNotices.remoteSettingsUpdated(store.WasLastUpdatedFromServer());
    };
}
} // namespace

void SetConnectManagedNotices(const ConnectManagedNotices& notices)
{
    // Set these before creating a client: its constructor connects the remote settings notices
    // only where a function is present at that moment. The session notice is looked up on each
    // call instead.
    g_ManagedNotices = notices;
}

const ConnectManagedNotices& GetConnectManagedNotices()
{
    return g_ManagedNotices;
}

// The "prefs" store's notices go to the managed RemoteSettings class when the bindings named one.
DurezConnectClient::DurezConnectClient() : m_Prefs(RemoteSettings::Create("prefs", PrefsUpdated(), 0))
{
    // The base class works through this pointer and skips loading, saving and the device events
    // when it is null.
    m_PersistentValues = &m_Values;
    RemoteSettings::Notices notices;
    if (g_ManagedNotices.beforeFetchFromServer != nullptr)
        notices.beforeFetch = [] { g_ManagedNotices.beforeFetchFromServer(); };
    if (g_ManagedNotices.updateCompleted != nullptr)
        notices.completed = [](bool fromServer, bool changed, int32_t response)
        { g_ManagedNotices.updateCompleted(fromServer, changed, response); };
    if (m_Prefs != nullptr)
        m_Prefs->SetNotices(std::move(notices));
}

DurezConnectClient::~DurezConnectClient()
{
    // Has to come first: it unsubscribes m_Prefs, destroyed next, and removes the session
    // listener, which captures this.
    Unregister();
    RemoteSettings::Destroy(m_Prefs);
}

bool DurezConnectClient::Register()
{
    if (m_Registered)
        return false;
    m_Registered = true;
    if (m_Prefs != nullptr)
        m_Prefs->Subscribe(m_Hub);
    if (DurezConnectService* service = GetConnectService())
        m_SessionListener = service->AddListener(
            [this](int32_t state, uint64_t sessionId, uint64_t elapsedMs, bool newSession)
            {
                // The client changes state before the managed side hears of it, so managed code
                // sees the new state.
                OnPlayerSessionStateChanged(state, sessionId);
                if (g_ManagedNotices.sessionStateChanged != nullptr)
                    g_ManagedNotices.sessionStateChanged(state, sessionId, elapsedMs, newSession);
            });
    return true;
}

bool DurezConnectClient::Unregister()
{
    if (!m_Registered)
        return false;
    m_Registered = false;
    if (m_Prefs != nullptr)
        m_Prefs->Unsubscribe();
    // When the service is already gone there is no list to leave, and the id is simply forgotten.
    if (DurezConnectService* service = GetConnectService(); service != nullptr && m_SessionListener != 0)
        service->RemoveListener(uint32_t(m_SessionListener));
    m_SessionListener = 0;
    return true;
}

bool DurezConnectClient::InitializeFromSettings()
{
    const DurezConnectSettings* settings = GetConnectSettings();
    if (settings == nullptr || !settings->GetEnabled())
        return false;
    // Test mode may replace the addresses and choose the mode, and it also starts the client in a
    // run that is not interactive.
    if (settings->m_TestMode)
    {
        if (!settings->m_TestConfigUrl.empty())
            m_TestConfigUrl = Std(settings->m_TestConfigUrl);
        if (!settings->m_TestEventUrl.empty())
        {
            m_TestEventsUrl = Std(settings->m_TestEventUrl);
            // Both event endpoints get the one test address.
            m_TestNewEventsUrl = m_TestEventsUrl;
        }
        const int32_t mode = settings->m_TestInitMode;
        // A mode outside 0 to 2 falls back to 0; 5 becomes 0, 2 stays.
        m_InitMode = mode >= 0 && mode <= 2 ? mode : 0;
    }
    else
    {
        if (!IsInteractiveRun())
            return false;
        m_InitMode = 0;
    }
    std::string projectId;
    std::string productGuid;
    if (const PlayerSettings* player = GetPlayerSettingsPtr())
    {
        projectId = Std(player->cloudProjectId);
        productGuid = Std(GUIDToString(player->productGUID));
    }
    return StartClient(projectId, productGuid, m_InitMode);
}

bool DurezConnectClient::CreateHandler()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManager();
    if (manager == nullptr)
        return false;
    Handler* handler = manager->GetOrCreateHandler(CloudWebService::kServiceAnalytics);
    if (handler == nullptr)
        return false;
    // The client keeps its own reference, given back in ShutdownClient or, failing that, in the
    // destructor.
    handler->AddRef();
    m_Handler = handler;
    return true;
}

void DurezConnectClient::UpdateServiceFlags()
{
    // All three have to hold; a configuration that turns analytics off also takes this service off
    // the list.
    SetServiceEnabled("deviceStats", m_DeviceStatsWanted && m_Config.enabled && GetConnectSettingsEnabled());
}

void DurezConnectClient::OnEnterInitializing()
{
    // Runs before the base method, which sets the header's serviceDisabled from
    // IsAnyServiceEnabled.
    UpdateServiceFlags();
    m_Header.deviceId = GetDeviceIdentifier();
    m_Header.buildGuid = GetBuildGuidText();
    BaseDurezConnectClient::OnEnterInitializing();
}

void DurezConnectClient::SetServiceEnabled(const std::string& name, bool enabled)
{
    // The count moves only when the set really changes: enabling the same name twice adds 1, and
    // disabling an absent one takes nothing off.
    const bool present = m_EnabledServices.count(name) != 0;
    if (!present && enabled)
    {
        m_EnabledServices.insert(name);
        ++m_EnabledServiceCount;
    }
    else if (present && !enabled)
    {
        m_EnabledServices.erase(name);
        if (m_EnabledServiceCount > 0)
            --m_EnabledServiceCount;
    }
}

bool DurezConnectClient::SendEvent(Event& event, bool immediate)
{
    // Events refused here are dropped, not put on the pending list, and the caller gets false.
    if (!IsAnyServiceEnabled() || !m_Config.enabled)
        return false;
    return MakeRecord(event, m_ServiceName, m_ProtocolVersion, immediate);
}

void DurezConnectClient::SendAppRunning()
{
    AppRunningEvent running;
    running.SetDurationsMs(SessionElapsedMs(), 0, 0, 0);
    running.localTimeOffsetMs = LocalTimeOffsetMs();
    // Not immediate: when the client is not running, the record waits with the others.
    SendEvent(running, false);
}

void DurezConnectClient::RequestAdsIdentifier()
{
    const DurezAdsSettings* ads = GetConnectAdsSettings();
    const bool platformAsks = uint32_t(GetRuntimePlatform()) == 11 || (ads != nullptr && ads->m_Enabled);
    // A configuration that limits tracking stops the identifier from being asked for at all.
    if (!platformAsks || !IsInteractiveRun() || m_Config.limitUserTracking)
        return;
    // This host has no advertising identifier: the platform answers with an error.
    OnAdsIdentifier(std::string(), false, "the advertising identifier is not available on this host");
}

void DurezConnectClient::OnAdsIdentifier(const std::string& identifier, bool trackingEnabled,
                                         const std::string& error)
{
    // An error or an empty identifier sends nothing, so no device event goes out without an id.
    if (!error.empty() || identifier.empty())
        return;
    DeviceInfoEvent event;
    event.adsId = identifier;
    event.adsTracking = trackingEnabled;
    SendEvent(event, false);
}

std::string DurezConnectClient::GetDeviceIdentifier() const
{
    // With tracking limited, the header carries this fixed text in place of the device's
    // identifier.
    if (m_Config.limitUserTracking)
        return "unknown";
    return GetDeviceUniqueIdentifier();
}

std::string DurezConnectClient::GetCloudUserId()
{
    // Uses the same cache as the header's userId, so both give the same id.
    return Std(ResolveCloudUserId(m_CloudUserIdCache));
}

bool DurezConnectClient::SendVrUserPresence(int32_t presence)
{
    // Each of the VR calls sends an event with a single figure set, and returns false when
    // SendEvent refuses it.
    DeviceStatusEvent event;
    event.SetUserPresence(presence);
    return SendEvent(event, false);
}

bool DurezConnectClient::SendVrAspectRatio(float ratio)
{
    DeviceStatusEvent event;
    event.SetAspectRatio(ratio);
    return SendEvent(event, false);
}

bool DurezConnectClient::SendVrActiveControllers(const std::vector<std::string>& controllers)
{
    DeviceStatusEvent event;
    event.SetActiveControllers(controllers);
    return SendEvent(event, false);
}

bool DurezConnectClient::SendVrMirrorMode(int32_t mode)
{
    DeviceStatusEvent event;
    event.SetMirrorMode(mode);
    return SendEvent(event, false);
}

bool DurezConnectClient::SendParamEvent(const std::string& name,
                                        const std::vector<std::pair<std::string, std::string>>& params)
{
    CloudWebService::CloudServiceEventWithParam event(name.c_str(), 0);
    for (const auto& [key, value] : params)
    {
        // A parameter without a name can't become a JSON member and is skipped; the others are
        // still sent. Values go out as text, so 5 arrives as a string.
        if (key.empty())
            continue;
        core::string text(value.data(), value.size());
        event.GetParams().Transfer(text, key.c_str());
    }
    return SendEvent(event, false);
}
} // namespace RazezAraruz::Analytics
