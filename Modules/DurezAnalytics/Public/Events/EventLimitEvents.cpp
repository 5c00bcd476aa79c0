/*
 * Builds and writes the pair of events that report an event limit being reached and later lifted.
 * The constructors take every figure from the caller and compute nothing, and Transfer writes the
 * stored figures after the time stamp.
 */
#include "Modules/DurezAnalytics/Public/Events/EventLimitEvents.h"

#include "Runtime/Serialize/JSONWrite.h"

namespace RazezAraruz::Analytics
{
namespace
{
void TransferName(JSONWrite& writer, const std::string& name)
{
    // A limit without a name writes no "name" member at all, not an empty one.
    if (name.empty())
        return;
    core::string text(name.data(), name.size());
    writer.Transfer(text, "name");
}
} // namespace

// The custom flag only chooses the event name and is not stored, so it cannot be changed after
// construction.
EventLimitReachedEvent::EventLimitReachedEvent(bool custom, uint32_t limit_, uint64_t timeRemaining,
                                               uint64_t limitReached, const std::string& name)
    : CloudServiceEvent(custom ? "customLimitReached" : "eventLimitReached", 0), limit(limit_),
      timeRemainingMs(timeRemaining), limitReachedMs(limitReached), limitName(name)
{
}

void EventLimitReachedEvent::Transfer(JSONWrite& writer)
{
    TransferTimestamp(writer);
    writer.Transfer(limit, "limit");
    writer.Transfer(timeRemainingMs, "time_remaining_in_msec");
    writer.Transfer(limitReachedMs, "limit_reached_in_msec");
    TransferName(writer, limitName);
}

EventLimitResumedEvent::EventLimitResumedEvent(bool custom, uint32_t dropped, const std::string& name)
    : CloudServiceEvent(custom ? "customLimitResumed" : "eventLimitResumed", 0), droppedEvents(dropped),
      limitName(name)
{
}

void EventLimitResumedEvent::Transfer(JSONWrite& writer)
{
    TransferTimestamp(writer);
    // Written even when it is 0, so a resumed event without dropped events still says so.
    writer.Transfer(droppedEvents, "dropped_events");
    TransferName(writer, limitName);
}
} // namespace RazezAraruz::Analytics
