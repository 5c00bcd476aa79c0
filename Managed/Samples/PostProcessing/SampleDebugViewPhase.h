#pragma once
// Samples.DebugViewPhase (a MonoBehaviour, in "Samples.dll"): turns one of the layer's debug views on
// while a phase of the effect tour lasts. It sits on a child of the tour's "Effect Volumes" beside
// that child's (empty) volume, which the tour enables for the phase: while the volume is enabled the
// debug component `debug` shows `view` (with `linearDepth` and `colorBlindnessKind` given to the
// layer's overlay options); when the volume goes off and the component still shows this view, it is
// set back to none. Null references are skipped.
// Serialized fields: debug, view, linearDepth, colorBlindnessKind.
//
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/PostProcessing/Core/PostProcessDebug.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"

namespace Samples
{
inline constexpr const char* kDebugViewPhaseClassName = "DebugViewPhase";

struct DebugViewPhase : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(DebugViewPhase, RazezAraruz::MonoBehaviour)

    Vantorel::Post::PostProcessDebug* debug;
    std::int32_t view;
    bool linearDepth;
    std::int32_t colorBlindnessKind;

    void Update();
};
} // namespace Samples
