// RazezAraruz.RenderSettings over its internal calls (see CoreModuleRenderSettings.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderSettings.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Definitions/RenderSettingsCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_GetFog, icall::RenderSettings::get_fog, bool());
SCRIPTING_INTERNAL_CALL(g_GetFogStartDistance, icall::RenderSettings::get_fogStartDistance, float());
SCRIPTING_INTERNAL_CALL(g_GetFogEndDistance, icall::RenderSettings::get_fogEndDistance, float());
SCRIPTING_INTERNAL_CALL(g_GetFogDensity, icall::RenderSettings::get_fogDensity, float());
SCRIPTING_INTERNAL_CALL(g_GetFogColor, icall::RenderSettings::get_fogColor_Injected, void(Color*));
} // namespace

bool RenderSettings::get_fog()
{
    return g_GetFog();
}
float RenderSettings::get_fogStartDistance()
{
    return g_GetFogStartDistance();
}
float RenderSettings::get_fogEndDistance()
{
    return g_GetFogEndDistance();
}
float RenderSettings::get_fogDensity()
{
    return g_GetFogDensity();
}
Color RenderSettings::get_fogColor()
{
    Color value{};
    g_GetFogColor(&value);
    return value;
}
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::RenderSettings, "RazezAraruz", "RenderSettings",
                RazezAraruz::kCoreModuleFileName)
{
    SCRIPTING_METHOD(get_fog);
    SCRIPTING_METHOD(get_fogStartDistance);
    SCRIPTING_METHOD(get_fogEndDistance);
    SCRIPTING_METHOD(get_fogDensity);
    SCRIPTING_METHOD(get_fogColor);
}
