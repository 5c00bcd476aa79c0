// Internal calls of RazezAraruz.SystemInfo answered by the device this player presents itself as
// (PlatformDependent/iPhonePlayer/DeviceProfile.h). Any thread.

#include "Runtime/Definitions/SystemInfoCalls.h"

#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
ScriptingStringPtr SystemInfo_GetDeviceModel()
{
    return NewManagedString(GetDeviceModel());
}
// Whether the device offers `usage` for a graphics format: the usage bit of the capabilities; the
// render-target usages (3, 4, 7 to 12) also need a render-texture format for it, and sampling
// (0, 1) a texture format. Format 0 (none) is never supported.
bool SystemInfo_IsFormatSupported(int32_t format, int32_t usage)
{
    if (format == 0 || !GraphicsCapsIsFormatSupported(GetGraphicsCaps(), format, usage, 0))
        return false;
    const bool renderTarget = usage == 3 || usage == 4 || (usage >= 7 && usage <= 12);
    if (renderTarget)
        return GraphicsFormatGetRenderTextureFormat(format) != kRenderTextureFormatNone;
    if (usage == 0 || usage == 1)
        return GraphicsFormatGetTextureFormat(format) != 0;
    return true;
}
} // namespace

ICALL_LIST(SystemInfoIcalls, ICALL_ENTRY_FOR(icall::SystemInfo::GetDeviceModel, SystemInfo_GetDeviceModel),
           ICALL_ENTRY_FOR(icall::SystemInfo::IsFormatSupported, SystemInfo_IsFormatSupported));
