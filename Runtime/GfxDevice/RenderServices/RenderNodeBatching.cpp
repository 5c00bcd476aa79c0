/*
 * Splits a run of nodes into static-batch draws, dynamic batches and single draws, keeping the
 * order of the run. RenderNodeRun scans forward from the current node for as long as the following
 * nodes are compatible, then hands that stretch to DrawStaticBatchRange or BuildDynamicBatch.
 * BuildDynamicBatch groups the meshes into job records, schedules the jobs that fill one chunk,
 * and issues the draw for it. It may take fewer items than offered, so the loop advances by the
 * count it returns and draws a node alone when that count is 0. Records and entries are paired by
 * job index, and the completion callback frees both.
 */
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"

#include <algorithm>
#include <bit>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGeometry.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
constexpr uint32_t kTextureChannelBits = 0xFF8u; // channels 3 (colour) to 11 (the last texture coordinate)
constexpr size_t kStackDrawRanges = 62;

const BatchSubMesh* SubMeshOf(const BatchMesh* mesh, int32_t index)
{
    // The sign is tested before the cast, so a negative index cannot turn into a large unsigned
    // one. Callers treat null as "no such submesh".
    if (mesh == nullptr || mesh->subMeshes == nullptr || index < 0 || uint32_t(index) >= mesh->subMeshCount)
        return nullptr;
    return &mesh->subMeshes[index];
}

// The submesh's CPU data is where batching reads it: indices and vertices inside the mesh's copies.
bool SubMeshDataIsInside(const BatchMesh& mesh, const BatchSubMesh& sub)
{
    // Indices are 16 bits wide, so an odd byte offset would fall between two of them.
    if (mesh.indices == nullptr || mesh.vertices.vertexData == nullptr || (sub.firstIndexByte & 1) != 0)
        return false;
    // The sums here and below are widened to 64 bits, since a 32-bit sum could wrap and pass the
    // test.
    if (uint64_t(sub.firstIndexByte / 2) + sub.indexCount > mesh.indexCount)
        return false;
    if (uint64_t(sub.firstVertex) + sub.vertexCount > mesh.vertices.vertexCount || sub.vertexCount == 0)
        return false;
    const uint16_t* indices = mesh.indices + sub.firstIndexByte / 2;
    // Every index is checked, so the cost grows with the index count and is paid on the calling
    // thread. With base vertex 100, first vertex 100 and 4 vertices, indices 0 to 3 pass and index
    // 4 gives vertex 104, which is rejected.
    for (uint32_t i = 0; i < sub.indexCount; ++i)
    {
        const uint64_t vertex = uint64_t(indices[i]) + sub.baseVertex;
        if (vertex < sub.firstVertex || vertex >= uint64_t(sub.firstVertex) + sub.vertexCount)
            return false;
    }
    return true;
}

bool SameTextureChannelFormats(const BatchMesh& a, const BatchMesh& b, uint32_t mask)
{
    // Covers the same channels as kTextureChannelBits; the two must change together.
    for (uint32_t ch = 3; ch <= 11; ++ch)
    {
        if ((mask & (1u << ch)) == 0)
            continue;
        const uint8_t* x = a.vertices.channels.channels[ch];
        const uint8_t* y = b.vertices.channels.channels[ch];
        // Only bytes 2 and 3 have to match. Byte 3 also tells whether the channel is present (its
        // low three bits, see ChannelMask), so a masked channel that only one mesh has counts as a
        // difference.
        if (x[2] != y[2] || x[3] != y[3])
            return false;
    }
    return true;
}

uint32_t BatchVertexCount(const BatchSubMesh& sub)
{
    // A strip is charged one extra vertex in the limit checks, so a strip of 300 vertices counts
    // as 301 and is over the per-mesh limit. BuildDynamicBatch itself adds up the plain vertex
    // counts.
    return sub.vertexCount + (sub.topology == GfxPrimitiveType::TriangleStrip ? 1 : 0);
}

void DrawAlone(GfxDevice& device, const RenderNode& node, int32_t subMesh,
               const RenderNodeRunOptions& options)
{
    // The node's state has to be in place before its callback draws. A node without a draw
    // callback still has its state applied but draws nothing.
    if (options.applyNodeState != nullptr)
        options.applyNodeState(device, node, options.userData);
    if (node.draw != nullptr)
        node.draw(device, node, subMesh, options.drawFlags);
}

// One dynamic-batch job: the meshes it appends, in order.
struct DynamicBatchMesh
{
    Matrix4x4f matrix;
    // Points into the mesh's CPU copy, as source does, so the mesh must outlive the job. The
    // matrix above is a copy.
    const uint16_t* indices = nullptr;
    // Source indices, before quads are converted or strips are joined.
    uint32_t indexCount = 0;
    uint32_t sourceFirstVertex = 0; // the index value of the first vertex (first vertex - base vertex)
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    const DynamicBatchSource* source = nullptr;
};
struct DynamicBatchRecord
{
    GfxPrimitiveType topology = GfxPrimitiveType::Triangles;
    uint32_t channelMask = 0;
    uint32_t vertexStride = 0;
    uint32_t meshCount = 0;
    // Indices the job writes, with quad conversion and strip joining included; this can differ
    // from the sum of the meshes' own counts.
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    // Largest source index count of one mesh, which sizes the scratch buffer for quads.
    uint32_t largestMeshIndices = 0;
    DynamicBatchMesh meshes[kDynamicBatchMaxMeshesPerJob];
};
// The jobs' memory (temporary job label), freed by the completion once every job ran.
struct DynamicBatchJobs
{
    DynamicBatchJobs() : records(kMemTempJobAlloc), entries(kMemTempJobAlloc) {}
    // records[i] describes the input of job i and entries[i] its output share, so both arrays have
    // the same length once the jobs are scheduled.
    dynamic_array<DynamicBatchRecord> records;
    dynamic_array<DynamicVBOGeometryJobEntry> entries;
};

void RunDynamicBatchJob(void* userData, unsigned index)
{
    DynamicBatchJobs& jobs = *static_cast<DynamicBatchJobs*>(userData);
    const DynamicBatchRecord& record = jobs.records[index];
    const DynamicVBOGeometryJobEntry& entry = jobs.entries[index];
    if (entry.vertexData == nullptr || entry.indexData == nullptr)
        return;
    uint16_t* quads = nullptr;
    if (record.topology == GfxPrimitiveType::Quads)
    {
        // One scratch buffer serves all meshes of the job in turn, so it is sized for the largest.
        // Each quad's 4 indices become 6: a largest mesh of 8 indices needs 12, and the extra 1
        // keeps the size above zero.
        quads = static_cast<uint16_t*>(MALLOC_WITH_LABEL(
            kMemTempJobAlloc, size_t(record.largestMeshIndices / 4 * 6 + 1) * sizeof(uint16_t)));
        if (quads == nullptr)
            return;
    }
    const bool isStrip = record.topology == GfxPrimitiveType::TriangleStrip;
    uint16_t* indexOut = static_cast<uint16_t*>(entry.indexData);
    uint8_t* vertexOut = static_cast<uint8_t*>(entry.vertexData);
    // Strips number their vertices from the job's share (each job's strip is drawn as its own range);
    // other topologies from the chunk's start, so the chunk is the same however the jobs split it.
    const uint32_t indexBase = isStrip ? 0 : entry.chunkFirstVertex;
    // Vertices written so far by this job. It places the next mesh's vertices and also offsets its
    // indices, so it moves on only after both have been appended.
    uint32_t vertexAt = 0;
    for (uint32_t m = 0; m < record.meshCount; ++m)
    {
        const DynamicBatchMesh& mesh = record.meshes[m];
        const uint16_t* indices = mesh.indices;
        uint32_t count = mesh.indexCount;
        if (quads != nullptr)
        {
            count = ConvertQuadIndicesToTriangles(indices, count, quads);
            indices = quads;
        }
        // The output pointer advances by what AppendIndices reports, because joining strips can
        // write more indices than the mesh has. Those totals have to agree with the adjusted
        // counts in BuildDynamicBatch, which set the size of each job's share.
        indexOut +=
            AppendIndices(indexOut, indices, count, mesh.sourceFirstVertex, indexBase + vertexAt, isStrip);
        vertexAt += AppendVertices(vertexOut + size_t(vertexAt) * record.vertexStride, record.channelMask,
                                   *mesh.source, mesh.firstVertex, mesh.vertexCount, mesh.matrix);
    }
    if (quads != nullptr)
        FreeWithLabel(quads, kMemTempJobAlloc);
}

void FreeDynamicBatchJobs(void* userData)
{
    DeleteWithLabel(static_cast<DynamicBatchJobs*>(userData), kMemTempJobAlloc);
}
} // namespace

uint32_t MakeContiguousChannelMask(uint32_t channelMask)
{
    const uint32_t part = channelMask & kTextureChannelBits;
    // With no bit set there is no lowest or highest one, and the shifts below would be out of
    // range.
    if (part == 0)
        return channelMask;
    const uint32_t low = uint32_t(std::countr_zero(part));
    const uint32_t high = 31u - uint32_t(std::countl_zero(part));
    // Sets all bits up to high, then clears those below low. For mask 0x29 (bits 0, 3 and 5), low
    // is 3 and high is 5: 0x3F becomes 0x38, and the result is 0x39, with bit 4 added and bit 0
    // kept.
    const uint32_t filled = ((high == 31 ? 0xFFFFFFFFu : ((1u << (high + 1)) - 1u)) >> low) << low;
    return channelMask | filled;
}

bool IsDynamicBatchingEligible(const BatchMesh& mesh, uint32_t channelMask, uint32_t vertexCount,
                               bool perDrawFlag)
{
    // Both limits apply, and the tighter one decides. Three channels allow the full 300 vertices
    // (900 attributes), while four allow only 225.
    return vertexCount <= kDynamicBatchMaxMeshVertices && mesh.keepsVertexData &&
           uint64_t(vertexCount) * uint32_t(std::popcount(channelMask)) <=
               kDynamicBatchMaxMeshVertexAttributes &&
           mesh.allowsBatching && !perDrawFlag && !mesh.excludedFromBatching;
}

void DrawStaticBatchRange(GfxDevice& device, const Matrix4x4f& worldMatrix, const BatchMesh& mesh,
                          const RenderNode* /*nodes*/, const RenderNodeRunItem* items, size_t count)
{
    if (count == 0 || mesh.subMeshes == nullptr || mesh.subMeshCount == 0)
        return;
    // One matrix serves every range, so all items must share the placement of the first node.
    device.SetWorldMatrixAndType(worldMatrix, 0);
    const bool tessellation =
        device.IsShaderActive(kGfxProgramStageHull) || device.IsShaderActive(kGfxProgramStageDomain);
    DrawBuffersRange stackRanges[kStackDrawRanges];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    // Each item adds at most one range, so count is an upper bound. Up to 62 items need no heap
    // memory; if the larger array cannot be allocated, nothing is drawn.
    if (count > kStackDrawRanges)
    {
        if (!heapRanges.resize(count))
            return;
        ranges = heapRanges.data();
    }
    int rangeCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Out-of-range submeshes are clamped, not skipped: a negative one draws the first submesh,
        // one past the end the last. RenderNodeRun clamps the first item of a stretch the same
        // way.
        const uint32_t index = std::min(uint32_t(std::max(items[i].subMesh, 0)), mesh.subMeshCount - 1);
        const BatchSubMesh& sub = mesh.subMeshes[index];
        if (rangeCount != 0)
        {
            DrawBuffersRange& previous = ranges[rangeCount - 1];
            // Only lists can be extended. Strips laid end to end would form extra triangles across
            // the seam.
            const bool mergeable = previous.topology == int32_t(GfxPrimitiveType::Triangles) ||
                                   previous.topology == int32_t(GfxPrimitiveType::Quads);
            // The factor 2 turns indices into bytes. A range at byte 0 with 36 indices ends at
            // byte 72, so a submesh starting there extends it to 72 indices. A quad range already
            // converted to triangles no longer matches the next quad submesh, which therefore
            // opens its own range.
            if (mergeable && previous.topology == int32_t(sub.topology) &&
                sub.firstIndexByte == previous.firstIndexByte + previous.indexCount * 2)
            {
                // The merged vertex range has to cover both parts, whichever comes first: vertices
                // 24 to 47 merged with 0 to 23 give first vertex 0 and count 48.
                const uint32_t first = std::min(previous.firstVertex, sub.firstVertex);
                const uint32_t end =
                    std::max(previous.firstVertex + previous.vertexCount, sub.firstVertex + sub.vertexCount);
                previous.indexCount += sub.indexCount;
                previous.firstVertex = first;
                previous.vertexCount = end - first;
                continue;
            }
        }
        DrawBuffersRange& range = ranges[rangeCount++];
        range = DrawBuffersRange();
        range.topology = int32_t(sub.topology);
        range.firstIndexByte = sub.firstIndexByte;
        range.indexCount = sub.indexCount;
        range.baseVertex = sub.baseVertex;
        range.firstVertex = sub.firstVertex;
        range.vertexCount = sub.vertexCount;
        // Without tessellation stages quads are replaced by their triangle list; with them quads
        // stay and strips are replaced. Only the index range changes, as the triangle list uses
        // the same vertices.
        const bool asTriangles = (sub.topology == GfxPrimitiveType::Quads && !tessellation) ||
                                 (sub.topology == GfxPrimitiveType::TriangleStrip && tessellation);
        if (asTriangles)
        {
            range.topology = int32_t(GfxPrimitiveType::Triangles);
            range.firstIndexByte = sub.triangleFirstIndexByte;
            range.indexCount = sub.triangleIndexCount;
        }
    }
    device.DrawBuffers(mesh.indexBuffer, mesh.streams, mesh.streamCount, ranges, rangeCount,
                       mesh.declaration);
}

size_t BuildDynamicBatch(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* items,
                         size_t count, uint32_t channelMask, uint32_t transformType)
{
    if (count == 0)
        return 0;
    VertexChannelsInfo layout;
    const uint32_t stride = BuildDefaultVertexChannelsInfo(channelMask, layout);
    // No layout could be built for these channels. Returning 0 makes the caller draw the first
    // node alone.
    if (stride == 0)
        return 0;
    const int workers = std::max(JobQueueGetThreadCount(), 1);
    // Splits the index limit among the workers, but keeps each job large enough to be worth
    // scheduling: 4 workers give 8000 indices per job, while 16 would give 2000 and are raised to
    // 4000.
    const uint32_t budget =
        std::max(kDynamicBatchMaxIndices / uint32_t(workers), kDynamicBatchMinIndicesPerJob);
    DynamicBatchJobs* jobs = NEW_WITH_LABEL(DynamicBatchJobs, kMemTempJobAlloc)();
    if (jobs == nullptr)
        return 0;
    // The record being filled, null when the next mesh must start a new one. Growing the array can
    // move the records, so the pointer is fetched again after each resize.
    DynamicBatchRecord* open = nullptr;
    GfxPrimitiveType topology = GfxPrimitiveType::Triangles;
    bool haveTopology = false;
    uint32_t totalIndices = 0, totalVertices = 0;
    size_t taken = 0;
    for (size_t k = 0; k < count; ++k)
    {
        const RenderNode& node = nodes[items[k].node];
        const BatchMesh* mesh = node.Mesh();
        const BatchSubMesh* sub = SubMeshOf(mesh, items[k].subMesh);
        if (sub == nullptr || sub->indexCount == 0)
        {
            // Items without indices count as taken, so the caller steps past them without drawing.
            taken = k + 1; // nothing to draw
            continue;
        }
        // The first item with something to draw sets the topology. A different one ends the batch
        // and is left for the caller's next round.
        if (haveTopology && sub->topology != topology)
            break;
        if (!SubMeshDataIsInside(*mesh, *sub))
        {
            ErrorString("BuildDynamicBatch: a mesh's submesh reaches outside its vertex or index data");
            // Items before this one still form a batch. The caller then meets this item first,
            // gets 0 back and draws it alone.
            break;
        }
        const bool joined = open != nullptr && open->meshCount != 0;
        // Output indices this mesh will need. A strip is padded to an even count and takes two
        // more to join the strip before it in the same job, so 5 indices cost 6 at the start of a
        // job and 8 after another strip. Quads grow by half: 8 become 12.
        uint32_t adjusted = sub->indexCount;
        if (sub->topology == GfxPrimitiveType::TriangleStrip)
            adjusted += (adjusted & 1) + (joined ? 2 : 0);
        else if (sub->topology == GfxPrimitiveType::Quads)
            adjusted = adjusted / 4 * 6;
        // The chunk is addressed with 16-bit indices, so the vertex total has to stay below 65536.
        // Both tests refuse a mesh that would exactly reach its limit.
        if (totalIndices + adjusted >= kDynamicBatchMaxIndices ||
            totalVertices + sub->vertexCount >= kDynamicBatchMaxVertices)
            break;
        topology = sub->topology;
        haveTopology = true;
        if (open == nullptr)
        {
            if (!jobs->records.resize(jobs->records.size() + 1))
                break;
            open = &jobs->records.back();
            open->topology = topology;
            open->channelMask = channelMask;
            open->vertexStride = stride;
        }
        DynamicBatchMesh& entry = open->meshes[open->meshCount++];
        entry.matrix = node.worldMatrix;
        entry.indices = mesh->indices + sub->firstIndexByte / 2;
        entry.indexCount = sub->indexCount;
        // Modular: the rebasing works in 16 bits whatever the base vertex.
        entry.sourceFirstVertex = sub->firstVertex - sub->baseVertex;
        entry.firstVertex = sub->firstVertex;
        entry.vertexCount = sub->vertexCount;
        entry.source = &mesh->vertices;
        open->indexCount += adjusted;
        open->vertexCount += sub->vertexCount;
        open->largestMeshIndices = std::max(open->largestMeshIndices, sub->indexCount);
        totalIndices += adjusted;
        totalVertices += sub->vertexCount;
        // Set only once the item is recorded, so a break above leaves it at the number of items
        // handled so far.
        taken = k + 1;
        // Tested after the mesh is added, so a job can exceed the budget by part of one mesh.
        // Closing the record makes the next mesh open a new job.
        if (open->indexCount >= budget || open->meshCount == kDynamicBatchMaxMeshesPerJob ||
            open->meshCount == kDynamicBatchMaxNodesPerJob)
            open = nullptr;
    }
    const uint32_t jobCount = uint32_t(jobs->records.size());
    if (jobCount == 0 || !jobs->entries.resize(jobCount))
    {
        DeleteWithLabel(jobs, kMemTempJobAlloc);
        // No job was scheduled on this path, so the completion will not run and the memory is
        // freed here. Without records, taken is the number of leading empty items, or 0 when the
        // first item was refused.
        return taken;
    }
    // The ranges follow the device's placement: one stride, so every job's share starts where the
    // one before ended.
    // A strip batch draws one range per job (each job's strip starts anew); the others one range.
    const GfxPrimitiveType chunkTopology =
        topology == GfxPrimitiveType::Quads ? GfxPrimitiveType::Triangles : topology;
    const bool isStrip = topology == GfxPrimitiveType::TriangleStrip;
    dynamic_array<DynamicVBODrawRange> ranges(kMemTempAlloc);
    ranges.resize(isStrip ? jobCount : 1);
    uint32_t vertexAt = 0, indexAt = 0;
    // Running sums give each job's place in the chunk. Two strip jobs of 40 and 60 vertices and 50
    // and 80 indices give ranges starting at index 0 with base vertex 0, and at index 50 with base
    // vertex 40. Any other topology gives one range of 130 indices and 100 vertices.
    for (uint32_t j = 0; j < jobCount; ++j)
    {
        const DynamicBatchRecord& record = jobs->records[j];
        DynamicVBOGeometryJobEntry& entry = jobs->entries[j];
        entry.vertexCount = record.vertexCount;
        entry.indexCount = record.indexCount;
        entry.vertexStride = stride;
        entry.indexStride = 2;
        DynamicVBODrawRange& range = ranges[isStrip ? j : 0];
        if (isStrip || j == 0)
        {
            range.firstIndex = indexAt;
            // Strip jobs number their vertices from 0, so the range's base vertex moves them to
            // the job's share. The other topologies have the offset in their indices already and
            // need none.
            range.baseVertex = isStrip ? vertexAt : 0;
            range.firstVertex = vertexAt;
            range.topology = int32_t(chunkTopology);
        }
        range.indexCount += record.indexCount;
        range.vertexCount += record.vertexCount;
        vertexAt += record.vertexCount;
        indexAt += record.indexCount;
    }
    DynamicVBOChunkHandle chunk;
    // From here on jobs belongs to the completion, which may already have freed it when this call
    // returns. The draw below therefore uses only the separate ranges array.
    device.ScheduleDynamicVBOGeometryJob(RunDynamicBatchJob, FreeDynamicBatchJobs, jobs, jobs->entries.data(),
                                         jobCount, chunkTopology, &chunk);
    if (chunk.vertexData == nullptr)
        return 0; // refused: the caller draws the nodes one by one
    // The jobs have applied each node's matrix to its vertices, so the chunk is drawn with
    // identity. Only the transform type passed in still describes the nodes.
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    device.SetWorldMatrixAndType(identity, transformType);
    device.DrawDynamicVBOGeometryJobChunk(channelMask, ranges.data(), uint32_t(ranges.size()));
    return taken;
}

void RenderNodeRun(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run, size_t count,
                   uint32_t channelMask, const RenderNodeRunOptions& options)
{
    if (count == 0 || nodes == nullptr || run == nullptr)
        return;
    if (options.drawInstanced != nullptr)
    {
        options.drawInstanced(device, nodes, run, count, options.userData);
        return;
    }
    // Applied once for the whole run, with the first node standing for all, before anything is
    // drawn.
    if (options.applyPass != nullptr)
        options.applyPass(device, nodes[run[0].node], options.userData);
    const uint32_t mask = MakeContiguousChannelMask(channelMask);
    size_t i = 0;
    while (i < count)
    {
        const RenderNode& node = nodes[run[i].node];
        const BatchMesh* mesh = node.Mesh();
        const BatchSubMesh* sub = SubMeshOf(mesh, run[i].subMesh);
        // Static batches are tried first. A node that belongs to one does not reach the dynamic
        // path.
        if (mesh != nullptr && mesh->subMeshCount != 0 && node.staticBatchIndex >= 0)
        {
            const BatchSubMesh& first =
                mesh->subMeshes[std::min(uint32_t(std::max(run[i].subMesh, 0)), mesh->subMeshCount - 1)];
            // Summed in 64 bits so the comparison with the limit cannot wrap. The limit only stops
            // further nodes from joining; a first submesh above it is still drawn.
            uint64_t indices = first.indexCount;
            size_t end = i + 1;
            // Only neighbours in the run are joined, so the draw order is kept. The first node
            // that differs in batch, mesh, topology, per-draw state or keywords starts the next
            // round.
            for (; end < count; ++end)
            {
                const RenderNode& next = nodes[run[end].node];
                const BatchSubMesh* nextSub = SubMeshOf(next.Mesh(), run[end].subMesh);
                if (next.staticBatchIndex != node.staticBatchIndex || next.Mesh() != mesh ||
                    nextSub == nullptr || nextSub->topology != first.topology ||
                    next.perDrawState != node.perDrawState || next.keywordMask != node.keywordMask ||
                    indices + nextSub->indexCount > kStaticBatchMaxIndices)
                    break;
                indices += nextSub->indexCount;
            }
            DrawStaticBatchRange(device, node.worldMatrix, *mesh, nodes, run + i, end - i);
            i = end;
            continue;
        }
        // Line strips are left out because BuildDynamicBatch reserves joining indices only for
        // triangle strips; appended end to end, lines would be connected to each other.
        if (sub != nullptr && node.perDrawState != -1 && !node.hasAdditionalStreams &&
            sub->topology != GfxPrimitiveType::LineStrip && sub->indexCount < kDynamicBatchMaxIndices &&
            options.dynamicBatching && (node.flags & kRenderNodeNoDynamicBatching) == 0 &&
            IsDynamicBatchingEligible(*mesh, mask, BatchVertexCount(*sub), false))
        {
            uint64_t vertices = BatchVertexCount(*sub), indices = sub->indexCount;
            // Followers must supply exactly the same subset of the requested channels, since one
            // layout serves the whole batch.
            const uint32_t available = mesh->ChannelMask() & mask;
            size_t end = i + 1;
            // This scan adds up source indices, while BuildDynamicBatch counts the converted ones
            // and can stop earlier. For quad submeshes of 400 indices, 80 reach the limit of 32000
            // here, but each becomes 600 there, so 53 are taken (31800) and the rest come round
            // again.
            for (; end < count; ++end)
            {
                const RenderNode& next = nodes[run[end].node];
                const BatchMesh* nextMesh = next.Mesh();
                const BatchSubMesh* nextSub = SubMeshOf(nextMesh, run[end].subMesh);
                if (nextSub == nullptr || next.staticBatchIndex >= 0 || nextMesh->excludedFromBatching ||
                    next.hasAdditionalStreams || (next.flags & kRenderNodeNoDynamicBatching) != 0 ||
                    !IsDynamicBatchingEligible(*nextMesh, mask, BatchVertexCount(*nextSub), false) ||
                    nextSub->topology != sub->topology ||
                    vertices + BatchVertexCount(*nextSub) >= kDynamicBatchMaxVertices ||
                    indices + nextSub->indexCount > kDynamicBatchMaxIndices ||
                    next.perDrawState != node.perDrawState ||
                    ((next.transformType ^ node.transformType) & kTransformOddNegativeScale) != 0 ||
                    !SameTextureChannelFormats(*mesh, *nextMesh, mask) ||
                    (nextMesh->ChannelMask() & mask) != available)
                    break;
                vertices += BatchVertexCount(*nextSub);
                indices += nextSub->indexCount;
            }
            // A single node gains nothing from a batch and is drawn alone.
            if (end - i >= 2)
            {
                const size_t taken = BuildDynamicBatch(device, nodes, run + i, end - i, mask,
                                                       node.transformType & kTransformOddNegativeScale);
                // On 0 only the current node is drawn alone; the next round tries to batch again
                // from the node after it.
                if (taken != 0)
                {
                    i += taken;
                    continue;
                }
            }
        }
        DrawAlone(device, node, run[i].subMesh, options);
        ++i;
    }
}
