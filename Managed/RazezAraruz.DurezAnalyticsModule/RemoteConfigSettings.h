#pragma once
// The managed analytics module, "RazezAraruz.DurezAnalyticsModule.dll": RemoteConfigSettings, a script's
// handle on one native remote-settings block. The block is released once, by Dispose or by the
// finaliser, through "RazezAraruz.RemoteConfigSettings::Internal_Destroy(System.IntPtr)"; the service
// reports a refresh by name through RemoteConfigSettingsUpdated, which calls the object's Updated
// handler when one is set. The constructor makes the object's own store for a key of the remote
// configuration, listening to the connect client's configuration when the client exists.
//
// Linking: an OBJECT library whose classes register from static initialisers (link the area's
// closure, `ManagedDurezAnalyticsModule`).
//
// Threads: the main thread (script code), and the finaliser thread for Finalize.

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/ManagedTypeName.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kDurezAnalyticsModuleFileName = "RazezAraruz.DurezAnalyticsModule.dll";

struct RemoteConfigSettings;
} // namespace RazezAraruz

#if !defined(SCRIPTING_NAMED_RazezAraruz__RemoteConfigSettings)
#define SCRIPTING_NAMED_RazezAraruz__RemoteConfigSettings
SCRIPTING_MANAGED_NAME(RazezAraruz::RemoteConfigSettings, "RazezAraruz.RemoteConfigSettings")
#endif

namespace RazezAraruz
{

struct RemoteConfigSettings : scripting::Object
{
    SCRIPTING_OBJECT(RemoteConfigSettings, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteConfigSettings.members.inc"

private:
    void Release();
};
} // namespace RazezAraruz
