/*
 * Collects render nodes that can share a draw and hands them to their renderer's callback in one
 * call, as a dynamic or an instanced batch. ApplyShaderPass chooses the instancing mode, applies
 * the pass and records what the batch needs to know about it; Add then appends nodes, and Flush
 * draws and empties the batch. A node that cannot join is drawn alone, after the items already
 * waiting. ApplyShaderPass does not flush, so items still waiting must be flushed before it is
 * called, or they would be drawn with the new pass. The destructor flushes whatever is left.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/RenderServices/InstancingLayout.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"

namespace
{
// Callback flag bit 0: the renderer kind draws runs of nodes (dynamic batches).
constexpr uint32_t kCallbackBatches = 1u << 0;

// State flag bits.
constexpr uint8_t kStatePassInstancing = 1u << 0;
// The bits have different lifetimes: the two pass bits are rewritten by SetAppliedPass, the probe
// request stays until the caller changes it, and the first-properties bit is decided anew for each
// instanced batch. Each writer must therefore clear only its own bits.
constexpr uint8_t kStatePassProcedural = 1u << 1;
constexpr uint8_t kStateProbeOcclusion = 1u << 3;
constexpr uint8_t kStateFirstPropertiesInstanceable = 1u << 6;

// A node's one sheet has the node's key; a per-submesh sheet has its own hash.
uint64_t PropertiesKeyOf(const RenderNode& node, const ShaderPropertySheet* sheet)
{
    // Without per-submesh sheets the node's key covers all its submeshes, so the sheet argument is
    // not looked at.
    if (node.subMeshProperties == nullptr)
        return node.propertiesKey;
    return sheet != nullptr ? sheet->GetHash() : 0u;
}

// Whether two drawn submeshes' own property blocks hold the same values, as far as a plain
// comparison can tell: the same block, or blocks whose contents keys match (0 is no key).
bool SameNodeProperties(const RenderNode& a, int32_t subMeshA, const RenderNode& b, int32_t subMeshB)
{
    const ShaderPropertySheet* sheetA = a.PropertiesFor(subMeshA);
    const ShaderPropertySheet* sheetB = b.PropertiesFor(subMeshB);
    // Also covers two nodes without any block, since both pointers are null.
    if (sheetA == sheetB)
        return true;
    const uint64_t keyA = PropertiesKeyOf(a, sheetA);
    // Two keys of 0 count as different. A missed match only costs an extra batch, while a wrong
    // match would draw a node with another node's values.
    return sheetA != nullptr && sheetB != nullptr && keyA != 0 && keyA == PropertiesKeyOf(b, sheetB);
}

uint32_t CallbackFlagsOf(const RenderNode& node)
{
    return node.drawBatched != nullptr ? kCallbackBatches : 0u;
}

// The second word of the node's identifier entry for the material, or 0 when the index is outside
// its list.
uint32_t MaterialEntryWord1(const RenderNode& node, uint32_t materialIndex)
{
    // A single material is stored in the entry itself, so index 0 is the only valid one.
    if (!node.materialEntry.IsArray())
        return materialIndex == 0 ? node.materialEntry.word1 : 0u;
    // The negative count is ruled out before the cast: -1 as uint32_t would be 4294967295 and let
    // nearly any index through.
    if (node.materialEntry.entries == nullptr || node.materialCount < 0 ||
        materialIndex >= uint32_t(node.materialCount))
        return 0u;
    return node.materialEntry.entries[materialIndex].word1;
}
} // namespace

void SetWorldTransformSign(BuiltinShaderParamValues& builtins, bool negativeScale)
{
    // Only w carries the sign; x, y and z keep their values.
    builtins.vectors[kBuiltinVectorWorldTransformParams].w = negativeScale ? -1.0f : 1.0f;
    builtins.dirty = 1;
}

void SetWorldTransformSign(GfxDevice& device, bool negativeScale)
{
    SetWorldTransformSign(device.GetBuiltinParamValues(), negativeScale);
}

// With a storage the renderer borrows its memory: m_Properties refers straight to the storage's
// sheet, and the three lists are swapped in below. The storage must outlive the renderer and serve
// one renderer at a time, since two would write to the same sheet. m_InstancingAllowed is fixed
// here, and ChooseInstancingMode can't turn instancing on later.
BatchRenderer::BatchRenderer(GfxDevice& device, RenderNodeQueue& nodeQueue, bool dynamicBatching,
                             bool instancing, bool disableBatching, BatchRendererStorage* storage)
    : m_Device(device), m_OwnProperties(kMemRenderer),
      m_Properties(storage != nullptr ? storage->properties : m_OwnProperties), m_Batch(kMemRenderer), m_Run(kMemRenderer),
      m_InstanceData(kMemRenderer), m_NodeQueue(nodeQueue), m_DynamicBatching(dynamicBatching),
      m_InstancingAllowed(instancing && !disableBatching && IsInstancingSupported()),
      m_BatchingDisabled(disableBatching), m_Storage(storage)
{
    if (m_Storage != nullptr)
    {
        // Contents left by an earlier user are dropped before the swap, while the lists bring
        // their allocated memory along.
        m_Properties.ClearAll(true);
        m_Storage->batch.resize(0);
        m_Storage->run.resize(0);
        m_Storage->instanceData.resize(0);
        m_Batch.swap(m_Storage->batch);
        m_Run.swap(m_Storage->run);
        m_InstanceData.swap(m_Storage->instanceData);
    }
    // Reserved after the swap, so that the lists actually used get the room.
    m_Batch.reserve(kBatchItemReserve);
    m_Run.reserve(kBatchItemReserve);
}

BatchRenderer::~BatchRenderer()
{
    // Draws the remaining items, so the device and the node queue must still be alive here. It has
    // to come before the lists are handed back.
    Flush();
    if (m_Storage == nullptr)
        return;
    m_Properties.ClearAll(true);
    m_Batch.resize(0);
    m_Run.resize(0);
    m_InstanceData.resize(0);
    // Returns the emptied lists with the capacity they have grown to, for the next renderer on
    // this storage.
    m_Batch.swap(m_Storage->batch);
    m_Run.swap(m_Storage->run);
    m_InstanceData.swap(m_Storage->instanceData);
}

BuiltinShaderParamValues& BatchRenderer::GetBuiltins()
{
    return m_Device.GetBuiltinParamValues();
}

uint32_t BatchRenderer::GetInstancingFlags() const
{
    // Reports 0 unless an instanced pass is applied, so a caller can test single bits without
    // checking the mode.
    return m_InstancingMode != BatchInstancingMode::None && m_PassHandle != -1 ? m_PassInstancingFlags : 0u;
}

void BatchRenderer::SetProbeOcclusionRequested(bool on)
{
    // Read when the batch is drawn, not when a node is added, so a change also affects items
    // already waiting.
    if (on)
        m_StateFlags |= kStateProbeOcclusion;
    else
        m_StateFlags &= uint8_t(~kStateProbeOcclusion);
}

BatchInstancingMode BatchRenderer::ChooseInstancingMode(uint32_t rendererFlags, const BatchPassInfo& info,
                                                        ShaderKeywordSet& keywords) const
{
    BatchInstancingMode mode = BatchInstancingMode::None;
    if (m_InstancingAllowed)
    {
        // Regular instancing needs the consent of renderer, material and pass, and is tried first.
        // The procedural kind doesn't ask the material: a renderer offering both, with a material
        // that has instancing off and a pass that supports both, ends up procedural.
        if ((rendererFlags & kBatchRendererOffersInstancing) != 0 &&
            (info.materialFlags & kBatchMaterialInstancingEnabled) != 0 && info.supportsInstancing)
            mode = BatchInstancingMode::Instanced;
        else if ((rendererFlags & kBatchRendererOffersProceduralInstancing) != 0 &&
                 info.supportsProceduralInstancing)
            mode = BatchInstancingMode::Procedural;
    }
    // Both bits are cleared even when instancing isn't allowed, because the set may come from an
    // earlier pass. At most one of the two is on afterwards.
    keywords.words[0] &= ~(kKeywordInstancingOnBit | kKeywordProceduralInstancingOnBit);
    if (mode == BatchInstancingMode::Instanced)
        keywords.words[0] |= kKeywordInstancingOnBit;
    else if (mode == BatchInstancingMode::Procedural)
        keywords.words[0] |= kKeywordProceduralInstancingOnBit;
    return mode;
}

void BatchRenderer::SetAppliedPass(int32_t handle, BatchInstancingMode mode, bool multiPass,
                                   const BatchPassInfo& info)
{
    m_PassHandle = handle;
    // Batchable, multi-pass and the two-bit batching restriction share one byte. The mask of 3
    // keeps the restriction inside its two bits, from which CanJoin reads it back.
    m_PassFlags = uint8_t((info.batchable ? kPassBatchable : 0) | (multiPass ? kPassMultiPass : 0) |
                          ((info.disableBatching & 3u) << kPassDisableBatchingShift));
    m_StateFlags &= uint8_t(~(kStatePassInstancing | kStatePassProcedural));
    if (info.supportsInstancing)
        m_StateFlags |= kStatePassInstancing;
    if (info.supportsProceduralInstancing)
        m_StateFlags |= kStatePassProcedural;

    // A failed pass takes the reset path below even if a mode was chosen, so no draw function or
    // layout stays behind for a pass that isn't applied.
    if (handle != -1 && mode != BatchInstancingMode::None)
    {
        m_InstancingMode = mode;
        m_PassInstancingFlags = info.instancingFlags;
        m_DrawInstanced = info.drawInstanced;
        m_DrawInstancedUserData = info.drawUserData;
        // The layout is taken over only when the key changes. With an equal key the earlier layout
        // pointer is kept, so equal keys must stand for the same layout, and that layout must stay
        // alive.
        if (!m_HasInstancingKey ||
            std::memcmp(m_InstancingKey, info.instancingKey, sizeof(m_InstancingKey)) != 0)
        {
            std::memcpy(m_InstancingKey, info.instancingKey, sizeof(m_InstancingKey));
            m_HasInstancingKey = true;
            m_InstancingLayout = info.instancingLayout;
            ++m_InstancingRebuilds;
        }
        return;
    }
    // The key is forgotten as well, so the next instanced pass takes its layout afresh. Applying
    // key K, then a plain pass, then K again therefore counts two rebuilds.
    m_InstancingMode = BatchInstancingMode::None;
    m_PassInstancingFlags = 0;
    m_DrawInstanced = nullptr;
    m_DrawInstancedUserData = nullptr;
    m_InstancingLayout = nullptr;
    m_HasInstancingKey = false;
    std::memset(m_InstancingKey, 0, sizeof(m_InstancingKey));
}

int32_t BatchRenderer::ApplyShaderPass(SharedMaterialData& material, ShaderScript::Pass& pass,
                                       int /*passIndex*/, uint32_t rendererFlags, bool multiPass,
                                       const BatchPassInfo& info, ShaderKeywordSet& keywords)
{
    // Has to come before the pass is applied, because it edits the keywords the pass is applied
    // with.
    const BatchInstancingMode mode = ChooseInstancingMode(rendererFlags, info, keywords);
    const int32_t handle = MaterialApplyPassWithSharedData(m_Device, material, pass, keywords);
    // Recorded for a handle of -1 too; that is how Add knows to drop the nodes that follow.
    SetAppliedPass(handle, mode, multiPass, info);
    return handle;
}

int32_t BatchRenderer::ApplyShaderPassForLight(SharedMaterialData& material, ShaderScript::Pass& pass,
                                               int passIndex, uint32_t rendererFlags, bool multiPass,
                                               const BatchPassInfo& info, ShaderKeywordSet& keywords,
                                               const BatchItem& item)
{
    // Items still waiting belong to the previous pass and must be drawn before the new one
    // replaces it.
    Flush();
    const int32_t handle =
        ApplyShaderPass(material, pass, passIndex, rendererFlags, multiPass, info, keywords);
    // Drawn at once and alone, so the item can't be batched with nodes meant for another light. If
    // the pass failed, Add drops it and the second flush has nothing to do.
    Add(item);
    Flush();
    return handle;
}

bool BatchRenderer::CanJoin(const RenderNode& node) const
{
    // Without a batch callback there is no way to draw a run, whatever the pass allows.
    if (m_BatchingDisabled || node.drawBatched == nullptr)
        return false;
    // An instanced pass skips the tests below: the batchable flag and the restriction apply to
    // dynamic batches only.
    if (m_InstancingMode != BatchInstancingMode::None)
        return true;
    // m_CallbackFlags describes the callbacks last taken over, so Add has to update it before
    // asking here.
    if ((m_PassFlags & kPassBatchable) == 0 || (m_CallbackFlags & kCallbackBatches) == 0)
        return false;
    const uint8_t disable = uint8_t((m_PassFlags >> kPassDisableBatchingShift) & 3u);
    // Restriction 0 lets every node join and 2 only those that aren't fading, so a node with
    // lodFade 0.5 is drawn alone. With 1 or 3 no node joins.
    return disable == 0 || (disable == 2 && node.lodFade == 0.0f);
}

void BatchRenderer::AppendInstanceData(BatchItem& item)
{
    // The values are copied now because the built-ins are overwritten for the next node. The
    // caller must have written this node's values before calling Add.
    const BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    const uint32_t flags = m_PassInstancingFlags;
    const uint32_t start = uint32_t(m_InstanceData.size());
    if ((flags & kInstancedSHMask) != 0)
    {
        // The last index is included. When these vectors are carried, the separate occlusion and
        // lightmap vectors below are not added.
        for (int v = kPerDrawSHAr; v <= kPerDrawSHC; ++v)
            m_InstanceData.push_back(builtins.vectors[v]);
    }
    else
    {
        if ((flags & kInstancedProbeOcclusion) != 0)
            m_InstanceData.push_back(builtins.vectors[kPerDrawProbesOcclusion]);
        if ((flags & kInstancedLightmapST) != 0)
        {
            // Two vectors per instance. With occlusion as well an item has three, in the order
            // occlusion, lightmap, dynamic lightmap.
            m_InstanceData.push_back(builtins.vectors[kPerDrawLightmapST]);
            m_InstanceData.push_back(builtins.vectors[kPerDrawDynamicLightmapST]);
        }
    }
    // The offset counts vectors from the start of the current batch's data. If 6 are stored and 3
    // are added, the item gets offset 6 and count 3, and its material index in the upper bits of
    // flags is kept.
    item.instanceDataOffset = start;
    item.flags =
        (item.flags & ~kBatchItemVectorCountMask) | ((uint32_t(m_InstanceData.size()) - start) & 0xFFu);
}

void BatchRenderer::Add(const BatchItem& source)
{
    if (m_PassHandle == -1)
    {
        // Nothing can be drawn with the last pass: its pending per-draw values go with it.
        m_Properties.ClearAll(true);
        return;
    }
    // Pending values go to the device once and are cleared, so the next Add doesn't send them
    // again.
    if (m_Properties.HasDynamicProperties() || m_Properties.GetPropertyCount() != 0)
    {
        m_Device.ApplyShaderPropertiesCopied(m_Properties);
        m_Properties.ClearAll(true);
    }
    // The sign is tested before the cast to size_t. A bad index is reported and skipped, and the
    // waiting batch stays as it is.
    if (source.nodeIndex < 0 || size_t(source.nodeIndex) >= m_NodeQueue.GetNodeCount())
    {
        ErrorStringMsg("Batch renderer: node %d is outside the %zu nodes of the queue", source.nodeIndex,
                       m_NodeQueue.GetNodeCount());
        return;
    }
    const RenderNode& node = m_NodeQueue.GetNode(size_t(source.nodeIndex));

    // DrawBatch calls the callbacks of the first node for the whole batch, so a node with other
    // callbacks can't share it. m_HasCallbacks makes the first node take this path even when its
    // callbacks equal the initial members.
    const uint32_t callbackFlags = CallbackFlagsOf(node);
    if (!m_HasCallbacks || node.draw != m_Draw || node.drawBatched != m_DrawBatched ||
        callbackFlags != m_CallbackFlags)
    {
        Flush();
        m_Draw = node.draw;
        m_DrawBatched = node.drawBatched;
        m_CallbackFlags = callbackFlags;
        m_HasCallbacks = true;
    }

    // Worked on as a copy: the vector count and the offset are filled in by AppendInstanceData,
    // and anything the caller left there is cleared first.
    BatchItem item = source;
    item.flags &= ~kBatchItemVectorCountMask;
    item.instanceDataOffset = 0;
    if (!CanJoin(node))
    {
        // The first flush draws what is waiting, which keeps the drawing order; the second draws
        // this node as a batch of one.
        Flush();
        m_Batch.push_back(item);
        Flush();
        return;
    }
    // A dynamic batch draws with its first node's own values: a node with other values starts a
    // new batch (an instanced batch carries them per instance).
    if (m_InstancingMode == BatchInstancingMode::None && !m_Batch.empty() &&
        !SameNodeProperties(m_NodeQueue.GetNode(size_t(m_Batch[0].nodeIndex)), m_Batch[0].subMeshIndex, node,
                            item.subMeshIndex))
        Flush();
    // Tested after the flushes above, so a batch that has just been closed counts as empty and
    // this node becomes the first of the next. The shift drops the lowest bit of the entry's
    // second word: 7 becomes 3.
    if (m_Batch.empty())
        m_FirstMaterialValue = MaterialEntryWord1(node, item.flags >> kBatchItemMaterialShift) >> 1;
    if (m_InstancingMode != BatchInstancingMode::None)
    {
        if (m_Batch.empty())
        {
            // The first node decides for the batch. No block at all counts as instanceable; a
            // block without a layout to check it against does not. A block that isn't instanceable
            // is applied to the device here, once, because DrawBatch leaves the sheets of
            // instanced batches alone.
            m_FirstProperties = node.PropertiesFor(item.subMeshIndex);
            const bool instanceable = m_FirstProperties == nullptr ||
                                      (m_InstancingLayout != nullptr &&
                                       IsPropertyBlockInstanceable(*m_InstancingLayout, *m_FirstProperties));
            if (instanceable)
                m_StateFlags |= kStateFirstPropertiesInstanceable;
            else
            {
                m_StateFlags &= uint8_t(~kStateFirstPropertiesInstanceable);
                m_Device.ApplyShaderPropertiesCopied(*m_FirstProperties);
            }
        }
        // Has to come before the push, which copies the item together with the offset and count
        // set here.
        AppendInstanceData(item);
    }
    m_Batch.push_back(item);
}

// Needs at least one item, since it reads the first without a test; Flush makes sure of that.
void BatchRenderer::DrawBatch()
{
    const size_t count = m_Batch.size();
    const RenderNode* nodes = m_NodeQueue.GetNodes();
    const RenderNode& first = nodes[m_Batch[0].nodeIndex];
    const bool instanced = m_InstancingMode != BatchInstancingMode::None;
    // A lone node goes through the plain draw callback, but only without instancing: an instanced
    // batch of one still needs the batch callback for its per-instance data.
    if (count == 1 && !instanced)
    {
        if (const ShaderPropertySheet* sheet = first.PropertiesFor(m_Batch[0].subMeshIndex))
            m_Device.ApplyShaderPropertiesCopied(*sheet);
        if (m_RunOptions.applyNodeState != nullptr)
            m_RunOptions.applyNodeState(m_Device, first, m_RunOptions.userData);
        if (first.draw != nullptr)
            first.draw(m_Device, first, m_Batch[0].subMeshIndex, m_RunOptions.drawFlags);
        return;
    }
    if (first.drawBatched == nullptr)
        return;
    // A dynamic batch uses the first node's values for all its items; Add has already started a
    // new batch wherever they differ.
    if (const ShaderPropertySheet* sheet = first.PropertiesFor(m_Batch[0].subMeshIndex);
        !instanced && sheet != nullptr)
        m_Device.ApplyShaderPropertiesCopied(*sheet);
    const bool singlePass = (m_PassFlags & kPassMultiPass) == 0;
    // Dynamic batching needs both the renderer's setting and a single-pass material.
    m_LastDrawFlags.dynamicBatchingSinglePass = uint8_t(m_DynamicBatching && singlePass);
    m_LastDrawFlags.reserved = 0;
    m_LastDrawFlags.singlePass = uint8_t(singlePass);
    // Set when probe occlusion is requested and the instances carry the SH vectors but no
    // occlusion vector of their own. With both kInstancedSHMask bits and kInstancedProbeOcclusion
    // in the pass flags it is 0.
    m_LastDrawFlags.probeOcclusionFromSH = uint8_t(instanced && (m_StateFlags & kStateProbeOcclusion) != 0 &&
                                                   (m_PassInstancingFlags & kInstancedSHMask) != 0 &&
                                                   (m_PassInstancingFlags & kInstancedProbeOcclusion) == 0);

    // The new elements may stay uninitialized because the loop below writes every one of them.
    m_Run.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        m_Run[i] = RenderNodeRunItem{m_Batch[i].nodeIndex, m_Batch[i].subMeshIndex};
    // A copy, so the changes for this batch don't leak into m_RunOptions and the next one.
    // applyPass is cleared because the pass has already been applied.
    RenderNodeRunOptions options = m_RunOptions;
    options.dynamicBatching = m_LastDrawFlags.dynamicBatchingSinglePass != 0;
    options.applyPass = nullptr;
    if (instanced)
    {
        options.drawInstanced = m_DrawInstanced;
        // The user data is replaced only together with the function it belongs to; otherwise the
        // callback gets the one from the run options.
        if (m_DrawInstanced != nullptr)
            options.userData = m_DrawInstancedUserData;
    }
    else
        options.drawInstanced = nullptr;
    // The handle returned when the pass was applied is passed to the callback as its channel mask.
    const uint32_t channelMask = uint32_t(m_PassHandle);
    // The run's indices refer to the queue's whole node array, not to positions in the batch, so
    // the full array goes along.
    first.drawBatched(m_Device, nodes, m_Run.data(), count, channelMask, options);
}

void BatchRenderer::Flush()
{
    // Makes repeated flushes harmless; Add, ApplyShaderPassForLight and the destructor rely on it.
    if (m_Batch.empty())
        return;
    DrawBatch();
    // Emptied only after the draw, with the memory kept. Both lists go together, because the
    // items' offsets refer to the instance data and start from 0 again in the next batch.
    m_Batch.resize_uninitialized(0);
    m_InstanceData.resize_uninitialized(0);
    // The pointer refers to a sheet held through the node, so it isn't kept beyond the batch.
    m_FirstProperties = nullptr;
}
