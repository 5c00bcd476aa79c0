#pragma once
// FrameTimingManager: the process-wide object through which the engine collects per-frame CPU and GPU
// timings. This player has no platform implementation, so the one instance is this base class: its
// per-frame operations do nothing and every query answers 0. It exists so that start-up, shutdown and
// any caller of the manager work unchanged; a platform that measures timings overrides the virtuals.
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
    virtual ~FrameTimingManager() = default;

    // Per-frame operations: the start of a frame and the capture of the frame that ended.
    virtual void FrameStart() {}
    virtual void CaptureFrameTimings() {}
    // Copies up to count latest timings into out and answers how many were copied (none here).
    virtual uint32_t GetLatestTimings(uint32_t /*count*/, FrameTiming* /*out*/) { return 0; }
    // Ticks per second of the CPU and GPU timers the timings are measured with (none here).
    virtual uint64_t GetCpuTimerFrequency() { return 0; }
    virtual uint64_t GetGpuTimerFrequency() { return 0; }

    int32_t GetState() const { return m_State; }

protected:
    int32_t m_State = 0;
};

// Makes the manager and answers it; null, with a logged error, when one exists already (the first stays).
FrameTimingManager* CreateFrameTimingManager();
// Destroys the manager when there is one; harmless when there is none.
void DestroyFrameTimingManager();
// Null while none exists.
FrameTimingManager* GetFrameTimingManager();
