// Runtime support of the core module: the iOS device and notification helpers
// (UnhandledExceptionHandler: CoreModuleApplication.cpp; the player connection:
// CoreModulePlayerServices.cpp). Each member that
// reaches the engine is a thin caller of its internal call, resolved by its signature text.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
void ios::NotificationHelper::DestroyLocal(scripting::IntPtr block)
{
    RazezAraruz::ios::NotificationHelper::s_DestroyLocal(block);
}
void ios::NotificationHelper::DestroyRemote(scripting::IntPtr block)
{
    RazezAraruz::ios::NotificationHelper::s_DestroyRemote(block);
}
} // namespace RazezAraruz

using namespace RazezAraruz;

using namespace RazezAraruz::ios;

namespace RazezAraruz::ios
{
#define SCRIPTING_MEMBERS_DEFINE Device
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.members.inc"
} // namespace RazezAraruz::ios

SCRIPTING_CLASS(RazezAraruz::ios::Device, "RazezAraruz.iOS", "Device", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.members.inc"
}
namespace RazezAraruz::ios
{
#define SCRIPTING_MEMBERS_DEFINE NotificationHelper
#include "Managed/RazezAraruz.CoreModule/CoreModuleNotificationHelper.members.inc"
} // namespace RazezAraruz::ios

SCRIPTING_CLASS(RazezAraruz::ios::NotificationHelper, "RazezAraruz.iOS", "NotificationHelper",
                RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleNotificationHelper.members.inc"
}
