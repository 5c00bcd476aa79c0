/*
 * Decides whether a custom event may go out and passes it to the sender if so. SendCustomEvent
 * looks at the service status first, CheckCustomEventLimits then picks limits and window by event
 * name, and CheckEventLimit does the hourly counting last, so an event refused for its size or
 * item count uses up none of the hour's allowance. Limit-reached and limit-resumed events go
 * straight to the same sender and are not counted themselves.
 */
#include "Modules/DurezAnalytics/Public/CustomEventLimits.h"

#include <limits>

#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/Public/Events/EventLimitEvents.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"

namespace RazezAraruz::Analytics
{
int32_t GetCustomEventStatus(const DurezConnectSettings* settings, bool analyticsWanted,
                             const AnalyticsConfigValue& config)
{
    if (settings == nullptr || !settings->GetAnalyticsSettings().GetEnabled())
        return kCustomEventSettingsDisabled;
    return analyticsWanted && config.enabled ? kCustomEventSent : kCustomEventRemoteDisabled;
}

// The configuration is held by reference: it must outlive this object, and values changed later
// apply from the next check on.
CustomEventLimits::CustomEventLimits(const AnalyticsConfigValue& config, Sender sender, Clock clock)
    : m_Config(config), m_Sender(std::move(sender)), m_Clock(std::move(clock))
{
}

int32_t CustomEventLimits::CheckCustomEventLimits(const UserCustomEvent& event)
{
    const std::string& name = event.GetEventName();
    const auto own = m_Config.events.customLimits.find(name);
    const bool hasOwn = own != m_Config.events.customLimits.end();
    const LimitEventConfig& config = hasOwn ? own->second : m_Config.events.customEvent;
    // The index operator creates a zeroed window the first time a name with its own limits is
    // seen.
    LimitState& state = hasOwn ? m_LimitStates[name] : m_DefaultLimitState;

    if (!config.enabled)
        return kCustomEventRemoteDisabled;
    if (uint64_t(config.limits) < name.size())
        return kCustomEventTooLarge;
    if (config.maxNumOfItems < event.GetItemCount())
        return kCustomEventTooManyItems;
    if (config.maxTotalItemsSize < event.GetTotalSize())
        return kCustomEventTooLarge;
    return CheckEventLimit(config.maxEventPerHour, state, hasOwn ? name : std::string(), true)
               ? kCustomEventSent
               : kCustomEventHourlyLimit;
}

int32_t CustomEventLimits::SendCustomEvent(UserCustomEvent* event, int32_t status)
{
    if (event == nullptr)
        return kCustomEventNoEvent;
    if (status != kCustomEventSent)
        return status;
    const int32_t limited = CheckCustomEventLimits(*event);
    if (limited != kCustomEventSent)
        return limited;
    // Without a sender the event still counts against its window and is answered as sent.
    if (m_Sender)
        m_Sender(*event);
    return kCustomEventSent;
}

bool CustomEventLimits::CheckEventLimit(uint32_t limit, LimitState& state, const std::string& name,
                                        bool custom)
{
    const uint64_t now = m_Clock ? m_Clock() : 0;
    const uint64_t elapsed = now - state.windowStartMs;
    if (elapsed < kEventLimitWindowMs)
    {
        // The sum is made in 64 bits so that neither the increment nor a limit above the signed
        // 32-bit range can overflow. With a limit of 2, counts 0 and 1 accept and count 2 refuses.
        if (int64_t(state.count) + 1 <= int64_t(limit))
        {
            ++state.count;
            return true;
        }
        // Tested before the increment below, so only the first refusal of a window is reported.
        if (state.dropped == 0 && m_Sender)
        {
            // Refused 600000 ms into the window, the event reports 3000000 ms still to go.
            EventLimitReachedEvent reached(custom, limit, elapsed, kEventLimitWindowMs - elapsed, name);
            m_Sender(reached);
        }
        // The count stops at its largest value rather than wrapping.
        if (state.dropped < std::numeric_limits<int32_t>::max())
            ++state.dropped;
        return false;
    }
    // Must come before the reset, which clears the number being reported. The report waits for the
    // next event to arrive after the hour; no timer sends it.
    if (state.dropped != 0 && m_Sender)
    {
        EventLimitResumedEvent resumed(custom, uint32_t(state.dropped), name);
        m_Sender(resumed);
    }
    state.dropped = 0;
    state.windowStartMs = now;
    state.count = 1;
    return true;
}
} // namespace RazezAraruz::Analytics
