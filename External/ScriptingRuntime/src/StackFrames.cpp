// The calling thread's recorded managed frames.

#include "ScriptingRuntime/StackFrames.h"

#include <algorithm>

namespace scripting
{
std::size_t ThreadFrameDepth()
{
    return detail::t_ThreadFrames.depth;
}

std::vector<ManagedFrame> ThreadCaptureFrames(std::size_t skip)
{
    // The depth is capped at kMaxRecordedFrames, so no slot past that count is read even when the
    // depth is larger.
    const detail::ThreadFrames& frames = detail::t_ThreadFrames;
    const std::size_t recorded = std::min(frames.depth, kMaxRecordedFrames);
    std::vector<ManagedFrame> result;
    if (skip >= recorded)
        return result;
    result.reserve(recorded - skip);
    // Walks from the highest kept slot down to 0: with 5 recorded and a skip of 2, slots 2, 1 and
    // 0 are copied.
    for (std::size_t i = recorded - skip; i-- > 0;)
        result.push_back(frames.frames[i]);
    return result;
}
} // namespace scripting
