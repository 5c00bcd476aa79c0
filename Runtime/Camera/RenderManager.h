#pragma once
// RenderManager: the list of cameras the player renders each frame, and the steps around it. Cameras
// do not exist on this host yet, so the list is empty: preparing a frame or a display, rendering the
// cameras of a display and the batch-mode update find nothing to do, and the camera statistics hook
// reports that no camera asks for statistics. The steps still count, so callers can be checked.
//
// The process's one render manager lives in static storage (no heap). Main thread only.

#include <cstdint>

// What a frame's rendering did, counted since the start or the last ResetCounters.
struct RenderManagerCounters
{
    uint64_t framesPrepared = 0;
    uint64_t displaysPrepared = 0;
    uint64_t cameraPasses = 0;
    uint64_t camerasRendered = 0;
    uint64_t batchModeUpdates = 0;
};

class RenderManager
{
public:
    // Called once before the displays of a frame render.
    void PrepareFrame() { ++m_Counters.framesPrepared; }
    // Called for each active display before its cameras render.
    void PrepareDisplay(int displayIndex);
    // Renders the cameras of a display in depth order; answers how many rendered.
    uint32_t RenderCameras(int displayIndex);
    // The update that replaces rendering in batch mode (cameras keep their state current).
    void UpdateBatchMode() { ++m_Counters.batchModeUpdates; }

    uint32_t GetCameraCount() const { return 0; }
    // The camera statistics hook: true when an enabled camera carries the statistics flag.
    bool HasCameraRequestingStatistics() const { return false; }

    const RenderManagerCounters& GetCounters() const { return m_Counters; }
    void ResetCounters() { m_Counters = RenderManagerCounters(); }

private:
    RenderManagerCounters m_Counters;
};

RenderManager& GetRenderManager();
