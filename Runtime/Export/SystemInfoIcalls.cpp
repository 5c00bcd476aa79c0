// Internal calls of RazezAraruz.SystemInfo answered by the device this player presents itself as
// (PlatformDependent/iPhonePlayer/DeviceProfile.h). Any thread.

#include "Runtime/Definitions/SystemInfoCalls.h"

#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
ScriptingStringPtr SystemInfo_GetDeviceModel()
{
    return NewManagedString(GetDeviceModel());
}
} // namespace

ICALL_LIST(SystemInfoIcalls, ICALL_ENTRY_FOR(icall::SystemInfo::GetDeviceModel, SystemInfo_GetDeviceModel));
