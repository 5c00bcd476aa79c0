#pragma once
// The least form of the asynchronous upload manager the device steps each frame: uploads are queued
// with a fence and completed by the time-sliced steps, in queue order. Main thread.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Queues an upload and answers its fence (never 0).
UploadFence QueueAsyncUpload();
// One time slice: completes the queued uploads (all of them in this form).
void AsyncUploadManagerTimeSlice(int timeSliceMs, int bufferSizeMB);
bool IsAsyncUploadDone(UploadFence fence);
// Runs slices until the fence's upload is done.
void WaitForAsyncUpload(UploadFence fence);
uint64_t GetAsyncUploadSliceCount();
