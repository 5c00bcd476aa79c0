#pragma once
// The analytics package's standard events, "RazezAraruz.Analytics.dll": StandardEventSender reports
// three fixed events (the game sends StandardEvent1 when a level starts, StandardEvent2 when it is
// completed and StandardEvent3 when it is restarted), and is the sender the event trackers go
// through. Each standard event clears the shared event-data dictionary, adds the level name under
// the fixed name key, merges the custom data into it (keys already there win, so the name cannot be
// overwritten), and sends the event under its fixed name with SendWithLogging.
//
// SendWithLogging sends through AnalyticsGateway (the name alone without parameters) and answers the
// gateway's status. A failure logs one line, "Analytics event '<name>' failed with <result>": an error
// for TooManyItems and InvalidData, a warning for any other refusal; a success logs nothing. Service
// failures never raise.
//
// A null or empty level name raises ArgumentException (its message the name) after the dictionary
// was cleared and before anything is sent; SendWithLogging raises ArgumentException
// "The event name must not be null or empty." for a null or empty event name.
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
// A failed send's line: the event name, the result, a detail text (empty).
inline constexpr const char* kSendFailedFormat = "Analytics event '{0}' failed with {1}{2}";
inline constexpr const char* kStandardEventsVersion = "1.0.0";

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
using NameTable = scripting::Dictionary<scripting::String*, scripting::String*>;

struct StandardEventSenderStatics
{
    scripting::String* packageVersion; // the package's version text (made on first use)
    EventData* eventData;              // made on first use, reused by every event
    NameTable* nameTable;              // the events' and keys' display names (made on first use)
};

struct StandardEventSender : scripting::Object
{
    SCRIPTING_OBJECT(StandardEventSender, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/StandardEventSender.members.inc"

    // The shared dictionary of the event being built (never null).
    static EventData* GetEventData();
    // The statics, each made when missing (never null).
    static StandardEventSenderStatics* Statics();
};
} // namespace RazezAraruz::Analytics

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Analytics::AnalyticsResult)
