#pragma once
// HaltonSequence ("PostProcessing.dll", static): the radical inverse of an index in a radix, the
// low-discrepancy points behind grain's per-frame offsets and the temporal jitter. Sample(index,
// radix): result 0, f 1; while index > 0: f /= radix, result += f * (index mod radix), index /=
// radix, in 32-bit float. Index 0 (and any index below it) gives 0.
//
// Safe form: a radix below 2 would never end the loop (1) or divide by zero (0 and below); it raises
// ArgumentOutOfRangeException instead.
//
// Threads: any (no state).

#include <cstdint>

#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
struct HaltonSequence : scripting::Object
{
    SCRIPTING_OBJECT(HaltonSequence, scripting::Object)

    static float Sample(std::int32_t index, std::int32_t radix);
};
} // namespace Vantorel::Post
