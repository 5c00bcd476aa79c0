#pragma once
// The analytics service's notices to scripts, "RazezAraruz.DurezAnalyticsModule.dll":
// - Analytics.AnalyticsSessionInfo: the event sessionStateChanged, (AnalyticsSessionState state, long
//   session id, long elapsed milliseconds, bool new session), raised by CallSessionStateChanged,
//   which the service calls at every change of the player session.
// - RemoteSettings: the events Updated (), BeforeFetchFromServer () and Completed (bool was updated
//   from server, bool settings changed, int server response), raised by RemoteSettingsUpdated,
//   RemoteSettingsBeforeFetchFromServer and RemoteSettingsUpdateCompleted, which the service calls for
//   the connect client's "prefs" store.
// Each call invokes the event's handlers when there are any and does nothing otherwise; the events
// are plain static subscriptions (add and remove combine and take out delegates; a null one changes
// nothing, one of another delegate class raises InvalidCastException).
//
// Threads: the main thread (script code and the service's calls).

#include <cstdint>

#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteConfigSettings.h"
#include "ScriptingRuntime/Delegate.h"

namespace RazezAraruz::Analytics
{
enum class AnalyticsSessionState : std::int32_t
{
    Stopped = 0,
    Started = 1,
    Paused = 2,
    Resumed = 3,
};

struct AnalyticsSessionInfo;
struct SessionStateChanged;
} // namespace RazezAraruz::Analytics

namespace RazezAraruz
{
struct RemoteSettings;
struct RemoteSettingsUpdatedHandler;
struct RemoteSettingsCompletedHandler;
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Analytics::AnalyticsSessionState)

#if !defined(SCRIPTING_NAMED_RazezAraruz__Analytics__AnalyticsSessionInfo)
#define SCRIPTING_NAMED_RazezAraruz__Analytics__AnalyticsSessionInfo
SCRIPTING_MANAGED_NAME(RazezAraruz::Analytics::AnalyticsSessionInfo,
                       "RazezAraruz.Analytics.AnalyticsSessionInfo")
SCRIPTING_MANAGED_NAME(RazezAraruz::Analytics::SessionStateChanged,
                       "RazezAraruz.Analytics.AnalyticsSessionInfo/SessionStateChanged")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__RemoteSettings)
#define SCRIPTING_NAMED_RazezAraruz__RemoteSettings
SCRIPTING_MANAGED_NAME(RazezAraruz::RemoteSettings, "RazezAraruz.RemoteSettings")
SCRIPTING_MANAGED_NAME(RazezAraruz::RemoteSettingsUpdatedHandler,
                       "RazezAraruz.RemoteSettings/UpdatedEventHandler")
SCRIPTING_MANAGED_NAME(RazezAraruz::RemoteSettingsCompletedHandler,
                       "RazezAraruz.RemoteSettings/UpdateCompletedHandler")
#endif

namespace RazezAraruz::Analytics
{
struct SessionStateChanged : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(SessionStateChanged, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/SessionStateChanged.members.inc"
};

struct AnalyticsSessionInfoStatics
{
    SessionStateChanged* sessionStateChanged;
};

struct AnalyticsSessionInfo : scripting::Object
{
    SCRIPTING_OBJECT(AnalyticsSessionInfo, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/AnalyticsSessionInfo.members.inc"

    static AnalyticsSessionInfoStatics* Statics();
};
} // namespace RazezAraruz::Analytics

namespace RazezAraruz
{
struct RemoteSettingsUpdatedHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(RemoteSettingsUpdatedHandler, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteSettingsUpdatedHandler.members.inc"
};

struct RemoteSettingsCompletedHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(RemoteSettingsCompletedHandler, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteSettingsCompletedHandler.members.inc"
};

struct RemoteSettingsStatics
{
    RemoteSettingsUpdatedHandler* Updated;
    RemoteSettingsUpdatedHandler* BeforeFetchFromServer;
    RemoteSettingsCompletedHandler* Completed;
};

struct RemoteSettings : scripting::Object
{
    SCRIPTING_OBJECT(RemoteSettings, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteSettings.members.inc"

    static RemoteSettingsStatics* Statics();
};
} // namespace RazezAraruz
