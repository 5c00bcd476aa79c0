// Internal calls of RazezAraruz.RenderSettings: the fog of the render settings in game-manager slot 24
// (the active scene's). All static and read only. Without render settings (no scene loaded yet) they
// answer the values a fresh manager holds: no fog, linear fog from 0 to 300, density 0.01, grey.

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Color.h"

namespace
{
bool RenderSettings_get_fog()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr && settings->GetFog();
}

float RenderSettings_get_fogStartDistance()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetFogStartDistance() : 0.0f;
}

float RenderSettings_get_fogEndDistance()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetFogEndDistance() : 300.0f;
}

float RenderSettings_get_fogDensity()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetFogDensity() : 0.01f;
}

void RenderSettings_get_fogColor_Injected(ColorRGBAf* out)
{
    if (out == nullptr)
        return;
    const RenderSettings* settings = GetRenderSettingsPtr();
    *out = settings != nullptr ? settings->GetFogColor() : ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES RenderSettings
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderSettings.members.inc"
