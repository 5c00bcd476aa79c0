// The per-camera geometry pass of line renderers (declared in LineRenderer.h), its registration in
// the camera's line geometry list, and the draw routines of line and trail nodes.
#include <algorithm>
#include <new>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Graphics/Renderers/LineTrailGeometry.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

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

    // RunJob calls this on a worker. The capacity passed on is in bytes, so 100 vertices of the
    // 24-byte layout give 2400. An entry without vertex memory writes nothing, and RunJob still
    // releases the record afterwards.
    void Build(const DynamicVBOGeometryJobEntry& entry)
    {
        if (entry.vertexData == nullptr || parameters == nullptr || points == nullptr)
            return;
        uint8_t* cursor = static_cast<uint8_t*>(entry.vertexData);
        BuildLineGeometry(cursor, size_t(entry.vertexCount) * entry.vertexStride, *parameters, toLine,
                          fromLine, points->positions.data(), nullptr, int64_t(positionCount), loop != 0);
    }
    void Release()
    {
        if (points != nullptr)
            points->Release();
        if (parameters != nullptr)
            parameters->Release();
        // ReleaseGroup calls Release again on records whose job has already run, so without the
        // cleared pointers each count would drop twice.
        points = nullptr;
        parameters = nullptr;
    }
};

// The largest component rather than a length: an extent of (1, 4, 2) gives 4.
float LargestExtent(const AABB& box)
{
    return std::max(box.m_Extent.x, std::max(box.m_Extent.y, box.m_Extent.z));
}

// The job's references (one count each on the parameters and the points), the position count, the
// loop flag and both line spaces, from the renderer's world matrix and world-box extent.
void LineRendererFillJobData(LineGeometryJobData& job, LineRenderer& renderer, const Matrix4x4f& worldToCamera,
                             uint32_t positionCount)
{
    const LineParameters& params = renderer.GetParameters();
    LineRendererLineSpace(params.alignment, worldToCamera, renderer.m_TransformInfo.worldMatrix,
                          LargestExtent(renderer.m_TransformInfo.worldAABB), renderer.GetUseWorldSpace(),
                          job.toLine, job.fromLine);
    job.parameters = renderer.ParametersReference();
    // The cast is needed because Retain and Release change the record's count; the positions
    // themselves are only read.
    job.points = const_cast<LinePoints*>(&renderer.GetPoints());
    // Both references are taken before the job can be scheduled. From then on the count is above
    // 1, so a writer on the main thread gets its own copy and the job's arrays stay as they are.
    job.parameters->Retain();
    job.points->Retain();
    // This is the count the vertex number was computed from, so the strip that Build writes
    // matches the vertices reserved for it.
    job.positionCount = positionCount;
    job.loop = renderer.GetLoop() ? 1 : 0;
}

const LineGeometryState* NodeState(const RenderNode& node)
{
    return static_cast<const LineGeometryState*>(node.customData);
}

void DrawState(GfxDevice& device, const LineGeometryState& state)
{
    if (state.vertexCount == 0)
        return;
    DynamicVBODrawParams draw;
    // The stride has to be the one ScheduleLayout used for this layout, since the offset is a
    // running byte total: after a plain strip of 100 vertices, the next plain strip starts at
    // 2400.
    draw.vertexStride = uint32_t(state.lit ? kLitLineVertexBytes : kLineVertexBytes);
    draw.vertexOffset = state.vertexOffset;
    draw.vertexCount = state.vertexCount;
    DrawDynamicVBOGeometryJobChunk(device, state.chunk,
                                   state.lit ? kLitLineVertexChannels : kLineVertexChannels, &draw, 1);
}

void SetIdentityWorld(GfxDevice& device)
{
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    device.SetWorldMatrix(identity);
}

void LineRendererPrepareGeometryCallback(BaseRenderer* const* renderers, size_t count,
                                         const RendererGeometryContext* context)
{
    if (renderers == nullptr || count == 0 || context == nullptr)
        return;
    dynamic_array<LineRenderer*> lines(kMemTempAlloc);
    lines.reserve(count);
    // The list can hold other renderer kinds; the cast gives null for those and for null entries,
    // so both are dropped here.
    for (size_t i = 0; i < count; ++i)
        if (auto* line = dynamic_cast<LineRenderer*>(renderers[i]))
            lines.push_back(line);
    LineRendererPrepareGeometry(lines.data(), lines.size(), context->worldToCamera, GetGfxDevice());
}

// Holds what RegisterWith answered, so after a false answer a later call tries again, and removal
// happens only after a successful registration.
bool s_LineGeometryRegistered = false;
} // namespace

void LineGeometryJob(void* jobGroup, unsigned index)
{
    linetrail::RunJob<LineGeometryJobData>(jobGroup, index);
}

void LineGeometryJobRelease(void* jobGroup)
{
    linetrail::ReleaseGroup<LineGeometryJobData>(jobGroup);
}

size_t LineRendererPrepareGeometry(LineRenderer* const* renderers, size_t count,
                                   const Matrix4x4f& worldToCamera, GfxDevice& device)
{
    if (renderers == nullptr || count == 0)
        return 0;
    // Every state is cleared before anything is scheduled. A renderer refused further down would
    // otherwise keep the count and chunk of an earlier pass, and a node would be built from them.
    for (size_t i = 0; i < count; ++i)
        if (renderers[i] != nullptr)
            renderers[i]->GetGeometryState() = LineGeometryState();
    // ScheduleStrips asks this twice per renderer, once for each layout. Every refusal comes
    // before the job data is filled, so a false answer leaves no references behind. The captures
    // by reference are fine because it is called only before ScheduleStrips returns; the jobs read
    // their own records.
    auto take =
        [&](size_t i, bool lit, LineGeometryJobData& job, uint32_t& vertexCount, LineGeometryState*& state)
    {
        LineRenderer* renderer = renderers[i];
        if (renderer == nullptr)
            return false;
        const LineParameters& params = renderer->GetParameters();
        // A renderer passes this test in just one of the two layouts, so it is scheduled at most
        // once and the warning below is logged at most once per pass.
        if (params.generateLightingData != lit)
            return false;
        const LineRendererVertexCount vertices =
            LineRendererGetVertexCount(params, renderer->GetPositionCount(), renderer->GetLoop());
        if (vertices.positionCount < 2 || vertices.vertexCount == 0)
            return false;
        // This limits one renderer's data; ScheduleLayout separately keeps the running offset of
        // the whole layout within 32 bits.
        if (!LineVertexDataWithinBudget(vertices.vertexCount, LineVertexStride(params)))
        {
            LogStringWithMode(kLogModeWarning, __LINE__, renderer->GetInstanceID(), "%s",
                              kLineRendererTooManyVerticesMessage);
            return false;
        }
        LineRendererFillJobData(job, *renderer, worldToCamera, uint32_t(vertices.positionCount));
        vertexCount = uint32_t(vertices.vertexCount);
        state = &renderer->GetGeometryState();
        return true;
    };
    return linetrail::ScheduleStrips<LineGeometryJobData>(
        count, take, linetrail::JobFunctions{&LineGeometryJob, &LineGeometryJobRelease}, device);
}

void RegisterLineGeometryCallback()
{
    if (!s_LineGeometryRegistered)
        s_LineGeometryRegistered = GlobalCallbacksGet()[kGlobalCallbackLineGeometry].RegisterWith(
            &LineRendererPrepareGeometryCallback);
}

void UnregisterLineGeometryCallback()
{
    if (s_LineGeometryRegistered)
        GlobalCallbacksGet()[kGlobalCallbackLineGeometry].UnregisterWith(
            &LineRendererPrepareGeometryCallback);
    s_LineGeometryRegistered = false;
}

void LineTrailDrawNode(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags)
{
    (void)subMesh;
    (void)flags;
    if (const LineGeometryState* state = NodeState(node))
    {
        SetIdentityWorld(device);
        DrawState(device, *state);
    }
}

void LineTrailDrawNodes(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run,
                        size_t count, uint32_t channelMask, const RenderNodeRunOptions& options)
{
    (void)channelMask;
    if (nodes == nullptr || run == nullptr || count == 0)
        return;
    SetIdentityWorld(device);
    for (size_t i = 0; i < count; ++i)
    {
        // The run holds indices into nodes, so strips are drawn in run order and need not be
        // neighbours in the array.
        const RenderNode& node = nodes[run[i].node];
        if (options.applyNodeState != nullptr)
            options.applyNodeState(device, node, options.userData);
        if (const LineGeometryState* state = NodeState(node))
            DrawState(device, *state);
    }
}

int32_t LineTrailBuildRenderNode(Renderer& renderer, const LineGeometryState& geometry, uint32_t customFlags,
                                 RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    if (geometry.vertexCount == 0 || setup.pages == nullptr)
        return -1;
    // The qualified call skips virtual dispatch. LineRenderer's override leads back to this
    // function, so a virtual call would recurse without end.
    const int32_t index = renderer.Renderer::AddAsRenderNode(queue, setup);
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(size_t(index));
    auto* state =
        static_cast<LineGeometryState*>(RenderNodeQueueAllocateData(*setup.pages, sizeof(LineGeometryState)));
    // Materials are set only when the allocation succeeded. If either step fails, the references
    // the node already holds are released before -1 is returned.
    if (state == nullptr || !RendererSetNodeMaterials(renderer, *setup.pages, node))
    {
        RenderNodeReleaseReferences(node);
        return -1;
    }
    // The queue's memory is raw, hence the placement new. The node needs its own copy because the
    // pass for the next camera clears the renderer's state.
    new (state) LineGeometryState(geometry);
    node.customData = state;
    node.draw = &LineTrailDrawNode;
    node.drawBatched = &LineTrailDrawNodes;
    // Bit 0 carries the lighting choice: the line flags 14 become 15 for a lit strip and stay 14
    // for a plain one.
    node.flags = customFlags | (geometry.lit ? 1u : 0u);
    return index;
}
