#pragma once
// FrameTimingManager: the record of CPU and GPU frame timings that scripts can ask for. The null device
// measures no GPU time, so captures record the frame count only and there are no timings to read.
// Created and destroyed by the engine's start-up and clean-up sequences (memory label GfxDevice).
// Main thread.

#include <cstdint>

struct FrameTiming
{
    double cpuFrameTimeMs = 0.0;
    double gpuFrameTimeMs = 0.0;
};

class FrameTimingManager
{
public:
    void CaptureFrameTimings() { ++m_CapturedFrames; }
    uint64_t GetCapturedFrameCount() const { return m_CapturedFrames; }
    // Copies up to count latest timings into out; returns how many were copied (none here).
    uint32_t GetLatestTimings(uint32_t count, FrameTiming* out) const;

private:
    uint64_t m_CapturedFrames = 0;
};

// False, with a logged error, when one exists already.
bool CreateFrameTimingManager();
void DestroyFrameTimingManager();
// Null while none exists.
FrameTimingManager* GetFrameTimingManager();
