#pragma once
// GfxDeviceGLES: the graphics device that renders through OpenGL ES (renderers 8 and 11; desktop
// OpenGL core, 17, by the same code) on the context layer's master context. It owns the GL state
// cache (GLApi), the context registry with each context's framebuffer state and back buffer, and
// the render-state objects; it clears, sets viewport and scissor, reads back and presents frames
// into a frame sink.
//
// Init creates the master context for the level (ES 2 for level 1, else ES 3) and fails, with the
// context layer's EGL error logged, when it cannot be made or made current; detection then runs
// on the live context and the start-up line "OPENGL LOG: Creating OpenGL ES 3.0 graphics device ;
// Context level  <OpenGL ES 3.0> ; Context handle N" is logged.
//
// Textures are GL textures named by texture id (GfxDeviceGLES_Textures.cpp). Programs, buffers
// and draws: GLSL programs from shader text (GlslGpuProgramGLES), pooled GL buffers (BufferGLES
// over DataBufferPoolGLES), the constant-buffer set, vertex declarations and the draws
// (GfxDeviceGLES_Draw.cpp); compute programs and dispatch (GfxDeviceGLES_Compute.cpp).
//
// Threads: the thread that owns the GL context (the main thread; this device always runs direct).

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuSyncHandleTable.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/GLHelpersGLES.h"
#include "Runtime/GfxDevice/opengles/RenderStateGLES.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"
#include "Runtime/GfxDevice/opengles/SurfaceStorageGLES.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/TextureObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

class FrameSink;
class SinglePassStereoGLES;
struct ComputeShaderKernel;
struct ComputeShaderCB;

class GfxDeviceGLES : public GfxThreadableDevice
{
    friend class SinglePassStereoGLES;

public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    // The OpenGL ES device behind `device` when it is one of the live devices of this class (null
    // for any other device, a client over one included). Any thread; the device must stay alive.
    static GfxDeviceGLES* Find(GfxDevice* device);

    // Makes the context and everything on it for `level`; false (logged) when there is no usable
    // context or its back buffer cannot be made. The back buffer is `width` x `height`.
    virtual bool Init(GLContextLevel level, int width, int height);

    GfxDeviceRenderer GetRenderer() const override { return m_Renderer; }
    int GetApiLevel() override { return int(m_Api.Level()); }
    GLApi& Api() { return m_Api; }
    GLContextRegistry& ContextRegistry() { return m_Contexts; }
    FramebufferStateGLES* GetCurrentFramebufferState() const { return m_Contexts.CurrentFramebufferState(); }
    // Presented frames go here (none: frames are only counted by the device).
    void SetFrameSink(FrameSink* sink) { m_Sink = sink; }
    uint64_t PresentedFrameCount() const { return m_PresentCount; }

    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    void SetInvertProjectionMatrix(bool) override {}
    void BlendBarrier() override;

    // Render state.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRef(int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int mode) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() override { return false; }
    void SetOddNegativeScale(bool odd) override { SetBackfaceMode(odd); }
    void SetBackfaceMode(bool odd);
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    const DeviceBlendState* CurrentBlendState() const { return reinterpret_cast<const DeviceBlendState*>(m_Blend); }
    const DeviceRasterState* CurrentRasterState() const { return reinterpret_cast<const DeviceRasterState*>(m_Raster); }
    bool WorldMatrixChanged() const { return m_WorldMatrixChanged; }

    // Binds texture `name` of `target` on `unit`, and with compute programs the sampler object of
    // `samplerKey` (bits 0-1 filter, 2-3, 4-5 and 6-7 the wrap modes; made on first use). A key
    // outside 0..511 (an unresolved sampler) binds sampler 0. A unit outside the context's units is
    // refused with "OpenGL Error: Invalid texture unit!".
    void SetTextureUnit(GLuint name, GLenum target, int unit, int samplerKey);
    static constexpr int kSamplerKeyCount = 512;
    static constexpr int kTextureUnitCount = 64;

    // Viewport and scissor.
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_Scissor; }

    void DestroyGpuProgramParameters(GpuProgramParameters*) override {}
    DynamicVBO* CreateDynamicVBO() override;

    // Render targets, clears and read-back.
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    // The rectangle of the current target into an RGBA8 image (`destWidth` x `destHeight`, rows
    // bottom first) at (destX, destY). False, with "Reading pixels out of bounds of the current
    // active render texture" logged, when it leaves the target or the image.
    bool ReadbackPixels(int left, int bottom, int width, int height, uint8_t* dest, int destWidth, int destHeight,
                        int destX, int destY);

    // Frames.
    bool IsPresentEnabled() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void SetUsesLinearColorSpace(bool linear) override;
    // Draws into the right (eye non-zero) or left buffer of a stereo back buffer; nothing where the
    // context has none (no ES context does: GL refuses those buffers there).
    void SetStereoTarget(int eye) override { SetStereoDrawBuffer(eye); }
    void SetStereoDrawBuffer(int eye);
    // The frame driver's validity query: false once the context is lost (it then calls
    // HandleInvalidState before rendering).
    bool IsValidState() override { return IsDeviceValid(); }
    // Rendering may always go on: a lost context is the validity query's to report.
    bool CanRender() override { return true; }
    bool HandleInvalidState() override;
    void FlushCommands() override;
    void FinishCommands() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    // Makes the registry's record of `handle` current (1: the context current now) and resets the
    // GL state cache for it. False when no context is current.
    bool SetActiveContext(uint32_t handle);
    // Whether the platform still has a usable context.
    bool IsDeviceValid() const;

    // ---- Programs, buffers and draws (GfxDeviceGLES_Draw.cpp) ----
    // SetShadersThreadable takes the GLSL program in programs[0] and a GlslShaderBindGLES in
    // `values` (its layout and values buffer); anything else leaves no program current.
    using GlslShaderBindGLES = GfxShaderStageBind;
    void SetShadersThreadable(const GpuProgram* const* programs, const void* values, int stageCount) override;
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int stage) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    // A program going away stops being current (its destructor calls this).
    void ForgetProgram(const GlslGpuProgramGLES* program);
    // Makes `program` current (tessellation patch size and clip distances with it).
    void SetProgramState(GLuint program, bool usesTessellation, int patchVertices, uint32_t clipDistanceMask);
    void UpdateConstantBuffer(int name, int size, const void* data, int dataSize) override;
    int UpdateConstantBufferIndex(int name, int size, const void* data, int dataSize);
    void SetConstantBufferBindings(const CBBinding* current, const CBBinding* previous, int count, int flags) override;
    void SetStereoConstantBuffers(int left, int right, int target, int size) override;
    // Writes into a constant buffer's CPU copy at a byte offset (compared first).
    void SetConstantBufferData(int index, int offset, const void* data, int bytes);
    void BindConstantBuffer(int index, int binding);
    // Binds a compute buffer for a program's buffer parameter: the parameter's index is its binding,
    // its two extra values the counter binding and offset (an unknown handle binds nothing).
    void BindRandomWriteBufferHandle(const BufferParameter& parameter, uint32_t handle);
    ConstantBufferSetGLES& ConstantBuffers() { return m_ConstantBuffers; }
    GlslGpuProgramGLES* CurrentProgram() const { return m_CurrentProgram; }
    int ProgramBindSerial() const { return m_ProgramBindSerial; }

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    DataBufferPoolGLES* BufferPool() const { return m_BufferPool; }

    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void BeforeDrawCall() override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersStereo(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                           const DrawBuffersRange* ranges, int rangeCount, const VertexDeclarationGLES& declaration,
                           bool instancedStereo);
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology,
                             ComputeBufferID argsBufferId, uint32_t argsOffset, VertexDeclaration* declaration) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(int topology, ComputeBufferID argsBufferId, uint32_t argsOffset) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID argsBufferId,
                                         uint32_t argsOffset) override;
    // Barrier bits the next draw or dispatch issues (glMemoryBarrier), filtered by the kind mask.
    void AddPendingBarriers(uint32_t bits) { m_PendingBarriers |= bits; }
    // The serial of a barrier bit's last glMemoryBarrier (0 for a value that is no barrier kind).
    uint64_t BarrierSerial(uint32_t bit) const { return BarrierIndex(bit) >= 0 ? m_BarrierSerials[BarrierIndex(bit)] : 0; }
    uint64_t BarrierCounter() const { return m_BarrierCounter; }
    // Issues barrier `bit` now when an object written at `writeSerial` was written after its last one.
    void IssueBarrierFor(uint32_t bit, uint64_t writeSerial);
    static int BarrierIndex(uint32_t bit);
    static constexpr uint32_t kLastBarrierBit = 0x2000;
    // The registered compute buffer of an identity (null when none).
    BufferGLES* FindComputeBuffer(ComputeBufferID id) const;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int startIndex) override;
    // How many times the vertex attributes were set up (tests and benchmarks).
    uint64_t VertexSetupCount() const { return m_VertexSetupCount; }
    static constexpr uint32_t kDefaultBarrierMask = 0x3C2F;
    static constexpr uint32_t kComputeBarrierMask = 0x382C;

    // Compute (GfxDeviceGLES_Compute.cpp): programs from GLSL compute text, compute-buffer data,
    // storage-buffer bindings and dispatch. Needs the compute capability (ES 3.1).
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize, const char* name) override;
    void DestroyComputeProgram(ComputeProgramHandle& handle) override;
    void DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID args, uint32_t offset) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* dest, size_t size, size_t offset) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferID* out) override;
    void DestroyComputeConstantBuffers(int count, ComputeBufferID* buffers) override;
    // Uploads the dirty constant buffers (bit i of `dirtyMask`, i below 32) from data + offsets[i]
    // and binds each at bindings[i]; negative bindings are skipped, and a buffer whose range passes
    // the dataSize bytes of data is not uploaded (logged).
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, uint32_t dirtyMask, const uint8_t* data,
                                      size_t dataSize, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindings) override;
    // Binds a registered compute buffer for the next draw or dispatch (`written`: the shader writes
    // it). A binding below 0x40000000 is a storage-buffer binding; above it the buffer is used
    // through a texture-buffer view (made on first use, ES 3.2): with the top bit set sampled on
    // unit (binding & 0xFFFF), else bound as an image on unit (binding & 0x3FFFFFFF); INT32_MAX
    // binds nothing. With a counter binding and offset (both not negative) the buffer's counter
    // moves into the shared 1,024-byte counter buffer at the offset and that buffer is bound as
    // atomic-counter buffer `counterBinding`; an offset that is not a multiple of 4 inside the
    // buffer is refused (logged once) and no counter is bound.
    void BindRandomWriteBuffer(ComputeBufferID id, int binding, int counterBinding, int counterOffset, bool recordUse,
                               bool written);
    // Binds a texture as write-only image `unit` (all layers, level 0) for the next draw or
    // dispatch, which is taken to write it. sRGB textures bind a linear view (made on first use,
    // where the context has texture views; without them the texture is not bound).
    void BindRandomWriteTexture(TextureID texture, int unit);

    // Random-write slots (bound before every draw while any is set). An index of 8 or more logs
    // "Random write target index out of bounds" and changes nothing. A slot holds a texture or a
    // buffer, never both.
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    // `buffer` is a compute GfxBuffer this device made (the engine's compute buffer on this
    // device); anything else empties nothing and is logged.
    void SetRandomWriteTargetBuffer(int index, ComputeBuffer* buffer) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer);
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() override { return m_HighestRandomWriteSlot >= 0; }
    int HighestRandomWriteSlot() const { return m_HighestRandomWriteSlot; }
    static constexpr int kRandomWriteSlotCount = 8;

    // A counter buffer's value (append and counter kinds): written to its own storage and, while
    // it owns a slot of the shared counter buffer, there too.
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    // Copies the source's counter (4 bytes) into the destination at `offset`; nothing unless both
    // are compute buffers and the source was bound with a counter.
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    static constexpr int kCounterSlotCount = 256;
    static constexpr uint32_t kCounterBufferSize = kCounterSlotCount * 4;
    // The buffer whose counter is held in slot `slot` of the shared counter buffer (null: none).
    const BufferGLES* CounterSlotOwner(int slot) const
    {
        return slot >= 0 && slot < kCounterSlotCount ? m_CounterOwners[slot] : nullptr;
    }
    // The GL program of a compute handle (0 for none) and its work-group size (false for none).
    static GLuint ComputeProgramName(ComputeProgramHandle handle);
    static bool GetComputeThreadGroupSize(ComputeProgramHandle handle, uint32_t size[3]);
    using ComputeUniformGLES = GfxComputeUniform;
    // Sets the uniform from byteCount / 4 values: excess values are dropped (warning), too few set
    // nothing (error).
    void SetComputeUniform(ComputeProgramHandle handle, const ComputeUniformGLES& parameter, size_t byteCount,
                           const void* data) override;
    DataBufferGLES* FindComputeConstantBuffer(ComputeBufferID id) const;

    using ComputeLooseUniformGLES = GfxComputeLooseUniform;
    // Fills the kernel's resource tables from the program's reflection: thread-group size, loose
    // uniforms (appended), constant buffers (entered in `variantBuffers` once per name, their
    // members only by the first kernel that lists them; `cbs` always rebuilt), textures with their
    // samplers, buffers and images. With `resourcesResolved` the tables come from stored data:
    // only bind points are refreshed, and textures the program no longer uses are removed.
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel,
                                        std::vector<ComputeShaderCB>& variantBuffers,
                                        std::vector<ComputeLooseUniformGLES>& looseUniforms,
                                        bool resourcesResolved) override;
    // What a dispatch binds (GfxComputeResourceLists): a texture's samplerKey picks its sampler.
    using ComputeResourceListsGLES = GfxComputeResourceLists;
    void UpdateComputeResources(const ComputeResourceListsGLES& lists) override;

private:
    void KeepContentsInFreshStorage(BufferGLES& buffer);
    void SetupVertexInput(const VertexStreamSource* streams, int streamCount, const VertexDeclarationGLES& declaration,
                          uint32_t firstVertex);
    void UploadBuiltinMatrices();
    // Binds the arguments buffer for an indirect draw; false when the id names no buffer.
    bool BindIndirectArguments(ComputeBufferID argsBufferId);
    void CheckGeometryTopology(int topology);
    void IssuePendingBarriers();
    void CreateProgramResources();
    void DestroyProgramResources();

    DataBufferPoolGLES* m_BufferPool = nullptr;
    ConstantBufferSetGLES m_ConstantBuffers;
    std::unique_ptr<SinglePassStereoGLES> m_StereoImpl; // installed in the stereo record
    std::unique_ptr<VertexDeclarationCacheGLES> m_VertexDeclarations;
    GlslGpuProgramGLES* m_CurrentProgram = nullptr;
    const GpuParameterLayout* m_CurrentProgramParams = nullptr;
    int m_ProgramBindSerial = 1;
    int m_ConstantBufferBindingsValue = 0;
    int m_StereoConstantBufferIndex[4] = {-1, -1, -1, -1};
    GpuValuesBuffer m_ScratchValues{kMemGfxDevice};
    std::map<const GfxBuffer*, std::vector<uint8_t>> m_BufferWrites;
    ComputeBufferMapGLES m_ComputeBuffersById;
    uint32_t m_PendingBarriers = 0;
    uint32_t m_BarrierMask = kDefaultBarrierMask;
    uint64_t m_BarrierCounter = 0;
    uint64_t m_BarrierSerials[13] = {};
    uint64_t m_VertexSetupCount = 0;
    struct VertexInputKey
    {
        const VertexDeclarationGLES* declaration = nullptr;
        uint32_t mask = 0;
        uint32_t firstVertex = 0;
        int streamCount = -1;
        VertexStreamGLES streams[VertexDeclaration::kStreamCount];
        bool operator==(const VertexInputKey& o) const
        {
            if (declaration != o.declaration || mask != o.mask || firstVertex != o.firstVertex ||
                streamCount != o.streamCount)
                return false;
            for (int i = 0; i < streamCount; ++i)
                if (streams[i].buffer != o.streams[i].buffer || streams[i].stride != o.streams[i].stride)
                    return false;
            return true;
        }
    };
    VertexInputKey m_LastVertexInput;
    uint64_t m_LastVertexInputSerial = ~0ull;
    bool m_ReportedCounterOffset = false;
    // Random-write slots and the shared counter buffer (GfxDeviceGLES_RandomWrite.cpp).
    struct RandomWriteSlotGLES
    {
        TextureID texture = kNoTextureID;
        ComputeBufferID buffer = 0;
    };
    RandomWriteSlotGLES m_RandomWriteSlots[kRandomWriteSlotCount];
    int m_HighestRandomWriteSlot = -1;
    DataBufferGLES* m_CounterBuffer = nullptr;
    BufferGLES* m_CounterOwners[kCounterSlotCount] = {};
    uint64_t m_CounterWriteSerial = 0;
    void BindRandomWriteSlots();
    void BindCounter(BufferGLES& buffer, int counterBinding, int counterOffset);
    // Copies 4 bytes between GL buffers (the atomic-counter barrier first when the shared counter
    // buffer was written since it).
    void CopyCounter(DataBufferGLES& from, uint32_t fromOffset, DataBufferGLES& to, uint32_t toOffset);
    bool BindBufferView(BufferGLES& buffer, int binding);
    // A buffer going away: its counter slot, its texture-buffer view and its random-write slots.
    void ForgetRandomWriteBuffer(BufferGLES& buffer);
    void ReleaseRandomWriteResources();
    std::map<ComputeBufferID, DataBufferGLES*> m_ComputeConstantBuffersById;
    bool m_ReportedTopologyMismatch = false;
    // ---- end of programs, buffers and draws ----

public:
    // ---- GPU skinning through transform feedback (GfxDeviceGLES_Skinning.cpp) ----
    // A pose buffer when the capabilities have GPU skinning (meshFlags bit 0) on an ES 3 or
    // desktop context; null otherwise.
    GPUSkinPoseBuffer* CreateSkinPoseBuffer() override;
    // Drops the queued requests that use it, then deletes it.
    void DeleteSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, SkinPoseData* pose) override;
    // UpdateSkinPoseBuffer with the limits given instead of the context's (false, logged, for a
    // buffer of another device or bad input).
    bool UpdateSkinPose(GPUSkinPoseBuffer* buffer, const float* matrices, int boneCount,
                        const SkinningLimitsGLES& limits);
    SkinningLimitsGLES SkinningLimits() const;
    // Queues skinning `vertexCount` vertices of the source streams (bone indices in channel 5,
    // weights in channel 6 of `layout`; 1, 2 or 4 bones per vertex) into `destination`, written
    // interleaved: position, then normal and tangent when `outputFlags` asks for them. With
    // `executeNow` the queue runs. Bad requests are refused with a logged error; a request whose
    // program fails to build is dropped (its build error is logged once per program).
    void SkinOnGPU(const VertexStreamSource* sources, int sourceCount, GPUSkinPoseBuffer* pose,
                   GfxBuffer* destination, int vertexCount, int bonesPerVertex, const VertexChannelsInfo& layout,
                   uint32_t outputFlags, bool executeNow);
    // The engine's request: the mesh's channel layout mapped onto SkinOnGPU's (position, normal,
    // tangent, bone indices in 5, weights in 6); false where SkinOnGPU cannot run (no pose buffers
    // on this context, or bone indices stored as integers).
    bool SkinOnGPUWithPose(const VertexStreamSource* sources, int sourceCount, GPUSkinPoseBuffer* pose,
                           GfxBuffer* destination, int vertexCount, int bonesPerVertex,
                           const VertexChannelsInfo& layout, uint32_t outputFlags, bool executeNow) override;
    // Runs the queued requests under one rasterizer-discard section, by program, and empties it.
    void ExecuteSkinningJobs();
    // Deletes the shared fragment shader and every cached program (the device's GL resources go;
    // with `contextGone` they went with a lost context and are only forgotten).
    void ReleaseSkinningResources(bool contextGone = false);
    // Skins with the compute program of ComputeSkinningGLES.h where the capabilities have compute
    // skinning (meshFlags bit 4): the pose a storage buffer of 64-byte matrices, the destination
    // stream 0's records with position, normal and tangent (as channelBits bits 0-2 ask) skinned.
    // False, with a logged error for a request the buffers cannot hold, where it cannot run.
    bool SkinOnGPUCompute(const VertexStreamSource* sources, int sourceCount, GfxBuffer* pose,
                              GfxBuffer* destination, int vertexCount, int bonesPerVertex,
                              const VertexChannelsInfo& layout, uint32_t channelBits) override;
    size_t SkinningProgramCount() const { return m_SkinningPrograms.size(); }
    size_t ComputeSkinningProgramCount() const { return m_ComputeSkinningPrograms.size(); }
    size_t QueuedSkinningJobs() const { return m_SkinningJobs.size(); }

private:
    struct SkinningProgramGLES
    {
        GLuint program = 0;
        GLuint vertexShader = 0;
        GLint boneBinding = -1;
    };
    struct SkinningJobGLES
    {
        GfxBuffer* sources[4] = {};
        uint32_t strides[4] = {};
        int sourceCount = 0;
        const SkinningProgramGLES* program = nullptr;
        GfxBuffer* destination = nullptr;
        TransformFeedbackSkinPoseBuffer* pose = nullptr;
        int vertexCount = 0;
        int bonesPerVertex = 1;
        VertexChannelsInfo layout;
        uint32_t outputFlags = kSkinOutputPosition;
    };
    // The cached program of a request (built on first use); null when it cannot be built.
    const SkinningProgramGLES* GetSkinningProgram(uint32_t outputFlags, int bonesPerVertex, TFMethodKind kind,
                                                  int capacity);
    void RunSkinningJob(const SkinningJobGLES& job);
    // Drops queued requests that read or write `buffer`.
    void ForgetSkinningJobsFor(const GfxBuffer* buffer);
    std::map<uint64_t, SkinningProgramGLES> m_SkinningPrograms;
    std::set<uint64_t> m_FailedSkinningPrograms;
    std::multimap<GLuint, SkinningJobGLES> m_SkinningJobs;
    GLuint m_SkinningFragmentShader = 0;
    // The compute skinning program for (bones per vertex, source count), built on first use; 0 when
    // it cannot be built (tried once).
    GLuint GetComputeSkinningProgram(int bonesPerVertex, int sourceCount);
    std::map<uint32_t, GLuint> m_ComputeSkinningPrograms;
    std::set<uint32_t> m_FailedComputeSkinningPrograms;

public:
    // ---- GPU timer queries (GfxDeviceGLES_Timers.cpp) ----
    // Measures the GPU time of the commands between BeginTimerQuery and EndTimerQuery, when the
    // capabilities have timer queries. One measurement runs at a time; 0 is never a query.
    TimerQuery BeginTimerQuery();
    void EndTimerQuery();
    bool IsTimerQueryReady(TimerQuery query) override;
    // The elapsed nanoseconds of an ended, ready query; false when it is not, or when the GPU's
    // timing was disturbed since (the measurement is then meaningless).
    bool GetTimerQueryResult(TimerQuery query, uint64_t* nanoseconds);
    void DeleteTimerQuery(TimerQuery query) override;
    size_t TimerQueryCount() const { return m_TimerQueries.size(); }

private:
    // Deletes every query (with `contextGone` they went with the context and are only forgotten).
    void ReleaseTimerQueries(bool contextGone);
    bool KnownTimerQuery(TimerQuery query, const char* what) const;
    std::set<GLuint> m_TimerQueries;
    GLuint m_RunningTimerQuery = 0;

public:
    // ---- GPU sync records (GpuSyncGLES.cpp) ----
    // With fence syncs (ES 3.0 on): a fence after the command, asked without waiting, deleted on
    // the context's thread (releases from other threads wait for it).
    void BeginGpuSyncRecordUse(GpuSyncRecord& record) override;
    void EndGpuSyncRecordUse(GpuSyncRecord& record) override;
    bool IsGpuSyncRecordComplete(const GpuSyncRecord& record) override;
    void ReleaseGpuSyncRecordHandle(GpuSyncRecord& record) override;
    size_t GpuSyncFenceCount() const { return m_GpuSyncFences.LiveCount(); }
    size_t GpuSyncDeferredFenceCount() const { return m_GpuSyncFences.DeferredCount(); }

private:
    // Deletes every fence (with `contextGone` they went with the context and are only forgotten).
    void ReleaseGpuSyncFences(bool contextGone);
    void DeleteDeferredGpuSyncFences();
    GpuSyncHandleTable<GLsync> m_GpuSyncFences;

public:
    // Textures (GfxDeviceGLES_Textures.cpp): each texture id names a record holding its GL texture.
    // Ids from 0x100000 on are refused with the resource table's range error: no record, no GL
    // texture, nothing uploaded.
    void SetTextures(int stage, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params) override;
    void RegisterNativeTexture(TextureID texture, void* native, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t flags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, int format,
                           int mipCount, uint32_t flags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t flags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height,
                              int depth, int format, int mipCount, uint32_t flags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int cubeCount,
                                int format, int mipCount, uint32_t flags) override;
    void DeleteTexture(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void UpdateTextureFromPlugin(GfxPluginDataCallback callback, TextureUpdateParams* params) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                            int destinationElement, int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX,
                           int destinationY) override;
    IntPair AllocateTexture2DStorage(TextureID texture, int width, int height, int format, int mipCount) override;
    void UploadTexture2DLevelData(TextureID texture, int width, int height, int format, int level,
                                  const void* data) override;
    // Render surfaces (GfxDeviceGLES_Surfaces.cpp): colour and depth storage as textures (when the
    // surface has a texture id and one sample) or renderbuffers (multisampled, or without a
    // texture), sample counts limited to the context's; aliases share one storage, which goes
    // with the last of them.
    int GetRenderSurfaceRecordSize(bool color) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    // Copies the source's colour into the destination (a multisampled source is resolved).
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    // Copies depth (and stencil, where both have it) of the active target into `destination` at
    // the size of `source` (the active target's depth surface), resolving multisampled depth.
    // Needs framebuffer blits; false (logged) without them or for surfaces without storage.
    bool ResolveDepthSurfaceGL(const RenderSurfaceBase* source, RenderSurfaceBase* destination);
    // The GL part of ResolveColorSurface (after the checks and the flush): a framebuffer blit from
    // `source` into `destination`, or a texture copy where the context has no blits.
    void ResolveColorSurfaceGL(FramebufferStateGLES& fb, RenderSurfaceBase* source, RenderSurfaceBase* destination);
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    // Copies the rectangle (x, y, width, height) of the current target into `color`'s texture at
    // (0, 0); refused (logged) outside either.
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    // The rectangle of the current target into an image of an 8-bit format (`destFormat`, rows
    // bottom first, `destRowBytes` apart), converting from RGBA8 when the formats differ, or of
    // four 32-bit floats (format 52) from a float render texture. False, logged, outside the
    // target, for a row size too small or a format it cannot write.
    bool ReadPixelsInto(int left, int bottom, int width, int height, int destFormat, uint8_t* dest,
                        size_t destRowBytes);
    // A native GL renderbuffer or 2D texture described as a surface (made with AllocRenderSurface
    // when `surface` is null), its format translated from the internal format; the device never
    // deletes the native object. A placeholder (flag 0x40) gets the record alone.
    RenderSurfaceBase* WrapNativeRenderTexture(RenderSurfaceBase* surface, const NativeSurfaceDescGLES& desc);
    // A native 2D texture entered under `texture` (a new id when 0) with the format and size of
    // `model` (RGBA8 and 1 x 1 without one); the id is answered (0, logged, when it cannot be).
    TextureID WrapNativeTexture(GLuint name, TextureID texture, const RenderSurfaceBase* model);
    // The 2D texture attached as colour 0 of a native framebuffer, wrapped as above; no texture
    // (logged) when the framebuffer has none.
    TextureID WrapFramebufferColorTexture(uint32_t framebuffer, const RenderSurfaceBase* model) override;
    TextureObjectsGLES& TextureObjects() { return m_TextureObjects; }
    // The record of an id (null for none, and, logged, for an id outside the table).
    TextureRecordGLES* FindTextureRecord(TextureID texture) const;
    // The record of an id, made and entered when absent; null (logged) for an id outside the table.
    TextureRecordGLES* GetOrCreateTextureRecord(TextureID texture);
    // The upload core: every face or layer and mip of `data` into the record's texture in the first
    // format of `format`'s fallback chain that can be sampled (converted when it differs). Answers
    // the bytes uploaded; 0, logged, when the data is shorter than its faces and mips, the format
    // has no usable form or the size is outside the supported sizes.
    size_t UploadTextureData(TextureRecordGLES& record, GLenum target, const uint8_t* data, size_t dataSize,
                             int width, int height, int depth, int format, int mipCount, int layers);
    // Draws texture `texture` over the current viewport with the device's blit program (made on
    // first use): uv = (0..1) * scale + offset (uvOffsetAndScale = x, y offset, then x, y scale).
    void BlitTexture(TextureID texture, const float uvOffsetAndScale[4], bool toSRGB = false);

private:
    // After the context is made: the texture layer for its capabilities. At device end (context
    // current): every texture, record and blit program the device made.
    void InitTextures();
    GLDefaultFramebufferInfo m_DefaultFramebuffer;
    void ReleaseTextures();
    void ForgetTextureRecord(TextureID texture, TextureRecordGLES* record);
    bool CreateSurfaceStorage(RenderSurfaceBase* surface, int format, bool depth);
    bool CreateColorSurfaceStorage(RenderSurfaceBase* surface, int format);
    bool CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat);
    // Drops one reference to the surface's storage: the last one deletes its texture (with the
    // texture id's record) and renderbuffers; a native surface's objects stay with their owner.
    void ReleaseSurfaceStorage(RenderSurfaceBase* surface, SurfaceStorageGLES* storage);
    // The copy behind GrabIntoRenderTexture, once the target is flushed and `storage` is known to
    // have a texture.
    void GrabIntoSurface(FramebufferStateGLES* fb, RenderSurfaceBase* color, const SurfaceStorageGLES* storage, int x,
                         int y, int width, int height);
    // Reads an RGBA8 rectangle of the active target (resolving a multisampled one first); with
    // `asFloat` four floats per pixel, from a render texture of a float format only.
    bool ReadActiveTarget(int left, int bottom, int width, int height, void* rgba, bool asFloat = false);
    // Whether the active target is a render texture whose colour surface has a float format.
    bool ActiveTargetIsFloat();
    // The framebuffer to read the active target from: itself, or a single-sample copy made into
    // `temporary` (a framebuffer and renderbuffer the caller deletes with DeleteTemporaryTarget).
    GLuint ReadableActiveFramebuffer(GLuint temporary[2]);
    void DeleteTemporaryTarget(GLuint temporary[2]);
    bool ReadbackRenderTexture(int left, int bottom, int width, int height, uint8_t* dest, int destWidth,
                               int destHeight, int destX, int destY);
    // Re-issues the framebuffer bindings the state cache holds (after direct binds).
    void RestoreFramebufferBindings();
    bool CheckCopy(const TextureRecordGLES* source, const TextureRecordGLES* destination);
    TextureObjectsGLES m_TextureObjects;
    // The ids whose records this device made (their GL textures go with the device).
    std::set<TextureID> m_TextureIds;
    // Drops the layout AllocateTexture2DStorage kept for `texture` (its texture goes).
    void ForgetTextureLayout(TextureID texture) { m_TextureLayouts.erase(texture); }
    // Layouts kept by AllocateTexture2DStorage for later level uploads.
    struct TextureLayout
    {
        int width = 0;
        int height = 0;
        int mipCount = 0;
        int format = 0;
    };
    std::map<TextureID, TextureLayout> m_TextureLayouts;
    BlitProgramGLES m_BlitPrograms[2];

    static void ImmediateClear(void* device, uint32_t flags, const float color[4], float depth, int stencil);
    void ClearNow(uint32_t flags, const float color[4], float depth, int stencil);
    // The device's state record at creation: the default state objects, then ResetDeviceState.
    void InitDeviceState();
    void ResetDeviceState(bool resetApi);
    void InitDefaultStates();
    void ApplyBlend(const BlendStateGLES* state);
    void ApplyRaster(const RasterStateGLES* state);
    void ApplyFrontFace();
    void ApplySRGBWrite();
    const BlendStateGLES* BlendWithMasks(const GfxBlendState& desc, uint8_t mask);
    const RasterStateGLES* RasterVariant(const GfxRasterState& desc);
    FramebufferStateGLES* Framebuffer() const { return m_Contexts.CurrentFramebufferState(); }

    template <class T>
    using Cache = std::map<std::string, std::unique_ptr<T>>;

    GfxDeviceRenderer m_Renderer = GfxDeviceRenderer::OpenGLES3;
    GLApi m_Api;
    GLContextRegistry m_Contexts;
    int m_BackBufferWidth = 0;
    int m_BackBufferHeight = 0;
    FrameSink* m_Sink = nullptr;
    uint64_t m_PresentCount = 0;
    bool m_Initialized = false;

    Cache<BlendStateGLES> m_BlendStates;
    Cache<DepthStateGLES> m_DepthStates;
    Cache<StencilStateGLES> m_StencilStates;
    Cache<RasterStateGLES> m_RasterStates;
    const BlendStateGLES* m_Blend = nullptr;
    const DepthStateGLES* m_Depth = nullptr;
    const StencilStateGLES* m_Stencil = nullptr;
    const RasterStateGLES* m_Raster = nullptr;
    // The raster state the engine last asked for (m_Raster may be its biased or forced variant).
    const RasterStateGLES* m_RequestedRaster = nullptr;
    int m_StencilRef = 0;
    const DepthStateGLES* defaultDepthState = nullptr;
    const BlendStateGLES* defaultBlendState = nullptr;
    bool m_OddNegativeScale = false;
    bool m_ScissorEnabled = false;
    bool srgbWriteRequested = false;
    bool srgbWriteApplied = false;
    bool m_WorldMatrixChanged = false;
    RectInt m_Viewport;
    RectInt m_Scissor;

    struct TextureUnit
    {
        GLuint name = kGLUnknownName;
        int samplerKey = -1;
        GLenum target = 0;
    };
    TextureUnit m_TextureUnitTable[kTextureUnitCount];
    int m_BoundUnitCount = 0;
    int m_ActiveUnit = -1;
    GLuint m_SamplerCache[kSamplerKeyCount] = {};
};

// The device for a renderer (8, 11 or 17), at the level the renderer and the selected rendering
// API give (ES 3.0 as GLESHostContextLevel makes it of the context), with the back buffer at the host
// screen's size (or the size set below); null, logged, when Init fails.
GfxDevice* CreateGfxDeviceGLES(GfxDeviceRenderer renderer);
// The level CreateGfxDeviceGLES uses: 17 gives 12, 8 gives 1, 11 gives the selected API value
// minus 1 for values 2..5 and 4 otherwise; other renderers 0.
GLContextLevel GLContextLevelForRenderer(GfxDeviceRenderer renderer, int selectedAPIValue);
// What the current context says of itself before a device runs on it: its version (0.0 when it
// cannot say: an ES 2.0 context or none) and the storage blocks its vertex shaders may declare.
struct GLESContextReport
{
    int majorVersion = 0;
    int minorVersion = 0;
    int vertexStorageBlocks = 0;
};
GLESContextReport ReportCurrentGLESContext();
// The level a device of this host runs at for the level the API gives: the phone's OpenGL ES 3
// contexts are 3.0 (level 2), while a driver here gives 3.1 or 3.2 under the same entry. Level 2
// becomes ES 3.1 (level 3) when the context is 3.1 or later and its vertex programs can read
// storage buffers (instanced mesh particles read their records there); every other level stays.
GLContextLevel GLESHostContextLevel(GLContextLevel level, const GLESContextReport& context);
// The back-buffer size of devices made from now on (0 x 0: the host screen's, else 1280 x 720).
void SetGLESBackBufferSize(int width, int height);
// The frame sink devices made from now on present into (null: none).
void SetGLESFrameSink(FrameSink* sink);
FrameSink* GetGLESFrameSink();
// Called once the device recovered from a lost context, in the new context (which is current):
// the platform rebuilds what it made in the old one (its display surfaces). Null removes it.
using GLESContextRecreatedHook = void (*)();
void SetGLESContextRecreatedHook(GLESContextRecreatedHook hook);

inline constexpr char kGLESErrorSource[] = "Runtime/GfxDevice/opengles/GfxDeviceGLES";
