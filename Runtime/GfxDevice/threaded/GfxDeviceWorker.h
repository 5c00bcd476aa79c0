#pragma once
// GfxDeviceWorker: executes, on the render thread "DurezGfxDeviceWorker", the command stream the
// device client records on the main thread. For each command it reads the record in the writer's
// request sizes, turns client-side objects into the real device's objects, calls the real device and
// carries out the command's duties (storing results for the client, signalling the main thread,
// giving consumed stream space back).
//
// Threads: RunCommands and everything it calls run on the render thread (or, for a client without a
// thread, never). The main thread shares with it only the stream, the three semaphores, the two
// counters below and the statistics copy under its lock.
//
// An id outside the command table means the two ends are out of step: the worker logs "Gfx command
// not handled: %d (Last command: %d)" and decodes nothing further of that stream; on the main stream
// the process then aborts, since nothing later could be decoded and the main thread may be waiting.

#include <atomic>
#include <cstdint>
#include <unordered_map>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

class GfxCommandReader;

// A program creation the render thread runs for the main thread, which waits on done and owns the
// request (its source and output stay the caller's while it waits).
struct GfxCreationRequest
{
    int programType = 0;
    const ShaderSource* source = nullptr;
    CreateGpuProgramOutput* output = nullptr;
    GpuProgram* result = nullptr;
    Semaphore done;
    GfxCreationRequest* next = nullptr;
};
class ThreadedDisplayList;
class ThreadedStreamBuffer;

inline constexpr char kGfxDeviceWorkerThreadName[] = "DurezGfxDeviceWorker";
// Commands between two give-backs of consumed space.
inline constexpr int kGfxWorkerReleaseInterval = 64;

class GfxDeviceWorker
{
public:
    // stream: the client's stream to the render thread (null for a client without a thread).
    explicit GfxDeviceWorker(ThreadedStreamBuffer* stream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Executes commands of stream until one ends the run (quit, the end of a recorded stream, or an
    // id that cannot be decoded).
    virtual void RunCommands(ThreadedStreamBuffer& stream);
    // Logs the id; on the main stream the process aborts after the line.
    virtual void ReportUnhandledCommand(int32_t id, ThreadedStreamBuffer& stream);
    virtual int GetThreadAffinity() const { return -1; }
    virtual ThreadPriority GetThreadPriority() const { return kHighestPriority; }

    // Runs a display list's recorded commands (on the calling thread).
    void RunDisplayList(const ThreadedDisplayList& list);
    // Reads and executes one command; true when the run must end.
    bool ExecuteCommand(GfxCommandReader& reader, ThreadedStreamBuffer& stream);

    void SetDevice(GfxDevice* device) { m_Device = device; }
    GfxDevice* GetDevice() const { return m_Device; }
    ThreadedStreamBuffer* GetMainStream() const { return m_Stream; }

    // Synchronisation with the main thread.
    Semaphore& PresentDone() { return m_PresentDone; }
    Semaphore& FenceDone() { return m_FenceDone; }
    Semaphore& Handshake() { return m_Handshake; }
    // Queues a creation for the next creation command (main thread).
    void AddPendingCreation(GfxCreationRequest& request);
    // Signalled once for every read-back update that asked to wait.
    Semaphore& ReadbackDone() { return m_ReadbackDone; }
    int32_t GetCompletedCpuFence() const { return m_CompletedCpuFence.load(std::memory_order_acquire); }
    int32_t GetLastPresentedFrame() const { return m_LastPresentedFrame.load(std::memory_order_acquire); }
    int32_t GetLastCommand() const { return m_LastCommand; }
    bool OwnsDevice() const { return m_OwnsDevice.load(std::memory_order_acquire); }
    // The render thread's copy of the real device's statistics, taken under the lock.
    GfxDeviceStats CopyStats();

    // Geometry jobs of the client's fences on the real device's base implementation, each under a
    // real fence made for it (the thread that owns the device: the render thread, or the client's
    // without one). fenceIndex is the client fence's 24-bit index.
    void ScheduleGeometryJobs(GeometryJobFunc jobFunction, const GeometryJobInstruction* jobs,
                              uint32_t count);
    void ScheduleComputeBufferJobs(GeometryJobFunc jobFunction, GeometryJobPostScheduleFunc postSchedule,
                                   const ComputeBufferJobInstruction* jobs, uint32_t count);
    void EndGeometryJob(uint32_t fenceIndex);
    void EndGeometryJobFrame();

    // Starts the render thread over the main stream. False (logged) when it cannot start.
    friend bool StartRenderThread(GfxDeviceWorker& worker);
    // Joins the render thread after the quit command has ended its run.
    void JoinRenderThread();
    bool HasRenderThread() const { return m_Thread != nullptr; }

    // Total ticks the render thread waited for commands since the last BeginFrameStats.
    static uint64_t GetRenderThreadIdleTicks();

private:
    static void* RenderThreadBody(void* userData);
    // Reads and executes a command of the table; false for one this worker does not execute.
    bool ExecuteKnown(int32_t id, GfxCommandReader& reader, bool& endRun);
    // A generated command (rows G, M and K of the table): reads its record and calls the device member
    // of its name with the fields converted back.
    template <class Record, class... Params>
    bool Replay(GfxCommandReader& reader, bool& endRun, void (GfxDevice::*operation)(Params...));
    // The worker's own steps around a generated command's call, for the few that have any: before
    // the call (true when the step made the call itself), and after it.
    template <class Record>
    bool BeforeReplay(const Record&)
    {
        return false;
    }
    bool BeforeReplay(const GfxRecord::SetStencilState& r);
    bool BeforeReplay(const GfxRecord::BeginFrameStats& r);
    template <class Record>
    void AfterReplay(const Record&)
    {
    }
    void AfterReplay(const GfxRecord::EndFrame& r);
    // A hand-written command (rows H, but those no end issues): reads its record, then its Execute
    // reads what follows and carries out its duties (endRun set when the stream failed). Written in
    // GfxDeviceWorker.cpp (state, frames, immediate mode, statistics), GfxDeviceWorkerResources.cpp
    // (buffers, render passes, render surfaces, uploads), GfxDeviceWorkerDraws.cpp (plug-ins, draws,
    // read-backs, shaders, bindings, lists) and GfxDeviceWorkerCompute.cpp (compute).
    template <class Record>
    bool ExecuteHandWritten(GfxCommandReader& reader, bool& endRun);
#define GFX_WORKER_DECLARE(id, name, flags, fields, how) GFX_CMD_BY_KIND(GFX_WORKER_DECLARE_, name, how)
#define GFX_WORKER_DECLARE_Gen(name, parameters, arguments)
#define GFX_WORKER_DECLARE_Mirror(name, parameters, arguments)
#define GFX_WORKER_DECLARE_Hook(name, parameters, arguments)
#define GFX_WORKER_DECLARE_Hand(name, reason, why) GFX_CMD_CAT(GFX_WORKER_DECLARE_HAND_, reason)(name)
#define GFX_WORKER_DECLARE_HAND(name)                                                                        \
    void Execute(const GfxRecord::name& r, GfxCommandReader& reader, bool& endRun);
#define GFX_WORKER_DECLARE_HAND_Tail(name) GFX_WORKER_DECLARE_HAND(name)
#define GFX_WORKER_DECLARE_HAND_Sync(name) GFX_WORKER_DECLARE_HAND(name)
#define GFX_WORKER_DECLARE_HAND_Publishes(name) GFX_WORKER_DECLARE_HAND(name)
#define GFX_WORKER_DECLARE_HAND_Control(name) GFX_WORKER_DECLARE_HAND(name)
#define GFX_WORKER_DECLARE_HAND_Validated(name) GFX_WORKER_DECLARE_HAND(name)
#define GFX_WORKER_DECLARE_HAND_BaseDevice(name) GFX_WORKER_DECLARE_HAND(name)
#define GFX_WORKER_DECLARE_HAND_Unissued(name)
    GFX_COMMAND_TABLE(GFX_WORKER_DECLARE, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A, GFX_CMD_TAG_G, GFX_CMD_TAG_M,
                      GFX_CMD_TAG_K, GFX_CMD_TAG_H)
#undef GFX_WORKER_DECLARE
#undef GFX_WORKER_DECLARE_Gen
#undef GFX_WORKER_DECLARE_Mirror
#undef GFX_WORKER_DECLARE_Hook
#undef GFX_WORKER_DECLARE_Hand
#undef GFX_WORKER_DECLARE_HAND
#undef GFX_WORKER_DECLARE_HAND_Tail
#undef GFX_WORKER_DECLARE_HAND_Sync
#undef GFX_WORKER_DECLARE_HAND_Publishes
#undef GFX_WORKER_DECLARE_HAND_Control
#undef GFX_WORKER_DECLARE_HAND_Validated
#undef GFX_WORKER_DECLARE_HAND_BaseDevice
#undef GFX_WORKER_DECLARE_HAND_Unissued
    // InitializeBuffer and UpdateBuffer: the contents that follow, then the operation.
    void ExecuteBufferContents(GfxBuffer* buffer, uint32_t flags, bool hasData,
                               void (GfxDevice::*operation)(GfxBuffer*, const void*, uint32_t),
                               GfxCommandReader& reader, bool& endRun);

    // The real fence made for each client fence (by its 24-bit index) until its job is ended.
    std::unordered_map<uint32_t, GeometryJobFence> m_GeometryFences;
    // The real buffer's handle of each recently recorded dynamic chunk, by the client's handle: the
    // real buffer may renew a handle it takes for another frame's stamp, and the draws that follow
    // carry the client's. A bounded ring, searched from the newest.
    struct DynamicChunkAlias
    {
        DynamicVBOChunkHandle recorded;
        DynamicVBOChunkHandle real;
    };
    static constexpr size_t kDynamicChunkAliases = 1024;
    dynamic_array<DynamicChunkAlias> m_DynamicChunkAliases{kMemGfxThread};
    size_t m_NextDynamicChunkAlias = 0;
    void RememberDynamicChunk(const DynamicVBOChunkHandle& recorded, const DynamicVBOChunkHandle& real);
    DynamicVBOChunkHandle RealDynamicChunk(const DynamicVBOChunkHandle& recorded) const;
    // A dynamic batch's mesh indices, kept while its vertices are read.
    dynamic_array<uint16_t> m_BatchIndices{kMemGfxThread};
    Semaphore m_PresentDone;
    Semaphore m_FenceDone;
    Semaphore m_Handshake;
    Semaphore m_ReadbackDone;
    Mutex m_CreationLock;
    GfxCreationRequest* m_PendingCreations = nullptr;
    Mutex m_StatsLock;
    GfxDeviceStats m_Stats;
    int32_t m_LastCommand = 0;
    GfxDevice* m_Device = nullptr;
    Thread* m_Thread = nullptr;
    ThreadedStreamBuffer* m_Stream = nullptr;
    ThreadedStreamBuffer* m_CurrentStream = nullptr;
    std::atomic<int32_t> m_CompletedCpuFence{0};
    std::atomic<int32_t> m_LastPresentedFrame{0};
    std::atomic<bool> m_OwnsDevice{true};
};

bool StartRenderThread(GfxDeviceWorker& worker);

// The CPU fence after value, stepping over 0 (from -1 to 1).
inline int32_t NextGfxCpuFence(int32_t value)
{
    const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
    return next == 0 ? 1 : next;
}
