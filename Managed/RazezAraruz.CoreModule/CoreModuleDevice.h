#pragma once
// Device and graphics capability façades (CoreModuleDevice.cpp): SystemInfo and
// QualitySettings.activeColorSpace over their internal calls, the TextureFormat and
// RenderTextureFormat enumerations the format queries check against, and WallClock.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct RenderPipelineAsset;
enum class TextureFormat : std::int32_t;
enum class RenderTextureFormat : std::int32_t;

struct SystemInfo : scripting::Object
{
    SCRIPTING_OBJECT(SystemInfo, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSystemInfo.members.inc"
};

struct QualitySettings : scripting::Object
{
    SCRIPTING_OBJECT(QualitySettings, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleQualitySettings.members.inc"
};

namespace Rendering
{
// The project's graphics settings: the render pipeline asset (null when none) and the mode of each
// built-in shader kind (BuiltinShaderMode: 0 disabled, 1 the engine's own, 2 a custom shader).
struct GraphicsSettings : scripting::Object
{
    SCRIPTING_OBJECT(GraphicsSettings, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphicsSettings.members.inc"
};
} // namespace Rendering

struct WallClock : scripting::Object
{
    SCRIPTING_OBJECT(WallClock, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleWallClock.members.inc"
};

// RazezAraruz.iOS.LocalNotification and RemoteNotification: the handle of the native notification
// wrapper, released by the finaliser.
struct LocalNotification : scripting::Object
{
    SCRIPTING_OBJECT(LocalNotification, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleLocalNotification.members.inc"
    // Ticks (100 ns since 0001-01-01) of 2001-01-01 00:00:00 UTC, the platform's reference date.
    static std::int64_t GetReferenceTicks();
};
struct RemoteNotification : scripting::Object
{
    SCRIPTING_OBJECT(RemoteNotification, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRemoteNotification.members.inc"
};

namespace ios
{
// RazezAraruz.iOS.Device (CoreModuleRuntimeSupport.cpp): the device generation, an enumeration value
// whose member name names the model.
struct Device : scripting::Object
{
    SCRIPTING_OBJECT(Device, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.members.inc"
};

// RazezAraruz.iOS.NotificationHelper (CoreModuleRuntimeSupport.cpp): the release of a native
// notification wrapper, which the two finalisers call.
struct NotificationHelper : scripting::Object
{
    SCRIPTING_OBJECT(NotificationHelper, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleNotificationHelper.members.inc"
};
} // namespace ios

// True when the value is one of the enumeration's named constants.
bool EnumValueIsDefined(scripting::ClassRecord* enumClass, std::int64_t value);
} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::TextureFormat>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::RenderTextureFormat>
{
    static ::scripting::ClassRecord* Get();
};
