#include "Modules/DurezAnalytics/Public/PerformanceReportingManager.h"

#include <iterator>
#include <limits>

#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Modules/DurezAnalytics/RemoteSettings/ConfigValue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

IMPLEMENT_OBJECT_CLASS(PerformanceReportingManager,
                       RazezAraruz::Analytics::kPerformanceReportingManagerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(PerformanceReportingManager)

REGISTER_ENGINE_CLASS("PerformanceReportingManager", kEngineClassOrderBehaviours,
                      [] { return PerformanceReportingManager::RegisterPerformanceReportingManagerClass(); });

class AwakeFromLoadQueue;

namespace RazezAraruz::Analytics
{
namespace
{
const char* const kLoadModeTexts[] = {
    "scene_load",        "scene_load_additive",        "scene_load_first_scene",
    "scene_open_editor", "scene_open_editor_playmode", "scene_open_additive_editor",
};

int32_t ClampToInt32(uint64_t value)
{
    return value > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                 : int32_t(value);
}

std::string SceneText(const DurezScene* scene)
{
    return scene != nullptr ? std::string(scene->GetName().c_str()) : std::string("null");
}

std::string SceneTextOfHandle(int32_t handle)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    return SceneText(scenes != nullptr ? scenes->GetSceneByHandle(handle) : nullptr);
}

// The manager whose hooks are registered (the player-loop slot has no user data).
PerformanceReportingManager* g_Registered = nullptr;

// ---- the global callbacks (user data: the manager or the state) ----

void OnGraphicsInitialized(void* manager)
{
    static_cast<PerformanceReportingManager*>(manager)->OnStartupMilestone(
        PerformanceStartupTimes::kGraphicsDone);
}

void OnAssembliesLoaded(void* manager)
{
    static_cast<PerformanceReportingManager*>(manager)->OnStartupMilestone(
        PerformanceStartupTimes::kAssembliesDone);
}

void OnDomainLoaded(void* manager)
{
    static_cast<PerformanceReportingManager*>(manager)->OnStartupMilestone(
        PerformanceStartupTimes::kDomainDone);
}

void OnBeforeFirstScene(void* manager)
{
    static_cast<PerformanceReportingManager*>(manager)->OnStartupMilestone(
        PerformanceStartupTimes::kFirstScene);
}

void OnSceneLoaded(void* manager)
{
    static_cast<PerformanceReportingManager*>(manager)->OnStartupMilestone(
        PerformanceStartupTimes::kSceneInit);
}

void OnSplash(void* manager, int32_t state)
{
    static_cast<PerformanceReportingManager*>(manager)->OnSplashState(state);
}

void OnSceneUnloadedHook(void* manager, int32_t handle)
{
    static_cast<PerformanceReportingManager*>(manager)->OnSceneUnloaded(handle);
}

void OnActiveSceneChangedHook(void* manager, DurezScene* previous, DurezScene* next)
{
    static_cast<PerformanceReportingManager*>(manager)->OnActiveSceneChanged(previous, next);
}

void OnScenesMergedHook(void* manager, DurezScene* source, DurezScene* destination)
{
    static_cast<PerformanceReportingManager*>(manager)->OnScenesMerged(source, destination);
}

void OnSceneAwakeHook(void* manager, int32_t handle, AwakeFromLoadQueue&, int32_t mode)
{
    static_cast<PerformanceReportingManager*>(manager)->OnSceneAwake(handle, mode);
}

void OnSceneLoadTimings(void* state, int32_t buildIndex, float loadingMs, float mainThreadMs,
                        float integrationMs, float totalMs, const char* sceneName)
{
    // The loader reports milliseconds: the loading thread's time, the main thread's integration, the
    // integration on the loading thread and the whole load.
    static_cast<PerformanceReportingState*>(state)->SendSceneLoadTime(
        buildIndex, loadingMs / 1000.0f, mainThreadMs / 1000.0f, integrationMs / 1000.0f, totalMs / 1000.0f,
        sceneName != nullptr ? std::string(sceneName) : std::string("null"));
}
} // namespace

const char* SceneLoadModeText(int32_t mode)
{
    return mode >= 0 && mode < int32_t(std::size(kLoadModeTexts)) ? kLoadModeTexts[mode] : "";
}

bool IsPerformanceReportingEnabled()
{
    DurezConnectSettings* settings = GetConnectSettings();
    return settings != nullptr && (settings->GetAnalyticsSettings().m_Enabled ||
                                   settings->GetPerformanceReportingSettings().m_Enabled);
}

PerformanceReportingEnvironment PerformanceReportingEnvironment::Engine()
{
    PerformanceReportingEnvironment environment;
    environment.clock = [] { return GetSecondsSinceFirstCall(); };
    environment.targetFrameRate = [] { return int32_t(GetTargetFrameRate()); };
    environment.deviceCounts = [](int32_t& drawCalls, int32_t& batches)
    {
        const GfxDevice* device = GetGfxDevicePtr();
        drawCalls = device != nullptr ? ClampToInt32(device->GetFrameStats().drawCalls) : 0;
        batches = device != nullptr ? ClampToInt32(device->GetFrameStats().batches) : 0;
    };
    environment.settingsEnabled = [] { return IsPerformanceReportingEnabled(); };
    environment.makeRecord =
        [](CloudWebService::CloudServiceEvent& event, const char* serviceName, int32_t version)
    {
        DurezAnalytics* client = AcquireConnectClient();
        if (client == nullptr)
            return false;
        const bool queued = client->MakeRecord(event, serviceName, version, false);
        ReleaseConnectClient(client);
        return queued;
    };
    environment.setServiceEnabled = [](const char* name, bool enabled)
    {
        if (DurezAnalytics* client = GetConnectClient())
            client->SetServiceEnabled(name, enabled);
    };
    environment.acquireHub = []() -> ConfigCallbackHub*
    {
        DurezAnalytics* client = GetConnectClient();
        ConfigCallbackHub* hub = client != nullptr ? client->GetHub() : nullptr;
        if (hub != nullptr)
            hub->AddRef();
        return hub;
    };
    return environment;
}

// ---- the state ----

PerformanceReportingState::PerformanceReportingState(PerformanceReportingEnvironment environment)
    : m_Environment(std::move(environment))
{
    m_LastTargetFrameRate = m_Environment.targetFrameRate ? m_Environment.targetFrameRate() : 0;
    PublishFeatureState();
}

PerformanceReportingState::~PerformanceReportingState()
{
    Stop();
}

bool PerformanceReportingState::Allowed() const
{
    return m_Enabled && m_Environment.settingsEnabled && m_Environment.settingsEnabled() && GetRemoteSwitch();
}

bool PerformanceReportingState::IsActive() const
{
    return m_Running && Allowed();
}

void PerformanceReportingState::PublishFeatureState()
{
    if (m_Environment.setServiceEnabled)
        m_Environment.setServiceEnabled(kPerformanceFeatureName, Allowed());
}

void PerformanceReportingState::Start()
{
    if (m_Running)
        return;
    PublishFeatureState();
    if (!Allowed())
        return;
    m_LastFrameTime = m_Environment.clock ? m_Environment.clock() : 0.0;
    m_Running = true;
    if (!m_TimingsSubscribed)
    {
        GlobalCallbacksGet()[kGlobalCallbackSceneLoadTimings]
            .RegisterWith<int32_t, float, float, float, float, const char*>(&OnSceneLoadTimings, this);
        m_TimingsSubscribed = true;
    }
    if (m_Hub == nullptr && m_Environment.acquireHub)
    {
        m_Hub = m_Environment.acquireHub();
        if (m_Hub != nullptr)
            m_Reader =
                m_Hub->GetSectionCallbacks(kPerformanceFeatureName)
                    .Add([this](const char* key, JSONRead& reader, bool) { ReadRemoteSwitch(key, reader); });
    }
}

void PerformanceReportingState::Stop()
{
    if (!m_Running)
        return;
    m_Running = false;
    if (m_TimingsSubscribed)
    {
        GlobalCallbacksGet()[kGlobalCallbackSceneLoadTimings]
            .UnregisterWith<int32_t, float, float, float, float, const char*>(&OnSceneLoadTimings, this);
        m_TimingsSubscribed = false;
    }
    if (m_Hub != nullptr)
    {
        m_Hub->GetSectionCallbacks(kPerformanceFeatureName).Remove(m_Reader);
        m_Hub->Release();
        m_Hub = nullptr;
        m_Reader = 0;
    }
}

void PerformanceReportingState::ReadRemoteSwitch(const char* key, JSONRead& reader)
{
    bool enabled = GetRemoteSwitch();
    if (ReadPerformanceSection(reader, key != nullptr ? key : kPerformanceFeatureName, enabled))
        m_RemoteSwitch.store(enabled, std::memory_order_relaxed);
}

void PerformanceReportingState::UpdateFrame()
{
    if (!IsActive())
        return;
    CheckTargetFrameRate();
    const double now = m_Environment.clock ? m_Environment.clock() : 0.0;
    int32_t drawCalls = 0;
    int32_t batches = 0;
    if (m_Environment.deviceCounts)
        m_Environment.deviceCounts(drawCalls, batches);
    m_Stats.AddFrame(float(now - m_LastFrameTime), m_LastTargetFrameRate, drawCalls, batches);
    m_LastFrameTime = now;
}

void PerformanceReportingState::CheckTargetFrameRate()
{
    const int32_t target = m_Environment.targetFrameRate ? m_Environment.targetFrameRate() : 0;
    if (target == m_LastTargetFrameRate)
        return;
    const int32_t previous = m_LastTargetFrameRate;
    m_LastTargetFrameRate = target;
    RenderingInfoEvent2 event;
    event.AddText("ctx_name", "changed_target_frame_rate");
    event.AddInt("ctx_prev_frame_rate", previous);
    SendWithStats(event);
}

void PerformanceReportingState::SendWithStats(RenderingInfoEvent2& event)
{
    if (!IsActive())
        return;
    CheckTargetFrameRate();
    m_Stats.WriteTo(event.GetParams(), m_LastTargetFrameRate);
    m_Stats.ResetSinceReset();
    if (m_Environment.makeRecord)
        m_Environment.makeRecord(event, kPerformanceServiceName, kRenderingInfoProtocolVersion);
}

void PerformanceReportingState::SendSceneLoadTime(int32_t buildIndex, float background, float integrate,
                                                  float threadSafeIntegrate, float total,
                                                  const std::string& sceneName)
{
    if (!IsActive() || buildIndex < 0)
        return;
    SceneLoadTimeEvent event;
    event.sceneName = sceneName;
    event.sceneIndex = buildIndex;
    event.backgroundTime = background;
    event.integrateTime = integrate;
    event.threadSafeIntegrateTime = threadSafeIntegrate;
    event.totalTime = total;
    if (m_Environment.makeRecord)
        m_Environment.makeRecord(event, kPerformanceServiceName, kPerformanceEventProtocolVersion);
}

void PerformanceReportingState::SendStartupTimes(const PerformanceStartupTimes& times)
{
    if (!IsActive())
        return;
    StartupTimeEvent event(times);
    if (m_Environment.makeRecord)
        m_Environment.makeRecord(event, kPerformanceServiceName, kPerformanceEventProtocolVersion);
}
} // namespace RazezAraruz::Analytics

// ---- the manager ----

using namespace RazezAraruz::Analytics;

PerformanceReportingManager::PerformanceReportingManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    PerformanceReportingEnvironment environment = PerformanceReportingEnvironment::Engine();
    m_Clock = environment.clock;
    m_State = new PerformanceReportingState(std::move(environment));
    RegisterHooks();
}

PerformanceReportingManager::~PerformanceReportingManager()
{
    UnregisterHooks();
    delete m_State;
}

bool PerformanceReportingManager::RegisterPerformanceReportingManagerClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

template <class TransferFunction>
void PerformanceReportingManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void PerformanceReportingManager::ReplaceEnvironment(PerformanceReportingEnvironment environment)
{
    m_Clock = environment.clock;
    delete m_State;
    m_State = new PerformanceReportingState(std::move(environment));
}

double PerformanceReportingManager::ClockSeconds() const
{
    return m_Clock ? m_Clock() : 0.0;
}

void PerformanceReportingManager::RegisterHooks()
{
    if (m_HooksRegistered)
        return;
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    callbacks[kGlobalCallbackGraphicsInitialized].RegisterWith<>(&OnGraphicsInitialized, this);
    callbacks[kGlobalCallbackAssembliesLoaded].RegisterWith<>(&OnAssembliesLoaded, this);
    callbacks[kGlobalCallbackDomainLoaded].RegisterWith<>(&OnDomainLoaded, this);
    callbacks[kGlobalCallbackBeforeFirstSceneLoad].RegisterWith<>(&OnBeforeFirstScene, this);
    callbacks[kGlobalCallbackSceneLoaded].RegisterWith<>(&OnSceneLoaded, this);
    callbacks[kGlobalCallbackSplashState].RegisterWith<int32_t>(&OnSplash, this);
    callbacks[kGlobalCallbackSceneUnloaded].RegisterWith<int32_t>(&OnSceneUnloadedHook, this);
    callbacks[kGlobalCallbackActiveSceneChanged].RegisterWith<DurezScene*, DurezScene*>(
        &OnActiveSceneChangedHook, this);
    callbacks[kGlobalCallbackScenesMerged].RegisterWith<DurezScene*, DurezScene*>(&OnScenesMergedHook, this);
    callbacks[kGlobalCallbackDidAwakeScene].RegisterWith<int32_t, AwakeFromLoadQueue&, int32_t>(
        &OnSceneAwakeHook, this);
    if (DurezConnectService* service = GetConnectService())
    {
        m_SessionListener =
            service->AddListener([this](int32_t state, uint64_t, uint64_t, bool) { OnSessionState(state); });
        m_SessionService = service;
    }
    g_Registered = this;
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_PerformanceAnalyticsUpdate) = &PerformanceAnalyticsUpdate;
    m_HooksRegistered = true;
}

void PerformanceReportingManager::UnregisterHooks()
{
    if (!m_HooksRegistered)
        return;
    m_HooksRegistered = false;
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    callbacks[kGlobalCallbackGraphicsInitialized].UnregisterWith<>(&OnGraphicsInitialized, this);
    callbacks[kGlobalCallbackAssembliesLoaded].UnregisterWith<>(&OnAssembliesLoaded, this);
    callbacks[kGlobalCallbackDomainLoaded].UnregisterWith<>(&OnDomainLoaded, this);
    callbacks[kGlobalCallbackBeforeFirstSceneLoad].UnregisterWith<>(&OnBeforeFirstScene, this);
    callbacks[kGlobalCallbackSceneLoaded].UnregisterWith<>(&OnSceneLoaded, this);
    callbacks[kGlobalCallbackSplashState].UnregisterWith<int32_t>(&OnSplash, this);
    callbacks[kGlobalCallbackSceneUnloaded].UnregisterWith<int32_t>(&OnSceneUnloadedHook, this);
    callbacks[kGlobalCallbackActiveSceneChanged].UnregisterWith<DurezScene*, DurezScene*>(
        &OnActiveSceneChangedHook, this);
    callbacks[kGlobalCallbackScenesMerged].UnregisterWith<DurezScene*, DurezScene*>(&OnScenesMergedHook,
                                                                                    this);
    callbacks[kGlobalCallbackDidAwakeScene].UnregisterWith<int32_t, AwakeFromLoadQueue&, int32_t>(
        &OnSceneAwakeHook, this);
    // The tracker may have gone first (engine shutdown); its listeners went with it.
    if (m_SessionService != nullptr && GetConnectService() == m_SessionService)
        m_SessionService->RemoveListener(m_SessionListener);
    m_SessionService = nullptr;
    if (g_Registered == this)
    {
        g_Registered = nullptr;
        PlayerLoopCallback& slot = PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_PerformanceAnalyticsUpdate);
        if (slot == &PerformanceAnalyticsUpdate)
            slot = nullptr;
    }
    if (m_State != nullptr)
        m_State->Stop();
}

void PerformanceReportingManager::OnSessionState(int32_t state)
{
    if (state == kSessionStarted)
        m_State->Start();
    else if (state == kSessionStopped)
        m_State->Stop();
}

void PerformanceReportingManager::OnStartupMilestone(int slot)
{
    if (slot >= 0 && slot < PerformanceStartupTimes::kSlotCount)
        m_StartupTimes.values[slot] = SecondsToMicroseconds(ClockSeconds());
}

void PerformanceReportingManager::OnSplashState(int32_t state)
{
    if (state == 1)
        OnStartupMilestone(PerformanceStartupTimes::kSplashBegin);
    else if (state == 2)
        OnStartupMilestone(PerformanceStartupTimes::kSplashFadingOut);
    else if (state == 3)
        OnStartupMilestone(PerformanceStartupTimes::kSplashDone);
}

void PerformanceReportingManager::OnSceneUnloaded(int32_t sceneHandle)
{
    RenderingInfoEvent2 event;
    event.AddText("ctx_name", "unload_scene");
    event.AddText("ctx_scene", SceneTextOfHandle(sceneHandle));
    m_State->SendWithStats(event);
}

void PerformanceReportingManager::OnActiveSceneChanged(const DurezScene* previous, const DurezScene* next)
{
    RenderingInfoEvent2 event;
    event.AddText("ctx_name", "change_active_scene");
    event.AddText("ctx_prev_scene", SceneText(previous));
    event.AddText("ctx_new_scene", SceneText(next));
    m_State->SendWithStats(event);
}

void PerformanceReportingManager::OnScenesMerged(const DurezScene* source, const DurezScene* destination)
{
    RenderingInfoEvent2 event;
    event.AddText("ctx_name", "merge_scenes");
    event.AddText("ctx_scene1", SceneText(source));
    event.AddText("ctx_scene2", SceneText(destination));
    m_State->SendWithStats(event);
}

void PerformanceReportingManager::OnSceneAwake(int32_t sceneHandle, int32_t loadMode)
{
    // The start-up hooks are registered before the reporting hooks, so the start-up event goes first.
    if (!m_StartupEventSent)
    {
        m_StartupEventSent = true;
        OnStartupMilestone(PerformanceStartupTimes::kSceneDone);
        m_State->SendStartupTimes(m_StartupTimes);
    }
    RenderingInfoEvent2 event;
    event.AddText("ctx_name", "scene_loaded_after_awake");
    event.AddText("ctx_scene", SceneTextOfHandle(sceneHandle));
    event.AddText("ctx_mode", SceneLoadModeText(loadMode));
    m_State->SendWithStats(event);
}

namespace RazezAraruz::Analytics
{
PerformanceReportingManager* GetPerformanceReportingManager()
{
    return dynamic_cast<PerformanceReportingManager*>(
        GetManagerFromContext(kManagerPerformanceReportingManager));
}

void PerformanceAnalyticsUpdate()
{
    if (g_Registered != nullptr)
        g_Registered->GetState().UpdateFrame();
}
} // namespace RazezAraruz::Analytics
