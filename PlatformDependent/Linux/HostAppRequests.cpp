/*
 * Keeps one flag per request; queueing sets it and taking reads and clears it, so three queue
 * calls before a take still yield a single true.
 */
#include "PlatformDependent/Linux/HostAppRequests.h"

namespace
{
bool g_HideHomeButtonChange = false;
bool g_DeferSystemGesturesChange = false;

bool Take(bool& flag)
{
    const bool queued = flag;
    flag = false;
    return queued;
}
} // namespace

void QueueHideHomeButtonChange()
{
    g_HideHomeButtonChange = true;
}

void QueueDeferSystemGesturesChange()
{
    g_DeferSystemGesturesChange = true;
}

bool TakeHideHomeButtonChangeQueued()
{
    return Take(g_HideHomeButtonChange);
}

bool TakeDeferSystemGesturesChangeQueued()
{
    return Take(g_DeferSystemGesturesChange);
}
