/*
 * Fills single render nodes from renderers, taking a counted reference on each material record and
 * property sheet a node points to. RenderNodeInitFromRenderer comes first because it overwrites
 * the sheet fields without releasing them; the setters for sheets, materials, material data and
 * probes then add to the node. Variable-length arrays come from the caller's page cursor and are
 * not freed one by one, so RenderNodeReleaseReferences drops only the references. A setter that
 * gets no page returns false and leaves the node in a state that function can still release. The
 * three global hooks are read atomically while nodes are built.
 */
#include "Runtime/Camera/RenderNodes.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/LightProbeInterpolation.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"

namespace
{
// Each hook is stored with release and loaded with acquire, so a thread that sees the pointer also
// sees what was written before it was published. Null is valid for all three and selects the
// default behaviour at the place of use.
std::atomic<SharedMaterialData*> g_FallbackMaterialData{nullptr};
std::atomic<RenderNodeAnchorPositionFunc> g_AnchorPosition{nullptr};
std::atomic<RenderNodeProbeSelectionFunc> g_ProbeSelection{nullptr};

// Overwrites the entry without releasing what it held, so the entry must be new or already
// released. The shift keeps bit 0 of word0 clear for a single material, whereas
// RenderNodeSetMaterials stores 1 there for an array: a cache value of 3 gives 6.
void SetSingleEntry(SharedMaterialData* material, RenderNodeMaterialEntry& entry)
{
    entry.material = material;
    if (material != nullptr)
    {
        material->AddRef();
        entry.word0 = material->variantStateCache << 1;
        entry.word1 = material->stateValuesHash;
    }
    else
    {
        entry.word0 = 0;
        entry.word1 = 0;
    }
}

void ReleaseSingleEntry(RenderNodeMaterialEntry& entry)
{
    if (entry.material != nullptr)
        entry.material->Release();
    entry = RenderNodeMaterialEntry();
}

// The node's material for the per-material data: the loaded material's record, up to date and
// referenced, with its custom queue; else the fallback record, referenced, with queue -1.
RenderNodeMaterialData ResolveMaterialData(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDMapFind(instanceID) : nullptr;
    if (object != nullptr && object->Is<Material>())
    {
        Material& material = static_cast<Material&>(*object);
        // A null result is not an error: control falls through to the fallback record, and the
        // material's custom queue is then ignored as well.
        if (SharedMaterialData* data = MaterialAcquireForRendering(material))
            return RenderNodeMaterialData{data, material.m_CustomRenderQueue};
    }
    // With no fallback set, the returned record is null; RenderNodeReleaseReferences skips such
    // entries.
    SharedMaterialData* fallback = g_FallbackMaterialData.load(std::memory_order_acquire);
    if (fallback != nullptr)
        fallback->AddRef();
    return RenderNodeMaterialData{fallback, -1};
}

// Drops the node's references on its one sheet and its per-submesh sheets and forgets them.
void ReleaseNodeSheets(RenderNode& node)
{
    if (node.properties != nullptr)
        const_cast<ShaderPropertySheet*>(node.properties)->Release();
    for (int32_t i = 0; node.subMeshProperties != nullptr && i < node.subMeshPropertyCount; ++i)
        if (node.subMeshProperties[i] != nullptr)
            const_cast<ShaderPropertySheet*>(node.subMeshProperties[i])->Release();
    node.properties = nullptr;
    node.subMeshProperties = nullptr;
    node.subMeshPropertyCount = 0;
    node.firstSubMesh = 0;
    node.propertiesKey = 0;
}

// False when the ID is 0, the object is not loaded, no reader is set or the reader declines.
// RenderNodeSetProbeData then samples at the centre of the node's bounds.
bool FindAnchorPosition(int32_t anchorID, Vector3f& position)
{
    if (anchorID == 0)
        return false;
    Object* anchor = InstanceIDMapFind(anchorID);
    const RenderNodeAnchorPositionFunc read = g_AnchorPosition.load(std::memory_order_acquire);
    return anchor != nullptr && read != nullptr && read(*anchor, position);
}
} // namespace

// Takes bytes from the current page and starts a new one when they do not fit; the rest of the old
// page stays unused. With 0x7FF0 of 0x8000 bytes used, a request for 0x20 would end at 0x8010 and
// so opens a page. The size is not rounded here, and the memory is raw, so callers construct or
// assign every element.
void* RenderNodePagesAllocate(PagedBuffer& pages, size_t bytes)
{
    if (pages.m_Data == nullptr || pages.m_UsedSize + bytes > pages.m_Capacity)
    {
        // A failed request is counted by the allocator: past the table, the message has been
        // given once already and the allocator is not asked again until its pages are released.
        if (pages.m_Allocator == nullptr ||
            pages.m_Allocator->m_PageCount.load(std::memory_order_relaxed) > kPageAllocatorMaxPages)
            return nullptr;
        // A request larger than the standard page gets a page of its own size.
        if (!PagedBufferInit(pages, std::max(bytes, kRenderNodePageSize)))
            return nullptr;
    }
    void* result = static_cast<uint8_t*>(pages.m_Data) + pages.m_UsedSize;
    pages.m_UsedSize += bytes;
    return result;
}

void RenderNodeInitFromRenderer(const BaseRenderer& renderer, float lodFade, RenderNode& node)
{
    node.geometryID = 0;
    node.lodFadeMode = 0;
    node.lodMask = 0;
    node.flags = 0;
    node.lightProbeProxyVolumeIndex = 0xFFFF;
    node.reflectionProbes[0] = -1;
    node.sequence = 0;
    // The two casts assign only the base-class parts of the node, so its other fields need the
    // explicit assignments around them.
    static_cast<RendererTransformInfo&>(node) = renderer.m_TransformInfo;
    static_cast<RendererDrawData&>(node) = renderer.m_RendererData;
    node.rendererFlags = renderer.m_Flags;
    node.renderingLayerMask = renderer.m_RenderingLayerMask;
    node.projectorNode = 0;
    node.lodFade = lodFade;
    node.layer = renderer.GetLayer();
    node.renderer = const_cast<BaseRenderer*>(&renderer);
    // The queue's node memory is reused uninitialised: no sheet of an earlier node may show through.
    node.properties = nullptr;
    node.subMeshProperties = nullptr;
    node.subMeshPropertyCount = 0;
    node.firstSubMesh = 0;
    node.propertiesKey = 0;
}

void RenderNodeSetCustomProperties(const ShaderPropertySheet* sheet, RenderNode& node)
{
    // Referenced before the old ones are released: the sheet may be one of them.
    if (sheet != nullptr)
        const_cast<ShaderPropertySheet*>(sheet)->AddRef();
    ReleaseNodeSheets(node);
    node.properties = sheet;
    // The key is the hash at this moment. A node without a sheet, or with per-submesh sheets, has
    // key 0.
    node.propertiesKey = sheet != nullptr ? sheet->GetHash() : 0;
}

// A count of 0 or a null list clears the node's sheets, and a count of 1 uses the single-sheet
// form, so an array always has at least two entries, some of which may be null. On failure the old
// sheets are gone and no new reference has been taken.
bool RenderNodeSetCustomProperties(const ShaderPropertySheet* const* sheets, int32_t count,
                                   PagedBuffer& pages, RenderNode& node)
{
    if (count <= 1 || sheets == nullptr)
    {
        RenderNodeSetCustomProperties(count == 1 && sheets != nullptr ? sheets[0] : nullptr, node);
        return true;
    }
    const size_t n = static_cast<size_t>(count);
    auto* entries = static_cast<const ShaderPropertySheet**>(
        RenderNodePagesAllocate(pages, n * sizeof(const ShaderPropertySheet*)));
    if (entries == nullptr)
    {
        ReleaseNodeSheets(node);
        return false;
    }
    // All new references are taken before the old ones are dropped, since a sheet may be in both
    // sets and could otherwise lose its last reference in between.
    for (size_t i = 0; i < n; ++i)
    {
        entries[i] = sheets[i];
        if (sheets[i] != nullptr)
            const_cast<ShaderPropertySheet*>(sheets[i])->AddRef();
    }
    ReleaseNodeSheets(node);
    node.subMeshProperties = entries;
    node.subMeshPropertyCount = count;
    node.firstSubMesh = node.staticBatchSubMeshCount != 0 ? int32_t(node.staticBatchFirstSubMesh) : 0;
    return true;
}

// The previous material entry is not released here. The count should equal the renderer's material
// count, because RenderNodeSetMaterialData later overwrites materialCount, and the release uses
// that one number for both arrays.
bool RenderNodeSetMaterials(SharedMaterialData* const* materials, int32_t count, PagedBuffer& pages,
                            RenderNode& node)
{
    RenderNodeMaterialEntry& entry = node.materialEntry;
    if (count <= 1)
    {
        SetSingleEntry(count == 1 && materials != nullptr ? materials[0] : nullptr, entry);
        return true;
    }
    const size_t n = static_cast<size_t>(count);
    auto* entries = static_cast<RenderNodeMaterialEntry*>(
        RenderNodePagesAllocate(pages, n * sizeof(RenderNodeMaterialEntry)));
    if (entries == nullptr)
    {
        // Nothing has been referenced yet, so an empty entry is enough for the node to be dropped.
        entry = RenderNodeMaterialEntry();
        return false;
    }
    for (size_t i = 0; i < n; ++i)
    {
        new (&entries[i]) RenderNodeMaterialEntry();
        SetSingleEntry(materials[i], entries[i]);
    }
    entry.entries = entries;
    // Marks the entry as an array; single entries have an even word0.
    entry.word0 = 1;
    entry.word1 = 0;
    // The count releases the entries should the node be dropped before its material data is set.
    node.materialCount = count;
    return true;
}

bool RenderNodeSetMaterialData(const BaseRenderer& renderer, PagedBuffer& pages, RenderNode& node)
{
    const int32_t count = renderer.GetMaterialCount();
    // Stored before the allocation, so that if no page can be had the release still walks the
    // entries made by RenderNodeSetMaterials.
    node.materialCount = count;
    // Cleared before the early returns: node memory is reused, and a stale pointer would be
    // released as if this node owned it.
    node.materialData = nullptr;
    if (count < 1)
        return true;
    const size_t n = static_cast<size_t>(count);
    auto* data = static_cast<RenderNodeMaterialData*>(
        RenderNodePagesAllocate(pages, n * sizeof(RenderNodeMaterialData)));
    if (data == nullptr)
        return false;
    for (size_t i = 0; i < n; ++i)
        new (&data[i])
            RenderNodeMaterialData(ResolveMaterialData(renderer.GetMaterial(int32_t(i)).GetInstanceID()));
    node.materialData = data;
    return true;
}

namespace
{
// The hint is both the cell where the search starts and the cell found. Without any cells it
// returns false and leaves hint and sample untouched.
bool InterpolateSceneProbes(const void* probes, const Vector3f& position, int32_t& tetrahedronHint,
                            RenderNodeLightProbeSample& sample)
{
    const LightProbeTetrahedralization cells =
        static_cast<const LightProbeData*>(probes)->GetTetrahedralization();
    if (cells.tetrahedronCount == 0)
        return false;
    const Vector4f weights = FindTetrahedronAndWeights(cells, position, tetrahedronHint);
    sample.weights[0] = weights.x;
    sample.weights[1] = weights.y;
    sample.weights[2] = weights.z;
    sample.weights[3] = weights.w;
    return true;
}
} // namespace

// Both pointers are set or both are null. The context only borrows the probe data, which must
// outlive the nodes' preparation.
void LightProbeContextInit(LightProbeContext& context, const LightProbeData* probes)
{
    const bool usable = probes != nullptr && probes->GetProbeCount() != 0 &&
                        probes->GetTetrahedralization().tetrahedronCount != 0;
    context.probes = usable ? probes : nullptr;
    context.interpolate = usable ? &InterpolateSceneProbes : nullptr;
}

void RenderNodeSetProbeData(int32_t anchorID, int32_t* probeHint, uint16_t proxyVolumeIndex,
                            const LightProbeContext* context, RenderNode& node)
{
    Vector3f anchorPosition;
    const bool hasAnchor = FindAnchorPosition(anchorID, anchorPosition);
    // The probes' selection: the box the node chooses its reflection probes by and the anchor's own
    // probe ([0] its record index, [1] its importance; -1 for none).
    node.probeBlendBounds = node.worldAABB;
    node.reflectionProbes[0] = -1;
    node.reflectionProbes[1] = -1;
    // The defaults above stay in force when no selection function is set: the full world box and
    // no probe.
    if (const RenderNodeProbeSelectionFunc select = g_ProbeSelection.load(std::memory_order_acquire))
        select(anchorID, node.worldAABB, node.probeBlendBounds, node.reflectionProbes[0],
               node.reflectionProbes[1]);
    node.lightProbeProxyVolumeIndex = proxyVolumeIndex;

    LightProbeUsage usage = LightProbeUsageFromFlags(node.rendererFlags);
    if (usage == LightProbeUsage::kOff || static_cast<uint32_t>(usage) > 4)
        return;
    // Without a proxy volume the node falls back to blended probes. Only the node's copy of the
    // flags changes, and the old usage bits are cleared first so that the two values do not mix.
    if (usage == LightProbeUsage::kUseProxyVolume && proxyVolumeIndex == 0xFFFF)
    {
        node.rendererFlags =
            (node.rendererFlags & ~kRendererFlagsLightProbeUsageMask) |
            (static_cast<uint32_t>(LightProbeUsage::kBlendProbes) << kRendererFlagsLightProbeUsageShift);
        usage = LightProbeUsage::kBlendProbes;
    }
    RenderNodeLightProbeSample& sample = node.lightProbeSample;
    // Here the hint slot holds the chosen index itself, not a search start, so it is copied and
    // never written back.
    if (usage == LightProbeUsage::kExplicitIndex)
    {
        std::memset(sample.weights, 0, sizeof(sample.weights));
        sample.tetrahedronIndex = probeHint != nullptr ? *probeHint : -1;
        sample.interpolated = 0;
        return;
    }
    if (usage == LightProbeUsage::kUseProxyVolume)
        return;
    const Vector3f position = hasAnchor ? anchorPosition : node.worldAABB.m_Center;
    if (context == nullptr || context->probes == nullptr || context->interpolate == nullptr)
    {
        sample.tetrahedronIndex = -1;
        return;
    }
    // The search works on a local copy, so a failed interpolation leaves the caller's hint as it
    // was.
    int32_t tetrahedron = probeHint != nullptr ? *probeHint : -1;
    if (context->interpolate(context->probes, position, tetrahedron, sample))
    {
        sample.tetrahedronIndex = tetrahedron;
        sample.interpolated = 1;
        // Lets the next search for this renderer start in the cell found now. The slot is written
        // without locking, so two jobs must not share one.
        if (probeHint != nullptr)
            *probeHint = tetrahedron;
    }
}

void RenderNodeClearProbeUsage(RenderNode& node)
{
    node.rendererFlags &= ~(kRendererFlagsReflectionProbeUsageMask | kRendererFlagsLightProbeUsageMask);
    node.reflectionProbes[0] = -1;
    node.reflectionProbes[1] = -1;
}

// Every released pointer is cleared, so a second call releases nothing. materialCount is zeroed
// only after both loops, as each needs it.
void RenderNodeReleaseReferences(RenderNode& node)
{
    RenderNodeMaterialEntry& entry = node.materialEntry;
    if (entry.IsArray())
    {
        for (int32_t i = 0; i < node.materialCount && entry.entries != nullptr; ++i)
            ReleaseSingleEntry(entry.entries[i]);
        entry = RenderNodeMaterialEntry();
    }
    else
        ReleaseSingleEntry(entry);
    if (node.materialData != nullptr)
        for (int32_t i = 0; i < node.materialCount; ++i)
            if (node.materialData[i].material != nullptr)
            {
                node.materialData[i].material->Release();
                node.materialData[i].material = nullptr;
            }
    node.materialData = nullptr;
    node.materialCount = 0;
    ReleaseNodeSheets(node);
}

// Takes no reference: the caller keeps the record alive while it is set. Each node that uses it
// adds its own.
void SetRenderNodeFallbackMaterialData(SharedMaterialData* data)
{
    g_FallbackMaterialData.store(data, std::memory_order_release);
}

SharedMaterialData* GetRenderNodeFallbackMaterialData()
{
    return g_FallbackMaterialData.load(std::memory_order_acquire);
}

void SetRenderNodeAnchorPositionFunction(RenderNodeAnchorPositionFunc function)
{
    g_AnchorPosition.store(function, std::memory_order_release);
}

void SetRenderNodeProbeSelectionFunction(RenderNodeProbeSelectionFunc function)
{
    g_ProbeSelection.store(function, std::memory_order_release);
}
