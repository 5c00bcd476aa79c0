#pragma once
// The deferred loop's G-buffer drawing: the opaque queue is copied, sorted and classified (on
// worker jobs: the sort, then the classification chained on it), the entries that stay deferred are
// drawn with the "DEFERRED" passes of their deferred sub-shader through the device's asynchronous
// commands, each draw with the G-buffer stencil state and its own reference, and the others are
// handed back as the forward leftovers.
//
// The caller (the deferred loop) owns the targets: it binds and clears them before the jobs and
// reads them after. The loop object is immutable once the jobs start; each chunk has its own batch
// renderer and draw state.
//
// Threads: prepare, the leftovers and the job set-up on the main thread; the chunks wherever the
// device runs its asynchronous commands. The device returns only once every chunk ran.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ObjectLighting.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class RenderNodeQueue;
struct RenderNode;
struct DeviceStencilState;

struct DeferredGBufferInput
{
    // Null: the shader's own form and the material's own pass application.
    ForwardShaderLookupFunc shaderLookup = nullptr;
    void* shaderLookupUserData = nullptr;
    ForwardPassApplyFunc applyPass = nullptr;
    void* applyPassUserData = nullptr;
    ObjectLightingContext lighting;
    bool enableDynamicBatching = true;
    int32_t opaqueSortMode = 0;
    bool deviceHiddenSurfaceRemoval = false;
    float shadowDistance = 0.0f;
    bool mainLightMixed = false;
    DeferredShadowMaskMode shadowMaskMode = DeferredShadowMaskMode::None;
    // The layers at least one visible light leaves out (the loop sets it from its lights).
    uint32_t lightCullingMaskUnion = 0xFFFFFFFFu;
    // The device's global stencil reference bits, OR'ed into every draw's reference.
    uint8_t globalStencilBits = 0;
};

// One entry's sort key and classification input from its node, and its shader's form through
// `lookup` (null: the shader's own form). The form is empty when the entry has no shader or material.
ForwardShaderView GatherDeferredEntry(const RenderNode& node, const RenderQueueEntry& entry,
                                      const ObjectLightingContext& lighting, ForwardShaderLookupFunc lookup,
                                      void* lookupUserData, ForwardEntrySortKey& key,
                                      DeferredEntryInfo& info);

struct DeferredGBufferLoop
{
    explicit DeferredGBufferLoop(MemLabelId label);
    // Completes the sort and classification jobs still reading the loop.
    ~DeferredGBufferLoop();
    DeferredGBufferLoop(const DeferredGBufferLoop&) = delete;
    DeferredGBufferLoop& operator=(const DeferredGBufferLoop&) = delete;

    RenderNodeQueue* nodes = nullptr;
    ForwardPassApplyFunc applyPass = nullptr;
    void* applyPassUserData = nullptr;
    dynamic_array<RenderQueueEntry> entries;
    // Per entry: its shader's runtime form (null: not drawn deferred), keys and classification input.
    dynamic_array<const ShaderScript::IntShader*> forms;
    dynamic_array<ForwardEntrySortKey> keys;
    dynamic_array<DeferredEntryInfo> infos;
    dynamic_array<uint32_t> order;
    DeferredSortInput sortInput;
    DeferredClassifyInput classifyInput;
    DeferredClassifyResult classification;
    GfxStencilState stencilState;
    uint8_t globalStencilBits = 0;
    // The passes drawn (type 10, "DEFERRED", for the G-buffer). With `stencilRefs` (one per entry) the
    // references are taken from it and an entry of reference 0 is not drawn; with `setStencil` false
    // the stencil state is left as it is (the legacy deferred final pass).
    ShaderPassType passType = ShaderPassType::Deferred;
    const uint8_t* stencilRefs = nullptr;
    bool setStencil = true;
    // The keywords every pass is applied with, before the material's own (the legacy deferred final
    // pass's DUREZ_HDR_ON for an HDR light buffer).
    ShaderKeywordSet keywords;
    // The frame's ambient and probes: each drawn object's spherical harmonics by its probe mode.
    ObjectLightingContext lighting;
    bool dynamicBatching = true;
    JobFence sortFence;
    JobFence classifyFence;
};

// Copies the queue, gathers each entry's deferred sub-shader (its replacement's, else the shader's
// deferred one, stored back into the copy), lightmaps, probe mode, layer and bounds, and schedules the
// sort and the classification after it. Main thread.
void DeferredGBufferPrepare(DeferredGBufferLoop& loop, const RenderLoopContext& context,
                            const dynamic_array<RenderQueueEntry>& queue, const DeferredGBufferInput& input);
// Waits for the classification (and so the sort): the order and the leftovers are final afterwards.
void DeferredGBufferSync(DeferredGBufferLoop& loop);
// Appends the classified leftovers to the caller's queue in the sorted order.
void DeferredGBufferAppendLeftovers(const DeferredGBufferLoop& loop,
                                    dynamic_array<RenderQueueEntry>& leftovers);
// Draws [first, end) of the sorted order with its own batch renderer.
void DeferredGBufferChunk(const DeferredGBufferLoop& loop, GfxDevice& device, size_t first, size_t end);
// Splits the order over the device's jobs as the forward loop does and runs them.
void DeferredGBufferExecuteJobs(const DeferredGBufferLoop& loop, GfxDevice& device);
