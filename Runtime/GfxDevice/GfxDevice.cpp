/*
 * Holds the device-independent half of a graphics device: matrix and stereo state, draw
 * statistics, plug-in callbacks, job fences and the process-wide current and real device pointers.
 * Matrix setters write the built-in shader values and mark them dirty, converting the projection
 * to the device's depth and Y conventions on the way. Dynamic vertex chunks are stamped with a
 * frame number from one of two counters, one for the main thread and one for the render side, so a
 * handle from an older frame is seen as stale. The free functions install, look up and destroy the
 * devices, and teardown follows a fixed order because shared buffers and declarations must go
 * while their device still exists. Stateless helpers for rectangles and shader levels close the
 * code.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/GfxDeviceGeometry.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4Kernel.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
GfxDevice* g_CurrentDevice = nullptr;
GfxDevice* g_RealDevice = nullptr;
// Taken from whichever thread runs static initialisation, until SetRealGfxDeviceThreadOwnership
// names another.
pthread_t g_OwnerThread = pthread_self();
// Keeps GetGfxDevice from repeating its error on each call; installing a device arms it again.
bool g_ReportedMissing = false;
GfxDeviceEventHook g_DeviceEventHook = nullptr;
GfxPluginRenderEventHook g_PluginRenderEventHook = nullptr;
// Shared by all devices, so a compute buffer ID is unique across them and not just within one.
std::atomic<ComputeBufferID> g_ComputeBufferIDs{0};

// A function-local static exists from its first use, so code running before this file's own
// statics are built can still lock it. One mutex serves the lazy members of all devices.
Mutex& LazyCreationMutex()
{
    static Mutex mutex;
    return mutex;
}

ProfilerMarker g_DeviceIdleMarker;
// Its constructor runs during static initialisation and creates the mutex then, ahead of any later
// contest between threads for the first call.
struct DeviceUnitStatics
{
    DeviceUnitStatics()
    {
        g_OwnerThread = pthread_self();
        LazyCreationMutex();
        ProfilerMarkerInit(&g_DeviceIdleMarker, 0, "RenderLoopDevice.Idle", 0);
    }
} g_DeviceUnitStatics;

void MultiplyInto(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Matrix4x4fMultiply(a, b, out);
}

// The label must match the one the device was allocated with, so devices handed to the destroy
// functions have to come from kMemGfxDevice.
void DestroyDevice(GfxDevice* device)
{
    DeleteWithLabel(device, kMemGfxDevice);
}
} // namespace

namespace
{
// Two independent pairs of frame number and chunk counter. The main pair moves in
// DynamicVBOFrameAdvance, the render pair in DynamicVBO::BeginRenderFrame, and a DynamicVBO uses
// the pair that fits the thread it was created on.
std::atomic<uint32_t> s_MainFrameNumber{0};
std::atomic<uint32_t> s_MainChunkCounter{0};
std::atomic<uint32_t> s_RenderFrameStamp{0};
std::atomic<uint32_t> s_RenderChunkCounter{0};
// Draw parameters turned into ranges on the stack below this count.
constexpr uint32_t kDrawParamsOnStack = 63;
} // namespace

// Returns the number of the frame that just ended, not the new one. If the counter stands at 7,
// the call returns 7 and DynamicVBOMainFrameNumber then gives 8.
uint32_t DynamicVBOFrameAdvance()
{
    s_MainChunkCounter.store(0, std::memory_order_relaxed);
    return s_MainFrameNumber.fetch_add(1, std::memory_order_acq_rel);
}

uint32_t DynamicVBOMainFrameNumber()
{
    return s_MainFrameNumber.load(std::memory_order_acquire);
}

uint32_t DynamicVBORenderFrameStamp()
{
    return s_RenderFrameStamp.load(std::memory_order_acquire);
}

// The creating thread is remembered for good: it selects the counter pair for every later stamp,
// whichever thread asks.
DynamicVBO::DynamicVBO() : m_CreatedOffMainThread(!IsMainThread()) {}

// The stamp is the index plus one, which lines up with the main counter: when
// DynamicVBOFrameAdvance returned 7, passing 7 here gives stamp 8, the number the main side now
// reads. It also keeps frame 0 apart from the initial stamp 0.
void DynamicVBO::BeginRenderFrame(uint32_t frameIndex)
{
    s_RenderChunkCounter.store(0, std::memory_order_relaxed);
    s_RenderFrameStamp.store(frameIndex + 1, std::memory_order_release);
}

uint32_t DynamicVBO::CurrentFrameStamp() const
{
    // The thread bit is masked off so the result compares directly with a handle's stamp, which is
    // masked in the same way.
    return (m_CreatedOffMainThread ? DynamicVBORenderFrameStamp() : DynamicVBOMainFrameNumber()) &
           ~kRenderThreadStampBit;
}

// Returns true when the handle was stale or empty and has been replaced by a new one, so what the
// caller had stored under it no longer counts. False means the handle still belongs to this frame
// and is left untouched.
bool DynamicVBO::ValidateChunkHandle(DynamicVBOChunkHandle& handle) const
{
    const uint32_t stamp = CurrentFrameStamp();
    if (handle.chunkId != 0 && (handle.frameStamp & ~kRenderThreadStampBit) == stamp)
        return false;
    std::atomic<uint32_t>& counter = m_CreatedOffMainThread ? s_RenderChunkCounter : s_MainChunkCounter;
    // The counter restarts each frame, so chunk IDs repeat between frames and only ID and stamp
    // together identify a chunk.
    const uint32_t recordIndex = counter.fetch_add(1, std::memory_order_relaxed);
    handle = DynamicVBOChunkHandle();
    // One is added because ID 0 marks an empty handle: record 0 becomes chunk 1.
    handle.chunkId = recordIndex + 1;
    // The thread bit separates a render-side chunk from a main-side one that has the same ID and
    // frame number.
    handle.frameStamp = m_CreatedOffMainThread ? (stamp | kRenderThreadStampBit) : stamp;
    return true;
}

// Turns byte offsets into vertex and index positions, then hands everything to DrawRanges in one
// call. With no parameters it passes a null range list and a count of 0 instead.
void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration,
                           const DynamicVBODrawParams* params, uint32_t count)
{
    if (params == nullptr || count == 0)
    {
        DrawRanges(handle, declaration, nullptr, 0);
        return;
    }
    DynamicVBODrawRange onStack[kDrawParamsOnStack];
    dynamic_array<DynamicVBODrawRange> onHeap(kMemTempAlloc);
    DynamicVBODrawRange* ranges = onStack;
    // Up to 62 draws use the stack array; from 63 on the temporary heap array takes over. It is
    // declared at function scope so its memory lives until DrawRanges returns.
    if (count >= kDrawParamsOnStack)
    {
        onHeap.resize(count);
        ranges = onHeap.data();
    }
    // Every draw takes the first one's stride and index size, as the chunk has one of each.
    const uint32_t stride = params[0].vertexStride;
    const uint32_t indexSize = params[0].indexSize;
    for (uint32_t i = 0; i < count; ++i)
    {
        const DynamicVBODrawParams& p = params[i];
        DynamicVBODrawRange& r = ranges[i];
        r = DynamicVBODrawRange();
        // Rounds up, so a draw never starts inside a vertex that begins before its offset: offset
        // 100 with stride 32 gives (100 + 31) / 32 = 4, that is byte 128. The sum is done in 64
        // bits because offset plus stride could overflow 32. A stride of 0 gives vertex 0 rather
        // than a division by zero.
        const uint32_t firstVertex =
            stride != 0 ? uint32_t((uint64_t(p.vertexOffset) + stride - 1) / stride) : 0;
        r.vertexCount = p.vertexCount;
        // An indexed draw carries its vertex position as baseVertex, which is added to each index,
        // and leaves firstVertex at its default. A draw without indices does the reverse.
        if (p.indexCount != 0)
        {
            // Index offsets are in bytes and round down: offset 12 with 2-byte indices starts at
            // index 6.
            r.firstIndex = indexSize != 0 ? p.indexOffset / indexSize : 0;
            r.indexCount = p.indexCount;
            r.baseVertex = firstVertex;
        }
        else
            r.firstVertex = firstVertex;
    }
    DrawRanges(handle, declaration, ranges, count);
}

// Unlike ValidateChunkHandle, this draws IDs from a counter that does not restart with the frame,
// and the caller supplies the stamp.
DynamicVBOChunkHandle DynamicVBO::NewChunkHandle(uint32_t frameStamp)
{
    static std::atomic<uint32_t> s_NextChunkId{0};
    DynamicVBOChunkHandle handle;
    handle.chunkId = s_NextChunkId.fetch_add(1, std::memory_order_relaxed) + 1;
    handle.frameStamp = frameStamp;
    return handle;
}

GfxDevice::GfxDevice(MemLabelId label)
    : m_MemLabel(label), m_Immediate(*this), m_PendingFences(label), m_SubPassActions(label),
      m_OwnedTextureIDs(label)
{
    static std::atomic<uint64_t> s_NextDeviceSerial{0};
    // Serials start at 1 and are not reused, so a new device can be told from a destroyed one even
    // when it lands at the same address.
    m_DeviceSerial = s_NextDeviceSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    m_State.builtins.Reset();
    Matrix4x4fSetIdentity(m_State.world);
    Matrix4x4fSetIdentity(m_State.projectionAsSet);
    Matrix4x4fSetIdentity(m_State.worldView);
    m_StereoSupport.SetOwningDevice(this);
    static const char* const kFBInputNames[8] = {"_DurezFBInput0", "_DurezFBInput1", "_DurezFBInput2",
                                                 "_DurezFBInput3", "_DurezFBInput4", "_DurezFBInput5",
                                                 "_DurezFBInput6", "_DurezFBInput7"};
    // Without the registry (a device made before start-up, such as the stand-in) the names stay -1.
    if (IsPropertyNameRegistryCreated())
        for (int i = 0; i < 8; ++i)
            m_FBInputNames[i] = FastPropertyNameFromString(kFBInputNames[i]);
    else
        for (int32_t& name : m_FBInputNames)
            name = kFastPropertyNameUninitialized;
}

// The derived part is already gone when this runs, so virtual calls made here reach the base
// versions. Geometry jobs are ended before their state is destroyed.
GfxDevice::~GfxDevice()
{
    EndGeometryJobFrame();
    DestroyGeometryJobState(m_GeometryJobs);
    m_GeometryJobs = nullptr;
    if (m_DynamicVBO != nullptr)
        DeleteWithLabel(m_DynamicVBO, m_MemLabel);
    m_DynamicVBO = nullptr;
    for (TextureID id : m_OwnedTextureIDs)
        FreeTextureID(id);
}

// Resets only the backface mode, the forced cull mode and the immediate-mode vertex; matrices and
// depth bias keep their values.
void GfxDevice::InvalidateState()
{
    m_State.userBackface = false;
    m_State.forcedCullMode = -1;
    m_State.stateDirty = true;
    m_Immediate.ResetCurrentVertex();
}

void GfxDevice::SetActiveShaderTier(int tier)
{
    GetGraphicsCaps().activeTier = tier;
}

int GfxDevice::GetAsyncCommandParallelism(int)
{
    return 1;
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_State.invertProjection)
        return;
    m_State.invertProjection = invert;
    m_State.stateDirty = true;
    m_State.builtins.vectors[kBuiltinVectorProjectionParams].x = invert ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_State.builtins.matrices[kBuiltinMatrixProjection];
    projection[5] = -projection[5];
    projection[13] = -projection[13];
    m_MatrixDirtyBits |= 2;
    m_State.builtins.dirty = 1;
    MultiplyInto(projection, m_State.builtins.matrices[kBuiltinMatrixView],
                 m_State.builtins.matrices[kBuiltinMatrixViewProjection]);
}

// Bit 2 of the transform type says that the transform mirrors: type 4 gives true, type 3 gives
// false.
void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    SetOddNegativeScale(((transformType >> 2) & 1) != 0);
}

// Also resets the world matrix to identity, so a caller must set the world matrix after the view
// and not before. The combined view-projection is refreshed here from the current projection.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_State.worldViewDirty = true;
    m_State.builtins.dirty = 1;
    m_State.builtins.matrices[kBuiltinMatrixView] = matrix;
    // The same bits give the same inverse: the one kept for them is the one the inversion would give.
    if (!m_HasInvertedView || std::memcmp(m_InvertedView.m_Data, matrix.m_Data, sizeof(matrix.m_Data)) != 0)
    {
        m_InvertedView = matrix;
        Matrix4x4InvertAffine(matrix, m_InverseOfInvertedView);
        m_HasInvertedView = true;
    }
    m_State.builtins.matrices[kBuiltinMatrixInverseView] = m_InverseOfInvertedView;
    Matrix4x4fSetIdentity(m_State.world);
    MultiplyInto(m_State.builtins.matrices[kBuiltinMatrixProjection], matrix,
                 m_State.builtins.matrices[kBuiltinMatrixViewProjection]);
    m_MatrixDirtyBits |= 1;
    if (m_State.singlePassStereoMode != 0)
    {
        // Both eyes receive the same view; a caller that wants separate eyes sets them through
        // SetStereoMatrix afterwards.
        m_StereoSupport.SetStereoMatrixUnadjusted(0, kStereoMatrixTypeView, matrix);
        m_StereoSupport.SetStereoMatrixUnadjusted(1, kStereoMatrixTypeView, matrix);
    }
}

// Leaves the combined view-projection as it was. UpdateViewProjectionMatrix, or the next
// SetViewMatrix, brings it up to date.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State.builtins.dirty = 1;
    Matrix4x4f& projection = m_State.builtins.matrices[kBuiltinMatrixProjection];
    projection = matrix;
    // The convention belongs to the device that does the rendering, which may be a different
    // object from the one receiving this call, so the real device does the conversion when there
    // is one.
    GfxDevice* real = g_RealDevice != nullptr ? g_RealDevice : this;
    real->CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLDepthConvention,
                                          m_State.invertProjection);
    // The matrix is kept unconverted here, and the stereo areas below also get the caller's matrix
    // rather than the converted one.
    m_State.projectionAsSet = matrix;
    m_MatrixDirtyBits |= 2;
    if (m_State.singlePassStereoMode != 0)
    {
        m_StereoSupport.SetStereoMatrixUnadjusted(0, kStereoMatrixTypeProjection, matrix);
        m_StereoSupport.SetStereoMatrixUnadjusted(1, kStereoMatrixTypeProjection, matrix);
    }
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    m_State.builtins.dirty = 1;
    MultiplyInto(m_State.builtins.matrices[kBuiltinMatrixProjection],
                 m_State.builtins.matrices[kBuiltinMatrixView],
                 m_State.builtins.matrices[kBuiltinMatrixViewProjection]);
}

void GfxDevice::UpdateStereoViewProjection(int eye)
{
    m_StereoSupport.UpdateViewProjection(eye);
}

void GfxDevice::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    // The live block for the shaders, and the unadjusted area the getter reads.
    if (m_StereoSupport.SetStereoMatrix(eye, kind, matrix))
        m_StereoSupport.SetStereoMatrixUnadjusted(eye, kind, matrix);
}

void GfxDevice::GetStereoMatrix(int eye, int kind, Matrix4x4f* out)
{
    if (out != nullptr)
        *out = m_StereoSupport.GetStereoMatrix(eye, kind);
}

void GfxDevice::SetStereoWorldSpaceCameraPos(int eye, const Vector4f& position)
{
    m_StereoSupport.SetCameraPosition(eye, position);
}

void GfxDevice::SetStereoScaleOffsets(const Vector4f offsets[2])
{
    m_StereoSupport.SetScaleOffsets(offsets);
}

// The state records any value given, but only 0 to kStereoBothEyes is passed on to the stereo
// support.
void GfxDevice::SetStereoActiveEye(int eye)
{
    m_State.activeStereoEye = eye;
    m_State.stateDirty = true;
    if (eye >= 0 && eye <= kStereoBothEyes)
        m_StereoSupport.SetActiveEye(eye);
}

void GfxDevice::SaveStereoMatrices()
{
    m_StereoSupport.SaveBlock1();
}

void GfxDevice::RestoreStereoMatrices()
{
    m_StereoSupport.RestoreBlock1();
}

// Works in place on a column-major matrix, where element 4 * c + r is row r of column c. The input
// has OpenGL clip depth, from -w to w. When that convention is kept, only a reversed depth changes
// the matrix and invertY has no effect.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool keepOpenGLConvention, bool invertY)
{
    const bool reversedZ = GetGraphicsCaps().usesReverseZ;
    if (keepOpenGLConvention)
    {
        if (reversedZ)
            for (int c = 0; c < 4; ++c)
                m[4 * c + 2] = -m[4 * c + 2];
        return;
    }
    if (invertY)
        for (int c = 0; c < 4; ++c)
            m[4 * c + 1] = -m[4 * c + 1];
    // Maps depth from -w..w to 0..w by mixing the z row with the w row. With w = 1, near z = -1
    // becomes 0 and far z = 1 becomes 1; reversed, near becomes 1 and far becomes 0.
    const float scale = reversedZ ? -0.5f : 0.5f;
    for (int c = 0; c < 4; ++c)
        m[4 * c + 2] = scale * m[4 * c + 2] + 0.5f * m[4 * c + 3];
}

GpuProgram* GfxDevice::CreateGpuProgram(int programType, const ShaderSource& source,
                                        CreateGpuProgramOutput& output)
{
    // The leading scope operator is needed: without it the name would find this member and the
    // call would recurse.
    return ::CreateGpuProgram(programType, source, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

// Pairs with UpdateConstantBuffersFromJob, which frees each block under the same label. A size of
// 0 or less yields a null block, which that method skips.
void GfxDevice::AllocateConstantBufferScratch(void** out, int, const int* sizes, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = sizes[i] > 0 ? MALLOC_ALIGNED(kMemTempJobAlloc, size_t(sizes[i]), 16) : nullptr;
}

void GfxDevice::UpdateConstantBuffersFromJob(JobFence& fence, void** blocks, const CBBinding* ids,
                                             const int* sizes, int count)
{
    // The job fills the blocks, so it must finish before any of them is read or freed.
    SyncFence(fence);
    for (int i = 0; i < count; ++i)
    {
        if (blocks[i] == nullptr)
            continue;
        UpdateConstantBuffer(ids[i].name, ids[i].size, blocks[i], sizes[i]);
        FreeWithLabel(blocks[i], kMemTempJobAlloc);
        // Cleared so that a second pass over the same array neither uploads nor frees the block
        // again.
        blocks[i] = nullptr;
    }
}

// Fences are waited on in the order they were added, and the list is then emptied so that none is
// waited on twice.
void GfxDevice::WaitOnPendingJobFences()
{
    for (JobFence& fence : m_PendingFences)
        SyncFence(fence);
    m_PendingFences.clear();
}

void GfxDevice::AddPendingJobFence(const JobFence& fence)
{
    m_PendingFences.push_back(fence);
}

void GfxDevice::AddOwnedTextureID(TextureID texture)
{
    m_OwnedTextureIDs.push_back(texture);
}

namespace
{
// Constant-initialised, so a release function installed by another static constructor cannot be
// overwritten by this variable's own start-up.
constinit std::atomic<SharedMeshDataReleaseFunc> g_SharedMeshDataRelease{nullptr};
}

void SetSharedMeshDataReleaseFunc(SharedMeshDataReleaseFunc release)
{
    g_SharedMeshDataRelease.store(release, std::memory_order_release);
}

// Does nothing until a release function has been installed.
void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (const SharedMeshDataReleaseFunc release = g_SharedMeshDataRelease.load(std::memory_order_acquire))
        release(data);
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes the other owners' writes visible before the object is
    // deleted.
    if (data != nullptr && data->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(data, m_MemLabel);
}

void GfxDevice::ReleaseThreadSharedObject(GfxThreadSharedObject* object)
{
    if (object != nullptr && object->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete object;
}

GPUSkinPoseBuffer* GfxDevice::CreateAndInitSkinPoseBuffer()
{
    GPUSkinPoseBuffer* buffer = CreateSkinPoseBuffer();
    InitSkinPoseBuffer(buffer);
    return buffer;
}

// Does not create the DynamicVBO: a device that has not drawn dynamic geometry has no frame to
// end.
void GfxDevice::EndDynamicVBOFrame(uint32_t frameNumber)
{
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->NewFrame(frameNumber);
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    m_Immediate.Vertex(x, y, z);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_Immediate.Normal(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_Immediate.Color(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    m_Immediate.TexCoordAll(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    m_Immediate.TexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType type, uint32_t channelMask)
{
    m_Immediate.Begin(type, channelMask);
}

void GfxDevice::ImmediateEnd()
{
    m_Immediate.End();
}

void GfxDevice::ResetFrameStats()
{
    m_Stats = GfxDeviceStats();
}

void GfxDevice::BeginFrameStats()
{
    m_StatsOn = true;
    m_StatsStart = GetSecondsSinceFirstCall();
}

void GfxDevice::EndFrameStats()
{
    m_StatsOn = false;
    // Adds to the total instead of replacing it, so several begin and end pairs accumulate until
    // ResetFrameStats.
    m_Stats.frameTime += GetSecondsSinceFirstCall() - m_StatsStart;
}

// There is a single slot, so a second save replaces the first and pairs cannot be nested.
// Restoring puts back all statistics, the frame time included.
void GfxDevice::SaveDrawStats()
{
    m_SavedStats = m_Stats;
}

void GfxDevice::RestoreDrawStats()
{
    m_Stats = m_SavedStats;
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_State.depthBias = bias;
    m_State.slopeDepthBias = slopeBias;
    m_State.stateDirty = true;
}

void GfxDevice::GetGlobalDepthBias(float* bias, float* slopeBias)
{
    if (bias != nullptr)
        *bias = m_State.depthBias;
    if (slopeBias != nullptr)
        *slopeBias = m_State.slopeDepthBias;
}

int GfxDevice::GetDefaultRenderTextureFormat()
{
    return GetGraphicsCaps().defaultColorFormat;
}

int GfxDevice::GetDefaultHDRRenderTextureFormat()
{
    return GetGraphicsCaps().defaultHDRColorFormat;
}

void GfxDevice::InsertCallbackWithData(GfxPluginDataCallback callback, int eventId, void* data, int)
{
    if (callback != nullptr)
        callback(eventId, data);
}

// The before and after calls bracket the hook and run only when a hook is set.
void GfxDevice::NotifyPluginsOfDeviceEvent(int event)
{
    if (g_DeviceEventHook == nullptr)
        return;
    BeforePluginRender();
    g_DeviceEventHook(GetRenderer(), static_cast<GfxDeviceEventType>(event));
    AfterPluginRender();
}

void GfxDevice::InsertPluginEvent(GfxPluginEventCallback callback, int eventId)
{
    if (callback == nullptr)
    {
        // The event goes to every plug-in; the dispatch brackets each plug-in's call itself.
        if (g_PluginRenderEventHook != nullptr)
        {
            g_PluginRenderEventHook(eventId);
            return;
        }
        ErrorStringMsg("InsertPluginEvent: null callback for event %d; nothing is called", eventId);
        return;
    }
    BeforePluginRender();
    callback(eventId);
    AfterPluginRender();
}

// The first ID is 1, which leaves 0 free to mean no buffer. It can be called from several threads
// at once.
ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return g_ComputeBufferIDs.fetch_add(1, std::memory_order_relaxed) + 1;
}

GfxAsyncReadbackData* GfxDevice::CreateAsyncReadbackData()
{
    GfxAsyncReadbackData* data = NEW_WITH_LABEL(GfxAsyncReadbackData, m_MemLabel)();
    data->status = kGfxAsyncReadbackFailed;
    return data;
}

void GfxDevice::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    DeleteWithLabel(data, m_MemLabel);
}

// Refuses by marking the record as failed at once, so a caller polling the status sees the end of
// the request instead of waiting.
void GfxDevice::RequestAsyncReadbackData(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest&)
{
    if (data == nullptr)
        return;
    ErrorString(kAsyncReadbackUnsupportedText);
    data->status = kGfxAsyncReadbackFailed;
}

void GfxDevice::SetSinglePassStereo(int mode)
{
    if (mode == m_State.singlePassStereoMode)
        return;
    // The viewport is fetched only on the way from mode 1 to mode 0; every other change passes an
    // empty rectangle. The old mode is still needed by this call, so the state is updated after
    // it.
    const bool leavingMode1 = mode == 0 && m_State.singlePassStereoMode == 1;
    m_StereoSupport.SetStereoMode(mode, m_State.singlePassStereoMode, leavingMode1 ? GetViewport() : RectInt());
    m_State.singlePassStereoMode = mode;
    m_State.stateDirty = true;
}

void GfxDevice::IssueVRDeviceEvent(int eventId, void* data)
{
    if (GfxVRDeviceEventHandler handler = GetGfxVRDeviceEventHandler())
        handler(eventId, data);
}

void GfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB)
{
    RunAsyncUploadHook(*this, timeSliceMs, bufferSizeMB);
}

void GfxDevice::SyncAsyncResourceUpload(int timeSliceMs, UploadFence)
{
    // Recorded streams carry no command handle: one step moves every command on. Textures wait on
    // their own handle (AsyncUploadManager::Wait).
    AsyncResourceUpload(timeSliceMs, 4);
}

// Copies the whole device state, not just the built-in parameters, and RestoreBuiltinParamsState
// replaces the whole state in turn.
void GfxDevice::SaveBuiltinParamsState(GfxDeviceState& out)
{
    out = m_State;
}

void GfxDevice::RestoreBuiltinParamsState(const GfxDeviceState& state)
{
    m_State = state;
}

void GfxDevice::CopyStateFrom(GfxDevice& other)
{
    GfxDeviceState* state = NEW_WITH_LABEL(GfxDeviceState, kMemTempAlloc)();
    other.SaveBuiltinParamsState(*state);
    RestoreBuiltinParamsState(*state);
    DeleteWithLabel(state, kMemTempAlloc);
}

// Runs the commands one after another on the calling thread, so all of them are finished on
// return; GetAsyncCommandParallelism answers 1 to match. Null entries are skipped.
void GfxDevice::ExecuteAsync(int count, GfxAsyncSetupFunc setup, GfxDeviceAsyncCommand** commands,
                             void* userData, JobFence& dependsOn)
{
    SyncFence(dependsOn);
    for (int i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommand* command = commands[i];
        if (command == nullptr)
            continue;
        // The device is set before the setup function runs, so that function can already use it.
        command->device = this;
        if (setup != nullptr)
            setup(command, userData);
        command->Execute();
    }
}

void GfxThreadableDevice::SetShadersMainThread(const GpuProgram* const*, const void*, int)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// The shader value is reduced to 0 or 1, while the device receives the eye number unchanged.
void ComputeStereoEyeIndex(GfxDevice& device, int eye)
{
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    builtins.vectors[kBuiltinVectorStereoEyeIndex].x = eye != 0 ? 1.0f : 0.0f;
    builtins.dirty = 1;
    device.SetStereoEyeIndexValue(eye);
}

// Outside mode 1 no eye is filtered out. In mode 1 flag chooses bit 1 or bit 2 of the mask, and
// flag2 swaps the choice: with mask 1 and flag false the answer is true, and with flag2 also set
// bit 2 is tested and the answer is false.
bool IsStereoEyeSelected(const GfxDevice& device, bool flag, uint32_t mask, bool flag2)
{
    if (device.GetSinglePassStereoMode() != 1)
        return true;
    const uint32_t bit = flag2 ? (flag ? 1u : 2u) : (flag ? 2u : 1u);
    return (mask & bit) != 0;
}

// Globals.
GfxDevice& GetGfxDevice()
{
    if (g_CurrentDevice != nullptr)
        return *g_CurrentDevice;
    if (!g_ReportedMissing)
    {
        g_ReportedMissing = true;
        ErrorString("GetGfxDevice: no graphics device has been created; answering an inert null device");
    }
    static GfxDeviceNull standIn;
    return standIn;
}

bool IsGfxDeviceCreated()
{
    return g_CurrentDevice != nullptr;
}

GfxDevice* GetGfxDevicePtr()
{
    return g_CurrentDevice;
}

bool GfxDeviceCanRender()
{
    return g_CurrentDevice != nullptr && g_CurrentDevice->CanRender();
}

// Replaces the pointer only; the previous device is not destroyed.
void SetGfxDevice(GfxDevice* device)
{
    g_CurrentDevice = device;
    if (device != nullptr)
        g_ReportedMissing = false;
}

GfxDevice* RealGfxDevicePtr()
{
    return g_RealDevice;
}

GfxDevice& RealGfxDevice()
{
    return g_RealDevice != nullptr ? *g_RealDevice : GetGfxDevice();
}

void SetRealGfxDevice(GfxDevice* device)
{
    g_RealDevice = device;
}

bool IsRealGfxDeviceThread()
{
    return pthread_equal(pthread_self(), g_OwnerThread) != 0;
}

// Updates the global and the real device together. The device hears of the thread only if it is
// already installed.
void SetRealGfxDeviceThreadOwnership(pthread_t thread)
{
    g_OwnerThread = thread;
    if (g_RealDevice != nullptr)
        g_RealDevice->SetOwnerThread(thread);
}

pthread_t GetRealGfxDeviceThreadOwnership()
{
    return g_OwnerThread;
}

// The order matters: the shutdown event goes out while the device is fully alive, then the objects
// it made are released, then the device is deleted, and the capabilities return to their defaults
// last.
void DestroyGfxDevice()
{
    if (g_CurrentDevice == nullptr)
        return;
    if (g_DeviceEventHook != nullptr)
        g_DeviceEventHook(g_CurrentDevice->GetRenderer(), GfxDeviceEventType::kShutdown);
    // Checked again: a handler reached through the hook may have destroyed the device itself.
    if (g_CurrentDevice == nullptr)
        return;
    RunCapabilityServiceUnregister();
    // Declarations and the shared quad buffers belong to the device that made them.
    ReleaseStaticVertexDeclarations();
    ReleaseQuadIndexBuffers(*g_CurrentDevice);
    ReleaseDefaultVertexBuffers(*g_CurrentDevice);
    // The records' handles are the device's: they are let go while it still exists.
    DestroyGpuSyncPool();
    GfxDevice* device = g_CurrentDevice;
    // Both globals are cleared before the delete, so code reached from the destructor finds no
    // current device rather than a half-destroyed one.
    g_CurrentDevice = nullptr;
    if (g_RealDevice == device)
        g_RealDevice = nullptr;
    DestroyDevice(device);
    GetGraphicsCaps().ResetCachedTables();
    ClearGlobalTextureMap();
    DestroyRendererSupport();
    DestroyGpuProfilingManager();
    GetGraphicsCaps() = GraphicsCaps();
}

// Deletes the real device without the shutdown event or the release of shared buffers that
// DestroyGfxDevice performs. If it is also the current device, that pointer is cleared too, and a
// later DestroyGfxDevice returns at once.
void DestroyRealGfxDevice()
{
    GfxDevice* device = g_RealDevice;
    g_RealDevice = nullptr;
    if (device == nullptr)
        return;
    if (g_CurrentDevice == device)
        g_CurrentDevice = nullptr;
    DestroyDevice(device);
}

// Double-checked creation: the acquire load pairs with the release store below, so a thread that
// sees the pointer also sees the finished object, and most calls avoid the lock.
DynamicVBO& GfxDeviceGetOrCreateLazyMember(GfxDevice& device)
{
    DynamicVBO* vbo = __atomic_load_n(&device.m_DynamicVBO, __ATOMIC_ACQUIRE);
    if (vbo != nullptr)
        return *vbo;
    Mutex::AutoLock lock(LazyCreationMutex());
    // Looks again under the lock, because another thread may have created it between the first
    // look and the lock. The lock already orders the memory, so a relaxed load is enough.
    vbo = __atomic_load_n(&device.m_DynamicVBO, __ATOMIC_RELAXED);
    if (vbo == nullptr)
    {
        vbo = device.CreateDynamicVBO();
        __atomic_store_n(&device.m_DynamicVBO, vbo, __ATOMIC_RELEASE);
    }
    return *vbo;
}

// Detaches the DynamicVBO under the lock used for its creation. References handed out earlier
// become invalid, and the next GfxDeviceGetOrCreateLazyMember makes a new one.
void GfxDeviceReleaseResources(GfxDevice& device)
{
    ReleaseDefaultVertexBuffers(device);
    Mutex::AutoLock lock(LazyCreationMutex());
    DynamicVBO* vbo = __atomic_exchange_n(&device.m_DynamicVBO, nullptr, __ATOMIC_ACQ_REL);
    if (vbo != nullptr)
        DeleteWithLabel(vbo, device.m_MemLabel);
}

void SetGfxPluginRenderEventHook(GfxPluginRenderEventHook hook)
{
    g_PluginRenderEventHook = hook;
}

GfxPluginRenderEventHook GetGfxPluginRenderEventHook()
{
    return g_PluginRenderEventHook;
}

void SetGfxDeviceEventHook(GfxDeviceEventHook hook)
{
    g_DeviceEventHook = hook;
}

GfxDeviceEventHook GetGfxDeviceEventHook()
{
    return g_DeviceEventHook;
}

// Zero is accepted for either value and only negatives are refused. Without a device the call does
// nothing.
void AsyncUploadTimeSlicedUpdate(int timeSliceMs, int bufferSizeMB)
{
    if (timeSliceMs < 0 || bufferSizeMB < 0)
    {
        ErrorStringMsg(
            "AsyncUploadTimeSlicedUpdate: time slice %d ms and buffer size %d MB must not be negative",
            timeSliceMs, bufferSizeMB);
        return;
    }
    if (g_CurrentDevice != nullptr)
        g_CurrentDevice->AsyncResourceUpload(timeSliceMs, bufferSizeMB);
}

namespace
{
GfxResourceReloader g_ReloadTextures = nullptr;
GfxResourceReloader g_ReloadRenderTextures = nullptr;
} // namespace

void SetGfxResourceReloaders(GfxResourceReloader textures, GfxResourceReloader renderTextures)
{
    g_ReloadTextures = textures;
    g_ReloadRenderTextures = renderTextures;
}

// Bit 4 reloads textures, bit 1 render textures, and bit 2 only reports that shaders cannot be
// reloaded. With 7, textures come first and render textures last.
void ReloadGraphicsResources(uint32_t flags)
{
    if ((flags & 4) != 0 && g_ReloadTextures != nullptr)
        g_ReloadTextures();
    if ((flags & 2) != 0)
        ErrorString("Cannot reload shaders on this platform");
    if ((flags & 1) != 0 && g_ReloadRenderTextures != nullptr)
        g_ReloadRenderTextures();
}

// Mirrors the rectangle vertically for a back buffer or a surface created flipped, and leaves it
// alone for any other or a null surface. With height 100, y 10 and rect height 20, a is 90 and b
// is 70, giving y 70 and height 20.
void FlipRectForTarget(const RenderSurfaceBase* surface, RectInt& rect)
{
    if (surface == nullptr || (!surface->isBackBuffer && (surface->flags & kSurfaceCreateFlipped) == 0))
        return;
    const int64_t a = int64_t(surface->height) - rect.y;
    const int64_t b = a - rect.height;
    // Taking the smaller edge as the start also turns a negative height into a positive one. A
    // part beyond the surface's edge at zero is cut off: y 90 with height 20 gives edges 10 and
    // -10, so y 0 and height 10.
    const int64_t y = std::max<int64_t>(std::min(a, b), 0);
    const int64_t h = std::max(a, b) - y;
    rect.y = int32_t(std::min<int64_t>(y, INT32_MAX));
    rect.height = int32_t(std::clamp<int64_t>(h, 0, INT32_MAX));
}

// Fits the source inside the destination, centred and with its proportions kept. 1920 by 1080 in
// 1000 by 1000 takes the full width, a height of 562 after rounding down, and y 219. A source with
// a zero side gives the default rectangle.
RectInt CalculateAspectFitRect(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    RectInt rect;
    if (srcWidth == 0 || srcHeight == 0)
        return rect;
    // Compares the two aspect ratios by cross-multiplication, in 64 bits so that large sizes do
    // not overflow. True means the source is relatively narrower, so the height is the limit.
    if (int64_t(srcWidth) * dstHeight < int64_t(srcHeight) * dstWidth)
    {
        rect.height = dstHeight;
        rect.width = int32_t(int64_t(srcWidth) * dstHeight / srcHeight);
    }
    else
    {
        rect.width = dstWidth;
        rect.height = int32_t(int64_t(srcHeight) * dstWidth / srcWidth);
    }
    rect.x = (dstWidth - rect.width) / 2;
    rect.y = (dstHeight - rect.height) / 2;
    return rect;
}

// Finds the level in two passes: complete sets of flags first, then single flags that can only
// raise the result. The result lies in 0 to 7, which GetShaderTargetForRequirements relies on for
// its table index.
int GetShaderFeatureLevel(uint32_t flags)
{
    auto all = [flags](uint32_t mask) { return (flags & mask) == mask; };
    int level = -1;
    // Tested from the largest set down, because each later mask is contained in the earlier ones
    // and would match too soon.
    if (all(0x13DEEB))
        level = 7;
    else if (all(0x1EEB))
        level = 4;
    else if (all(0xEEB))
        level = 3;
    else if (all(0xE3))
        level = 2;
    else if (all(0x21))
        level = 1;
    else if (flags & 1)
        level = 0;
    // This set lacks bit 12, which level 4 needs, so flags equal to it leave the chain at level 3
    // and are raised to 5 here.
    if (level < 4 && all(0x10CEEB))
        level = 5;
    if (level <= 6)
    {
        if (all(0x131EEB))
            level = 6;
        if (level < 7)
        {
            // Bits 14 and 17 together mean level 7, although alone they give 5 and 6.
            if (all(0x24000))
                return 7;
            if (level < 2 && (flags & (1u << 3)))
                level = 2;
            if (level < 3 && (flags & 0xC00))
                level = 3;
            // A single demanding flag decides the level even when the lower sets are incomplete:
            // 0x1001 starts at level 0 and ends at 4, which is target 40.
            if (level < 4 && (flags & (1u << 12)))
                level = 4;
            if (level < 5 && (flags & ((1u << 14) | (1u << 20))))
                level = 5;
            if (level <= 5 && (flags & (1u << 17)))
                level = 6;
            if (level < 7 && (flags & (1u << 18)))
                level = 7;
        }
    }
    // Flags that match nothing, 0 among them, give level 2 and so target 30, whereas bit 0 alone
    // gives level 0 and target 20.
    return level == -1 ? 2 : level;
}

int GetShaderTargetForRequirements(uint32_t flags)
{
    static const int kTargets[8] = {20, 25, 30, 35, 40, 45, 46, 50};
    return kTargets[GetShaderFeatureLevel(flags)];
}

// Each of the four indices has its own cache of recent declarations, so callers using different
// indices do not push out each other's entries. An index outside the range reports an error and
// returns null, which the caller must expect.
VertexDeclaration* GfxDevice::GetCachedVertexDeclaration(const VertexChannelsInfo& channels, int cacheIndex)
{
    if (cacheIndex < 0 || cacheIndex >= 4)
    {
        ErrorStringMsg("GetCachedVertexDeclaration: cache index %d is outside 0 to 3", cacheIndex);
        return nullptr;
    }
    return m_VertexDeclarationMRU[cacheIndex].Lookup(*this, channels);
}
