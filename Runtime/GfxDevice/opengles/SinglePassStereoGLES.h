#pragma once
// The OpenGL ES device's single-pass stereo: what the device's stereo record asks of GL.
//
// The per-eye viewport and scissor go to the current framebuffer state without becoming the
// device's own; the stereo blocks live in the device's constant-buffer set (uniform buffers at
// ES 3.x, CPU copies only at ES 2.0) and are written there compared first, uploaded when a draw or
// an eye switch binds them (a linked buffer binds the drawn eye's variant); a draw goes to the
// device's DrawBuffersStereo, whose instanced form doubles each range's instance count. The device
// draws instanced stereo where the context has instanced draws (ES 3.0 and later), so the record
// registers the two-eye index pair there and the per-eye indices at ES 2.0.
//
// Owned by the device, made when its context is; the device's owning thread only.

#include <cstdint>

#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

class GfxDeviceGLES;

class SinglePassStereoGLES final : public ISinglePassStereoImpl
{
public:
    explicit SinglePassStereoGLES(GfxDeviceGLES& device);

    void SetStereoViewportPlatform(const RectInt& rect) override;
    // Turns the scissor test on (as the device's own scissor does) when it is off.
    void EnableStereoScissor() override;
    void SetStereoScissorRect(const RectInt& rect) override;
    // Binds the eye's constant buffers (eye 2: both eyes' shared ones), uploading what changed;
    // `skipSharedEyes` leaves entries whose eyes share one buffer as they are. Also the eye index
    // the built-in parameters carry.
    void ApplyStereoConstantBuffers(int eye, bool skipSharedEyes) override;
    void CreateStereoConstantBuffer(int slot, int32_t nameID, uint32_t size, const void* data) override;
    void UpdateStereoConstantBuffer(int slot, const void* data) override;
    void UpdateStereoMatrix(int slot, uint32_t offset, const void* data) override;
    void UpdateStereoVector(int slot, uint32_t offset, const void* data) override;
    // `drawArgs` is a StereoDrawArgs.
    void DrawBuffersStereo(const void* drawArgs, bool instancing) override;

    // The device's constant-buffer index of a registered slot (-1: none).
    int ConstantBufferIndex(int slot) const;
    static constexpr int kSlotCount = 5;

private:
    void Write(int slot, uint32_t offset, const void* data, uint32_t bytes);

    GfxDeviceGLES& m_Device;
    int m_Index[kSlotCount] = {-1, -1, -1, -1, -1};
    uint32_t m_Size[kSlotCount] = {};
};
