// Internal calls of RazezAraruz.SystemInfo: the device name (the application layer's answer,
// PlatformInformation.h) and model of the phone this player presents itself as
// (PlatformDependent/iPhonePlayer/DeviceProfile.h) and the graphics queries,
// answered from the capabilities record the graphics device filled (ScriptingGraphicsCaps). Any
// thread, but for the motion-vector query, which reads the graphics settings (main thread).

#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Shaders/GraphicsCapsScriptBindings.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <string>

namespace
{
ScriptingStringPtr SystemInfo_GetDeviceName()
{
    std::string name;
    return GetPlatformDeviceName(name) ? NewManagedString(name.c_str()) : ScriptingStringPtr();
}
ScriptingStringPtr SystemInfo_GetDeviceModel()
{
    return NewManagedString(GetDeviceModel());
}
// The graphics settings' motion-vector shader is on, exists and is supported, and the format
// motion vectors are drawn into can be rendered to.
bool SystemInfo_SupportsMotionVectors()
{
    return SupportsMotionVectors();
}
// The "other" family: the phone's system is none of the desktop families.
int32_t SystemInfo_GetOperatingSystemFamily()
{
    return 0;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES SystemInfo
#include "Managed/RazezAraruz.CoreModule/CoreModuleSystemInfo.members.inc"
