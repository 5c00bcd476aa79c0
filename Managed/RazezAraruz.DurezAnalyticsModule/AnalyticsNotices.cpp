// AnalyticsSessionInfo, RemoteSettings and their handler types (see AnalyticsNotices.h).

#include "Managed/RazezAraruz.DurezAnalyticsModule/AnalyticsNotices.h"

#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace
{
// Reads and writes the slot plainly, without the compare-exchange loop the director's events use.
// That holds only while subscribing stays on the main thread.
template <class Handler>
void Combine(Handler*& slot, Handler* value)
{
    if (value != nullptr)
        slot = static_cast<Handler*>(scripting::DelegateCombine(slot, value, nullptr));
}

// Takes the slot by reference so that the new delegate replaces the static field itself. The
// raising methods below test the slot for null, so a null slot is what stands for an event without
// handlers.
template <class Handler>
void Remove(Handler*& slot, Handler* value)
{
    if (value != nullptr)
        slot = static_cast<Handler*>(scripting::DelegateRemove(slot, value));
}

// A part that raises is reported by the runtime; the service's call goes on.
void InvokeParts(scripting::Delegate* handler, void* const* arguments, std::size_t count)
{
    // The exception lands in this local and is dropped on return, so callers get no sign that a
    // handler raised.
    scripting::Exception* failure = nullptr;
    scripting::DelegateInvoke(handler, arguments, count, &failure);
}
} // namespace

namespace RazezAraruz::Analytics
{
void SessionStateChanged::Invoke(AnalyticsSessionState state, std::int64_t sessionId, std::int64_t elapsedMs,
                                 bool newSession)
{
    // The runtime takes the address of each argument, not its value. The addresses point at this
    // call's own parameters, which live until InvokeParts returns. The order must follow the
    // delegate's signature, and the count passed below must match the array, since neither is
    // checked here.
    void* arguments[] = {&state, &sessionId, &elapsedMs, &newSession};
    InvokeParts(this, arguments, 4);
}

// The add, remove and raise methods all reach the event through this one static record, so a
// handler added from a script is seen by the next service call.
AnalyticsSessionInfoStatics* AnalyticsSessionInfo::Statics()
{
    return scripting::StaticsOf<AnalyticsSessionInfo, AnalyticsSessionInfoStatics>();
}

void AnalyticsSessionInfo::AddSessionStateChanged(SessionStateChanged* value)
{
    Combine(Statics()->sessionStateChanged, value);
}

void AnalyticsSessionInfo::RemoveSessionStateChanged(SessionStateChanged* value)
{
    Remove(Statics()->sessionStateChanged, value);
}

// The handler is read into a local before it is invoked. A handler that unsubscribes while running
// replaces the static field but not the delegate already being called.
void AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState state, std::int64_t sessionId,
                                                   std::int64_t elapsedMs, bool newSession)
{
    if (SessionStateChanged* handler = Statics()->sessionStateChanged)
        handler->Invoke(state, sessionId, elapsedMs, newSession);
}

// The member tables are expanded here to define the members; AnalyticsNotices.h expands the same
// tables to declare them, and the class blocks at the end of the file to register them.
#define SCRIPTING_MEMBERS_DEFINE SessionStateChanged
#include "Managed/RazezAraruz.DurezAnalyticsModule/SessionStateChanged.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AnalyticsSessionInfo
#include "Managed/RazezAraruz.DurezAnalyticsModule/AnalyticsSessionInfo.members.inc"
} // namespace RazezAraruz::Analytics

namespace RazezAraruz
{
// The event has no arguments, so a null array goes with a count of zero.
void RemoteSettingsUpdatedHandler::Invoke()
{
    InvokeParts(this, nullptr, 0);
}

void RemoteSettingsCompletedHandler::Invoke(bool wasUpdatedFromServer, bool settingsChanged,
                                            std::int32_t serverResponse)
{
    // Same order as the signature: updated from server, settings changed, server response. The
    // first two are both bool, so swapping them would compile and silently give handlers the wrong
    // flags.
    void* arguments[] = {&wasUpdatedFromServer, &settingsChanged, &serverResponse};
    InvokeParts(this, arguments, 3);
}

// Holds the slots of all three events. Updated and BeforeFetchFromServer have the same handler
// type, so using one in place of the other is not caught by the compiler.
RemoteSettingsStatics* RemoteSettings::Statics()
{
    return scripting::StaticsOf<RemoteSettings, RemoteSettingsStatics>();
}

void RemoteSettings::AddUpdated(RemoteSettingsUpdatedHandler* value)
{
    Combine(Statics()->Updated, value);
}
void RemoteSettings::RemoveUpdated(RemoteSettingsUpdatedHandler* value)
{
    Remove(Statics()->Updated, value);
}
void RemoteSettings::AddBeforeFetchFromServer(RemoteSettingsUpdatedHandler* value)
{
    Combine(Statics()->BeforeFetchFromServer, value);
}
void RemoteSettings::RemoveBeforeFetchFromServer(RemoteSettingsUpdatedHandler* value)
{
    Remove(Statics()->BeforeFetchFromServer, value);
}
// Completed has its own handler type, which keeps its delegates apart from those of the other two
// events at compile time.
void RemoteSettings::AddCompleted(RemoteSettingsCompletedHandler* value)
{
    Combine(Statics()->Completed, value);
}
void RemoteSettings::RemoveCompleted(RemoteSettingsCompletedHandler* value)
{
    Remove(Statics()->Completed, value);
}

// Handlers run whether the flag is true or false, and they cannot learn which it was.
void RemoteSettings::RemoteSettingsUpdated(bool)
{
    // The handler takes no arguments; the flag is the service's.
    if (RemoteSettingsUpdatedHandler* handler = Statics()->Updated)
        handler->Invoke();
}

void RemoteSettings::RemoteSettingsBeforeFetchFromServer()
{
    if (RemoteSettingsUpdatedHandler* handler = Statics()->BeforeFetchFromServer)
        handler->Invoke();
}

// Passes the service's three values on unchanged; an unsuccessful response is reported through the
// same event, with no filtering here.
void RemoteSettings::RemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged,
                                                   std::int32_t serverResponse)
{
    if (RemoteSettingsCompletedHandler* handler = Statics()->Completed)
        handler->Invoke(wasUpdatedFromServer, settingsChanged, serverResponse);
}

#define SCRIPTING_MEMBERS_DEFINE RemoteSettingsUpdatedHandler
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteSettingsUpdatedHandler.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RemoteSettingsCompletedHandler
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteSettingsCompletedHandler.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RemoteSettings
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteSettings.members.inc"
} // namespace RazezAraruz

using RazezAraruz::Analytics::AnalyticsSessionState;

SCRIPTING_VALUE_TYPE(AnalyticsSessionState, "RazezAraruz.Analytics", "AnalyticsSessionState",
                     RazezAraruz::kDurezAnalyticsModuleFileName)
{
    // The numbers are taken from the C++ enum, so a renumbering there carries over. The name
    // strings are typed by hand and have to be kept in step.
    builder.Value("Stopped", static_cast<std::int64_t>(AnalyticsSessionState::Stopped));
    builder.Value("Started", static_cast<std::int64_t>(AnalyticsSessionState::Started));
    builder.Value("Paused", static_cast<std::int64_t>(AnalyticsSessionState::Paused));
    builder.Value("Resumed", static_cast<std::int64_t>(AnalyticsSessionState::Resumed));
}

SCRIPTING_CLASS(RazezAraruz::Analytics::AnalyticsSessionInfo, "RazezAraruz.Analytics", "AnalyticsSessionInfo",
                RazezAraruz::kDurezAnalyticsModuleFileName)
{
    using namespace RazezAraruz::Analytics;
    // Sealed together with abstract is how .NET metadata marks a static class: scripts can neither
    // create an instance nor derive from it.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/AnalyticsSessionInfo.members.inc"
}

// Registered inside AnalyticsSessionInfo, which is why its managed name in AnalyticsNotices.h is
// written with a slash after the outer class. The two spellings must agree.
SCRIPTING_NESTED_CLASS(RazezAraruz::Analytics::SessionStateChanged,
                       RazezAraruz::Analytics::AnalyticsSessionInfo, "SessionStateChanged")
{
    using namespace RazezAraruz::Analytics;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/SessionStateChanged.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::RemoteSettings, "RazezAraruz", "RemoteSettings",
                RazezAraruz::kDurezAnalyticsModuleFileName)
{
    using namespace RazezAraruz;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteSettings.members.inc"
}

// Scripts see this type as RemoteSettings.UpdatedEventHandler; the longer C++ name is used only on
// the native side. A rename has to be made here and in the managed name in the header.
SCRIPTING_NESTED_CLASS(RazezAraruz::RemoteSettingsUpdatedHandler, RazezAraruz::RemoteSettings,
                       "UpdatedEventHandler")
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteSettingsUpdatedHandler.members.inc"
}

// As above, the script name UpdateCompletedHandler differs from the C++ name.
SCRIPTING_NESTED_CLASS(RazezAraruz::RemoteSettingsCompletedHandler, RazezAraruz::RemoteSettings,
                       "UpdateCompletedHandler")
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteSettingsCompletedHandler.members.inc"
}
