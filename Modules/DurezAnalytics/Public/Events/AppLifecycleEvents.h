#pragma once
// The life-cycle events of the connect client, each written after "ts":
//   appInstall (closes its block): "durez_ver" and "app_ver", each only when not empty;
//   appUpdate (closes its block): as appInstall;
//   appStart (closes its block): its parameter object, empty here;
//   appRunning: "duration" always, "focus_duration", "play_duration" and "user_duration" only when
//     not 0 (all seconds, the milliseconds divided by 1000), "local_time_offset" (ms) always;
//   appStop (closes its block): nothing more;
//   deviceStatus (its member before "ts"): exactly one member, the last one its sender set: "vr_user_presence" (int32),
//     "vr_aspect_ratio" (float), "vr_active_controllers" (string array) or
//     "vr_device_mirror_mode" (int32); nothing when none was set.
//
// Threads: built, serialized and destroyed by one thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"

namespace RazezAraruz::Analytics
{
inline constexpr uint32_t kEventFlagCloseBlock = 1;

class AppInstallEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppInstallEvent() : AppInstallEvent("appInstall") {}
    void Transfer(JSONWrite& writer) override;

    std::string engineVersion; // "durez_ver"
    std::string appVersion;    // "app_ver"

protected:
    explicit AppInstallEvent(const char* name) : CloudServiceEvent(name, kEventFlagCloseBlock) {}
};

class AppUpdateEvent : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate") {}
};

class AppStartEvent : public CloudWebService::CloudServiceEventWithParam
{
public:
    AppStartEvent() : CloudServiceEventWithParam("appStart", kEventFlagCloseBlock) {}
};

class AppRunningEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppRunningEvent() : CloudServiceEvent("appRunning", 0) {}
    // The four durations in milliseconds, kept as whole seconds.
    void SetDurationsMs(uint64_t duration, uint64_t focus, uint64_t play, uint64_t user);
    void Transfer(JSONWrite& writer) override;

    uint32_t duration = 0;
    uint32_t focusDuration = 0;
    uint32_t playDuration = 0;
    uint32_t userDuration = 0;
    int32_t localTimeOffsetMs = 0;
};

class AppStopEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", kEventFlagCloseBlock) {}
};

class DeviceStatusEvent : public CloudWebService::CloudServiceEvent
{
public:
    DeviceStatusEvent() : CloudServiceEvent("deviceStatus", 0) {}
    void SetUserPresence(int32_t presence);
    void SetAspectRatio(float ratio);
    void SetActiveControllers(std::vector<std::string> controllers);
    void SetMirrorMode(int32_t mode);
    void Transfer(JSONWrite& writer) override;

private:
    enum Kind
    {
        kNone,
        kPresence,
        kAspectRatio,
        kControllers,
        kMirrorMode,
    };
    Kind m_Kind = kNone;
    int32_t m_Int = 0;
    float m_Float = 0.0f;
    std::vector<std::string> m_Controllers;
};
} // namespace RazezAraruz::Analytics
