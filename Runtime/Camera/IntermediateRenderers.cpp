/*
 * Builds one-frame renderers, keeps them in lists for culling and returns their memory to where it
 * came from. A renderer is usually taken from the mesh pool, set up by
 * IntermediateRendererInitialize and then appended, at which point its stored world bounds are
 * copied into the list. A list holds two parallel arrays, nodes and bounds, that must stay the
 * same length. Dropped entries are destroyed through DestroyIntermediateRenderer, which picks the
 * pool or the label.
 */
#include "Runtime/Camera/IntermediateRenderers.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// The tolerance of the scale classification of an intermediate renderer's matrix.
constexpr float kIntermediateScaleTolerance = 1e-5f;
// Bubbles of 64 blocks (whole pages).
constexpr size_t kMeshIntermediateBlocksPerBubble = 64;

MemoryPool* g_MeshIntermediatePool = nullptr;

// A negative determinant means the matrix mirrors. Scale (-1, 1, 1) gives -1 and sets the flag;
// (-1, -1, 1) gives 1 and does not, because two flips cancel out.
uint32_t TransformTypeOf(const Matrix4x4f& m)
{
    uint32_t type = static_cast<uint32_t>(ComputeMatrixScaleType(m, kIntermediateScaleTolerance));
    if (Matrix4x4fDeterminant(m) < 0.0f)
        type |= kTransformOddNegativeScale;
    return type;
}

RegistryNode MakeSceneNode(const IntermediateRenderer& renderer, int32_t userWord0, int32_t userWord1)
{
    RegistryNode node;
    node.sceneCullingMask = MakeRegistrySceneCullingMask(userWord0, userWord1);
    // The node needs a mutable pointer, since the list later destroys the renderer through it.
    node.renderer = const_cast<IntermediateRenderer*>(&renderer);
    node.layer = renderer.GetLayer();
    node.occlusionIndex = -1;
    node.lodGroupIndex = 0;
    node.occlusionTest = 1;
    node.lodFadeMode = 0;
    node.flags = RendererCastShadowsFromFlags(renderer.m_Flags) << kRegistryNodeCastShadowsShift;
    return node;
}
} // namespace

IntermediateRenderer::~IntermediateRenderer()
{
    if (m_FallbackMaterialData != nullptr)
    {
        m_FallbackMaterialData->Release();
        m_FallbackMaterialData = nullptr;
    }
}

int32_t IntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    RenderNode& node = queue.GetNode(static_cast<size_t>(setup.nodeIndex));
    RenderNodeInitFromRenderer(*this, setup.lodFade, node);
    bool complete = RenderNodeSetMaterials(&m_FallbackMaterialData, 1, *setup.pages, node);
    node.lodFadeMode = 0;
    node.rendererInstanceID = 0;
    RenderNodeClearProbeUsage(node);
    // Material data is set only if the materials succeeded; either failure leads to the release
    // below.
    complete = complete && RenderNodeSetMaterialData(*this, *setup.pages, node);
    // Cleared before the failure check, so the release works on a node without custom data or
    // callbacks.
    node.customData = nullptr;
    node.draw = nullptr;
    node.drawMotionVectors = nullptr;
    node.drawBatched = nullptr;
    node.cleanup = nullptr;
    node.flags = 0;
    if (!complete)
    {
        RenderNodeReleaseReferences(node);
        return -1;
    }
    return setup.nodeIndex;
}

void IntermediateRendererInitialize(IntermediateRenderer& renderer, const Matrix4x4f& localToWorld,
                                    const AABB& localBounds, PPtr<Material> material, int32_t layer,
                                    uint32_t castShadows, bool receiveShadows)
{
    renderer.m_Material = material;
    // Layers outside 0 to 31 become 0: both -1 and 32 do.
    renderer.m_Layer = layer >= 0 && layer < 32 ? static_cast<uint32_t>(layer) : 0u;
    // Old shadow and intermediate bits are cleared first, so a renderer can be initialised again
    // without keeping stale ones; flags outside these bits survive.
    uint32_t flags = renderer.m_Flags & ~0x1FC0u; // bits 6-12
    // The mask follows the shift, so an oversized mode cannot spill into neighbouring flags.
    flags |= (castShadows << kRendererFlagsCastShadowsShift) & kRendererFlagsCastShadowsMask;
    flags |= receiveShadows ? kRendererFlagsReceiveShadows : 0u;
    flags |= kRendererFlagsIntermediate;
    renderer.m_Flags = flags;
    renderer.m_TransformInfo.worldMatrix = localToWorld;
    renderer.m_TransformInfo.transformType = TransformTypeOf(localToWorld);
    renderer.m_TransformInfo.localAABB = localBounds;
    // AddIntermediateRenderer reads these bounds, so initialisation has to come before adding.
    TransformAABB(localBounds, localToWorld, renderer.m_TransformInfo.worldAABB);
}

void DestroyIntermediateRenderer(IntermediateRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    // Pool and label are members of the renderer, so they are read before the destructor ends its
    // life.
    MemoryPool* pool = renderer->GetPool();
    const MemLabelId label = renderer->GetMemoryLabel();
    renderer->~IntermediateRenderer();
    if (pool != nullptr)
        pool->Deallocate(renderer);
    else
        FreeWithLabel(renderer, label);
}

bool IntermediateRendererList::Append(const RegistryNode& node, const AABB& bounds)
{
    // The arrays' capacity doubles, starting at 1.
    if (!m_Nodes.push_back(node))
        return false;
    // If the bounds cannot grow, the node is taken out again; otherwise the arrays would differ in
    // length and indices would no longer match.
    if (!m_Bounds.push_back(bounds))
    {
        m_Nodes.pop_back();
        return false;
    }
    return true;
}

// Takes ownership even on failure: a refused non-null renderer is destroyed here, so the caller
// must not touch it after false. AddIntermediateRenderer differs in leaving it with the caller.
bool IntermediateRendererList::Add(IntermediateRenderer* renderer, const AABB& bounds)
{
    if (renderer == nullptr)
        return false;
    if (m_Culled)
    {
        ErrorString("An intermediate renderer cannot be added to a list that has already been culled");
        DestroyIntermediateRenderer(renderer);
        return false;
    }
    // The words 0 and 0x80000000 set only the top bit of the scene culling mask, bit 63.
    if (!Append(MakeSceneNode(*renderer, 0, static_cast<int32_t>(0x80000000u)), bounds))
    {
        DestroyIntermediateRenderer(renderer);
        return false;
    }
    return true;
}

void IntermediateRendererList::Resize(size_t count)
{
    // Renderers are destroyed before the arrays shrink, while their pointers can still be reached.
    // Going from 5 entries to 2 destroys indices 2, 3 and 4; growing destroys nothing.
    for (size_t i = count; i < m_Nodes.size(); ++i)
    {
        DestroyIntermediateRenderer(GetRenderer(i));
        m_Nodes[i].renderer = nullptr;
    }
    m_Nodes.resize(count);
    m_Bounds.resize(count);
}

void IntermediateRendererList::FreeStorage()
{
    // Destroys any renderers still held. The culled mark stays as it is, unlike in Clear.
    Resize(0);
    m_Nodes.clear();
    m_Bounds.clear();
}

bool AddIntermediateRenderer(IntermediateRendererList& list, IntermediateRenderer* renderer,
                             int32_t userWord0, int32_t userWord1)
{
    // This check looks at the defer count, not at the culled mark that Add tests.
    if (list.GetDeferCount() != 0)
    {
        ErrorString(
            "Unable to add Renderer to the Scene after Culling.\nPossible cause: A Camera callback, such "
            "as OnPreRender, called Graphics.DrawMesh.\nSolution: If this is the cause, move the callback "
            "to earlier in the frame, to in OnPreCull, for example.");
        return false;
    }
    if (renderer == nullptr)
        return false;
    return list.Append(MakeSceneNode(*renderer, userWord0, userWord1), renderer->m_TransformInfo.worldAABB);
}

void ClearIntermediateRenderers(IntermediateRendererList& list, size_t keepCount)
{
    list.Resize(keepCount);
}

IntermediateRendererList& GetIntermediateRenderers()
{
    // Constructed on the first call and kept until the program exits, so every caller shares the
    // same list.
    static IntermediateRendererList list;
    return list;
}

void CreateMeshIntermediateRendererPool()
{
    if (g_MeshIntermediatePool != nullptr)
        return;
    // Blocks are at least the pool's minimum size, even if the renderer is smaller.
    const size_t block = std::max(sizeof(IntermediateRenderer), kMemoryPoolMinBlockSize);
    // Rounds the bubble up to a whole multiple of the granularity. With 300-byte blocks and a
    // granularity of 4096, 64 blocks need 19200 bytes, which becomes 5 x 4096 = 20480.
    const size_t bubble = (block * kMeshIntermediateBlocksPerBubble + kMemoryPoolBubbleGranularity - 1) /
                          kMemoryPoolBubbleGranularity * kMemoryPoolBubbleGranularity;
    g_MeshIntermediatePool = NEW_WITH_LABEL(MemoryPool, kMemPoolAlloc)(
        kMemPoolAlloc, "MeshIntermediateRenderer", block, bubble, 16);
}

// Renderers from the pool must be destroyed before this, because each keeps a pointer to it and
// its block is handed back through that pointer.
void DestroyMeshIntermediateRendererPool()
{
    DeleteWithLabel(g_MeshIntermediatePool, kMemPoolAlloc);
    // With the pointer null, NewMeshIntermediateRenderer answers null and a later creation can
    // make a new pool.
    g_MeshIntermediatePool = nullptr;
}

MemoryPool* GetMeshIntermediateRendererPool()
{
    return g_MeshIntermediatePool;
}

IntermediateRenderer* NewMeshIntermediateRenderer()
{
    if (g_MeshIntermediatePool == nullptr)
        return nullptr;
    void* block = g_MeshIntermediatePool->Allocate(sizeof(IntermediateRenderer));
    if (block == nullptr)
        return nullptr;
    // The object is constructed in the pool's block, so it must end through
    // DestroyIntermediateRenderer, not a plain delete.
    IntermediateRenderer* renderer = new (block) IntermediateRenderer(kMemPoolAlloc);
    // Without this, destruction would free the block under its label instead of returning it to
    // the pool.
    renderer->SetPool(g_MeshIntermediatePool);
    return renderer;
}
