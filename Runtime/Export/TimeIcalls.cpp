// Internal calls of RazezAraruz.Time: static getters over the time manager. The manager keeps its
// clocks as doubles; they reach managed code as the nearest float. Without a time manager (a program
// that never loaded its settings) every getter answers 0; none raises.

#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Input/TimeManager.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
template <class Result, class Read>
Result ReadTime(Read read)
{
    const TimeManager* manager = GetTimeManagerPtr();
    return manager != nullptr ? static_cast<Result>(read(*manager)) : Result(0);
}

float Time_get_time()
{
    return ReadTime<float>([](const TimeManager& m) { return m.GetCurTime(); });
}
// The offset and the frame time are added as doubles, so the sum is exact before it is rounded.
float Time_get_timeSinceLevelLoad()
{
    return ReadTime<float>([](const TimeManager& m) { return m.GetTimeSinceLevelLoad(); });
}
float Time_get_deltaTime()
{
    return ReadTime<float>([](const TimeManager& m) { return m.GetDeltaTime(); });
}
float Time_get_unscaledTime()
{
    return ReadTime<float>([](const TimeManager& m) { return m.GetUnscaledTime(); });
}
float Time_get_unscaledDeltaTime()
{
    return ReadTime<float>([](const TimeManager& m) { return m.GetUnscaledDeltaTime(); });
}
float Time_get_fixedDeltaTime()
{
    return ReadTime<float>([](const TimeManager& m) { return m.GetFixedDeltaTime(); });
}
float Time_get_maximumDeltaTime()
{
    return ReadTime<float>([](const TimeManager& m) { return m.GetMaximumDeltaTime(); });
}
float Time_get_smoothDeltaTime()
{
    return ReadTime<float>([](const TimeManager& m) { return m.GetSmoothDeltaTime(); });
}
float Time_get_maximumParticleDeltaTime()
{
    return ReadTime<float>([](const TimeManager& m) { return m.GetMaximumParticleDeltaTime(); });
}
float Time_get_timeScale()
{
    return ReadTime<float>([](const TimeManager& m) { return m.GetTimeScale(); });
}
int32_t Time_get_frameCount()
{
    return ReadTime<int32_t>([](const TimeManager& m) { return m.GetFrameCount(); });
}
int32_t Time_get_renderedFrameCount()
{
    return ReadTime<int32_t>([](const TimeManager& m) { return m.GetRenderedFrameCount(); });
}
float Time_get_realtimeSinceStartup()
{
    return ReadTime<float>([](const TimeManager& m) { return m.GetRealtimeSinceStartup(); });
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES Time
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.members.inc"
