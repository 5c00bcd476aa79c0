#pragma once
// GfxDeviceClient: the device the engine talks to when the graphics threading mode is not direct.
// It keeps the state callers read back on the main thread, then either calls the real device at
// once (a client without a thread, or while the main thread holds device ownership) or appends a
// command to the stream that the worker executes on the render thread.
//
// Operations come in families: recorded (state, matrices, viewport and scissor, clears, state
// objects, texture uploads and deletes, buffer contents, immediate geometry, draws without geometry,
// statistics, plug-in events, frames, presents, fences, screenshots); answered from the client's own
// state (viewport, scissor, sRGB and wireframe flags); forwarded at once in every mode (buffer
// creation and the capability queries); and the rest, which run on the real device while the main
// thread holds device ownership (an ownership round trip when the render thread holds it), so every
// operation is correct in every mode and the recorded ones cost no exchange.
//
// Ownership: the client owns its worker, its streams and its client-side state objects (freed with
// the client; entries are never removed before). Threads: every client operation on the main
// thread. The destructor records the quit command, waits for the render thread to leave its loop and
// joins it.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <type_traits>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/GfxDevice/threaded/GfxCommandConvert.h"
#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

class ThreadedStreamBuffer;
class ThreadedDisplayList;

inline constexpr size_t kGfxClientRingSize = 8u * 1024u * 1024u;
inline constexpr char kGfxCpuFenceTooNewText[] = "CPU fence is invalid or very old!";
// Logged (after the operation's name) when an operation would wait for a render thread that does
// not run.
inline constexpr char kGfxNoRenderThreadText[] = "cannot be answered: the render thread is not running";

// The four kinds of state object: S(Kind) for DeviceKindState made from GfxKindState.
#define GFX_STATE_KINDS(S) S(Blend) S(Depth) S(Stencil) S(Raster)
// The client-side stand-in of a state object: the description it was made from, then the real
// device's object (filled by whichever thread creates it).
template <class Desc, class Real>
struct GfxClientStateObject
{
    Desc desc;
    Real* real = nullptr;
};
// The stencil object a recorded SetStencilState names for a reference alone (SetStencilRef recorded
// into a display list): the worker then sets only the reference, so a replay keeps the stencil state
// current at replay time. Never a state the client hands out.
void* GfxStencilReferenceOnlyMarker();

// What the client hands out for a compute program or a compute constant buffer: the real device's
// handle, written once by whichever thread creates the real object (0 until then), and for a
// constant buffer its size.
struct GfxComputeCell
{
    std::atomic<intptr_t> real{0};
    uint32_t size = 0;
};
// The client's render surface: the base fields, which callers read and set on the main thread, then
// the real device's record (made by whichever thread owns the device; read only by that thread) and
// the content state, which only the main thread keeps: 0 after a reset, 1 cleared, 2 drawn into, 3
// left bound to nothing with contents. The real record receives a copy of the base fields when its
// platform surface is made, with the resolve link turned into the resolve wrapper's real record.
struct GfxClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real = nullptr;
    int32_t contentState = 0;
};
// The real record behind a client surface (null for null).
inline RenderSurfaceBase* GfxRealSurfaceOf(RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<GfxClientRenderSurface*>(surface)->real : nullptr;
}
// What a client argument is on the real device: a render surface is its wrapper's real record, a
// state object its real state, every other value itself.
inline RenderSurfaceBase* GfxClientToReal(RenderSurfaceBase* surface)
{
    return GfxRealSurfaceOf(surface);
}
inline const RenderSurfaceBase* GfxClientToReal(const RenderSurfaceBase* surface)
{
    return GfxRealSurfaceOf(const_cast<RenderSurfaceBase*>(surface));
}
// A client state object's real state (null for null).
template <class Desc, class Real>
Real* GfxRealStateOf(const Real* state)
{
    return state != nullptr ? reinterpret_cast<const GfxClientStateObject<Desc, Real>*>(state)->real
                            : nullptr;
}
inline DeviceBlendState* GfxClientToReal(const DeviceBlendState* state)
{
    return GfxRealStateOf<GfxBlendState>(state);
}
inline DeviceDepthState* GfxClientToReal(const DeviceDepthState* state)
{
    return GfxRealStateOf<GfxDepthState>(state);
}
inline DeviceStencilState* GfxClientToReal(const DeviceStencilState* state)
{
    return GfxRealStateOf<GfxStencilState>(state);
}
inline DeviceRasterState* GfxClientToReal(const DeviceRasterState* state)
{
    return GfxRealStateOf<GfxRasterState>(state);
}
template <class T>
T&& GfxClientToReal(T&& value)
{
    return static_cast<T&&>(value);
}
// The base fields of a wrapper as the real record takes them: the resolve link becomes the resolve
// wrapper's real record and the record is not a plain texture.
inline RenderSurfaceBase GfxRealSurfaceFields(const RenderSurfaceBase& wrapper)
{
    RenderSurfaceBase fields = wrapper;
    fields.resolveSurface = GfxRealSurfaceOf(wrapper.resolveSurface);
    fields.plainTexture = 0;
    return fields;
}

// The real setup of a client setup: wrappers become their real records (with the resolve link
// translated), a wrapper without a record the real device's back buffer. An empty entry stays empty,
// as it would be given to the device directly (a colour target without depth must not gain the
// back buffer's depth). The thread that owns the device.
RenderTargetSetup GfxRealRenderTargetSetup(GfxDevice& real, const RenderTargetSetup& setup);

// A client pass with every attachment's wrapper turned into its real record.
RenderPassSetup GfxRealRenderPassSetup(const RenderPassSetup& setup);

// Most constant buffers one CreateComputeConstantBuffers call makes.
inline constexpr int kMaxComputeConstantBuffers = 16;
// Most entries of each of a dispatch's resource lists, and most bytes of a loose uniform's values,
// one command carries.
inline constexpr uint32_t kGfxMaxComputeListEntries = 1024;
inline constexpr size_t kGfxMaxComputeUniformBytes = 64 * 1024;

class GfxDeviceClient : public GfxDevice
{
public:
    // threaded: record for a render thread (modes 2 to 4); otherwise every operation reaches the
    // real device at once. ringSize: the stream's size (8 MiB in the player).
    GfxDeviceClient(MemLabelId label, bool threaded, size_t ringSize);
    ~GfxDeviceClient() override;

    // Attaches the real device, mirrors its capabilities and, when threaded, starts the render thread
    // and hands it ownership. False (logged) for a null device or when the thread cannot start; a
    // client whose thread could not start carries on without one (every operation reaches the device
    // at once).
    bool Connect(GfxDevice* realDevice);

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    bool IsSerializing() const { return m_Serialize; }
    bool IsThreaded() const override { return m_Threaded; }
    // The stream to the render thread (null without a thread). Tests only.
    ThreadedStreamBuffer* GetCommandQueueForTests() const { return m_CommandQueue; }
    // ---- Display lists ----
    // Starts recording the following operations into a display list instead of running them (also
    // on a client without a thread). False (logged) while a recording is open.
    bool BeginRecording();
    // Ends the recording. A replayable recording becomes a list (one reference for the caller), not
    // run yet. A recording holding an operation that cannot be replayed runs once, now, and answers
    // null. The shader property values recorded are the list's patches.
    ThreadedDisplayList* EndRecording();
    // Ends the recording and runs the new list once, now, with the values of sheet. A replayable
    // recording gives the list in out (one reference for the caller) and true; one that cannot be
    // replayed gives null and false, its operations having taken effect once.
    bool EndRecording(ThreadedDisplayList** out, const ShaderPropertySheet& sheet);
    bool IsRecording() const { return m_RecordDepth > 0; }
    // A value set while recording is the list's: each call of the list sets it again.
    void SetDisplayListStateValue(int32_t value) override;
    // Runs the list in order with the operations around it: queued for the render thread (which
    // drops the reference the call adds), or at once without a thread. Its patches take their
    // values from sheet and the client's built-in values as they are at the call; without a sheet
    // the values recorded.
    void CallDisplayList(ThreadedDisplayList* list, const ShaderPropertySheet* sheet = nullptr);

    // Total ticks the main thread waited for ring space (process-wide), and its reset.
    static uint64_t GetMainThreadStallTicks();
    static void ResetMainThreadStallTicks();

    // ---- Frames, fences, ownership ----
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override { PresentFrameEx(-1); }
    void PresentFrameEx(int value) override;
    bool IsPresentEnabled() override;
    void FinishCommands() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    bool IsValidState() override;
    // The real device's answer; true while there is none.
    bool CanRender() override;
    bool HandleInvalidState() override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    GfxDeviceRenderer GetRenderer() const override;
    // GPU sync records: the begin and end of a record's use travel with the command they surround
    // (a display list holding them is not replayable). Off the render thread the client cannot ask
    // the device, so a record is not finished there (the render thread's poll at each frame end
    // decides); a release from the client's thread hands the handle to the render thread, from any
    // other thread it goes to the real device, which keeps what it may not free there.
    bool IsGpuSyncRecordComplete(const GpuSyncRecord& record) override;
    void ReleaseGpuSyncRecordHandle(GpuSyncRecord& record) override;

    // ---- Global state ----
    void InvalidateState() override;
    void BeforePluginRender() override {}
    void AfterPluginRender() override {}
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    int GetAsyncCommandParallelism(int itemCount) override;
    // Answered from the capability mirror taken at connection (the device hash seed is refreshed at
    // each frame begin while the main thread holds the device), never by reaching into a device
    // the render thread owns.
    int QueryDeviceLimit() override { return m_CapsDeviceLimit; }
    int GetApiLevel() override { return m_CapsApiLevel; }
    int GetDeviceHashSeed() override { return m_DeviceHashSeed; }
    // The real device's default streams of kinds 0 and 1, taken at connection; none for other kinds.
    VertexStreamSource GetDefaultVertexBuffer(int kind, uint32_t vertexCount) override;

    // ---- State objects ----
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRef(int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() override { return m_Wireframe; }

    // ---- Matrices and stereo ----
    void SetStereoActiveEye(int eye) override;

    // ---- Viewport, scissor, textures, programs ----
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorState == 1; }
    RectInt GetScissorRect() override { return m_Scissor; }
    void SetTextures(int stage, int count, const GfxTextureParam* textures) override;
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    void ApplyShaderPropertiesShared(const ShaderPropertySheet& properties) override;
    void SetShadersMainThread(const GpuProgram* const* programs, const void* values, int stageCount) override;
    bool IsShaderActive(int stage) override;
    // A program still bound leaves the stages it supplied inactive (in the main stream and in an open
    // recording), so no later query or binding takes the destroyed program for a bound one.
    void DestroyGpuProgram(GpuProgram* program) override;
    // Made by the real device on the thread that owns it: the render thread, with the caller waiting,
    // or at once while the main thread holds the device or without a thread.
    GpuProgram* CreateGpuProgram(int programType, const ShaderSource& source,
                                 CreateGpuProgramOutput& output) override;
    void UpdateConstantBuffer(int name, int size, const void* data, int dataSize) override;
    void SetShaderStageBindings(int stage, int count, const uint32_t (*bindings)[2]) override;
    // While serializing the blocks are the client's own (temporary-job memory); the render thread
    // waits for the job's fence, uploads each block and frees it.
    void AllocateConstantBufferScratch(void** out, int unused, const int* sizes, int count) override;
    void UpdateConstantBuffersFromJob(JobFence& fence, void** blocks, const CBBinding* ids, const int* sizes,
                                      int count) override;
    void SetConstantBufferBindings(const CBBinding* current, const CBBinding* previous, int count,
                                   int flags) override;

    // ---- Buffers and draws ----
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             int topology, ComputeBufferID args, uint32_t argsOffset,
                             VertexDeclaration* declaration) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size, size_t offset) override;
    // Synchronous: dest holds the bytes when it returns.
    void GetComputeBufferData(ComputeBufferID buffer, void* dest, size_t size, size_t offset) override;
    // The real device's declaration (its cache answers any thread while a render thread runs).
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        return m_RealDevice->GetVertexDeclaration(channels);
    }

    // ---- Render surfaces: the client hands out wrappers (GfxClientRenderSurface) ----
    // Discarding sets the load action to don't-care and the content state to 0 first.
    void DiscardContents(RenderSurfaceBase*& surface) override;
    void ResetActiveTargetsContentState() override;
    void ResetRenderSurfaceFlags(RenderSurfaceBase* surface) override;
    // Answered from the bound targets, or inside a render pass from the current sub-pass.
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    // The client's back-buffer wrappers (their real records are the real device's back buffers).
    RenderSurfaceBase* GetBackBufferColorSurface() override { return &m_BackBufferColorWrapper; }
    RenderSurfaceBase* GetBackBufferDepthSurface() override { return &m_BackBufferDepthWrapper; }
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void ResetBackBufferSurfaces() override;
    void SetActiveDisplay(int displayIndex) override;
    int GetRenderSurfaceRecordSize(bool) override { return int(sizeof(GfxClientRenderSurface)); }
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void IncrementRenderSurfaceVersion(RenderSurfaceBase* surface, int previousID) override;
    // Render passes: the base emulation on the client (recording its targets and clears) unless the
    // capabilities say the device runs passes itself; then the pass is recorded whole and the real
    // device gets it with real surfaces through the validated entry points.
    void BeginRenderPass(const RenderPassSetup& setup) override;
    void NextSubPass() override;
    void EndRenderPass() override;
    // Keeps the bound targets (and their content states), logs "Dimensions of color surface does not
    // match dimensions of depth surface" for a colour and depth pair of different sizes, and sets
    // the real setup (wrappers turned into real records, records never made into the back buffer) through
    // the validated setter on the real device.
    void SetRenderTargets(const RenderTargetSetup& setup) override;

    // ---- Textures ----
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
    // Synchronous: the pair is (1, 1) until the device answers.
    IntPair AllocateTexture2DStorage(TextureID texture, int width, int height, int format,
                                     int mipCount) override;
    void UploadTexture2DLevelData(TextureID texture, int width, int height, int format, int level,
                                  const void* data) override;
    void UpdateTextureFromPlugin(GfxPluginDataCallback callback, TextureUpdateParams* params) override;

    // ---- Immediate mode ----
    void ImmediateEnd() override;

    // ---- Read-back, statistics ----
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    // Marks the bound targets drawn into (while statistics are collected); the real device's draws
    // prepare themselves.
    void BeforeDrawCall() override;
    void BeginFrameStats() override;
    void SynchronizeStats() override;

    // ---- Plug-ins, stereo targets, uploads, profiling ----
    void InsertCallbackWithData(GfxPluginDataCallback callback, int eventId, void* data,
                                int dataSize) override;
    void SetSinglePassStereo(int mode) override;
    DynamicVBO* CreateDynamicVBO() override;
    // Compute programs are cells (ComputeProgramHandle holds the cell's address); constant buffers
    // are the client's own identifiers of cells, since an identifier cannot hold an address.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize,
                                              const char* name) override;
    void DestroyComputeProgram(ComputeProgramHandle& handle) override;
    void PrepareComputeDispatch(ComputeProgramHandle handle) override;
    void DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID args,
                                        uint32_t offset) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferID* out) override;
    void DestroyComputeConstantBuffers(int count, ComputeBufferID* buffers) override;
    // Waits for the render thread (the program's reflection needs the device's context).
    void ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                        std::vector<ComputeShaderCB>& variantBuffers,
                                        std::vector<GfxComputeLooseUniform>& looseUniforms,
                                        bool resourcesResolved) override;
    // The lists, the uniform's values and the constant buffers' bytes are copied into the stream;
    // constant buffers go as their cells (unknown identifiers as none).
    void UpdateComputeResources(const GfxComputeResourceLists& lists) override;
    void SetComputeUniform(ComputeProgramHandle handle, const GfxComputeUniform& uniform, size_t byteCount,
                           const void* data) override;
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                                      const uint8_t* data, size_t dataSize, const uint32_t* sizes,
                                      const uint32_t* offsets, const int32_t* bindings) override;
    // Asynchronous read-back through ThreadedAsyncReadbackData. The commands always go to the ring,
    // also while a display list records (a list may run twice or never).
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadbackData(GfxAsyncReadbackData* data,
                                  const GfxAsyncReadbackRequest& request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override;
    // Names travel in the stream with their zero; a recording holding one is not replayable.
#define GFX_NAME_DECLARE(name, Object) void name(Object object, const char* text) override;
    GFX_NAME_COMMANDS(GFX_NAME_DECLARE)
#undef GFX_NAME_DECLARE
    // Streams and ranges are copied into the stream (counts checked: at most kGfxMaxDrawStreams
    // streams and kGfxMaxDrawRanges ranges).
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    // The generated commands (rows G and M of the command table): recorded, or called on the real
    // device at once.
#define GFX_CLIENT_DECLARE(id, name, flags, fields, how) GFX_CMD_BY_KIND(GFX_CLIENT_DECLARE_, name, how)
#define GFX_CLIENT_DECLARE_Gen(name, parameters, arguments) void name parameters override;
#define GFX_CLIENT_DECLARE_Mirror(name, parameters, arguments) void name parameters override;
#define GFX_CLIENT_DECLARE_Hook(name, parameters, arguments)
#define GFX_CLIENT_DECLARE_Hand(name, reason, why)
    GFX_COMMAND_TABLE(GFX_CLIENT_DECLARE, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A, GFX_CMD_TAG_G, GFX_CMD_TAG_M,
                      GFX_CMD_TAG_K, GFX_CMD_TAG_H)
#undef GFX_CLIENT_DECLARE
#undef GFX_CLIENT_DECLARE_Gen
#undef GFX_CLIENT_DECLARE_Mirror
#undef GFX_CLIENT_DECLARE_Hook
#undef GFX_CLIENT_DECLARE_Hand
    // Geometry jobs: the client hands out fences from its own table (the base CreateGeometryJobFence
    // on the client); the real device's base implementation maps, schedules and ends the jobs (on the
    // render thread while threaded) under real fences the worker makes for the client's. An ended
    // or unknown fence is ignored.
    void ScheduleGeometryJobs(GeometryJobFunc jobFunction, const GeometryJobInstruction* jobs,
                              uint32_t count) override;
    void ScheduleComputeBufferJobs(GeometryJobFunc jobFunction, GeometryJobPostScheduleFunc postSchedule,
                                   const ComputeBufferJobInstruction* jobs, uint32_t count) override;
    void EndGeometryJob(GeometryJobFence fence) override;
    void EndGeometryJobFrame() override;
    // Dynamic batches are filled and drawn by the real device's base implementation (on the render
    // thread while threaded); the client checks each mesh, copies it into the stream and counts the
    // batch's statistics as the device does. Begin answers whether the batch was accepted (while
    // threaded the real device's chunk is not waited for: a refused chunk makes the batch draw nothing).
    bool BeginDynamicBatching(uint32_t channelMask, uint32_t vertexStride, VertexDeclaration* declaration,
                              uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology) override;
    void AppendToDynamicBatch(const DynamicBatchSource& source, uint32_t channelMask, uint32_t firstVertex,
                              uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                              const Matrix4x4f& matrix) override;
    void EndDynamicBatching(uint32_t transformType) override;
    // The client's dynamic buffer's frame end (recorded while threaded) and its chunk commands.
    void RecordEndDynamicVBOFrame(uint32_t frameNumber);
    void RecordDynamicVBOChunk(uint32_t vertexStride, uint32_t indexStride, uint32_t vertexCount,
                               uint32_t indexCount, int renderMode, const DynamicVBOChunkHandle& handle,
                               const void* vertices, const void* indices);
    void RecordDynamicVBODraw(const DynamicVBOChunkHandle& handle, uint32_t drawArgument,
                              VertexDeclaration* declaration, const DynamicVBODrawRange* ranges,
                              uint32_t rangeCount);

protected:
    // Starts the worker's render thread (StartRenderThread); false when it cannot start.
    virtual bool StartWorkerThread();

private:
    void RecordShaderProperties(const ShaderPropertySheet& properties);
    // The patches of the lanes just recorded at byte offset base of the recording.
    void RecordPropertyPatches(int32_t base);
    // What the client keeps of the device's state after a call of list.
    void LeaveDisplayListState(const ThreadedDisplayList& list);
    // Records a program binding whose values are in the shared bind form (10037) and notes the
    // stages it makes active. False when the binding must run on the real device at once.
    bool RecordShaders(const GpuProgram* const* programs, const GfxShaderStageBind* binds, int stageCount);
    // Notes for queue record level which of the bound programs supplies each stage (its own stage
    // mask, else its slot's stage); with fromPrograms the programs also decide which stages are
    // active, otherwise the level's activity is kept as the device answered it.
    void NoteStagePrograms(int level, const GpuProgram* const* programs, int stageCount, bool fromPrograms);
    friend GfxDevice* CreateGfxDeviceClientForMode(GfxDeviceRenderer renderer, size_t ringSize);
    // Mirrors a changed value in the base (mirror), then records it or calls the real device.
    template <class Record, class Mirror, class T>
    void RecordChange(Mirror mirror, void (GfxDevice::*operation)(T), T value)
    {
        mirror();
        RecordOrCall<Record>(operation, value);
    }
    template <class Record, class Emulate>
    void RecordPassStep(Emulate emulate, void (*validated)(GfxDevice&));
    using ClientBlendState = GfxClientStateObject<GfxBlendState, DeviceBlendState>;
    using ClientDepthState = GfxClientStateObject<GfxDepthState, DeviceDepthState>;
    using ClientStencilState = GfxClientStateObject<GfxStencilState, DeviceStencilState>;
    using ClientRasterState = GfxClientStateObject<GfxRasterState, DeviceRasterState>;
    // Makes state (null: unknown) the client's current stencil state; inside a recording, the
    // list's when recorded, else the main stream's (it ran at once).
    void NoteStencilState(const ClientStencilState* state, bool recorded);
    // State objects keyed by the bytes of their description's key form (GfxStateKeyDesc): a key of
    // the description's fixed size, compared as such.
    template <class Desc>
    using StateKey = std::array<uint8_t, sizeof(Desc)>;
    template <class Object>
    using StateCache = std::map<StateKey<decltype(Object::desc)>, Object*>;

    // Whether a command with these table flags is recorded now.
    bool Records(uint32_t flags) const
    {
        if (m_RecordDepth > 0 && (flags & kGfxCmdSync) != 0)
            return false; // a synchronous operation runs now (and makes the recording not replayable)
        // Recorded whenever threaded, also while the main thread holds device ownership (fences
        // must stay on the ring), and into every display list (a list recorded on a client
        // without a thread keeps its draws).
        if ((flags & kGfxCmdThreaded) != 0)
            return m_Threaded || m_RecordDepth > 0;
        // Everything else, synchronous operations included, runs on the real device at once while
        // the main thread holds ownership: recorded then, the render thread would use the device
        // the main thread is using.
        return m_Serialize;
    }
    template <class Record>
    bool Records()
    {
        const bool records = Records(Record::kFlags);
        if (records && m_RecordDepth > 0 && (Record::kFlags & kGfxCmdNotReplayable) != 0)
            m_NotRecordable = true;
        return records;
    }
    template <class Record>
    void Write(const Record& record)
    {
        m_Writer->Write(record);
    }
    // The one guard of every wait for the render thread: true when a render thread runs to answer;
    // otherwise logs that the operation cannot be answered and gives false, so the caller returns its
    // failure value instead of waiting for a signal that cannot come. Checked before a synchronous
    // command is recorded (its record may point at the caller's stack).
    bool RenderThreadAnswers(const char* operation) const;
    // Publishes, then waits for signal from the render thread; false (logged) without one.
    bool WaitForRenderThread(Semaphore& signal, const char* operation);
    // Publishes, then waits until the render thread has executed the synchronous command.
    bool WaitForHandshake(const char* operation)
    {
        return WaitForRenderThread(m_Worker->Handshake(), operation);
    }
    // Runs call on the real device on this thread, taking device ownership for it when the render
    // thread holds it.
    template <class Call>
    auto CallReal(Call&& call) -> decltype(call(*static_cast<GfxDevice*>(nullptr)));
    template <class Object, class Desc, class Create>
    Object* FindOrCreateState(StateCache<Object>& cache, const Desc& desc, GfxCommand command, Create create);
    template <class Record, class Object>
    void RecordName(Object object, const char* text, void (GfxDevice::*operation)(Object, const char*));
    // The recorder of a generated command: records the arguments (true) or calls the operation on
    // the real device with the client's arguments turned into real ones (false). Inline, so the
    // record is made in place and written as one request.
    template <class Record, class... Params, class... Args>
    bool RecordOrCall(void (GfxDevice::*operation)(Params...), Args&&... args)
    {
        if (Records<Record>())
        {
            m_Writer->Write(MakeGfxPlainRecord<Record>(args...));
            return true;
        }
        (m_RealDevice->*operation)(GfxClientToReal(static_cast<Args&&>(args))...);
        return false;
    }
    // The real device's back buffers into the back-buffer wrappers (the thread that owns the device).
    void TakeRealBackBuffers();
    template <class Record>
    bool CreateSurfacePlatform(RenderSurfaceBase* surface, int format,
                               bool (GfxDevice::*operation)(RenderSurfaceBase*, int));
    // Uploads whose pixels follow the fixed record as one data block of blockSize bytes.
    template <class Record, class Call>
    void RecordUpload(const Record& record, const uint8_t* data, size_t blockSize, uint32_t flags,
                      Call direct);
    void MarkContent(GfxClientRenderSurface* surface, int32_t state);
    void WriteBytes(const void* data, size_t size);
    static void OnWriterWait(void* userData, bool aboutToBlock);

    GfxDeviceWorker* m_Worker = nullptr;
    GfxDevice* m_RealDevice = nullptr;
    bool m_OwnsRealDevice = false;
    bool m_Threaded = false;
    bool m_Serialize = false;
    ThreadedStreamBuffer* m_CommandQueue = nullptr;
    // The stream the next command goes to: the ring's writer, or the recording's while recording.
    GfxCommandWriter* m_Writer = nullptr;
    GfxCommandWriter* m_RingWriter = nullptr;
    ThreadedStreamBuffer* m_RecordQueue = nullptr;
    GfxCommandWriter* m_RecordWriter = nullptr;
    int32_t m_RecordDepth = 0;
    bool m_NotRecordable = false;
    bool m_SerializeBeforeRecording = false;
    int32_t m_OwnershipCount = 0;
    int32_t m_CpuFence = 0;
    int32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    // The thread that made the client: the one thread that writes its streams.
    pthread_t m_ClientThread = pthread_self();

    StateCache<ClientBlendState> m_BlendStates;
    StateCache<ClientDepthState> m_DepthStates;
    StateCache<ClientStencilState> m_StencilStates;
    // The stencil state last set (null after InvalidateState, which puts the device's default back):
    // the main stream carries a reference alone as this state with the new reference (a display list
    // carries it with GfxStencilReferenceOnlyMarker).
    const ClientStencilState* m_CurrentStencil = nullptr;
    StateCache<ClientRasterState> m_RasterStates;
    std::map<ComputeBufferID, GfxComputeCell*> m_ConstantBufferCells;
    ComputeBufferID m_NextConstantBufferID = 1;
    // A recorded shader property sheet's lanes, reused from call to call.
    dynamic_array<uint32_t> m_PropertyLanes{kMemGfxDevice};
    // The open recording's patches, and a call's values on a client that runs lists at once.
    ParameterPatchRecorder m_RecordPatches;
    bool m_RecordHasStateValue = false;
    int32_t m_RecordStateValue = 0;
    // The stencil state the recording set last (m_RecordHasStencil), and the main stream's, kept
    // aside while recording: a recording runs nothing, a call of the list sets its state.
    bool m_RecordHasStencil = false;
    const ClientStencilState* m_RecordStencil = nullptr;
    const ClientStencilState* m_StencilBeforeRecording = nullptr;
    // Which program stages the last binding left active (indexed by GfxProgramStage), per queue
    // record: 0 the main stream, 1 the recording. IsShaderActive answers from them.
    uint8_t m_StageActive[2][kGfxProgramStageSlots] = {};
    // The program that made each active stage active (null when the device's answer alone did).
    const GpuProgram* m_StageProgram[2][kGfxProgramStageSlots] = {};
    bool m_RecordShadersSet = false;
    dynamic_array<uint8_t> m_PatchValues{kMemGfxDevice};
    std::map<GfxBuffer*, std::vector<uint8_t>> m_Staging;
    std::map<GfxBuffer*, size_t> m_StagingOffset;

    // A recorded binding's values per stage, as the client's parameter writer wrote them.
    std::array<GpuValuesBuffer, kGfxProgramStageSlots> m_RecordStageValues{
        GpuValuesBuffer(kMemGfxDevice), GpuValuesBuffer(kMemGfxDevice), GpuValuesBuffer(kMemGfxDevice),
        GpuValuesBuffer(kMemGfxDevice), GpuValuesBuffer(kMemGfxDevice), GpuValuesBuffer(kMemGfxDevice)};
    // The open dynamic batch's counts (m_BatchOpen while one was accepted), and a mesh's rebased
    // indices on their way into the stream.
    DynamicBatchTally m_BatchTally;
    bool m_BatchOpen = false;
    dynamic_array<uint16_t> m_BatchIndices{kMemGfxDevice};

    // The capability mirror (a client without a device reports the null renderer).
    GfxDeviceRenderer m_CapsRenderer = GfxDeviceRenderer::Null;
    int m_CapsApiLevel = 1;
    int m_CapsDeviceLimit = 0;
    int m_DeviceHashSeed = 0;
    VertexStreamSource m_DefaultStreams[2];

    // Bound targets (wrappers) as last set, and the back-buffer wrappers.
    GfxClientRenderSurface* m_BoundColor[kMaxSupportedRenderTargets] = {};
    GfxClientRenderSurface* m_BoundDepth = nullptr;
    int32_t m_BoundColorCount = 1;
    GfxClientRenderSurface m_BackBufferColorWrapper;
    GfxClientRenderSurface m_BackBufferDepthWrapper;

    RectInt m_Viewport;
    RectInt m_Scissor;
    int32_t m_ScissorState = -1;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
};

template <class Call>
inline auto GfxDeviceClient::CallReal(Call&& call) -> decltype(call(*static_cast<GfxDevice*>(nullptr)))
{
    // Run now, so it cannot be part of a recording that is replayed later.
    if (m_RecordDepth > 0)
        m_NotRecordable = true;
    const bool exchange = m_Threaded && m_Serialize;
    if (exchange)
        AcquireThreadOwnership();
    if constexpr (std::is_void_v<decltype(call(*m_RealDevice))>)
    {
        call(*m_RealDevice);
        if (exchange)
            ReleaseThreadOwnership();
    }
    else
    {
        auto result = call(*m_RealDevice);
        if (exchange)
            ReleaseThreadOwnership();
        return result;
    }
}

// Makes the device for the current threading mode: the real device alone in the direct mode, else a
// client over it ("GfxDevice: creating device client; threaded=%i" logged). Null when the real
// device cannot be made.
GfxDevice* CreateGfxDeviceClientForMode(GfxDeviceRenderer renderer, size_t ringSize);
