/*
 * Runs the render thread: it reads command ids and records from a stream, calls the real device
 * for each, and wakes client threads that wait for an answer. StartRenderThread hands the device
 * to the new thread, whose body stays in RunCommands until a command or the stream ends the run,
 * and JoinRenderThread takes the device back. Display lists go through the same loop on a stream
 * of their own. Creation requests and statistics cross between threads under locks; frame counts,
 * fences and idle time cross as atomics. Results must be stored before the matching signal,
 * because the waiter continues from there.
 */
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
// Nanoseconds the reader has spent blocked since the last BeginFrameStats. Relaxed order is
// enough, as the number stands alone and guards no other data.
std::atomic<uint64_t> g_RenderThreadIdleTicks{0};
// Start of the current wait, or 0 if this thread has never begun one, in which case a wake-up call
// adds nothing.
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
        // Taken after the release, so the time spent giving space back does not count as idle.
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

// The request is linked in through its own next field, not copied, so the caller must keep it
// alive until its done signal.
void GfxDeviceWorker::AddPendingCreation(GfxCreationRequest& request)
{
    Mutex::AutoLock lock(m_CreationLock);
    // Kept in arrival order.
    GfxCreationRequest** tail = &m_PendingCreations;
    // Walking the links instead of the nodes makes the empty list no special case: tail then still
    // points at m_PendingCreations itself, and the final store sets the head.
    while (*tail != nullptr)
        tail = &(*tail)->next;
    request.next = nullptr;
    *tail = &request;
}

GfxDeviceStats GfxDeviceWorker::CopyStats()
{
    // The lock covers the copy, so a caller cannot get half of one frame's numbers and half of the
    // next while SynchronizeStats is being executed.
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
    // The starting thread must let go before the new one runs, because RenderThreadBody acquires
    // the device as its first step.
    worker.m_Device->ReleaseThreadOwnership();
    ThreadSetPriority(*thread, worker.GetThreadPriority());
    worker.m_Thread = thread;
    // A negative affinity means no preference and becomes the any-processor mask; other values are
    // passed on as the mask.
    if (!ThreadRun(*thread, &GfxDeviceWorker::RenderThreadBody, &worker, 0,
                   worker.GetThreadAffinity() < 0 ? kThreadAffinityAnyProcessor
                                                  : uint64_t(worker.GetThreadAffinity())))
    {
        // Undoes the steps above: with m_Thread null again, a later start is possible and a join
        // does nothing, and the calling thread owns the device as before.
        worker.m_Thread = nullptr;
        DeleteWithLabel(thread, kMemGfxThread);
        worker.m_Device->AcquireThreadOwnership();
        return false;
    }
    return true;
}

// Does nothing without a thread, so the destructor may follow an explicit join. Otherwise it
// blocks until RunCommands has ended, so the run must be brought to its end, normally with a Quit
// command, or the wait does not finish.
void GfxDeviceWorker::JoinRenderThread()
{
    if (m_Thread == nullptr)
        return;
    ThreadWaitForExit(*m_Thread, true);
    DeleteWithLabel(m_Thread, kMemGfxThread);
    m_Thread = nullptr;
    // The render thread is gone, so the thread that joined it becomes the registered owner of the
    // real device.
    SetRealGfxDeviceThreadOwnership(pthread_self());
}

void* GfxDeviceWorker::RenderThreadBody(void* userData)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(userData);
    worker.m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership(pthread_self());
    // Installed before the first read, so that even the first wait for commands gives space back
    // and is timed.
    worker.m_Stream->SetReaderWaitHook(&OnReaderWait, worker.m_Stream);
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(worker.m_Device))
        threadable->OnDeviceThreadAttached(true);
    worker.RunCommands(*worker.m_Stream);
    return nullptr;
}

// Calls can nest: a display list runs inside a command of the outer stream. The previous stream is
// therefore saved and restored on the way out.
void GfxDeviceWorker::RunCommands(ThreadedStreamBuffer& stream)
{
    ThreadedStreamBuffer* previous = m_CurrentStream;
    m_CurrentStream = &stream;
    GfxCommandReader reader(stream);
    int count = 0;
    for (;;)
    {
        const bool endRun = ExecuteCommand(reader, stream);
        // Consumed space is given back in batches to spare the writer's side an update per
        // command. A run of one interval plus three commands releases once here and covers the
        // last three after the loop.
        if (++count == kGfxWorkerReleaseInterval)
        {
            count = 0;
            reader.ReleaseRead();
        }
        if (endRun)
            break;
    }
    reader.ReleaseRead();
    m_CurrentStream = previous;
}

void GfxDeviceWorker::RunDisplayList(const ThreadedDisplayList& list)
{
    // A stream over the list's finished data. Its end shows as a failed ReadCommandId, which ends
    // this run only, not that of the outer stream.
    ThreadedStreamBuffer stream(kMemGfxThread, list.GetData(), list.GetSize());
    RunCommands(stream);
}

void GfxDeviceWorker::ReportUnhandledCommand(int32_t id, ThreadedStreamBuffer& stream)
{
    // m_LastCommand still names the command before the bad one, because ExecuteCommand updates it
    // after this report. That is the best clue to which record was read with the wrong size.
    ErrorStringMsg("Gfx command not handled: %d (Last command: %d)", id, m_LastCommand);
    // For a display list the function returns and only the rest of the list is dropped, since the
    // main stream can still be decoded.
    if (&stream == m_Stream)
    {
        // Nothing after this id can be decoded and the main thread may be waiting on it.
        std::fprintf(stderr, "Gfx command not handled: %d (Last command: %d)\n", id, m_LastCommand);
        std::abort();
    }
}

// Returns true when the run must end, be it by request, at the end of the stream or after an
// error.
bool GfxDeviceWorker::ExecuteCommand(GfxCommandReader& reader, ThreadedStreamBuffer& stream)
{
    int32_t id = 0;
    if (!reader.ReadCommandId(id))
        return true; // a recorded stream at its end, or a stream that failed
    // The dispatch answers false for an id outside the table as for one the worker never executes.
    bool endRun = false;
    if (!ExecuteKnown(id, reader, endRun))
    {
        ReportUnhandledCommand(id, stream);
        m_LastCommand = id;
        return true;
    }
    m_LastCommand = id;
    // A command may have run into a failed read without setting endRun, so the reader is asked as
    // well.
    if (reader.IsStopped())
        return true;
    return endRun;
}

// ---- The one dispatch: every command of the table the worker executes ----

// Inlined into the dispatch: the operation is then a known member, called as a plain virtual call.
template <class Record, class... Params>
[[gnu::always_inline]] inline bool GfxDeviceWorker::Replay(GfxCommandReader& reader, bool& endRun,
                                                           void (GfxDevice::*operation)(Params...))
{
    // The result says whether the id was known, not whether the read worked. A failed read
    // therefore sets endRun and still returns true, which keeps it from being reported as an
    // unhandled command.
    Record r;
    if (!reader.Read(r))
    {
        endRun = true;
        return true;
    }
    // BeforeReplay returns true when it has dealt with the command itself, and the general call is
    // then skipped. AfterReplay runs in both cases.
    if (!BeforeReplay(r))
        CallGfxPlainRecord(*m_Device, operation, r, ToReal{});
    AfterReplay(r);
    // Decided per command at compile time: marked commands give their space back now instead of
    // waiting for the interval in RunCommands.
    if constexpr (ReleasesAtOnce(Record::kCommand))
        reader.ReleaseRead();
    return true;
}

template <class Record>
bool GfxDeviceWorker::ExecuteHandWritten(GfxCommandReader& reader, bool& endRun)
{
    Record r;
    if (!reader.Read(r))
        endRun = true;
    else
        Execute(r, reader, endRun);
    return true;
}

// A generated command is replayed; a hand-written one has its Execute; a command no end issues is
// not executed (it is reported as an id out of step, since its record cannot be stepped over
// safely).
bool GfxDeviceWorker::ExecuteKnown(int32_t id, GfxCommandReader& reader, bool& endRun)
{
// Each table row expands to a case label chosen by its kind. Generated, mirrored and hooked
// commands go to Replay with the device method of the same name; hand-written ones go on to a
// second choice by reason.
#define GFX_EXECUTE(id, name, flags, fields, how) GFX_CMD_BY_KIND(GFX_EXECUTE_, name, how)
#define GFX_EXECUTE_Gen(name, parameters, arguments)                                                         \
    case GfxCommand::name:                                                                                   \
        return Replay<GfxRecord::name>(reader, endRun, &GfxDevice::name);
#define GFX_EXECUTE_Mirror(name, parameters, arguments) GFX_EXECUTE_Gen(name, parameters, arguments)
#define GFX_EXECUTE_Hook(name, parameters, arguments) GFX_EXECUTE_Gen(name, parameters, arguments)
#define GFX_EXECUTE_Hand(name, reason, why) GFX_CMD_CAT(GFX_EXECUTE_HAND_, reason)(name)
#define GFX_EXECUTE_HAND(name)                                                                               \
    case GfxCommand::name:                                                                                   \
        return ExecuteHandWritten<GfxRecord::name>(reader, endRun);
#define GFX_EXECUTE_HAND_Tail(name) GFX_EXECUTE_HAND(name)
#define GFX_EXECUTE_HAND_Sync(name) GFX_EXECUTE_HAND(name)
#define GFX_EXECUTE_HAND_Publishes(name) GFX_EXECUTE_HAND(name)
#define GFX_EXECUTE_HAND_Control(name) GFX_EXECUTE_HAND(name)
#define GFX_EXECUTE_HAND_Validated(name) GFX_EXECUTE_HAND(name)
#define GFX_EXECUTE_HAND_BaseDevice(name) GFX_EXECUTE_HAND(name)
// Expands to nothing, so such a command has no case and lands in default like an unknown id.
#define GFX_EXECUTE_HAND_Unissued(name)
    switch (static_cast<GfxCommand>(id))
    {
        // A new hand-written command in the table needs a matching Execute overload, or the
        // template instantiated for its case will not compile.
        GFX_COMMAND_TABLE(GFX_EXECUTE, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A, GFX_CMD_TAG_G, GFX_CMD_TAG_M,
                          GFX_CMD_TAG_K, GFX_CMD_TAG_H)
        default:
            return false;
    }
#undef GFX_EXECUTE
#undef GFX_EXECUTE_Gen
#undef GFX_EXECUTE_Mirror
#undef GFX_EXECUTE_Hook
#undef GFX_EXECUTE_Hand
#undef GFX_EXECUTE_HAND
#undef GFX_EXECUTE_HAND_Tail
#undef GFX_EXECUTE_HAND_Sync
#undef GFX_EXECUTE_HAND_Publishes
#undef GFX_EXECUTE_HAND_Control
#undef GFX_EXECUTE_HAND_Validated
#undef GFX_EXECUTE_HAND_BaseDevice
#undef GFX_EXECUTE_HAND_Unissued
}

// A display list's SetStencilRef keeps the reference alone, under whatever state is current.
bool GfxDeviceWorker::BeforeReplay(const GfxRecord::SetStencilState& r)
{
    // The marker is a sentinel address, not a state object, so it must be caught before the
    // general path treats the pointer as one.
    if (r.state != GfxStencilReferenceOnlyMarker())
        return false;
    m_Device->SetStencilRef(r.stencilRef);
    return true;
}

bool GfxDeviceWorker::BeforeReplay(const GfxRecord::BeginFrameStats&)
{
    // Starts the idle count afresh for the new frame. Returning false lets the device receive
    // BeginFrameStats as usual.
    g_RenderThreadIdleTicks.store(0, std::memory_order_relaxed);
    return false;
}

// The render thread's look at the GPU sync records: only here can the device be asked.
void GfxDeviceWorker::AfterReplay(const GfxRecord::EndFrame&)
{
    PollGpuSyncRecords();
}

// Device state words, clears and the state objects.
#define GFX_WORKER_CREATE_STATE(Kind)                                                                        \
    void GfxDeviceWorker::Execute(const GfxRecord::Create##Kind##State& r, GfxCommandReader&, bool&)         \
    {                                                                                                        \
        auto* object = ClientObject<GfxClientStateObject<Gfx##Kind##State, Device##Kind##State>>(r.state);   \
        object->real = m_Device->Create##Kind##State(object->desc);                                          \
    }
// Makes one Execute per state kind. The client already holds the object with its desc, and only
// the real state is filled in here. Commands run in stream order, so a later one that uses the
// object finds it created.
GFX_STATE_KINDS(GFX_WORKER_CREATE_STATE)
#undef GFX_WORKER_CREATE_STATE

// Matrices, stereo, viewport and scissor.

// Texture bindings and parameters, the constant buffer and the first texture upload.
void GfxDeviceWorker::Execute(const GfxRecord::SetTextures& r, GfxCommandReader& reader, bool& endRun)
{
    const void* textures = nullptr;
    // The array follows the record only when count is positive; reading it otherwise would eat
    // into the next command. A failed read ends the run without calling the device.
    if (r.count > 0 && !reader.ReadArray(sizeof(GfxTextureParam) * size_t(r.count), textures))
        return StopRun(endRun);
    m_Device->SetTextures(r.shaderStage, r.count, static_cast<const GfxTextureParam*>(textures));
}

void GfxDeviceWorker::Execute(const GfxRecord::UpdateConstantBuffer& r, GfxCommandReader& reader,
                              bool& endRun)
{
    const void* data = nullptr;
    if (r.dataSize > 0 && !reader.ReadBufferData(size_t(r.dataSize), false, data))
        return StopRun(endRun);
    m_Device->UpdateConstantBuffer(r.name, r.size, data, r.dataSize > 0 ? r.dataSize : 0);
    // The data pointer may refer to the stream's own memory, so it is released only after the
    // device has used it.
    reader.ReleaseBufferData();
}

void GfxDeviceWorker::Execute(const GfxRecord::UploadTexture2D& r, GfxCommandReader& reader, bool& endRun)
{
    // The size and bit 0 of the flags must be those the client used for writing, or everything
    // after this block would be read out of step.
    WithDataBlock(reader, endRun, size_t(r.dataSize), (r.uploadFlags & 1u) != 0,
                  [&](const void* data)
                  {
                      m_Device->UploadTexture2D(TextureID(r.textureId), r.dimension,
                                                static_cast<const uint8_t*>(data), r.dataSize, r.width,
                                                r.height, r.format, r.mipCount, r.uploadFlags);
                  });
}

// Frames, GPU sync records, presents, program creation and fences.
void GfxDeviceWorker::Execute(const GfxRecord::ReleaseGpuSyncRecordHandle& r, GfxCommandReader&, bool&)
{
    GpuSyncRecord released; // the record itself may be in use again by now
    released.handle.store(r.handle, std::memory_order_relaxed);
    m_Device->ReleaseGpuSyncRecordHandle(released);
}

void GfxDeviceWorker::Execute(const GfxRecord::PresentFrame& r, GfxCommandReader& reader, bool&)
{
    if (r.param == -1)
        m_Device->PresentFrame();
    else
        m_Device->PresentFrameEx(r.param);
    if (r.signal.value != 0)
        m_PresentDone.Signal();
    // Stored after the present with release order, so a thread that reads the number with acquire
    // order also sees what was done before it.
    m_LastPresentedFrame.store(r.presentCount, std::memory_order_release);
    reader.ReleaseRead();
}

void GfxDeviceWorker::Execute(const GfxRecord::CreateGpuProgram&, GfxCommandReader&, bool&)
{
    GfxCreationRequest* pending = nullptr;
    {
        // The lock is held only to detach the list, so new requests are not blocked while programs
        // are being created. One command serves all requests waiting by then: if A and B are both
        // queued, the first command creates both and the second finds an empty list.
        Mutex::AutoLock lock(m_CreationLock);
        pending = m_PendingCreations;
        m_PendingCreations = nullptr;
    }
    while (pending != nullptr)
    {
        // The request belongs to its waiter from the signal on.
        GfxCreationRequest* next = pending->next;
        pending->result =
            m_Device->CreateGpuProgram(pending->programType, *pending->source, *pending->output);
        pending->done.Signal();
        pending = next;
    }
}

void GfxDeviceWorker::Execute(const GfxRecord::FinishCommands&, GfxCommandReader& reader, bool&)
{
    m_Device->FinishCommands();
    // The space is returned before the signal, so the woken client finds it free.
    reader.ReleaseRead();
    m_Handshake.Signal();
}

void GfxDeviceWorker::Execute(const GfxRecord::InsertCPUFence&, GfxCommandReader&, bool&)
{
    // The new value is stored before the signal, so a woken waiter that checks the fence finds it
    // advanced.
    m_CompletedCpuFence.store(NextGfxCpuFence(m_CompletedCpuFence.load(std::memory_order_relaxed)),
                              std::memory_order_release);
    m_FenceDone.Signal();
}

// Immediate mode, screenshots, statistics and the quit.
void GfxDeviceWorker::Execute(const GfxRecord::CaptureScreenshot& r, GfxCommandReader&, bool&)
{
    // The pixel buffer and the result flag belong to the waiting caller. Both are written before
    // the signal and must not be touched after it.
    const bool ok =
        m_Device->CaptureScreenshot(r.left, r.bottom, r.width, r.height, static_cast<uint8_t*>(r.rgba32));
    *static_cast<bool*>(r.result) = ok;
    m_Handshake.Signal();
}

void GfxDeviceWorker::Execute(const GfxRecord::SynchronizeStats&, GfxCommandReader&, bool&)
{
    // The device gathers its numbers outside the lock, which then covers only the copy into
    // m_Stats.
    m_Device->SynchronizeStats();
    Mutex::AutoLock lock(m_StatsLock);
    m_Stats = m_Device->GetFrameStats();
}

void GfxDeviceWorker::Execute(const GfxRecord::Quit&, GfxCommandReader& reader, bool& endRun)
{
    reader.ReleaseRead();
    m_Handshake.Signal();
    // Makes RunCommands leave its loop, after which the thread body returns and JoinRenderThread
    // can complete.
    endRun = true;
}
