#pragma once
// The remote configuration's sections the connect client reads: "connect" (ConfigValue: the
// sending switch, user tracking, the three endpoints, protocol version, the running-report
// intervals, session and grouping values) and "analytics" (AnalyticsConfigValue: the switch and the
// custom-event limits). Each reader is handed the document's reader positioned on the root and reads
// the member named by its key.
//
// Reading rules (a missing member always keeps the current value; nothing is reset first):
//   - a structured member is read only when its parent is an object and it exists;
//   - bool: a boolean; a string is true exactly when it is "true"; a number when it is not 0; any
//     other kind is false;
//   - int32: an integer (the low 32 bits of a wider one); a floating number with its fraction
//     dropped, clamped to the int32 range (NaN gives 0); a string by the text-to-integer routine;
//     any other kind 0. "resume_timeout_in_sec" is taken only when not 0;
//   - uint32, uint64 and strings by the JSON reader's conversions;
//   - integer lists by the JSON reader's array rule: of the first 20 entries the non-zero ones
//     replace the list when there is at least one;
//   - named limit maps: null empties; an object is emptied and filled (a later name replaces an
//     earlier one); an array of {"first": name, "second": limits} is emptied and filled (an earlier
//     name stays; names of booleans and numbers as their text, other kinds empty); every entry
//     starts from the defaults. Any other kind logs "Unexpected node type." and keeps the map.
// A document nested deeper than 64 levels is refused whole (logged) and changes nothing.
//
// The default endpoints lie under the reserved ".invalid" domain and are never reached: a game's
// data or the remote document names the real ones.
//
// Threads: the thread that reads the document (main thread in the client).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Utilities/CoreString.h"

class JSONRead;

namespace RazezAraruz::Analytics
{
inline constexpr const char* kDefaultConfigEndPoint = "https://config.vantorel.invalid";
inline constexpr const char* kDefaultEventsEndPoint = "https://events.vantorel.invalid/v1/events";
inline constexpr const char* kDefaultEventsNewEndPoint = "https://events2.vantorel.invalid/v1/events";
inline constexpr size_t kConfigListEntryLimit = 20;
inline constexpr size_t kConfigNestingLimit = 64;

struct LimitEventConfig
{
    bool enabled = true;
    uint32_t limits = 100;            // longest event name in bytes
    uint32_t maxEventPerHour = 100;   // events of one name per hour window
    uint32_t maxNumOfItems = 10;      // most parameters
    uint32_t maxTotalItemsSize = 500; // largest total parameter size
    bool operator==(const LimitEventConfig&) const = default;
};

// Event name to limits, ordered by the names' bytes.
using NamedLimitEventConfig = std::map<std::string, LimitEventConfig>;

struct GroupingConfig
{
    uint32_t maxNumInQueue = 300;
    uint32_t maxNumInGroup = 30;
    uint32_t minWaitNumInGroup = 1;
    uint32_t maxTimeoutInSec = 300;
    uint32_t archivedSessionExpiryTimeInSec = 2592000;
    uint32_t maxContinuousRequest = 20;
    uint32_t maxContinuousRequestTimeoutInSec = 60;
    bool operator==(const GroupingConfig&) const = default;
};

struct SessionConfig
{
    int32_t resumeTimeoutInSec = 1800;
    std::vector<int32_t> dispatchRetryInSec{1, 2, 30, 60, 120, 300};
    GroupingConfig grouping;
    bool operator==(const SessionConfig&) const = default;
};

struct ConnectEventsConfig
{
    NamedLimitEventConfig limits;
    bool operator==(const ConnectEventsConfig&) const = default;
};

struct ConfigValue
{
    bool enabled = true;
    bool limitUserTracking = false;
    core::string configEndPoint{kDefaultConfigEndPoint};
    core::string eventsEndPoint{kDefaultEventsEndPoint};
    core::string eventsNewEndPoint{kDefaultEventsNewEndPoint};
    int32_t protocolVersion = -1;
    std::vector<int32_t> appRunningTimeoutInSec{60, 120, 120, 300, 600, 900};
    SessionConfig session;
    ConnectEventsConfig events;
    bool operator==(const ConfigValue&) const = default;
};

struct AnalyticsEventsConfig
{
    LimitEventConfig customEvent;
    NamedLimitEventConfig customLimits;
    NamedLimitEventConfig limits;
    bool operator==(const AnalyticsEventsConfig&) const = default;
};

struct AnalyticsConfigValue
{
    bool enabled = true;
    AnalyticsEventsConfig events;
    bool operator==(const AnalyticsConfigValue&) const = default;
};

// The member `key` of the reader's root into the value; false (value unchanged) when the root is
// not an object or the member is missing or not an object.
bool ReadConnectSection(JSONRead& reader, const char* key, ConfigValue& value);
bool ReadAnalyticsSection(JSONRead& reader, const char* key, AnalyticsConfigValue& value);
// The performance reporting's switch: the bool member "enabled" of the object `key`; false (the
// switch unchanged) without such an object, and the switch unchanged without the member.
bool ReadPerformanceSection(JSONRead& reader, const char* key, bool& enabled);

// The deepest nesting of objects and arrays in a JSON text (strings skipped), counting only up to
// limit + 1.
size_t JSONNestingDepth(const char* text, size_t length, size_t limit);
// A whole configuration document: parsed (refused when not an object or nested past the limit),
// then each section given (non-null) is read under its key ("connect", "analytics"). False when the
// document was refused.
bool ReadConfigDocument(const char* text, size_t length, ConfigValue* connect,
                        AnalyticsConfigValue* analytics);
} // namespace RazezAraruz::Analytics
