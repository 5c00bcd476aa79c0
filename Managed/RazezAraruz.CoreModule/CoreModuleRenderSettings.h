#pragma once
// RazezAraruz.RenderSettings: the active scene's fog, read through internal calls. Read only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "ScriptingRuntime/Classes.h"

namespace RazezAraruz
{
struct RenderSettings : scripting::Object
{
    SCRIPTING_OBJECT(RenderSettings, scripting::Object)
    static bool get_fog();
    static float get_fogStartDistance();
    static float get_fogEndDistance();
    static float get_fogDensity();
    static Color get_fogColor();
};
} // namespace RazezAraruz
