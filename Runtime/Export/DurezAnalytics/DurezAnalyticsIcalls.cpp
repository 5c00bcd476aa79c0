// Internal calls of RazezAraruz.Analytics.CustomEventData and RazezAraruz.Analytics.DurezAnalyticsHandler,
// two owner classes: the managed object keeps its native block in its first field (a custom event,
// or one reference on the analytics service); an instance member of an object without one raises
// ArgumentNullException for "_durez_self" before it converts anything.
//
// The adds answer true when the parameter was added; false, changing nothing, for a name already
// there or a null name (the key passes no text for null). A null string value is the empty text.
//
// Threads: the main thread (script code); the destroy calls also from the finaliser thread.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"

namespace
{
using RazezAraruz::Analytics::DurezAnalytics;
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

int32_t DurezAnalyticsHandler_SendCustomEventName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    DurezAnalytics& service = HandlerSelf(self);
    MarshalledString nameText(name);
    return service.SendCustomEventName(std::string(nameText.CStr(), nameText.Size()));
}

// The data's event (null for a null object; an object already disposed gives null too): null is
// answered 6 by the service.
int32_t DurezAnalyticsHandler_SendCustomEvent(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    DurezAnalytics& service = HandlerSelf(self);
    return service.SendCustomEvent(static_cast<UserCustomEvent*>(OwnedPtrOfManagedObject(data)));
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CustomEventData
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEventData.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES DurezAnalyticsHandler
#include "Managed/RazezAraruz.DurezAnalyticsModule/DurezAnalyticsHandler.members.inc"
