#pragma once
// The scheduling both strip renderers share (lines and trails): the renderers of one camera that
// have geometry this frame are split by vertex layout, because a chunk of the device's dynamic
// buffer has one vertex stride; the renderers of each layout get one block of job records and
// dynamic-VBO entries, one chunk and one scheduling call, each renderer's vertices at the running
// byte offset of its layout (a multiple of the stride). The block is freed by the group's release
// after the last job ran.
//
// JobData is the kind's per-renderer record: Build(entry) writes the strip into the entry's
// vertices when it has them, Release() drops the counted references it still holds (and clears
// them, so a second call does nothing). Each kind names its worker job and its group release
// (RunJob and ReleaseGroup over its record) and hands both to the scheduling.
//
// Threads: main thread; the jobs run on the job workers.
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Allocator/BlockAllocationPlan.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Logging/LogAssert.h"

namespace linetrail
{
template <class JobData>
struct JobGroup
{
    size_t count = 0;
    DynamicVBOGeometryJobEntry* entries = nullptr;
    JobData* jobs = nullptr;
};

template <class JobData>
void RunJob(void* userData, unsigned index)
{
    auto& group = *static_cast<JobGroup<JobData>*>(userData);
    group.jobs[index].Build(group.entries[index]);
    group.jobs[index].Release();
}

template <class JobData>
void ReleaseGroup(void* userData)
{
    auto* group = static_cast<JobGroup<JobData>*>(userData);
    for (size_t i = 0; i < group->count; ++i)
    {
        group->jobs[i].Release();
        group->jobs[i].~JobData();
    }
    FREE_WITH_LABEL(kMemTempJobAlloc, group);
}

// One layout's group. take(i, job, vertexCount, state) is asked for each of the count renderers
// in order: true when renderer i has vertexCount (> 0) vertices of this layout, with the job filled
// (its references taken) and state the renderer's geometry state to fill. Answers the number
// scheduled.
// The worker job and the group release of one kind.
struct JobFunctions
{
    JobForEachFunc job = nullptr;
    JobFunc release = nullptr;
};

template <class JobData, class Take>
size_t ScheduleLayout(size_t count, bool lit, Take&& take, const JobFunctions& functions, GfxDevice& device)
{
    JobGroup<JobData>* group = nullptr;
    DynamicVBOGeometryJobEntry* entries = nullptr;
    JobData* jobs = nullptr;
    LineGeometryState** states = nullptr;
    BlockAllocationPlan plan;
    BlockAllocationPlanInit(plan);
    BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&group), kBlockAllocationNoParent,
                           sizeof(JobGroup<JobData>), 1, alignof(JobGroup<JobData>));
    BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&entries), kBlockAllocationNoParent,
                           sizeof(DynamicVBOGeometryJobEntry), count, alignof(DynamicVBOGeometryJobEntry));
    BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&jobs), kBlockAllocationNoParent,
                           sizeof(JobData), count, 16);
    BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&states), kBlockAllocationNoParent,
                           sizeof(LineGeometryState*), count, alignof(LineGeometryState*));
    if (BlockAllocationPlanAllocate(plan, kMemTempJobAlloc) == nullptr)
    {
        ErrorStringMsg("Strip geometry: cannot allocate the job records of %zu renderers", count);
        return 0;
    }
    new (group) JobGroup<JobData>();
    group->entries = entries;
    group->jobs = jobs;

    const uint32_t stride = lit ? kLitLineVertexBytes : kLineVertexBytes;
    uint64_t running = 0;
    size_t scheduled = 0;
    for (size_t i = 0; i < count; ++i)
    {
        JobData& job = *new (&jobs[scheduled]) JobData();
        uint32_t vertexCount = 0;
        LineGeometryState* state = nullptr;
        if (!take(i, job, vertexCount, state) || vertexCount == 0 || state == nullptr)
        {
            job.Release();
            job.~JobData();
            continue;
        }
        const uint64_t end = running + uint64_t(vertexCount) * stride;
        if (end > UINT32_MAX)
        {
            ErrorString(kLineRendererTooManyVerticesMessage);
            job.Release();
            job.~JobData();
            continue;
        }
        DynamicVBOGeometryJobEntry& entry = *new (&entries[scheduled]) DynamicVBOGeometryJobEntry();
        entry.vertexCount = vertexCount;
        entry.indexCount = 0;
        entry.vertexStride = stride;
        entry.indexStride = 2;
        state->vertexCount = vertexCount;
        state->vertexOffset = uint32_t(running);
        state->lit = lit ? 1 : 0;
        states[scheduled] = state;
        running = end;
        ++scheduled;
    }
    group->count = scheduled;
    if (scheduled == 0)
    {
        FREE_WITH_LABEL(kMemTempJobAlloc, group);
        return 0;
    }
    // The group's release may run (and free the block) before the call returns: the states are
    // copied out first.
    LineGeometryState* onStack[64];
    LineGeometryState** kept = onStack;
    dynamic_array<LineGeometryState*> onHeap(kMemTempAlloc);
    if (scheduled > 64)
    {
        onHeap.assign(states, states + scheduled);
        kept = onHeap.data();
    }
    else
        for (size_t i = 0; i < scheduled; ++i)
            onStack[i] = states[i];
    DynamicVBOChunkHandle chunk;
    const JobFence fence =
        device.ScheduleDynamicVBOGeometryJob(functions.job, functions.release, group, entries,
                                             uint32_t(scheduled), GfxPrimitiveType::TriangleStrip, &chunk);
    // No chunk (the device logged why): the jobs wrote nothing, so nothing is drawn.
    const bool written = chunk.chunkId != 0;
    for (size_t i = 0; i < scheduled; ++i)
    {
        kept[i]->geometryFence = fence;
        kept[i]->chunk = chunk;
        if (!written)
            kept[i]->vertexCount = 0;
    }
    return written ? scheduled : 0;
}

// Both layouts: the plain group, then the lit one. take as for ScheduleLayout, with the layout the
// renderer must have to be taken.
template <class JobData, class Take>
size_t ScheduleStrips(size_t count, Take&& take, const JobFunctions& functions, GfxDevice& device)
{
    if (count == 0)
        return 0;
    size_t scheduled = 0;
    for (const bool lit : {false, true})
        scheduled += ScheduleLayout<JobData>(
            count, lit,
            [&](size_t i, JobData& job, uint32_t& vertexCount, LineGeometryState*& state)
            { return take(i, lit, job, vertexCount, state); },
            functions, device);
    return scheduled;
}
} // namespace linetrail
