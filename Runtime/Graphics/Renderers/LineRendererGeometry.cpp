// The per-camera geometry pass of line renderers (declared in LineRenderer.h): one block of job
// records and dynamic-VBO entries for all renderers scheduled, one job a renderer, the block freed by
// the group's completion.
#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/BlockAllocationPlan.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// What one job builds from: counted references taken when it was scheduled, and both line spaces.
struct alignas(16) LineGeometryJobData
{
    Matrix4x4f toLine;
    Matrix4x4f fromLine;
    LineParameters* parameters = nullptr;
    LinePoints* points = nullptr;
    uint32_t positionCount = 0;
    uint8_t loop = 0;
};

struct LineGeometryJobGroup
{
    size_t count = 0;
    DynamicVBOGeometryJobEntry* entries = nullptr;
    LineGeometryJobData* jobs = nullptr;
};

void LineGeometryJob(void* userData, unsigned index)
{
    auto& group = *static_cast<LineGeometryJobGroup*>(userData);
    LineGeometryJobData& job = group.jobs[index];
    const DynamicVBOGeometryJobEntry& entry = group.entries[index];
    if (entry.vertexData != nullptr)
    {
        uint8_t* cursor = static_cast<uint8_t*>(entry.vertexData);
        BuildLineGeometry(cursor, size_t(entry.vertexCount) * entry.vertexStride, *job.parameters, job.toLine,
                          job.fromLine, job.points->positions.data(), nullptr, int64_t(job.positionCount),
                          job.loop != 0);
    }
    job.points->Release();
    job.parameters->Release();
    job.points = nullptr;
    job.parameters = nullptr;
}

// After every job ran (or when none could run): references still held are dropped, the block freed.
void LineGeometryJobRelease(void* userData)
{
    auto* group = static_cast<LineGeometryJobGroup*>(userData);
    for (size_t i = 0; i < group->count; ++i)
    {
        if (group->jobs[i].points != nullptr)
            group->jobs[i].points->Release();
        if (group->jobs[i].parameters != nullptr)
            group->jobs[i].parameters->Release();
    }
    FREE_WITH_LABEL(kMemTempJobAlloc, group);
}

float LargestExtent(const AABB& box)
{
    return std::max(box.m_Extent.x, std::max(box.m_Extent.y, box.m_Extent.z));
}
} // namespace

size_t LineRendererPrepareGeometry(LineRenderer* const* renderers, size_t count,
                                   const Matrix4x4f& worldToCamera, GfxDevice& device)
{
    if (renderers == nullptr || count == 0)
        return 0;
    LineGeometryJobGroup* group = nullptr;
    BlockAllocationPlan plan;
    BlockAllocationPlanInit(plan);
    BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&group), kBlockAllocationNoParent,
                           sizeof(LineGeometryJobGroup), 1, alignof(LineGeometryJobGroup));
    DynamicVBOGeometryJobEntry* entries = nullptr;
    LineGeometryJobData* jobs = nullptr;
    BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&entries), kBlockAllocationNoParent,
                           sizeof(DynamicVBOGeometryJobEntry), count, alignof(DynamicVBOGeometryJobEntry));
    BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&jobs), kBlockAllocationNoParent,
                           sizeof(LineGeometryJobData), count, 16);
    if (BlockAllocationPlanAllocate(plan, kMemTempJobAlloc) == nullptr)
    {
        ErrorStringMsg("Line geometry: cannot allocate the job records of %zu line renderers", count);
        for (size_t i = 0; i < count; ++i)
            if (renderers[i] != nullptr)
                renderers[i]->GetGeometryState().vertexCount = 0;
        return 0;
    }
    new (group) LineGeometryJobGroup();
    group->entries = entries;
    group->jobs = jobs;

    uint64_t running = 0;
    size_t scheduled = 0;
    for (size_t i = 0; i < count; ++i)
    {
        LineRenderer* renderer = renderers[i];
        if (renderer == nullptr)
            continue;
        LineGeometryState& state = renderer->GetGeometryState();
        state.vertexCount = 0;
        state.geometryFence = JobFence();
        const LineParameters& params = renderer->GetParameters();
        const LineRendererVertexCount vertices =
            LineRendererGetVertexCount(params, renderer->GetPositionCount(), renderer->GetLoop());
        if (vertices.positionCount < 2 || vertices.vertexCount == 0)
            continue;
        const size_t stride = LineVertexStride(params);
        if (!LineVertexDataWithinBudget(vertices.vertexCount, stride))
        {
            LogStringWithMode(kLogModeWarning, __LINE__, renderer->GetInstanceID(), "%s",
                              kLineRendererTooManyVerticesMessage);
            continue;
        }
        const uint64_t offset = (running + stride - 1) / stride * stride;
        const uint64_t end = offset + vertices.vertexCount * stride;
        if (end > UINT32_MAX)
        {
            LogStringWithMode(kLogModeWarning, __LINE__, renderer->GetInstanceID(), "%s",
                              kLineRendererTooManyVerticesMessage);
            continue;
        }

        LineGeometryJobData& job = *new (&jobs[scheduled]) LineGeometryJobData();
        LineRendererLineSpace(params.alignment, worldToCamera, renderer->m_TransformInfo.worldMatrix,
                              LargestExtent(renderer->m_TransformInfo.worldAABB),
                              renderer->GetUseWorldSpace(), job.toLine, job.fromLine);
        job.parameters = renderer->ParametersReference();
        job.points = const_cast<LinePoints*>(&renderer->GetPoints());
        job.parameters->Retain();
        job.points->Retain();
        job.positionCount = uint32_t(vertices.positionCount);
        job.loop = renderer->GetLoop() ? 1 : 0;

        DynamicVBOGeometryJobEntry& entry = *new (&entries[scheduled]) DynamicVBOGeometryJobEntry();
        entry.vertexCount = uint32_t(vertices.vertexCount);
        entry.indexCount = 0;
        entry.vertexStride = uint32_t(stride);
        entry.indexStride = 2;

        state.vertexCount = uint32_t(vertices.vertexCount);
        state.vertexOffset = uint32_t(offset);
        state.lit = params.generateLightingData ? 1 : 0;
        running = end;
        ++scheduled;
    }
    group->count = scheduled;
    if (scheduled == 0)
    {
        FREE_WITH_LABEL(kMemTempJobAlloc, group);
        return 0;
    }

    const JobFence fence =
        device.ScheduleDynamicVBOGeometryJob(&LineGeometryJob, &LineGeometryJobRelease, group, entries,
                                             uint32_t(scheduled), GfxPrimitiveType::TriangleStrip, nullptr);
    for (size_t i = 0; i < count; ++i)
        if (renderers[i] != nullptr && renderers[i]->GetGeometryState().vertexCount != 0)
            renderers[i]->GetGeometryState().geometryFence = fence;
    return scheduled;
}
