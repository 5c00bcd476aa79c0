/*
 * Runs geometry jobs that fill GPU buffers, batches small meshes into one draw, and supplies
 * default vertex streams. All three share one state object per device, made on first use. A job
 * goes from fence to schedule to end: scheduling opens buffer memory and starts the work, and
 * ending waits for it before the memory is closed or uploaded. Dynamic-VBO jobs and batches write
 * into chunks that must be submitted before they are rendered. A batch runs strictly as begin,
 * append for each mesh, then end, with the meshes' vertices transformed on the CPU as they are
 * appended.
 */
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/VertexLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGeometry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/HandleTable.h"

namespace
{
// Reserved when the state is made, so fences with indices 0 to 127 get their entries without
// regrowing the table.
constexpr uint32_t kInitialGeometryJobCapacity = 128;
// The vertex-declaration cache of geometry-job draws.
constexpr int kGeometryJobDeclarationCache = 1;

// One job of the table, addressed by the low 24 bits of its fence.
struct GeometryJobEntry
{
    // Set only when the range was really mapped, so a non-null buffer here means that
    // EndGeometryJob still owes it an EndBufferWrite. The same holds for indexBuffer.
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    // Waited on before anything the job writes to is closed or uploaded. It stays empty when the
    // job ran inline.
    JobFence fence;
    ComputeBufferID computeBuffer = 0;
    // Owned by the entry: allocated when a compute-buffer job is scheduled, uploaded to
    // computeBuffer and freed in EndGeometryJob.
    void* scratch = nullptr;
    uint32_t scratchBytes = 0;
    // Guards against giving one fence two jobs, and tells the end of the frame which entries still
    // need ending.
    bool scheduled = false;
};

// The dynamic-VBO job whose chunk is still to be released.
struct PendingDynamicVBOJob
{
    // The chunk being written by the jobs. It is reset once submitted, while lastChunk keeps a
    // copy of the handle for drawing.
    DynamicVBOChunkHandle chunk;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    JobFence fence;
    // A chunk is open exactly while submissions and releases differ. They differ by at most one,
    // because scheduling first finishes the previous job.
    uint32_t submissions = 0;
    uint32_t releases = 0;
    // The chunk of the last scheduling, drawable until the frame ends.
    DynamicVBOChunkHandle lastChunk;
    // Cleared at the start of the next scheduling, even one that then fails, and at the end of the
    // frame.
    bool lastChunkValid = false;
};

// The batch between BeginDynamicBatching and EndDynamicBatching. The inherited tally holds the
// counts and limits; this part adds the open chunk and the two write positions in it.
struct DynamicBatchState : DynamicBatchTally
{
    uint32_t channelMask = 0;
    uint32_t vertexStride = 0;
    DynamicVBOChunkHandle chunk;
    // Where the next mesh's vertices go. It moves in step with the tally's vertexCount, as
    // indexWrite does with indexCount, so the write positions and the counts have to be advanced
    // together.
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    VertexDeclaration* declaration = nullptr;
    // True only while the batch holds an open chunk. Append and End do nothing without it, so a
    // caller whose Begin was refused may still call them.
    bool granted = false;
};

// The replacement for the built-in vertex transform; null selects TransformMeshVerticesDefault.
MeshVertexTransformFunc g_Transformer = nullptr;

// The entry point given to the job system. The function to call travels in the record itself, so
// the record has to stay alive and unmoved until the job's fence has been waited on.
void RunGeometryJob(void* userData)
{
    GeometryJobData* job = static_cast<GeometryJobData*>(userData);
    if (job->function != nullptr)
        job->function(job);
}

// Rounds up to a multiple that need not be a power of two: 100 with 32 gives (100 + 31) / 32 * 32
// = 128. A multiple of 0 leaves the value alone. The value is taken by copy, so out may be the
// same variable.
void RoundUp(uint64_t value, uint32_t multiple, uint64_t& out)
{
    out = multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}
} // namespace

// Everything the geometry code keeps for one device. An entry's position in the table equals the
// index in its fence, so entries and fences must be indexed alike.
struct GfxGeometryJobState
{
    explicit GfxGeometryJobState(MemLabelId label) : entries(label)
    {
        entries.reserve(kInitialGeometryJobCapacity);
        HandleTableInit(&fences, label);
    }
    // Frees the fence table only. The default streams need the device to delete them, which
    // ReleaseDefaultVertexBuffers does.
    ~GfxGeometryJobState() { HandleTableDestroy(&fences); }

    dynamic_array<GeometryJobEntry> entries;
    HandleTable fences;
    PendingDynamicVBOJob dynamicJob;
    DynamicBatchState batch;
    GfxBuffer* defaultStreams[kDefaultVertexStreamKinds] = {};
    uint32_t defaultStreamBytes[kDefaultVertexStreamKinds] = {};
};

void DestroyGeometryJobState(GfxGeometryJobState* state)
{
    if (state != nullptr)
        DeleteWithLabel(state, kMemGfxDevice);
}

// Makes the state on the first call, so code that must not create it, such as the end of the
// frame, tests m_GeometryJobs itself.
GfxGeometryJobState& GfxDevice::GeometryJobState()
{
    if (m_GeometryJobs == nullptr)
        m_GeometryJobs = NEW_WITH_LABEL(GfxGeometryJobState, kMemGfxDevice)(m_MemLabel);
    return *m_GeometryJobs;
}

// Lets the free functions below reach the device's state. Get creates it when there is none; Peek
// answers null instead, for callers that have nothing to do without it.
struct GfxGeometryJobAccess
{
    static GfxGeometryJobState& Get(GfxDevice& d) { return d.GeometryJobState(); }
    static GfxGeometryJobState* Peek(GfxDevice& d) { return d.m_GeometryJobs; }
    static void Finish(GfxDevice& d) { d.FinishDynamicVBOGeometryJob(); }
};

// Pending means that the fence was created and not yet ended. It says nothing about whether the
// job has run, or whether one was scheduled at all.
bool IsGeometryJobFencePending(GfxDevice& device, GeometryJobFence fence)
{
    return HandleTableIsValid(&GfxGeometryJobAccess::Get(device).fences, fence);
}

// The highest fence index used so far plus one, not the number of live jobs: ended entries are
// reset in place and the table does not shrink.
uint32_t GetGeometryJobTableSize(GfxDevice& device)
{
    return uint32_t(GfxGeometryJobAccess::Get(device).entries.size());
}

// ---- Fences and the job table ----

GeometryJobFence GfxDevice::CreateGeometryJobFence()
{
    // Takes a handle without touching the job table. The entry follows when a job is scheduled on
    // the fence.
    return HandleTableAllocate(&GeometryJobState().fences);
}

namespace
{
// The entry of a pending fence, grown (zeroed) to cover its index; null (logged) when the fence is
// not pending or already carries a job.
GeometryJobEntry* EntryForScheduling(GfxGeometryJobState& state, GeometryJobFence fence,
                                     const char* operation)
{
    if (!HandleTableIsValid(&state.fences, fence))
    {
        ErrorStringMsg("%s: geometry-job fence %u is not pending", operation, fence);
        return nullptr;
    }
    // The fence table grows on its own, so a valid fence may lie past the end of the job table.
    // Index 200 makes the table 201 entries long.
    const uint32_t index = HandleTableGetIndex(fence);
    if (index >= state.entries.size() && !state.entries.resize(index + 1, GeometryJobEntry()))
    {
        ErrorStringMsg("%s: no memory for geometry job %u", operation, index);
        return nullptr;
    }
    GeometryJobEntry& entry = state.entries[index];
    // A second job would overwrite the fence and the buffers the first one still has to close.
    if (entry.scheduled)
    {
        ErrorStringMsg("%s: geometry-job fence %u already has a job", operation, fence);
        return nullptr;
    }
    return &entry;
}

// Runs the collected jobs: on the job system in one batch, or on this thread without one.
struct GeometryJobBatch
{
    // Without a job queue the dispatcher is neither initialized nor torn down, so each method
    // tests inlineJobs first.
    GeometryJobBatch()
    {
        inlineJobs = GetJobQueue() == nullptr;
        if (!inlineJobs)
            JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
    }
    // On the job system the work is only collected here and submitted by Kick. Inline, the job has
    // finished when this returns and its fence is left empty, so a later wait has nothing to wait
    // for.
    void Schedule(JobFence& fence, GeometryJobData* job)
    {
        if (inlineJobs)
        {
            fence = JobFence();
            RunGeometryJob(job);
            return;
        }
        ScheduleJobWithDependency(dispatcher, fence, RunGeometryJob, job, JobFence());
    }
    // Has to be called after the last Schedule: the dispatcher is set never to submit on its own,
    // so waiting on a fence before this would wait for work not yet handed over.
    void Kick()
    {
        if (!inlineJobs)
        {
            JobBatchDispatcherKick(dispatcher);
            JobBatchDispatcherTeardown(dispatcher);
        }
    }
    JobBatchDispatcher dispatcher;
    bool inlineJobs = true;
};

// Opens a range for writing, or answers null when there is no buffer, nothing to write or the
// range runs past the end. Each range opened here must be closed with EndBufferWrite.
void* MapRange(GfxDevice& device, GfxBuffer* buffer, uint32_t offset, uint32_t bytes)
{
    if (buffer == nullptr || bytes == 0)
        return nullptr;
    // Added in 64 bits, since the 32-bit sum of offset 4294967290 and 10 bytes would wrap to 4 and
    // pass the test.
    if (uint64_t(offset) + bytes > buffer->desc.size)
    {
        ErrorStringMsg("ScheduleGeometryJobs: range %u+%u is past the buffer's %u bytes", offset, bytes,
                       buffer->desc.size);
        return nullptr;
    }
    return device.BeginBufferWrite(buffer, offset, bytes);
}
} // namespace

// Opens the buffer ranges on this thread, records them in the fence's entry and starts the jobs
// together. A rejected instruction is skipped and the others still run. The ranges stay open until
// EndGeometryJob is called for the fence.
void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc jobFunction, const GeometryJobInstruction* jobs,
                                     uint32_t count)
{
    if (count == 0)
        return;
    if (jobFunction == nullptr || jobs == nullptr)
    {
        ErrorString("ScheduleGeometryJobs: no job function or no jobs");
        return;
    }
    GfxGeometryJobState& state = GeometryJobState();
    GeometryJobBatch batch;
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = jobs[i];
        if (instruction.job == nullptr)
        {
            ErrorString("ScheduleGeometryJobs: a job without its record");
            continue;
        }
        // Comes before the mapping, so a rejected fence leaves no range open with no entry to
        // close it.
        GeometryJobEntry* entry = EntryForScheduling(state, instruction.fence, "ScheduleGeometryJobs");
        if (entry == nullptr)
            continue;
        // The caller's record is filled in and passed on by address, so it has to outlive the job.
        GeometryJobData& job = *instruction.job;
        job.function = jobFunction;
        job.vertexData =
            MapRange(*this, instruction.vertexBuffer, instruction.vertexOffset, instruction.vertexBytes);
        // The size follows the mapping: a range that could not be opened reaches the job as null
        // with 0 bytes. The job still runs, so job functions must accept null data.
        job.vertexBytes = job.vertexData != nullptr ? instruction.vertexBytes : 0;
        job.indexData =
            MapRange(*this, instruction.indexBuffer, instruction.indexOffset, instruction.indexBytes);
        job.indexBytes = job.indexData != nullptr ? instruction.indexBytes : 0;
        if (job.vertexData != nullptr)
        {
            entry->vertexBuffer = instruction.vertexBuffer;
            entry->vertexBytes = job.vertexBytes;
        }
        if (job.indexData != nullptr)
        {
            entry->indexBuffer = instruction.indexBuffer;
            entry->indexBytes = job.indexBytes;
        }
        entry->scheduled = true;
        batch.Schedule(entry->fence, &job);
    }
    batch.Kick();
}

// Like ScheduleGeometryJobs, but the jobs write to temporary memory instead of a mapped buffer,
// and EndGeometryJob uploads the result. The scratch memory is passed as the record's vertexData.
void GfxDevice::ScheduleComputeBufferJobs(GeometryJobFunc jobFunction,
                                          GeometryJobPostScheduleFunc postSchedule,
                                          const ComputeBufferJobInstruction* jobs, uint32_t count)
{
    if (count == 0)
        return;
    if (jobFunction == nullptr || jobs == nullptr)
    {
        ErrorString("ScheduleComputeBufferJobs: no job function or no jobs");
        return;
    }
    GfxGeometryJobState& state = GeometryJobState();
    GeometryJobBatch batch;
    dynamic_array<GeometryJobEntry*> scheduled(kMemTempAlloc);
    dynamic_array<GeometryJobData*> records(kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        const ComputeBufferJobInstruction& instruction = jobs[i];
        if (instruction.job == nullptr)
        {
            ErrorString("ScheduleComputeBufferJobs: a job without its record");
            continue;
        }
        if (instruction.scratchBytes > kMaxDynamicChunkBytes)
        {
            ErrorStringMsg("ScheduleComputeBufferJobs: %u bytes of scratch are more than %u",
                           instruction.scratchBytes, uint32_t(kMaxDynamicChunkBytes));
            continue;
        }
        GeometryJobEntry* entry = EntryForScheduling(state, instruction.fence, "ScheduleComputeBufferJobs");
        if (entry == nullptr)
            continue;
        GeometryJobData& job = *instruction.job;
        job.function = jobFunction;
        job.vertexData = nullptr;
        job.vertexBytes = 0;
        job.indexData = nullptr;
        job.indexBytes = 0;
        // A job with no buffer or no scratch size still runs, with null data and nothing to
        // upload. The same happens when the allocation fails, because the entry's scratch is then
        // null.
        if (instruction.buffer != 0 && instruction.scratchBytes != 0)
        {
            job.vertexData = MALLOC_ALIGNED(kMemTempJobAlloc, instruction.scratchBytes, 16);
            job.vertexBytes = job.vertexData != nullptr ? instruction.scratchBytes : 0;
            entry->computeBuffer = instruction.buffer;
            entry->scratch = job.vertexData;
            entry->scratchBytes = job.vertexBytes;
        }
        entry->scheduled = true;
        batch.Schedule(entry->fence, &job);
        scheduled.push_back(entry);
        records.push_back(&job);
    }
    batch.Kick();
    // Called after the kick, and only for jobs that were really scheduled. By then a job may be
    // running or already done.
    if (postSchedule != nullptr)
        for (size_t i = 0; i < scheduled.size(); ++i)
            postSchedule(scheduled[i]->fence, records[i]);
}

// Completes one job: waits, closes or uploads what it wrote, and clears the entry for the next
// fence with that index. A fence that is no longer pending is ignored, so ending twice does
// nothing the second time.
void GfxDevice::EndGeometryJob(GeometryJobFence fence)
{
    GfxGeometryJobState& state = GeometryJobState();
    if (!HandleTableIsValid(&state.fences, fence))
        return;
    HandleTableFree(&state.fences, fence);
    // The index is part of the fence value itself, so it can still be read after the handle was
    // freed.
    const uint32_t index = HandleTableGetIndex(fence);
    if (index >= state.entries.size())
        return;
    GeometryJobEntry& entry = state.entries[index];
    // Must come before the closing calls below, as the job may still be writing to the mapped
    // ranges or the scratch memory.
    SyncFence(entry.fence);
    if (entry.vertexBuffer != nullptr)
        EndBufferWrite(entry.vertexBuffer, entry.vertexBytes);
    if (entry.indexBuffer != nullptr)
        EndBufferWrite(entry.indexBuffer, entry.indexBytes);
    if (entry.scratch != nullptr)
    {
        // The scratch memory is freed right after this call, with the label it was allocated with.
        SetComputeBufferData(entry.computeBuffer, entry.scratch, entry.scratchBytes, 0);
        FreeWithLabel(entry.scratch, kMemTempJobAlloc);
    }
    // Clears scheduled and the buffer pointers. Without this, the next fence to get this index
    // would be refused as already having a job.
    entry = GeometryJobEntry();
}

// Waits for the open dynamic-VBO job and submits its chunk. It does nothing when none is open, so
// callers can use it freely before they touch the chunk.
void GfxDevice::FinishDynamicVBOGeometryJob()
{
    PendingDynamicVBOJob& job = GeometryJobState().dynamicJob;
    if (job.submissions == job.releases)
        return;
    SyncFence(job.fence);
    GfxDeviceGetOrCreateLazyMember(*this).SubmitChunk(job.chunk, job.vertexCount, job.indexCount);
    job.chunk = DynamicVBOChunkHandle();
    job.vertexCount = 0;
    job.indexCount = 0;
    ++job.releases;
}

// Ends the jobs the caller left open, submits an open chunk and makes the frame's fences stale.
// Fences and chunks therefore do not carry over into the next frame.
void GfxDevice::EndGeometryJobFrame()
{
    // The base destructor calls this: nothing to end when no job was ever scheduled.
    if (m_GeometryJobs == nullptr)
        return;
    GfxGeometryJobState& state = *m_GeometryJobs;
    for (uint32_t index = 0; index < state.entries.size(); ++index)
    {
        GeometryJobEntry& entry = state.entries[index];
        if (!entry.scheduled)
            continue;
        // A slot in use holds its handle.
        const GeometryJobFence fence =
            index < state.fences.m_Entries.size() ? state.fences.m_Entries[index] : 0;
        if (HandleTableIsValid(&state.fences, fence))
            EndGeometryJob(fence);
        else
            entry = GeometryJobEntry();
    }
    if (m_DynamicVBO != nullptr || state.dynamicJob.submissions != state.dynamicJob.releases)
        FinishDynamicVBOGeometryJob();
    // The handle in lastChunk is left as it is, but drawing it is refused from here on.
    state.dynamicJob.lastChunkValid = false;
    // Also frees the fences that never got a job, which the loop above passes over.
    HandleTableFreeAll(&state.fences);
}

// ---- Dynamic-VBO geometry jobs ----

JobFence GfxDevice::ScheduleDynamicVBOGeometryJob(JobForEachFunc jobFunction, JobFunc completion,
                                                  void* userData, DynamicVBOGeometryJobEntry* entries,
                                                  uint32_t count, GfxPrimitiveType topology,
                                                  DynamicVBOChunkHandle* chunkOut)
{
    // There is one pending slot, so the previous chunk has to be submitted before its record is
    // overwritten.
    FinishDynamicVBOGeometryJob();
    PendingDynamicVBOJob& pending = GeometryJobState().dynamicJob;
    pending.lastChunkValid = false;
    // The common way out on failure or with nothing to do. The entries' pointers are nulled so
    // that no old address gets used, and the completion still runs, so a caller that cleans up
    // there does not have to treat failure apart.
    auto giveUp = [&]()
    {
        for (uint32_t i = 0; entries != nullptr && i < count; ++i)
            entries[i].vertexData = entries[i].indexData = nullptr;
        if (completion != nullptr)
            completion(userData);
        return JobFence();
    };
    if (jobFunction == nullptr || (count != 0 && entries == nullptr))
    {
        ErrorString("ScheduleDynamicVBOGeometryJob: no job function or no entries");
        return giveUp();
    }
    // The first pass only adds up sizes. Each entry starts at a multiple of its own stride: 3
    // vertices of 32 bytes followed by 5 more give 96 + 160 = 256 bytes.
    uint64_t vertexBytes = 0, indexBytes = 0;
    uint32_t chunkStride = 0, indexStride = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const DynamicVBOGeometryJobEntry& e = entries[i];
        if (e.vertexCount != 0 && e.vertexStride == 0)
        {
            ErrorString("ScheduleDynamicVBOGeometryJob: vertices without a stride");
            return giveUp();
        }
        if (e.indexCount != 0 && e.indexStride != 2 && e.indexStride != 4)
        {
            ErrorStringMsg("ScheduleDynamicVBOGeometryJob: index size %u is not 2 or 4", e.indexStride);
            return giveUp();
        }
        if (e.vertexCount != 0)
        {
            chunkStride = chunkStride == 0 ? e.vertexStride : chunkStride;
            RoundUp(vertexBytes, e.vertexStride, vertexBytes);
            vertexBytes += uint64_t(e.vertexCount) * e.vertexStride;
        }
        if (e.indexCount != 0)
        {
            indexStride = indexStride == 0 ? e.indexStride : indexStride;
            RoundUp(indexBytes, e.indexStride, indexBytes);
            indexBytes += uint64_t(e.indexCount) * e.indexStride;
        }
        // Tested for each entry, so a sum that is too large is refused before the next entry adds
        // to it.
        if (vertexBytes > kMaxDynamicChunkBytes || indexBytes > kMaxDynamicChunkBytes)
        {
            ErrorString("ScheduleDynamicVBOGeometryJob: the jobs ask for more than one chunk can hold");
            return giveUp();
        }
    }
    // Also covers a count of 0, so the chunk request and the scheduling below have at least one
    // entry with data.
    if (vertexBytes == 0 && indexBytes == 0)
        return giveUp();
    // Bytes turned back into whole elements, rounded up. The 256 bytes of the example make 8
    // vertices of 32 bytes.
    const uint32_t chunkVertices =
        chunkStride != 0 ? uint32_t((vertexBytes + chunkStride - 1) / chunkStride) : 0;
    const uint32_t chunkIndices =
        indexStride != 0 ? uint32_t((indexBytes + indexStride - 1) / indexStride) : 0;
    DynamicVBOChunkHandle chunk = DynamicVBO::NewChunkHandle(0);
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(*this);
    if (!vbo.AcquireChunk(chunkStride, chunkVertices, indexStride, chunkIndices, int(topology), &chunk))
        return giveUp();
    // The second pass must round and advance just as the first did, or the entries would run past
    // the size requested. In the example the second entry starts at byte 96, so its
    // chunkFirstVertex is 3.
    uint64_t vertexAt = 0, indexAt = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        DynamicVBOGeometryJobEntry& e = entries[i];
        // Cleared first, so an entry without vertices or indices ends up with null rather than an
        // address from earlier use.
        e.vertexData = e.indexData = nullptr;
        if (e.vertexCount != 0 && chunk.vertexData != nullptr)
        {
            RoundUp(vertexAt, e.vertexStride, vertexAt);
            e.vertexData = static_cast<uint8_t*>(chunk.vertexData) + vertexAt;
            e.chunkFirstVertex = uint32_t(vertexAt / chunkStride);
            vertexAt += uint64_t(e.vertexCount) * e.vertexStride;
        }
        if (e.indexCount != 0 && chunk.indexData != nullptr)
        {
            RoundUp(indexAt, e.indexStride, indexAt);
            e.indexData = static_cast<uint8_t*>(chunk.indexData) + indexAt;
            e.chunkFirstIndex = uint32_t(indexAt / indexStride);
            indexAt += uint64_t(e.indexCount) * e.indexStride;
        }
    }
    JobFence fence;
    // With a queue, the completion goes along with the jobs. Without one, the entries run here in
    // order, then the completion, and the returned fence is empty.
    if (GetJobQueue() != nullptr)
        ScheduleJobForEach(fence, jobFunction, userData, count, completion);
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            jobFunction(userData, i);
        if (completion != nullptr)
            completion(userData);
    }
    // From here the chunk counts as open. FinishDynamicVBOGeometryJob submits it with these
    // counts, which cover the whole chunk.
    pending.chunk = chunk;
    pending.vertexCount = chunkVertices;
    pending.indexCount = chunkIndices;
    pending.fence = fence;
    ++pending.submissions;
    pending.lastChunk = chunk;
    pending.lastChunkValid = true;
    if (chunkOut != nullptr)
        *chunkOut = chunk;
    return fence;
}

void GfxDevice::DrawDynamicVBOGeometryJobChunk(uint32_t channelMask, const DynamicVBODrawRange* ranges,
                                               uint32_t rangeCount)
{
    // Rendering needs a submitted chunk, and this also waits for the jobs still writing to it. The
    // handle is then taken from lastChunk, since the pending one has been reset.
    FinishDynamicVBOGeometryJob();
    PendingDynamicVBOJob& pending = GeometryJobState().dynamicJob;
    if (!pending.lastChunkValid)
    {
        ErrorString("DrawDynamicVBOGeometryJobChunk: no chunk was filled by geometry jobs this frame");
        return;
    }
    GfxDeviceGetOrCreateLazyMember(*this).RenderChunk(pending.lastChunk, channelMask, ranges, rangeCount);
}

void DrawDynamicVBOGeometryJobChunk(GfxDevice& device, const DynamicVBOChunkHandle& chunk,
                                    uint32_t channelMask, const DynamicVBODrawParams* draws,
                                    uint32_t drawCount)
{
    // Peek is enough here: without a state no job can be open. Only a pending job that fills this
    // very chunk is finished, matched by chunk id and frame stamp; a job filling another chunk is
    // left running.
    if (const GfxGeometryJobState* state = GfxGeometryJobAccess::Peek(device))
    {
        const PendingDynamicVBOJob& pending = state->dynamicJob;
        if (pending.submissions != pending.releases && pending.chunk.chunkId == chunk.chunkId &&
            pending.chunk.frameStamp == chunk.frameStamp)
            GfxGeometryJobAccess::Finish(device);
    }
    // Tested after the finish above, so a call without draws still submits the chunk.
    if (draws == nullptr || drawCount == 0)
        return;
    VertexDeclaration* declaration = nullptr;
    // With a mask of 0 the declaration stays null and is passed on like that.
    if (channelMask != 0)
    {
        VertexChannelsInfo channels;
        BuildDefaultVertexChannelsInfo(channelMask, channels);
        declaration = device.GetCachedVertexDeclaration(channels, kGeometryJobDeclarationCache);
    }
    GfxDeviceGetOrCreateLazyMember(device).DrawChunk(chunk, declaration, draws, drawCount);
}

// ---- Dynamic batching ----

bool DynamicBatchTally::Begin(uint32_t vertexStride, uint32_t vertices, uint32_t indices,
                              GfxPrimitiveType batchTopology)
{
    *this = DynamicBatchTally();
    startTime = ReadMonotonicSeconds();
    sourceVertexCount = vertices;
    topology = batchTopology;
    // Whole quads become 6 indices each, so 10 indices make 2 quads and 12 indices. For strips the
    // count is taken as given, so the caller has to include the joins and odd-count repeats
    // already.
    expectedIndexCount = topology == GfxPrimitiveType::Quads ? indices / 4 * 6 : indices;
    // Batch indices are 16 bits wide and can address vertices 0 to 65535, hence the limit of
    // 65536. The byte size is multiplied in 64 bits so that a large product cannot wrap.
    if (vertexStride == 0 || vertices == 0 || uint64_t(vertexStride) * vertices > kMaxDynamicChunkBytes ||
        vertices > 65536)
    {
        ErrorStringMsg("BeginDynamicBatching: %u vertices of %u bytes cannot be batched", vertices,
                       vertexStride);
        return false;
    }
    return true;
}

namespace
{
// Indices one mesh adds to a batch (joins and the odd-strip repeat included).
uint64_t BatchIndicesFor(GfxPrimitiveType topology, uint32_t indexCount, bool joined)
{
    if (topology == GfxPrimitiveType::Quads)
        return uint64_t(indexCount) / 4 * 6;
    if (topology == GfxPrimitiveType::TriangleStrip)
        return uint64_t(indexCount) + (indexCount & 1) + (joined ? 2 : 0);
    return indexCount;
}
} // namespace

// Checks one mesh against the room left and its own source data before anything is written. On
// false the batch is unchanged and addedIndices is not set.
bool DynamicBatchTally::Accepts(const DynamicBatchSource& source, uint32_t firstVertex, uint32_t vertices,
                                const uint16_t* indices, uint32_t meshIndexCount,
                                uint32_t& addedIndices) const
{
    const bool isStrip = topology == GfxPrimitiveType::TriangleStrip;
    const uint64_t added = BatchIndicesFor(topology, meshIndexCount, isStrip && vertexCount != 0);
    if (uint64_t(vertexCount) + vertices > sourceVertexCount || indexCount + added > expectedIndexCount)
    {
        ErrorStringMsg("AppendToDynamicBatch: %u vertices and %u indices do not fit the batch", vertices,
                       meshIndexCount);
        return false;
    }
    if (uint64_t(firstVertex) + vertices > source.vertexCount || source.vertexData == nullptr ||
        (meshIndexCount != 0 && indices == nullptr))
    {
        ErrorString("AppendToDynamicBatch: the mesh range is outside its vertex data");
        return false;
    }
    // Together with the limit in Begin this meets what AppendIndices demands: each index lies in
    // the mesh's range, and after rebasing it is below sourceVertexCount, which is at most 65536.
    for (uint32_t i = 0; i < meshIndexCount; ++i)
        if (indices[i] < firstVertex || indices[i] - firstVertex >= vertices)
        {
            ErrorStringMsg("AppendToDynamicBatch: index %u is outside the mesh's vertices", indices[i]);
            return false;
        }
    addedIndices = uint32_t(added);
    return true;
}

// Adds the finished batch to the frame statistics. The time runs from Begin, so it includes
// whatever the caller did between the appends.
void DynamicBatchTally::Count(GfxDeviceStats& stats) const
{
    stats.batches += 1;
    stats.dynamicBatchedDrawCalls += meshCount;
    // Quads were written as triangles.
    const GfxPrimitiveType drawn =
        topology == GfxPrimitiveType::Quads ? GfxPrimitiveType::Triangles : topology;
    stats.dynamicBatchedTriangles += PrimitiveCountForIndices(drawn, indexCount);
    stats.dynamicBatchedVertices += vertexCount;
    stats.dynamicBatchingTime += ReadMonotonicSeconds() - startTime;
}

bool GfxDevice::BeginDynamicBatching(uint32_t channelMask, uint32_t vertexStride,
                                     VertexDeclaration* declaration, uint32_t vertexCount,
                                     uint32_t indexCount, GfxPrimitiveType topology)
{
    DynamicBatchState& batch = GeometryJobState().batch;
    // The old chunk is submitted with zero counts to give it back undrawn, before its handle is
    // overwritten below.
    if (batch.granted)
    {
        ErrorString("BeginDynamicBatching: the previous batch was not ended; it is dropped");
        GfxDeviceGetOrCreateLazyMember(*this).SubmitChunk(batch.chunk, 0, 0);
        batch.granted = false;
    }
    batch = DynamicBatchState();
    batch.channelMask = channelMask;
    batch.vertexStride = vertexStride;
    batch.declaration = declaration;
    // A refusal leaves granted false from the reset above, so later appends and the end do
    // nothing.
    if (!batch.Begin(vertexStride, vertexCount, indexCount, topology))
        return false;
    // Quads are converted while appending, so the chunk is requested as triangles, with the
    // converted index count.
    const GfxPrimitiveType chunkMode =
        topology == GfxPrimitiveType::Quads ? GfxPrimitiveType::Triangles : topology;
    batch.chunk = DynamicVBO::NewChunkHandle(0);
    batch.granted = GfxDeviceGetOrCreateLazyMember(*this).AcquireChunk(
        vertexStride, vertexCount, 2, batch.expectedIndexCount, int(chunkMode), &batch.chunk);
    if (batch.granted)
    {
        batch.vertexWrite = static_cast<uint8_t*>(batch.chunk.vertexData);
        batch.indexWrite = static_cast<uint16_t*>(batch.chunk.indexData);
        // A chunk without the memory it needs is handed back empty. Index memory is only required
        // when indices are expected.
        if (batch.vertexWrite == nullptr || (batch.expectedIndexCount != 0 && batch.indexWrite == nullptr))
        {
            GfxDeviceGetOrCreateLazyMember(*this).SubmitChunk(batch.chunk, 0, 0);
            batch.granted = false;
        }
    }
    return batch.granted;
}

// Adds one mesh: converts quads if needed, rebases the indices, transforms the vertices, then
// advances the positions. A mesh that fails the checks is left out and the batch goes on.
void GfxDevice::AppendToDynamicBatch(const DynamicBatchSource& source, uint32_t channelMask,
                                     uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                     uint32_t indexCount, const Matrix4x4f& matrix)
{
    DynamicBatchState& batch = GeometryJobState().batch;
    uint32_t addedIndices = 0;
    if (!batch.granted || !batch.Accepts(source, firstVertex, vertexCount, indices, indexCount, addedIndices))
        return;
    const bool isStrip = batch.topology == GfxPrimitiveType::TriangleStrip;
    const uint16_t* batchIndices = indices;
    uint32_t batchIndexCount = indexCount;
    uint16_t* converted = nullptr;
    if (batch.topology == GfxPrimitiveType::Quads && indexCount != 0)
    {
        // The extra index keeps the size above zero when fewer than 4 indices make no whole quad.
        converted =
            static_cast<uint16_t*>(MALLOC_WITH_LABEL(kMemTempAlloc, size_t(indexCount / 4 * 6 + 1) * 2));
        if (converted == nullptr)
            return;
        batchIndexCount = ConvertQuadIndicesToTriangles(indices, indexCount, converted);
        batchIndices = converted;
    }
    // The batch's vertex count is still the one before this mesh, which is the base its indices
    // need. Adding to the tally must therefore come last.
    const uint32_t written = AppendIndices(batch.indexWrite, batchIndices, batchIndexCount, firstVertex,
                                           batch.vertexCount, isStrip);
    if (converted != nullptr)
        FreeWithLabel(converted, kMemTempAlloc);
    const uint32_t vertices = AppendVertices(batch.vertexWrite, batch.channelMask & channelMask, source,
                                             firstVertex, vertexCount, matrix);
    batch.indexWrite += written;
    // Advances by the vertices the transformer reports as written, in steps of the stride given to
    // Begin.
    batch.vertexWrite += size_t(vertices) * batch.vertexStride;
    batch.Add(vertices, written);
}

// Submits the filled part of the chunk, draws it once and counts it. Appending after this does
// nothing until a new batch begins.
void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    DynamicBatchState& batch = GeometryJobState().batch;
    if (!batch.granted)
        return;
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(*this);
    vbo.SubmitChunk(batch.chunk, batch.vertexCount, batch.indexCount);
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    // The vertices were already transformed by each mesh's matrix when appended, so a world matrix
    // other than identity would transform them twice.
    SetWorldMatrixAndType(identity, transformType);
    // An empty batch is still submitted above, so that its chunk is given back, but it is not
    // drawn.
    if (batch.vertexCount != 0)
        vbo.RenderChunk(batch.chunk, batch.channelMask, nullptr, 0);
    batch.granted = false;
    batch.chunk = DynamicVBOChunkHandle();
    batch.Count(m_Stats);
}

// Incomplete primitives are dropped: 10 quad indices give 2 quads, counted as 4 triangles. Strips
// below their smallest length give 0 instead of wrapping. A joined strip counts its degenerate
// triangles too.
uint64_t PrimitiveCountForIndices(GfxPrimitiveType topology, uint32_t n)
{
    switch (topology)
    {
        case GfxPrimitiveType::Triangles:
            return n / 3;
        case GfxPrimitiveType::TriangleStrip:
            return n >= 2 ? n - 2 : 0;
        case GfxPrimitiveType::Quads:
            return uint64_t(n) / 4 * 2;
        case GfxPrimitiveType::Lines:
            return n / 2;
        case GfxPrimitiveType::LineStrip:
            return n >= 1 ? n - 1 : 0;
        case GfxPrimitiveType::Points:
            return n;
    }
    return 0;
}

// ---- Default vertex streams ----

namespace
{
// Repeats one constant vertex. The copy reads a whole stride from the table, so
// kDefaultVertexStride may be at most 28 bytes for kind 1 and 16 for the others.
void FillDefaultVertices(int kind, uint8_t* out, uint32_t vertexCount)
{
    static const uint8_t kKind0[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    static const float kKind1[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    const void* vertex = kind == 1 ? static_cast<const void*>(kKind1) : static_cast<const void*>(kKind0);
    const uint32_t stride = kDefaultVertexStride[kind];
    for (uint32_t i = 0; i < vertexCount; ++i)
        std::memcpy(out + size_t(i) * stride, vertex, stride);
}

// The smallest power of two not below v, and 1 for 0. It stops at 0x80000000, because one more
// shift would give 0 and the loop would never end.
uint32_t NextPowerOfTwo(uint32_t v)
{
    uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

bool MakeDefaultStream(GfxDevice& device, GfxGeometryJobState& state, int kind, uint32_t vertexCount)
{
    // Rounded up so that slowly growing requests do not remake the buffer each time: 100 vertices
    // get 128.
    const uint32_t vertices = NextPowerOfTwo(std::max(vertexCount, 1u));
    const uint64_t bytes = uint64_t(vertices) * kDefaultVertexStride[kind];
    if (bytes > kMaxDynamicChunkBytes)
    {
        ErrorStringMsg("GetDefaultVertexBuffer: %u default vertices are too many", vertexCount);
        return false;
    }
    uint8_t* data = static_cast<uint8_t*>(MALLOC_WITH_LABEL(kMemTempAlloc, size_t(bytes)));
    if (data == nullptr)
        return false;
    // The data is ready before the old buffer is deleted, so a request that is too large, or a
    // failed allocation, leaves the old stream usable.
    FillDefaultVertices(kind, data, vertices);
    if (state.defaultStreams[kind] != nullptr)
        device.DeleteBuffer(state.defaultStreams[kind]);
    GfxBufferDesc desc;
    desc.size = uint32_t(bytes);
    desc.stride = kDefaultVertexStride[kind];
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.InitializeBuffer(buffer, data, 0);
    FreeWithLabel(data, kMemTempAlloc);
    // Stored even when creation failed. The slot is then null with 0 bytes, and the next request
    // tries again.
    state.defaultStreams[kind] = buffer;
    state.defaultStreamBytes[kind] = buffer != nullptr ? uint32_t(bytes) : 0;
    return buffer != nullptr;
}
} // namespace

// Gives a stream of constant vertices that covers vertexCount. A larger request may delete the
// buffer handed out before, so callers should ask for each use rather than keep the result.
VertexStreamSource GfxDevice::GetDefaultVertexBuffer(int kind, uint32_t vertexCount)
{
    if (kind < 0 || kind >= kDefaultVertexStreamKinds)
        return {};
    GfxGeometryJobState& state = GeometryJobState();
    // With a stride of 0 the GPU reads the same vertex again and again, so a single one serves any
    // count and the buffer never has to grow.
    if (GetGraphicsCaps().hasZeroStrideVertexStreams)
    {
        if (state.defaultStreams[kind] == nullptr)
            MakeDefaultStream(*this, state, kind, 1);
        return VertexStreamSource{state.defaultStreams[kind], 0};
    }
    const uint32_t stride = kDefaultVertexStride[kind];
    const uint64_t needed = uint64_t(std::max(vertexCount, 1u)) * stride;
    if (state.defaultStreams[kind] == nullptr || state.defaultStreamBytes[kind] < needed)
        if (!MakeDefaultStream(*this, state, kind, vertexCount))
            return {};
    return VertexStreamSource{state.defaultStreams[kind], stride};
}

// Makes the streams ahead of use with one vertex each. Where zero strides are not supported, they
// are remade larger on demand.
void CreateDefaultVertexBuffers(GfxDevice& device)
{
    GfxGeometryJobState& state = GfxGeometryJobAccess::Get(device);
    for (int kind = 0; kind < kDefaultVertexStreamKinds; ++kind)
        if (state.defaultStreams[kind] == nullptr)
            MakeDefaultStream(device, state, kind, 1);
}

// Looks at the state without creating it. The slots are cleared, so calling this again does
// nothing and a later request makes new buffers.
void ReleaseDefaultVertexBuffers(GfxDevice& device)
{
    GfxGeometryJobState* state = GfxGeometryJobAccess::Peek(device);
    if (state == nullptr)
        return;
    for (int kind = 0; kind < kDefaultVertexStreamKinds; ++kind)
    {
        if (state->defaultStreams[kind] != nullptr)
            device.DeleteBuffer(state->defaultStreams[kind]);
        state->defaultStreams[kind] = nullptr;
        state->defaultStreamBytes[kind] = 0;
    }
}

// ---- Vertex transformation ----

namespace
{
// Up to four components of a source channel as floats (missing ones 0, w 1 for positions).
void ReadChannel(const uint8_t* p, VertexFormat format, uint32_t dimension, float out[4])
{
    for (uint32_t c = 0; c < 4; ++c)
    {
        if (c >= dimension)
            continue;
        switch (format)
        {
            case VertexFormat::kFloat:
                std::memcpy(&out[c], p + c * 4, 4);
                break;
            case VertexFormat::kFloat16:
            {
                uint16_t h;
                std::memcpy(&h, p + c * 2, 2);
                out[c] = HalfToFloat(h);
                break;
            }
            case VertexFormat::kColor:
            case VertexFormat::kUNorm8:
                out[c] = p[c] / 255.0f;
                break;
            case VertexFormat::kSNorm8:
                // The most negative value lies just below the range, as -128 / 127 is about
                // -1.008, so it is clamped to -1. The 16-bit case does the same.
                out[c] = std::max(int8_t(p[c]) / 127.0f, -1.0f);
                break;
            case VertexFormat::kUNorm16:
            {
                uint16_t v;
                std::memcpy(&v, p + c * 2, 2);
                out[c] = v / 65535.0f;
                break;
            }
            case VertexFormat::kSNorm16:
            {
                int16_t v;
                std::memcpy(&v, p + c * 2, 2);
                out[c] = std::max(v / 32767.0f, -1.0f);
                break;
            }
            default:
                out[c] = 0.0f;
                break;
        }
    }
}

uint8_t ToUNorm8(float v)
{
    // Written as a negated test so that NaN also gives 0 instead of reaching the conversion to an
    // integer.
    if (!(v > 0.0f))
        return 0;
    // Adding 0.5 rounds to the nearest value: 0.5 becomes 127.5 + 0.5 = 128.
    return v >= 1.0f ? 255 : uint8_t(v * 255.0f + 0.5f);
}

void Normalize3(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is, which avoids a division by zero.
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}
} // namespace

// Writes the vertices in the default layout of channelMask, whatever the source layout is. Source
// channels that are absent get defaults. Answers 0, with nothing written, when the range is
// outside the source.
uint32_t TransformMeshVerticesDefault(uint8_t* dst, uint32_t channelMask, const DynamicBatchSource& source,
                                      uint32_t firstVertex, uint32_t vertexCount, const Matrix4x4f& m)
{
    if (source.vertexData == nullptr || uint64_t(firstVertex) + vertexCount > source.vertexCount)
        return 0;
    VertexChannelsInfo layout;
    const uint32_t stride = BuildDefaultVertexChannelsInfo(channelMask, layout);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* in = source.vertexData + size_t(firstVertex + v) * source.vertexStride;
        uint8_t* out = dst + size_t(v) * stride;
        for (uint32_t ch = 0; ch < kVertexChannelCount; ++ch)
        {
            if ((channelMask & (1u << ch)) == 0)
                continue;
            const uint8_t* dstChannel = layout.channels[ch];
            const uint8_t* srcChannel = source.channels.channels[ch];
            const uint32_t srcDim = srcChannel[3] & 7u;
            const VertexFormat srcFormat = VertexFormat(srcChannel[2]);
            // A channel is used only if it has components, lies in stream 0 and fits in the
            // stride. Three floats at offset 12 end at byte 24, which fits a stride of 32.
            const bool present = srcDim != 0 && srcChannel[0] == 0 &&
                                 srcChannel[1] + VertexFormatSize(srcFormat) * srcDim <= source.vertexStride;
            uint8_t* o = out + dstChannel[1];
            const uint32_t dstDim = dstChannel[3] & 7u;
            // Only a position starts with w at 1; the other channels start as zeros.
            float value[4] = {0.0f, 0.0f, 0.0f, ch == 0 ? 1.0f : 0.0f};
            if (present && ch != uint32_t(VertexChannel::kBlendIndices))
                ReadChannel(in + srcChannel[1], srcFormat, srcDim, value);
            switch (VertexChannel(ch))
            {
                case VertexChannel::kPosition:
                {
                    const Vector3f p = m.MultiplyPoint3(Vector3f(value[0], value[1], value[2]));
                    const float f[3] = {p.x, p.y, p.z};
                    std::memcpy(o, f, 12);
                    break;
                }
                case VertexChannel::kNormal:
                case VertexChannel::kTangent:
                {
                    const Vector3f d = m.MultiplyVector3(Vector3f(value[0], value[1], value[2]));
                    // The matrix may scale, so the direction is normalized again. The fourth
                    // component is passed through untouched, because Normalize3 changes only the
                    // first three.
                    float f[4] = {d.x, d.y, d.z, value[3]};
                    Normalize3(f);
                    std::memcpy(o, f, dstDim * 4);
                    break;
                }
                case VertexChannel::kColor:
                    // A color already in the target format is copied as it is. Otherwise it is
                    // converted, with 1 for components the source does not have: a three-component
                    // color becomes opaque, and a mesh without colors becomes white.
                    if (present && srcFormat == VertexFormat::kColor && srcDim == 4)
                        std::memcpy(o, in + srcChannel[1], 4);
                    else
                        for (int c = 0; c < 4; ++c)
                            o[c] = ToUNorm8(present ? (c < int(srcDim) ? value[c] : 1.0f) : 1.0f);
                    break;
                case VertexChannel::kBlendIndices:
                {
                    uint32_t indices[4] = {};
                    // Indices are integers, so they skip the float conversion above. A source in
                    // another format gives zeros.
                    if (present && srcFormat == VertexFormat::kUInt32)
                        std::memcpy(indices, in + srcChannel[1], srcDim * 4);
                    std::memcpy(o, indices, 16);
                    break;
                }
                default:
                    std::memcpy(o, value, dstDim * 4);
                    break;
            }
        }
    }
    return vertexCount;
}

// Null brings back the built-in transform. A replacement must answer the number of vertices it
// wrote, since the batch advances by that number.
void SetMeshVertexTransformer(MeshVertexTransformFunc transformer)
{
    g_Transformer = transformer;
}

// Sends the work to the installed transformer or the built-in one. With no destination or no
// vertices it answers 0 without calling either.
uint32_t AppendVertices(uint8_t* dst, uint32_t channelMask, const DynamicBatchSource& source,
                        uint32_t firstVertex, uint32_t vertexCount, const Matrix4x4f& matrix)
{
    if (dst == nullptr || vertexCount == 0)
        return 0;
    const MeshVertexTransformFunc transformer =
        g_Transformer != nullptr ? g_Transformer : TransformMeshVerticesDefault;
    return transformer(dst, channelMask, source, firstVertex, vertexCount, matrix);
}
