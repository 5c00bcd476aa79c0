/*
 * Turns the particle renderers one camera is about to draw into vertex, index and instance data
 * that jobs write. The camera callback picks out the particle renderers and hands them to the
 * preparing function, which stages one job data per renderer, then schedules instance jobs, chunks
 * of rows grouped by vertex stride, and trail strips. When they run, the jobs pick their writer
 * from a shared table of function pointers filled by the register functions, so registration has
 * to come before the jobs. Staged job data holds a reference on the particle storage and on each
 * mesh; ownership moves from the staging slot to the scheduled block or record, and the slot is
 * emptied so that the reference is dropped once. Fences and offsets are left in each renderer's
 * node data for drawing, and the fences also go to the manager.
 */
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleTrailGeometry.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// Jobs read these entries without a lock, so they may change only while no geometry job is
// running. A null writer is a valid state: the row it would have filled is zeroed instead.
struct ParticleGeometryWriters
{
    // The first index is the writer set, the second the writer kind.
    ParticleQuadWriterFunction quads[2][size_t(ParticleQuadWriterKind::kCount)] = {};
    // The first index is the alignment; the second is 1 when the mesh set holds two or more
    // meshes, otherwise 0.
    ParticleMeshWriter meshes[size_t(ParticleMeshAlignment::kCount)][2] = {};
    ParticleLayoutBuilder layout = nullptr;
    // Whether a renderer draws its mesh particles instanced (null: ParticleRendererCanInstance).
    ParticleInstancingQuery instancing = nullptr;
};

ParticleGeometryWriters& Writers()
{
    // A function-local static is built on first use, so a register call made during another file's
    // static initialisation still finds a constructed table.
    static ParticleGeometryWriters writers;
    return writers;
}

bool DrawsInstanced(const ParticleSystemRenderer& renderer)
{
    const ParticleInstancingQuery query = Writers().instancing;
    return query != nullptr ? query(renderer) : ParticleRendererCanInstance(renderer);
}

// Compared with the pivot's squared length, which saves a square root; the matching length is
// about 0.00316.
constexpr float kGeneralPivotSquaredLength = 9.99999975e-06f;
// This and the multiplier below decide which mesh a seed picks, so changing either one gives
// existing particles other meshes.
constexpr uint32_t kMeshChoiceSeedOffset = 0xBC524E5Fu;
constexpr uint32_t kMeshChoiceMultiplier = 0x6C078965u;
// The particle walk stops before a total reaches the limit, so the largest total under this one is
// 65534 vertices.
constexpr uint32_t kVertexLimit16 = 65535u;
constexpr uint32_t kVertexLimit32 = 4294967295u;
constexpr uint8_t kStreamPosition = 0;
constexpr uint8_t kStreamColor = 3;
// Also sizes the component table in ComputeParticleInstanceLayout: a new stream identifier needs
// both this value and a table entry.
constexpr uint8_t kLastStream = 44;
// The shader-caps bit of a device that runs compute shaders and makes compute buffers.
constexpr uint32_t kShaderCapsCompute = 0x4000;

// Works for a multiple that is not a power of two, as vertex strides often are: 50 rounded to 36
// gives 85 / 36 = 2, then 72. A multiple of zero returns the value as it is, which avoids a
// division by zero.
uint32_t RoundUpTo(uint32_t value, uint32_t multiple)
{
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

// Tells the prepared data whether it needs room for sheet frames. A grid of one tile has a single
// frame, so it counts only in sprite list mode, where the tile counts do not matter.
bool SheetAnimates(const ParticleModuleSet& modules)
{
    const UVModule& uv = modules.uv;
    return uv.enabled && (uv.tilesX > 1 || uv.tilesY > 1 || uv.mode == kUVModeSpriteList);
}

// A row whose writer is not registered is zeroed, so its draw reads no stale bytes.
void ZeroRow(void* vertices, uint32_t vertexBytes)
{
    if (vertices != nullptr && vertexBytes != 0)
        std::memset(vertices, 0, vertexBytes);
}

// Serves both copied meshes and instance records. An instance job passes no index memory and gives
// its slot count as the vertex limit.
void WriteMeshGeometry(ParticleGeometryJobData& job, const PreparedParticleData& prepared, void* vertices,
                       void* indices, const ParticleGeometryLimits& limits)
{
    const ParticleMeshAlignment alignment = SelectParticleMeshAlignment(job.settings.renderAlignment);
    const ParticleMeshWriter writer = Writers().meshes[size_t(alignment)][job.meshSet.meshCount >= 2 ? 1 : 0];
    if (writer == nullptr)
    {
        // An instanced destination holds records of instanceStride bytes, while a copied one holds
        // vertices of the layout's stride, so the size to clear depends on the flag.
        ZeroRow(vertices,
                limits.vertexCount * (job.meshSet.instanced != 0 ? job.meshSet.instanceStride : job.layout.stride));
        // Zeroed indices all name the same vertex, so every triangle of the row is degenerate and
        // covers no pixels. The width must match the format the set was given when its row was
        // planned.
        if (indices != nullptr)
            std::memset(indices, 0,
                        size_t(limits.indexCount) *
                            (job.meshSet.indexFormat == MeshParticleIndexFormat::k32Bit ? 4 : 2));
        return;
    }
    writer(job.meshSet, job.params, *job.particles, prepared, job.settings, job.layout, *job.modules,
           vertices, indices, limits);
}

// Picks the writer in two steps: the render mode, rotation and alignment give the kind, then the
// pivot, particle size and sheet mode give the set. Index data is not written here, because quads
// share one index row per chunk.
void WriteQuadGeometry(ParticleGeometryJobData& job, const PreparedParticleData& prepared, void* vertices,
                       const ParticleGeometryLimits& limits)
{
    const ParticleQuadWriterKind kind = SelectParticleQuadWriter(
        job.settings.renderMode, job.particles->uses3DRotation, job.settings.renderAlignment);
    if (kind == ParticleQuadWriterKind::kCount)
        return;
    const ParticleQuadWriterSet set = SelectParticleQuadWriterSet(job.settings, *job.particles, *job.modules);
    const ParticleQuadWriterFunction writer = Writers().quads[size_t(set)][size_t(kind)];
    const size_t rowBytes = size_t(limits.vertexCount) * job.layout.stride;
    if (writer == nullptr)
    {
        ZeroRow(vertices, uint32_t(rowBytes));
        return;
    }
    // The writer learns the row's capacity from the settings. It is known only now, because the
    // planner rounds the quad count after the settings were made.
    job.settings.maxVertices = limits.vertexCount;
    uint8_t* const start = static_cast<uint8_t*>(vertices);
    uint8_t* cursor = start;
    writer(cursor, job.params, job.settings, *job.modules, *job.particles, prepared);
    // A writer that refused its input, or stopped early, leaves the rest of the row zeroed.
    const size_t written = size_t(cursor - start);
    // With 5 particles the planner reserves 8 quads, or 32 vertices; a writer that leaves the
    // cursor after 20 has the last 12 cleared, and those quads collapse to a point.
    if (written < rowBytes)
        std::memset(start + written, 0, rowBytes - written);
}

// The layout slot's builder: the renderer's own layout, rebuilt when its key is cleared (or when
// asked); mesh particles drawn instanced take the instanced list.
ParticleVertexLayout ParticleRendererUpdateLayout(ParticleSystemRenderer& renderer, bool force)
{
    // A layout word of zero marks a layout that has to be built again. The instancing question is
    // asked only for mesh mode and only when building, so a change in its answer shows up at the
    // next rebuild.
    if (force || renderer.GetVertexLayoutWord() == 0)
        renderer.BuildVertexLayout(renderer.GetRenderMode() == ParticleRenderMode::kMesh &&
                                   DrawsInstanced(renderer));
    return renderer.GetVertexLayout();
}

// One allocation for a camera's rows and job data: the rows first, the job data behind them.
struct ParticleGeometryBlock
{
    // Row i and job i describe the same piece of work: the job function receives one index and
    // uses it for both arrays.
    dynamic_array<GeometryJobRow> rows{kMemTempJobAlloc};
    dynamic_array<ParticleGeometryJobData> jobs{kMemTempJobAlloc};
    // Rows really planned. The arrays are sized for the worst case, and indices from count upward
    // are ignored by RunGeometryRow.
    uint32_t count = 0;
};

// The caller owns the block until it passes it to the device together with
// ParticleGeometryJobRelease.
ParticleGeometryBlock* CreateGeometryBlock(size_t capacity)
{
    auto* block = NEW_WITH_LABEL(ParticleGeometryBlock, kMemTempJobAlloc)();
    block->rows.resize(capacity);
    block->jobs.resize(capacity);
    return block;
}

// Frees the block and its arrays only. The storage and mesh references held by the rows are given
// back in RunGeometryRow.
void ParticleGeometryJobRelease(void* userData)
{
    DeleteWithLabel(static_cast<ParticleGeometryBlock*>(userData), kMemTempJobAlloc);
}

// Runs on a job thread, once for each row index. Different indices touch different rows and jobs,
// so rows need no lock between them.
void RunGeometryRow(void* userData, unsigned index)
{
    auto* block = static_cast<ParticleGeometryBlock*>(userData);
    if (index >= block->count)
        return;
    const GeometryJobRow& row = block->rows[index];
    ParticleGeometryJobData& job = block->jobs[index];
    // Empty job data is the marker for the index row: every renderer's row has its storage pointer
    // set by InitParticleGeometryJobData.
    if (job.particles == nullptr)
    {
        // The shared quad index row.
        if (row.indexData != nullptr)
            WriteSharedQuadIndices(row.indexData, row.indexCount / 6, row.indexStride);
    }
    else if (row.vertexData != nullptr)
        GenerateParticleGeometry(job, row.vertexData, row.indexData, {row.vertexCount, row.indexCount});
    // Reached also when the row received no vertex memory, so the references are dropped whether
    // or not geometry was written. For the index row there is nothing to drop.
    ReleaseParticleGeometryJobData(job);
}

// Gathers what the frame parameters need from the particle system. The result keeps a pointer to
// the system's UV module, so it must not outlive the system.
ParticleFrameSource MakeFrameSource(ParticleSystem& system, GfxDevice& device)
{
    ParticleFrameSource source;
    const ParticleSystemState& state = system.GetState();
    // The parameter holds a simulation space value and not a flag, hence the comparison.
    source.simulatesInWorldSpace = system.GetParameters().moveWithTransform == kParticleSimulationSpaceWorld;
    source.localToWorld = state.localToWorld;
    source.worldRotation = state.emitterRotation;
    source.scale = state.particleScale;
    const ShapeModule& shape = system.GetModules().shape;
    // A disabled shape module can still have its alignment option set, so both are tested.
    source.shapeAlignsToDirection = shape.enabled && shape.alignToDirection;
    source.linearColorSpace = device.UsesLinearColorSpace();
    source.uv = &system.GetModules().uv;
    return source;
}

// The system is looked up as a component of the renderer's own GameObject. The cast relies on the
// query having asked for the ParticleSystem type; callers must expect null.
ParticleSystem* FindParticleSystem(const ParticleSystemRenderer& renderer)
{
    GameObject* gameObject = renderer.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<ParticleSystem*>(
        GameObjectQueryComponent(*gameObject, ParticleSystem::GetClassRuntimeType()));
}

// Whether cache entry 0 holds a mesh with vertex data.
bool HasUsableFirstMesh(const ParticleSystemRenderer& renderer)
{
    // Entry 0 speaks for the whole cache, because PrepareMeshParticleSet stops at the first
    // missing or empty mesh: if this one is unusable, the set would have no meshes.
    const Mesh* mesh = renderer.GetCachedMesh(0);
    return mesh != nullptr && mesh->GetVertexCount() != 0;
}

// One mesh's vertex and index counts, as the walk over the particles adds them up.
struct MeshCounts
{
    uint32_t vertices = 0;
    uint32_t indices = 0;
};

// The manager waits for every fence of the frame before a system frees what the jobs read.
void KeepRendererFence(const JobFence& fence)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
    {
        // Slot 0 holds the newest fence only. The one it replaces is moved to the list first,
        // otherwise nobody would wait for the earlier chunk.
        if (manager->rendererFences[0].group != nullptr)
            manager->rendererFenceList.push_back(manager->rendererFences[0]);
        manager->rendererFences[0] = fence;
    }
}

// Plans and schedules the rows of the staged renderers whose request has particles: one chunk, one
// job per row. A scheduled renderer's job data moves into the block (its slot left empty).
void ScheduleRowGroup(ParticleSystemRenderer* const* renderers, const ParticleRowRequest* requests,
                      ParticleGeometryJobData** staged, size_t count, GfxDevice& device)
{
    // One entry more than there are renderers, for the shared quad index row that the planner may
    // append.
    ParticleGeometryBlock* block = CreateGeometryBlock(count + 1);
    dynamic_array<int32_t> rowOf(count, kMemTempAlloc);
    dynamic_array<uint32_t> vertexOffsets(count, kMemTempAlloc), indexOffsets(count, kMemTempAlloc);
    const ParticleRowPlan plan = PlanParticleGeometryRows(requests, count, block->rows.data(), rowOf.data(),
                                                          vertexOffsets.data(), indexOffsets.data());
    for (size_t i = 0; i < count; ++i)
    {
        ParticleGeometryJobData* job = staged[i];
        // A staged renderer without a row keeps its slot; ParticleRendererPrepareGeometry releases
        // it after all groups are scheduled.
        if (job == nullptr || rowOf[i] < 0)
            continue;
        ParticleNodeData& node = renderers[i]->GetNodeData();
        // One index size a chunk: every mesh row writes the chunk's.
        if (job->meshSet.meshCount != 0 && plan.indexSize == 4)
            job->meshSet.indexFormat = MeshParticleIndexFormat::k32Bit;
        // The copy takes over the storage and mesh references, so the staged original is deleted
        // below without releasing them.
        block->jobs[rowOf[i]] = *job;
        node.chunkIndexSize = plan.indexSize;
        node.vertexOffset = vertexOffsets[i];
        node.indexOffset = indexOffsets[i];
        // The node keeps the counts and formats for drawing but not the vertex data pointers.
        // Those references belong to the job, which may release them before the node is drawn.
        node.meshSet = job->meshSet;
        for (MeshParticleSource& mesh : node.meshSet.meshes)
            mesh.vertexData = nullptr;
        DeleteWithLabel(job, kMemTempJobAlloc);
        staged[i] = nullptr;
    }
    // Default job data has no particle storage, which is how RunGeometryRow recognises the index
    // row.
    if (plan.sharedIndexRow >= 0)
        block->jobs[plan.sharedIndexRow] = ParticleGeometryJobData();
    block->count = plan.rowCount;
    // With no rows no job data was moved in, so freeing the block loses no reference.
    if (plan.rowCount == 0)
    {
        ParticleGeometryJobRelease(block);
        return;
    }
    DynamicVBOChunkHandle chunk;
    // From here the device owns the block. Jobs may already be running or finished, so the code
    // below reads only its own local arrays.
    const JobFence fence = device.ScheduleDynamicVBOGeometryJob(&RunGeometryRow, &ParticleGeometryJobRelease, block,
                                                                block->rows.data(), plan.rowCount,
                                                                GfxPrimitiveType::Triangles, &chunk);
    // Uses rowOf and not the staged slots, which were emptied in the first loop. Every renderer of
    // the group gets the same fence and chunk and differs only in its offsets.
    for (size_t i = 0; i < count; ++i)
    {
        if (rowOf[i] < 0)
            continue;
        ParticleNodeData& node = renderers[i]->GetNodeData();
        node.geometryFence = fence;
        node.chunk = chunk;
    }
    KeepRendererFence(fence);
}

// One camera's trail rows of one vertex stride, with their records.
struct ParticleTrailBlock
{
    // Rows and records are pushed in pairs, so one job index serves both arrays.
    dynamic_array<GeometryJobRow> rows{kMemTempJobAlloc};
    dynamic_array<ParticleTrailJobData> records{kMemTempJobAlloc};
};

void ReleaseTrailBlock(void* userData)
{
    auto* block = static_cast<ParticleTrailBlock*>(userData);
    // Records whose job never ran still hold their storage reference.
    for (ParticleTrailJobData& record : block->records)
        ReleaseTrailJobData(record);
    DeleteWithLabel(block, kMemTempJobAlloc);
}

// Each row is one renderer's whole trail strip.
void RunTrailRow(void* userData, unsigned index)
{
    auto* block = static_cast<ParticleTrailBlock*>(userData);
    if (index >= block->rows.size())
        return;
    const GeometryJobRow& row = block->rows[index];
    ParticleTrailJobData& record = block->records[index];
    // Without vertex memory the trail job is not run, so the storage reference is dropped here
    // instead.
    if (row.vertexData != nullptr)
        ParticleTrailJob(record, row.vertexData, row.vertexCount);
    else
        ReleaseTrailJobData(record);
}

// Schedules one trail strip row per renderer whose record asks for vertices of this stride, in one
// chunk drawn as a triangle strip. The records scheduled move into the block (their slots emptied).
void ScheduleTrailGroup(ParticleSystemRenderer* const* renderers, ParticleTrailJobData* records,
                        const uint32_t* budgets, size_t count, size_t stride, GfxDevice& device)
{
    // Created before it is known whether a record matches the stride; if none does, it is freed
    // again further down.
    auto* block = NEW_WITH_LABEL(ParticleTrailBlock, kMemTempJobAlloc)();
    dynamic_array<int32_t> rowOf(count, kMemTempAlloc);
    dynamic_array<uint32_t> offsets(count, kMemTempAlloc);
    uint64_t bytes = 0;
    for (size_t i = 0; i < count; ++i)
    {
        rowOf[i] = -1;
        // A record without particles either had no trails this frame or was already moved out by
        // the pass for the other stride.
        if (records[i].particles == nullptr || budgets[i] == 0 ||
            ParticleTrailVertexStride(*records[i].modules) != stride)
            continue;
        GeometryJobRow row;
        row.vertexCount = budgets[i];
        row.vertexStride = uint32_t(stride);
        row.indexStride = 2;
        rowOf[i] = int32_t(block->rows.size());
        // Offsets are in bytes and need no padding, because all rows here share one stride:
        // budgets of 10 and 6 vertices start at 0 and at 10 strides.
        offsets[i] = uint32_t(bytes);
        bytes += uint64_t(budgets[i]) * stride;
        block->rows.push_back(row);
        block->records.push_back(records[i]);
        // Emptying the slot hands the reference to the block. Without it, the cleanup at the end
        // of the frame's preparation would release the same storage again.
        records[i] = ParticleTrailJobData();
    }
    if (block->rows.empty())
    {
        ReleaseTrailBlock(block);
        return;
    }
    DynamicVBOChunkHandle chunk;
    const JobFence fence = device.ScheduleDynamicVBOGeometryJob(
        &RunTrailRow, &ReleaseTrailBlock, block, block->rows.data(), uint32_t(block->rows.size()),
        GfxPrimitiveType::TriangleStrip, &chunk);
    // As with the quad rows, only local arrays are read after scheduling, since the block may
    // already be gone.
    for (size_t i = 0; i < count; ++i)
    {
        if (rowOf[i] < 0)
            continue;
        ParticleNodeData& node = renderers[i]->GetNodeData();
        node.trailFence = fence;
        node.trailChunk = chunk;
        node.trailVertexCount = budgets[i];
        node.trailVertexOffset = offsets[i];
        // The stride is what tells the two trail formats apart, so the lighting flag follows from
        // it.
        node.trailLighting = stride == kParticleTrailLitVertexBytes ? 1 : 0;
    }
    KeepRendererFence(fence);
}

// One instanced renderer's job: its job data, written into the staging block the device uploads into
// the renderer's instance buffer. The job frees it.
struct ParticleInstanceJobRecord
{
    // The device receives a pointer to this member, so the record lives on the heap and stays
    // where it is until its job frees it.
    GeometryJobData data;
    ParticleGeometryJobData job;
    // Number of instance records to write, one for each particle.
    uint32_t slots = 0;
};

// Writes one renderer's instance records and then frees the record, also when nothing could be
// written.
void ParticleInstanceJob(GeometryJobData* data)
{
    auto* record = static_cast<ParticleInstanceJobRecord*>(data->userData);
    if (record == nullptr)
        return;
    // Multiplied in 64 bits so that the size check below compares the true product.
    const uint64_t bytes = uint64_t(record->slots) * record->job.meshSet.instanceStride;
    // Missing or short memory skips the write only; the release below still has to happen.
    if (data->vertexData != nullptr && data->vertexBytes >= bytes)
        GenerateParticleGeometry(record->job, data->vertexData, nullptr, {record->slots, 0});
    ReleaseParticleGeometryJobData(record->job);
    // The data argument lies inside the record, so it may not be used after this line.
    DeleteWithLabel(record, kMemTempJobAlloc);
}

void KeepInstanceFence(const JobFence& fence, GeometryJobData*)
{
    // The record may be gone already: only the fence is kept.
    KeepRendererFence(fence);
}

// Schedules one instance job per staged renderer marked instanced; their job data moves into the
// job records (their slots emptied). A renderer whose job cannot be named by a fence draws nothing.
void ScheduleInstanceJobs(ParticleSystemRenderer* const* renderers, ParticleGeometryJobData** staged,
                          const uint8_t* instanced, size_t count, GfxDevice& device)
{
    dynamic_array<ComputeBufferJobInstruction> instructions(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        ParticleGeometryJobData* job = staged[i];
        if (job == nullptr || instanced[i] == 0)
            continue;
        // Emptied before the checks: from here this function owns the job data on both the failing
        // and the scheduling path.
        staged[i] = nullptr;
        ParticleSystemRenderer& renderer = *renderers[i];
        const ParticleInstanceBuffer& buffer = renderer.GetInstanceBuffer();
        const GeometryJobFence fence = device.CreateGeometryJobFence();
        ParticleNodeData& node = renderer.GetNodeData();
        // Nothing is scheduled without a fence or a buffer id. The node then keeps its instance
        // fields from the reset at the start of preparation.
        if (fence == kNoGeometryJobFence || buffer.id == 0)
        {
            ReleaseParticleGeometryJobData(*job);
            DeleteWithLabel(job, kMemTempJobAlloc);
            continue;
        }
        auto* record = NEW_WITH_LABEL(ParticleInstanceJobRecord, kMemTempJobAlloc)();
        // The references move with the copy, so the staged job data is deleted without releasing
        // them.
        record->job = *job;
        record->slots = node.particleCount;
        record->data.userData = record;
        DeleteWithLabel(job, kMemTempJobAlloc);
        // The node keeps the instance counts and UV values for drawing, while the vertex data
        // references stay with the job alone.
        node.meshSet = record->job.meshSet;
        for (MeshParticleSource& mesh : node.meshSet.meshes)
            mesh.vertexData = nullptr;
        node.instanceBuffer = buffer.id;
        node.instanceUpload = fence;
        ComputeBufferJobInstruction instruction;
        instruction.fence = fence;
        instruction.buffer = buffer.id;
        // SetupParticleInstancing has already held this same product to kMaxDynamicChunkBytes.
        instruction.scratchBytes = record->slots * record->job.meshSet.instanceStride;
        instruction.job = &record->data;
        instructions.push_back(instruction);
    }
    // All instance jobs of the camera go to the device in one call, each with its own fence.
    if (!instructions.empty())
        device.ScheduleComputeBufferJobs(&ParticleInstanceJob, &KeepInstanceFence, instructions.data(),
                                         uint32_t(instructions.size()));
}

// The vertices the renderer's trails need this frame, 0 when it draws none: the trail module on, a
// second material, and at most the line renderer's vertex data a renderer.
uint32_t PlanTrailVertices(const ParticleSystemRenderer& renderer, const ParticleSystem& system)
{
    const ParticleModuleSet& modules = system.GetModules();
    if (!modules.trail.enabled || renderer.GetMaterialCount() < 2)
        return 0;
    // Kept in 64 bits until the budget check has passed, so that an oversized count is rejected
    // and not cut down to a small one.
    const uint64_t count = ParticleTrailVertexCount(system.GetParticles(), modules);
    if (count == 0)
        return 0;
    if (!LineVertexDataWithinBudget(count, ParticleTrailVertexStride(modules)))
    {
        ErrorStringObject(renderer.GetInstanceID(),
                          "Attempting to render too many vertices in a particle system's trails; the trails "
                          "are skipped this frame.");
        return 0;
    }
    return uint32_t(count);
}

} // namespace

// ---- The dispatch table ----

void RegisterParticleQuadWriter(ParticleQuadWriterKind kind, ParticleQuadWriterSet set,
                                ParticleQuadWriterFunction writer)
{
    // Out-of-range values are ignored, which also covers kCount, the answer
    // SelectParticleQuadWriter gives for modes without quads. Registering null removes an entry.
    if (kind >= ParticleQuadWriterKind::kCount || uint32_t(set) > 1)
        return;
    Writers().quads[size_t(set)][size_t(kind)] = writer;
}

void RegisterParticleMeshWriter(ParticleMeshAlignment alignment, bool severalMeshes,
                                ParticleMeshWriter writer)
{
    // The same guard for the mesh table; the flag picks the column for sets of two or more meshes.
    if (alignment >= ParticleMeshAlignment::kCount)
        return;
    Writers().meshes[size_t(alignment)][severalMeshes ? 1 : 0] = writer;
}

// With no builder registered, the preparing function works from a default layout instead of the
// renderer's own.
void RegisterParticleLayoutBuilder(ParticleLayoutBuilder builder)
{
    Writers().layout = builder;
}

// Passing null brings back ParticleRendererCanInstance as the test.
void RegisterParticleInstancingQuery(ParticleInstancingQuery query)
{
    Writers().instancing = query;
}

// Resets the whole table, mesh writers and instancing query included, whereas
// UnregisterParticleQuadWritersAndLayout leaves those two alone.
void ClearParticleGeometryWriters()
{
    Writers() = ParticleGeometryWriters();
}

// Fills the quad half of the table and the layout slot. Mesh writers are registered separately.
void RegisterParticleQuadWritersAndLayout()
{
    using Kind = ParticleQuadWriterKind;
    using Group = BillboardAlignmentGroup;
    struct Billboard
    {
        Kind kind;
        bool rotation3D;
        Group alignment;
    };
    // Pairs each billboard kind with the rotation and alignment that SelectBillboardQuadWriter
    // needs. The pairs have to agree with the choices in SelectParticleQuadWriter, or a renderer
    // would get a writer for another alignment.
    static constexpr Billboard kBillboards[] = {
        {Kind::kBillboard, false, Group::kViewWorldLocal},
        {Kind::kBillboardFacing, false, Group::kFacing},
        {Kind::kBillboardVelocity, false, Group::kVelocity},
        {Kind::kBillboard3D, true, Group::kViewWorldLocal},
        {Kind::kBillboardFacing3D, true, Group::kFacing},
        {Kind::kBillboardVelocity3D, true, Group::kVelocity},
    };
    // Each kind is registered twice: the false variant for the simple set, the true variant for
    // the general one.
    for (const Billboard& b : kBillboards)
    {
        RegisterParticleQuadWriter(b.kind, ParticleQuadWriterSet::kSimple,
                                   SelectBillboardQuadWriter(false, b.rotation3D, b.alignment));
        RegisterParticleQuadWriter(b.kind, ParticleQuadWriterSet::kGeneral,
                                   SelectBillboardQuadWriter(true, b.rotation3D, b.alignment));
    }
    // The simple set is chosen only when the pivot is negligible, so it can take the variants
    // without a pivot.
    RegisterParticleQuadWriter(Kind::kStretched, ParticleQuadWriterSet::kSimple, &WriteStretchedQuadsNoPivot);
    RegisterParticleQuadWriter(Kind::kStretched, ParticleQuadWriterSet::kGeneral, &WriteStretchedQuads);
    RegisterParticleQuadWriter(Kind::kHorizontal, ParticleQuadWriterSet::kSimple,
                               &WriteHorizontalQuadsNoPivot);
    RegisterParticleQuadWriter(Kind::kHorizontal, ParticleQuadWriterSet::kGeneral, &WriteHorizontalQuads);
    RegisterParticleQuadWriter(Kind::kVertical, ParticleQuadWriterSet::kSimple, &WriteVerticalQuadsNoPivot);
    RegisterParticleQuadWriter(Kind::kVertical, ParticleQuadWriterSet::kGeneral, &WriteVerticalQuads);
    RegisterParticleLayoutBuilder(&ParticleRendererUpdateLayout);
}

void UnregisterParticleQuadWritersAndLayout()
{
    ParticleGeometryWriters& writers = Writers();
    for (auto& set : writers.quads)
        for (ParticleQuadWriterFunction& writer : set)
            writer = nullptr;
    writers.layout = nullptr;
}

// Only plain billboards look at alignment and 3D rotation; the stretched, horizontal and vertical
// modes have one kind each. Alignment 3 gives the facing writers, 4 the velocity writers, and any
// other value the shared view, world and local writer.
ParticleQuadWriterKind SelectParticleQuadWriter(uint16_t renderMode, bool rotates3D, int32_t alignment)
{
    switch (ParticleRenderMode(renderMode))
    {
        case ParticleRenderMode::kBillboard:
            if (alignment == 3)
                return rotates3D ? ParticleQuadWriterKind::kBillboardFacing3D
                                 : ParticleQuadWriterKind::kBillboardFacing;
            if (alignment == 4)
                return rotates3D ? ParticleQuadWriterKind::kBillboardVelocity3D
                                 : ParticleQuadWriterKind::kBillboardVelocity;
            return rotates3D ? ParticleQuadWriterKind::kBillboard3D : ParticleQuadWriterKind::kBillboard;
        case ParticleRenderMode::kStretch:
            return ParticleQuadWriterKind::kStretched;
        case ParticleRenderMode::kHorizontalBillboard:
            return ParticleQuadWriterKind::kHorizontal;
        case ParticleRenderMode::kVerticalBillboard:
            return ParticleQuadWriterKind::kVertical;
        default:
            // Mesh mode and unknown modes end here; kCount means that no quad writer applies.
            return ParticleQuadWriterKind::kCount;
    }
}

// One condition is enough for the general set: a noticeable pivot, 3D particle size, or an enabled
// sprite list. A pivot of (0.003, 0, 0) has squared length 0.000009 and stays simple, while
// (0.004, 0, 0) gives 0.000016 and is general.
ParticleQuadWriterSet SelectParticleQuadWriterSet(const ParticleRenderSettingsCopy& settings,
                                                  const ParticleStorage& particles,
                                                  const ParticleModuleSet& modules)
{
    const Vector3f& p = settings.pivot;
    const bool general = p.x * p.x + p.y * p.y + p.z * p.z > kGeneralPivotSquaredLength ||
                         particles.uses3DSize || (modules.uv.enabled && modules.uv.mode == kUVModeSpriteList);
    return general ? ParticleQuadWriterSet::kGeneral : ParticleQuadWriterSet::kSimple;
}

// Clamps into the valid range, so the result can index the mesh writer table: negative values
// become kView, values from kVelocity upward become kVelocity.
ParticleMeshAlignment SelectParticleMeshAlignment(int32_t alignment)
{
    if (alignment < 0 || alignment >= int32_t(ParticleMeshAlignment::kVelocity))
        return alignment < 0 ? ParticleMeshAlignment::kView : ParticleMeshAlignment::kVelocity;
    return ParticleMeshAlignment(alignment);
}

// ---- Jobs ----

void InitParticleGeometryJobData(ParticleGeometryJobData& job, ParticleSystem* system)
{
    // Set before the null test, so that job data made without a system is recognisably empty.
    job.meshSet.meshCount = 0;
    job.particles = nullptr;
    job.modules = nullptr;
    job.labelIdentifier = 0;
    if (system == nullptr)
        return;
    job.particles = &system->GetParticles();
    // The reference keeps the storage alive until ReleaseParticleGeometryJobData. The module
    // pointer below has no such count; it relies on the system waiting for the frame's fences.
    ParticleStorageAddRef(*job.particles);
    job.modules = &system->GetModules();
    // Keeps the low 12 bits of the label identifier.
    job.labelIdentifier = uint32_t(system->GetMemoryLabel().identifier) & 0xFFFu;
}

// Gives back everything the job data holds. The pointers are cleared as they are released, so a
// second call on the same data finds nothing to do.
void ReleaseParticleGeometryJobData(ParticleGeometryJobData& job)
{
    // Goes through every slot and not just meshCount of them; unused slots are recognised by their
    // null pointer.
    for (uint32_t i = 0; i < kMeshParticleMaxMeshes; ++i)
    {
        MeshParticleSource& mesh = job.meshSet.meshes[i];
        if (mesh.vertexData != nullptr)
            SharedMeshDataRelease(mesh.vertexData);
        mesh.vertexData = nullptr;
    }
    if (job.particles != nullptr)
        ParticleStorageRelease(job.particles);
    job.particles = nullptr;
}

// The path shared by copied rows and instance jobs: prepare the per-particle data, write it with
// the mesh or quad writer, free the prepared data. The job's references are not touched; the
// caller releases them.
void GenerateParticleGeometry(ParticleGeometryJobData& job, void* vertices, void* indices,
                              const ParticleGeometryLimits& limits)
{
    if (job.particles == nullptr || job.modules == nullptr || vertices == nullptr)
        return;
    const size_t count = job.particles->GetParticleCount();
    PreparedParticleData prepared;
    // The sheet and sort answers tell the prepared data which optional parts this system needs.
    if (!CreatePreparedParticleData(prepared, count, SheetAnimates(*job.modules),
                                    ParticleSortModeSorts(job.settings.sortMode)))
    {
        ZeroRow(vertices, limits.vertexCount * job.layout.stride);
        return;
    }
    PrepareParticlesForGeometry(*job.modules, prepared, *job.particles, job.params, job.settings);
    // The mesh count alone chooses the path, so a mesh set has to be filled in before its job is
    // scheduled.
    if (job.meshSet.meshCount >= 1)
        WriteMeshGeometry(job, prepared, vertices, indices, limits);
    else
        WriteQuadGeometry(job, prepared, vertices, limits);
    ReleasePreparedParticleData(prepared);
}

// Two triangles per quad over four consecutive vertices: quad 0 gives 0, 1, 2, 0, 2, 3 and quad 1
// gives 4, 5, 6, 4, 6, 7. Any size other than 4 is written as 16 bits, which holds every index up
// to 16384 quads, where the last vertex is 65535.
void WriteSharedQuadIndices(void* indices, uint32_t quads, uint32_t indexSize)
{
    if (indices == nullptr)
        return;
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint32_t v = 4 * q;
        const uint32_t six[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        if (indexSize == 4)
            std::memcpy(static_cast<uint32_t*>(indices) + 6 * size_t(q), six, sizeof(six));
        else
            for (int k = 0; k < 6; ++k)
                static_cast<uint16_t*>(indices)[6 * size_t(q) + k] = uint16_t(six[k]);
    }
}

// Depends only on the seed and the mesh count, so separate walks over the same particles agree.
// The vertex totals and the instance counts rely on that; the choice must not come to depend on
// call order.
uint32_t ChooseParticleMesh(uint32_t randomSeed, uint32_t meshCount)
{
    if (meshCount <= 1)
        return 0;
    XorshiftRandom state;
    // The four state words are chained from the seed with unsigned arithmetic, where wrapping is
    // well defined.
    state.x = randomSeed + kMeshChoiceSeedOffset;
    state.y = state.x * kMeshChoiceMultiplier + 1;
    state.z = state.y * kMeshChoiceMultiplier + 1;
    state.w = state.z * kMeshChoiceMultiplier + 1;
    return uint32_t(RandomRangeInt(state, 0, int32_t(meshCount)));
}

// Fills the set from the renderer's cached meshes, takes a reference on each one's data and adds
// up the geometry all particles need. Returns false only when the set needs 32-bit indices and the
// device has none; the references are held even then, so the caller still has to release the job
// data.
bool PrepareMeshParticleSet(ParticleSystemRenderer& renderer, MeshParticleSet& set,
                            const ParticleStorage& particles, bool has32BitIndices)
{
    const size_t n = particles.GetParticleCount();
    set.meshCount = 0;
    set.indexFormat = MeshParticleIndexFormat::k16Bit;
    MeshCounts counts[kMeshParticleMaxMeshes];
    for (int i = 0; i < kMeshParticleMaxMeshes; ++i)
    {
        Mesh* mesh = renderer.GetCachedMesh(i);
        // Stops at the first gap, so the used entries are always 0 to meshCount - 1.
        if (mesh == nullptr || mesh->GetVertexCount() == 0)
            break;
        MeshParticleSource& source = set.meshes[i];
        source.vertexData = mesh->m_SharedData;
        // The job reads the vertex data later, on another thread; the reference keeps it alive if
        // the mesh lets go of it meanwhile.
        SharedMeshDataRetain(source.vertexData);
        source.instanceCount = 0;
        const SharedMeshData& data = *source.vertexData;
        const dynamic_array<uint32_t>& strip = renderer.GetStripIndices(i);
        const bool usesStrip = !strip.empty();
        if (usesStrip)
        {
            // The strip list belongs to the renderer and is stored as 32-bit values whatever
            // format the mesh uses.
            source.indexData = strip.data();
            source.indexCount = uint32_t(strip.size());
            source.indexFormat = MeshParticleIndexFormat::k32Bit;
        }
        else
        {
            source.indexData = data.indexBuffer.data();
            source.indexCount = data.GetIndexCount();
            source.indexFormat = data.indexFormat == IndexFormat::kUInt32 ? MeshParticleIndexFormat::k32Bit
                                                                          : MeshParticleIndexFormat::k16Bit;
        }
        // The set has one format for all its meshes. Once a mesh makes it 32-bit, later meshes
        // cannot turn it back to 16-bit.
        if (set.indexFormat == MeshParticleIndexFormat::k16Bit)
        {
            set.indexFormat = source.indexFormat;
            // Assumes the worst case, in which every particle picks this mesh. A mesh of 1000
            // vertices stays at 16 bits with 65 particles (65000) and needs 32 with 66 (66000).
            if (has32BitIndices && uint64_t(data.vertexData.GetVertexCount()) * n >= 65536u)
                set.indexFormat = MeshParticleIndexFormat::k32Bit;
            if (usesStrip)
                set.indexFormat = MeshParticleIndexFormat::k32Bit;
        }
        counts[i] = {data.vertexData.GetVertexCount(), source.indexCount};
        ++set.meshCount;
    }
    // Instanced meshes draw from their own buffers: no copied geometry to count.
    if (set.instanced != 0)
        return true;
    const uint64_t limit = has32BitIndices ? kVertexLimit32 : kVertexLimit16;
    uint64_t vertices = 0, indices = 0;
    // Particles differ in their mesh, so the totals have to be added up one particle at a time.
    for (size_t p = 0; p < n && set.meshCount != 0; ++p)
    {
        const uint32_t choice = ChooseParticleMesh(particles.randomSeed[p], set.meshCount);
        // The first particle that does not fit ends the walk, even if a later one with a smaller
        // mesh would. Under the 16-bit limit a mesh of 1000 vertices is drawn 65 times; the 66th
        // would make 66000.
        if (vertices + counts[choice].vertices >= limit)
        {
            WarningStringMsg(
                "Mesh particle system has too many vertices - some particles will be ignored (%zu "
                "exceeds limit of %d)",
                size_t(std::max<uint64_t>(uint64_t(n) * counts[0].vertices, limit + 1)), int32_t(limit));
            break;
        }
        vertices += counts[choice].vertices;
        indices += counts[choice].indices;
    }
    // These totals become the size of the renderer's row in the plan.
    set.totalVertexCount = uint32_t(vertices);
    set.totalIndexCount = uint32_t(indices);
    return !(set.indexFormat == MeshParticleIndexFormat::k32Bit && !has32BitIndices);
}

ParticleInstanceLayout ComputeParticleInstanceLayout(const uint8_t* streams, int capacity)
{
    // The components of each stream identifier past the ones the mesh supplies.
    static constexpr uint8_t kComponents[kLastStream + 1] = {3, 3, 4, 1, 2, 2, 2, 2, 1, 1, 3, 1, 1, 2, 3,
                                                             1, 3, 1, 3, 3, 1, 1, 1, 1, 2, 3, 4, 1, 2, 3,
                                                             4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 1, 2, 3};
    // Walks the stream list to size one instance record. The list {0, 3, 10} gives 48 + 4 + 12 =
    // 64 bytes, of which 12 are custom.
    ParticleInstanceLayout layout;
    // Bounds the walk for a list that has no end marker within its capacity.
    const int limit = std::min(capacity, kParticleLayoutStreamCapacity - 1);
    for (int i = 0; i < limit && streams[i] != kParticleVertexStreamEnd; ++i)
    {
        const uint8_t id = streams[i];
        // Here the position stream stands for the particle's 48-byte transform. It and the 4-byte
        // colour count towards the stride but not towards customSize.
        if (id == kStreamPosition)
            layout.stride += 48;
        else if (id == kStreamColor)
            layout.stride += 4;
        else if (id == 1 || id == 2 || (id >= 4 && id <= 7))
            continue;
        else if (id > kLastStream)
            ErrorStringMsg("Unexpected Particle System vertex stream (%d)", int(id));
        else
        {
            // Each component takes 4 bytes. Identifiers the mesh supplies and unknown ones never
            // get here and add nothing.
            layout.stride += 4u * kComponents[id];
            layout.customSize += 4u * kComponents[id];
        }
    }
    return layout;
}

// Packs the sheet values as a flag for the first UV set, the column count, and the width and
// height of a tile. Without an animated sheet the result is 0, 1, 1, 1, which leaves the whole
// texture as one tile; a 4 by 2 sheet gives 4, 0.25 and 0.5 in the last three.
void ComputeParticleUVShift(const ParticleModuleSet& modules, uint32_t sheetWord, uint32_t meshUVSetCount,
                            float out[4])
{
    const UVModule& uv = modules.uv;
    if (!uv.enabled || (sheetWord & kParticleSheetAnimatedBit) == 0)
    {
        out[0] = 0.0f;
        out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    // The lower bound of 1 keeps the divisions below away from zero.
    const int32_t tilesX = std::clamp(uv.tilesX, int32_t(1), kParticleSheetMaxTiles);
    const int32_t tilesY = std::clamp(uv.tilesY, int32_t(1), kParticleSheetMaxTiles);
    // Shifting a 32-bit value by 32 or more is undefined, hence the cap at 31.
    const uint32_t shift = std::min(meshUVSetCount, 31u);
    // With at least one UV set the shifted bit lies above bit 0, so adding 1 sets bit 0 and the
    // test comes down to bit 0 of the channel mask.
    const bool firstSet =
        meshUVSetCount >= 1 && ((((1u << shift) + 1u) & uint32_t(uv.uvChannelMask)) & 1u) != 0;
    out[0] = firstSet ? 1.0f : 0.0f;
    out[1] = float(tilesX);
    out[2] = 1.0f / float(tilesX);
    out[3] = 1.0f / float(tilesY);
}

// Makes sure the buffer can hold count records, and keeps it between frames where possible. On
// failure the buffer is left empty.
bool EnsureParticleInstanceBuffer(ParticleInstanceBuffer& buffer, GfxDevice& device, uint32_t count,
                                  uint32_t stride)
{
    // A larger buffer is kept but the stride must match exactly: one made for 100 records serves
    // 60, while 120 needs a new one. A buffer from another device is never reused.
    if (buffer.buffer != nullptr && buffer.device == &device && buffer.count >= count && buffer.stride == stride)
        return true;
    ReleaseParticleInstanceBuffer(buffer);
    // Computed in 64 bits so that the limit test sees the real size before it is narrowed for the
    // descriptor.
    const uint64_t bytes = uint64_t(count) * stride;
    if (count == 0 || stride == 0 || bytes > kMaxDynamicChunkBytes)
        return false;
    GfxBufferDesc desc;
    desc.size = uint32_t(bytes);
    desc.stride = stride;
    desc.target = ComputeBufferTargetBits(kComputeBufferDefault);
    GfxBuffer* made = device.CreateBuffer(desc);
    // The compute buffer id is created only after this test, so a failed creation leaves no id to
    // return.
    if (made == nullptr)
        return false;
    buffer.device = &device;
    buffer.id = device.CreateComputeBufferID();
    // The id is set before the buffer is initialised. No initial data is given, because the
    // instance job supplies the contents.
    made->computeId = buffer.id;
    device.InitializeBuffer(made, nullptr, 0);
    buffer.buffer = made;
    buffer.count = count;
    buffer.stride = stride;
    return true;
}

void ReleaseParticleInstanceBuffer(ParticleInstanceBuffer& buffer)
{
    // Uses the device stored in the buffer, which need not be the current one, since that device
    // created both the buffer and the id.
    if (buffer.device != nullptr)
    {
        if (buffer.buffer != nullptr)
            buffer.device->DeleteBuffer(buffer.buffer);
        if (buffer.id != 0)
            buffer.device->FreeComputeBufferID(buffer.id);
    }
    // The reset makes a second release do nothing and forces EnsureParticleInstanceBuffer to
    // create a new buffer.
    buffer = ParticleInstanceBuffer();
}

// Runs after PrepareMeshParticleSet, whose mesh count it relies on. It counts the instances of
// each mesh, sizes and provides the buffer, and fills in the drawing values; on false the caller
// drops the job data.
bool SetupParticleInstancing(ParticleSystemRenderer& renderer, MeshParticleSet& set,
                             const ParticleStorage& particles, const ParticleModuleSet& modules,
                             uint32_t sheetWord, const ParticleVertexLayout& layout, bool useCustomVertexStreams,
                             GfxDevice& device)
{
    const size_t n = particles.GetParticleCount();
    for (uint32_t i = 0; i < set.meshCount; ++i)
        set.meshes[i].instanceCount = 0;
    // A single mesh takes every particle. With several, the same seeded choice is counted for each
    // particle, so the counts add up to n.
    if (set.meshCount == 1)
        set.meshes[0].instanceCount = uint32_t(n);
    else if (set.meshCount > 1)
        for (size_t p = 0; p < n; ++p)
            ++set.meshes[ChooseParticleMesh(particles.randomSeed[p], set.meshCount)].instanceCount;
    const ParticleInstanceLayout records = ComputeParticleInstanceLayout(layout.streams, kParticleStreamListBytes);
    // Without custom streams a record is the transform, the colour and the frame, whatever list the
    // layout was last built from.
    const uint32_t stride =
        useCustomVertexStreams ? records.stride : std::max(records.stride, kMeshParticleInstanceRecordBytes);
    const uint64_t bytes = uint64_t(n) * stride;
    // The tests run in this order so that an empty or oversized request never reaches the buffer,
    // where it would throw away one that is still usable.
    if (n == 0 || bytes > kMaxDynamicChunkBytes ||
        !EnsureParticleInstanceBuffer(renderer.GetInstanceBuffer(), device, uint32_t(n), stride))
    {
        ErrorStringObject(renderer.GetInstanceID(),
                          "The instance data of a mesh particle system could not be made; its particles are "
                          "not drawn this frame.");
        return false;
    }
    set.instanceStride = stride;
    const Mesh* first = renderer.GetCachedMesh(0);
    // The first mesh answers for the whole set.
    set.usesMeshColors = first != nullptr && MeshHasChannel(*first, VertexChannel::kColor) ? 1 : 0;
    ComputeParticleUVShift(modules, sheetWord, layout.uvSetCount, set.uvShift);
    return true;
}

// Each failed test sends the renderer back to copied mesh geometry, so false costs speed but does
// not hide the particles.
bool ParticleRendererCanInstance(const ParticleSystemRenderer& renderer)
{
    if (!renderer.GetEnableGPUInstancing())
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing)
        return false;
    // Instance data is read from a compute buffer in the vertex program: a device that makes
    // compute buffers (ES 3.1 and later; a 3.2 driver under an ES 3.0-level device makes none) and
    // whose vertex programs can read them (ES 3.1 may allow none in that stage).
    if (caps.renderer == GfxDeviceRenderer::OpenGLES20 || (caps.shaderCaps & kShaderCapsCompute) == 0 ||
        caps.maxVertexProgramBuffers < 1)
        return false;
    if (caps.renderer == GfxDeviceRenderer::OpenGLES3 &&
        (caps.gles.majorVersion < 3 || (caps.gles.majorVersion == 3 && caps.gles.minorVersion < 1)))
        return false;
    if (renderer.GetMaterialCount() < 1)
        return false;
    const Material* material = renderer.GetMaterial(0);
    const Shader* shader = material != nullptr ? material->m_Shader : nullptr;
    const ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr)
        return false;
    // Only the subshader that is active on this device matters; the index is checked before use
    // because there may be none.
    const int32_t active = ShaderGetActiveSubShaderIndex(shader);
    if (active < 0 || size_t(active) >= form->subShaders.size() || form->subShaders[active] == nullptr)
        return false;
    // One pass with an instancing variant is enough.
    for (const ShaderScript::Pass* pass : form->subShaders[active]->passes)
        if (pass != nullptr && pass->hasInstancingVariant)
            return true;
    return false;
}

// ---- Planning ----

ParticleRowPlan PlanParticleGeometryRows(const ParticleRowRequest* requests, size_t count,
                                         GeometryJobRow* rows, int32_t* rowOf, uint32_t* vertexOffsets,
                                         uint32_t* indexOffsets)
{
    // Works on the arrays it is given and schedules nothing. The rows array needs room for count +
    // 1 entries, the last for the shared index row.
    ParticleRowPlan plan;
    // The index size has to be settled before any offset is computed: a single drawable 32-bit
    // mesh widens the indices of the whole chunk.
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleRowRequest& r = requests[i];
        if (r.renderMode == uint16_t(ParticleRenderMode::kMesh) && r.drawable && r.particleCount != 0 &&
            r.meshIndexFormat == MeshParticleIndexFormat::k32Bit)
            plan.indexSize = 4;
    }
    // v and ix are the byte ends of the vertex and index data so far; q is the largest quad count
    // seen.
    uint32_t v = 0, ix = 0, q = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleRowRequest& r = requests[i];
        rowOf[i] = -1;
        vertexOffsets[i] = indexOffsets[i] = 0;
        if (r.particleCount == 0 || r.vertexStride == 0)
            continue;
        const uint32_t s = r.vertexStride;
        // The slot is claimed only when rowCount is raised at the end of the loop. A renderer that
        // drops out on the way leaves it to the next one, so rows stay dense.
        GeometryJobRow& row = rows[plan.rowCount];
        row = GeometryJobRow();
        row.vertexStride = s;
        row.indexStride = plan.indexSize;
        if (r.renderMode <= uint16_t(ParticleRenderMode::kVerticalBillboard))
        {
            // Quad counts are rounded up to a multiple of 4: 5 particles reserve 8 quads and 32
            // vertices. At a stride of 24 that is 768 bytes, where the next row begins.
            const uint32_t padded = RoundUpTo(r.particleCount, 4);
            vertexOffsets[i] = RoundUpTo(v, s);
            row.vertexCount = 4 * padded;
            v = vertexOffsets[i] + 4 * padded * s;
            q = std::max(q, padded);
        }
        else if (r.renderMode == uint16_t(ParticleRenderMode::kMesh) && r.drawable && r.meshIndexCount != 0)
        {
            // Mesh rows carry their own indices, so unlike quad rows they advance both running
            // ends.
            vertexOffsets[i] = RoundUpTo(v, s);
            indexOffsets[i] = RoundUpTo(ix, plan.indexSize);
            row.vertexCount = r.meshVertexCount;
            row.indexCount = r.meshIndexCount;
            v = vertexOffsets[i] + r.meshVertexCount * s;
            ix = indexOffsets[i] + r.meshIndexCount * plan.indexSize;
        }
        else
            continue;
        rowOf[i] = int32_t(plan.rowCount++);
    }
    // All quad renderers share one index row, sized for the largest: needs of 8 and 12 quads give
    // 72 indices, and the smaller system uses the first 48.
    if (q > 0)
    {
        plan.sharedQuads = std::min(q, kParticleQuadsPerChunk);
        GeometryJobRow& row = rows[plan.rowCount];
        row = GeometryJobRow();
        row.indexCount = 6 * plan.sharedQuads;
        // The index row has no vertices; the stride of 1 is only there to keep it from being zero.
        row.vertexStride = 1;
        row.indexStride = plan.indexSize;
        plan.sharedIndexRow = int32_t(plan.rowCount++);
        // The shared indices lie behind those of the meshes, and every quad renderer is pointed at
        // the same offset.
        const uint32_t shared = RoundUpTo(ix, plan.indexSize);
        for (size_t i = 0; i < count; ++i)
            if (rowOf[i] >= 0 && requests[i].renderMode <= uint16_t(ParticleRenderMode::kVerticalBillboard))
                indexOffsets[i] = shared;
    }
    return plan;
}

// ---- The per-camera callback ----

void ParticleRendererPrepareGeometry(ParticleSystemRenderer* const* renderers, size_t count,
                                     const ParticleRenderContext& context, GfxDevice& device)
{
    if (renderers == nullptr || count == 0)
        return;
    const bool has32BitIndices = GetGraphicsCaps().has32BitIndexBuffer;
    dynamic_array<ParticleRowRequest> requests(count, kMemTempAlloc);
    // Each renderer's job data is made in place first; the rows are packed after planning.
    dynamic_array<ParticleGeometryJobData*> staged(count, kMemTempAlloc);
    // The trail rows, drawn with each renderer's second material.
    dynamic_array<ParticleTrailJobData> trails(count, kMemTempAlloc);
    dynamic_array<uint32_t> trailBudgets(count, kMemTempAlloc);
    bool anyTrails = false;
    dynamic_array<uint8_t> instanced(count, kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        // Every slot is set before the first early exit, because the later loops read all of them,
        // including those of skipped renderers.
        instanced[i] = 0;
        staged[i] = nullptr;
        requests[i] = ParticleRowRequest();
        trails[i] = ParticleTrailJobData();
        trailBudgets[i] = 0;
        ParticleSystemRenderer* renderer = renderers[i];
        if (renderer == nullptr)
            continue;
        ParticleNodeData& node = renderer->GetNodeData();
        // Clears the fences, chunk and offsets of the previous preparation, so a renderer skipped
        // below does not draw from old memory.
        node = ParticleNodeData();
        ParticleSystem* system = FindParticleSystem(*renderer);
        size_t n = 0;
        if (system != nullptr)
        {
            // Finishes the simulation jobs first; the particle count and data are not settled
            // until then.
            ParticleSystemSyncJobs(*system, false);
            n = system->GetParticleCount();
        }
        node.particleCount = uint32_t(std::min<size_t>(n, std::numeric_limits<uint32_t>::max()));
        ParticleVertexLayout layout;
        // An empty system is asked for its layout only when that layout is out of date.
        if (Writers().layout != nullptr && (n > 0 || renderer->GetVertexLayoutWord() == 0))
            layout = Writers().layout(*renderer, false);
        node.vertexStride = layout.stride;
        node.vertexChannelMask = layout.channelMask;
        const ParticleRenderMode mode = renderer->GetRenderMode();
        if (mode == ParticleRenderMode::kMesh && !HasUsableFirstMesh(*renderer))
            continue;
        if (n == 0 || layout.stride == 0 || uint16_t(mode) > uint16_t(ParticleRenderMode::kMesh))
            continue;
        // From here the slot owns the job data. Later steps either move it on or leave it for the
        // cleanup at the end.
        ParticleGeometryJobData* job = NEW_WITH_LABEL(ParticleGeometryJobData, kMemTempJobAlloc)();
        staged[i] = job;
        InitParticleGeometryJobData(*job, system);
        job->layout = layout;
        ParticleFrameSource source = MakeFrameSource(*system, device);
        PrepareParticleFrameParams(*renderer, source, context, job->params, job->settings);
        trailBudgets[i] = PlanTrailVertices(*renderer, *system);
        if (trailBudgets[i] != 0)
        {
            // Needs the frame parameters made just above. The trail record is separate from the
            // staged job, so trails are scheduled even if the particles themselves end up without
            // a row.
            FillTrailJobData(trails[i], &system->GetParticles(), &system->GetModules(), job->labelIdentifier,
                             job->params, source.localToWorld, source.simulatesInWorldSpace,
                             mode == ParticleRenderMode::kMesh);
            anyTrails = true;
        }
        ParticleRowRequest& request = requests[i];
        request.renderMode = uint16_t(mode);
        request.particleCount = node.particleCount;
        request.vertexStride = layout.stride;
        if (mode == ParticleRenderMode::kMesh && DrawsInstanced(*renderer))
        {
            // Drawn instanced: no row of copied geometry, one instance job below.
            job->meshSet.instanced = 1;
            // The instanced flag has to be set already: it makes the call return before the vertex
            // totals and the vertex limit. The result is ignored because instanced meshes have no
            // index format to share with a chunk.
            PrepareMeshParticleSet(*renderer, job->meshSet, system->GetParticles(), has32BitIndices);
            instanced[i] = SetupParticleInstancing(*renderer, job->meshSet, system->GetParticles(),
                                                   system->GetModules(), job->params.sheetWord, layout,
                                                   job->settings.useCustomVertexStreams, device);
            // A count of zero keeps the planner from giving this renderer a row as well.
            request.particleCount = 0;
            if (!instanced[i])
            {
                ReleaseParticleGeometryJobData(*job);
                DeleteWithLabel(job, kMemTempJobAlloc);
                staged[i] = nullptr;
            }
        }
        else if (mode == ParticleRenderMode::kMesh)
        {
            // A set that cannot be drawn stays staged without getting a row, and its references
            // are released in the final loop.
            request.drawable =
                PrepareMeshParticleSet(*renderer, job->meshSet, system->GetParticles(), has32BitIndices);
            request.meshVertexCount = job->meshSet.totalVertexCount;
            request.meshIndexCount = job->meshSet.totalIndexCount;
            request.meshIndexFormat = job->meshSet.indexFormat;
            if (!request.drawable)
                ErrorStringObject(renderer->GetInstanceID(),
                                  "Trying to render a mesh with 32 bit indices, but only 16 bit indices are "
                                  "supported on this platform.");
        }
    }
    // Has to come before the grouping below: it empties the slots of instanced renderers, which
    // would otherwise be taken for row work.
    ScheduleInstanceJobs(renderers, staged.data(), instanced.data(), count, device);
    // The device's chunk has one vertex stride, so each stride gets a chunk (and its own shared
    // index block) of its own.
    dynamic_array<ParticleRowRequest> group(count, kMemTempAlloc);
    // The first renderer not yet handled sets the stride of the next group. Strides of 24, 36 and
    // 24 make two groups, the first holding renderers 0 and 2.
    for (size_t first = 0; first < count; ++first)
    {
        const uint32_t stride = requests[first].vertexStride;
        if (staged[first] == nullptr || stride == 0)
            continue;
        // Renderers outside the group stay in the array with a count of zero, so indices still
        // match the renderer list.
        for (size_t i = 0; i < count; ++i)
        {
            group[i] = requests[i];
            if (staged[i] == nullptr || requests[i].vertexStride != stride)
                group[i].particleCount = 0;
        }
        ScheduleRowGroup(renderers, group.data(), staged.data(), count, device);
        // A stride of zero marks a request as handled, including one that got no row, so no group
        // is planned twice.
        for (size_t i = 0; i < count; ++i)
            if (group[i].particleCount != 0)
                requests[i].vertexStride = 0;
    }
    // One pass for each trail format, since a chunk has a single stride. Records moved out by the
    // first pass are empty for the second.
    if (anyTrails)
    {
        ScheduleTrailGroup(renderers, trails.data(), trailBudgets.data(), count, kParticleTrailVertexBytes,
                           device);
        ScheduleTrailGroup(renderers, trails.data(), trailBudgets.data(), count, kParticleTrailLitVertexBytes,
                           device);
    }
    // Drops the references of trail records that neither pass took; for moved ones there is
    // nothing left to release.
    for (size_t i = 0; i < count; ++i)
        ReleaseTrailJobData(trails[i]);
    // What is still staged never became a job, so its references and memory are released here.
    for (size_t i = 0; i < count; ++i)
        if (staged[i] != nullptr)
        {
            ReleaseParticleGeometryJobData(*staged[i]);
            DeleteWithLabel(staged[i], kMemTempJobAlloc);
        }
}

// Adapts the engine's general renderer callback: other renderer types are filtered out, the order
// of the rest is kept, and the camera values are copied into the particle context.
void ParticleRendererPrepareGeometryCallback(BaseRenderer* const* renderers, size_t count,
                                             const RendererGeometryContext* context)
{
    if (renderers == nullptr || count == 0 || context == nullptr)
        return;
    dynamic_array<ParticleSystemRenderer*> particles(kMemTempAlloc);
    particles.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (auto* renderer = dynamic_cast<ParticleSystemRenderer*>(renderers[i]))
            particles.push_back(renderer);
    ParticleRenderContext camera;
    camera.worldToCamera = context->worldToCamera;
    camera.depthMatrix = context->depthMatrix;
    camera.projectionA = context->projectionA;
    camera.projectionB = context->projectionB;
    camera.orthographic = context->orthographic;
    camera.cameraVelocity = context->cameraVelocity;
    ParticleRendererPrepareGeometry(particles.data(), particles.size(), camera, GetGfxDevice());
}

namespace
{
// Remembers the result of registering, so that register and unregister calls stay paired.
bool s_GeometryCallbackRegistered = false;
}

void RegisterParticleGeometryCallback()
{
    // Repeated calls add the callback once. If registering reports failure the flag stays false
    // and a later call tries again.
    if (!s_GeometryCallbackRegistered)
        s_GeometryCallbackRegistered = GlobalCallbacksGet()[kGlobalCallbackParticleGeometry].RegisterWith(
            &ParticleRendererPrepareGeometryCallback);
}

void UnregisterParticleGeometryCallback()
{
    // Does nothing to the callback list unless the registration had succeeded.
    if (s_GeometryCallbackRegistered)
        GlobalCallbacksGet()[kGlobalCallbackParticleGeometry].UnregisterWith(
            &ParticleRendererPrepareGeometryCallback);
    s_GeometryCallbackRegistered = false;
}
