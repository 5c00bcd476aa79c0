#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorkerRead.h"
#include "Runtime/GfxDevice/threaded/GfxPlainCommands.h"
#include "Runtime/GfxDevice/threaded/GfxShaderPropertyLanes.h"
#include "Runtime/GfxDevice/threaded/ThreadedAsyncReadbackData.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
std::atomic<uint64_t> g_RenderThreadIdleTicks{0};
thread_local uint64_t t_IdleStart = 0;

uint64_t NowTicks()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Before the render thread sleeps for commands it gives back what it has consumed, so a writer
// waiting for space in a full ring always gets it.
void OnReaderWait(void* stream, bool aboutToBlock)
{
    if (aboutToBlock)
    {
        static_cast<ThreadedStreamBuffer*>(stream)->ReadReleaseData();
        t_IdleStart = NowTicks();
    }
    else if (t_IdleStart != 0)
        g_RenderThreadIdleTicks.fetch_add(NowTicks() - t_IdleStart, std::memory_order_relaxed);
}

Matrix4x4f MatrixFrom(const float (&values)[16])
{
    Matrix4x4f matrix;
    std::memcpy(matrix.m_Data, values, sizeof(values));
    return matrix;
}

RectInt RectFrom(const int32_t (&values)[4])
{
    return RectInt{values[0], values[1], values[2], values[3]};
}

Vector4f VectorFrom(const float (&values)[4])
{
    return Vector4f(values[0], values[1], values[2], values[3]);
}
} // namespace

GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* stream) : m_Stream(stream), m_CurrentStream(stream) {}

GfxDeviceWorker::~GfxDeviceWorker()
{
    JoinRenderThread();
}

void GfxDeviceWorker::AddPendingCreation(GfxCreationRequest& request)
{
    Mutex::AutoLock lock(m_CreationLock);
    // Kept in arrival order.
    GfxCreationRequest** tail = &m_PendingCreations;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    request.next = nullptr;
    *tail = &request;
}

GfxDeviceStats GfxDeviceWorker::CopyStats()
{
    Mutex::AutoLock lock(m_StatsLock);
    return m_Stats;
}

uint64_t GfxDeviceWorker::GetRenderThreadIdleTicks()
{
    return g_RenderThreadIdleTicks.load(std::memory_order_relaxed);
}

bool StartRenderThread(GfxDeviceWorker& worker)
{
    if (worker.m_Stream == nullptr || worker.m_Device == nullptr || worker.m_Thread != nullptr)
    {
        ErrorString("StartRenderThread: the worker has no stream or device, or its thread runs already");
        return false;
    }
    Thread* thread = NEW_WITH_LABEL(Thread, kMemGfxThread)();
    thread->SetName(kGfxDeviceWorkerThreadName);
    thread->SetTempAllocatorSize(0x40000);
    worker.m_Device->ReleaseThreadOwnership();
    ThreadSetPriority(*thread, worker.GetThreadPriority());
    worker.m_Thread = thread;
    if (!ThreadRun(*thread, &GfxDeviceWorker::RenderThreadBody, &worker, 0,
                   worker.GetThreadAffinity() < 0 ? kThreadAffinityAnyProcessor
                                                  : uint64_t(worker.GetThreadAffinity())))
    {
        worker.m_Thread = nullptr;
        DeleteWithLabel(thread, kMemGfxThread);
        worker.m_Device->AcquireThreadOwnership();
        return false;
    }
    return true;
}

void GfxDeviceWorker::JoinRenderThread()
{
    if (m_Thread == nullptr)
        return;
    ThreadWaitForExit(*m_Thread, true);
    DeleteWithLabel(m_Thread, kMemGfxThread);
    m_Thread = nullptr;
    SetRealGfxDeviceThreadOwnership(pthread_self());
}

void* GfxDeviceWorker::RenderThreadBody(void* userData)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(userData);
    worker.m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership(pthread_self());
    worker.m_Stream->SetReaderWaitHook(&OnReaderWait, worker.m_Stream);
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(worker.m_Device))
        threadable->OnDeviceThreadAttached(true);
    worker.RunCommands(*worker.m_Stream);
    return nullptr;
}

void GfxDeviceWorker::RunCommands(ThreadedStreamBuffer& stream)
{
    ThreadedStreamBuffer* previous = m_CurrentStream;
    m_CurrentStream = &stream;
    GfxCommandReader reader(stream);
    int count = 0;
    for (;;)
    {
        const bool endRun = ExecuteCommand(reader, stream);
        if (++count == kGfxWorkerReleaseInterval)
        {
            count = 0;
            reader.Release();
        }
        if (endRun)
            break;
    }
    reader.Release();
    m_CurrentStream = previous;
}

void GfxDeviceWorker::RunDisplayList(const ThreadedDisplayList& list)
{
    ThreadedStreamBuffer stream(kMemGfxThread, list.GetData(), list.GetSize());
    RunCommands(stream);
}

void GfxDeviceWorker::ReportUnhandledCommand(int32_t id, ThreadedStreamBuffer& stream)
{
    ErrorStringMsg("Gfx command not handled: %d (Last command: %d)", id, m_LastCommand);
    if (&stream == m_Stream)
    {
        // Nothing after this id can be decoded and the main thread may be waiting on it.
        std::fprintf(stderr, "Gfx command not handled: %d (Last command: %d)\n", id, m_LastCommand);
        std::abort();
    }
}

bool GfxDeviceWorker::ExecuteCommand(GfxCommandReader& reader, ThreadedStreamBuffer& stream)
{
    int32_t id = 0;
    if (!reader.ReadCommandId(id))
        return true; // a recorded stream at its end, or a stream that failed
    if (FindGfxCommandInfo(id) == nullptr)
    {
        ReportUnhandledCommand(id, stream);
        m_LastCommand = id;
        return true;
    }
    bool endRun = false;
    if (!ExecuteKnown(id, reader, endRun))
    {
        ReportUnhandledCommand(id, stream);
        m_LastCommand = id;
        return true;
    }
    m_LastCommand = id;
    if (reader.IsStopped())
        return true;
    return endRun;
}

namespace
{
template <class Object>
Object* ClientObject(void* pointer)
{
    return static_cast<Object*>(pointer);
}
using BlendObject = GfxClientStateObject<GfxBlendState, DeviceBlendState>;
using DepthObject = GfxClientStateObject<GfxDepthState, DeviceDepthState>;
using StencilObject = GfxClientStateObject<GfxStencilState, DeviceStencilState>;
using RasterObject = GfxClientStateObject<GfxRasterState, DeviceRasterState>;

// Client arguments as the real device takes them (render-surface wrappers become real records).
struct ToReal
{
    template <class T>
    auto operator()(T value) const
    {
        if constexpr (std::is_same_v<T, RenderSurfaceBase*>)
            return GfxRealSurfaceOf(value);
        else
            return value;
    }
};

// Commands after which consumed space goes back to the writer at once (besides those with data blocks).
constexpr bool ReleasesAtOnce(GfxCommand command)
{
    const int32_t id = int32_t(command);
    return id == 10071 || (id >= 10064 && id <= 10068);
}

// The wrapper's real record with the base fields recorded for it (null when it has no record).
RenderSurfaceBase* TakeSurfaceFields(void* wrapper, RenderSurfaceBase fields)
{
    RenderSurfaceBase* real = static_cast<GfxClientRenderSurface*>(wrapper)->real;
    if (real != nullptr)
        *real = fields;
    return real;
}

// The real device's back buffers into the client's back-buffer wrappers.
void StoreBackBuffers(GfxDevice& device, void* color, void* depth)
{
    if (color != nullptr)
        static_cast<GfxClientRenderSurface*>(color)->real = device.GetBackBufferColorSurface();
    if (depth != nullptr)
        static_cast<GfxClientRenderSurface*>(depth)->real = device.GetBackBufferDepthSurface();
}
} // namespace

namespace
{
// A naming command: the object, then the name (with its zero) of the length the record gives.
template <class Record, class Object>
bool ExecuteName(GfxDevice& device, void (GfxDevice::*operation)(Object, const char*),
                 GfxCommandReader& reader)
{
    Record r;
    if (!reader.Read(r))
        return false;
    const auto fields = GfxRecordFields(r);
    const int32_t length = std::get<1>(fields);
    const void* text = nullptr;
    if (length < 0 || !reader.ReadArray((size_t(length) + 3) & ~size_t(3), text))
        return false;
    const char* name = static_cast<const char*>(text);
    // The name ends with its zero, or it is not passed on.
    if (length == 0 || name[length - 1] != '\0')
        name = nullptr;
    (device.*operation)(ToReal{}(GfxCommandConvert<Object>(std::get<0>(fields))), name);
    return true;
}
} // namespace

bool GfxDeviceWorker::ExecuteKnown(int32_t id, GfxCommandReader& reader, bool& endRun)
{
    GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::InvalidateState:
            device.InvalidateState();
            return true;
        case GfxCommand::SetDeviceStateWord:
        {
            GFX_READ(SetDeviceStateWord) device.SetDeviceStateWord(r.value);
            return true;
        }
        case GfxCommand::Clear:
        {
            GFX_READ(Clear)
            device.Clear(r.clearFlags, ColorRGBAf(r.color[0], r.color[1], r.color[2], r.color[3]), r.depth,
                         r.stencil);
            return true;
        }
        case GfxCommand::SetUserBackfaceMode:
        {
            GFX_READ(SetUserBackfaceMode) device.SetUserBackfaceMode(r.enable != 0);
            return true;
        }
        case GfxCommand::SetForceCullMode:
        {
            GFX_READ(SetForceCullMode) device.SetForceCullMode(r.cullMode);
            return true;
        }
        case GfxCommand::SetInvertProjectionMatrix:
        {
            GFX_READ(SetInvertProjectionMatrix) device.SetInvertProjectionMatrix(r.invert != 0);
            return true;
        }
        case GfxCommand::BlendBarrier:
            device.BlendBarrier();
            return true;
        case GfxCommand::CreateBlendState:
        {
            GFX_READ(CreateBlendState) BlendObject* o = ClientObject<BlendObject>(r.state);
            o->real = device.CreateBlendState(o->desc);
            return true;
        }
        case GfxCommand::CreateDepthState:
        {
            GFX_READ(CreateDepthState) DepthObject* o = ClientObject<DepthObject>(r.state);
            o->real = device.CreateDepthState(o->desc);
            return true;
        }
        case GfxCommand::CreateStencilState:
        {
            GFX_READ(CreateStencilState) StencilObject* o = ClientObject<StencilObject>(r.state);
            o->real = device.CreateStencilState(o->desc);
            return true;
        }
        case GfxCommand::CreateRasterState:
        {
            GFX_READ(CreateRasterState) RasterObject* o = ClientObject<RasterObject>(r.state);
            o->real = device.CreateRasterState(o->desc);
            return true;
        }
        case GfxCommand::SetBlendState:
        {
            GFX_READ(SetBlendState)
            device.SetBlendState(r.state != nullptr ? ClientObject<BlendObject>(r.state)->real : nullptr);
            return true;
        }
        case GfxCommand::SetDepthState:
        {
            GFX_READ(SetDepthState)
            device.SetDepthState(r.state != nullptr ? ClientObject<DepthObject>(r.state)->real : nullptr);
            return true;
        }
        case GfxCommand::SetStencilState:
        {
            GFX_READ(SetStencilState)
            if (r.state == GfxStencilReferenceOnlyMarker())
            {
                device.SetStencilRef(r.stencilRef);
                return true;
            }
            device.SetStencilState(r.state != nullptr ? ClientObject<StencilObject>(r.state)->real : nullptr,
                                   r.stencilRef);
            return true;
        }
        case GfxCommand::SetRasterState:
        {
            GFX_READ(SetRasterState)
            device.SetRasterState(r.state != nullptr ? ClientObject<RasterObject>(r.state)->real : nullptr);
            return true;
        }
        case GfxCommand::SetSRGBWrite:
        {
            GFX_READ(SetSRGBWrite) device.SetSRGBWrite(r.enable != 0);
            return true;
        }
        case GfxCommand::SetWorldMatrix:
        {
            GFX_READ(SetWorldMatrix) device.SetWorldMatrix(MatrixFrom(r.matrix));
            return true;
        }
        case GfxCommand::SetViewMatrix:
        {
            GFX_READ(SetViewMatrix) device.SetViewMatrix(MatrixFrom(r.matrix));
            return true;
        }
        case GfxCommand::SetProjectionMatrix:
        {
            GFX_READ(SetProjectionMatrix) device.SetProjectionMatrix(MatrixFrom(r.matrix));
            return true;
        }
        case GfxCommand::UpdateViewProjectionMatrix:
            device.UpdateViewProjectionMatrix();
            return true;
        case GfxCommand::SetStereoMatrix:
        {
            GFX_READ(SetStereoMatrix) device.SetStereoMatrix(r.eye, r.kind, MatrixFrom(r.matrix));
            return true;
        }
        case GfxCommand::UpdateStereoViewProjection:
        {
            GFX_READ(UpdateStereoViewProjection) device.UpdateStereoViewProjection(r.eye);
            return true;
        }
        case GfxCommand::SetStereoActiveEye:
        {
            GFX_READ(SetStereoActiveEye) device.SetStereoActiveEye(r.eye);
            return true;
        }
        case GfxCommand::SaveStereoMatrices:
            device.SaveStereoMatrices();
            return true;
        case GfxCommand::RestoreStereoMatrices:
            device.RestoreStereoMatrices();
            return true;
        case GfxCommand::SetOddNegativeScale:
        {
            GFX_READ(SetOddNegativeScale) device.SetOddNegativeScale(r.flip.value != 0);
            return true;
        }
        case GfxCommand::SetViewport:
        {
            GFX_READ(SetViewport) device.SetViewport(RectFrom(r.rect));
            return true;
        }
        case GfxCommand::SetStereoWorldSpaceCameraPos:
        {
            GFX_READ(SetStereoWorldSpaceCameraPos)
            device.SetStereoWorldSpaceCameraPos(r.eye, VectorFrom(r.position));
            return true;
        }
        case GfxCommand::SetStereoScaleOffsets:
        {
            GFX_READ(SetStereoScaleOffsets)
            const Vector4f offsets[2] = {VectorFrom(r.left), VectorFrom(r.right)};
            device.SetStereoScaleOffsets(offsets);
            return true;
        }
        case GfxCommand::SetScissorRect:
        {
            GFX_READ(SetScissorRect) device.SetScissorRect(RectFrom(r.rect));
            return true;
        }
        case GfxCommand::DisableScissor:
            device.DisableScissor();
            return true;
        case GfxCommand::SetTextures:
        {
            GFX_READ(SetTextures)
            const void* textures = nullptr;
            if (r.count > 0 && !reader.ReadArray(sizeof(GfxTextureParam) * size_t(r.count), textures))
            {
                endRun = true;
                return true;
            }
            device.SetTextures(r.shaderStage, r.count, static_cast<const GfxTextureParam*>(textures));
            return true;
        }
        case GfxCommand::SetTextureParams:
        {
            GFX_READ(SetTextureParams) device.SetTextureParams(TextureID(r.textureId), r.params);
            return true;
        }
        case GfxCommand::UpdateConstantBuffer:
        {
            GFX_READ(UpdateConstantBuffer)
            const void* data = nullptr;
            if (r.dataSize > 0 && !reader.ReadDataBlock(size_t(r.dataSize), false, data))
            {
                endRun = true;
                return true;
            }
            device.UpdateConstantBuffer(r.name, r.size, data, r.dataSize > 0 ? r.dataSize : 0);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::UploadTexture2D:
        {
            GFX_READ(UploadTexture2D)
            const void* data = nullptr;
            if (!reader.ReadDataBlock(size_t(r.dataSize), (r.uploadFlags & 1u) != 0, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTexture2D(TextureID(r.textureId), r.dimension, static_cast<const uint8_t*>(data),
                                   r.dataSize, r.width, r.height, r.format, r.mipCount, r.uploadFlags);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::DeleteTexture:
        {
            GFX_READ(DeleteTexture) device.DeleteTexture(TextureID(r.textureId));
            return true;
        }
        case GfxCommand::BeginFrame:
            device.BeginFrame();
            return true;
        case GfxCommand::EndFrame:
            device.EndFrame();
            // The render thread's look at the GPU sync records: only here can the device be asked.
            PollGpuSyncRecords();
            return true;
        case GfxCommand::BeginGpuSyncRecordUse:
        {
            GFX_READ(BeginGpuSyncRecordUse)
            device.BeginGpuSyncRecordUse(*static_cast<GpuSyncRecord*>(r.record));
            return true;
        }
        case GfxCommand::EndGpuSyncRecordUse:
        {
            GFX_READ(EndGpuSyncRecordUse)
            device.EndGpuSyncRecordUse(*static_cast<GpuSyncRecord*>(r.record));
            return true;
        }
        case GfxCommand::ReleaseGpuSyncRecordHandle:
        {
            GFX_READ(ReleaseGpuSyncRecordHandle)
            GpuSyncRecord released; // the record itself may be in use again by now
            released.handle.store(r.handle, std::memory_order_relaxed);
            device.ReleaseGpuSyncRecordHandle(released);
            return true;
        }
        case GfxCommand::PresentFrame:
        {
            GFX_READ(PresentFrame)
            if (r.param == -1)
                device.PresentFrame();
            else
                device.PresentFrameEx(r.param);
            if (r.signal.value != 0)
                m_PresentDone.Signal();
            m_LastPresentedFrame.store(r.presentCount, std::memory_order_release);
            reader.Release();
            return true;
        }
        case GfxCommand::Flush:
            device.Flush();
            reader.Release();
            return true;
        case GfxCommand::CreateGpuProgram:
        {
            GfxCreationRequest* pending = nullptr;
            {
                Mutex::AutoLock lock(m_CreationLock);
                pending = m_PendingCreations;
                m_PendingCreations = nullptr;
            }
            while (pending != nullptr)
            {
                // The request belongs to its waiter from the signal on.
                GfxCreationRequest* next = pending->next;
                pending->result =
                    device.CreateGpuProgram(pending->programType, *pending->source, *pending->output);
                pending->done.Signal();
                pending = next;
            }
            return true;
        }
        case GfxCommand::FinishRendering:
            device.FinishRendering();
            reader.Release();
            m_Handshake.Signal();
            return true;
        case GfxCommand::InsertCPUFence:
            m_CompletedCpuFence.store(NextGfxCpuFence(m_CompletedCpuFence.load(std::memory_order_relaxed)),
                                      std::memory_order_release);
            m_FenceDone.Signal();
            return true;
        case GfxCommand::ImmediateVertex:
        {
            GFX_READ(ImmediateVertex) device.ImmediateVertex(r.x, r.y, r.z);
            return true;
        }
        case GfxCommand::ImmediateNormal:
        {
            GFX_READ(ImmediateNormal) device.ImmediateNormal(r.x, r.y, r.z);
            return true;
        }
        case GfxCommand::ImmediateColor:
        {
            GFX_READ(ImmediateColor) device.ImmediateColor(r.r, r.g, r.b, r.a);
            return true;
        }
        case GfxCommand::ImmediateTexCoordAll:
        {
            GFX_READ(ImmediateTexCoordAll) device.ImmediateTexCoordAll(r.x, r.y, r.z);
            return true;
        }
        case GfxCommand::ImmediateTexCoord:
        {
            GFX_READ(ImmediateTexCoord) device.ImmediateTexCoord(r.unit, r.x, r.y, r.z);
            return true;
        }
        case GfxCommand::ImmediateBegin:
        {
            GFX_READ(ImmediateBegin)
            device.ImmediateBegin(GfxPrimitiveType(r.primitiveType), uint32_t(r.value));
            return true;
        }
        case GfxCommand::ImmediateEnd:
            device.ImmediateEnd();
            return true;
        case GfxCommand::CaptureScreenshot:
        {
            GFX_READ(CaptureScreenshot)
            const bool ok = device.CaptureScreenshot(r.left, r.bottom, r.width, r.height,
                                                     static_cast<uint8_t*>(r.rgba32));
            *static_cast<bool*>(r.result) = ok;
            m_Handshake.Signal();
            return true;
        }
        case GfxCommand::ResetFrameStats:
            device.ResetFrameStats();
            return true;
        case GfxCommand::BeginFrameStats:
            g_RenderThreadIdleTicks.store(0, std::memory_order_relaxed);
            device.BeginFrameStats();
            return true;
        case GfxCommand::EndFrameStats:
            device.EndFrameStats();
            return true;
        case GfxCommand::SaveDrawStats:
            device.SaveDrawStats();
            return true;
        case GfxCommand::RestoreDrawStats:
            device.RestoreDrawStats();
            return true;
        case GfxCommand::SynchronizeStats:
        {
            device.SynchronizeStats();
            Mutex::AutoLock lock(m_StatsLock);
            m_Stats = device.GetFrameStats();
            return true;
        }
        case GfxCommand::SetGlobalDepthBias:
        {
            GFX_READ(SetGlobalDepthBias) device.SetGlobalDepthBias(r.bias, r.slopeBias);
            return true;
        }
        case GfxCommand::SetWireframe:
        {
            GFX_READ(SetWireframe) device.SetWireframe(r.enable != 0);
            return true;
        }
        case GfxCommand::Quit:
            reader.Release();
            m_Handshake.Signal();
            endRun = true;
            return true;
        case GfxCommand::InitializeBuffer:
        case GfxCommand::UpdateBuffer:
        {
            GfxBuffer* buffer = nullptr;
            uint32_t flags = 0;
            bool hasData = false;
            if (static_cast<GfxCommand>(id) == GfxCommand::InitializeBuffer)
            {
                GFX_READ(InitializeBuffer)
                buffer = static_cast<GfxBuffer*>(r.buffer);
                flags = r.flags;
                hasData = r.hasData.value != 0;
            }
            else
            {
                GFX_READ(UpdateBuffer)
                buffer = static_cast<GfxBuffer*>(r.buffer);
                flags = r.flags;
                hasData = r.hasData != 0;
            }
            const void* data = nullptr;
            if (hasData && !reader.ReadDataBlock(buffer->desc.size, (flags & 1u) != 0, data))
            {
                endRun = true;
                return true;
            }
            if (static_cast<GfxCommand>(id) == GfxCommand::InitializeBuffer)
                device.InitializeBuffer(buffer, data, flags);
            else
                device.UpdateBuffer(buffer, data, flags);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::DeleteBuffer:
        {
            GFX_READ(DeleteBuffer) device.DeleteBuffer(static_cast<GfxBuffer*>(r.buffer));
            return true;
        }
        case GfxCommand::EndBufferWrite:
        {
            GFX_READ(EndBufferWrite)
            GfxBuffer* buffer = static_cast<GfxBuffer*>(r.buffer);
            const void* data = nullptr;
            if (!reader.ReadDataBlock(size_t(uint32_t(r.bytesWritten)), false, data))
            {
                endRun = true;
                return true;
            }
            const uint32_t size = buffer->desc.size;
            const uint32_t offset = uint32_t(r.offset);
            const uint32_t length = uint32_t(r.bytesWritten);
            if (size < offset + length || size < offset || size < length)
            {
                ErrorString("Illegal offset/size in BeginBufferWrite()");
            }
            else
            {
                void* target = device.BeginBufferWrite(buffer, offset, length);
                if (target != nullptr && length != 0)
                    std::memcpy(target, data, length);
                device.EndBufferWrite(buffer, length);
            }
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::OwnershipToRenderThread:
            device.AcquireThreadOwnership();
            SetRealGfxDeviceThreadOwnership(pthread_self());
            m_OwnsDevice.store(true, std::memory_order_release);
            m_Handshake.Signal();
            return true;
        case GfxCommand::OwnershipToMainThread:
            device.ReleaseThreadOwnership();
            m_OwnsDevice.store(false, std::memory_order_release);
            m_Handshake.Signal();
            return true;
        case GfxCommand::NotifyPluginsOfDeviceEvent:
        {
            GFX_READ(NotifyPluginsOfDeviceEvent) device.NotifyPluginsOfDeviceEvent(r.eventType);
            return true;
        }
        case GfxCommand::InsertCallbackWithData:
        {
            GFX_READ(InsertCallbackWithData)
            void* data = nullptr;
            if (r.dataSize > 0)
            {
                const void* bytes = nullptr;
                if (!reader.ReadArray((size_t(r.dataSize) + 3) & ~size_t(3), bytes))
                {
                    endRun = true;
                    return true;
                }
                data = const_cast<void*>(bytes);
            }
            else
            {
                const void* pointer = nullptr;
                if (!reader.ReadArray(sizeof(void*), pointer))
                {
                    endRun = true;
                    return true;
                }
                std::memcpy(&data, pointer, sizeof(data));
            }
            GfxPluginDataCallback callback = nullptr;
            std::memcpy(&callback, &r.callback, sizeof(callback));
            device.InsertCallbackWithData(callback, r.eventId, data, r.dataSize);
            return true;
        }
        case GfxCommand::InsertPluginEvent:
        {
            GFX_READ(InsertPluginEvent)
            GfxPluginEventCallback callback = nullptr;
            std::memcpy(&callback, &r.callback, sizeof(callback));
            device.InsertPluginEvent(callback, r.eventId);
            return true;
        }
        case GfxCommand::DrawNullGeometry:
        {
            GFX_READ(DrawNullGeometry)
            device.DrawNullGeometry(r.primitiveType, r.vertexCount, r.instanceCount);
            return true;
        }
        case GfxCommand::SetStereoTarget:
        {
            GFX_READ(SetStereoTarget) device.SetStereoTarget(r.eye);
            return true;
        }
        case GfxCommand::SetSinglePassStereo:
        {
            GFX_READ(SetSinglePassStereo) device.SetSinglePassStereo(r.mode);
            return true;
        }
        case GfxCommand::AsyncResourceUpload:
        {
            GFX_READ(AsyncResourceUpload) device.AsyncResourceUpload(r.timeSliceMs, r.bufferSize);
            return true;
        }
        case GfxCommand::NotifyCommandBufferKind:
        {
            GFX_READ(NotifyCommandBufferKind) device.NotifyCommandBufferKind(r.kind);
            return true;
        }
        case GfxCommand::BeginProfileEvent:
        {
            GFX_READ(BeginProfileEvent) device.BeginProfileEvent(r.marker, r.value);
            reader.Release();
            return true;
        }
        case GfxCommand::EndProfileEvent:
        {
            GFX_READ(EndProfileEvent) device.EndProfileEvent(r.marker, r.value);
            reader.Release();
            return true;
        }
        case GfxCommand::EndDynamicVBOFrame:
        {
            GFX_READ(EndDynamicVBOFrame) device.EndDynamicVBOFrame(r.frameIndex);
            return true;
        }
        case GfxCommand::DynamicVBOChunk:
        {
            GFX_READ(DynamicVBOChunk)
            const bool valid = device.IsValidState();
            DynamicVBOChunkHandle handle; // the record field is only 4-byte aligned
            std::memcpy(static_cast<void*>(&handle), &r.chunk, sizeof(handle));
            const uint32_t vertexCount = uint32_t(r.vertexCount);
            const uint32_t indexCount = uint32_t(r.indexCount);
            DynamicVBO* real = valid ? &GfxDeviceGetOrCreateLazyMember(device) : nullptr;
            const bool acquired =
                real != nullptr && real->AcquireChunk(uint32_t(r.vertexStride), vertexCount,
                                                      uint32_t(r.indexStride), indexCount, r.value, &handle);
            // The bytes are read in every case, so the stream stays in step.
            const size_t vertexBytes = size_t(uint32_t(r.vertexStride)) * vertexCount;
            const void* bytes = nullptr;
            if (!reader.ReadDataBlock(vertexBytes, false, bytes))
            {
                endRun = true;
                return true;
            }
            if (acquired && handle.vertexData != nullptr && vertexBytes != 0)
                std::memcpy(handle.vertexData, bytes, vertexBytes);
            reader.ReleaseDataBlock();
            if (indexCount != 0)
            {
                const size_t indexBytes = size_t(uint32_t(r.indexStride)) * indexCount;
                if (!reader.ReadDataBlock(indexBytes, false, bytes))
                {
                    endRun = true;
                    return true;
                }
                if (acquired && handle.indexData != nullptr && indexBytes != 0)
                    std::memcpy(handle.indexData, bytes, indexBytes);
                reader.ReleaseDataBlock();
            }
            if (acquired)
                real->SubmitChunk(handle, vertexCount, indexCount);
            return true;
        }
        case GfxCommand::DynamicVBODraw:
        {
            GFX_READ(DynamicVBODraw)
            const void* ranges = nullptr;
            if (r.count > 0 && !reader.ReadArray(sizeof(DynamicVBODrawRange) * size_t(r.count), ranges))
            {
                endRun = true;
                return true;
            }
            DynamicVBOChunkHandle handle;
            std::memcpy(static_cast<void*>(&handle), &r.chunk, sizeof(handle));
            const auto* drawRanges = static_cast<const DynamicVBODrawRange*>(ranges);
            const uint32_t rangeCount = r.count > 0 ? uint32_t(r.count) : 0;
            if (!device.IsValidState())
                return true;
            DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(device);
            if (r.vertexDeclaration != nullptr)
                vbo.RenderChunkWithDeclaration(handle, static_cast<VertexDeclaration*>(r.vertexDeclaration),
                                               drawRanges, rangeCount);
            else
                vbo.RenderChunk(handle, uint32_t(r.value), drawRanges, rangeCount);
            return true;
        }
#define GFX_PLAIN_EXECUTE(name, parameters, arguments)                                                       \
    case GfxCommand::name:                                                                                   \
    {                                                                                                        \
        GFX_READ(name) CallGfxPlainRecord(device, &GfxDevice::name, r, ToReal{});                            \
        if (ReleasesAtOnce(GfxCommand::name))                                                                \
            reader.Release();                                                                                \
        return true;                                                                                         \
    }
            GFX_PLAIN_COMMANDS(GFX_PLAIN_EXECUTE)
#undef GFX_PLAIN_EXECUTE
#define GFX_NAME_EXECUTE(name, Object)                                                                       \
    case GfxCommand::name:                                                                                   \
        endRun = !ExecuteName<GfxRecord::name, Object>(device, &GfxDevice::name, reader);                    \
        return true;
            GFX_NAME_COMMANDS(GFX_NAME_EXECUTE)
#undef GFX_NAME_EXECUTE
        case GfxCommand::DrawBuffers:
        {
            GFX_READ(DrawBuffers)
            const void* streamBytes = nullptr;
            const void* rangeBytes = nullptr;
            if (r.streamCount < 0 || r.streamCount > kGfxMaxDrawStreams || r.rangeCount < 0 ||
                r.rangeCount > kGfxMaxDrawRanges ||
                !reader.ReadArray(sizeof(VertexStreamSource) * size_t(r.streamCount), streamBytes))
            {
                endRun = true;
                return true;
            }
            // Copied out: the stream is only 4-byte aligned.
            VertexStreamSource streams[kGfxMaxDrawStreams];
            if (r.streamCount > 0)
                std::memcpy(static_cast<void*>(streams), streamBytes,
                            sizeof(VertexStreamSource) * size_t(r.streamCount));
            if (!reader.ReadArray(sizeof(DrawBuffersRange) * size_t(r.rangeCount), rangeBytes))
            {
                endRun = true;
                return true;
            }
            dynamic_array<DrawBuffersRange> ranges(size_t(r.rangeCount), kMemTempAlloc);
            if (r.rangeCount > 0)
                std::memcpy(static_cast<void*>(ranges.data()), rangeBytes,
                            sizeof(DrawBuffersRange) * size_t(r.rangeCount));
            device.DrawBuffers(static_cast<GfxBuffer*>(r.indexBuffer), streams, r.streamCount, ranges.data(),
                               r.rangeCount, static_cast<VertexDeclaration*>(r.vertexDeclaration));
            return true;
        }
        case GfxCommand::CreateAsyncReadbackData:
        {
            GFX_READ(CreateAsyncReadbackData)
            static_cast<ThreadedAsyncReadbackData*>(r.readback)->realData = device.CreateAsyncReadbackData();
            return true;
        }
        case GfxCommand::DeleteAsyncReadbackData:
        {
            GFX_READ(DeleteAsyncReadbackData)
            ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(r.readback);
            if (proxy->realData != nullptr)
                device.DeleteAsyncReadbackData(proxy->realData);
            DeleteWithLabel(proxy, kMemGfxThread);
            return true;
        }
        case GfxCommand::RequestAsyncReadbackData:
        {
            GFX_READ(RequestAsyncReadbackData)
            ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(r.readback);
            if (proxy->realData != nullptr)
                device.RequestAsyncReadbackData(proxy->realData, r.request);
            proxy->StoreCompleted(r.requestNumber);
            return true;
        }
        case GfxCommand::UpdateAsyncReadbackData:
        {
            GFX_READ(UpdateAsyncReadbackData)
            ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(r.readback);
            if (proxy->realData != nullptr)
                device.UpdateAsyncReadbackData(proxy->realData, r.wait.value != 0);
            proxy->StoreCompleted(r.requestNumber);
            if (r.wait.value != 0)
                m_ReadbackDone.Signal();
            return true;
        }
        case GfxCommand::ApplyShaderPropertiesCopied:
        {
            GFX_READ(ApplyShaderPropertiesCopied)
            const void* bytes = nullptr;
            if (r.size < 0 || (r.size % 4) != 0 || !reader.ReadArray(size_t(r.size), bytes))
            {
                endRun = true;
                return true;
            }
            dynamic_array<uint32_t> lanes(size_t(r.size) / 4, kMemTempAlloc);
            if (r.size != 0)
                std::memcpy(lanes.data(), bytes, size_t(r.size));
            ShaderPropertySheet sheet;
            if (GfxReadShaderPropertyLanes(lanes.data(), lanes.size(), sheet))
                device.ApplyShaderPropertiesCopied(sheet);
            return true;
        }
        case GfxCommand::SetShadersMainThread:
        {
            GFX_READ(SetShadersMainThread)
            const int count = std::clamp(r.stageCount, 0, int(kGfxProgramStageSlots));
            size_t total = 0;
            for (int s = 0; s < count; ++s)
                total += r.valueSizes[s] > 0 ? (size_t(r.valueSizes[s]) + 3) & ~size_t(3) : 0;
            const void* bytes = nullptr;
            if (!reader.ReadArray(total, bytes))
            {
                endRun = true;
                return true;
            }
            // The stages' values as views into the stream, read by the device during the call.
            GpuValuesBuffer values[kGfxProgramStageSlots] = {
                GpuValuesBuffer(kMemTempAlloc), GpuValuesBuffer(kMemTempAlloc), GpuValuesBuffer(kMemTempAlloc),
                GpuValuesBuffer(kMemTempAlloc), GpuValuesBuffer(kMemTempAlloc), GpuValuesBuffer(kMemTempAlloc)};
            GfxShaderStageBind binds[kGfxProgramStageSlots];
            const GpuProgram* programs[kGfxProgramStageSlots] = {};
            uint8_t* at = static_cast<uint8_t*>(const_cast<void*>(bytes));
            for (int s = 0; s < count; ++s)
            {
                programs[s] = static_cast<const GpuProgram*>(r.programs[s]);
                binds[s].parameters = static_cast<const GpuParameterLayout*>(r.parameters[s]);
                if (r.valueSizes[s] < 0)
                    continue;
                values[s].assign_external(at, at + r.valueSizes[s]);
                binds[s].values = &values[s];
                at += (size_t(r.valueSizes[s]) + 3) & ~size_t(3);
            }
            if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
                threadable->SetShadersThreadable(programs, binds, count);
            else
                device.SetShadersMainThread(programs, binds, count);
            return true;
        }
        case GfxCommand::ApplyShaderPropertiesShared:
        {
            GFX_READ(ApplyShaderPropertiesShared)
            ShaderPropertySheet* sheet = static_cast<ShaderPropertySheet*>(r.properties);
            device.ApplyShaderPropertiesShared(*sheet);
            sheet->Release(); // the client's reference
            return true;
        }
        case GfxCommand::SetShaderStageBindings:
        {
            GFX_READ(SetShaderStageBindings)
            const void* bytes = nullptr;
            if (r.count < 0 || r.count > kGfxMaxStageBindings ||
                !reader.ReadArray(sizeof(uint32_t) * 2 * size_t(r.count), bytes))
            {
                endRun = true;
                return true;
            }
            uint32_t bindings[kGfxMaxStageBindings][2];
            if (r.count > 0)
                std::memcpy(bindings, bytes, sizeof(uint32_t) * 2 * size_t(r.count));
            device.SetShaderStageBindings(r.shaderStage, r.count, r.count > 0 ? bindings : nullptr);
            return true;
        }
        case GfxCommand::SetConstantBufferBindings:
        {
            GFX_READ(SetConstantBufferBindings)
            const void* current = nullptr;
            const void* previous = nullptr;
            const size_t bytes = sizeof(CBBinding) * size_t(r.count < 0 ? 0 : r.count);
            if (r.count < 0 || r.count > kGfxMaxConstantBufferBindings || !reader.ReadArray(bytes, current))
            {
                endRun = true;
                return true;
            }
            dynamic_array<CBBinding> bindings(size_t(r.count) * 2, kMemTempAlloc);
            if (bytes != 0)
                std::memcpy(static_cast<void*>(bindings.data()), current, bytes);
            if (r.hasPrevious != 0)
            {
                if (!reader.ReadArray(bytes, previous))
                {
                    endRun = true;
                    return true;
                }
                if (bytes != 0)
                    std::memcpy(static_cast<void*>(bindings.data() + r.count), previous, bytes);
            }
            device.SetConstantBufferBindings(
                bindings.data(), r.hasPrevious != 0 ? bindings.data() + r.count : nullptr, r.count, r.flags);
            return true;
        }
        case GfxCommand::UpdateConstantBuffersFromJob:
        {
            GFX_READ(UpdateConstantBuffersFromJob)
            const void* blockBytes = nullptr;
            const void* idBytes = nullptr;
            const void* sizeBytes = nullptr;
            const size_t count = r.count > 0 ? size_t(r.count) : 0;
            if (r.count < 0 || r.count > kGfxMaxConstantBufferBindings ||
                !reader.ReadArray(sizeof(void*) * count, blockBytes) ||
                !reader.ReadArray(sizeof(CBBinding) * count, idBytes) ||
                !reader.ReadArray(sizeof(int32_t) * count, sizeBytes))
            {
                endRun = true;
                return true;
            }
            JobFence fence;
            std::memcpy(static_cast<void*>(&fence), &r.fence, sizeof(fence));
            SyncFence(fence);
            for (size_t i = 0; i < count; ++i)
            {
                void* block = nullptr;
                CBBinding binding;
                int32_t size = 0;
                std::memcpy(&block, static_cast<const uint8_t*>(blockBytes) + i * sizeof(void*),
                            sizeof(block));
                std::memcpy(static_cast<void*>(&binding),
                            static_cast<const uint8_t*>(idBytes) + i * sizeof(CBBinding), sizeof(binding));
                std::memcpy(&size, static_cast<const uint8_t*>(sizeBytes) + i * sizeof(int32_t),
                            sizeof(size));
                if (block == nullptr)
                    continue;
                device.UpdateConstantBuffer(binding.name, binding.size, block, size);
                FreeWithLabel(block, kMemTempJobAlloc);
            }
            return true;
        }
        case GfxCommand::InsertPluginDataCallback:
        {
            GFX_READ(InsertPluginDataCallback)
            GfxPluginDataCallback callback = nullptr;
            std::memcpy(&callback, &r.callback, sizeof(callback));
            device.InsertPluginDataCallback(callback, r.data);
            return true;
        }
        case GfxCommand::BeginRenderPass:
        {
            GFX_READ(BeginRenderPass)
            const void* attachments = nullptr;
            const void* subPasses = nullptr;
            const void* indices = nullptr;
            if (r.attachmentCount < 0 || r.attachmentCount > kGfxMaxPassAttachments || r.subPassCount < 0 ||
                r.subPassCount > kGfxMaxSubPasses || r.indexCount < 0 || r.indexCount > kGfxMaxPassIndices ||
                !reader.ReadArray(sizeof(RenderPassAttachment) * size_t(r.attachmentCount), attachments) ||
                !reader.ReadArray(sizeof(GfxSubPassRecord) * size_t(r.subPassCount), subPasses) ||
                !reader.ReadArray(sizeof(int32_t) * size_t(r.indexCount), indices))
            {
                endRun = true;
                return true;
            }
            RenderPassSetup setup;
            setup.depthAttachmentIndex = r.depthAttachmentIndex;
            setup.attachments.resize(size_t(r.attachmentCount));
            if (r.attachmentCount > 0)
                std::memcpy(static_cast<void*>(setup.attachments.data()), attachments,
                            sizeof(RenderPassAttachment) * size_t(r.attachmentCount));
            setup.subPasses.resize(size_t(r.subPassCount));
            size_t next = 0;
            bool fits = true;
            for (int32_t i = 0; i < r.subPassCount && fits; ++i)
            {
                GfxSubPassRecord record;
                std::memcpy(static_cast<void*>(&record),
                            static_cast<const uint8_t*>(subPasses) + size_t(i) * sizeof(record),
                            sizeof(record));
                // The lists come from the record's own index total, never beyond it.
                fits = record.inputCount >= 0 && record.colorCount >= 0 &&
                       size_t(record.inputCount) + size_t(record.colorCount) <= size_t(r.indexCount) - next;
                if (!fits)
                    break;
                SubPass& subPass = setup.subPasses[size_t(i)];
                subPass.readOnlyDepth = uint8_t(record.readOnlyDepth != 0);
                for (dynamic_array<int32_t>* list : {&subPass.inputs, &subPass.colors})
                {
                    const int32_t n = list == &subPass.inputs ? record.inputCount : record.colorCount;
                    list->resize(size_t(n));
                    if (n > 0)
                        std::memcpy(list->data(),
                                    static_cast<const uint8_t*>(indices) + next * sizeof(int32_t),
                                    sizeof(int32_t) * size_t(n));
                    next += size_t(n);
                }
            }
            if (fits)
                GfxBeginRenderPass(device, GfxRealRenderPassSetup(setup));
            else
                ErrorString(
                    "BeginRenderPass: the recorded sub-passes name more attachment indices than they carry");
            reader.Release();
            return true;
        }
        case GfxCommand::NextSubPass:
            GfxNextSubPass(device);
            reader.Release();
            return true;
        case GfxCommand::EndRenderPass:
            GfxEndRenderPass(device);
            reader.Release();
            return true;
        case GfxCommand::AllocRenderSurface:
        {
            GFX_READ(AllocRenderSurface)
            ClientObject<GfxClientRenderSurface>(r.surface)->real =
                device.AllocRenderSurface(r.color.value != 0);
            return true;
        }
        case GfxCommand::DeallocRenderSurface:
        {
            GFX_READ(DeallocRenderSurface)
            GfxClientRenderSurface* wrapper = ClientObject<GfxClientRenderSurface>(r.surface);
            device.DeallocRenderSurface(wrapper->real);
            DeleteWithLabel(wrapper, kMemGfxThread);
            return true;
        }
        case GfxCommand::CreateColorRenderSurfacePlatform:
        {
            GFX_READ(CreateColorRenderSurfacePlatform)
            if (RenderSurfaceBase* real = TakeSurfaceFields(r.surface, r.fields))
                device.CreateColorRenderSurfacePlatform(real, r.format);
            return true;
        }
        case GfxCommand::CreateDepthRenderSurfacePlatform:
        {
            GFX_READ(CreateDepthRenderSurfacePlatform)
            if (RenderSurfaceBase* real = TakeSurfaceFields(r.surface, r.fields))
                device.CreateDepthRenderSurfacePlatform(real, r.depthFormat);
            return true;
        }
        case GfxCommand::IncrementRenderSurfaceVersion:
        {
            GFX_READ(IncrementRenderSurfaceVersion)
            if (RenderSurfaceBase* real = TakeSurfaceFields(r.surface, r.fields))
                device.IncrementRenderSurfaceVersion(real, r.value);
            return true;
        }
        case GfxCommand::AliasRenderSurfacePlatform:
        {
            GFX_READ(AliasRenderSurfacePlatform)
            device.AliasRenderSurfacePlatform(
                GfxRealSurfaceOf(static_cast<RenderSurfaceBase*>(r.destination)),
                GfxRealSurfaceOf(static_cast<RenderSurfaceBase*>(r.source)));
            return true;
        }
        case GfxCommand::DiscardContents:
        {
            GFX_READ(DiscardContents)
            RenderSurfaceBase* real = GfxRealSurfaceOf(static_cast<RenderSurfaceBase*>(r.surface));
            if (real != nullptr)
                device.DiscardContents(real);
            return true;
        }
        case GfxCommand::SetRenderTargets:
        {
            GFX_READ(SetRenderTargets)
            RenderTargetSetup setup;
            std::memcpy(static_cast<void*>(&setup), &r.setup, sizeof(setup));
            GfxSetRenderTargets(device, GfxRealRenderTargetSetup(device, setup));
            return true;
        }
        case GfxCommand::SetBackBufferColorDepthSurface:
        {
            GFX_READ(SetBackBufferColorDepthSurface)
            device.SetBackBufferColorDepthSurface(GfxRealSurfaceOf(static_cast<RenderSurfaceBase*>(r.color)),
                                                  GfxRealSurfaceOf(static_cast<RenderSurfaceBase*>(r.depth)));
            return true;
        }
        case GfxCommand::ResetBackBufferSurfaces:
        {
            GFX_READ(ResetBackBufferSurfaces)
            device.ResetBackBufferSurfaces();
            StoreBackBuffers(device, r.backBufferColor, r.backBufferDepth);
            m_Handshake.Signal();
            return true;
        }
        case GfxCommand::SetActiveDisplay:
        {
            GFX_READ(SetActiveDisplay)
            device.SetActiveDisplay(r.displayIndex);
            StoreBackBuffers(device, r.backBufferColor, r.backBufferDepth);
            return true;
        }
        case GfxCommand::UploadTexture2DLevelData:
        {
            GFX_READ(UploadTexture2DLevelData)
            const void* data = nullptr;
            if (r.dataSize < 0 || !reader.ReadDataBlock(size_t(r.dataSize), false, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTexture2DLevelData(TextureID(r.arguments[0]), r.arguments[1], r.arguments[2],
                                            r.arguments[3], r.value, r.dataSize > 0 ? data : nullptr);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::UploadTextureSubData2D:
        {
            GFX_READ(UploadTextureSubData2D)
            const void* data = nullptr;
            if (!reader.ReadDataBlock(size_t(r.dataSize), false, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTextureSubData2D(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                          r.dataSize, r.mip, r.x, r.y, r.width, r.height, r.format);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::UploadTextureCube:
        {
            GFX_READ(UploadTextureCube)
            const void* data = nullptr;
            if (!reader.ReadDataBlock(size_t(r.faceDataSize) * 6, (r.uploadFlags & 1u) != 0, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTextureCube(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                     r.faceDataSize, r.size, r.format, r.mipCount, r.uploadFlags);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::UploadTexture3D:
        {
            GFX_READ(UploadTexture3D)
            const void* data = nullptr;
            if (!reader.ReadDataBlock(size_t(r.dataSize), (r.uploadFlags & 1u) != 0, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTexture3D(TextureID(r.textureId), static_cast<const uint8_t*>(data), r.dataSize,
                                   r.width, r.height, r.depth, r.format, r.mipCount, r.uploadFlags);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::UploadTexture2DArray:
        {
            GFX_READ(UploadTexture2DArray)
            const void* data = nullptr;
            const size_t slices = r.depth > 0 ? size_t(r.depth) : 0;
            if (!reader.ReadDataBlock(size_t(r.elementSize) * slices, (r.uploadFlags & 1u) != 0, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTexture2DArray(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                        size_t(r.elementSize), r.width, r.height, r.depth, r.format,
                                        r.mipCount, r.uploadFlags);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::UploadTextureCubeArray:
        {
            GFX_READ(UploadTextureCubeArray)
            const void* data = nullptr;
            const size_t faces = r.count > 0 ? size_t(r.count) * 6 : 0;
            if (!reader.ReadDataBlock(size_t(r.elementSize) * faces, (r.uploadFlags & 1u) != 0, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTextureCubeArray(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                          size_t(r.elementSize), r.size, r.count, r.format, r.mipCount,
                                          r.uploadFlags);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::AllocateTexture2DStorage:
        {
            GFX_READ(AllocateTexture2DStorage)
            const IntPair result = device.AllocateTexture2DStorage(
                TextureID(r.arguments[0]), r.arguments[1], r.arguments[2], r.arguments[3], r.arguments[4]);
            std::memcpy(r.result, &result, sizeof(result));
            m_Handshake.Signal();
            return true;
        }
        case GfxCommand::ReadbackImage:
        {
            GFX_READ(ReadbackImage)
            const bool ok = device.ReadbackImage(*static_cast<ImageReference*>(r.image), r.left, r.bottom,
                                                 r.width, r.height, r.destX, r.destY);
            *static_cast<bool*>(r.result) = ok;
            m_Handshake.Signal();
            return true;
        }
        case GfxCommand::SetComputeBufferData:
        {
            GFX_READ(SetComputeBufferData)
            const void* data = nullptr;
            if (!reader.ReadDataBlock(size_t(r.size), false, data))
            {
                endRun = true;
                return true;
            }
            device.SetComputeBufferData(GfxCommandConvert<ComputeBufferID>(r.buffer), data, size_t(r.size),
                                        size_t(r.offset));
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::GetComputeBufferData:
        {
            GFX_READ(GetComputeBufferData)
            device.GetComputeBufferData(GfxCommandConvert<ComputeBufferID>(r.buffer), r.destination,
                                        size_t(r.size), size_t(r.offset));
            m_Handshake.Signal();
            return true;
        }
        case GfxCommand::UpdateTextureWithCallback:
        {
            GFX_READ(UpdateTextureWithCallback)
            GfxPluginDataCallback callback = nullptr;
            std::memcpy(&callback, &r.callback, sizeof(callback));
            TextureUpdateParams params;
            std::memcpy(static_cast<void*>(&params), &r.update, sizeof(params));
            device.UpdateTextureWithCallback(callback, &params);
            return true;
        }
        case GfxCommand::DrawBuffersIndirect:
        {
            GFX_READ(DrawBuffersIndirect)
            const void* streamBytes = nullptr;
            if (r.streamCount < 0 || r.streamCount > kGfxMaxDrawStreams ||
                !reader.ReadArray(sizeof(VertexStreamSource) * size_t(r.streamCount), streamBytes))
            {
                endRun = true;
                return true;
            }
            VertexStreamSource streams[kGfxMaxDrawStreams];
            if (r.streamCount > 0)
                std::memcpy(static_cast<void*>(streams), streamBytes,
                            sizeof(VertexStreamSource) * size_t(r.streamCount));
            device.DrawBuffersIndirect(static_cast<GfxBuffer*>(r.indexBuffer), streams, r.streamCount,
                                       r.topology, GfxCommandConvert<ComputeBufferID>(r.arguments),
                                       r.argumentsOffset,
                                       static_cast<VertexDeclaration*>(r.vertexDeclaration));
            reader.Release();
            return true;
        }
        case GfxCommand::CallDisplayList:
        {
            GFX_READ(CallDisplayList)
            ThreadedDisplayList* list = static_cast<ThreadedDisplayList*>(r.displayList);
            const void* values = nullptr;
            if (!reader.ReadArray(r.patchBytes, values))
            {
                endRun = true;
                return true;
            }
            // Values that do not match the list's patches leave it unpatched and unrun.
            if (list->ApplyPatchValues(values, r.patchBytes))
                RunDisplayList(*list);
            list->Release();
            return true;
        }
        case GfxCommand::EndOfStream:
            reader.Release();
            endRun = true;
            return true;
        default:
            break;
    }
    // A command of the table this worker does not execute is reported as an unknown id, since its
    // record cannot be stepped over safely.
    return ExecuteCompute(id, reader, endRun);
}
#undef GFX_READ
