/*
 * Draws the opaque queue into the G-buffer in steps that share one DeferredGBufferLoop. Prepare
 * copies the queue, gathers a sort key and classification input per entry, and starts a sort
 * followed by a classification. ExecuteJobs cuts the sorted order into ranges and runs one chunk
 * per range, which skips what the classification sent to forward and batches the rest by draw
 * state. Sync must come before AppendLeftovers, unless ExecuteJobs has already waited on the
 * fences. The per-entry arrays are indexed by queue position, and only the order array holds the
 * sorted sequence.
 */
#include "Runtime/Camera/RenderLoops/DeferredGBufferPass.h"

#include <algorithm>
#include <vector>

#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/Camera/RenderLoops/RenderLoopNodeAccess.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"

using ShaderScript::IntShader;

namespace
{
// The shader's deferred sub-shader: the one chosen for the path its "DEFERRED" passes serve (the
// shaders number their paths by pass type, not as the render loops do).
int32_t ShaderDeferredSubShader(const IntShader& form)
{
    // The result indexes a fixed-size array, so a path outside it gives -1, which
    // DeferredSubShader turns into null.
    const int path = ShaderRenderingPathOfPassType(ShaderPassType::Deferred);
    return path >= 0 && path < kShaderRenderingPathCount ? form.pathSubShader[path] : -1;
}

// The entry's sub-shader for the G-buffer: the replacement's match, else the shader's deferred one.
const ShaderScript::SubShader* DeferredSubShader(const IntShader* form, const RenderQueueEntry& entry)
{
    if (form == nullptr)
        return nullptr;
    // A non-negative index on the entry wins over the shader's own choice. Prepare stores the
    // resolved index back into its copy, so when the chunk asks again for the same entry it gets
    // the same sub-shader by this first branch.
    const int32_t index = entry.subShaderIndex >= 0 ? entry.subShaderIndex : ShaderDeferredSubShader(*form);
    if (index < 0 || size_t(index) >= form->subShaders.size())
        return nullptr;
    // The slot itself can be null, so callers test the result even after the range check.
    return form->subShaders[size_t(index)];
}

// Reorders the index array in place. Its size is fixed by Prepare, so other code may read the
// size, but not the contents, while this runs.
void SortJob(void* userData)
{
    DeferredGBufferLoop& loop = *static_cast<DeferredGBufferLoop*>(userData);
    SortDeferredOrder(loop.sortInput, loop.order.data(), loop.order.size());
}

// Reads the order that SortJob writes, so it may only run after it.
void ClassifyJob(void* userData)
{
    DeferredGBufferLoop& loop = *static_cast<DeferredGBufferLoop*>(userData);
    ClassifyDeferredEntries(loop.classifyInput, loop.classification);
}

// One range of the sorted order as a device command. It only points at the loop, which therefore
// has to outlive the execution.
class DeferredRenderLoopScratch final : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    void Execute() override
    {
        if (device != nullptr)
            DeferredGBufferChunk(*loop, *device, first, end);
    }
    const DeferredGBufferLoop* loop = nullptr;
    size_t first = 0;
    size_t end = 0;
};
} // namespace

ForwardShaderView GatherDeferredEntry(const RenderNode& node, const RenderQueueEntry& entry,
                                      const ObjectLightingContext& lighting, ForwardShaderLookupFunc lookup,
                                      void* lookupUserData, ForwardEntrySortKey& key, DeferredEntryInfo& info)
{
    // Every negative index becomes -1, so nodes outside static batches share one key value.
    key.staticBatchIndex = node.staticBatchIndex >= 0 ? node.staticBatchIndex : -1;
    key.staticBatchFirstSubMesh = node.staticBatchFirstSubMesh;
    key.lightmapIndices = LightmapIndices(node);
    // Keeps the low 16 bits only: a sorting key of 0x12345 gives 0x2345.
    key.nodeOrder = uint16_t(node.sortingKey & 0xFFFFu);
    const bool lightmapped = IsLightmapped(node);
    info.receivesShadows = (node.rendererFlags & kRendererFlagsReceiveShadows) != 0;
    info.hasBakedLightmap = lightmapped;
    info.hasLightmap = lightmapped || HasDynamicLightmap(node);
    info.probeMode = EntryProbeMode(lighting, node, lightmapped);
    info.layer = int32_t(node.layer);
    // The box is stored as centre and half size: centre 5 with extent 2 on an axis gives 3 and 7.
    info.boundsMin = node.worldAABB.m_Center - node.worldAABB.m_Extent;
    info.boundsMax = node.worldAABB.m_Center + node.worldAABB.m_Extent;
    // The material slot sits above the lowest bit of materialIndex, so a stored 7 means slot 3.
    // The node's key and info fields are filled before this test, so an entry without shader or
    // material is still sorted and classified with real node data.
    if (entry.shader == nullptr || EntryMaterial(node, uint32_t(entry.materialIndex) >> 1) == nullptr)
        return ForwardShaderView();
    const ForwardShaderView view =
        (lookup != nullptr ? lookup : &OwnShaderForm)(lookupUserData, entry.shader);
    key.shaderID = view.instanceID;
    // The shadow caster flag comes from the first sub-shader, whichever one the entry is drawn
    // with.
    if (view.form != nullptr && !view.form->subShaders.empty() && view.form->subShaders[0] != nullptr)
        info.hasShadowCaster = view.form->subShaders[0]->castsShadows;
    return view;
}

DeferredGBufferLoop::DeferredGBufferLoop(MemLabelId label)
    : entries(label), forms(label), keys(label), infos(label), order(label), classification(label)
{
}

// The jobs hold a raw pointer to this object, so its arrays must not be freed before both have
// finished.
DeferredGBufferLoop::~DeferredGBufferLoop()
{
    SyncFence(classifyFence);
    SyncFence(sortFence);
}

void DeferredGBufferPrepare(DeferredGBufferLoop& loop, const RenderLoopContext& context,
                            const dynamic_array<RenderQueueEntry>& queue, const DeferredGBufferInput& input)
{
    loop.nodes = context.nodes;
    loop.applyPass = input.applyPass;
    loop.applyPassUserData = input.applyPassUserData;
    loop.dynamicBatching = input.enableDynamicBatching;
    loop.globalStencilBits = input.globalStencilBits;
    loop.lighting = input.lighting;
    loop.stencilState = DeferredGBufferStencilState();
    // The copy lets the resolved sub-shader index be written below without changing the caller's
    // queue.
    loop.entries.assign(queue.begin(), queue.end());
    const size_t count = loop.entries.size();
    // The arrays must have equal length, because one index is used across them. On failure all are
    // emptied and no job is scheduled, so ExecuteJobs finds an empty order and returns.
    if (!loop.forms.resize(count, nullptr) || !loop.keys.resize(count) || !loop.infos.resize(count) ||
        !loop.order.resize(count))
    {
        ErrorString("Deferred shading: no memory for the G-buffer queue");
        loop.entries.clear();
        loop.forms.clear();
        loop.keys.clear();
        loop.infos.clear();
        loop.order.clear();
        return;
    }
    const ForwardShaderLookupFunc lookup =
        input.shaderLookup != nullptr ? input.shaderLookup : &OwnShaderForm;
    const size_t nodeCount = loop.nodes != nullptr ? loop.nodes->GetNodeCount() : 0;
    for (size_t i = 0; i < count; ++i)
    {
        // The order starts as the identity and is set before any skip, so the sort gets a complete
        // permutation: three entries start as 0, 1, 2.
        loop.order[i] = uint32_t(i);
        RenderQueueEntry& entry = loop.entries[i];
        DeferredEntryInfo& info = loop.infos[i];
        info = DeferredEntryInfo();
        // With no node queue the count is 0, so every entry stops here and GetNode is not reached.
        // The entry stays in the order with hasDeferredSubShader false, which makes the chunk pass
        // over it.
        if (entry.nodeIndex >= nodeCount)
            continue;
        const RenderNode& node = loop.nodes->GetNode(entry.nodeIndex);
        const ForwardShaderView view = GatherDeferredEntry(node, entry, input.lighting, lookup,
                                                           input.shaderLookupUserData, loop.keys[i], info);
        const ShaderScript::SubShader* subShader = DeferredSubShader(view.form, entry);
        if (subShader == nullptr)
            continue;
        info.hasDeferredSubShader = true;
        loop.forms[i] = view.form;
        // The draw key is built from this field, so it must hold the real index rather than a
        // negative marker.
        if (entry.subShaderIndex < 0)
            entry.subShaderIndex = int16_t(ShaderDeferredSubShader(*view.form));
    }

    // The inputs borrow the arrays' storage, so resizing an array before the jobs finish would
    // leave them with dangling pointers.
    loop.sortInput.entries = loop.entries.data();
    loop.sortInput.keys = loop.keys.data();
    loop.sortInput.distanceSort =
        ForwardDistanceSortEnabled(input.opaqueSortMode, input.deviceHiddenSurfaceRemoval);
    DeferredClassifyInput& classify = loop.classifyInput;
    classify.entries = loop.entries.data();
    classify.infos = loop.infos.data();
    classify.order = loop.order.data();
    classify.count = count;
    classify.shadowDistance = input.shadowDistance;
    const float* m = context.worldToCameraMatrix.m_Data;
    // Takes the negated elements 2, 6 and 10 of the matrix; an identity matrix gives the axis (0,
    // 0, -1).
    classify.viewAxis = Vector3f(-m[2], -m[6], -m[10]);
    classify.cameraPosition = context.cameraPosition;
    classify.mainLightMixed = input.mainLightMixed;
    classify.shadowMaskMode = input.shadowMaskMode;
    classify.lightCullingMaskUnion = input.lightCullingMaskUnion;
    // Nothing here changes the entries, infos or order again until the classification completed.
    if (GetJobQueue() != nullptr)
    {
        // The classification is chained on the sort's fence because it walks the sorted order.
        // Without a job queue the same two functions run here in the same sequence.
        ScheduleJobWithFence(loop.sortFence, &SortJob, &loop);
        ScheduleJobWithFenceAndDependency(loop.classifyFence, &ClassifyJob, &loop, loop.sortFence);
    }
    else
    {
        SortJob(&loop);
        ClassifyJob(&loop);
    }
}

void DeferredGBufferSync(DeferredGBufferLoop& loop)
{
    SyncFence(loop.classifyFence);
    SyncFence(loop.sortFence);
}

void DeferredGBufferAppendLeftovers(const DeferredGBufferLoop& loop,
                                    dynamic_array<RenderQueueEntry>& leftovers)
{
    // The indices refer to queue positions, not to places in the sorted order, so they address the
    // entries directly.
    for (uint32_t index : loop.classification.leftoverIndices)
    {
        if (index < loop.entries.size())
            leftovers.push_back(loop.entries[index]);
    }
}

// Walks the range, sets the per-object values through the trackers, applies a pass only when the
// draw state changes, and hands each node to the batch renderer. The loop is only read, so several
// chunks can share it.
void DeferredGBufferChunk(const DeferredGBufferLoop& loop, GfxDevice& device, size_t first, size_t end)
{
    if (loop.nodes == nullptr)
        return;
    // A range reaching past the order is cut short, and one starting past its end draws nothing.
    end = std::min(end, loop.order.size());
    const dynamic_array<uint8_t>& toForward = loop.classification.toForward;
    BatchRenderer batch(device, *loop.nodes, loop.dynamicBatching, true, false);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    DeviceStencilState* stencil = device.CreateStencilState(loop.stencilState);
    LightmapSTRecord lightmapST;
    LightmapSTRecordCreate(lightmapST, batch);
    DrawState previous;
    bool hasPrevious = false;
    ShaderKeywordSet keywords;
    ShaderKeywordSet shKeywords;
    SHTracker sh;
    SHTrackerCreate(sh, batch, builtins, shKeywords, nullptr);
    LodFadeTracker lodFade;
    LodFadeTrackerCreate(lodFade, batch);
    for (size_t k = first; k < end; ++k)
    {
        const uint32_t index = loop.order[k];
        // The forward marks are indexed by entry, with bit 0 meaning the entry is drawn forward.
        // An index beyond that array counts as unmarked, so the entry stays deferred.
        if (index >= loop.entries.size() || loop.forms[index] == nullptr ||
            (index < toForward.size() && (toForward[index] & 1u) != 0) ||
            !loop.infos[index].hasDeferredSubShader)
            continue;
        const RenderQueueEntry& entry = loop.entries[index];
        const RenderNode& node = loop.nodes->GetNode(entry.nodeIndex);
        const uint32_t materialIndex = uint32_t(entry.materialIndex) >> 1;
        SharedMaterialData* material = EntryMaterial(node, materialIndex);
        const ShaderScript::SubShader* subShader = DeferredSubShader(loop.forms[index], entry);
        if (material == nullptr || subShader == nullptr)
            continue;
        const bool negative = (node.transformType & kTransformOddNegativeScale) != 0;
        ObjectLightmapInput lightmaps;
        lightmaps.lightmapIndices = LightmapIndices(node);
        lightmaps.staticST = node.lightmapST;
        lightmaps.dynamicST = node.lightmapSTDynamic;
        lightmaps.staticallyBatched = node.staticBatchIndex >= 0;
        lightmaps.rendererKind = node.RendererKind();
        // Per-object values have to be set before the node is added: a change flushes the earlier
        // nodes with their old values, and the new value goes to the node added next.
        SetObjectLightmapST(lightmapST, lightmaps);
        ObjectLightingObject object;
        object.mode = loop.infos[index].probeMode;
        // An anchor is worked out only for the three modes that use probes; the other modes leave
        // it at its default.
        if (object.mode == ObjectProbeMode::BakedProbes || object.mode == ObjectProbeMode::RealtimeProbes ||
            object.mode == ObjectProbeMode::BakedAndRealtime)
            EntryProbeAnchor(loop.lighting, node, object.anchor);
        SetObjectSH(sh, loop.lighting, object);
        const uint8_t reference =
            loop.stencilRefs != nullptr
                ? loop.stencilRefs[index]
                : DeferredGBufferStencilRef(loop.infos[index], loop.classification.lightLayerStencil,
                                            loop.globalStencilBits);
        // Zero means "do not draw" only for references supplied by the caller. A computed
        // reference of 0 is still drawn.
        if (loop.stencilRefs != nullptr && reference == 0)
            continue;
        LodFadeTrackerSet(lodFade, node.lodFade);
        for (size_t p = 0; p < subShader->passes.size(); ++p)
        {
            ShaderScript::Pass* pass = subShader->passes[p];
            if (pass == nullptr || pass->passType != loop.passType)
                continue;
            DrawState next;
            next.sharedMaterial = material;
            next.shader = entry.shader;
            next.pass = pass;
            // Packs the sub-shader index with one flag each for mirrored scale and an active LOD
            // fade. A fade of 0.5 sets the fade flag, while 0 or a negative fade leaves it clear.
            next.drawKey = (uint32_t(entry.subShaderIndex) & kDrawKeySubShaderMask) |
                           (negative ? kDrawKeyNegativeScale : 0u) |
                           (node.lodFade > 0.0f ? kDrawKeyLODFade : 0u);
            next.lightmapIndices = LightmapIndices(node);
            next.stencilRef = reference;
            // The stencil reference takes part in the comparison because it is device state: nodes
            // with different references cannot share a batch.
            if (!hasPrevious || !DrawStateEqualsWithStencil(previous, next))
            {
                // Pending nodes belong to the previous state, so they must be drawn before the
                // sign, pass or stencil changes.
                batch.Flush();
                previous = next;
                hasPrevious = true;
                SetWorldTransformSign(builtins, negative);
                // Starts again from the loop's set, so keywords chosen for the previous material
                // do not carry over.
                keywords = loop.keywords;
                SetLodFadeKeyword(keywords, (next.drawKey & kDrawKeyLODFade) != 0);
                BatchPassInfo info;
                info.supportsInstancing = pass->hasInstancingVariant;
                info.supportsProceduralInstancing = pass->hasProceduralInstancingVariant;
                info.materialFlags = (material->flags & kSharedMaterialInstancingVariants) != 0
                                         ? kBatchMaterialInstancingEnabled
                                         : 0u;
                // Only the low two bits are kept, which covers the tag values 0 to 2.
                info.disableBatching = uint8_t(loop.forms[index]->disableBatching & 3);
                if (loop.applyPass == nullptr)
                    batch.ApplyShaderPass(*material, *pass, int(p), 0, false, info, keywords);
                else
                {
                    // The mode is chosen first because it writes its keywords into the set that
                    // the callback then applies the pass with. SetAppliedPass then records the
                    // returned handle along with that mode.
                    const BatchInstancingMode mode = batch.ChooseInstancingMode(0, info, keywords);
                    batch.SetAppliedPass(
                        loop.applyPass(loop.applyPassUserData, device, *material, *pass, keywords), mode,
                        false, info);
                }
                if (loop.setStencil)
                    device.SetStencilState(stencil, reference);
            }
            BatchItem item;
            item.nodeIndex = int32_t(entry.nodeIndex);
            item.subMeshIndex = entry.subMeshIndex;
            // The slot goes into bits 16 to 31, so slot 3 gives 0x30000. The low byte stays zero
            // for the vector count the batch renderer writes.
            item.flags = materialIndex << kBatchItemMaterialShift;
            batch.Add(item);
        }
    }
    // The last batch still needs the current sign and pass, so it is drawn before the values are
    // reset.
    batch.Flush();
    // Puts the sign back to positive, since a mirrored last object would otherwise leave -1 for
    // whatever draws next on this device.
    SetWorldTransformSign(builtins, false);
    device.SetUserBackfaceMode(false);
}

void DeferredGBufferExecuteJobs(const DeferredGBufferLoop& loop, GfxDevice& device)
{
    // Needs only the size of the order, which the sort does not change, so the split can be made
    // while the jobs are still running.
    const ForwardJobSplit split = ForwardLoopSplitJobs(device, loop.order.size(), false);
    if (loop.order.empty() || split.jobs <= 0 || split.itemsPerJob == 0)
        return;
    std::vector<DeferredRenderLoopScratch> commands;
    // Ten entries with three jobs of three give 0-3, 3-6 and 6-9, ends excluded; the job limit
    // stops the loop there and the last end is then moved to 10.
    for (size_t first = 0; first < loop.order.size() && commands.size() < size_t(split.jobs);
         first += split.itemsPerJob)
    {
        DeferredRenderLoopScratch command;
        command.loop = &loop;
        command.first = first;
        command.end = std::min(first + split.itemsPerJob, loop.order.size());
        commands.push_back(command);
    }
    // The last job takes what a rounded-down split left over.
    commands.back().end = loop.order.size();
    // Every chunk's objects decode their lightmaps with the current lighting settings' vectors.
    ApplyLightmapDecodeValues(GetGlobalShaderProperties());
    // Pointers are taken only after the vector is complete, because growing it could move the
    // commands.
    std::vector<GfxDeviceAsyncCommand*> pointers(commands.size(), nullptr);
    for (size_t j = 0; j < commands.size(); ++j)
        pointers[j] = &commands[j];
    // The fences are the only members changed through this cast. The classification fence goes
    // along with the commands because the chunks read the order and forward marks those jobs
    // write.
    DeferredGBufferLoop& shared = const_cast<DeferredGBufferLoop&>(loop);
    // The device runs the chunks before it returns; the commands live on this stack.
    device.ExecuteAsync(int(commands.size()), nullptr, pointers.data(), nullptr, shared.classifyFence);
    // Once both waits return, the classification can be read, so leftovers may be appended without
    // a separate Sync.
    SyncFence(shared.classifyFence);
    SyncFence(shared.sortFence);
}
