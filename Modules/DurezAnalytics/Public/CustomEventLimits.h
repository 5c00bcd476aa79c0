#pragma once
// The custom-event limits of the analytics service: the status of custom events from the connect
// settings and the remote switch, and the checks every custom event passes before it is queued.
//
// The event name selects its limits: the "custom_limits" entry of exactly that name (byte-wise)
// with a window of its own, else "custom_event" with the window every other name shares. Checks in
// order: the limits disabled (2); the name longer than "limits" bytes (4); more parameters than
// "max_num_of_items" (3); a total size above "max_total_items_size" (4); the hourly window (5 when
// it refuses, 0 when it accepts).
//
// Hourly window (CheckEventLimit): with now the monotonic milliseconds and elapsed = now - window
// start (unsigned, so the first window runs from the clock's 0): within the hour an event is
// accepted while the count stays within the limit; the first refused one sends the limit-reached
// event, and every refused one is counted. From the hour on, a non-zero count of refused events is
// reported by the limit-resumed event first, then the window restarts at now with this event as
// its first. A name of its own is reported in both events; the shared window reports none.
//
// Threads: main thread (custom events come from game scripts); the windows are plain fields.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Modules/DurezAnalytics/RemoteSettings/ConfigValue.h"

class DurezConnectSettings;

namespace RazezAraruz::CloudWebService
{
class CloudServiceEvent;
}

namespace RazezAraruz::Analytics
{
class UserCustomEvent;

inline constexpr uint64_t kEventLimitWindowMs = 3600000;

enum CustomEventStatus : int32_t
{
    kCustomEventSent = 0,
    kCustomEventSettingsDisabled = 1, // analytics off in the connect settings (or none)
    kCustomEventRemoteDisabled = 2,   // off by the remote configuration, or not wanted
    kCustomEventTooManyItems = 3,
    kCustomEventTooLarge = 4,    // name too long or parameters too large
    kCustomEventHourlyLimit = 5, // dropped and counted
    kCustomEventNoEvent = 6,
};

struct LimitState
{
    int32_t count = 0;
    int32_t dropped = 0;
    uint64_t windowStartMs = 0;
};

// 1 without connect settings or with their analytics record off; else 0 when analytics is wanted
// and the remote "analytics" switch is on; else 2.
int32_t GetCustomEventStatus(const DurezConnectSettings* settings, bool analyticsWanted,
                             const AnalyticsConfigValue& config);

class CustomEventLimits
{
public:
    // Hands a limit event to the client's record queue.
    using Sender = std::function<void(CloudWebService::CloudServiceEvent& event)>;
    // The client's monotonic milliseconds.
    using Clock = std::function<uint64_t()>;

    CustomEventLimits(const AnalyticsConfigValue& config, Sender sender, Clock clock);

    int32_t CheckCustomEventLimits(const UserCustomEvent& event);
    // The sending rule of a custom event: 6 without an event; else the status when it is not 0;
    // else the limits' status when not 0; else the event goes to the sender and 0 is answered. The
    // event stays its owner's and may be sent again.
    int32_t SendCustomEvent(UserCustomEvent* event, int32_t status);
    // True when the window accepts the event.
    bool CheckEventLimit(uint32_t limit, LimitState& state, const std::string& name, bool custom);

    const std::map<std::string, LimitState>& GetLimitStates() const { return m_LimitStates; }
    const LimitState& GetDefaultLimitState() const { return m_DefaultLimitState; }

private:
    const AnalyticsConfigValue& m_Config;
    Sender m_Sender;
    Clock m_Clock;
    std::map<std::string, LimitState> m_LimitStates;
    LimitState m_DefaultLimitState;
};
} // namespace RazezAraruz::Analytics
