/*
 * Most of the interface is answered inline: setters with a matching getter store a field, work
 * requests bump a counter, and the rest are empty or return a fixed answer. The fixed answers are
 * chosen per call: surface creation reports success so that the base's creation path goes through,
 * while buffer mapping and readback report that there is no data. The active-target pointers may
 * refer to the device's own back-buffer members, so they are valid only as long as the device
 * lives.
 */
#pragma once
// GfxDeviceNull: the device of the rendering API "none" (renderer 4): batch mode, and hosts where no
// listed API can be created. It draws nothing and keeps the state the interface reports (open frame,
// colour-space and sRGB flags, viewport and scissor, active targets, active display and eye), and
// counts the work it is asked to do, so tests can see what the player loop did with it. Main thread
// (or the thread that owns it).

#include <cstdint>
#include <mutex>

#include "Runtime/GfxDevice/GfxDevice.h"

// Running totals from the device's construction on; the device only ever increases them, so a
// caller that wants the work of one step compares two readings.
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
    // Counted when a plugin render ends, not when it begins, so an open one is not in the total
    // yet.
    uint64_t pluginEvents = 0;
    uint64_t unmatchedPluginEnds = 0;
    uint64_t clears = 0;
    // Each SetRenderTargets call counts, even one that sets the targets already active.
    uint64_t renderTargetChanges = 0;
};

class GfxDeviceNull : public GfxThreadableDevice
{
public:
    GfxDeviceNull();
    ~GfxDeviceNull() override;

    GfxDeviceRenderer GetRenderer() const override { return GfxDeviceRenderer::Null; }

    // Colour, depth and stencil values are dropped; the active targets have no pixels to fill.
    void Clear(uint32_t, const ColorRGBAf&, float, int) override { ++m_Counters.clears; }
    DeviceBlendState* CreateBlendState(const GfxBlendState&) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState&) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState&) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState&) override;
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetStencilRef(int) override {}
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    // These two go to the base's m_State rather than to fields of this class.
    void SetUserBackfaceMode(bool enable) override { m_State.userBackface = enable; }
    void SetForceCullMode(int mode) override { m_State.forcedCullMode = mode; }
    void SetWireframe(bool wire) override { m_Wireframe = wire; }
    bool GetWireframe() override { return m_Wireframe; }
    void SetOddNegativeScale(bool odd) override { m_OddNegativeScale = odd; }

    void SetViewport(const RectInt& rect) override { m_Viewport = rect; }
    RectInt GetViewport() override { return m_Viewport; }
    // Setting a rectangle also switches the scissor on; there is no separate enable call here.
    void SetScissorRect(const RectInt& rect) override
    {
        m_Scissor = rect;
        m_ScissorEnabled = true;
    }
    // The rectangle is kept, so GetScissorRect still answers the last one set while the scissor is
    // off.
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_Scissor; }
    void SetTextures(int, int, const GfxTextureParam*) override {}
    void SetTextureParams(TextureID, const GfxTextureSamplerParams&) override {}
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet&) override {}
    void SetShadersThreadable(const GpuProgram* const*, const void*, int) override {}
    bool IsShaderActive(int) override { return false; }
    void DestroyGpuProgramParameters(GpuProgramParameters*) override {}

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer*, const void*, uint32_t) override {}
    void UpdateBuffer(GfxBuffer*, const void*, uint32_t) override {}
    // Null means there is no memory to write to, so a caller must test the pointer before filling
    // it. The size passed to EndBufferWrite is ignored.
    void* BeginBufferWrite(GfxBuffer*, size_t, size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override;
    void WaitOnPendingJobFences() override;

    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*&) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() override { return m_ActiveColorCount; }
    // No platform data follows the base record, so aliasing a surface copies just the base record.
    int GetRenderSurfaceRecordSize(bool) override { return int(sizeof(RenderSurfaceBase)); }
    // Success here keeps the base from marking the surface with kSurfaceCreateNativeFailed; the
    // same holds for depth.
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase*, int) override { return true; }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase*, int) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;

    void UploadTexture2D(TextureID, int, const uint8_t*, int, int, int, int, int, uint32_t) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID, const uint8_t*, int, int, int, int, uint32_t) override {}
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t) override {}
    void UploadTexture2DArray(TextureID, const uint8_t*, size_t, int, int, int, int, int, uint32_t) override
    {
    }
    void DeleteTexture(TextureID) override {}

    // Presenting counts as enabled although nothing reaches a screen; PresentFrame then only adds
    // to its counter.
    bool IsPresentEnabled() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void FlushCommands() override { ++m_Counters.flushes; }
    void FinishCommands() override { ++m_Counters.finishes; }
    void InvalidateState() override;

    // False tells the caller that its pixel buffer was not written; ReadbackImage answers the same
    // way for its image.
    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int, int, int, int) override {}
    void BeforeDrawCall() override {}

    DynamicVBO* CreateDynamicVBO() override;
    // One plain declaration per layout, kept until the device goes (the cache is made on the first
    // request, so a device nobody draws with holds no memory for it).
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;

    // Any display index and eyes 0 and 1 are taken; other values are refused (logged).
    void SetActiveDisplay(int displayIndex) override;
    int GetActiveDisplay() const override { return m_ActiveDisplay; }
    void SetStereoActiveEye(int eye) override;
    int GetStereoActiveEye() const override { return m_StereoEye; }
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB) override;
    // Begins may nest; each needs its own AfterPluginRender to bring the depth back down.
    void BeforePluginRender() override { ++m_PluginDepth; }
    void AfterPluginRender() override;
    int GetPluginRenderingDepth() const { return m_PluginDepth; }

    const GfxDeviceNullCounters& GetCounters() const { return m_Counters; }

private:
    GfxDeviceNullCounters m_Counters;
    // Guards the making of m_VertexDeclarations, which stays null until a layout is first
    // requested.
    std::once_flag m_VertexDeclarationsOnce;
    PlainVertexDeclarationCache* m_VertexDeclarations = nullptr;
    RectInt m_Viewport;
    RectInt m_Scissor;
    // Borrowed pointers, to surfaces of the caller or to m_BackColor. Entries below
    // m_ActiveColorCount may be null, so readers must test each one.
    RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 0;
    // Open plugin renders; AfterPluginRender never takes it below 0.
    int m_PluginDepth = 0;
    int m_ActiveDisplay = 0;
    int m_StereoEye = 0;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_OddNegativeScale = false;
    bool m_ScissorEnabled = false;
    // Held by value, so the back-buffer pair needs no allocation and is there as the fallback when
    // an active target is destroyed.
    RenderSurfaceBase m_BackColor;
    RenderSurfaceBase m_BackDepth;
};
