#pragma once
// RazezAraruz.Time: a static class whose members call their internal calls (CoreModuleTimeInput.cpp).
//
// Threads: the main thread, where the engine updates time once per frame.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Time : scripting::Object
{
    SCRIPTING_OBJECT(Time, scripting::Object)
    static float get_time();
    static float get_timeSinceLevelLoad();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_fixedDeltaTime();
    static float get_maximumDeltaTime();
    static float get_smoothDeltaTime();
    static float get_maximumParticleDeltaTime();
    static float get_timeScale();
    static std::int32_t get_frameCount();
    static std::int32_t get_renderedFrameCount();
    static float get_realtimeSinceStartup();
};
} // namespace RazezAraruz
