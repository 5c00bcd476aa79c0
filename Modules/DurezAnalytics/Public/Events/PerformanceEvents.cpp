/*
 * Writes scene-load and startup timings as JSON members and passes rendering details on as named
 * parameters. Scene times arrive in seconds and are converted to whole microseconds while being
 * written, whereas startup times are written as they were stored.
 */
#include "Modules/DurezAnalytics/Public/Events/PerformanceEvents.h"

#include <cmath>
#include <limits>

#include "Modules/DurezAnalytics/Public/Events/AppLifecycleEvents.h"
#include "Runtime/Serialize/JSONWrite.h"

namespace RazezAraruz::Analytics
{
namespace
{
// Indexed by the same slot as PerformanceStartupTimes::values, so the order must match. If
// kSlotCount grows without a name added here, the new entry is a null pointer.
const char* const kStartupMemberNames[PerformanceStartupTimes::kSlotCount] = {
    "gfx_done",   "assemblies_done", "domain_done",       "first_scene", "scene_init",
    "scene_done", "splash_begin",    "splash_fading_out", "splash_done",
};
} // namespace

void RenderingInfoEvent2::AddText(const char* name, const std::string& value)
{
    core::string text(value.data(), value.size());
    GetParams().Transfer(text, name);
}

void RenderingInfoEvent2::AddInt(const char* name, int32_t value)
{
    GetParams().Transfer(value, name);
}

// Drops the fraction of a microsecond: 0.25 s gives 250000.
uint64_t SecondsToMicroseconds(double seconds)
{
    const double us = seconds * 1000000.0;
    // Written as a negated test so that NaN gives 0 too, along with zero and negative times.
    if (!(us > 0.0))
        return 0;
    // The constant rounds to 2 to the power of 64, the first value that does not fit, so
    // everything from there on is capped.
    return us >= 18446744073709551615.0 ? std::numeric_limits<uint64_t>::max() : uint64_t(us);
}

void SceneLoadTimeEvent::Transfer(JSONWrite& writer)
{
    TransferTimestamp(writer);
    core::string name(sceneName.data(), sceneName.size());
    writer.Transfer(name, "scene_name");
    writer.Transfer(sceneIndex, "scene_index");
    uint64_t us = SecondsToMicroseconds(double(backgroundTime));
    writer.Transfer(us, "background_time");
    us = SecondsToMicroseconds(double(integrateTime));
    writer.Transfer(us, "integrate_time");
    us = SecondsToMicroseconds(double(threadSafeIntegrateTime));
    writer.Transfer(us, "ts_integrate_time");
    us = SecondsToMicroseconds(double(totalTime));
    writer.Transfer(us, "total_time");
}

// A slot out of range gives an empty text, never a null pointer.
const char* StartupTimeMemberName(int slot)
{
    return slot >= 0 && slot < PerformanceStartupTimes::kSlotCount ? kStartupMemberNames[slot] : "";
}

StartupTimeEvent::StartupTimeEvent(const PerformanceStartupTimes& times)
    : CloudServiceEvent("startupTime", kEventFlagCloseBlock), m_Times(times)
{
}

void StartupTimeEvent::Transfer(JSONWrite& writer)
{
    TransferTimestamp(writer);
    for (int slot = 0; slot < PerformanceStartupTimes::kSlotCount; ++slot)
    {
        uint64_t value = m_Times.values[slot];
        // A slot that holds 0 is left out.
        if (value != 0)
            writer.Transfer(value, kStartupMemberNames[slot]);
    }
}
} // namespace RazezAraruz::Analytics
