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
// The natives are in Runtime/Export/DurezAnalytics/DurezAnalyticsIcalls.cpp.
//
// Threads: the main thread (script code), and the finaliser thread for Finalize.

#include <cstdint>

#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteConfigSettings.h"

namespace RazezAraruz::Analytics
{
struct CustomEventData;
struct DurezAnalyticsHandler;
struct Analytics;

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
} // namespace RazezAraruz::Analytics
