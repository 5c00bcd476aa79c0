#pragma once
// GfxDeviceMetal: the graphics device over the Metal kit (renderer 16). It records a frame's work
// into one command buffer, opens a render pass lazily at the first operation that needs an encoder
// (a clear before any draw becomes the pass's load actions), ends the pass when targets change or
// the frame ends, and presents the drawable through the application layer's Metal layer. At most 4
// frames are in flight: a counting semaphore that command-buffer completion handlers signal; the
// last completed frame is an atomic the handlers store (release) and the device thread reads
// (acquire) to tell whether the GPU may still use a resource.
//
// GfxDeviceMetalBase carries the fixed-function state, targets, passes and textures; GfxDeviceMetal is
// the class that is made (MakeMetalDevice, null when the application layer has no Metal device) and
// adds programs and constants, draws (MetalDraws.cpp), the in-pass clear by draw, compute, copies
// and read-back. A clear inside an open pass draws a far-plane quad; outside one it becomes the next
// pass's load actions. The kit records draws without running them, so only load-action clears
// change pixels on this host.
//
// Threads: the device's own state belongs to the thread that executes device commands; the
// render-state caches may be read from any thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/GfxDevice/GpuSyncHandleTable.h"
#include "Runtime/GfxDevice/metal/MetalCommandBuffers.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/metal/MetalPipelines.h"
#include "Runtime/Threads/CountingSemaphore.h"

class MetalScratchBuffer;
class SinglePassStereoMetal;
struct MetalTextureState;
class GpuProgramMetal;
struct BufferMetal;

// What SetShadersThreadable receives per stage: the program's parameter layout and this draw's
// values (either may be null).
using MetalShaderBind = GfxShaderStageBind;

inline constexpr int kMetalProgramStages = 5; // vertex, fragment and three further stages

// One built-in constant-buffer slot: the stages that use it, their entries and the records holding it.
struct MetalBuiltinSlot
{
    uint8_t stageMask = 0;
    const BuiltinMatrixSlot* entries[kMetalProgramStages] = {};
    int32_t recordIndex[kMetalProgramStages] = {};
};

// The resolved programs of a draw.
struct MetalDrawState
{
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    const mtl::RenderPipelineState* pipeline = nullptr; // the vertex program's, lent
    const VertexDeclaration* declaration = nullptr;     // what the state was resolved for
    bool ok = false;
};

struct MetalDepthStencilKey
{
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    uint8_t invertProjection;
    uint8_t faceSwap;
    uint8_t hasDepth;
    uint8_t hasStencil;
    uint8_t padding[4];
    bool operator==(const MetalDepthStencilKey& other) const;
};
struct MetalCachedDepthStencil
{
    mtl::DepthStencilState state;
    bool made = false;
    bool operator==(const MetalCachedDepthStencil& o) const { return made == o.made && state == o.state; }
    bool operator!=(const MetalCachedDepthStencil& o) const { return !(*this == o); }
};

// Surface flag bits the Metal device reads (the description's flags).
enum : uint32_t
{
    kMetalSurfaceMipmapped = 0x02,
    kMetalSurfaceSRGB = 0x04,
    kMetalSurfaceRandomWrite = 0x10,
    kMetalSurfaceAutoMips = 0x80,
    kMetalSurfaceMemoryless = 0x2000,
    kMetalSurfaceNoResolve = 0x4000,
};

// The Metal part of a render surface.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    mtl::Texture texture;
    uint32_t metalFlags = 0;
    // The flag byte of the description the surface was set up from.
    uint8_t descFlag = 0;
    // Colour: the single-sample resolve texture. Depth: the separate stencil texture.
    mtl::Texture resolveTexture;
    // Colour back buffer: the drawable's texture is still to be taken.
    bool pendingDrawable = false;
    // Depth: the depth format it was made with, and the single-sample twins.
    int depthFormat = 0;
    mtl::Texture depthResolveTexture;
    mtl::Texture stencilResolveTexture;
};

// Render-state objects: copies of their descriptions (owned by the device's caches).
struct DeviceBlendState
{
    GfxBlendState desc;
    MetalBlendDesc metal;
};
struct DeviceDepthState
{
    GfxDepthState desc;
};
struct DeviceStencilState
{
    GfxStencilState desc;
};
struct DeviceRasterState
{
    GfxRasterState desc;
};

// The frame semaphore's ceiling and the frames in flight.
inline constexpr int kMetalMaxFramesInFlight = 4;

// Process-wide frame values shared by the Metal units.
uint32_t MetalFrameCounter();
uint32_t MetalLastCompletedFrame();
// The one real Metal device (null while none exists).
class GfxDeviceMetal* GetGfxDeviceMetal();
// The real device's current command buffer (nil without a device or outside a frame): the one the
// application layer presents its drawable on and native plug-ins encode into.
mtl::CommandBuffer MetalCurrentCommandBuffer();

class GfxDeviceMetalBase : public GfxThreadableDevice
{
    friend class SinglePassStereoMetal;

public:
    GfxDeviceMetalBase();
    ~GfxDeviceMetalBase() override;

    GfxDeviceRenderer GetRenderer() const override { return GfxDeviceRenderer::Metal; }

    void InvalidateState() override;
    void Clear(uint32_t, const ColorRGBAf&, float, int) override {}
    void SetInvertProjectionMatrix(bool invert) override;

    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override { m_Blend = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRef(int stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetOddNegativeScale(bool odd) override;

    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_Scissor; }
    void SetTextures(int stage, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params) override;
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet&) override { MetalEnsurePass(); }
    void SetShadersThreadable(const GpuProgram* const*, const void*, int) override { MetalEnsurePass(); }
    bool IsShaderActive(int) override { return false; }
    void DestroyGpuProgramParameters(GpuProgramParameters*) override {}

    // Graphics jobs may not make or free buffers: these refuse (logged).
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer*, const void*, uint32_t) override {}
    void* BeginBufferWrite(GfxBuffer*, size_t, size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override;

    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override { return m_Targets.depth; }
    int GetActiveRenderTargetCount() override { return m_Targets.colorCount; }
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    int GetRenderSurfaceRecordSize(bool color) override { return color ? 56 : 64; }
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase*, int) override { return false; }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase*, int) override { return false; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    bool IsRenderTargetSizeSupported(int width, int height) override;

    // Uploads take graphics formats (their texture format and colour space are what the store uses).
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                         int height, int format, int mipCount, uint32_t flags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                int y, int width, int height, int format) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, int format,
                           int mipCount, uint32_t flags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                         int depth, int format, int mipCount, uint32_t flags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width,
                              int height, int depth, int format, int mipCount, uint32_t flags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int width,
                                int cubeCount, int format, int mipCount, uint32_t flags) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, void* native, int kind) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;

    bool IsPresentEnabled() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override {}
    void FinishCommands() override {}
    bool IsValidState() override { return true; }
    bool CanRender() override { return true; }
    bool HandleInvalidState() override { return true; }

    // GPU sync records (GpuSyncMetal.cpp): the record's handle names the command buffer that carries
    // its command; it is finished once that buffer has completed.
    void BeginGpuSyncRecordUse(GpuSyncRecord& record) override;
    void EndGpuSyncRecordUse(GpuSyncRecord& record) override;
    bool IsGpuSyncRecordComplete(const GpuSyncRecord& record) override;
    void ReleaseGpuSyncRecordHandle(GpuSyncRecord& record) override;
    size_t GpuSyncBufferCount() const { return m_GpuSyncBuffers.LiveCount(); }

    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int, int, int, int) override {}
    void BeforeDrawCall() override {}
    void SetGlobalDepthBias(float bias, float slopeBias) override;

    DynamicVBO* CreateDynamicVBO() override { return nullptr; }
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void BeginRenderPass(const RenderPassSetup& setup) override;
    void NextSubPass() override;
    void EndRenderPass() override;

    // ---- Passes ----
    // The setup becomes the active targets (the open pass ends); clear values are kept for the
    // load actions of the next pass (null: zeros).
    void MetalSetRenderTargetsInternal(const RenderTargetSetup& setup, const ColorRGBAf* clearColors,
                                       const float* depthStencil);
    // Clear flags: bit 0 colour, bit 1 depth, bit 2 stencil.
    void MetalBeginPass(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil);
    void MetalEnsurePass();
    void MetalEndPass(bool keepTargets);
    // Where the surface is bound, its store action in the active targets becomes don't care.
    void MetalMarkDontCare(const RenderSurfaceBase* surface);

    MetalCommandState& CommandState() { return m_Commands; }
    const RenderTargetSetup& ActiveTargets() const { return m_Targets; }
    uint16_t CurrentPassFormatIndex() const { return m_PassFormatIndex; }
    size_t PassFormatCount() const { return m_PassFormatKeys.size(); }
    const uint8_t* PassFormatBytes(uint16_t index) const { return m_PassFormatKeys[index].bytes; }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    uint32_t SubPassColorRemap() const { return m_SubPassColorRemap; }
    uint32_t SubPassInputRemap() const { return m_SubPassInputRemap; }
    bool IsRasterDirty() const { return m_RasterDirty; }
    bool IsDepthStencilDirty() const { return m_DepthStencilDirty; }
    void ClearDirtyForTests() { m_RasterDirty = m_DepthStencilDirty = false; }
    const DeviceRasterState* CurrentRasterState() const { return m_Raster; }
    const DeviceDepthState* CurrentDepthState() const { return m_Depth; }
    const DeviceStencilState* CurrentStencilState() const { return m_Stencil; }
    int CurrentStencilRef() const { return m_StencilRef; }

    // The four render-state caches (any thread).
    struct StateCaches;
    StateCaches& RenderStateCaches() { return *m_StateCaches; }
    MetalTextureState& TextureState() { return *m_TextureState; }

protected:
    static void InvalidateHook(void* device);
    static void BeforeCommitHook(void* device);
    static void EndOfPassHook(void* device, MetalCommandState& commands);
    // One whole upload through the texture store (graphics format converted first).
    void Upload(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, size_t bytesPerSlice,
                int width, int height, int depth, int format, int mipCount);
    virtual void BeforeCommit() {}
    void ApplyViewportAndScissor();
    RectInt FlipForTarget(const RectInt& rect) const;
    void ResetViewportToTarget();
    void ComputePassFormatIndex();
    MetalDeferredStores DeferredStores() const;
    mtl::RenderPassAttachmentDescriptor MakeAttachment(bool colorClass);

    MetalCommandState m_Commands;
    GpuSyncHandleTable<mtl::CommandBuffer> m_GpuSyncBuffers;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    int m_StencilRef = 0;
    RenderTargetSetup m_Targets;
    ColorRGBAf m_ClearColors[kMaxSupportedRenderTargets];
    float m_ClearDepth = 0.0f;
    int m_ClearStencil = 0;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    uint32_t m_SubPassColorRemap = 0x01234567u;
    uint32_t m_SubPassInputRemap = 0x01234567u;
    // The open native pass's subpasses (attachment indices) and the current one.
    struct NativeSubPass
    {
        std::vector<int32_t> colors;
        std::vector<int32_t> inputs;
    };
    std::vector<NativeSubPass> m_NativeSubPasses;
    int m_NativeSubPass = -1;
    int m_NativeDepthIndex = -1;
    bool m_FlippedWinding = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    float m_DepthBias = 0.0f;
    float m_SlopeBias = 0.0f;
    StateCaches* m_StateCaches = nullptr;
    MetalTextureState* m_TextureState = nullptr;
    VertexDeclarationCacheMetal* m_VertexDeclarations = nullptr;
    // The render-pass format table: 22-byte keys in index order.
    struct PassFormatKey
    {
        uint8_t bytes[22];
        bool operator<(const PassFormatKey& other) const;
    };
    std::map<PassFormatKey, uint16_t> m_PassFormats;
    std::vector<PassFormatKey> m_PassFormatKeys;
    uint16_t m_PassFormatIndex = 0;
};

class GfxDeviceMetal : public GfxDeviceMetalBase
{
public:
    GfxDeviceMetal();
    ~GfxDeviceMetal() override;

    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void PresentFrame() override;
    void InvalidateState() override;

    // ---- Programs, constants and draws ----
    // `programs[i]` is stage i + 1 (1 vertex, 2 fragment); `values` is an array of MetalShaderBind
    // of stageCount entries (or null).
    void SetShadersThreadable(const GpuProgram* const* programs, const void* values, int stageCount) override;
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int stage) override;
    void UpdateConstantBuffer(int name, int size, const void* data, int dataSize) override;
    void BeforeDrawCall() override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             int topology, ComputeBufferID args, uint32_t argsOffset,
                             VertexDeclaration* declaration) override;
    // A batch of whole draws (GfxBatchItem): each item with its own backface mode, textures and
    // per-item constant data, drawn over the one bound program pair.
    void DrawBufferBatch(const GfxBatchDesc& batch) override { DrawBuffersBatched(batch); }
    void DrawBuffersBatched(const GfxBatchDesc& batch);
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int startIndex) override;
    void DrawNullGeometryIndirect(int topology, ComputeBufferID args, uint32_t offset) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID args,
                                         uint32_t offset) override;

    // Resolves the pipeline, depth-stencil and raster state for a draw (false: skip the draw).
    MetalDrawState MetalApplyDrawState(const VertexDeclaration* declaration,
                                       const VertexStreamSource* streams, int streamCount, bool immediate);
    mtl::DepthStencilState MetalDepthStencilStateFor(const MetalDepthStencilKey& key);
    // Issues the ranges of one draw (constants, streams, bindings, the draw calls and statistics).
    void MetalDrawRanges(const MetalDrawState& state, BufferMetal* indexBuffer,
                         const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                         int rangeCount, int instanceShift);
    // A range's per-draw instancing constants (instance count 0 counted as 1), then every written
    // constant buffer bound.
    void MetalWriteDrawConstants(const DrawBuffersRange& range);
    // Statistics of one range of `elements` indices or vertices; the first range of a draw counts
    // the draw call and batch.
    void MetalCountRange(const DrawBuffersRange& range, bool first, uint64_t elements, uint32_t instances);
    // One eye's draw: the state, then plain ranges, or the patch kernel's tessellated draw (with the
    // vertex program's wireframe variant when it asks for one).
    void DrawBuffersStereo(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                           const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                           int instanceShift);
    // The patch kernel runs on the early compute encoder over each range's patches into compute
    // scratch (hull output, patch constants, factors, 64-byte aligned); the patches are drawn from it.
    void MetalDrawTessellated(const MetalDrawState& state, BufferMetal* indexBuffer,
                              const VertexStreamSource* streams, int streamCount,
                              const DrawBuffersRange* ranges, int rangeCount, int instanceShift);
    // Wireframe mode 1 draws in lines; mode 2 draws shaded, then again in lines over it with the
    // overlay's blend and an always-passing depth test, the saved states restored after.
    void MetalDrawWithWireframeOverlay(const MetalDrawState& state, BufferMetal* indexBuffer,
                                       const VertexStreamSource* streams, int streamCount,
                                       const DrawBuffersRange* ranges, int rangeCount, int instanceShift);
    // Writes one stage's values into the constant buffers and binds its textures and buffers.
    void MetalApplyGpuProgram(int stage, const GpuParameterLayout& layout, const GpuValuesBuffer& values);
    // The blocks after the value groups, from position on: textures, the compute buffers (bound at
    // their parameters' slots) and the stage bindings.
    void MetalApplyResourceBlocks(int stage, const GpuParameterLayout& layout, const GpuValuesBuffer& values,
                                  size_t position);
    void MetalUpdateBuiltinSlots();
    void MetalResolveBuiltinRecords();
    // The first vertex-stage buffer slot after the vertex program's own buffers.
    int VertexStreamBase() const;

    // ---- Pixel readback ----
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    // Reads a rectangle of the surface into `out` (a zeroed buffer the caller frees with
    // MetalFreeReadPixels; zeros stay where the kit refuses the read). False (nothing allocated) when
    // the surface has no readable texture or format.
    bool MetalReadSurfacePixels(ImageReference& out, RenderSurfaceBase* surface, int x, int y, int width,
                                int height);
    // Reads, flips and converts into the destination (its own format).
    bool MetalReadPixelsInto(const ImageReference& destination, RenderSurfaceBase* surface, int x, int y,
                             int width, int height);
    static void MetalFreeReadPixels(ImageReference& image);

    // The device's clear: a draw inside an open pass, else the next pass's load actions.
    void MetalClearImpl(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil);
    // Clears inside an open pass by drawing a far-plane quad with the internal clear programs.
    void MetalClearByDraw(uint32_t clearFlags, const ColorRGBAf& color);
    struct InternalClearPrograms;
    void DestroyInternalClearPrograms();

    // The dynamic vertex buffer over the general scratch buffer.
    DynamicVBO* CreateDynamicVBO() override;

    // ---- Copies, resolves and mips ----
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                            int destinationElement, int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationX, int destinationY) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    // Asks the plug-in (event 7) for the texture's new level 0, uploads it, then tells it (event 8).
    void UpdateTextureFromPlugin(GfxPluginDataCallback callback, TextureUpdateParams* params) override;
    void MetalCopyTextureImpl(const struct MetalTextureCopyPair& pair, uint32_t sourceSlice,
                              uint32_t sourceMip, mtl::Origin sourceOrigin, uint32_t destinationSlice,
                              uint32_t destinationMip, mtl::Origin destinationOrigin, uint32_t sliceCount,
                              uint32_t mipCount, mtl::Size size, uint32_t minimumExtent);

    // ---- Asynchronous readback ----
    // Requests name a texture (textureID, kind from its type) or, with `buffer` set, a BufferMetal
    // range [offset, offset + size).
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadbackData(GfxAsyncReadbackData* data,
                                  const GfxAsyncReadbackRequest& request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override;
    void MetalRequestReadback(struct AsyncReadbackDataMetal& record, const GfxAsyncReadbackRequest& request);

    // ---- Compute ----
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize,
                                              const char* name) override;
    void DestroyComputeProgram(ComputeProgramHandle& handle) override;
    void PrepareComputeDispatch(ComputeProgramHandle handle) override { PrepareComputeProgram(handle); }
    void PrepareComputeProgram(ComputeProgramHandle handle);
    // Sets the current program's pipeline, applies the compute textures and binds the listed
    // buffers on the compute stage at their bindings (a written buffer remembers the current
    // command buffer as its last GPU writer).
    void UpdateComputeResources(const GfxComputeResourceLists& lists) override;
    // MetalUpdateComputeConstantBuffers with the kernel's bind points as its slots.
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                                      const uint8_t* data, size_t dataSize, const uint32_t* sizes,
                                      const uint32_t* offsets, const int32_t* bindings) override;
    // The kernel's constant buffers: buffer i is `sizes[i]` bytes at `offsets[i]` of `data` and goes
    // to compute slot `bindSlots[i]` (-1: not bound). With any slot given the constant-buffer set
    // starts over (graphics records and the built-in slots go with it) and every bound buffer is
    // written and bound. False (logged, nothing changed) when a range passes `dataSize` or a slot
    // passes the 31 buffer slots.
    bool MetalUpdateComputeConstantBuffers(int count, const uint8_t* data, size_t dataSize,
                                           const uint32_t* sizes, const uint32_t* offsets,
                                           const int32_t* bindSlots);
    void DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID args,
                                        uint32_t offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() override { return m_RandomWriteHighest != -1; }
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* dest, size_t size, size_t offset) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                uint32_t offset) override;
    // The cached compute pipeline of a kernel function (nil entries are kept for failures).
    mtl::ComputePipelineState MetalComputePipelineFor(const mtl::Function& function);
    TextureID RandomWriteTexture(int index) const
    {
        return index >= 0 && index < 8 ? m_RandomWriteTextures[index] : 0;
    }

    MetalBufferBindings& BufferBindings() { return m_Bindings; }
    MetalConstantBufferSet& ConstantBuffers() { return *m_ConstantBuffers; }
    const MetalBuiltinSlot& BuiltinSlot(int index) const { return m_BuiltinSlots[index]; }
    GpuProgramMetal* StageProgram(int stage) const
    {
        return stage >= 1 && stage <= 5 ? m_Programs[stage - 1] : nullptr;
    }
    size_t DepthStencilStateCount() const { return m_DepthStencilStates.Size(); }
    void FlushCommands() override;
    void FinishCommands() override;
    void* GetNativeGfxDevice() override { return m_Device.Get(); }

    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) override;

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;

    // The frame: the counter goes up, a command buffer is made ready, the given surfaces become the
    // back buffer (load action clear) and the only target.
    void MetalFrameBegin(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // Waits while 4 frames are in flight, adds the completion handler and commits.
    void MetalFrameEnd();

    const mtl::Device& Device() const { return m_Device; }
    CountingSemaphore& FrameSemaphore() { return m_FrameSemaphore; }
    MetalScratchBuffer& GeneralScratch() { return *m_GeneralScratch; }
    MetalScratchBuffer& ComputeScratch() { return *m_ComputeScratch; }
    // Chunks of destroyed scratch buffers the GPU may still use.
    std::vector<struct MetalScratchChunk*>& DeferredChunks() { return m_DeferredChunks; }
    std::map<ComputeBufferID, struct BufferMetal*>& ComputeBuffers() { return m_ComputeBuffers; }
    RenderSurfaceMetal& BackBufferColor() { return *m_BackColor; }
    RenderSurfaceMetal& BackBufferDepth() { return *m_BackDepth; }

private:
    void BeforeCommit() override;

    mtl::Device m_Device;
    CountingSemaphore m_FrameSemaphore{kMetalMaxFramesInFlight};
    RenderSurfaceMetal* m_BackColor = nullptr;
    RenderSurfaceMetal* m_BackDepth = nullptr;
    MetalScratchBuffer* m_GeneralScratch = nullptr;
    MetalScratchBuffer* m_ComputeScratch = nullptr;
    std::vector<struct MetalScratchChunk*> m_DeferredChunks;
    std::map<ComputeBufferID, struct BufferMetal*> m_ComputeBuffers;
    MetalBufferBindings m_Bindings;
    MetalConstantBufferSet* m_ConstantBuffers = nullptr;
    SinglePassStereoMetal* m_StereoImpl = nullptr; // installed in the stereo record
    GpuProgramMetal* m_Programs[kMetalProgramStages] = {};
    const GpuParameterLayout* m_Layouts[kMetalProgramStages] = {};
    MetalBuiltinSlot m_BuiltinSlots[6];
    mtl::RenderPipelineState m_LastPipeline;
    GfxDoubleCache<MetalDepthStencilKey, MetalCachedDepthStencil> m_DepthStencilStates;
    int m_InstancingRecord = -1;
    DeviceBlendState m_OverlayBlend; // the shaded wireframe's second draw
    std::map<const void*, mtl::ComputePipelineState> m_ComputePipelines;
    struct MetalComputeProgram* m_CurrentCompute = nullptr;
    mtl::ComputePipelineState m_LastComputePipeline;
    int m_RandomWriteHighest = -1;
    class MemoryPool* m_ReadbackPool = nullptr;
    InternalClearPrograms* m_ClearPrograms = nullptr;
    TextureID m_RandomWriteTextures[8] = {};
    ComputeBufferID m_RandomWriteBuffers[8] = {}; // the compute buffers' ids (0: none)
};

// A compute kernel of the Metal device: its pipeline and thread-group size.
struct MetalComputeProgram
{
    mtl::Function function;
    mtl::ComputePipelineState pipeline;
    uint32_t threadGroup[3] = {1, 1, 1};
};

// Creation: the descriptor classes, the application layer's device, the capabilities, then the
// device. Null (nothing made) when the application layer has no Metal device.
GfxDeviceMetal* MakeMetalDevice();
// The two halves of MakeMetalDevice around the device's construction, for a device of a class
// derived from GfxDeviceMetal: the first readies the application layer's device and the caps (false
// without a Metal device), the second starts the new device's first frame.
bool PrepareMetalDeviceCreation();
void FinishMetalDeviceCreation(GfxDeviceMetal& metal);

// The Metal part of a colour or depth surface; null for null.
inline RenderSurfaceMetal* MetalSurface(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// Runs one recorded command inside its own autorelease pool (a scope on this host).
template <class Object, class Member, class Argument>
void MetalCallInAutoreleasePool(Object& object, Member member, Argument&& argument)
{
    (object.*member)(static_cast<Argument&&>(argument));
}
