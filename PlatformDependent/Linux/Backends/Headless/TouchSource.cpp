/*
 * Keeps one frame's touches in a fixed array with a count, and answers the touch queries from
 * them. Only entries below the count are valid; older ones may remain in the array beyond it.
 */
#include "PlatformDependent/Linux/Backends/Headless/TouchSource.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
Touch gTouches[kMaxScriptedTouches];
size_t gTouchCount = 0;
} // namespace

bool SetScriptedTouches(const Touch* touches, size_t count)
{
    // Checked before anything is written, so a refusal keeps the earlier touches whole. A null
    // array with a count of zero passes and simply empties the list.
    if (count > kMaxScriptedTouches || (touches == nullptr && count != 0))
    {
        ErrorStringMsg("SetScriptedTouches: %zu touches refused (at most %zu)", count, kMaxScriptedTouches);
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        gTouches[i] = touches[i];
    gTouchCount = count;
    return true;
}

void ClearScriptedTouches()
{
    gTouchCount = 0;
}

bool InputGetTouch(int index, Touch& out)
{
    if (index < 0 || static_cast<size_t>(index) >= gTouchCount)
        return false;
    out = gTouches[index];
    return true;
}

int ScriptedActiveTouchCount()
{
    int active = 0;
    for (size_t i = 0; i < gTouchCount; ++i)
    {
        const Touch& touch = gTouches[i];
        if (touch.phase != TouchPhase::kEnded && touch.phase != TouchPhase::kCanceled &&
            touch.type != kTouchTypeIndirect)
            ++active;
    }
    return active;
}

int ScriptedTouchCount()
{
    return static_cast<int>(gTouchCount);
}
