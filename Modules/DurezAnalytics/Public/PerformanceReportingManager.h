#pragma once
// Performance reporting: the engine's own frame-time statistics, scene events and start-up
// milestones sent as analytics events of the service "perf" through the connect client's record
// queue (renderingInfo as version 3, sceneLoadingTime and startupTime as version 1).
//
// PerformanceReportingManager is the global game manager of context slot 21 (class 305). It stores
// only its base object data. Its construction registers the hooks: the start-up milestones (graphics
// initialised, managed domain loaded, before the first scene, scene loaded, the first scene awake,
// the splash states 1-3), the player-session notice of the session tracker, the four scene hooks
// (unloaded, active scene changed, merged, awake after load) and the player-loop system
// "EarlyUpdate/PerformanceAnalyticsUpdate"; its destruction removes them and stops reporting.
//
// PerformanceReportingState: reporting is active while it runs (a session start starts it, a stop
// stops it), the data's connect settings have analytics or performance reporting on and the remote
// configuration's "performance" object has not switched it off ("enabled", read by the remote
// configuration's bool rule; a document without it keeps the switch). While active every frame is
// measured (PerformanceFrameStats); each renderingInfo event carries the statistics and resets
// them. A change of the application's target frame rate sends one renderingInfo
// "changed_target_frame_rate" with the previous rate. A scene load with a build index of at least 0
// sends sceneLoadingTime; the first scene awake sends startupTime once per run. Events made while
// reporting is inactive are dropped. A session stop keeps the statistics; the next start does not
// count the pause as a frame. The feature state ("performance" in the client's enabled services)
// is published at construction and at each start.
//
// The engine's pieces (clock, target frame rate, the device's draw calls and batches, the connect
// client's record queue, service set and configuration hub, the settings) are reached through
// PerformanceReportingEnvironment, which tests replace.
//
// Threads: main thread. The remote switch is written by the configuration delivery; it is atomic.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "Modules/DurezAnalytics/Public/Events/PerformanceEvents.h"
#include "Modules/DurezAnalytics/Public/PerformanceFrameStats.h"
#include "Runtime/BaseClasses/GameManager.h"

class DurezConnectService;
class DurezScene;

namespace RazezAraruz::Analytics
{
class ConfigCallbackHub;

inline constexpr const char* kPerformanceServiceName = "perf";
inline constexpr const char* kPerformanceFeatureName = "performance";
inline constexpr int32_t kRenderingInfoProtocolVersion = 3;
inline constexpr int32_t kPerformanceEventProtocolVersion = 1;

// The scene-load mode's text ("" outside 0-5).
const char* SceneLoadModeText(int32_t mode);

struct PerformanceReportingEnvironment
{
    // Seconds of the engine clock.
    std::function<double()> clock;
    std::function<int32_t()> targetFrameRate;
    // The device's draw calls and batches of the frame.
    std::function<void(int32_t& drawCalls, int32_t& batches)> deviceCounts;
    // Whether the connect settings have analytics or performance reporting on.
    std::function<bool()> settingsEnabled;
    // The connect client's record queue; false when there is none.
    std::function<bool(CloudWebService::CloudServiceEvent& event, const char* serviceName, int32_t version)>
        makeRecord;
    std::function<void(const char* name, bool enabled)> setServiceEnabled;
    // The connect client's configuration hub with one more reference (the caller releases it), or null.
    std::function<ConfigCallbackHub*()> acquireHub;

    // The engine's own pieces.
    static PerformanceReportingEnvironment Engine();
};

class PerformanceReportingState
{
public:
    explicit PerformanceReportingState(PerformanceReportingEnvironment environment);
    ~PerformanceReportingState();
    PerformanceReportingState(const PerformanceReportingState&) = delete;
    PerformanceReportingState& operator=(const PerformanceReportingState&) = delete;

    void Start();
    void Stop();
    bool IsActive() const;
    bool IsRunning() const { return m_Running; }
    void UpdateFrame();
    void CheckTargetFrameRate();
    // Adds the statistics, resets them and queues the event as perf.renderingInfo.v3; dropped while
    // not active.
    void SendWithStats(RenderingInfoEvent2& event);
    // The scene-load timing notice (durations in seconds).
    void SendSceneLoadTime(int32_t buildIndex, float background, float integrate, float threadSafeIntegrate,
                           float total, const std::string& sceneName);
    void SendStartupTimes(const PerformanceStartupTimes& times);
    void PublishFeatureState();
    // The remote configuration's reader of the "performance" section.
    void ReadRemoteSwitch(const char* key, JSONRead& reader);

    bool GetRemoteSwitch() const { return m_RemoteSwitch.load(std::memory_order_relaxed); }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    const PerformanceFrameStats& GetFrameStats() const { return m_Stats; }
    bool HoldsHub() const { return m_Hub != nullptr; }

private:
    bool Allowed() const;

    PerformanceReportingEnvironment m_Environment;
    bool m_Running = false;
    bool m_Enabled = true;
    ConfigCallbackHub* m_Hub = nullptr;
    uint32_t m_Reader = 0;
    std::atomic<bool> m_RemoteSwitch{true};
    PerformanceFrameStats m_Stats;
    int32_t m_LastTargetFrameRate = 0;
    double m_LastFrameTime = 0.0;
    bool m_TimingsSubscribed = false;
};

inline constexpr int32_t kPerformanceReportingManagerClassID = 305;
} // namespace RazezAraruz::Analytics

class PerformanceReportingManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PerformanceReportingManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(PerformanceReportingManager)
public:
    PerformanceReportingManager(MemLabelId label, ObjectCreationMode mode);
    ~PerformanceReportingManager() override;

    static bool RegisterPerformanceReportingManagerClass(const char* moduleName = "PerformanceReporting");
    // Tests give their own environment before anything runs (the state starts anew, stopped).
    void ReplaceEnvironment(RazezAraruz::Analytics::PerformanceReportingEnvironment environment);

    RazezAraruz::Analytics::PerformanceReportingState& GetState() { return *m_State; }
    const RazezAraruz::Analytics::PerformanceStartupTimes& GetStartupTimes() const { return m_StartupTimes; }
    bool IsStartupEventSent() const { return m_StartupEventSent; }

    // The hooks, reachable for tests.
    void OnSessionState(int32_t state);
    void OnStartupMilestone(int slot);
    void OnSplashState(int32_t state);
    void OnSceneUnloaded(int32_t sceneHandle);
    void OnActiveSceneChanged(const DurezScene* previous, const DurezScene* next);
    void OnScenesMerged(const DurezScene* source, const DurezScene* destination);
    void OnSceneAwake(int32_t sceneHandle, int32_t loadMode);

private:
    void RegisterHooks();
    void UnregisterHooks();
    double ClockSeconds() const;

    bool m_HooksRegistered = false;
    bool m_StartupEventSent = false;
    RazezAraruz::Analytics::PerformanceReportingState* m_State = nullptr;
    RazezAraruz::Analytics::PerformanceStartupTimes m_StartupTimes;
    uint32_t m_SessionListener = 0;
    DurezConnectService* m_SessionService = nullptr;
    std::function<double()> m_Clock;
};

namespace RazezAraruz::Analytics
{
// The manager in context slot 21, or null.
PerformanceReportingManager* GetPerformanceReportingManager();
// The player-loop system "EarlyUpdate/PerformanceAnalyticsUpdate".
void PerformanceAnalyticsUpdate();
// True when the connect settings exist and have analytics or performance reporting on.
bool IsPerformanceReportingEnabled();
} // namespace RazezAraruz::Analytics
