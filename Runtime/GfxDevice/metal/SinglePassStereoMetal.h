#pragma once
// The Metal device's single-pass stereo: what the device's stereo record asks of the render
// encoder.
//
// Eye viewports and scissors go to the open render encoder, flipped for the target like the
// device's own (an eye viewport set while no pass is open is applied when the next draw opens
// one); the scissor rectangle becomes the device's. The stereo blocks are not mirrored here:
// applying an eye writes the record's per-eye block (both eyes' matrices and vectors) into the
// bound programs' stereo constant buffers ("DurezStereoGlobals" and "DurezStereoGlobals_LeftRight")
// and the eye index into "DurezStereoEyeIndex", then binds them; the record's own buffer writes do
// nothing. Draws go to the device's DrawBuffersStereo, instanced (twice the instances) when asked.
//
// Owned by the device, made with it; the thread that executes device commands.

#include <cstdint>

#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

class GfxDeviceMetal;

class SinglePassStereoMetal final : public ISinglePassStereoImpl
{
public:
    explicit SinglePassStereoMetal(GfxDeviceMetal& device);

    void SetStereoViewportPlatform(const RectInt& rect) override;
    void EnableStereoScissor() override;
    void SetStereoScissorRect(const RectInt& rect) override;
    // The eye index (0 for both eyes) into its buffer; with `bindOnly` only the per-draw buffers
    // are bound, otherwise both eyes' stereo values are written too and every written buffer bound.
    void ApplyStereoConstantBuffers(int eye, bool bindOnly) override;
    void CreateStereoConstantBuffer(int, int32_t, uint32_t, const void*) override {}
    void UpdateStereoConstantBuffer(int, const void*) override {}
    void UpdateStereoMatrix(int, uint32_t, const void*) override {}
    void UpdateStereoVector(int, uint32_t, const void*) override {}
    // `drawArgs` is a StereoDrawArgs.
    void DrawBuffersStereo(const void* drawArgs, bool instancing) override;

private:
    void ApplyViewport();

    GfxDeviceMetal& m_Device;
    RectInt m_EyeViewport;
    bool m_HasEyeViewport = false;
};
