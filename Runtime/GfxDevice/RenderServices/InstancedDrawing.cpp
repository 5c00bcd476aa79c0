/*
 * Draws many instances with few draw calls by splitting them into batches that fit the layout's
 * instancing constant buffers. For each batch the buffers are sized, scratch blocks are obtained,
 * a job is started that packs instance values into them, and the device receives the blocks
 * together with the job's fence. The render-loop path cuts its instances into runs of equal state
 * that can share one batch, while the explicit path takes its instance count from the matrices in
 * the property block. Bindings resized for a batch carry over to the next one and must be put back
 * to the layout's declared sizes after the last.
 */
#include "Runtime/GfxDevice/RenderServices/InstancedDrawing.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kRoundedInstances = 32;
constexpr uint32_t kRoundedBufferBytes = 2048;

// Rounds up to a multiple, so 33 with multiple 32 gives 64 and 0 stays 0. The sum is formed in 64
// bits and narrowed only at the end.
uint32_t RoundUpTo(uint64_t value, uint32_t multiple)
{
    return uint32_t((value + multiple - 1) / multiple * multiple);
}

// Bytes a buffer needs for `instances` instances: up to the end of its last property's last value.
uint64_t BufferBytesFor(const InstancingLayout& layout, size_t buffer, uint32_t instances)
{
    // A buffer without an entry, or with a negative index, holds no property and needs no bytes.
    const int32_t last = buffer < layout.lastPropertyIndex.size() ? layout.lastPropertyIndex[buffer] : -1;
    if (last < 0 || size_t(last) >= layout.properties.size() || instances == 0)
        return 0;
    const InstancedProperty& p = layout.properties[size_t(last)];
    // The stride is counted for all instances but the last, whose value ends at End(). With stride
    // 16, End() 80 and 10 instances this is 9 * 16 + 80 = 224 bytes, so no padding is added after
    // the final value.
    return uint64_t(instances - 1) * p.stride + p.End();
}

int32_t BaseInstanceNameId()
{
    return FastPropertyNameFromString("durez_BaseInstanceID");
}

// The copies one instance-buffer job packs from; freed by the job when it has packed. It holds its
// own references on the shared sheet and on an explicit draw's property block: the device may wait
// for the job long after the draw call returned (on the render thread, for one).
template <class Args>
struct InstanceBufferJobData
{
    InstanceBufferJobData(const Args& a, const ShaderPropertySheet* shared)
        : properties(kMemTempJobAlloc), blocks(kMemTempJobAlloc), sizes(kMemTempJobAlloc),
          sharedProperties(shared)
    {
        // The reference count changes even through a const sheet, hence the cast. The destructor
        // drops exactly what is taken here.
        if (sharedProperties != nullptr)
            const_cast<ShaderPropertySheet*>(sharedProperties)->AddRef();
        // An explicit draw's record owns a reference, so it has to go through CopyDrawAPIArgs;
        // plain assignment would copy the pointer without counting it. The render-loop record is
        // copied as it is, and its units and nodes stay the caller's, which must keep them until
        // the job's fence completes.
        if constexpr (std::is_same_v<Args, DrawAPIArgs>)
            CopyDrawAPIArgs(args, a);
        else
            args = a;
    }
    ~InstanceBufferJobData()
    {
        if constexpr (std::is_same_v<Args, DrawAPIArgs>)
            DestroyDrawAPIArgs(args);
        if (sharedProperties != nullptr)
            const_cast<ShaderPropertySheet*>(sharedProperties)->Release();
    }
    // A member-wise copy would release the same references twice.
    InstanceBufferJobData(const InstanceBufferJobData&) = delete;
    InstanceBufferJobData& operator=(const InstanceBufferJobData&) = delete;
    dynamic_array<InstancedProperty> properties;
    dynamic_array<uint8_t*> blocks;
    dynamic_array<uint32_t> sizes;
    uint32_t contiguousGroupMask = 0;
    uint32_t startInstance = 0;
    uint32_t instanceCount = 0;
    const ShaderPropertySheet* sharedProperties = nullptr;
    Args args;
};

// The two overloads let the job template pick the packer from the type of its arguments.
void Pack(InstanceBufferJobData<RenderLoopArgs>& d, const InstanceBlocks& blocks)
{
    PackInstancesRenderLoop(d.properties.data(), d.properties.size(), d.contiguousGroupMask, blocks,
                            d.startInstance, d.instanceCount, d.sharedProperties, d.args);
}
void Pack(InstanceBufferJobData<DrawAPIArgs>& d, const InstanceBlocks& blocks)
{
    PackInstancesApi(d.properties.data(), d.properties.size(), d.contiguousGroupMask, blocks, d.startInstance,
                     d.instanceCount, d.sharedProperties, d.args);
}

// Takes ownership of userData: the record is deleted here, after packing, whether the job runs on
// a worker or is called directly by ScheduleJob.
template <class Args>
void InstanceBufferJob(void* userData)
{
    auto* data = static_cast<InstanceBufferJobData<Args>*>(userData);
    const InstanceBlocks blocks{data->blocks.data(), data->sizes.data(), data->blocks.size()};
    Pack(*data, blocks);
    DeleteWithLabel(data, kMemTempJobAlloc);
}

// Copies everything the packer needs out of the layout and the caller's arrays, then queues the
// job. The block memory itself is not copied, only its addresses, so it must stay valid until the
// returned fence completes.
template <class Args>
JobFence ScheduleJob(const InstancingLayout& layout, void* const* blocks, const int* sizes, uint32_t start,
                     uint32_t count, const Args& args)
{
    auto* data = NEW_WITH_LABEL(InstanceBufferJobData<Args>, kMemTempJobAlloc)(args, layout.sharedProperties);
    if (data == nullptr)
        return JobFence();
    const size_t bufferCount = layout.buffers.size();
    if (!data->properties.resize(layout.properties.size()) || !data->blocks.resize(bufferCount) ||
        !data->sizes.resize(bufferCount))
    {
        DeleteWithLabel(data, kMemTempJobAlloc);
        return JobFence();
    }
    std::copy(layout.properties.begin(), layout.properties.end(), data->properties.begin());
    for (size_t b = 0; b < bufferCount; ++b)
    {
        // The pointers and sizes are copied because BatchState reuses its arrays for the next
        // batch, possibly while this job is still waiting to run.
        data->blocks[b] = static_cast<uint8_t*>(blocks[b]);
        // A negative size would turn into a huge unsigned one, so it becomes 0.
        data->sizes[b] = sizes[b] > 0 ? uint32_t(sizes[b]) : 0;
    }
    data->contiguousGroupMask = layout.contiguousGroupMask;
    data->startInstance = start;
    data->instanceCount = count;
    // Without a job queue the packing is done right here. The empty fence then means that there is
    // nothing left to wait for.
    if (GetJobQueue() == nullptr)
    {
        InstanceBufferJob<Args>(data);
        return JobFence();
    }
    return ScheduleJobAndReturnFence(InstanceBufferJob<Args>, data);
}

// The working state of one instanced draw: blocks, sizes and the resized bindings.
struct BatchState
{
    // The bindings start as the layout's declared ones, which is what
    // PrepareInstancedConstantBuffers expects to find bound before the first batch.
    explicit BatchState(const InstancingLayout& layout)
        : blocks(kMemTempAlloc), sizes(kMemTempAlloc), bindings(kMemTempAlloc)
    {
        const size_t n = layout.buffers.size();
        blocks.resize(n);
        sizes.resize(n);
        bindings.resize(n);
        std::copy(layout.buffers.begin(), layout.buffers.end(), bindings.begin());
    }
    int Count() const { return int(bindings.size()); }
    dynamic_array<void*> blocks;
    dynamic_array<int> sizes;
    dynamic_array<CBBinding> bindings;
};

// Runs one batch through its fixed order: Prepare supplies the blocks and sizes that the job
// writes to, and the upload needs the job's fence to know when the blocks are filled.
template <class Args>
void FillAndUpload(GfxDevice& device, const InstancingLayout& layout, BatchState& state, uint32_t start,
                   uint32_t count, const Args& args, dynamic_array<JobFence>* keepFences = nullptr)
{
    PrepareInstancedConstantBuffers(layout, device, state.blocks.data(), state.bindings.data(),
                                    state.sizes.data(), count);
    JobFence fence =
        ScheduleInstanceBufferJob(layout, state.blocks.data(), state.sizes.data(), start, count, args);
    // Packing that was done inline returns a fence without a group, so there is nothing for the
    // caller to sync.
    if (keepFences != nullptr && fence.group != nullptr)
        keepFences->push_back(fence);
    device.UpdateConstantBuffersFromJob(fence, state.blocks.data(), state.bindings.data(), state.sizes.data(),
                                        state.Count());
}

void RestoreDeclaredBindings(GfxDevice& device, const InstancingLayout& layout, BatchState& state)
{
    // With a fixed array size the bindings were never changed, so there is nothing to undo.
    // Otherwise state.bindings still describes what the last batch bound and serves as the set to
    // replace.
    if (layout.runtimeArraySize)
        device.SetConstantBufferBindings(state.bindings.data(), layout.buffers.data(), state.Count(), 0);
}
} // namespace

// Works out two sizes per buffer: outSizes, the bytes the batch really fills, and the size in
// bindings, which may be rounded up. With stride and End() both 64, 40 instances fill 39 * 64 + 64
// = 2560 bytes. Rounded to 64 instances they bind 4096 bytes, while kInstancingExactSizes binds
// 2560.
void PrepareInstancedConstantBuffers(const InstancingLayout& layout, GfxDevice& device, void** outBlocks,
                                     CBBinding* bindings, int* outSizes, uint32_t instanceCount)
{
    const size_t count = layout.buffers.size();
    if (count == 0)
        return;
    const uint32_t flags = GetInstancingFlags();
    // Keeps the incoming bindings before they are overwritten below, since the device is given
    // both the old and the new set. From the second batch on, the old set is the previous batch's,
    // not the layout's.
    dynamic_array<CBBinding> declared(kMemTempAlloc);
    declared.resize(count);
    std::copy(bindings, bindings + count, declared.begin());
    uint32_t sized = instanceCount;
    // Rounding must not pass the layout's limit: 40 instances become 64, but only 50 if
    // maxInstanceCount is 50.
    if (layout.runtimeArraySize && (flags & kInstancingRoundedSizes) != 0)
        sized = std::min(layout.maxInstanceCount, RoundUpTo(instanceCount, kRoundedInstances));
    for (size_t b = 0; b < count; ++b)
    {
        const uint64_t used = BufferBytesFor(layout, b, instanceCount);
        outSizes[b] = int(std::min<uint64_t>(used, kInstancingBufferSizeLimit));
        // Fixed-size buffers keep their declared binding; only the scratch size follows the batch.
        if (!layout.runtimeArraySize)
            continue;
        bindings[b].size = (flags & kInstancingExactSizes) != 0
                               ? outSizes[b]
                               : int(RoundUpTo(BufferBytesFor(layout, b, sized), kRoundedBufferBytes));
    }
    if (layout.runtimeArraySize)
        device.SetConstantBufferBindings(declared.data(), bindings, int(count), int(sized));
    device.AllocateConstantBufferScratch(outBlocks, 0, outSizes, int(count));
}

// The blocks and sizes arrays may be reused as soon as this returns, but the memory the blocks
// point to is written until the fence completes.
JobFence ScheduleInstanceBufferJob(const InstancingLayout& layout, void* const* blocks, const int* sizes,
                                   uint32_t startInstance, uint32_t instanceCount, const RenderLoopArgs& args)
{
    return ScheduleJob(layout, blocks, sizes, startInstance, instanceCount, args);
}

JobFence ScheduleInstanceBufferJob(const InstancingLayout& layout, void* const* blocks, const int* sizes,
                                   uint32_t startInstance, uint32_t instanceCount, const DrawAPIArgs& args)
{
    return ScheduleJob(layout, blocks, sizes, startInstance, instanceCount, args);
}

// Cuts the instances wherever the batching key or submesh changes, or the batch is full. Keys A A
// A B B with a limit of 4 give three runs: start 0 count 3 at batch position 0; start 3 count 1 at
// position 3 with keysChanged; and start 4 count 1 at position 0 without it, because only the
// batch ended there.
void CutInstanceRuns(const RenderLoopArgs& args, uint32_t instanceCount, uint32_t maxInstanceCount,
                     dynamic_array<InstanceRun>& runs)
{
    runs.clear();
    if (instanceCount == 0 || maxInstanceCount == 0)
        return;
    // The first run keeps InstanceRun's default start, batch position and keysChanged; only its
    // count is set here.
    InstanceRun current;
    auto keyOf = [&](uint32_t i, int32_t* key, int32_t* subMesh)
    {
        // An instance without a valid node gets key 0 and submesh 0, so neighbours of that kind
        // fall into one run.
        const RenderNode* node = RenderLoopInstanceNode(args, i, subMesh);
        *key = node != nullptr ? node->batchingKey : 0;
    };
    int32_t runKey = 0, runSub = 0;
    keyOf(0, &runKey, &runSub);
    for (uint32_t i = 1; i < instanceCount; ++i)
    {
        int32_t key = 0, sub = 0;
        keyOf(i, &key, &sub);
        const bool keysDiffer = key != runKey || sub != runSub;
        // The place instance i would take in the current batch: its distance from the run's start
        // plus the run's own place in the batch.
        const uint32_t position = (i - uint32_t(current.start)) + uint32_t(current.batchPosition);
        const bool full = position >= maxInstanceCount;
        if (!keysDiffer && !full)
            continue;
        current.count = int32_t(i) - current.start;
        runs.push_back(current);
        current.start = int32_t(i);
        // A key change alone stays in the same batch and continues at the next position; a full
        // batch starts again at 0, even if the key changes at the same instance.
        current.batchPosition = full ? 0 : int32_t(position);
        current.keysChanged = keysDiffer;
        runKey = key;
        runSub = sub;
    }
    // The loop stores a run only when the next one begins, so the last run is closed here.
    current.count = int32_t(instanceCount) - current.start;
    runs.push_back(current);
}

// Draws each run with one call, while packing and uploading happen once per batch. Several runs
// with different state can therefore read from the same buffers, each beginning at its own base
// instance.
void DrawInstancedRenderLoop(GfxDevice& device, const InstancingLayout& layout,
                             const RenderLoopArgs& givenArgs, SetupInstancedRunFunc setupRun, void* userData)
{
    if (!layout.IsInstanced() || setupRun == nullptr)
        return;
    RenderLoopArgs args = givenArgs;
    // The unit offsets depend on the layout's built-ins, so they are set on a copy and whatever
    // the caller put there is ignored.
    SetRenderLoopUnitLayout(args, layout.builtinMask);
    // Units left over after the last complete instance are dropped: 23 units at 11 per instance
    // give 2 instances.
    const uint32_t instanceCount = args.unitCount / uint32_t(args.unitsPerInstance);
    int32_t firstSub = 0;
    const RenderNode* first = RenderLoopInstanceNode(args, 0, &firstSub);
    if (instanceCount == 0 || first == nullptr)
        return;
    const uint32_t matrixBits = (1u << kInstancingObjectToWorld) | (1u << kInstancingWorldToObject);
    // When the matrices come from the instancing buffers, only the sign of the scale is set on the
    // device; otherwise the first node's matrix serves the whole draw. In both cases the first
    // instance decides for all of them.
    if ((layout.builtinMask & matrixBits) != 0)
        device.SetOddNegativeScale((first->transformType & kTransformOddNegativeScale) != 0);
    else
        device.SetWorldMatrixAndType(first->worldMatrix, first->transformType);
    dynamic_array<InstanceRun> runs(kMemTempAlloc);
    CutInstanceRuns(args, instanceCount, layout.maxInstanceCount, runs);
    const int32_t baseInstanceId = BaseInstanceNameId();
    ShaderPropertySheet perDraw;
    perDraw.SetFloat(baseInstanceId, 0.0f);
    BatchState state(layout);
    InstancedDrawBuffers draw;
    uint32_t result = 0;
    for (const InstanceRun& run : runs)
    {
        // Position 0 marks the start of a batch. The fill covers every run of that batch, not just
        // this one, so the following runs with a non-zero position draw from data that is already
        // uploaded.
        if (run.batchPosition == 0)
        {
            const uint32_t batch = std::min(layout.maxInstanceCount, instanceCount - uint32_t(run.start));
            FillAndUpload(device, layout, state, uint32_t(run.start), batch, args, args.jobFences);
        }
        // A run that was split off only because the batch was full reuses the buffers and result
        // of the previous setup. The draw record is cleared first so that nothing from an earlier
        // setup remains in it.
        if (run.keysChanged)
        {
            int32_t subMesh = 0;
            const RenderNode* node = RenderLoopInstanceNode(args, uint32_t(run.start), &subMesh);
            draw = InstancedDrawBuffers();
            result = setupRun(node != nullptr ? node->renderer : nullptr, userData, subMesh, &draw);
        }
        // Setup declined this run by leaving bit 0 clear. Its instances were packed anyway, so the
        // positions of the other runs in the batch still hold.
        if ((result & 1) == 0)
            continue;
        // The added half puts the value midway between two integers: position 3 is passed as 3.5,
        // which truncates to 3 even with a small rounding error.
        perDraw.SetFloat(baseInstanceId, float(run.batchPosition) + 0.5f);
        device.ApplyShaderPropertiesCopied(perDraw);
        // The range is copied because a later run may reuse draw with a different instance count.
        DrawBuffersRange range = draw.range;
        range.instanceCount = uint32_t(run.count);
        device.DrawBuffers(draw.indexBuffer, draw.streams, draw.streamCount, &range, 1, draw.declaration);
    }
    RestoreDeclaredBindings(device, layout, state);
}

namespace
{
// The block's values the pass reads as plain values, and its textures and buffers, in a sheet of its own.
void CopyPlainValues(const InstancingLayout& layout, const ShaderPropertySheet& block,
                     ShaderPropertySheet& out)
{
    for (size_t i = 0; i < block.GetPropertyCount(); ++i)
    {
        int32_t nameId = -1;
        ShaderPropertyKind kind = ShaderPropertyKind::Float;
        int count = 0;
        block.GetPropertyAt(i, &nameId, &kind, &count);
        if (kind == ShaderPropertyKind::Texture)
        {
            if (const ShaderPropertyTexture* texture = block.GetTexture(nameId))
                out.SetTexture(nameId, texture->textureID, texture->dimension);
            continue;
        }
        if (kind == ShaderPropertyKind::Buffer)
        {
            intptr_t handle = 0;
            if (block.GetBuffer(nameId, &handle))
                out.SetBuffer(nameId, handle);
            continue;
        }
        const InstancedPropertyUsage* usage = FindPropertyUsage(layout, nameId);
        if (usage == nullptr || usage->usage != InstancedUsage::Plain)
            continue;
        int valueCount = 0;
        const uint32_t* lanes = block.GetValue(nameId, kind, &valueCount, nullptr);
        if (lanes == nullptr || valueCount <= 0)
            continue;
        // Values are stored as 32-bit lanes and are read here as the floats the setters take.
        const float* values = reinterpret_cast<const float*>(lanes);
        if (kind == ShaderPropertyKind::Float)
            out.SetFloats(nameId, values, valueCount);
        else if (kind == ShaderPropertyKind::Vector)
            out.SetVectors(nameId, reinterpret_cast<const float(*)[4]>(values), valueCount);
        else
            out.SetMatrices(nameId, reinterpret_cast<const float(*)[16]>(values), valueCount);
    }
}
} // namespace

// The number of instances is the number of matrices in the block, so without a block or without
// matrices nothing is drawn. With 1200 matrices and a limit of 500 it draws batches of 500, 500
// and 200.
void DrawInstancedApi(GfxDevice& device, const InstancingLayout& layout,
                      const ShaderPropertySheet* properties, const float (*band1)[4], const float (*band2)[4],
                      const float* occlusion, int32_t probeSetIndex, const InstancedDrawBuffers& buffers)
{
    if (!layout.IsInstanced())
        return;
    device.SetOddNegativeScale(false);
    DrawAPIArgs args;
    InitDrawAPIArgs(args, properties, band1, band2, occlusion, probeSetIndex);
    int matrixCount = 0;
    if (properties == nullptr || properties->GetValue(args.objectToWorldNameId, ShaderPropertyKind::Matrix,
                                                      &matrixCount, nullptr) == nullptr)
        matrixCount = 0;
    if (matrixCount <= 0)
    {
        // InitDrawAPIArgs has already taken a reference on the block, so this early exit must give
        // it back too.
        DestroyDrawAPIArgs(args);
        return;
    }
    ShaderPropertySheet perDraw;
    // Each batch is packed from the beginning of its blocks, so the base instance is 0 for all of
    // them and these values need applying only once, before the loop.
    perDraw.SetFloat(BaseInstanceNameId(), 0.0f);
    CopyPlainValues(layout, *properties, perDraw);
    device.ApplyShaderPropertiesCopied(perDraw);
    BatchState state(layout);
    const uint32_t total = uint32_t(matrixCount);
    for (uint32_t start = 0; start < total; start += layout.maxInstanceCount)
    {
        const uint32_t batch = std::min(total - start, layout.maxInstanceCount);
        // No fences are kept here: each job holds its own reference on the property block, so the
        // reference in args can be dropped at the end without waiting.
        FillAndUpload(device, layout, state, start, batch, args);
        DrawBuffersRange range = buffers.range;
        range.instanceCount = batch;
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                           buffers.declaration);
    }
    RestoreDeclaredBindings(device, layout, state);
    DestroyDrawAPIArgs(args);
}

// Uploads a full batch of maxInstanceCount instances without drawing. As the property block is
// empty and no probe values are given, each value comes from the layout's shared sheet or a
// default. It answers false, having uploaded nothing, when the layout's array size is fixed or the
// layout is not instanced.
bool FillDefaultInstanceData(GfxDevice& device, const InstancingLayout& layout)
{
    if (!layout.runtimeArraySize || !layout.IsInstanced())
        return false;
    // Made on the heap: the job that packs from it may outlive this call.
    ShaderPropertySheet* empty = ShaderPropertySheet::Create(kMemShader);
    if (empty == nullptr)
        return false;
    DrawAPIArgs args;
    InitDrawAPIArgs(args, empty, nullptr, nullptr, nullptr, -1);
    empty->Release(); // the record's reference keeps it
    BatchState state(layout);
    FillAndUpload(device, layout, state, 0, layout.maxInstanceCount, args);
    RestoreDeclaredBindings(device, layout, state);
    DestroyDrawAPIArgs(args);
    return true;
}
