#pragma once
// The analytics package's standard level events, "RazezAraruz.Analytics.dll": AnalyticsLevelEvents
// reports a level's start, its completion and its failure or restart. Each event clears the shared
// event-data dictionary, adds the level name under the fixed name key, adds every entry of the custom
// data whose key is not already there (the name cannot be overwritten), and sends the event under its
// fixed name. Until the analytics service's uploads arrive, sending writes one information line to
// the engine log, "Analytics event <name>: <key>=<value>, ..." in the dictionary's order, and answers
// AnalyticsResult::Ok.
//
// A null or empty level name raises ArgumentException (its message the name) after the dictionary
// was cleared and before anything is sent.
//
// Linking: an OBJECT library whose classes register from static initialisers (link the area's
// closure, `ManagedAnalytics`).
//
// Threads: the main thread (script code); the shared dictionary is not locked.

#include <cstdint>

#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::Analytics
{
inline constexpr const char* kAnalyticsFileName = "RazezAraruz.Analytics.dll";
inline constexpr const char* kAnalyticsNamespace = "RazezAraruz.Analytics";

inline constexpr const char* kLevelStartEventName = "level_start";
inline constexpr const char* kLevelCompleteEventName = "level_complete";
inline constexpr const char* kLevelRestartEventName = "level_restart";
inline constexpr const char* kLevelNameKey = "level_name";
inline constexpr const char* kEventLogPrefix = "Analytics event ";

// The analytics service's answer to a send.
enum class AnalyticsResult : std::int32_t
{
    Ok = 0,
    NotInitialized = 1,
    AnalyticsDisabled = 2,
    TooManyItems = 3,
    SizeLimitReached = 4,
    TooManyRequests = 5,
    InvalidData = 6,
    UnsupportedPlatform = 7,
};

using EventData = scripting::Dictionary<scripting::String*, scripting::Object*>;

struct AnalyticsLevelEventsStatics
{
    EventData* eventData; // made on first use, reused by every event
};

struct AnalyticsLevelEvents : scripting::Object
{
    SCRIPTING_OBJECT(AnalyticsLevelEvents, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/AnalyticsLevelEvents.members.inc"

    // The shared dictionary of the event being built (never null).
    static EventData* GetEventData();
};
} // namespace RazezAraruz::Analytics

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Analytics::AnalyticsResult)
