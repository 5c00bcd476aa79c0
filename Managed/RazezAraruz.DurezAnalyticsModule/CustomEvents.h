#pragma once
// The managed analytics module's custom events, "RazezAraruz.DurezAnalyticsModule.dll":
// - Analytics.CustomEventData: a script's custom event under construction. It owns one native event
//   (m_Ptr, made by the constructor, freed once by Dispose or the finaliser) and adds named, typed
//   parameters to it; an add answers false and changes nothing when the name is already there (or
//   null). Adding to a disposed event raises ArgumentNullException for "_durez_self".
// - Analytics.DurezAnalyticsHandler: a handle on the analytics service (m_Ptr holds one reference on
//   it, or is zero when the service is not running), released once by Dispose or the finaliser. Its
//   two sends answer the service's custom-event status.
// - Analytics.Analytics: the scripts' entry, CustomEvent by name or with an event's data. A call
//   takes a handler for its own duration; without a running service it answers 1 (not
//   initialised), otherwise the status of the send (0 sent, 1 to 5 refused, 6 no event).
// - Analytics.AnalyticsGateway: the packages' entry, Send by name or with a dictionary of
//   parameters, through one shared handler made on first use (a handler made while no service ran
//   stays and answers 1 for the rest of the run). A null or empty name raises ArgumentException
//   "The event name must not be null or empty."; a null dictionary sends the name alone.
// - CustomEventData.AddDictionary adds a dictionary's entries in its order by the exact class of
//   each value: null as the text "null", strings and characters as text, the 8-, 16- and 32-bit
//   integers as Int32 (unsigned 16- and 32-bit as UInt32), 64-bit integers as Int64 and UInt64,
//   booleans, doubles, floats through their 7-digit decimal value (0.1f as 0.1), decimals as their
//   nearest double, other value types (enumerations by name) as their text; any other reference
//   raises ArgumentException "Unsupported parameter type: {0}" (the value's class), the entries
//   before it staying added.
// The natives are in Runtime/Export/DurezAnalytics/DurezAnalyticsIcalls.cpp.
//
// Threads: the main thread (script code), and the finaliser thread for Finalize.

#include <cstdint>

#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteConfigSettings.h"
#include "ScriptingRuntime/CollectionTypes.h"

namespace RazezAraruz::Analytics
{
struct CustomEventData;
struct DurezAnalyticsHandler;
struct Analytics;
struct AnalyticsGateway;

// A custom event's parameters as packages hand them over.
using CustomEventParameters = scripting::Dictionary<scripting::String*, scripting::Object*>;

inline constexpr const char* kEventNameRequiredMessage = "The event name must not be null or empty.";
inline constexpr const char* kMissingValueText = "null";
inline constexpr const char* kUnsupportedParameterFormat = "Unsupported parameter type: {0}";

// The double a float takes through its decimal value (7 significant digits, at most 28 decimal
// places); false for values no decimal holds (NaN, infinities, magnitudes from 2^96 up).
bool SingleThroughDecimal(float value, double& out);

// The status an Analytics call answers when there is no running service.
inline constexpr std::int32_t kAnalyticsNotInitialized = 1;
} // namespace RazezAraruz::Analytics

#if !defined(SCRIPTING_NAMED_RazezAraruz__Analytics__CustomEventData)
#define SCRIPTING_NAMED_RazezAraruz__Analytics__CustomEventData
SCRIPTING_MANAGED_NAME(RazezAraruz::Analytics::CustomEventData, "RazezAraruz.Analytics.CustomEventData")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Analytics__DurezAnalyticsHandler)
#define SCRIPTING_NAMED_RazezAraruz__Analytics__DurezAnalyticsHandler
SCRIPTING_MANAGED_NAME(RazezAraruz::Analytics::DurezAnalyticsHandler,
                       "RazezAraruz.Analytics.DurezAnalyticsHandler")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Analytics__AnalyticsGateway)
#define SCRIPTING_NAMED_RazezAraruz__Analytics__AnalyticsGateway
SCRIPTING_MANAGED_NAME(RazezAraruz::Analytics::AnalyticsGateway, "RazezAraruz.Analytics.AnalyticsGateway")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Analytics__Analytics)
#define SCRIPTING_NAMED_RazezAraruz__Analytics__Analytics
SCRIPTING_MANAGED_NAME(RazezAraruz::Analytics::Analytics, "RazezAraruz.Analytics.Analytics")
#endif

namespace RazezAraruz::Analytics
{
struct CustomEventData : scripting::Object
{
    SCRIPTING_OBJECT(CustomEventData, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEventData.members.inc"

private:
    void Release();
};

struct DurezAnalyticsHandler : scripting::Object
{
    SCRIPTING_OBJECT(DurezAnalyticsHandler, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/DurezAnalyticsHandler.members.inc"

private:
    void Release();
};

struct Analytics : scripting::Object
{
    SCRIPTING_OBJECT(Analytics, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/Analytics.members.inc"
};

struct AnalyticsGatewayStatics
{
    DurezAnalyticsHandler* sharedHandler;
};

struct AnalyticsGateway : scripting::Object
{
    SCRIPTING_OBJECT(AnalyticsGateway, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/AnalyticsGateway.members.inc"

    static AnalyticsGatewayStatics* Statics();
};
} // namespace RazezAraruz::Analytics
