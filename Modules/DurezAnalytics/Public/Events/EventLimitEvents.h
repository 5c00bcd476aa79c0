#pragma once
// The two events of the hourly limits. The limit-reached event ("customLimitReached" for custom
// events, else "eventLimitReached") writes "ts", "limit", "time_remaining_in_msec" (the time since
// the window began), "limit_reached_in_msec" (the rest of the hour) and "name" when that is not
// empty; the limit-resumed event ("customLimitResumed", else "eventLimitResumed") writes "ts",
// "dropped_events" and "name" when not empty. Neither closes or saves its block (flags 0).
//
// Threads: built, serialized and destroyed by one thread.

#include <cstdint>
#include <string>

#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"

namespace RazezAraruz::Analytics
{
class EventLimitReachedEvent : public CloudWebService::CloudServiceEvent
{
public:
    EventLimitReachedEvent(bool custom, uint32_t limit, uint64_t timeRemainingMs, uint64_t limitReachedMs,
                           const std::string& name);
    void Transfer(JSONWrite& writer) override;

    uint32_t limit;
    uint64_t timeRemainingMs;
    uint64_t limitReachedMs;
    std::string limitName;
};

class EventLimitResumedEvent : public CloudWebService::CloudServiceEvent
{
public:
    EventLimitResumedEvent(bool custom, uint32_t droppedEvents, const std::string& name);
    void Transfer(JSONWrite& writer) override;

    uint32_t droppedEvents;
    std::string limitName;
};
} // namespace RazezAraruz::Analytics
