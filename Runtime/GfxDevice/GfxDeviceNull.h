#pragma once
// GfxDeviceNull: the device of this host until a real one exists. It keeps the state the interface
// reports (open frame, colour-space and sRGB flags, active display and eye) and counts the work it is
// asked to do, so tests can see what the player loop did with it. Main thread only.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"

struct GfxDeviceNullCounters
{
    uint64_t framesBegun = 0;
    uint64_t framesEnded = 0;
    uint64_t presents = 0;
    uint64_t flushes = 0;
    uint64_t finishes = 0;
    uint64_t jobWaits = 0;
    uint64_t invalidations = 0;
    uint64_t uploadSteps = 0;
    uint64_t pluginEvents = 0;
    uint64_t unmatchedPluginEnds = 0;
};

class GfxDeviceNull final : public GfxDevice
{
public:
    GfxDeviceRenderer GetRenderer() const override { return GfxDeviceRenderer::Null; }

    void BeginFrame() override;
    void EndFrame() override;
    bool IsInsideFrame() const override { return m_InsideFrame; }
    void PresentFrame() override;
    GfxPresentQuery GetPresentQuery() const override { return GfxPresentQuery::PresentAfterDraw; }

    void Flush() override { ++m_Counters.flushes; }
    void FinishRendering() override { ++m_Counters.finishes; }
    void WaitOnPendingJobFences() override { ++m_Counters.jobWaits; }
    void InvalidateState() override { ++m_Counters.invalidations; }

    void ResetFrameStats() override { m_FrameStats = GfxFrameStats(); }
    const GfxFrameStats& GetFrameStats() const override { return m_FrameStats; }

    void SetUsesLinearColorSpace(bool linear) override { m_LinearColorSpace = linear; }
    bool UsesLinearColorSpace() const override { return m_LinearColorSpace; }
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() const override { return m_SRGBWrite; }
    // Any display index and eyes 0 and 1 are taken; other eyes are refused (logged).
    void SetActiveDisplay(int displayIndex) override;
    int GetActiveDisplay() const override { return m_ActiveDisplay; }
    void SetStereoActiveEye(int eye) override;
    int GetStereoActiveEye() const override { return m_StereoEye; }

    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB) override;

    void BeginPluginRendering() override { ++m_PluginDepth; }
    void EndPluginRendering() override;
    int GetPluginRenderingDepth() const { return m_PluginDepth; }

    const GfxDeviceNullCounters& GetCounters() const { return m_Counters; }

private:
    GfxDeviceNullCounters m_Counters;
    GfxFrameStats m_FrameStats;
    int m_PluginDepth = 0;
    int m_ActiveDisplay = 0;
    int m_StereoEye = 0;
    bool m_InsideFrame = false;
    bool m_LinearColorSpace = false;
    bool m_SRGBWrite = false;
};
