#pragma once
// Instanced drawing of a shader pass: the instances are cut into batches that fit the pass's
// InstancingLayout, each batch's instancing constant buffers are filled on a job-system worker (the
// instance-buffer job, whose packers are InstancePacking.h) and uploaded by the device once the job's
// fence is complete, and the draw calls are issued. Two entry paths: the render loop's
// (DrawInstancedRenderLoop, values from render nodes and per-instance units) and explicit draws
// (DrawInstancedApi, values from the call's property block).
//
// Threads: the draws run on the main thread (or the thread that records rendering); a job reads only
// its copies, the render nodes and the sheets, which must not change until its fence completes. The
// layout's shared sheet is not reference-counted here: it must outlive the draws' jobs.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/RenderServices/InstancePacking.h"
#include "Runtime/GfxDevice/RenderServices/InstancingLayout.h"
#include "Runtime/Jobs/JobTypes.h"

class GfxDevice;
struct RenderNode;
struct VertexDeclaration;

// One consecutive range of instances drawn by one call.
struct InstanceRun
{
    int32_t start = 0;
    int32_t count = 0;
    // The run's first instance's position in its batch (0 when the run opens a new batch).
    int32_t batchPosition = 0;
    // The batching key or submesh differs from the run before (true for the first run).
    bool keysChanged = true;
};
// Cuts the render loop's instances into runs: a run ends where the batching key or submesh changes
// (the next run continues the batch while it has room) or where the batch is full.
void CutInstanceRuns(const RenderLoopArgs& args, uint32_t instanceCount, uint32_t maxInstanceCount,
                     dynamic_array<InstanceRun>& runs);

// What a run draws with: buffers, declaration and one draw range (its instance count and base
// instance are set per run).
struct InstancedDrawBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    const VertexStreamSource* streams = nullptr;
    int32_t streamCount = 0;
    VertexDeclaration* declaration = nullptr;
    DrawBuffersRange range;
};
// Prepares the pass for a run (its renderer's lightmap and probe textures, for one) and fills what it
// draws with; bit 0 of the answer means "draw".
using SetupInstancedRunFunc = uint32_t (*)(const void* renderer, void* userData, int32_t subMesh,
                                           InstancedDrawBuffers* out);

// Sizes the scratch blocks of one batch of instanceCount instances (outSizes, one per buffer), resizes
// the bindings when the layout sizes its arrays at run time, and allocates the blocks on the device.
void PrepareInstancedConstantBuffers(const InstancingLayout& layout, GfxDevice& device, void** outBlocks,
                                     CBBinding* bindings, int* outSizes, uint32_t instanceCount);
// Schedules the packing of instances [start, start + count) into the blocks; answers the job's fence.
JobFence ScheduleInstanceBufferJob(const InstancingLayout& layout, void* const* blocks, const int* sizes,
                                   uint32_t startInstance, uint32_t instanceCount,
                                   const RenderLoopArgs& args);
JobFence ScheduleInstanceBufferJob(const InstancingLayout& layout, void* const* blocks, const int* sizes,
                                   uint32_t startInstance, uint32_t instanceCount, const DrawAPIArgs& args);

// Draws one instanced render-loop draw over the arguments' units (their unit layout follows the
// layout's built-ins). The device waits for each batch's job before it uploads the batch.
void DrawInstancedRenderLoop(GfxDevice& device, const InstancingLayout& layout, const RenderLoopArgs& args,
                             SetupInstancedRunFunc setupRun, void* userData);
// Draws one explicit instanced draw: as many instances as the block's "durez_ObjectToWorldArray" holds
// (none without it), in batches of the layout's maximum.
void DrawInstancedApi(GfxDevice& device, const InstancingLayout& layout,
                      const ShaderPropertySheet* properties, const float (*band1)[4], const float (*band2)[4],
                      const float* occlusion, int32_t probeSetIndex, const InstancedDrawBuffers& buffers);
// With run-time array sizes: fills the layout's buffers for its maximum instance count from an empty
// block and default values and uploads them (shader pre-warming). False otherwise.
bool FillDefaultInstanceData(GfxDevice& device, const InstancingLayout& layout);
