#pragma once
// Samples.MonitorsAfter (a MonoBehaviour, in "Samples.dll"): after `frames` updates it turns on the
// monitors of the debug component `debug` whose flags are set here (lightMeter, histogram, waveform,
// vectorscope), so a scene's earlier snapshots are taken without them. A null reference is skipped.
// Serialized fields: debug, frames, lightMeter, histogram, waveform, vectorscope.
//
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/PostProcessing/Core/PostProcessDebug.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"

namespace Samples
{
inline constexpr const char* kMonitorsAfterClassName = "MonitorsAfter";

struct MonitorsAfter : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(MonitorsAfter, RazezAraruz::MonoBehaviour)

    Vantorel::Post::PostProcessDebug* debug;
    std::int32_t frames;
    bool lightMeter;
    bool histogram;
    bool waveform;
    bool vectorscope;
    std::int32_t m_Updates;

    void Update();
};
} // namespace Samples
