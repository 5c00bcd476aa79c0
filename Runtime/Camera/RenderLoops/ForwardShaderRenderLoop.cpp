/*
 * Draws a camera's visible queue entries with the forward or vertex-lit passes of their shaders,
 * for the opaque or the transparent queue range per call. RenderForwardShaderLoop first prepares:
 * it copies the queue, builds light blocks, collects shadow receivers, appends one item per usable
 * pass and starts the sort. Then it renders shadow maps, sets up the target and fires the camera
 * events around the jobs, which cut the items into chunks for the device. A chunk sets state only
 * between differing draws and invokes callback nodes between queues. The chunks share the prepared
 * loop, so its entries and light blocks must not change until they are done.
 */
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/PerObjectLists.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PassSort.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/Camera/RenderLoops/RenderLoopNodeAccess.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// Lightmap indices below this are baked lightmaps (0xFFFE reserved, 0xFFFF none).
constexpr uint16_t kFirstReservedLightmapIndex = 0xFFFE;
// Sorting group keys from this value up count as no group: ForwardTransparentLess ignores a
// difference between two such keys, while a key below it still sorts before them.
constexpr uint32_t kNoGroupThreshold = 0xFFFFF000u;
// Largest difference of fades and occlusion factors at which SameLightBlock still treats two
// blocks as equal, so that rounding in separately built blocks does not break a batch. 0.5 and
// 0.5000005 match; 0.5 and 0.50001 do not.
constexpr float kLightBlockFadeTolerance = 1e-6f;

// Light-block flag bits of the per-entry set-up (ForwardLightFlags numbering).
constexpr uint32_t kSetupLightmapped = 1u << 0;

uint16_t NodeOrder(const RenderNode& node)
{
    return node.sequence;
}

// Reduces a distance to the sign and the upper seven exponent bits of its float, so one bucket
// spans a factor of four: 2 to just under 8 gives 0x40, 8 to just under 32 gives 0x41. Negative
// values grow in bucket with their magnitude (-1 gives 0xBF, -8 gives 0xC1), so for them bucket
// order and the descending exact comparison in ForwardOpaqueLess agree.
uint32_t DistanceBucket(float distance)
{
    uint32_t bits = 0;
    // Copying the bytes is the defined way to read a float's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

// An explicit LightMode tag wins; without one the tag follows from the pass type, so a material's
// disabled-pass list can also match passes that carry no tag.
ShaderTagID LightModeTag(const ShaderScript::Pass& pass)
{
    const auto found = pass.tags.find(kShaderTagLightMode);
    return found != pass.tags.end() ? found->second : GetLightModeTagID(pass.passType);
}

// The shared keys of both orders after their own: static batches, lightmaps, shader, material key
// and pass index. Answers -1 (a first), 1 (b first) or 0.
int CompareStateKeys(const ForwardSortInput& in, const ForwardPassItem& a, const ForwardPassItem& b)
{
    // The entry index addresses two parallel arrays, the queue entries and their sort keys, so
    // both must be in the state they had when the items were made.
    const RenderQueueEntry& ea = in.entries[a.entryIndex];
    const RenderQueueEntry& eb = in.entries[b.entryIndex];
    const ForwardEntrySortKey& ka = in.keys[a.entryIndex];
    const ForwardEntrySortKey& kb = in.keys[b.entryIndex];
    // Two statically batched items compare by material, then batch, then first sub-mesh, so the
    // parts of one batch that share a material become neighbours in sub-mesh order.
    const bool sa = ka.staticBatchIndex >= 0;
    const bool sb = kb.staticBatchIndex >= 0;
    if (sa && sb)
    {
        if (ea.materialSortKey != eb.materialSortKey)
            return ea.materialSortKey < eb.materialSortKey ? -1 : 1;
        if (ka.staticBatchIndex != kb.staticBatchIndex)
            return ka.staticBatchIndex < kb.staticBatchIndex ? -1 : 1;
        if (ka.staticBatchFirstSubMesh != kb.staticBatchFirstSubMesh)
            return ka.staticBatchFirstSubMesh < kb.staticBatchFirstSubMesh ? -1 : 1;
        return 0;
    }
    // A statically batched item precedes any other, so among items with equal earlier keys the two
    // groups do not interleave.
    if (sa != sb)
        return sa ? -1 : 1;
    // From here the keys run from the outermost group inwards: items with the same lightmap word
    // stay together, inside them those of one shader, then those of one material, then equal pass
    // indices. Each change of a key can cost a new pass set-up in ForwardLoopExecuteChunk.
    if (ka.lightmapIndices != kb.lightmapIndices)
        return ka.lightmapIndices < kb.lightmapIndices ? -1 : 1;
    if (ka.shaderID != kb.shaderID)
        return ka.shaderID < kb.shaderID ? -1 : 1;
    if (ea.materialSortKey != eb.materialSortKey)
        return ea.materialSortKey < eb.materialSortKey ? -1 : 1;
    if (a.PassIndex() != b.PassIndex())
        return a.PassIndex() < b.PassIndex() ? -1 : 1;
    return 0;
}

// Tells whether a draw can keep the light set-up of the previous one. Spherical harmonics are not
// compared: SendSH handles them separately, so objects that differ only in them keep the applied
// pass.
bool SameLightBlock(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    // Probe modes are reduced to none or some, so two different non-zero modes still match.
    if (a->mainLight != b->mainLight || a->pixelLightCount != b->pixelLightCount ||
        a->vertexLightCount != b->vertexLightCount || (a->probeMode != 0) != (b->probeMode != 0))
        return false;
    if (std::fabs(a->pixelFade - b->pixelFade) > kLightBlockFadeTolerance ||
        std::fabs(a->vertexFade - b->vertexFade) > kLightBlockFadeTolerance ||
        std::fabs(a->mainLightFactor - b->mainLightFactor) > kLightBlockFadeTolerance)
        return false;
    // The counts compared above are equal, so one bound serves both blocks. Lights match by
    // address and position; the same lights in another order count as different.
    const int32_t count = a->LightCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (a->Lights()[i] != b->Lights()[i] ||
            std::fabs(a->OcclusionFactors()[i] - b->OcclusionFactors()[i]) > kLightBlockFadeTolerance)
            return false;
    }
    return true;
}

// The sub-shader an entry draws with, or -1 (the entry is skipped); vertexLitFallback tells that
// the vertex-lit path's sub-shader was taken.
int32_t ChooseSubShader(const IntShader& form, int32_t stored, bool vertexLitPath, bool lightmapped,
                        bool& vertexLitFallback)
{
    vertexLitFallback = false;
    const int32_t count = int32_t(form.subShaders.size());
    // An index stored in the entry has priority, and one past the form's list gives -1 rather than
    // a fallback: with two sub-shaders, a stored 1 gives 1 and a stored 2 gives -1. A negative
    // stored index leads to the active sub-shader unless the path is vertex-lit or the active
    // index is out of range.
    if (stored >= 0)
        return stored < count ? stored : -1;
    if (!vertexLitPath && count > 0 && form.activeSubShader >= 0 && form.activeSubShader < count)
        return form.activeSubShader;
    // The flag makes ForwardLoopPrepare treat this one entry as vertex-lit, in its light block and
    // in its choice of passes, even when the loop itself is not. It is set before the index is
    // checked, so the caller has to test the returned index first.
    vertexLitFallback = true;
    // The vertex-lit fallback serves lightmapped and plain objects alike here: one path entry.
    (void)lightmapped;
    const int32_t fallback = form.pathSubShader[kRenderingPathVertexLit];
    return fallback >= 0 && fallback < count ? fallback : -1;
}

// The command of one chunk. Its pointers refer to the loop and to the chunk array that
// ForwardLoopExecuteJobs holds, so both must stay in place until the device has run it; without a
// device it draws nothing.
class ForwardShaderRenderLoopScratch final : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    void Execute() override
    {
        if (device != nullptr)
            ForwardLoopExecuteChunk(*loop, *device, *chunk);
    }
    const ForwardShaderRenderLoop* loop = nullptr;
    const ForwardChunk* chunk = nullptr;
};

// Lists kept from one forward pass to the next for the outermost pass of the main thread (a pass
// drawn from a callback of another one uses lists of its own): the prepared queue's arrays, lent to
// the pass's loop while it draws, and the chunks with their commands and batch storage. A steady
// frame then allocates nothing for them.
struct ForwardLoopKeptLists
{
    explicit ForwardLoopKeptLists(MemLabelId label = kMemRenderer)
        : entries(label), entryForms(label), entrySortKeys(label), lightBlockOffsets(label), lightBlocks(label),
          passItems(label), grabPasses(label), otherShadows(label), chunks(label), commands(label),
          pointers(label), batchStorage(label)
    {
    }
    dynamic_array<RenderQueueEntry> entries;
    dynamic_array<const ShaderScript::IntShader*> entryForms;
    dynamic_array<ForwardEntrySortKey> entrySortKeys;
    dynamic_array<uint32_t> lightBlockOffsets;
    ForwardLightBlockArray lightBlocks;
    dynamic_array<ForwardPassItem> passItems;
    dynamic_array<int32_t> grabPasses;
    dynamic_array<ShadowedLightEntry> otherShadows;
    dynamic_array<ForwardChunk> chunks;
    dynamic_array<ForwardShaderRenderLoopScratch> commands;
    dynamic_array<GfxDeviceAsyncCommand*> pointers;
    dynamic_array<BatchRendererStorage> batchStorage;
    // Two separate marks, since the loop's arrays are held for a whole pass and the chunk lists
    // only while ForwardLoopExecuteJobs runs. They are plain flags without a lock, so taking and
    // returning the lists must stay on one thread.
    bool loopInUse = false;
    bool chunksInUse = false;

    // The loop's arrays and these trade places (both sides' elements emptied first, storage kept).
    void TradeLoopArrays(ForwardShaderRenderLoop& loop)
    {
        // One routine serves both directions because a swap undoes itself: the first call gives
        // the loop the kept capacity, the second brings it back, grown if the pass needed more.
        // Whatever is still needed from the arrays has to be used before the second call.
        auto trade = [](auto& mine, auto& theirs)
        {
            mine.resize(0);
            theirs.resize(0);
            mine.swap(theirs);
        };
        trade(entries, loop.entries);
        trade(entryForms, loop.entryForms);
        trade(entrySortKeys, loop.entrySortKeys);
        trade(lightBlockOffsets, loop.lightBlockOffsets);
        trade(lightBlocks, loop.lightBlocks);
        trade(passItems, loop.passItems);
        trade(grabPasses, loop.grabPasses);
        trade(otherShadows, loop.otherShadows);
    }
};
RuntimeStatic<ForwardLoopKeptLists> s_ForwardKeptLists(kMemRenderer, "Camera", "ForwardLoopKeptLists");

// The kept lists for the pass's loop while it lives, when no other pass holds them.
class ForwardLoopArraysLease
{
public:
    // Nothing is lent for an empty queue: its pass fills none of the lists.
    ForwardLoopArraysLease(ForwardShaderRenderLoop& loop, bool emptyQueue) : m_Loop(loop)
    {
        if (emptyQueue)
            return;
        ForwardLoopKeptLists* kept = s_ForwardKeptLists.Get();
        // When an outer pass holds the lists, or there are none, the loop goes on with its own
        // arrays; m_Kept stays null and the destructor has nothing to return.
        if (kept == nullptr || kept->loopInUse)
            return;
        m_Kept = kept;
        m_Kept->loopInUse = true;
        m_Kept->TradeLoopArrays(m_Loop);
    }
    // After the loop's jobs are done (the pass waits for them before it returns).
    ~ForwardLoopArraysLease()
    {
        if (m_Kept == nullptr)
            return;
        // The shadow records are among the arrays emptied here, so the maps they own must be
        // released earlier; ForwardLoopPerformRendering does that right after the jobs.
        m_Kept->TradeLoopArrays(m_Loop);
        m_Kept->loopInUse = false;
    }
    // A copied lease would trade the arrays back twice.
    ForwardLoopArraysLease(const ForwardLoopArraysLease&) = delete;
    ForwardLoopArraysLease& operator=(const ForwardLoopArraysLease&) = delete;

private:
    ForwardShaderRenderLoop& m_Loop;
    ForwardLoopKeptLists* m_Kept = nullptr;
};

// The chunk lists of one execution: the kept ones when no other execution holds them.
class ForwardChunkListsLease
{
public:
    ForwardChunkListsLease()
    {
        ForwardLoopKeptLists* kept = s_ForwardKeptLists.Get();
        if (kept == nullptr || kept->chunksInUse)
            return;
        m_Kept = kept;
        m_Kept->chunksInUse = true;
    }
    ~ForwardChunkListsLease()
    {
        if (m_Kept == nullptr)
            return;
        // The lists are emptied but keep their capacity, and batchStorage is left alone: its
        // elements are what the batch renderers of the next execution borrow.
        m_Kept->chunks.resize(0);
        m_Kept->commands.resize(0);
        m_Kept->pointers.resize(0);
        m_Kept->chunksInUse = false;
    }
    ForwardChunkListsLease(const ForwardChunkListsLease&) = delete;
    ForwardChunkListsLease& operator=(const ForwardChunkListsLease&) = delete;

    ForwardLoopKeptLists& Get() { return m_Kept != nullptr ? *m_Kept : m_Own; }
    bool IsKept() const { return m_Kept != nullptr; }

private:
    ForwardLoopKeptLists* m_Kept = nullptr;
    // Used by an execution that could not get the kept lists, such as a nested one; it is freed
    // together with the lease.
    ForwardLoopKeptLists m_Own{kMemTempAlloc};
};

const RenderLoopCallbackNode* CallbackNodes(const ForwardShaderRenderLoop& loop, size_t& count)
{
    // The count is written in either case, so callers may loop over it without testing the
    // pointer: no context or no nodes gives 0 and null.
    count = loop.context != nullptr ? loop.context->callbackNodes.size() : 0;
    return count != 0 ? loop.context->callbackNodes.data() : nullptr;
}

// The pass's queue range: [0, 2501) opaque, [2501, 5000) transparent.
void PassQueueRange(const ForwardShaderRenderLoop& loop, int32_t& first, int32_t& last)
{
    first = loop.opaque ? kForwardOpaqueQueueFirst : kForwardOpaqueQueueLast;
    last = loop.opaque ? kForwardOpaqueQueueLast : kForwardTransparentQueueLast;
}

// Invokes (unless the render skips them) the callback nodes from `cursor` while `reached` accepts
// their queue; answers the cursor past them. invokedAny, when given, tells whether one was invoked.
template <typename Reached>
size_t PassCallbackNodes(const ForwardShaderRenderLoop& loop, size_t cursor, Reached reached, bool invoke,
                         bool* invokedAny = nullptr)
{
    // The walk stops at the first node the test refuses, so it relies on nodes sorted by rising
    // queue. With nodes at 2000, 2400 and 3000 and a limit of 2450, a cursor of 0 moves to 2 and
    // the node at 3000 waits for a later call.
    size_t count = 0;
    const RenderLoopCallbackNode* nodes = CallbackNodes(loop, count);
    // Only the invoking is switched off, not the walk: the cursor ends on the same node with or
    // without it, which lets ForwardLoopAssignChunkStarts predict where a drawing chunk will
    // stand.
    invoke = invoke && loop.context != nullptr && !loop.context->skipCallbackNodes;
    for (; cursor < count && reached(nodes[cursor].renderQueue); ++cursor)
    {
        const RenderLoopCallbackNode& node = nodes[cursor];
        // A node of another kind, or one without a function, is stepped over and not met again.
        if (invoke && node.kind == kRenderLoopCallbackInQueue && node.function != nullptr)
        {
            node.function(node.userData, *loop.context, node.renderQueue);
            if (invokedAny != nullptr)
                *invokedAny = true;
        }
    }
    return cursor;
}

// Sorts in place, inside SortJob or directly on the calling thread. The comparators read entries
// and keys through sortInput, which therefore has to be filled first.
void SortPassItems(ForwardShaderRenderLoop& loop)
{
    ForwardPassItem* first = loop.passItems.data();
    ForwardPassItem* last = first + loop.passItems.size();
    const int depth = int(loop.passItems.size());
    if (loop.opaque)
        SortPassEntries(first, last, depth, ForwardOpaqueLess{&loop.sortInput});
    else
        SortPassEntries(first, last, depth, ForwardTransparentLess{&loop.sortInput});
}

void SortJob(void* userData)
{
    SortPassItems(*static_cast<ForwardShaderRenderLoop*>(userData));
}

// The arguments of ChunkStartJob. They live on the stack of ForwardLoopExecuteJobs, which has to
// complete the job's fence before it returns.
struct ChunkStartJobData
{
    const ForwardShaderRenderLoop* loop = nullptr;
    ForwardChunk* chunks = nullptr;
    size_t count = 0;
};

void ChunkStartJob(void* userData)
{
    const ChunkStartJobData& data = *static_cast<const ChunkStartJobData*>(userData);
    ForwardLoopAssignChunkStarts(*data.loop, data.chunks, data.count);
}
} // namespace

// Resolves a material slot for both storage forms of a node: a single material answers slot 0
// only, an array the slots below materialCount. Anything else gives null, and the loop skips the
// item. The count's sign is tested before the cast, because -1 would become 4294967295 and let any
// slot through.
SharedMaterialData* EntryMaterial(const RenderNode& node, uint32_t materialIndex)
{
    if (!node.materialEntry.IsArray())
        return materialIndex == 0 ? node.materialEntry.material : nullptr;
    if (node.materialEntry.entries == nullptr || node.materialCount < 0 ||
        materialIndex >= uint32_t(node.materialCount))
        return nullptr;
    return node.materialEntry.entries[materialIndex].material;
}

// The two reserved values, 0xFFFE and 0xFFFF, both count as not lightmapped, so such an object
// takes probe or ambient light instead.
bool IsLightmapped(const RenderNode& node)
{
    return node.lightmapIndex < kFirstReservedLightmapIndex;
}

// Packs both indices into one word for sorting and comparing: the baked one in the low 16 bits,
// the dynamic one above. Baked 2 with dynamic 0xFFFF gives 0xFFFF0002.
uint32_t LightmapIndices(const RenderNode& node)
{
    return uint32_t(node.lightmapIndex) | (uint32_t(node.lightmapIndexDynamic) << 16);
}

bool HasDynamicLightmap(const RenderNode& node)
{
    return node.lightmapIndexDynamic < kFirstReservedLightmapIndex;
}

// Uses the sample already interpolated for the node when it names a tetrahedron, with its four
// weights as they are; otherwise the cell is searched from the centre of the bounds. The anchor's
// index can end up negative, which EntryProbeSH tests.
void EntryProbeAnchor(const ObjectLightingContext& lighting, const RenderNode& node, ProbeAnchor& anchor)
{
    const RenderNodeLightProbeSample& sample = node.lightProbeSample;
    anchor = ProbeAnchor();
    if (sample.interpolated != 0 && sample.tetrahedronIndex >= 0)
    {
        anchor.weights = Vector4f(sample.weights[0], sample.weights[1], sample.weights[2], sample.weights[3]);
        anchor.index = sample.tetrahedronIndex;
        anchor.isTetrahedron = true;
    }
    else
        FindProbeAnchor(lighting, node.worldAABB.m_Center, anchor);
}

// A lightmapped object takes no light from probes. For the others, realtime probes count only on
// top of baked ones: a scene with 0 baked and 8 realtime probes still gives AmbientOnly.
ObjectProbeMode EntryProbeMode(const ObjectLightingContext& lighting, const RenderNode& node,
                               bool lightmapped)
{
    if (lightmapped)
        return ObjectProbeMode::None;
    if (LightProbeUsageFromFlags(node.rendererFlags) == LightProbeUsage::kOff || !lighting.probesPresent ||
        lighting.bakedCount == 0)
        return ObjectProbeMode::AmbientOnly;
    return lighting.realtimeCount != 0 ? ObjectProbeMode::BakedAndRealtime : ObjectProbeMode::BakedProbes;
}

// The shader lookup used when the input names none; the ignored first parameter is the lookup's
// user data. A null shader answers the view as constructed.
ForwardShaderView OwnShaderForm(void*, const Shader* shader)
{
    ForwardShaderView view;
    if (shader != nullptr)
    {
        view.form = shader->GetCompiledForm();
        view.instanceID = shader->GetInstanceID();
    }
    return view;
}

// Three filters in turn: the vegetation quality, the pass type against the rendering path, and the
// LightMode tags the material has disabled. AppendPassItems asks it twice per pass, for counting
// and for adding, so its answer must depend on the arguments alone.
bool ForwardPassIsUsable(bool softVegetation, uint32_t passFlags, ShaderPassType passType, bool lightmapped,
                         bool vertexLit, bool hasAdditiveLights, ShaderTagID lightModeTag,
                         const int32_t* disabledTags, size_t disabledCount)
{
    if ((passFlags & kPassFlagSoftVegetation) != 0 && !softVegetation)
        return false;
    if (vertexLit)
    {
        // On the vertex-lit path the two kinds of object use separate pass types, Vertex without a
        // lightmap and VertexLM with one; a pass of type Always runs for both.
        switch (passType)
        {
            case ShaderPassType::Always:
                break;
            case ShaderPassType::Vertex:
                if (lightmapped)
                    return false;
                break;
            case ShaderPassType::VertexLM:
                if (!lightmapped)
                    return false;
                break;
            default:
                return false;
        }
    }
    else
    {
        switch (passType)
        {
            case ShaderPassType::Always:
            case ShaderPassType::ForwardBase:
                break;
            case ShaderPassType::ForwardAdd:
                // An additive pass is repeated per pixel light, so without any it would draw
                // nothing. Dropping it here also keeps it from turning a single-pass object into a
                // multi-pass one.
                if (!hasAdditiveLights)
                    return false;
                break;
            default:
                return false;
        }
    }
    // A disabled entry matches by tag and not by pass index, so one entry switches off all passes
    // of the sub-shader that carry this tag.
    for (size_t i = 0; i < disabledCount; ++i)
    {
        if (ShaderTagID(disabledTags[i]) == lightModeTag)
            return false;
    }
    return true;
}

// Mode 0 leaves the choice to the device: hardware that removes hidden surfaces itself gains
// little from a front-to-back order, so the distance bucket is dropped there and state grouping
// decides. Mode 1 forces the bucket, any other value turns it off.
bool ForwardDistanceSortEnabled(int32_t opaqueSortMode, bool deviceHiddenSurfaceRemoval)
{
    if (opaqueSortMode == 0)
        return !deviceHiddenSurfaceRemoval;
    return opaqueSortMode == 1;
}

bool ForwardOpaqueLess::operator()(const ForwardPassItem& a, const ForwardPassItem& b) const
{
    const RenderQueueEntry& ea = input->entries[a.entryIndex];
    const RenderQueueEntry& eb = input->entries[b.entryIndex];
    if (ea.sortingValue != eb.sortingValue)
        return ea.sortingValue < eb.sortingValue;
    if (ea.renderQueue != eb.renderQueue)
        return ea.renderQueue < eb.renderQueue;
    // Within one queue the first passes of all entries precede the remaining passes, so the passes
    // of one object are not kept together here, unlike in the transparent order.
    const bool fa = (a.word & kForwardItemFirstPass) != 0;
    const bool fb = (b.word & kForwardItemFirstPass) != 0;
    if (fa != fb)
        return fa;
    // The coarse bucket outranks the state keys and the exact distance follows them: draws are
    // ordered roughly by distance, and inside a bucket those that share state stay adjacent.
    if (input->distanceSort)
    {
        const uint32_t ba = DistanceBucket(ea.sortDistance);
        const uint32_t bb = DistanceBucket(eb.sortDistance);
        if (ba != bb)
            return ba < bb;
    }
    const int state = CompareStateKeys(*input, a, b);
    if (state != 0)
        return state < 0;
    // Larger instancing keys come first; what matters for drawing is that equal keys become
    // neighbours, which the batch renderer can then join.
    if (ea.instancingKey != eb.instancingKey)
        return ea.instancingKey > eb.instancingKey;
    if (ea.sortDistance != eb.sortDistance)
        return ea.sortDistance > eb.sortDistance;
    const uint16_t oa = input->keys[a.entryIndex].nodeOrder;
    const uint16_t ob = input->keys[b.entryIndex].nodeOrder;
    if (oa != ob)
        return oa > ob;
    // The position in the queue is the last resort, so two different entries never compare equal
    // and their order does not depend on the sort being stable.
    return a.entryIndex < b.entryIndex;
}

bool ForwardTransparentLess::operator()(const ForwardPassItem& a, const ForwardPassItem& b) const
{
    const RenderQueueEntry& ea = input->entries[a.entryIndex];
    const RenderQueueEntry& eb = input->entries[b.entryIndex];
    if (ea.sortingValue != eb.sortingValue)
        return ea.sortingValue < eb.sortingValue;
    if (ea.renderQueue != eb.renderQueue)
        return ea.renderQueue < eb.renderQueue;
    // Distance is compared exactly and ahead of any state key: blending depends on the order of
    // drawing, so overlap outranks batching here.
    if (ea.sortDistance != eb.sortDistance)
        return ea.sortDistance < eb.sortDistance;
    if (!(ea.sortingGroupKey >= kNoGroupThreshold && eb.sortingGroupKey >= kNoGroupThreshold) &&
        ea.sortingGroupKey != eb.sortingGroupKey)
        return ea.sortingGroupKey < eb.sortingGroupKey;
    const uint16_t oa = input->keys[a.entryIndex].nodeOrder;
    const uint16_t ob = input->keys[b.entryIndex].nodeOrder;
    if (oa != ob)
        return oa < ob;
    if (ea.nodeIndex != eb.nodeIndex && ea.materialSortKey != eb.materialSortKey &&
        ea.materialIndex != eb.materialIndex)
        return ea.materialIndex < eb.materialIndex;
    // Tested only after distance and node order, so the passes of one object are not spread among
    // objects at other distances.
    const bool fa = (a.word & kForwardItemFirstPass) != 0;
    const bool fb = (b.word & kForwardItemFirstPass) != 0;
    if (fa != fb)
        return fa;
    const int state = CompareStateKeys(*input, a, b);
    if (state != 0)
        return state < 0;
    return a.entryIndex < b.entryIndex;
}

ForwardJobSplit ForwardLoopSplitJobs(GfxDevice& device, size_t itemCount, bool grabPass)
{
    ForwardJobSplit split;
    // A grab reads what the earlier items have drawn, so it forces a single job. Otherwise the
    // device is asked, with the item count held to the largest int before it is narrowed, and an
    // answer below 1 is raised to 1.
    const int asked =
        grabPass
            ? 1
            : std::max(1, device.GetAsyncCommandParallelism(int(std::min<size_t>(itemCount, 0x7FFFFFFF))));
    // The added 1 keeps the rounded-up job count from exceeding what was asked. 1000 items for 4
    // jobs give 251 per job, if the minimum is not larger, and (1000 + 250) / 251 = 4 jobs, the
    // last with 247 items. When asked is 1, itemsPerJob exceeds itemCount, which leaves exactly
    // one job.
    split.itemsPerJob = std::max(kForwardLoopMinItemsPerJob, itemCount / size_t(asked) + 1);
    split.jobs = itemCount == 0 ? 0 : int((itemCount + split.itemsPerJob - 1) / split.itemsPerJob);
    return split;
}

ForwardLoopQuality ReadForwardLoopQuality()
{
    ForwardLoopQuality quality;
    const QualitySettings* settings = GetQualitySettingsPtr();
    const QualitySetting* level = settings != nullptr ? settings->GetCurrent() : nullptr;
    // Without settings or a current level the struct's defaults are returned. Past this test
    // settings cannot be null, because level was taken from it.
    if (level == nullptr)
        return quality;
    quality.pixelLightCount = std::max(level->pixelLightCount, 0);
    quality.shadows = level->shadows;
    quality.shadowDistance = settings->GetCurrentShadowDistance();
    quality.shadowProjection = level->shadowProjection;
    quality.shadowmaskMode = level->shadowmaskMode;
    quality.softVegetation = level->softVegetation;
    return quality;
}

ForwardShaderRenderLoop::ForwardShaderRenderLoop(MemLabelId label)
    : entries(label), entryForms(label), entrySortKeys(label), lightBlockOffsets(label), lightBlocks(label),
      passItems(label), grabPasses(label), otherShadows(label)
{
}

ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    // The jobs hold raw pointers into this object, so both fences must be completed before its
    // arrays are destroyed.
    SyncFence(chunkStartFence);
    SyncFence(sortFence);
    // A loop that never drew still gives its maps and job headers back.
    ForwardLoopReleaseShadowMaps(*this);
}

namespace
{
// Where an object samples the scene's probes: its node's interpolated sample, else the cell that
// holds its bounds' centre.
struct EntryProbes
{
    const ObjectLightingContext* lighting = nullptr;
    const RenderNode* node = nullptr;
};

// Called back by the light-block builder, with the EntryProbes of the object being built as user
// data. False tells that no probe cell was found; sh is then left unwritten.
bool EntryProbeSH(void* userData, int32_t probeMode, SphericalHarmonicsL2& sh)
{
    const EntryProbes& probes = *static_cast<const EntryProbes*>(userData);
    ProbeAnchor anchor;
    EntryProbeAnchor(*probes.lighting, *probes.node, anchor);
    if (anchor.index < 0)
        return false;
    sh = ProbeSHAtAnchor(*probes.lighting, anchor, ObjectProbeMode(probeMode));
    return true;
}

// The entry's light block into the loop's array; answers its offset.
uint32_t BuildEntryLights(ForwardShaderRenderLoop& loop, const ForwardLoopInput& input,
                          const RenderNode& node, uint32_t nodeIndex, uint32_t setupFlags, int32_t pixelLimit)
{
    // Takes the place of a missing light list, so that a block is still built, though without any
    // light pairs.
    static const CulledLights kNoLights;
    const CulledLights& lights = input.lights != nullptr ? *input.lights : kNoLights;
    ObjectLightingSetup object;
    object.flags = setupFlags;
    object.pixelLightLimit = pixelLimit;
    object.layer = int32_t(node.layer);
    object.boundsCenter = node.worldAABB.m_Center;
    object.boundsExtents = node.worldAABB.m_Extent;
    object.ambientSH = &loop.lighting.ambient;
    // The probes and hooks are locals passed on as raw pointers, so they are valid only while
    // BuildForwardLightsBlock runs; they must not be kept for later.
    EntryProbes probes{&loop.lighting, &node};
    ForwardLightProbes hooks;
    hooks.userData = &probes;
    hooks.probeSH = &EntryProbeSH;
    object.probes = &hooks;
    const PerObjectLightLists* lists = input.lightLists;
    // The offsets hold one element more than there are nodes: node n owns the pairs from
    // offsets[n] up to offsets[n + 1]. Masked values of 12 and 15 give three pairs starting at 12.
    // A node outside the table, a reversed range or one reaching past the pairs leaves the object
    // without lights instead of reading out of bounds.
    if (input.lights != nullptr && lists != nullptr && size_t(nodeIndex) + 1 < lists->offsets.size())
    {
        const uint32_t begin = lists->offsets[nodeIndex] & kPerObjectLightsOffsetMask;
        const uint32_t end = lists->offsets[nodeIndex + 1] & kPerObjectLightsOffsetMask;
        if (begin <= end && end <= lists->pairs.size())
        {
            object.pairs = lists->pairs.data() + begin;
            object.pairCount = end - begin;
            // The offset word also carries a flag bit, which is why it was masked above and is
            // read unmasked here.
            object.filterOffScreen = (lists->offsets[nodeIndex] & kPerObjectLightsOffScreenBit) != 0;
        }
    }
    return uint32_t(BuildForwardLightsBlock(lights, object, loop.lightBlocks));
}

// Unites the record's box with the object's. A centre of 5 and an extent of 1 span 4 to 6 on an
// axis, so a box from 0 to 5 becomes 0 to 6.
void GrowBounds(ShadowedLightEntry& record, const AABB& bounds)
{
    const Vector3f lo = bounds.m_Center - bounds.m_Extent;
    const Vector3f hi = bounds.m_Center + bounds.m_Extent;
    record.receiverBoundsMin =
        Vector3f(std::min(record.receiverBoundsMin.x, lo.x), std::min(record.receiverBoundsMin.y, lo.y),
                 std::min(record.receiverBoundsMin.z, lo.z));
    record.receiverBoundsMax =
        Vector3f(std::max(record.receiverBoundsMax.x, hi.x), std::max(record.receiverBoundsMax.y, hi.y),
                 std::max(record.receiverBoundsMax.z, hi.z));
}

// Starts with an inverted infinite box, so the first GrowBounds yields exactly that object's box:
// min(+inf, 4) is 4 and max(-inf, 6) is 6. The light is held by address, so the culled lights must
// outlive the record.
ShadowedLightEntry NewShadowRecord(const CulledLight& light)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    ShadowedLightEntry record;
    record.light = &light;
    record.receiverBoundsMin = Vector3f(kInfinity, kInfinity, kInfinity);
    record.receiverBoundsMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
    return record;
}

// A receiver of a shadowed light other than the main one: an existing record grows; a new one is
// made for a directional light, or for a light whose nearest depth in front of the camera lies
// within the shadow distance.
void MergeShadowReceiver(ForwardShaderRenderLoop& loop, const CulledLight& light, const AABB& bounds,
                         float shadowDistance)
{
    // A linear search by address; the list grows with the number of shadowed lights and not with
    // the number of objects.
    for (ShadowedLightEntry& record : loop.otherShadows)
    {
        if (record.light == &light)
        {
            GrowBounds(record, bounds);
            return;
        }
    }
    if (light.type != int32_t(LightType::kDirectional))
    {
        const float* m = loop.context->worldToCameraMatrix.m_Data;
        const Vector4f& p = light.positionAndRange;
        // The third row of the column-major view matrix gives the light's camera-space z, which is
        // negative in front of the camera, so -z - reach is the nearest depth the light touches.
        // With z = -60, a reach of 10 and a shadow distance of 40, that depth is 50 and no record
        // is made.
        const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        const float reach = light.type == int32_t(LightType::kArea) ? Magnitude(light.boundsExtents) : p.w;
        if (-z - reach > shadowDistance)
            return;
    }
    ShadowedLightEntry record = NewShadowRecord(light);
    GrowBounds(record, bounds);
    // Adding a record can move the array, so pointers to records may be taken only once the
    // prepare is over, as ForwardLoopFindShadow does.
    loop.otherShadows.push_back(record);
}

bool CastsShadows(const CulledLight* light)
{
    return light != nullptr && light->needsShadows;
}

// Whether the node lies within the shadow distance in front of the camera.
bool InShadowRange(const RenderQueueEntry& entry, const RenderNode& node, float shadowDistance)
{
    // The length of the extents serves as a bounding radius, which errs towards including the
    // object: a depth of 45 with extents (3, 4, 0) gives 45 - 5 = 40 and still passes a shadow
    // distance of 40.
    return entry.cameraDepth - Magnitude(node.worldAABB.m_Extent) <= shadowDistance;
}

void CollectShadowReceivers(ForwardShaderRenderLoop& loop, const ForwardLoopInput& input,
                            const RenderQueueEntry& entry, const RenderNode& node,
                            const ForwardLightsBlock& block, bool hasAdditivePass)
{
    // Objects that take no shadows do not enlarge any light's receiver box. ReceivesMainShadow
    // applies the same two tests while drawing; if they drift apart, objects would sample a map
    // that was not fitted around them.
    if ((node.rendererFlags & kRendererFlagsReceiveShadows) == 0 ||
        !InShadowRange(entry, node, input.quality.shadowDistance))
        return;
    const CulledLight* main = block.mainLight;
    if (CastsShadows(main))
    {
        // The first shadow-casting main light met becomes the loop's. An object whose block names
        // a different main light has that one recorded among the other shadows.
        if (loop.mainShadowLight == nullptr)
        {
            loop.mainShadowLight = main;
            loop.mainShadow = NewShadowRecord(*main);
        }
        if (main == loop.mainShadowLight)
            GrowBounds(loop.mainShadow, node.worldAABB);
        else
            MergeShadowReceiver(loop, *main, node.worldAABB, input.quality.shadowDistance);
    }
    // The remaining lights are shaded by additive passes, so an object whose sub-shader has none
    // would not read their maps and is not recorded as their receiver.
    if (!input.buildHasLocalLightShadows || !hasAdditivePass)
        return;
    for (int32_t i = 0; i < block.LightCount(); ++i)
    {
        const CulledLight* light = block.Lights()[i];
        if (CastsShadows(light) && light != loop.mainShadowLight)
            MergeShadowReceiver(loop, *light, node.worldAABB, input.quality.shadowDistance);
    }
}

void AppendPassItems(ForwardShaderRenderLoop& loop, const ForwardLoopInput& input, uint32_t entryIndex,
                     const ShaderScript::SubShader& subShader, const SharedMaterialData& material,
                     bool lightmapped, bool vertexLit, bool additive)
{
    const int32_t* disabled = material.disabledPasses.data();
    const size_t disabledCount = material.disabledPasses.size();
    // Passes beyond the index mask are not considered, because their index would spill into the
    // pass-type bits of the item's word.
    const size_t passCount = std::min<size_t>(subShader.passes.size(), kForwardItemPassIndexMask + 1);
    auto usable = [&](const ShaderScript::Pass& pass)
    {
        return ForwardPassIsUsable(input.quality.softVegetation, pass.flags, pass.passType, lightmapped,
                                   vertexLit, additive, LightModeTag(pass), disabled, disabledCount);
    };
    int usableCount = 0;
    // Counting stops at 2, as only one pass or several matters. It runs ahead of the loop that
    // adds the items because the very first item already carries the multi-pass flag.
    for (size_t p = 0; p < passCount && usableCount < 2; ++p)
    {
        if (subShader.passes[p] != nullptr && usable(*subShader.passes[p]))
            ++usableCount;
    }
    bool first = true;
    for (size_t p = 0; p < passCount; ++p)
    {
        const ShaderScript::Pass* pass = subShader.passes[p];
        if (pass == nullptr || !usable(*pass))
            continue;
        ForwardPassItem item;
        item.pass = pass;
        item.entryIndex = entryIndex;
        // Index, pass type and flags share one word, so the comparators read them without
        // following the pass pointer.
        item.word = uint32_t(p) | (uint32_t(pass->passType) << kForwardItemPassTypeShift) |
                    (first ? kForwardItemFirstPass : 0u) | (usableCount >= 2 ? kForwardItemMultiPass : 0u);
        if (pass->kind == ShaderScript::PassKind::kGrabPass)
        {
            // A pass that makes a new grab texture makes the loop draw on one job, in order.
            if (RegisterGrabPass(loop.grabPasses, *pass))
            {
                item.word |= kForwardItemNewGrab;
                loop.flags |= kForwardLoopGrabPass;
            }
        }
        loop.passItems.push_back(item);
        // Cleared only after an item was added: when pass 0 is filtered out, pass 1 carries the
        // first-pass flag.
        first = false;
    }
}
} // namespace

void ForwardLoopPrepare(ForwardShaderRenderLoop& loop, RenderLoopContext& context,
                        const dynamic_array<RenderQueueEntry>& queue, const ForwardLoopInput& input,
                        bool opaque)
{
    loop.context = &context;
    loop.nodes = context.nodes;
    loop.lights = input.lights;
    loop.opaque = opaque;
    loop.vertexLit = input.renderingPath == kRenderingPathVertexLit;
    loop.lighting = input.lighting;
    loop.lightmaps = input.lightmaps;
    loop.defaultTextures = input.defaultTextures;
    loop.shadowProjection = input.quality.shadowProjection;
    loop.shadowDistance = input.quality.shadowDistance;
    // Soft shadows need all conditions at once; the result later selects the shadow keywords in
    // ApplyReceiverShadow.
    loop.softShadows = input.buildHasShadows && input.buildHasSoftShadows && input.quality.shadows > 1 &&
                       input.quality.shadowDistance > 0.0f && !input.deviceSoftShadowsOff;
    loop.applyPass = input.applyPass;
    loop.applyPassUserData = input.applyPassUserData;
    // A copy, because the resolved sub-shader index is written back into the entries below, and
    // because the sort and the chunks read them after this function has returned.
    loop.entries.assign(queue.begin(), queue.end());
    // The side arrays run parallel to entries. They are empty at this point, so resize gives each
    // element its default, and an entry skipped below keeps it: no light block and no shader form.
    loop.lightBlockOffsets.resize(loop.entries.size(), kNoLightBlock);
    loop.entryForms.resize(loop.entries.size(), nullptr);
    loop.entrySortKeys.resize(loop.entries.size());
    const ForwardShaderLookupFunc lookup =
        input.shaderLookup != nullptr ? input.shaderLookup : &OwnShaderForm;
    // Reserved in bytes, one block's size per entry as an estimate. The array may still grow and
    // move while blocks are added, which is why lightBlockOffsets stores offsets and not pointers.
    loop.lightBlocks.reserve(loop.entries.size() * sizeof(ForwardLightsBlock));
    loop.passItems.reserve(loop.entries.size());
    // On the vertex-lit path no light is wanted as a pixel light, since that path has no additive
    // passes.
    const int32_t pixelLimit = loop.vertexLit ? 0 : std::max(input.quality.pixelLightCount, 0);
    // Only the opaque forward pass collects receivers. When this is false no shadow record is
    // made, and so ForwardLoopRenderShadowMaps has nothing to render.
    const bool collectShadows = opaque && !loop.vertexLit && input.buildHasShadows &&
                                input.deviceSupportsShadows && input.quality.shadows != 0 &&
                                input.quality.shadowDistance > 0.0f;
    const size_t nodeCount = loop.nodes != nullptr ? loop.nodes->GetNodeCount() : 0;

    for (size_t i = 0; i < loop.entries.size(); ++i)
    {
        RenderQueueEntry& entry = loop.entries[i];
        // An entry that fails this or a later test keeps its place and merely gets no pass item,
        // so the parallel arrays need no compaction and entry indices stay valid.
        if (entry.nodeIndex >= nodeCount || entry.shader == nullptr)
            continue;
        const RenderNode& node = loop.nodes->GetNode(entry.nodeIndex);
        // The slot is stored shifted up by one bit: a stored 5 means slot 2.
        // ForwardLoopExecuteChunk decodes it in the same way.
        const SharedMaterialData* material = EntryMaterial(node, uint32_t(entry.materialIndex) >> 1);
        const ForwardShaderView view = lookup(input.shaderLookupUserData, entry.shader);
        const IntShader* form = view.form;
        ForwardEntrySortKey& key = loop.entrySortKeys[i];
        key.shaderID = view.instanceID;
        key.staticBatchIndex = node.staticBatchIndex >= 0 ? node.staticBatchIndex : -1;
        key.staticBatchFirstSubMesh = node.staticBatchFirstSubMesh;
        key.lightmapIndices = LightmapIndices(node);
        key.nodeOrder = NodeOrder(node);
        if (material == nullptr || form == nullptr)
            continue;
        loop.entryForms[i] = form;
        const bool lightmapped = IsLightmapped(node);
        bool fallback = false;
        const int32_t subShaderIndex =
            ChooseSubShader(*form, entry.subShaderIndex, loop.vertexLit, lightmapped, fallback);
        if (subShaderIndex < 0 || form->subShaders[size_t(subShaderIndex)] == nullptr)
            continue;
        // Written back resolved, because the chunk puts this index into the draw key; an
        // unresolved one would not tell sub-shaders apart.
        entry.subShaderIndex = int16_t(subShaderIndex);
        const ShaderScript::SubShader& subShader = *form->subShaders[size_t(subShaderIndex)];

        uint32_t setup = lightmapped ? kSetupLightmapped : 0u;
        const ObjectProbeMode mode = EntryProbeMode(loop.lighting, node, lightmapped);
        setup |= uint32_t(mode) << kForwardLightsProbeModeShift;
        // The set-up word tells the block builder which lights the sub-shader can use. A
        // vertex-lit entry asks for vertex lighting; for the others, lights are left out when the
        // sub-shader has no lighting passes, and pixel lights when it has no additive pass.
        if (fallback || loop.vertexLit)
            setup |= kForwardLightsVertexLit;
        else
        {
            if (!subShader.hasLightingPasses)
                setup |= kForwardLightsNone;
            if (!subShader.hasForwardAdd)
                setup |= kForwardLightsNoPixelLights;
        }
        const uint32_t offset = BuildEntryLights(loop, input, node, entry.nodeIndex, setup, pixelLimit);
        loop.lightBlockOffsets[i] = offset;
        // This reference holds only within the iteration, as the next block appended can move the
        // array.
        const ForwardLightsBlock& block = ForwardLightsBlockAt(loop.lightBlocks, offset);
        // Whether additive passes are appended depends on the block just built, so the lights have
        // to come before the pass items.
        const bool additive = block.pixelLightCount > 0;
        if (collectShadows)
            CollectShadowReceivers(loop, input, entry, node, block, subShader.hasForwardAdd);
        AppendPassItems(loop, input, uint32_t(i), subShader, *material, lightmapped,
                        loop.vertexLit || fallback, additive);
    }

    // Fewer than two items are in order already. No job is scheduled then, and a later sync of the
    // sort's fence has nothing to wait for.
    if (loop.passItems.size() < 2 || loop.nodes == nullptr)
        return;
    // These pointers are taken after the last resize of both arrays; growing either one later
    // would leave the comparators reading freed storage.
    loop.sortInput.entries = loop.entries.data();
    loop.sortInput.keys = loop.entrySortKeys.data();
    loop.sortInput.distanceSort =
        ForwardDistanceSortEnabled(input.opaqueSortMode, input.deviceHiddenSurfaceRemoval);
    // The items, entries and nodes are not changed again until the sort's fence completed.
    if (GetJobQueue() != nullptr)
        ScheduleJobWithFence(loop.sortFence, &SortJob, &loop);
    else
        SortPassItems(loop);
}

void ForwardLoopSyncSort(ForwardShaderRenderLoop& loop)
{
    SyncFence(loop.sortFence);
}

void ForwardLoopMakeChunks(const ForwardShaderRenderLoop& loop, const ForwardJobSplit& split,
                           dynamic_array<ForwardChunk>& chunks)
{
    chunks.resize(0);
    if (split.jobs <= 0)
        return;
    int32_t firstQueue = 0;
    int32_t lastQueue = 0;
    PassQueueRange(loop, firstQueue, lastQueue);
    size_t count = 0;
    const RenderLoopCallbackNode* nodes = CallbackNodes(loop, count);
    // The pass starts at its first callback node inside its range, as if a queue below it was drawn.
    size_t cursor = 0;
    while (cursor < count && nodes[cursor].renderQueue < firstQueue)
        ++cursor;
    chunks.resize(size_t(split.jobs));
    for (int j = 0; j < split.jobs; ++j)
    {
        ForwardChunk& chunk = chunks[size_t(j)];
        // Both ends are clamped to the item count and the end is exclusive: 600 items at 251 per
        // job give 0 to 251, 251 to 502 and 502 to 600.
        chunk.first = std::min(loop.passItems.size(), size_t(j) * split.itemsPerJob);
        chunk.last = std::min(loop.passItems.size(), chunk.first + split.itemsPerJob);
        chunk.firstQueue = firstQueue;
        chunk.lastQueue = lastQueue;
        // Cursor and queue are right for the first chunk. With callback nodes
        // ForwardLoopAssignChunkStarts replaces them for the later chunks; without nodes the low
        // start value costs them no more than a flush.
        chunk.callbackCursor = cursor;
        // One below the range, so that even an item at its lowest queue counts as a new queue and
        // runs the nodes up to it: the opaque pass starts at -1, the transparent one at 2500.
        chunk.currentQueue = firstQueue - 1;
        chunk.lastChunk = j == split.jobs - 1;
    }
}

void ForwardLoopAssignChunkStarts(const ForwardShaderRenderLoop& loop, ForwardChunk* chunks, size_t count)
{
    if (chunks == nullptr || count == 0)
        return;
    // Replays the queue changes the chunks will meet without invoking a node, so each chunk begins
    // where the one before it ends. It reads the items in drawing order and must therefore run
    // after the sort.
    size_t cursor = chunks[0].callbackCursor;
    int32_t current = chunks[0].currentQueue;
    size_t next = 0;
    const size_t itemCount = loop.passItems.size();
    for (size_t i = 0; i < itemCount && next < count; ++i)
    {
        // A chunk's start is recorded before its first item is looked at, so the chunk itself runs
        // the nodes that item brings up. With items at queues 2000, 2000 and 2450, chunks starting
        // at items 0 and 2 and a node at 2400, the second chunk starts at queue 2000 with that
        // node still ahead.
        while (next < count && chunks[next].first <= i)
        {
            chunks[next].callbackCursor = cursor;
            chunks[next].currentQueue = current;
            ++next;
        }
        const int32_t queue = loop.entries[loop.passItems[i].entryIndex].renderQueue;
        if (queue > current)
        {
            cursor = PassCallbackNodes(
                loop, cursor, [queue](int32_t q) { return q <= queue; }, false);
            current = queue;
        }
    }
    // Chunks past the last item (none are made) start where the items end.
    for (; next < count; ++next)
    {
        chunks[next].callbackCursor = cursor;
        chunks[next].currentQueue = current;
    }
}

namespace
{
// What a chunk knows of the device's state from its own draws. It starts empty because a chunk
// cannot rely on what another one left behind, so its first draw sends everything.
struct ChunkState
{
    DrawState previous;
    const ForwardLightsBlock* previousBlock = nullptr;
    bool hasPrevious = false;
    Vector4f lastSH[kSHPackedVectorCount];
    bool hasSH = false;
};

int32_t ApplyPass(const ForwardShaderRenderLoop& loop, BatchRenderer& batch, GfxDevice& device,
                  SharedMaterialData& material, ShaderScript::Pass& pass, int passIndex, bool multiPass,
                  const BatchPassInfo& info, ShaderKeywordSet& keywords)
{
    if (loop.applyPass == nullptr)
        return batch.ApplyShaderPass(material, pass, passIndex, 0, multiPass, info, keywords);
    // With a hook the batch renderer does not apply the pass itself. The instancing mode is chosen
    // before the hook runs, and afterwards the renderer is told the handle and mode its next items
    // are drawn with.
    const BatchInstancingMode mode = batch.ChooseInstancingMode(0, info, keywords);
    const int32_t handle = loop.applyPass(loop.applyPassUserData, device, material, pass, keywords);
    batch.SetAppliedPass(handle, mode, multiPass, info);
    return handle;
}

// The spherical harmonics of the base pass, sent only when they change (the batch drawn first).
void SendSH(ChunkState& state, BatchRenderer& batch, BuiltinShaderParamValues& builtins, const Vector4f* sh)
{
    // A bytewise comparison: 0.0 and -0.0 count as different, which costs one needless flush and
    // nothing else.
    if (state.hasSH && std::memcmp(state.lastSH, sh, sizeof(state.lastSH)) == 0)
        return;
    // Items already added must still be drawn with the old harmonics, so the flush comes before
    // the values are replaced.
    batch.Flush();
    std::memcpy(state.lastSH, sh, sizeof(state.lastSH));
    state.hasSH = true;
    for (size_t v = 0; v < size_t(kSHPackedVectorCount); ++v)
        builtins.vectors[size_t(kPerDrawSHAr) + v] = sh[v];
    builtins.dirty = 1;
}

// The pixel rectangle light scissors are placed in: the camera's, at its origin unless the render
// manager draws into an eye texture (mode 3).
RectInt LightViewport(const ForwardShaderRenderLoop& loop)
{
    RectInt viewport;
    if (loop.context == nullptr)
        return viewport;
    const float* rect = loop.context->targetPixelRect;
    const bool atOrigin = loop.context->renderManagerMode == 3;
    viewport.x = atOrigin ? 0 : int32_t(rect[0]);
    viewport.y = atOrigin ? 0 : int32_t(rect[1]);
    viewport.width = int32_t(rect[2]);
    viewport.height = int32_t(rect[3]);
    return viewport;
}

void SetLightmapValues(LightmapSTRecord& record, const RenderNode& node, ShaderPassType type)
{
    ObjectLightmapInput input;
    input.lightmapIndices = LightmapIndices(node);
    input.staticST = node.lightmapST;
    input.dynamicST = node.lightmapSTDynamic;
    input.staticallyBatched = node.staticBatchIndex >= 0;
    input.rendererKind = node.RendererKind();
    SetObjectLightmapST(record, input);
    // Only VertexLM passes also get the lightmap transform as a matrix; the other types work with
    // scale and offset alone.
    if (type == ShaderPassType::VertexLM)
        SetObjectLightmapMatrix(record, input);
}

// The node's lightmap keywords and its lightmap textures in the device's built-in slots.
void SetNodeLightmaps(const ForwardShaderRenderLoop& loop, GfxDevice& device, uint32_t lightmapIndices,
                      ShaderKeywordSet& keywords)
{
    if (loop.lightmaps == nullptr)
        return;
    // SetupRendererLightmaps works on a whole pass state, so the keywords are carried in and out
    // through a temporary one, and the lightmap keywords join those collected so far.
    GlobalShaderPassState pass;
    pass.keywords = keywords;
    SetupRendererLightmaps(*loop.lightmaps, RendererLightmapIndicesFromWord(lightmapIndices), pass, false,
                           device);
    keywords = pass.keywords;
}

void SetupLights(const ForwardShaderRenderLoop& loop, ShaderPassType type, const ForwardLightsBlock* block,
                 const ForwardLightPassTarget& target)
{
    // A missing block leaves the light values as they are, and so do pass types not listed below.
    // ForwardAdd is absent because ForwardLoopExecuteChunk sets up its lights one at a time.
    if (block == nullptr)
        return;
    switch (type)
    {
        case ShaderPassType::Vertex:
        case ShaderPassType::VertexLM:
        {
            Matrix4x4f view;
            Matrix4x4fSetIdentity(view);
            if (loop.context != nullptr)
                view = loop.context->worldToCameraMatrix;
            SetupVertexLights(*block, view, target);
            break;
        }
        case ShaderPassType::ForwardBase:
            SetupForwardBaseLights(*block, target, loop.defaultTextures);
            break;
        default:
            break;
    }
}
int32_t ShadowMapPropertyID()
{
    // Looked up once; the language guarantees a single initialization even when several threads
    // reach this first.
    static const int32_t id = []
    {
        FastPropertyName name;
        FastPropertyNameInit(&name, "_ShadowMapTexture");
        return name.index;
    }();
    return id;
}

// Whether a receiver of the queue is drawn with the main light's shadow.
bool ReceivesMainShadow(const ForwardShaderRenderLoop& loop, const RenderQueueEntry& entry,
                        const RenderNode& node)
{
    // Without this flag no light of the pass has a map, whatever the object's own state. The
    // result also gates the shadows of additive lights, not just those of the main light.
    return (loop.flags & kForwardLoopShadows) != 0 &&
           (node.rendererFlags & kRendererFlagsReceiveShadows) != 0 &&
           InShadowRange(entry, node, loop.shadowDistance);
}

// The shadow state of one light's draw: the shadow keywords cleared, then with a record its keywords,
// map, matrices and (directional) cascade values.
void ApplyReceiverShadow(const ForwardShaderRenderLoop& loop, GfxDevice& device,
                         const ShadowedLightEntry* record, const ForwardLightPassTarget& target)
{
    // Keywords are edited in a local state and written back at the end, with or without a record,
    // so the clearing takes effect for unshadowed draws too.
    GlobalShaderPassState pass;
    pass.keywords = *target.keywords;
    ClearShadowKeywords(pass);
    if (record != nullptr && record->light != nullptr)
    {
        const LightType type = LightType(record->light->type);
        // Stable fit selects the cascade by the split spheres.
        SetShadowKeywords(pass, type, record->shadowType, loop.shadowProjection == 1, record->screenSpace,
                          loop.softShadows);
        const int32_t packedKeyword = ShadowPackedDepthKeyword();
        if (packedKeyword >= 0 && record->packedDepth && !record->screenSpace)
            ShaderKeywordSetEnable(pass.keywords, packedKeyword);
        BuiltinShaderParamValues& builtins = *target.builtins;
        builtins.matrices[size_t(kShadowMatrixWorldToShadow0)] = record->worldToShadow[0];
        builtins.vectors[size_t(kShadowVectorLightShadowData)] = record->lightShadowData;
        SetShadowOffsets(builtins, record->mapWidth, record->mapHeight);
        if (type == LightType::kDirectional)
            SetCascadeReceiverParams(device, record->worldToShadow, record->cascadeCount,
                                     record->splitDistances, record->splitSpheres, pass);
        builtins.dirty = 1;
        // With a property target the map travels with the pending draw; only without one does it
        // go to the global sheet.
        ShaderPropertySheet& textures =
            target.textures != nullptr ? *target.textures : GetGlobalShaderProperties();
        textures.SetTextureRaw(ShadowMapPropertyID(), record->mapTexture, record->mapDimension);
    }
    *target.keywords = pass.keywords;
}
} // namespace

const ShadowedLightEntry* ForwardLoopFindShadow(const ForwardShaderRenderLoop& loop, const CulledLight* light,
                                                bool receivesInRange)
{
    // Null makes ApplyReceiverShadow draw the object unshadowed. A record alone is not enough:
    // hasMap must tell that its map was rendered or found in the cache. The returned pointer leads
    // into the loop and ends with its records.
    if (light == nullptr || !receivesInRange || (loop.flags & kForwardLoopShadows) == 0)
        return nullptr;
    if (light == loop.mainShadowLight)
        return loop.mainShadow.hasMap ? &loop.mainShadow : nullptr;
    for (const ShadowedLightEntry& record : loop.otherShadows)
    {
        if (record.light == light)
            return record.hasMap ? &record : nullptr;
    }
    return nullptr;
}

void ForwardLoopExecuteChunk(const ForwardShaderRenderLoop& loop, GfxDevice& device,
                             const ForwardChunk& chunk)
{
    if (loop.nodes == nullptr)
        return;
    const size_t first = chunk.first;
    const size_t last = std::min(chunk.last, loop.passItems.size());
    size_t cursor = chunk.callbackCursor;
    int32_t currentQueue = chunk.currentQueue;
    BatchRenderer batch(device, *loop.nodes, (loop.flags & kForwardLoopDynamicBatching) != 0,
                        (loop.flags & kForwardLoopInstancing) != 0, false, chunk.batchStorage);
    // These are the device's live values and not a copy. Whatever is written here would also reach
    // items the batch renderer has not drawn yet, hence the flushes ahead of each change.
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    ChunkState state;
    ShaderKeywordSet keywords;
    // The device's scale-offsets are not known at the chunk's start: the first object sends its own.
    LightmapSTRecord lightmapST;
    LightmapSTRecordCreate(lightmapST, batch);
    // A node of a cross-fading LOD group draws its variant with the fade its group gives it.
    LodFadeTracker lodFade;
    LodFadeTrackerCreate(lodFade, batch);
    for (size_t i = first; i < last; ++i)
    {
        const ForwardPassItem& item = loop.passItems[i];
        const RenderQueueEntry& entry = loop.entries[item.entryIndex];
        // Items are sorted by sortingValue before renderQueue, so a lower queue can follow a
        // higher one. The greater-than test covers this: such an item neither moves the cursor
        // back nor runs a node twice.
        if (entry.renderQueue > currentQueue)
        {
            // The callback nodes up to the new queue draw between the queues; what they set on the
            // device is not the previous draw's state.
            batch.Flush();
            const int32_t queue = entry.renderQueue;
            bool invoked = false;
            cursor = PassCallbackNodes(
                loop, cursor, [queue](int32_t q) { return q <= queue; }, true, &invoked);
            if (invoked)
            {
                state.hasPrevious = false;
                state.hasSH = false;
            }
            currentQueue = queue;
        }
        const RenderNode& node = loop.nodes->GetNode(entry.nodeIndex);
        const uint32_t materialIndex = uint32_t(entry.materialIndex) >> 1;
        SharedMaterialData* material = EntryMaterial(node, materialIndex);
        if (material == nullptr || item.pass == nullptr)
            continue;
        ShaderScript::Pass& pass = const_cast<ShaderScript::Pass&>(*item.pass);
        if (pass.kind == ShaderScript::PassKind::kGrabPass)
        {
            // What is drawn so far is grabbed into the pass's texture; the pass itself draws nothing.
            batch.Flush();
            // The grab replaced the applied pass, so the next draw has to set up its whole state
            // again.
            state.hasPrevious = false;
            keywords = ShaderKeywordSet();
            ApplyPass(loop, batch, device, *material, pass, int(item.PassIndex()), false, BatchPassInfo(),
                      keywords);
            continue;
        }
        const uint32_t offset = loop.lightBlockOffsets[item.entryIndex];
        const ForwardLightsBlock* block =
            offset != kNoLightBlock ? &ForwardLightsBlockAt(loop.lightBlocks, offset) : nullptr;
        const ShaderPassType type = item.PassType();
        const bool multiPass = (item.word & kForwardItemMultiPass) != 0;
        // Mirroring turns the winding of the triangles round, so the sign is sent with the state
        // and takes part in the draw key.
        const bool negative = (node.transformType & kTransformOddNegativeScale) != 0;
        const bool inMainShadow = ReceivesMainShadow(loop, entry, node);

        BatchItem batchItem;
        batchItem.nodeIndex = int32_t(entry.nodeIndex);
        batchItem.subMeshIndex = entry.subMeshIndex;
        batchItem.flags = materialIndex << kBatchItemMaterialShift;
        BatchPassInfo info;
        info.supportsInstancing = pass.hasInstancingVariant;
        info.supportsProceduralInstancing = pass.hasProceduralInstancingVariant;
        info.materialFlags =
            (material->flags & kSharedMaterialInstancingVariants) != 0 ? kBatchMaterialInstancingEnabled : 0u;
        if (const IntShader* form = loop.entryForms[item.entryIndex])
            info.disableBatching = uint8_t(form->disableBatching & 3);
        // Light textures travel with the draw (uploaded by the next add), not through the global sheet.
        ForwardLightPassTarget target{&builtins, &keywords, &batch.GetPendingProperties()};

        // Lightmap transform and fade belong to the object and not to the draw state, so they are
        // updated also for items that reuse the applied pass.
        SetLightmapValues(lightmapST, node, type);
        LodFadeTrackerSet(lodFade, node.lodFade);
        const bool fading = node.lodFade > 0.0f;
        if (type == ShaderPassType::ForwardAdd)
        {
            if (block == nullptr)
                continue;
            // The additive pass draws the object once per pixel light, each time with other state,
            // so it cannot join a batch. Earlier items are drawn first, and the previous state is
            // forgotten because the lights below overwrite it.
            batch.Flush();
            state.hasPrevious = false;
            SetWorldTransformSign(builtins, negative);
            const int32_t count = block->pixelLightCount;
            for (int32_t k = 0; k < count; ++k)
            {
                const CulledLight* light = block->Lights()[k];
                if (light == nullptr || light->lightData == nullptr)
                    continue;
                keywords = ShaderKeywordSet();
                SetLodFadeKeyword(keywords, fading);
                // Only the last pixel light takes the block's fade, so a light at the limit of the
                // count blends out instead of popping. Three lights with a fade of 0.4 get 1, 1
                // and 0.4, each times its own occlusion factor.
                const float fade = (k == count - 1 ? block->pixelFade : 1.0f) * block->OcclusionFactors()[k];
                SetupForwardAddLight(*light->lightData, fade, target,
                                     light->hasCookie ? &light->cookieTexture : nullptr,
                                     loop.defaultTextures);
                ApplyReceiverShadow(loop, device, ForwardLoopFindShadow(loop, light, inMainShadow), target);
                ApplyPass(loop, batch, device, *material, pass, int(item.PassIndex()), multiPass, info,
                          keywords);
                // A local light reaches only its screen rectangle: the draw is cut to it.
                const bool scissor = light->type != int32_t(LightType::kDirectional);
                // A scissor that was already active is remembered and put back after each light,
                // not merely switched off. Directional lights leave it untouched.
                const bool hadScissor = scissor && device.IsScissorEnabled();
                const RectInt previous = hadScissor ? device.GetScissorRect() : RectInt();
                if (scissor)
                    SetLightScissorRect(device, *light, LightViewport(loop), LightScissorStereo());
                batch.Add(batchItem);
                // Drawn at once, while the keywords, values and scissor of this light still apply.
                batch.Flush();
                if (scissor)
                    SetLightScissorEnabled(device, hadScissor, previous);
            }
            continue;
        }

        // Collects what forces a new pass set-up. An item equal to the previous one in this and in
        // its light block is simply added to the running batch.
        DrawState next;
        next.sharedMaterial = material;
        next.shader = entry.shader;
        next.pass = item.pass;
        // Nodes can share material and pass and still differ in winding, fade or shadow range,
        // each of which changes keywords or values, so these go into the key as bits.
        next.drawKey = (uint32_t(entry.subShaderIndex) & kDrawKeySubShaderMask) |
                       (negative ? kDrawKeyNegativeScale : 0u) | (fading ? kDrawKeyLODFade : 0u) |
                       (inMainShadow ? kDrawKeyMainLightShadowRange : 0u);
        next.lightmapIndices = LightmapIndices(node);
        const bool same = state.hasPrevious && DrawStateEquals(state.previous, next) &&
                          SameLightBlock(state.previousBlock, block);
        // Harmonics are neither in the draw state nor in SameLightBlock, so they are checked
        // apart, whatever the comparison said. Two objects that differ only in them keep the
        // applied pass but are drawn as separate batches.
        if (type == ShaderPassType::ForwardBase && block != nullptr)
            SendSH(state, batch, builtins, block->sh);
        if (!same)
        {
            // The pending items belong to the old state and must be drawn before anything below
            // overwrites it.
            batch.Flush();
            state.previous = next;
            state.previousBlock = block;
            state.hasPrevious = true;
            SetWorldTransformSign(builtins, negative);
            // Keywords start from none and are gathered from fade, lights, shadow and lightmaps.
            // ApplyPass has to come last, since it gets the complete set.
            keywords = ShaderKeywordSet();
            SetLodFadeKeyword(keywords, fading);
            SetupLights(loop, type, block, target);
            if (type == ShaderPassType::ForwardBase && block != nullptr)
                ApplyReceiverShadow(loop, device, ForwardLoopFindShadow(loop, block->mainLight, inMainShadow),
                                    target);
            SetNodeLightmaps(loop, device, next.lightmapIndices, keywords);
            ApplyPass(loop, batch, device, *material, pass, int(item.PassIndex()), multiPass, info, keywords);
        }
        batch.Add(batchItem);
    }
    batch.Flush();
    // Whatever draws on the device next finds the sign for objects that are not mirrored.
    SetWorldTransformSign(builtins, false);
    if (chunk.lastChunk)
    {
        // The nodes left after the last item run here, up to the exclusive end of the range. Only
        // the last chunk does this; otherwise each chunk would invoke them again.
        const int32_t end = chunk.lastQueue;
        PassCallbackNodes(
            loop, cursor, [end](int32_t q) { return q < end; }, true);
    }
}

void ForwardLoopExecuteJobs(const ForwardShaderRenderLoop& loop, GfxDevice& device)
{
    const ForwardJobSplit split =
        ForwardLoopSplitJobs(device, loop.passItems.size(), (loop.flags & kForwardLoopGrabPass) != 0);
    // Nothing to draw: the callback nodes of the pass's range still run, in order.
    auto callbackNodesOnly = [&loop]
    {
        int32_t firstQueue = 0;
        int32_t lastQueue = 0;
        PassQueueRange(loop, firstQueue, lastQueue);
        // Nodes below the range belong to another pass and are stepped over without being invoked;
        // for the transparent pass these are the nodes below 2501.
        size_t cursor = PassCallbackNodes(
            loop, 0, [firstQueue](int32_t q) { return q < firstQueue; }, false);
        PassCallbackNodes(
            loop, cursor, [lastQueue](int32_t q) { return q < lastQueue; }, true);
    };
    if (split.jobs <= 0)
    {
        callbackNodesOnly();
        return;
    }
    ForwardChunkListsLease lease;
    ForwardLoopKeptLists& lists = lease.Get();
    dynamic_array<ForwardChunk>& chunks = lists.chunks;
    ForwardLoopMakeChunks(loop, split, chunks);
    if (chunks.empty())
    {
        callbackNodesOnly();
        return;
    }
    // The chunks see the loop as const. The cast is there for its two fences, which are scheduled
    // and completed here.
    ForwardShaderRenderLoop& shared = const_cast<ForwardShaderRenderLoop&>(loop);
    // The chunks wait for the sort; with several of them and callback nodes, for the walk that finds
    // where each chunk starts among the nodes, chained on the sort.
    JobFence dependsOn = shared.sortFence;
    size_t nodeCount = 0;
    CallbackNodes(loop, nodeCount);
    ChunkStartJobData walk{&loop, chunks.data(), chunks.size()};
    // A single chunk starts at the first node of the range anyway, and without nodes there is no
    // start to find, so neither case needs the walk.
    if (chunks.size() > 1 && nodeCount != 0)
    {
        // Without a job queue the sort has already run inside ForwardLoopPrepare, so the walk can
        // run on the spot.
        if (GetJobQueue() != nullptr)
        {
            ScheduleJobWithFenceAndDependency(shared.chunkStartFence, &ChunkStartJob, &walk,
                                              shared.sortFence);
            dependsOn = shared.chunkStartFence;
        }
        else
            ChunkStartJob(&walk);
    }
    dynamic_array<ForwardShaderRenderLoopScratch>& commands = lists.commands;
    dynamic_array<GfxDeviceAsyncCommand*>& pointers = lists.pointers;
    if (!commands.resize(chunks.size()) || !pointers.resize(chunks.size(), nullptr))
    {
        ErrorString("Forward loop: no memory for the chunks' commands");
        // A scheduled walk reads its arguments from this stack and writes into the leased chunks,
        // so it has to finish before either goes away.
        SyncFence(shared.chunkStartFence);
        SyncFence(shared.sortFence);
        return;
    }
    // Kept batch storage for each chunk (its batch renderer borrows it): only with the kept lists.
    if (lease.IsKept() && lists.batchStorage.size() < chunks.size())
        while (lists.batchStorage.size() < chunks.size())
            if (lists.batchStorage.emplace_back(kMemRenderer) == nullptr)
                break;
    for (size_t j = 0; j < chunks.size(); ++j)
    {
        // The storage list has reached its final size by now, as adding an element later could
        // move those already lent. If memory ran out while it grew, the chunks past its end borrow
        // none.
        if (lease.IsKept() && j < lists.batchStorage.size())
            chunks[j].batchStorage = &lists.batchStorage[j];
        commands[j].loop = &loop;
        commands[j].chunk = &chunks[j];
        pointers[j] = &commands[j];
    }
    // The device runs the chunks before it returns: the commands, chunks and the loop live on this
    // stack. Its wait completes the fences; they are cleared for the loop's own.
    device.ExecuteAsync(int(chunks.size()), nullptr, pointers.data(), nullptr, dependsOn);
    SyncFence(shared.chunkStartFence);
    SyncFence(shared.sortFence);
}

void ForwardLoopRenderShadowMaps(ForwardShaderRenderLoop& loop, const ForwardLoopInput& input)
{
    constexpr float kReceiverMargin = 0.01f;
    const RenderLoopContext* context = loop.context;
    const bool useCache =
        input.findCachedShadowMap != nullptr && context != nullptr && context->shadowMapCache != nullptr;
    auto render = [&](ShadowedLightEntry& record)
    {
        // A cached map is taken as it is: its receiver box is not widened and nothing is rendered
        // for the record.
        if (useCache && input.findCachedShadowMap(input.findCachedShadowMapUserData, *context, record))
        {
            record.cached = true;
            record.hasMap = true;
            loop.flags |= kForwardLoopShadows;
            return;
        }
        // The box grows by the margin on each side, 4 to 6 becoming 3.99 to 6.01, so that even a
        // flat receiver spans some volume.
        record.receiverBoundsMin =
            record.receiverBoundsMin - Vector3f(kReceiverMargin, kReceiverMargin, kReceiverMargin);
        record.receiverBoundsMax =
            record.receiverBoundsMax + Vector3f(kReceiverMargin, kReceiverMargin, kReceiverMargin);
        record.hasMap =
            input.renderShadowMap != nullptr && input.renderShadowMap(input.renderShadowMapUserData, record);
        // The flag speaks for the whole pass and one map is enough to set it; whether a particular
        // light has a map is told by its record's hasMap.
        if (record.hasMap)
            loop.flags |= kForwardLoopShadows;
    };
    if (loop.mainShadowLight != nullptr)
        render(loop.mainShadow);
    for (ShadowedLightEntry& record : loop.otherShadows)
        render(record);
}

void ForwardLoopReleaseShadowMaps(ForwardShaderRenderLoop& loop)
{
    auto release = [](ShadowedLightEntry& record)
    {
        if (record.job != nullptr)
            ReleaseShadowMapJobHeader(record.job);
        // Each handle is cleared once it is given back, so the second call from the loop's
        // destructor finds nothing left to release.
        record.job = nullptr;
        RenderBufferManager* pool = GetRenderBufferManagerPtr();
        // Only a map the record owns goes back to the pool; a borrowed one is merely forgotten
        // below.
        if (record.ownsMap && record.shadowMap != nullptr && pool != nullptr)
            pool->ReleaseTemporary(record.shadowMap);
        if (record.ownsMask && record.screenSpaceMask != nullptr && pool != nullptr)
            pool->ReleaseTemporary(record.screenSpaceMask);
        record.ownsMap = false;
        record.shadowMap = nullptr;
        record.ownsMask = false;
        record.screenSpaceMask = nullptr;
    };
    release(loop.mainShadow);
    for (ShadowedLightEntry& record : loop.otherShadows)
        release(record);
}

namespace
{
// After the prepare: the shadow maps, the target (cleared or kept), the camera event before, the
// jobs, the shadow maps given back and the camera event after. Without a loop (a pass that prepares
// nothing) there are no shadow maps and no jobs; every other step is the same.
void ForwardLoopPerformRendering(ForwardShaderRenderLoop* loop, RenderLoopContext& context,
                                 const ForwardLoopInput& input, bool opaque, bool noDynamicBatching,
                                 bool clearFirst)
{
    GfxDevice& device = input.device != nullptr ? *input.device : GetGfxDevice();
    ForwardLoopHost* host = input.host;
    if (loop == nullptr)
    {
        // The fade vector is loaded here just as in the branch with a loop, so later draws find it
        // whether or not this pass had anything to prepare.
        if (input.renderingPath != kRenderingPathVertexLit && context.hasShadowCullingData)
            LoadShadowFadeVector(device.GetBuiltinParamValues(), context.shadowCullingData);
    }
    else
    {
        ForwardShaderRenderLoop& prepared = *loop;
        // Shadow maps draw into their own target with the light's matrices and viewport: the
        // camera's come back afterwards.
        const Matrix4x4f projection = device.GetProjectionMatrix();
        const Matrix4x4f view = device.GetViewMatrix();
        const RectInt viewport = device.GetViewport();
        // The receivers fade their shadows around the camera's fade centre; the vertex-lit path has
        // no shadows to fade.
        if (!prepared.vertexLit && context.hasShadowCullingData)
            LoadShadowFadeVector(device.GetBuiltinParamValues(), context.shadowCullingData);
        ForwardLoopRenderShadowMaps(prepared, input);
        if ((prepared.flags & kForwardLoopShadows) != 0)
        {
            // The target comes back before the viewport, since binding a render target can reset
            // the viewport. With no shadow map present nothing was redirected, and all of this is
            // skipped.
            if (host != nullptr)
                host->RestoreTarget();
            device.SetViewport(viewport);
            device.SetProjectionMatrix(projection);
            device.SetViewMatrix(view);
        }
    }
    // The objects' lightmaps decode with the current lighting settings' vectors.
    ApplyLightmapDecodeValues(GetGlobalShaderProperties());
    if (host != nullptr)
    {
        host->LoadViewMatrix();
        if (clearFirst)
            host->ClearTarget();
    }
    if (!clearFirst)
    {
        // Keep what the bound surfaces hold: load them rather than discard.
        const int colors = std::min(device.GetActiveRenderTargetCount(), kMaxSupportedRenderTargets);
        for (int c = 0; c < colors; ++c)
        {
            if (RenderSurfaceBase* surface = device.GetActiveRenderColorSurface(c))
                surface->loadAction = kLoadActionLoad;
        }
        if (RenderSurfaceBase* depth = device.GetActiveRenderDepthSurface())
            depth->loadAction = kLoadActionLoad;
    }
    if (host != nullptr)
    {
        host->ApplyFog();
        host->FireCameraEvent(opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha);
    }
    if (loop != nullptr)
    {
        // Both flags must be set before the jobs, because each chunk creates its batch renderer
        // from them. Dynamic batching needs the input's switch and the caller's consent together.
        if (input.enableDynamicBatching && !noDynamicBatching)
            loop->flags |= kForwardLoopDynamicBatching;
        if (context.cameraType != 4)
            loop->flags |= kForwardLoopInstancing;
        ForwardLoopExecuteJobs(*loop, device);
        // The chunks sample the shadow maps, so these may go back only after the jobs have
        // finished.
        ForwardLoopReleaseShadowMaps(*loop);
    }
    if (host != nullptr)
    {
        // Callback nodes invoked by the jobs can change the view matrix, so it is loaded again
        // before the closing event.
        host->LoadViewMatrix();
        host->FireCameraEvent(opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha);
    }
}
} // namespace

bool ForwardPassPreparesNothing(const RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& queue)
{
    // An empty queue with callback nodes still needs a loop: ForwardLoopExecuteJobs then finds no
    // items and runs the nodes alone.
    return queue.empty() && context.callbackNodes.empty();
}

void RenderForwardShaderLoop(RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& queue,
                             const ForwardLoopInput& input, bool opaque, bool noDynamicBatching,
                             bool clearFirst, uint32_t flags)
{
    (void)flags; // no XR eye viewport here
    if (ForwardPassPreparesNothing(context, queue))
    {
        ForwardLoopPerformRendering(nullptr, context, input, opaque, noDynamicBatching, clearFirst);
        return;
    }
    // Declared ahead of the lease because destruction runs in reverse: the lease takes the kept
    // arrays back while the loop still exists, and the loop's own destructor follows.
    ForwardShaderRenderLoop loop(kMemTempJobAlloc);
    ForwardLoopArraysLease arrays(loop, queue.empty());
    ForwardLoopPrepare(loop, context, queue, input, opaque);
    ForwardLoopPerformRendering(&loop, context, input, opaque, noDynamicBatching, clearFirst);
}
