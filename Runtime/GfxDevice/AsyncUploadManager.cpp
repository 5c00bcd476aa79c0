/*
 * Numbers uploads with fences; a time slice marks everything queued as done by copying the newest
 * fence.
 */
#include "Runtime/GfxDevice/AsyncUploadManager.h"

namespace
{
UploadFence g_LastQueued = 0;
UploadFence g_LastDone = 0;
uint64_t g_Slices = 0;
} // namespace

UploadFence QueueAsyncUpload()
{
    if (++g_LastQueued == 0)
        ++g_LastQueued;
    return g_LastQueued;
}

void AsyncUploadManagerTimeSlice(int, int)
{
    ++g_Slices;
    g_LastDone = g_LastQueued;
}

bool IsAsyncUploadDone(UploadFence fence)
{
    return fence <= g_LastDone;
}

void WaitForAsyncUpload(UploadFence fence)
{
    // One slice is enough, because it completes every fence queued so far.
    if (!IsAsyncUploadDone(fence))
        AsyncUploadManagerTimeSlice(0, 0);
}

uint64_t GetAsyncUploadSliceCount()
{
    return g_Slices;
}
