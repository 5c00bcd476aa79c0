// Internal calls of RazezAraruz.Analytics.CustomEventData, RazezAraruz.Analytics.DurezAnalyticsHandler
// and RazezAraruz.RemoteConfigSettings. The first two are owner classes: the managed object keeps its native
// block in its first field (a custom event, or one reference on the analytics service); an instance member of
// an object without one raises ArgumentNullException for "_durez_self" before it converts anything.
//
// The adds answer true when the parameter was added; false, changing nothing, for a name already
// there or a null name (the key passes no text for null). A null string value is the empty text.
//
// A RemoteConfigSettings object's store (RemoteSettings, counted) is made for the object's key and
// reports updates only; it listens to the connect client's configuration when the client exists, and
// each refresh reaches the object's RemoteConfigSettingsUpdated through a weak handle (an object
// already collected hears nothing). Internal_Destroy destroys the store: a refresh already posted
// to the main thread for it then does nothing, and the memory lasts until that call has run.
//
// The service's notices reach the managed AnalyticsSessionInfo and RemoteSettings classes once the
// managed side is up (before that there is nobody to tell).
//
// Threads: the main thread (script code); the destroy calls also from the finaliser thread.

#include <cstdint>
#include <memory>
#include <string>

#include "Managed/RazezAraruz.DurezAnalyticsModule/AnalyticsNotices.h"
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"
#include "Modules/DurezAnalytics/RemoteSettings/RemoteSettings.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
using RazezAraruz::Analytics::DurezAnalytics;
using RazezAraruz::Analytics::RemoteSettings;
using RazezAraruz::Analytics::UserCustomEvent;

UserCustomEvent& EventSelf(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<UserCustomEvent>(self);
}

DurezAnalytics& HandlerSelf(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<DurezAnalytics>(self);
}

template <class Add>
bool AddWithKey(ScriptingObjectPtr self, ScriptingStringPtr key, Add add)
{
    UserCustomEvent& event = EventSelf(self);
    MarshalledString keyText(key);
    return add(event, keyText.CStrOrNull());
}

// ---- CustomEventData ----

void* CustomEventData_Internal_Create(ScriptingObjectPtr, ScriptingStringPtr name)
{
    MarshalledString nameText(name);
    return RazezAraruz::Analytics::CreateCustomEvent(nameText.CStr());
}

void CustomEventData_Internal_Destroy(void* event)
{
    RazezAraruz::Analytics::DestroyCustomEvent(static_cast<UserCustomEvent*>(event));
}

bool CustomEventData_AddString(ScriptingObjectPtr self, ScriptingStringPtr key, ScriptingStringPtr value)
{
    UserCustomEvent& event = EventSelf(self);
    MarshalledString keyText(key);
    MarshalledString valueText(value);
    return event.AddString(keyText.CStrOrNull(), valueText.CStr());
}

bool CustomEventData_AddInt32(ScriptingObjectPtr self, ScriptingStringPtr key, int32_t value)
{
    return AddWithKey(
        self, key, [value](UserCustomEvent& event, const char* name) { return event.AddInt32(name, value); });
}

bool CustomEventData_AddUInt32(ScriptingObjectPtr self, ScriptingStringPtr key, uint32_t value)
{
    return AddWithKey(self, key,
                      [value](UserCustomEvent& event, const char* name)
                      { return event.AddUInt32(name, value); });
}

bool CustomEventData_AddInt64(ScriptingObjectPtr self, ScriptingStringPtr key, int64_t value)
{
    return AddWithKey(
        self, key, [value](UserCustomEvent& event, const char* name) { return event.AddInt64(name, value); });
}

bool CustomEventData_AddUInt64(ScriptingObjectPtr self, ScriptingStringPtr key, uint64_t value)
{
    return AddWithKey(self, key,
                      [value](UserCustomEvent& event, const char* name)
                      { return event.AddUInt64(name, value); });
}

bool CustomEventData_AddBool(ScriptingObjectPtr self, ScriptingStringPtr key, bool value)
{
    return AddWithKey(
        self, key, [value](UserCustomEvent& event, const char* name) { return event.AddBool(name, value); });
}

bool CustomEventData_AddDouble(ScriptingObjectPtr self, ScriptingStringPtr key, double value)
{
    return AddWithKey(self, key,
                      [value](UserCustomEvent& event, const char* name)
                      { return event.AddDouble(name, value); });
}

// ---- DurezAnalyticsHandler ----

// The service with one more reference, or null when it is not running.
void* DurezAnalyticsHandler_Internal_Create(ScriptingObjectPtr)
{
    return RazezAraruz::Analytics::AcquireConnectClient();
}

void DurezAnalyticsHandler_Internal_Destroy(void* service)
{
    RazezAraruz::Analytics::ReleaseConnectClient(static_cast<DurezAnalytics*>(service));
}

// The service's state when it is not 0; else a custom event of that name is built and queued.
int32_t AnalyticsSendCustomEvent(DurezAnalytics& service, const std::string& name)
{
    return service.SendCustomEventName(name);
}
int32_t DurezAnalyticsHandler_SendCustomEventName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    DurezAnalytics& service = HandlerSelf(self);
    MarshalledString nameText(name);
    return AnalyticsSendCustomEvent(service, std::string(nameText.CStr(), nameText.Size()));
}

// The data's event (null for a null object; an object already disposed gives null too): null is
// answered 6 by the service.
int32_t DurezAnalyticsHandler_SendCustomEvent(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    DurezAnalytics& service = HandlerSelf(self);
    return service.SendCustomEvent(static_cast<UserCustomEvent*>(OwnedPtrOfManagedObject(data)));
}
// ---- RemoteConfigSettings ----

// The weak handle on a settings object, freed with the store's updated callback.
struct ManagedSettingsLink
{
    ScriptingGCHandle handle;
    ManagedSettingsLink() = default;
    ManagedSettingsLink(const ManagedSettingsLink&) = delete;
    ManagedSettingsLink& operator=(const ManagedSettingsLink&) = delete;
    ~ManagedSettingsLink() { FreeGCHandle(handle); }
};

void* RemoteConfigSettings_Internal_Create(ScriptingObjectPtr self, ScriptingStringPtr configKey)
{
    MarshalledString keyText(configKey);
    auto link = std::make_shared<ManagedSettingsLink>();
    AcquireWeakGCHandle(link->handle, self);
    RemoteSettings* store = RemoteSettings::Create(
        std::string(keyText.CStr(), keyText.Size()),
        [link](RemoteSettings& updated)
        {
            auto* settings = static_cast<RazezAraruz::RemoteConfigSettings*>(GetGCHandleTarget(link->handle));
            if (settings != nullptr)
                RazezAraruz::RemoteConfigSettings::RemoteConfigSettingsUpdated(
                    settings, updated.WasLastUpdatedFromServer());
        },
        1);
    if (DurezAnalytics* client = RazezAraruz::Analytics::GetConnectClient())
        store->Subscribe(client->GetHub());
    return store;
}

void RemoteConfigSettingsDestroy(RemoteSettings* store)
{
    RemoteSettings::Destroy(store);
}
void RemoteConfigSettings_Internal_Destroy(void* store)
{
    RemoteConfigSettingsDestroy(static_cast<RemoteSettings*>(store));
}
// ---- the service's notices ----

bool ManagedSideUp()
{
    return GetScriptingClassTableIfBuilt(GetCoreScriptingClassesModule()) != nullptr;
}

void NoticeSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsedMs, bool newSession)
{
    if (ManagedSideUp())
        RazezAraruz::Analytics::AnalyticsSessionInfo::CallSessionStateChanged(
            static_cast<RazezAraruz::Analytics::AnalyticsSessionState>(state),
            static_cast<int64_t>(sessionId), static_cast<int64_t>(elapsedMs), newSession);
}

void NoticeRemoteSettingsUpdated(bool wasLastUpdatedFromServer)
{
    if (ManagedSideUp())
        RazezAraruz::RemoteSettings::RemoteSettingsUpdated(wasLastUpdatedFromServer);
}

void NoticeBeforeFetchFromServer()
{
    if (ManagedSideUp())
        RazezAraruz::RemoteSettings::RemoteSettingsBeforeFetchFromServer();
}

void NoticeUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse)
{
    if (ManagedSideUp())
        RazezAraruz::RemoteSettings::RemoteSettingsUpdateCompleted(wasUpdatedFromServer, settingsChanged,
                                                                   serverResponse);
}

// The gateway's shared handler holds a reference on the connect client for the whole run. The
// run ends at the player's clean-up, before the client goes: the handler gives its reference back
// there, so the client is freed with everything it holds.
void ReleaseGatewayHandler()
{
    if (!ManagedSideUp())
        return;
    RazezAraruz::Analytics::AnalyticsGatewayStatics* statics =
        RazezAraruz::Analytics::AnalyticsGateway::Statics();
    if (statics == nullptr || statics->sharedHandler == nullptr)
        return;
    RazezAraruz::Analytics::DurezAnalyticsHandler* handler = statics->sharedHandler;
    statics->sharedHandler = nullptr;
    handler->Dispose();
}

[[maybe_unused]] const bool g_GatewayCleanupSet =
    GlobalCallbacksGet()[kGlobalCallbackPlayerCleanup].RegisterWith(&ReleaseGatewayHandler);

[[maybe_unused]] const bool g_NoticesSet = []
{
    RazezAraruz::Analytics::ConnectManagedNotices notices;
    notices.sessionStateChanged = &NoticeSessionStateChanged;
    notices.remoteSettingsUpdated = &NoticeRemoteSettingsUpdated;
    notices.beforeFetchFromServer = &NoticeBeforeFetchFromServer;
    notices.updateCompleted = &NoticeUpdateCompleted;
    RazezAraruz::Analytics::SetConnectManagedNotices(notices);
    return true;
}();
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES RemoteConfigSettings
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteConfigSettings.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CustomEventData
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEventData.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES DurezAnalyticsHandler
#include "Managed/RazezAraruz.DurezAnalyticsModule/DurezAnalyticsHandler.members.inc"
