#pragma once
// GfxDevice: the graphics device every rendering operation goes through (state changes, matrices,
// render targets, buffers, textures, programs, draws, compute, read-back, frames and present), and
// the process's device globals. Platform devices talk to a graphics API; a recording client may sit
// in front of one for a render thread. Engine code reaches the device through GetGfxDevice and never
// knows which kind it holds.
//
// The operations are listed in their fixed order. An operation marked "= 0" has no base behaviour:
// every concrete device supplies it. Every other one has the base behaviour written beside it; the
// base state it works on (built-in values, matrices, statistics, render-pass bookkeeping) lives in
// this class.
//
// The null device (GfxDeviceNull.h, renderer 4) draws nothing and answers every query as a valid
// device that has finished its work; it counts what it is asked to do. It is valid under any call
// order: ending a frame that is not open, presenting inside or outside a frame, finishing or
// invalidating with nothing submitted, or a plug-in end without its begin do nothing harmful.
//
// Ownership: InitializeGfxDevice (GfxDeviceSetup.h) makes the current device (memory label
// GfxDevice) and DestroyGfxDevice destroys it. Threads: the current device is the main thread's;
// the real device belongs to its owner thread. The only lock here is the lazy-creation mutex of
// GfxDeviceGetOrCreateLazyMember.

#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GeometryJobTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Matrix4x4Kernel.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Threads/CurrentThread.h"

struct GfxAsyncReadbackData;
struct GpuSyncRecord;
struct ComputeShaderKernel;
struct ComputeShaderCB;

// Which surfaces of a render texture a pool notification names.
enum GfxPooledSurfaceKind : uint32_t
{
    kPooledSurfaceColor = 0x2,
    kPooledSurfaceResolvedColor = 0x4,
    kPooledSurfaceDepth = 0x8,
    kPooledSurfaceDepthStencil = 0x10,
};

// When the device presents a rendered frame: the player loop presents either at the start of the
// next frame ("EarlyUpdate/PresentBeforeUpdate") or right after drawing ("PostLateUpdate/
// PresentAfterDraw"), and resets the frame statistics to match.
enum class GfxPresentQuery : int
{
    PresentBeforeUpdate = 0,
    PresentAfterDraw = 1,
};

// Frame statistics. ResetFrameStats zeroes the counters and the timing block; the limits block
// keeps its start values.
struct GfxDeviceStats
{
    uint64_t drawCalls = 0;
    uint64_t batches = 0;
    uint64_t triangles = 0;
    uint64_t vertices = 0;
    uint64_t dynamicBatchedDrawCalls = 0;
    uint64_t dynamicBatchedTriangles = 0;
    uint64_t dynamicBatchedVertices = 0;
    uint64_t batchedDraws = 0;
    uint32_t setPassCalls = 0;
    uint32_t renderTargetSwitches = 0;
    double dynamicBatchingTime = 0.0;
    double frameTime = 0.0;
};
struct GfxDeviceStatsLimits
{
    int32_t values[6] = {64, 64, 4, 4, 4, 0xC000};
};

// The base state SaveBuiltinParamsState copies out and RestoreBuiltinParamsState back.
struct GfxDeviceState
{
    BuiltinShaderParamValues builtins;
    Matrix4x4f world;
    Matrix4x4f projectionAsSet;
    Matrix4x4f worldView;
    bool worldViewDirty = false;
    bool insideFrame = false;
    int32_t cubemapFace = -1;
    int32_t mipLevel = 0;
    int32_t depthSlice = 0;
    int32_t stereoEyeIndexValue = 0;
    int32_t singlePassStereoMode = 0;
    int32_t activeStereoEye = 3;
    bool invertProjection = false;
    bool userBackface = false;
    int32_t forcedCullMode = -1;
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    bool stateDirty = true;
};

// An asynchronous command run by ExecuteAsync.
class GfxDeviceAsyncCommand
{
public:
    // The base of one job's scratch: what a pass hands the device per chunk it draws.
    class ArgScratch;
    virtual ~GfxDeviceAsyncCommand() = default;
    virtual void Execute() = 0;
    class GfxDevice* device = nullptr;
};

// A chunk's own state (its range, a copy of the pass state) is kept by the pass's scratch class,
// which derives from this; the device sets `device` before it runs the chunk.
class GfxDeviceAsyncCommand::ArgScratch : public GfxDeviceAsyncCommand
{
};

// One draw of a submitted chunk, copied unchanged to the device.
struct DynamicVBODrawRange
{
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    int32_t topology = 0;
};
static_assert(sizeof(DynamicVBODrawRange) == 24, "draw ranges are 24 bytes");
// Largest vertex or index part of one chunk (a bound on what a caller may ask for).
inline constexpr uint64_t kMaxDynamicChunkBytes = 256u * 1024u * 1024u;
// The graphics queue, where commands go unless a command buffer runs for another queue.
inline constexpr int32_t kGfxDefaultExecutionQueue = 3;

// The device's dynamic vertex buffer (created on first request through CreateDynamicVBO). The chunk
// protocol: AcquireChunk gives writable vertex (and index) memory in the handle, SubmitChunk ends
// the chunk with the counts written, RenderChunk draws it whole or as ranges. A buffer without the
// protocol grants no chunk. The buffer's thread only.
// One draw of a chunk in byte terms: where in the chunk its vertices and indices start and how many
// it takes. DrawChunk turns them into draw ranges; a vertex offset that is not a multiple of the
// stride is rounded up to the next whole vertex.
struct DynamicVBODrawParams
{
    uint32_t vertexStride = 0;
    uint32_t vertexOffset = 0;
    uint32_t vertexCount = 0;
    uint32_t indexSize = 0;
    uint32_t indexOffset = 0;
    uint32_t indexCount = 0;
};

// The process-wide frame counters of the dynamic buffers. The main frame number stamps the chunks
// taken on the main thread; DynamicVBOFrameAdvance, called once per rendered frame after the device
// ended it, starts the main chunk counter again, moves the main frame number on and returns the
// number it had before (the one handed to the device's EndDynamicVBOFrame). The render frame stamp
// belongs to buffers created on another thread and is set by their new-frame operation.
uint32_t DynamicVBOFrameAdvance();
uint32_t DynamicVBOMainFrameNumber();
uint32_t DynamicVBORenderFrameStamp();

class DynamicVBO
{
public:
    // The top bit of a handle's frame stamp marks a chunk taken by a buffer of another thread.
    static constexpr uint32_t kRenderThreadStampBit = 0x80000000u;

    DynamicVBO();
    virtual ~DynamicVBO() = default;
    // The buffer's new frame after frame `frameNumber` ended (DynamicVBOFrameAdvance's answer): its
    // chunks' space is recycled and the handles of earlier frames become stale.
    virtual void NewFrame(uint32_t frameNumber) = 0;
    virtual bool AcquireChunk(uint32_t /*vertexStride*/, uint32_t /*vertexCount*/, uint32_t /*indexStride*/,
                              uint32_t /*indexCount*/, int /*renderMode*/, DynamicVBOChunkHandle* /*handle*/)
    {
        return false;
    }
    virtual void SubmitChunk(const DynamicVBOChunkHandle& /*handle*/, uint32_t /*vertexCount*/,
                             uint32_t /*indexCount*/)
    {
    }
    // The draw argument is the channel mask of a chunk written in the default stream-0 layout of
    // those channels (0: no declaration).
    virtual void RenderChunk(const DynamicVBOChunkHandle& /*handle*/, uint32_t /*drawArgument*/,
                             const DynamicVBODrawRange* /*ranges*/, uint32_t /*rangeCount*/)
    {
    }
    // Draws a chunk whose vertices are in the given declaration's layout (immediate-mode vertices,
    // for one). A buffer that takes no declaration draws as RenderChunk without one.
    virtual void DrawRanges(const DynamicVBOChunkHandle& handle, VertexDeclaration* /*declaration*/,
                            const DynamicVBODrawRange* ranges, uint32_t rangeCount)
    {
        RenderChunk(handle, 0, ranges, rangeCount);
    }
    // A fresh handle: the next identifier of the process-wide chunk counter and the given stamp.
    static DynamicVBOChunkHandle NewChunkHandle(uint32_t frameStamp);

    // Draws a submitted chunk as the given byte-based draws (all of it when params is null or count
    // is 0), through DrawRanges.
    void DrawChunk(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration,
                   const DynamicVBODrawParams* params, uint32_t count);

    // Created on a thread other than the main thread: its chunks use the render counters.
    bool CreatedOffMainThread() const { return m_CreatedOffMainThread; }
    // The stamp a handle of this buffer must carry in the current frame (low 31 bits).
    uint32_t CurrentFrameStamp() const;
    // A handle with no chunk or one stamped in another frame is given the next chunk of the current
    // frame: its record index from the chunk counter of this buffer's thread, its stamp, no memory.
    // Returns whether the handle was renewed.
    bool ValidateChunkHandle(DynamicVBOChunkHandle& handle) const;
    // The record index a handle names (-1: none). Handle identifiers are record index + 1.
    static int32_t ChunkRecordIndex(const DynamicVBOChunkHandle& handle)
    {
        return handle.chunkId == 0 ? -1 : int32_t(handle.chunkId - 1);
    }
    // Which record table a handle's chunk lives in: 2 for render-thread chunks, else its parity.
    static uint32_t ChunkRecordTable(const DynamicVBOChunkHandle& handle)
    {
        return (handle.frameStamp & kRenderThreadStampBit) != 0 ? 2u : (handle.frameStamp & 1u);
    }

protected:
    // The shared part of a new frame: the render chunk counter starts again and the render frame
    // stamp becomes frameIndex + 1.
    static void BeginRenderFrame(uint32_t frameIndex);

private:
    bool m_CreatedOffMainThread = false;
};

class GfxDevice
{
public:
    explicit GfxDevice(MemLabelId label);
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;
    // A number no other device of the process had (from 1), so caches of device objects can tell a
    // new device at the address of a destroyed one.
    uint64_t GetDeviceSerial() const { return m_DeviceSerial; }

    // Lifetime and global state.
    virtual void InvalidateState();
    virtual void BeforePluginRender() { InvalidateState(); }
    virtual void AfterPluginRender() { InvalidateState(); }
    // The threaded client's names of device operations: each is the operation it forwards to, so
    // callers written against the client reach every device the same way.
    void BeginPluginRendering() { BeforePluginRender(); }
    void EndPluginRendering() { AfterPluginRender(); }
    void Flush() { FlushCommands(); }
    void FinishRendering() { FinishCommands(); }
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return CreateSkinPoseBuffer(); }
    void InitGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) { InitSkinPoseBuffer(buffer); }
    GPUSkinPoseBuffer* CreateAndInitGPUSkinPoseBuffer() { return CreateAndInitSkinPoseBuffer(); }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) { DeleteSkinPoseBuffer(buffer); }
    void UpdateTextureWithCallback(GfxPluginDataCallback callback, TextureUpdateParams* params)
    {
        UpdateTextureFromPlugin(callback, params);
    }
    virtual int GetApiLevel() { return 0; }
    virtual void SetActiveShaderTier(int tier);
    virtual void SetDeviceStateWord(int32_t value) { m_DeviceStateWord = value; }
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool invert);
    virtual void BlendBarrier() {}
    virtual int GetAsyncCommandParallelism(int itemCount);
    virtual int QueryDeviceLimit() { return 128; }
    // The same slots under the names the platform devices' code gives them: the context level,
    // the shader tier and the device word set by the platform layer, the parallelism wanted for a
    // single item and the batch limit.
    int GetDeviceLevel() { return GetApiLevel(); }
    void SetDeviceCapsFlag(int tier) { SetActiveShaderTier(tier); }
    void SetDeviceIntSetting(int32_t value) { SetDeviceStateWord(value); }
    int GetDefaultOne() { return GetAsyncCommandParallelism(1); }
    int GetDefaultBatchLimit() { return QueryDeviceLimit(); }

    // Fixed-function state objects.
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    // The reference of the current stencil state alone (the state stays). Every device with a stencil
    // test overrides it; the base has no state to apply it to.
    virtual void SetStencilRef(int /*stencilRef*/) {}
    virtual void SetDisplayListStateValue(int32_t value) { m_DisplayListStateValue = value; }
    void SetDeviceFlagWord(int32_t value) { SetDisplayListStateValue(value); }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(int mode) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() = 0;

    // Matrices and stereo.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);
    // Inline, as GetWorldViewMatrix: a caller that knows the device's type sets the world matrix and
    // reads the product without a call or a reload of either matrix.
    virtual void SetWorldMatrix(const Matrix4x4f& matrix)
    {
        m_State.world = matrix;
        m_State.worldViewDirty = true;
    }
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual void UpdateStereoViewProjection(int eye);
    virtual void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix);
    virtual void GetStereoMatrix(int eye, int kind, Matrix4x4f* out);
    virtual void SetStereoWorldSpaceCameraPos(int eye, const Vector4f& position);
    virtual void SetStereoScaleOffsets(const Vector4f offsets[2]);
    virtual void SetStereoConstantBuffers(int /*left*/, int /*right*/, int /*target*/, int /*size*/) {}
    // The platform devices' name of the same operation.
    void LinkStereoConstantBuffers(int left, int right, int target, int size)
    {
        SetStereoConstantBuffers(left, right, target, size);
    }
    virtual void SetStereoActiveEye(int eye);
    virtual void SaveStereoMatrices();
    virtual void RestoreStereoMatrices();
    // The view matrix times the world matrix, made again only after either changed.
    virtual const Matrix4x4f& GetWorldViewMatrix()
    {
        if (m_State.worldViewDirty)
        {
            // The three matrices are distinct members, so the kernel needs no aliasing copy.
            Matrix4x4fMultiplyInline(m_State.builtins.matrices[kBuiltinMatrixView].m_Data,
                                     m_State.world.m_Data, m_State.worldView.m_Data);
            m_State.worldViewDirty = false;
        }
        return m_State.worldView;
    }
    virtual const Matrix4x4f& GetWorldMatrix() { return m_State.world; }
    virtual const Matrix4x4f& GetViewMatrix() { return m_State.builtins.matrices[kBuiltinMatrixView]; }
    virtual const Matrix4x4f& GetProjectionMatrix() { return m_State.projectionAsSet; }
    virtual const Matrix4x4f& GetDeviceProjectionMatrix()
    {
        return m_State.builtins.matrices[kBuiltinMatrixProjection];
    }
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool keepOpenGLConvention, bool invertY);
    virtual void SetOddNegativeScale(bool odd) = 0;

    // Viewport, scissor, textures, programs and constants.
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() = 0;
    virtual RectInt GetDeviceViewport() { return GetViewport(); }
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() = 0;
    virtual RectInt GetScissorRect() = 0;
    virtual void SetTextures(int stage, int count, const GfxTextureParam* textures) = 0;
    virtual void SetShaderStageBindings(int /*stage*/, int /*count*/, const uint32_t (* /*bindings*/)[2]) {}
    virtual void SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params) = 0;
    virtual void ApplyShaderPropertiesCopied(const ShaderPropertySheet& properties) = 0;
    // The shared form takes a reference-counted sheet (made with new under its label) that nobody
    // changes while a reference is out: the threaded client hands the render thread a reference of
    // its own instead of a copy. Otherwise as the copied form.
    virtual void ApplyShaderPropertiesShared(const ShaderPropertySheet& properties)
    {
        ApplyShaderPropertiesCopied(properties);
    }
    virtual GpuProgram* CreateGpuProgram(int programType, const ShaderSource& source,
                                         CreateGpuProgramOutput& output);
    virtual void SetShadersMainThread(const GpuProgram* const* programs, const void* values,
                                      int stageCount) = 0;
    virtual bool IsShaderActive(int stage) = 0;
    virtual void DestroyGpuProgramParameters(GpuProgramParameters* parameters) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void UpdateConstantBuffer(int /*name*/, int /*size*/, const void* /*data*/, int /*dataSize*/) {}
    virtual void SetConstantBufferBindings(const CBBinding* /*current*/, const CBBinding* /*previous*/,
                                           int /*count*/, int /*flags*/)
    {
    }
    // The platform devices' name of the same operation, its pairs in (old, new) order: each entry
    // whose (name, size) pair changed moves its bind point from the old pair's buffer to the new's.
    void RebindConstantBuffers(const CBBinding* oldPairs, const CBBinding* newPairs, int count, int value)
    {
        SetConstantBufferBindings(newPairs, oldPairs, count, value);
    }
    virtual void AllocateConstantBufferScratch(void** out, int unused, const int* sizes, int count);
    virtual void UpdateConstantBuffersFromJob(JobFence& fence, void** blocks, const CBBinding* ids,
                                              const int* sizes, int count);

    // Buffers, vertex input and draws.
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) = 0;
    virtual void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) = 0;
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) = 0;
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) = 0;
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) = 0;
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;
    virtual void DrawBufferBatch(const GfxBatchDesc& /*batch*/) {}
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& /*channels*/)
    {
        return nullptr;
    }
    // A stream of vertexCount default vertices of a kind (GfxDeviceGeometryJobs.h), grown on demand;
    // stride 0 over one vertex where the device allows zero strides. Empty for an unknown kind.
    virtual VertexStreamSource GetDefaultVertexBuffer(int kind, uint32_t vertexCount);
    virtual void DrawBuffers(GfxBuffer* /*indexBuffer*/, const VertexStreamSource* /*streams*/,
                             int /*streamCount*/, const DrawBuffersRange* /*ranges*/, int /*rangeCount*/,
                             VertexDeclaration* /*declaration*/)
    {
    }
    virtual void DrawBuffersIndirect(GfxBuffer* /*indexBuffer*/, const VertexStreamSource* /*streams*/,
                                     int /*streamCount*/, int /*topology*/, ComputeBufferID /*args*/,
                                     uint32_t /*argsOffset*/, VertexDeclaration* /*declaration*/)
    {
    }
    // Geometry jobs (GeometryJobTypes.h, GfxDeviceGeometryJobs.cpp). Mapping, unmapping, uploads and
    // draws stay on the device's thread; the jobs only write the memory handed to them.
    // Maps each job's buffer ranges, fills its record and schedules jobFunction for all of them in
    // one batch, each job under its instruction's fence.
    virtual void ScheduleGeometryJobs(GeometryJobFunc jobFunction, const GeometryJobInstruction* jobs,
                                      uint32_t count);
    // The same over 16-byte aligned scratch memory of each job's size, uploaded into its compute
    // buffer when the job is ended; postSchedule, when given, is called with each job's fence.
    virtual void ScheduleComputeBufferJobs(GeometryJobFunc jobFunction,
                                           GeometryJobPostScheduleFunc postSchedule,
                                           const ComputeBufferJobInstruction* jobs, uint32_t count);
    // Finishes the previous dynamic-VBO job, takes one chunk of the dynamic vertex buffer for all
    // entries (topology as the chunk's render mode), fills each entry's write pointers and runs
    // jobFunction(userData, i) for every entry in one batch, then completion(userData) once all of
    // them ran (on a worker). The chunk stays pending until the next such call, the chunk's draw
    // (DrawDynamicVBOGeometryJobChunk) or EndGeometryJobFrame. chunkOut (optional) receives the
    // chunk; answers the jobs' fence (empty when nothing was scheduled: completion then ran at once).
    virtual JobFence ScheduleDynamicVBOGeometryJob(JobForEachFunc jobFunction, JobFunc completion,
                                                   void* userData, DynamicVBOGeometryJobEntry* entries,
                                                   uint32_t count, GfxPrimitiveType topology,
                                                   DynamicVBOChunkHandle* chunkOut);
    // Waits for the job the fence names and unmaps (or uploads) what it wrote; nothing for a fence
    // already ended or never handed out.
    virtual void EndGeometryJob(GeometryJobFence fence);
    // Ends every geometry job and the pending dynamic-VBO job, and resets the fence table.
    virtual void EndGeometryJobFrame();
    virtual void WaitOnPendingJobFences();
    // Dynamic batching: many small meshes transformed on the CPU into one dynamic-VBO chunk and drawn
    // at once. Begin answers whether a chunk was granted; without one Append and End do nothing.
    virtual bool BeginDynamicBatching(uint32_t channelMask, uint32_t vertexStride,
                                      VertexDeclaration* declaration, uint32_t vertexCount,
                                      uint32_t indexCount, GfxPrimitiveType topology);
    virtual void AppendToDynamicBatch(const DynamicBatchSource& source, uint32_t channelMask,
                                      uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                      uint32_t indexCount, const Matrix4x4f& matrix);
    virtual void EndDynamicBatching(uint32_t transformType);
    virtual void CountBatchedDraw() { ++m_Stats.batchedDraws; }
    virtual void ReleaseSharedMeshData(SharedMeshData* data);
    virtual void ReleaseSharedTextureData(SharedTextureData* data);
    virtual void ReleaseThreadSharedObject(GfxThreadSharedObject* object);

    // Skinning.
    virtual GPUSkinPoseBuffer* CreateSkinPoseBuffer() { return nullptr; }
    virtual void InitSkinPoseBuffer(GPUSkinPoseBuffer* /*buffer*/) {}
    virtual GPUSkinPoseBuffer* CreateAndInitSkinPoseBuffer();
    virtual void DeleteSkinPoseBuffer(GPUSkinPoseBuffer* /*buffer*/) {}
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* /*buffer*/, SkinPoseData* /*pose*/) {}
    virtual void SkinMeshOnGPU() {}
    // One GPU skinning request with a pose buffer: vertexCount vertices of the source streams
    // (layout as the mesh's channels) into destination, written packed (position, then normal and
    // tangent as outputFlags bits 1 and 2 ask). False when the device cannot skin on the GPU, and
    // the caller skins on the CPU instead.
    virtual bool SkinOnGPUWithPose(const VertexStreamSource* /*sources*/, int /*sourceCount*/,
                                   GPUSkinPoseBuffer* /*pose*/, GfxBuffer* /*destination*/,
                                   int /*vertexCount*/, int /*bonesPerVertex*/,
                                   const VertexChannelsInfo& /*layout*/, uint32_t /*outputFlags*/,
                                   bool /*executeNow*/)
    {
        return false;
    }
    // One compute skinning request: vertexCount vertices of the source streams (layout as the mesh's
    // channels) into destination, in stream 0's record layout with the position, normal and tangent
    // (channelBits bits 0-2) skinned by the pose buffer's 64-byte matrices. False when the device
    // cannot skin with compute, and the caller skins another way.
    virtual bool SkinOnGPUCompute(const VertexStreamSource* /*sources*/, int /*sourceCount*/,
                                      GfxBuffer* /*pose*/, GfxBuffer* /*destination*/, int /*vertexCount*/,
                                      int /*bonesPerVertex*/, const VertexChannelsInfo& /*layout*/,
                                      uint32_t /*channelBits*/)
    {
        return false;
    }
    // Skins vertexCount vertices of sourceVertices (position, optional normal and tangent: channelMask)
    // with skinWeights (1, 2 or 4 bones per vertex) and the bone matrices into output, with the
    // built-in skinning compute shader (BuiltinComputeShader.h); nothing without it.
    virtual void SkinMeshWithComputeShader(ComputeBufferID bones, GfxBuffer* sourceVertices,
                                           GfxBuffer* skinWeights, GfxBuffer* output, uint32_t vertexCount,
                                           uint32_t bonesPerVertex, uint32_t channelMask);
    virtual void UpdateSkinBonesBuffer(ComputeBuffer* /*buffer*/, BoneData* /*bones*/) {}

    // Render surfaces and render targets (GfxDeviceRenderTargets.cpp).
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID textureID, int width, int height,
                                                        int samples, int depth, int dimension, int format,
                                                        uint32_t flags);
    // `layers`: the slices of a 2D-array (or 3D) target the depth must cover, one for any other.
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID textureID, int width, int height,
                                                        int samples, int dimension, int depthFormat,
                                                        uint32_t flags, int layers = 1);
    virtual void DestroyRenderSurface(RenderSurfaceBase*& surface);
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase* /*color*/, RenderSurfaceBase* /*depth*/) {}
    virtual void DiscardContents(RenderSurfaceBase*& surface) = 0;
    virtual void ResetActiveTargetsContentState() {}
    virtual void ResetRenderSurfaceFlags(RenderSurfaceBase* /*surface*/) {}
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int index) = 0;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() = 0;
    virtual int GetActiveRenderTargetCount() = 0;
    virtual int GetActiveRenderTargets(RenderSurfaceBase** colors, RenderSurfaceBase** depth);
    virtual int GetCurrentTargetWidth();
    virtual int GetCurrentTargetHeight();
    virtual bool IsCurrentTargetBackBuffer();
    virtual RenderSurfaceBase* GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    virtual void SetDynamicResolutionScale(const ScaleRecord* /*scale*/) {}
    virtual int GetRenderSurfaceRecordSize(bool color) = 0;
    virtual RenderSurfaceBase* AllocRenderSurface(bool color);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int format) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) = 0;
    virtual void ReleaseColorSurfaceTempMemory(RenderSurfaceBase* /*surface*/, int /*value*/) {}
    virtual void ReleaseDepthSurfaceTempMemory(RenderSurfaceBase* /*surface*/, int /*value*/) {}
    virtual void AssignColorSurfaceTempMemory(RenderSurfaceBase* /*surface*/, int /*a*/, int /*b*/, int /*c*/,
                                              int /*d*/)
    {
    }
    virtual void AssignDepthSurfaceTempMemory(RenderSurfaceBase* /*surface*/, int /*part*/, int /*a*/,
                                              int /*b*/, int /*c*/, int /*d*/)
    {
    }
    virtual void SetRenderSurfaceScale(RenderSurfaceBase* /*surface*/, float /*widthScale*/,
                                       float /*heightScale*/)
    {
    }
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual void AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    virtual void IncrementRenderSurfaceVersion(RenderSurfaceBase* /*surface*/, int /*previousID*/) {}
    virtual bool IsRenderTargetSizeSupported(int width, int height);
    virtual void PrepareRenderSurfaceForUse(RenderSurfaceBase* /*surface*/, uint32_t /*flags*/) {}

    // Textures.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture);
    virtual void EnsureResolveTextureID(RenderSurfaceBase* /*surface*/) {}
    virtual void RegisterNativeTexture(TextureID texture, void* native, int kind);
    virtual void UnregisterNativeTexture(TextureID texture);
    // The colour attachment of a native framebuffer entered as a texture with the size and format of
    // `model`; its id, or no texture where the device cannot (the base device never can).
    virtual TextureID WrapFramebufferColorTexture(uint32_t /*framebuffer*/, const RenderSurfaceBase* /*model*/)
    {
        return kNoTextureID;
    }
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize,
                                 int width, int height, int format, int mipCount, uint32_t flags) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel,
                                        int x, int y, int width, int height, int format) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size,
                                   int format, int mipCount, uint32_t flags) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                 int depth, int format, int mipCount, uint32_t flags) = 0;
    virtual void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width,
                                      int height, int depth, int format, int mipCount, uint32_t flags) = 0;
    virtual void UploadTextureCubeArray(TextureID /*texture*/, const uint8_t* /*data*/,
                                        size_t /*elementSize*/, int /*width*/, int /*cubeCount*/,
                                        int /*format*/, int /*mipCount*/, uint32_t /*flags*/)
    {
    }
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void GenerateMips(RenderSurfaceBase* /*surface*/) {}
    // The platform devices' name of the same operation.
    void GenerateRenderSurfaceMips(RenderSurfaceBase* surface) { GenerateMips(surface); }
    // A pooled render texture's surfaces are handed out again (unpooled) or given back to the pool
    // (pooled); `kinds` (GfxPooledSurfaceKind bits) says which of the three are present, the depth
    // surface as depth or as depth-stencil. Devices that keep no per-surface residency ignore both.
    virtual void OnSurfacesUnpooled(uint32_t /*kinds*/, RenderSurfaceBase* /*color*/,
                                    RenderSurfaceBase* /*resolvedColor*/, RenderSurfaceBase* /*depth*/)
    {
    }
    virtual void OnSurfacesPooled(uint32_t /*kinds*/, RenderSurfaceBase* /*color*/,
                                  RenderSurfaceBase* /*resolvedColor*/, RenderSurfaceBase* /*depth*/)
    {
    }
    virtual void CopyTexture(TextureID /*source*/, TextureID /*destination*/) {}
    virtual void CopyTextureElement(TextureID /*source*/, int /*sourceElement*/, int /*sourceMip*/,
                                    TextureID /*destination*/, int /*destinationElement*/,
                                    int /*destinationMip*/)
    {
    }
    virtual void CopyTextureRegion(TextureID /*source*/, int /*sourceElement*/, int /*sourceMip*/, int /*x*/,
                                   int /*y*/, int /*width*/, int /*height*/, TextureID /*destination*/,
                                   int /*destinationElement*/, int /*destinationMip*/, int /*destinationX*/,
                                   int /*destinationY*/)
    {
    }
    virtual IntPair AllocateTexture2DStorage(TextureID /*texture*/, int /*width*/, int /*height*/,
                                             int /*format*/, int /*mipCount*/)
    {
        return IntPair{1, 1};
    }
    virtual void UploadTexture2DLevelData(TextureID /*texture*/, int /*width*/, int /*height*/,
                                          int /*format*/, int /*level*/, const void* /*data*/)
    {
    }

    // Frames, presentation and synchronisation.
    virtual bool IsPresentEnabled() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrameEx(int /*value*/) { PresentFrame(); }
    virtual void EndDynamicVBOFrame(uint32_t frameNumber);
    virtual bool IsValidState() { return true; }
    // Whether rendering may go on now; work that only feeds the frame's rendering (video textures)
    // skips itself while the answer is false.
    virtual bool CanRender() { return true; }
    virtual bool HandleInvalidState() { return true; }
    virtual void FlushCommands() {}
    virtual void FinishCommands() = 0;
    // A display's rendering begins (the answer is the display's pass count, 0 here: no device of
    // this host renders displays apart); the two queries below answer 0 on every device here.
    virtual int BeginDisplayRendering() { return 0; }
    virtual int EmptyQueryB() { return 0; }
    virtual int EmptyQueryC() { return 0; }
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t /*fence*/) {}
    // The queue that recorded commands go to (kGfxDefaultExecutionQueue, the graphics queue, unless
    // a command buffer runs for another). The devices of this host have no asynchronous compute
    // queue: the switch is kept and answered, and work still runs in order on the one queue.
    virtual void SetCurrentExecutionQueue(int32_t queue) { m_CurrentExecutionQueue = queue; }
    int32_t GetCurrentExecutionQueue() const { return m_CurrentExecutionQueue; }
    // A command buffer's GPU fence (an opaque record the buffer owns) updated once the work before it
    // reaches `stage`, and waited on before the work after it; nothing on a device with one queue,
    // where every command already follows the ones before it.
    virtual void UpdateGPUFence(void* /*fence*/, int32_t /*stage*/) {}
    virtual void WaitOnGPUFence(void* /*fence*/, int32_t /*stage*/) {}
    // GPU sync records (GpuSyncPool.h): begin and end a record's use around a command (the device
    // stores what it needs in the record's handle), whether the command behind the handle has
    // finished, and the release of the handle when the record goes back to the pool. A device
    // without such records answers finished and keeps nothing.
    virtual void BeginGpuSyncRecordUse(GpuSyncRecord& /*record*/) {}
    virtual void EndGpuSyncRecordUse(GpuSyncRecord& /*record*/) {}
    virtual bool IsGpuSyncRecordComplete(const GpuSyncRecord& /*record*/) { return true; }
    virtual void ReleaseGpuSyncRecordHandle(GpuSyncRecord& /*record*/) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    // Immediate mode.
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(GfxPrimitiveType type, uint32_t channelMask);
    virtual void ImmediateEnd();

    // Read-back, drawing preparation and statistics.
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                               int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y,
                                       int width, int height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void ApplySinglePassStereoConstants() {}
    virtual void ResetBackBufferSurfaces() {}
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveDrawStats();
    virtual void RestoreDrawStats();
    virtual void SynchronizeStats() {}
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void GetGlobalDepthBias(float* bias, float* slopeBias);

    // Names, native handles and plug-ins.
    virtual void SetTextureName(TextureID /*texture*/, const char* /*name*/) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase* /*surface*/, const char* /*name*/) {}
    virtual void SetBufferName(GfxBuffer* /*buffer*/, const char* /*name*/) {}
    virtual void SetGpuProgramName(GpuProgram* /*program*/, const char* /*name*/) {}
    virtual int GetDefaultRenderTextureFormat();
    virtual int GetDefaultHDRRenderTextureFormat();
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual void* GetNativeTexturePointer(TextureID /*texture*/) { return nullptr; }
    virtual void* GetNativeBufferPointer(GfxBuffer* /*buffer*/) { return nullptr; }
    virtual void InsertCallbackWithData(GfxPluginDataCallback callback, int eventId, void* data,
                                        int dataSize);
    virtual void InsertPluginDataCallback(GfxPluginDataCallback callback, void* data)
    {
        InsertCallbackWithData(callback, 6, data, 0);
    }
    virtual void UpdateTextureFromPlugin(GfxPluginDataCallback /*callback*/, TextureUpdateParams* /*params*/)
    {
    }
    virtual void NotifyPluginsOfDeviceEvent(int event);
    // BeforePluginRender, callback(eventId), AfterPluginRender. A null callback sends the event to
    // every plug-in through the installed render-event hook; without a hook it is refused (logged).
    virtual void InsertPluginEvent(GfxPluginEventCallback callback, int eventId);

    // Compute.
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID /*id*/) {}
    virtual void SetComputeBufferData(ComputeBufferID /*buffer*/, const void* /*data*/, size_t /*size*/,
                                      size_t /*offset*/)
    {
    }
    virtual void GetComputeBufferData(ComputeBufferID /*buffer*/, void* /*dest*/, size_t /*size*/,
                                      size_t /*offset*/)
    {
    }
    virtual void SetComputeBufferCounterValue(ComputeBufferID /*buffer*/, uint32_t /*value*/) {}
    virtual void CopyComputeBufferCount(ComputeBufferID /*source*/, ComputeBufferID /*destination*/,
                                        uint32_t /*offset*/)
    {
    }
    virtual GfxAsyncReadbackData* CreateAsyncReadbackData();
    virtual void DeleteAsyncReadbackData(GfxAsyncReadbackData* data);
    virtual void RequestAsyncReadbackData(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest& request);
    virtual void UpdateAsyncReadbackData(GfxAsyncReadbackData* /*data*/, bool /*wait*/) {}
    virtual void SetRandomWriteTargetTexture(int /*index*/, TextureID /*texture*/) {}
    virtual void SetRandomWriteTargetBuffer(int /*index*/, ComputeBuffer* /*buffer*/) {}
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasActiveRandomWriteTarget() { return false; }
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t* /*code*/, size_t /*codeSize*/,
                                                      const char* /*name*/)
    {
        return 0;
    }
    virtual void DestroyComputeProgram(ComputeProgramHandle& /*handle*/) {}
    // Fills the kernel's tables (thread-group size, resources, bind points) from its program: the
    // variant's constant buffers and the loose uniforms are added to. With resourcesResolved the
    // tables come from stored data and only bind points are refreshed. Runs where the device's
    // context is (the threaded client waits for it). Nothing on a device without reflection.
    virtual void ResolveComputeProgramResources(ComputeProgramHandle /*handle*/,
                                                ComputeShaderKernel& /*kernel*/,
                                                std::vector<ComputeShaderCB>& /*variantBuffers*/,
                                                std::vector<GfxComputeLooseUniform>& /*looseUniforms*/,
                                                bool /*resourcesResolved*/)
    {
    }
    // Binds what the next dispatch uses.
    virtual void UpdateComputeResources(const GfxComputeResourceLists& /*lists*/) {}
    virtual void CreateComputeConstantBuffers(int /*count*/, const uint32_t* /*sizes*/,
                                              ComputeBufferID* /*out*/)
    {
    }
    virtual void DestroyComputeConstantBuffers(int /*count*/, ComputeBufferID* /*buffers*/) {}
    // Sets a loose uniform of the program from byteCount / 4 values.
    virtual void SetComputeUniform(ComputeProgramHandle /*handle*/, const GfxComputeUniform& /*uniform*/,
                                   size_t /*byteCount*/, const void* /*data*/)
    {
    }
    // A kernel's constant buffers before its dispatch: buffer i (of `buffers`, made by
    // CreateComputeConstantBuffers) holds sizes[i] bytes at offsets[i] of the dataSize bytes of
    // data and is bound at bindings[i] (negative: not bound); bit i of dirtyMask (i below 32) says
    // its bytes changed since its last upload.
    virtual void UpdateComputeConstantBuffers(int /*count*/, const ComputeBufferID* /*buffers*/,
                                              uint32_t /*dirtyMask*/, const uint8_t* /*data*/,
                                              size_t /*dataSize*/, const uint32_t* /*sizes*/,
                                              const uint32_t* /*offsets*/, const int32_t* /*bindings*/)
    {
    }
    virtual void PrepareComputeTextures() {}
    virtual void PrepareComputeDispatch(ComputeProgramHandle /*handle*/) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle /*handle*/, int /*x*/, int /*y*/, int /*z*/) {}
    virtual void DispatchComputeProgramIndirect(ComputeProgramHandle /*handle*/, ComputeBufferID /*args*/,
                                                uint32_t /*offset*/)
    {
    }
    virtual void NotifyCommandBufferKind(int /*kind*/) {}
    virtual void DrawNullGeometry(int /*topology*/, int /*vertexCount*/, int /*instanceCount*/) {}
    virtual void DrawNullGeometryIndirect(int /*topology*/, ComputeBufferID /*args*/, uint32_t /*offset*/) {}
    virtual void DrawIndexedNullGeometry(int /*topology*/, GfxBuffer* /*indexBuffer*/, int /*indexCount*/,
                                         int /*instanceCount*/, int /*startIndex*/)
    {
    }
    virtual void DrawIndexedNullGeometryIndirect(int /*topology*/, GfxBuffer* /*indexBuffer*/,
                                                 ComputeBufferID /*args*/, uint32_t /*offset*/)
    {
    }

    // Stereo targets, displays, uploads and state copies.
    virtual void SetStereoTarget(int /*eye*/) {}
    virtual void ResetStereoTarget() {}
    virtual void SetSinglePassStereo(int mode);
    virtual void IssueVRDeviceEvent(int eventId, void* data);
    virtual int GetDeviceHashSeed() { return 0; }
    virtual void SetActiveDisplay(int /*displayIndex*/) {}
    virtual void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB);
    virtual void SyncAsyncResourceUpload(int timeSliceMs, UploadFence fence);
    virtual void SaveBuiltinParamsState(GfxDeviceState& out);
    virtual void RestoreBuiltinParamsState(const GfxDeviceState& state);
    virtual void CopyStateFrom(GfxDevice& other);
    virtual bool ShouldEndDynamicVBOFrame() { return true; }
    virtual void SetOwnerThread(pthread_t /*thread*/) {}
    virtual void ExecuteAsync(int count, GfxAsyncSetupFunc setup, GfxDeviceAsyncCommand** commands,
                              void* userData, JobFence& dependsOn);
    virtual RenderSurfaceBase** AllocRenderSurfaceProxy() { return nullptr; }
    virtual void InitRenderSurfaceProxy(RenderSurfaceBase** out, RenderSurfaceBase* /*source*/,
                                        RenderSurfaceBase* value)
    {
        *out = value;
    }
    virtual int FreeRenderSurfaceProxy(RenderSurfaceBase** slot)
    {
        *slot = nullptr;
        return 0;
    }
    virtual void BeginProfileEvent(const void* /*marker*/, int /*value*/) {}
    virtual void EndProfileEvent(const void* /*marker*/, int /*value*/) {}
    virtual DynamicVBO* CreateDynamicVBO() = 0;
    virtual void SetRenderTargets(const RenderTargetSetup& setup) = 0;
    virtual bool IsTimerQueryReady(TimerQuery /*query*/) { return true; }
    virtual void DeleteTimerQuery(TimerQuery /*query*/) {}
    virtual void BeginRenderPass(const RenderPassSetup& setup);
    virtual void NextSubPass();
    virtual void EndRenderPass();

    // Additions of this engine's own, after the list: identity and the player's queries.
    virtual GfxDeviceRenderer GetRenderer() const = 0;
    virtual bool IsInsideFrame() const { return m_State.insideFrame; }
    virtual GfxPresentQuery GetPresentQuery() const { return GfxPresentQuery::PresentAfterDraw; }
    // Whether the device can take another frame now (custom render textures update only then).
    virtual bool IsReadyForNewFrame() const { return true; }
    // True when commands are recorded for a render thread instead of run here.
    virtual bool IsThreaded() const { return false; }
    // The player's colour space: true for linear (player setting m_ActiveColorSpace 1).
    virtual void SetUsesLinearColorSpace(bool linear) { m_LinearColorSpace = linear; }
    virtual bool UsesLinearColorSpace() const { return m_LinearColorSpace; }
    virtual int GetActiveDisplay() const { return 0; }
    virtual int GetStereoActiveEye() const { return m_State.activeStereoEye; }
    // A new geometry-job fence from the device's fence table (pending until EndGeometryJob or the
    // frame's end); kNoGeometryJobFence (logged) when the table is full.
    virtual GeometryJobFence CreateGeometryJobFence();
    // Draws the chunk of the last ScheduleDynamicVBOGeometryJob once its jobs have written it (waits
    // for them and submits the chunk first): whole without ranges, else the ranges. channelMask is
    // the draw argument of the chunk (the layout of its vertices).
    virtual void DrawDynamicVBOGeometryJobChunk(uint32_t channelMask, const DynamicVBODrawRange* ranges,
                                                uint32_t rangeCount);

    // Base state readers (non-virtual).
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    // Pass set-ups since the device was made (every pass application counts one).
    void CountPassSetUp() { ++m_PassSetUps; }
    uint64_t GetPassSetUpCount() const { return m_PassSetUps; }
    const GfxDeviceStatsLimits& GetStatsLimits() const { return m_StatsLimits; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_State.builtins; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_State.builtins; }
    // The single-pass stereo record (matrices, viewports, scissors and the stereo constant buffers)
    // and the implementation a device installs for it (the do-nothing one until then).
    SinglePassStereoSupport& GetStereoSupport() { return m_StereoSupport; }
    void InstallSinglePassStereoImpl(ISinglePassStereoImpl* impl) { m_StereoSupport.Initialize(impl, this); }
    bool GetInvertProjectionMatrix() const { return m_State.invertProjection; }
    bool GetUserBackfaceMode() const { return m_State.userBackface; }
    int GetForcedCullMode() const { return m_State.forcedCullMode; }
    bool IsStateDirty() const { return m_State.stateDirty; }
    void ClearStateDirty() { m_State.stateDirty = false; }
    uint32_t GetMatrixDirtyBits() const { return m_MatrixDirtyBits; }
    int32_t GetDeviceStateWord() const { return m_DeviceStateWord; }
    int32_t GetDisplayListStateValue() const { return m_DisplayListStateValue; }
    int GetCurrentMipLevel() const { return m_State.mipLevel; }
    int GetCurrentCubemapFace() const { return m_State.cubemapFace; }
    int GetCurrentDepthSlice() const { return m_State.depthSlice; }
    int GetSinglePassStereoMode() const { return m_State.singlePassStereoMode; }
    int GetStereoEyeIndexValue() const { return m_State.stereoEyeIndexValue; }
    void SetStereoEyeIndexValue(int eye)
    {
        m_State.stereoEyeIndexValue = eye;
        m_State.stateDirty = true;
    }
    int GetCurrentSubPassIndex() const { return m_CurrentSubPass; }
    // The immediate-mode recorder the Immediate* operations forward to (ImmediateModeRecorder.h).
    ImmediateModeRecorder& GetImmediateModeRecorder() { return m_Immediate; }
    int32_t GetFramebufferInputName(int index) const { return m_FBInputNames[index & 7]; }
    // Fences that WaitOnPendingJobFences waits for.
    void AddPendingJobFence(const JobFence& fence);
    // The texture IDs this device made for itself, freed when it is destroyed.
    void AddOwnedTextureID(TextureID texture);

    // Render-target and render-pass bookkeeping of the emulation (GfxDeviceRenderTargets.cpp).
    struct SubPassActions
    {
        uint8_t colorLoad[kMaxSupportedRenderTargets] = {};
        uint8_t colorStore[kMaxSupportedRenderTargets] = {};
        uint8_t depthLoad = 0;
        uint8_t depthStore = 0;
    };
    const dynamic_array<SubPassActions>& GetSubPassActions() const { return m_SubPassActions; }
    const RenderPassSetup& GetStoredRenderPass() const { return m_RenderPass; }
    // The mip level, cube face (-1 none) and depth slice of the render targets being set; the state
    // is marked changed.
    void StoreRenderTargetPlacement(int mipLevel, int cubemapFace, int depthSlice);

    // GetVertexDeclaration through the caller's most-recently-used cache: 0 mesh drawing, 1 geometry
    // jobs, 2 sprite, canvas and dynamic mesh drawing, 3 unused. Null for an index outside 0 to 3.
    // The device's thread only.
    VertexDeclaration* GetCachedVertexDeclaration(const VertexChannelsInfo& channels, int cacheIndex);

protected:
    friend void GfxDeviceInvertProjectionForTests(GfxDevice&);
    friend class GfxDeviceValidated;

    SinglePassStereoSupport m_StereoSupport;
    MemLabelId m_MemLabel;
    VertexDeclarationMRUCache m_VertexDeclarationMRU[4];
    // The base state, saved and restored as one record.
    GfxDeviceState m_State;
    GfxDeviceStats m_Stats;
    uint64_t m_PassSetUps = 0;
    GfxDeviceStatsLimits m_StatsLimits;
    bool m_StatsOn = false;
    double m_StatsStart = 0.0;
    GfxDeviceStats m_SavedStats;
    bool m_Recording = false;
    bool m_RecordingSecond = false;
    int32_t m_DisplayListStateValue = 0;
    uint32_t m_MatrixDirtyBits = 0;
    // The last view matrix SetViewMatrix inverted and its inverse: a view loaded again (a pass loads
    // its view before and after its draws) copies the inverse instead of computing it anew.
    Matrix4x4f m_InvertedView;
    Matrix4x4f m_InverseOfInvertedView;
    bool m_HasInvertedView = false;
    int32_t m_DeviceStateWord = 0;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    ImmediateModeRecorder m_Immediate;
    dynamic_array<JobFence> m_PendingFences;
    RenderPassSetup m_RenderPass;
    int32_t m_CurrentSubPass = -1;
    dynamic_array<SubPassActions> m_SubPassActions;
    dynamic_array<TextureID> m_OwnedTextureIDs;
    bool m_LinearColorSpace = false;
    int32_t m_CurrentExecutionQueue = kGfxDefaultExecutionQueue;
    int32_t m_FBInputNames[8] = {};
    // The shared quad index buffers (GfxDeviceGeometry.h), made on first request.
    friend struct GfxDeviceGeometryAccess;
    GfxBuffer* m_QuadIndexBuffer16 = nullptr;
    GfxBuffer* m_QuadIndexBuffer32 = nullptr;
    uint32_t m_QuadIndexBuffer32Quads = 0;
    // Geometry jobs, fences, the pending dynamic-VBO job, the dynamic batch and the default vertex
    // streams (GfxDeviceGeometryJobs.cpp), made on first use.
    friend struct GfxGeometryJobAccess;
    struct GfxGeometryJobState* m_GeometryJobs = nullptr;
    GfxGeometryJobState& GeometryJobState();
    void FinishDynamicVBOGeometryJob();

private:
    uint64_t m_DeviceSerial = 0;
    friend DynamicVBO& GfxDeviceGetOrCreateLazyMember(GfxDevice& device);
    friend void GfxDeviceReleaseResources(GfxDevice& device);
    DynamicVBO* m_DynamicVBO = nullptr;
};

// A device that may be driven directly from a thread other than the main thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    using GfxDevice::GfxDevice;
    // Logs that the threadable path binds programs through its helper, and does nothing else.
    void SetShadersMainThread(const GpuProgram* const* programs, const void* values, int stageCount) override;
    virtual void OnDeviceThreadAttached(bool /*attached*/) {}
    // Recording for the render thread begins; nothing to prepare on the devices of this host.
    virtual void BeginThreadedRecording() {}
    virtual void SetShadersThreadable(const GpuProgram* const* programs, const void* values,
                                      int stageCount) = 0;
};

// Device globals. GetGfxDevice answers the current device; while none exists it logs an error (once
// until a device is created) and answers an inert null device, so a caller never reaches through
// null; callers that may run before creation test IsGfxDeviceCreated first.
GfxDevice& GetGfxDevice();
inline GfxDevice& CurrentGfxDevice()
{
    return GetGfxDevice();
}
bool IsGfxDeviceCreated();
// Null while no device exists.
GfxDevice* GetGfxDevicePtr();
// The current device's CanRender; false while no device exists.
bool GfxDeviceCanRender();
void SetGfxDevice(GfxDevice* device);
GfxDevice* RealGfxDevicePtr();
GfxDevice& RealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
bool IsRealGfxDeviceThread();
void SetRealGfxDeviceThreadOwnership(pthread_t thread);
pthread_t GetRealGfxDeviceThreadOwnership();
// Tells the device-event hook, destroys the current device (the real one with it when they are the
// same), then resets the capabilities' cached tables, clears the global texture map and frees the
// renderer support object and the GPU profiling manager. Nothing happens without a device.
void DestroyGfxDevice();
// Destroys the real device alone (when it must go apart from a client).
void DestroyRealGfxDevice();
// The device's dynamic vertex buffer, made by CreateDynamicVBO on the first call (once, under the
// lazy-creation mutex, also when threads race).
DynamicVBO& GfxDeviceGetOrCreateLazyMember(GfxDevice& device);
// Destroys the lazily created members (the dynamic vertex buffer, the default vertex streams); the
// next request makes them again. A device whose dynamic buffer calls back into it (GenericDynamicVBO) calls
// this from its own destructor, while its operations are still its own. Not while another thread uses them.
void GfxDeviceReleaseResources(GfxDevice& device);

// The engine's plug-in render-event dispatch, which InsertPluginEvent calls for a null callback; it
// brackets each plug-in's call with the device's begin/end itself. Installed by the engine's plug-in
// table at static initialisation; null removes it. Main thread.
using GfxPluginRenderEventHook = void (*)(int eventId);
void SetGfxPluginRenderEventHook(GfxPluginRenderEventHook hook);
GfxPluginRenderEventHook GetGfxPluginRenderEventHook();

// What a device tells the engine's plug-in dispatch; the values are what plug-ins receive.
enum class GfxDeviceEventType : int32_t
{
    kInitialize = 0,
    kShutdown = 1,
};
// Called with kInitialize right after InitializeGfxDevice made the current device and with kShutdown
// right before DestroyGfxDevice destroys it (the device is still current then). The engine installs
// its plug-in dispatch here; null removes it. Main thread.
using GfxDeviceEventHook = void (*)(GfxDeviceRenderer renderer, GfxDeviceEventType eventType);
void SetGfxDeviceEventHook(GfxDeviceEventHook hook);
GfxDeviceEventHook GetGfxDeviceEventHook();

// The mesh code's release of a shared mesh block (one reference let go, the block freed by the last),
// which ReleaseSharedMeshData calls: the mesh unit installs it when it starts, since the blocks are
// the mesh code's own. Without one the device lets nothing go.
using SharedMeshDataReleaseFunc = void (*)(SharedMeshData* data);
void SetSharedMeshDataReleaseFunc(SharedMeshDataReleaseFunc release);

// The time-sliced asynchronous upload step of the current device; nothing when no device exists.
// Negative arguments are refused with a logged error.
void AsyncUploadTimeSlicedUpdate(int timeSliceMs, int bufferSizeMB);

// Part of the device's stereo helpers: eye selection of single-pass draws.
void ComputeStereoEyeIndex(GfxDevice& device, int eye);
bool IsStereoEyeSelected(const GfxDevice& device, bool flag, uint32_t mask, bool flag2);

// Flips rect vertically inside the surface's height when the surface is a back buffer or carries
// kSurfaceCreateFlipped, clamping it to the surface.
void FlipRectForTarget(const RenderSurfaceBase* surface, RectInt& rect);
// The largest centred rectangle of the source's aspect inside the destination (all zero when a
// source size is 0).
RectInt CalculateAspectFitRect(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
// Reloads graphics resources after the device lost them: bit 2 the textures, bit 1 the shaders
// (which this platform cannot: logged), bit 0 the render textures, through the reloaders installed
// with SetGfxResourceReloaders.
void ReloadGraphicsResources(uint32_t flags);
using GfxResourceReloader = void (*)();
void SetGfxResourceReloaders(GfxResourceReloader textures, GfxResourceReloader renderTextures);

// Shader feature level 0..7 of a set of requirement bits, and the shader target of that level.
int GetShaderFeatureLevel(uint32_t requirementFlags);
int GetShaderTargetForRequirements(uint32_t requirementFlags);

// Creates the device (GfxDeviceSetup.h gives the selection and threading rules) and answers it, or
// null (logged) when none could be made or one exists already.
GfxDevice* InitializeGfxDevice();
