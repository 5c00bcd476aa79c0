#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxCommandConvert.h"
#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorkerRead.h"
#include "Runtime/GfxDevice/threaded/GfxShaderPropertyLanes.h"
#include "Runtime/GfxDevice/threaded/ThreadedAsyncReadbackData.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

using namespace GfxWorkerParts;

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

// Each part executes the commands of one seam and answers false for any other; a command of the
// table no part executes is reported as an unknown id, since its record cannot be stepped over
// safely.
const GfxDeviceWorker::ExecutePart GfxDeviceWorker::kExecuteParts[] = {
    &GfxDeviceWorker::ExecuteGenerated,
    &GfxDeviceWorker::ExecuteStateObjects,
    &GfxDeviceWorker::ExecuteMatrices,
    &GfxDeviceWorker::ExecuteTextureBindings,
    &GfxDeviceWorker::ExecuteFrames,
    &GfxDeviceWorker::ExecuteImmediateAndStats,
    &GfxDeviceWorker::ExecuteBuffers,
    &GfxDeviceWorker::ExecutePlugins,
    &GfxDeviceWorker::ExecuteDraws,
    &GfxDeviceWorker::ExecuteReadbacksAndShaders,
    &GfxDeviceWorker::ExecuteBindings,
    &GfxDeviceWorker::ExecuteRenderPasses,
    &GfxDeviceWorker::ExecuteRenderSurfaces,
    &GfxDeviceWorker::ExecuteUploads,
    &GfxDeviceWorker::ExecuteListsAndIndirect,
    &GfxDeviceWorker::ExecuteCompute,
    &GfxDeviceWorker::ExecuteComputeBindings,
};

namespace
{
constexpr int32_t kFirstCommandId = 10001;
constexpr uint32_t kCommandIdCount = 10208 - kFirstCommandId + 1;
// The part that executed each id, plus one (0: not yet known), so a known id goes straight to it.
std::atomic<uint8_t> g_PartOf[kCommandIdCount];
} // namespace

bool GfxDeviceWorker::ExecuteKnown(int32_t id, GfxCommandReader& reader, bool& endRun)
{
    const uint32_t index = uint32_t(id - kFirstCommandId);
    if (index < kCommandIdCount)
        if (const uint8_t known = g_PartOf[index].load(std::memory_order_relaxed); known != 0)
            return (this->*kExecuteParts[known - 1])(id, reader, endRun);
    return ExecuteFirstTime(id, reader, endRun);
}

bool GfxDeviceWorker::ExecuteFirstTime(int32_t id, GfxCommandReader& reader, bool& endRun)
{
    for (size_t i = 0; i < std::size(kExecuteParts); ++i)
        if ((this->*kExecuteParts[i])(id, reader, endRun))
        {
            const uint32_t index = uint32_t(id - kFirstCommandId);
            if (index < kCommandIdCount)
                g_PartOf[index].store(uint8_t(i + 1), std::memory_order_relaxed);
            return true;
        }
    return false;
}

// ---- The generated commands ----

template <class Record, class... Params>
bool GfxDeviceWorker::Replay(GfxCommandReader& reader, bool& endRun, void (GfxDevice::*operation)(Params...))
{
    Record r;
    if (!reader.Read(r))
    {
        endRun = true;
        return true;
    }
    if (!BeforeReplay(r))
        CallGfxPlainRecord(*m_Device, operation, r, ToReal{});
    AfterReplay(r);
    if constexpr (ReleasesAtOnce(Record::kCommand))
        reader.Release();
    return true;
}

bool GfxDeviceWorker::ExecuteGenerated(int32_t id, GfxCommandReader& reader, bool& endRun)
{
#define GFX_REPLAY(id, name, flags, fields, how) GFX_CMD_BY_KIND(GFX_REPLAY_, name, how)
#define GFX_REPLAY_Gen(name, parameters, arguments)                                                          \
    case GfxCommand::name:                                                                                   \
        return Replay<GfxRecord::name>(reader, endRun, &GfxDevice::name);
#define GFX_REPLAY_Mirror(name, parameters, arguments) GFX_REPLAY_Gen(name, parameters, arguments)
#define GFX_REPLAY_Hook(name, parameters, arguments) GFX_REPLAY_Gen(name, parameters, arguments)
#define GFX_REPLAY_Hand(name, reason, why)
    switch (static_cast<GfxCommand>(id))
    {
        GFX_COMMAND_TABLE(GFX_REPLAY, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A, GFX_CMD_TAG_G, GFX_CMD_TAG_M,
                          GFX_CMD_TAG_K, GFX_CMD_TAG_H)
        default:
            return false;
    }
#undef GFX_REPLAY
#undef GFX_REPLAY_Gen
#undef GFX_REPLAY_Mirror
#undef GFX_REPLAY_Hook
#undef GFX_REPLAY_Hand
}

// A display list's SetStencilRef keeps the reference alone, under whatever state is current.
bool GfxDeviceWorker::BeforeReplay(const GfxRecord::SetStencilState& r)
{
    if (r.state != GfxStencilReferenceOnlyMarker())
        return false;
    m_Device->SetStencilRef(r.stencilRef);
    return true;
}

bool GfxDeviceWorker::BeforeReplay(const GfxRecord::BeginFrameStats&)
{
    g_RenderThreadIdleTicks.store(0, std::memory_order_relaxed);
    return false;
}

// The render thread's look at the GPU sync records: only here can the device be asked.
void GfxDeviceWorker::AfterReplay(const GfxRecord::EndFrame&)
{
    PollGpuSyncRecords();
}

// Device state words, clears and the state objects.
bool GfxDeviceWorker::ExecuteStateObjects([[maybe_unused]] int32_t id,
                                          [[maybe_unused]] GfxCommandReader& reader,
                                          [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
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
        default:
            return false;
    }
}

// Matrices, stereo, viewport and scissor.
bool GfxDeviceWorker::ExecuteMatrices([[maybe_unused]] int32_t id, [[maybe_unused]] GfxCommandReader& reader,
                                      [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        default:
            return false;
    }
}

// Texture bindings and parameters, the constant buffer and the first texture upload.
bool GfxDeviceWorker::ExecuteTextureBindings([[maybe_unused]] int32_t id,
                                             [[maybe_unused]] GfxCommandReader& reader,
                                             [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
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
        default:
            return false;
    }
}

// Frames, GPU sync records, presents, program creation and fences.
bool GfxDeviceWorker::ExecuteFrames([[maybe_unused]] int32_t id, [[maybe_unused]] GfxCommandReader& reader,
                                    [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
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
        default:
            return false;
    }
}

// Immediate mode, screenshots, statistics and the quit.
bool GfxDeviceWorker::ExecuteImmediateAndStats([[maybe_unused]] int32_t id,
                                               [[maybe_unused]] GfxCommandReader& reader,
                                               [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::CaptureScreenshot:
        {
            GFX_READ(CaptureScreenshot)
            const bool ok = device.CaptureScreenshot(r.left, r.bottom, r.width, r.height,
                                                     static_cast<uint8_t*>(r.rgba32));
            *static_cast<bool*>(r.result) = ok;
            m_Handshake.Signal();
            return true;
        }
        case GfxCommand::SynchronizeStats:
        {
            device.SynchronizeStats();
            Mutex::AutoLock lock(m_StatsLock);
            m_Stats = device.GetFrameStats();
            return true;
        }
        case GfxCommand::Quit:
            reader.Release();
            m_Handshake.Signal();
            endRun = true;
            return true;
        default:
            return false;
    }
}

#undef GFX_READ
