/*
 * Turns the built batches of canvases into renderers on the intermediate renderer lists, and those
 * renderers into render nodes that draw from the canvas buffers. Emission waits for a canvas's
 * jobs, walks its batches in order and descends into a nested canvas where a placeholder stands.
 * One running counter numbers the batches across everything emitted with it, and that number later
 * orders the nodes. Buffers and property sheets are reference counted at each stage: a renderer
 * holds its own references and a node takes further ones, so neither depends on the other's
 * lifetime. The renderers come from a pool while one exists, which has to outlive them.
 */
#include "Runtime/UI/CanvasBatchIntermediateRenderer.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraIntermediateRenderers.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace UI
{
namespace
{
constexpr size_t kBlocksPerBubble = 64;
// Main switch between the two allocation paths: while this is null, new renderers are allocated
// one by one under kMemRenderer.
MemoryPool* g_Pool = nullptr;

// What a node draws from: the buffers and the sub-batches, each holding one reference.
struct CanvasNodeData
{
    CanvasBuffers* buffers;
    uint32_t channelMask;
    uint32_t vertexStride;
    uint32_t count;
    CanvasSubBatch subBatches[1]; // count of them
};

// Goes through the instance ID instead of a stored pointer, so ID 0, an ID that finds no object
// and an object of another type all give null, and callers then skip the draw.
Material* ResolveMaterial(PPtr<Material> material)
{
    const int32_t id = material.GetInstanceID();
    if (id == 0)
        return nullptr;
    Object* object = ObjectFromInstanceID(id);
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

void DrawCanvasNode(GfxDevice& device, const RenderNode& node, int32_t, uint32_t)
{
    const auto* data = static_cast<const CanvasNodeData*>(node.customData);
    if (data == nullptr || data->buffers == nullptr)
        return;
    // One matrix serves the whole node, because the geometry job has already brought every vertex
    // into the root canvas's space.
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    VertexChannelsInfo channels;
    // The sub-batches share one vertex layout and one pair of buffers, so the declaration and
    // stream are set up once, before the loop.
    BuildDefaultVertexChannelsInfo(data->channelMask, channels);
    VertexDeclaration* declaration = device.GetVertexDeclaration(channels);
    const VertexStreamSource stream{data->buffers->vertexBuffer, data->vertexStride};
    for (uint32_t i = 0; i < data->count; ++i)
    {
        const CanvasSubBatch& subBatch = data->subBatches[i];
        if (subBatch.range.indexCount == 0)
            continue;
        // Sub-batches differ in textures and clipping, so each one's sheet has to be applied right
        // before its own draw.
        if (subBatch.properties != nullptr)
            device.ApplyShaderPropertiesCopied(*subBatch.properties);
        DrawBuffersRange range;
        range.topology = int32_t(GfxPrimitiveType::Triangles);
        range.firstIndexByte = subBatch.range.firstIndexByte;
        range.indexCount = subBatch.range.indexCount;
        // Indices count from the sub-batch's first vertex, which keeps them within 16 bits: with
        // firstVertex 70000, an index of 3 reads vertex 70003.
        range.baseVertex = subBatch.range.firstVertex;
        range.firstVertex = subBatch.range.firstVertex;
        range.vertexCount = subBatch.range.vertexCount;
        device.DrawBuffers(data->buffers->indexBuffer, &stream, 1, &range, 1, declaration);
    }
}

// Gives back what AddAsRenderNode took: one reference per property sheet and one on the buffers.
// The data block itself is not freed here, since it was allocated from the setup's pages. Clearing
// customData keeps a later draw or cleanup from touching the released references.
void CleanupCanvasNode(RenderNode* nodes, int32_t index)
{
    RenderNode& node = nodes[index];
    if (auto* data = static_cast<CanvasNodeData*>(node.customData))
    {
        for (uint32_t i = 0; i < data->count; ++i)
            if (data->subBatches[i].properties != nullptr)
                data->subBatches[i].properties->Release();
        CanvasBuffersRelease(data->buffers);
        data->buffers = nullptr;
        data->count = 0;
    }
    RenderNodeReleaseReferences(node);
    node.customData = nullptr;
}

// Uses the pool when there is one and returns null if it has no block to give; callers must check.
// The renderer is told its pool because its memory must go back there and not to the heap.
CanvasBatchIntermediateRenderer* NewCanvasBatchRenderer()
{
    if (g_Pool != nullptr)
    {
        void* block = g_Pool->Allocate(sizeof(CanvasBatchIntermediateRenderer));
        if (block == nullptr)
            return nullptr;
        auto* renderer = new (block) CanvasBatchIntermediateRenderer(kMemPoolAlloc);
        renderer->SetPool(g_Pool);
        return renderer;
    }
    return NEW_WITH_LABEL(CanvasBatchIntermediateRenderer, kMemRenderer)(kMemRenderer);
}

// Record matrices lead from a renderer to the root canvas, so the root's matrix, not the nested
// canvas's own, completes the way to world space. Without a game object or transform it stays the
// identity.
Matrix4x4f RootLocalToWorld(Canvas& canvas)
{
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    GameObject* gameObject = canvas.GetRootCanvas().GetGameObjectPtr();
    if (Transform* transform =
            gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr)
        TransformGetLocalToWorldMatrix(transform->GetAccess(), matrix);
    return matrix;
}

// The hierarchy bounds read every canvas's build output below the canvas: their jobs finish first.
void WaitForTree(Canvas& canvas, int depth)
{
    // Caps the recursion: canvases more than 256 levels below the starting one are not visited.
    if (depth > 256)
        return;
    WaitForCanvasGeometry(canvas);
    for (Canvas* nested : canvas.GetNestedCanvases())
        WaitForTree(*nested, depth + 1);
}

// Emits one canvas and those nested in it, returning how many renderers were added to the list.
// The counter is passed by reference through the recursion, so numbers keep rising in the order
// the batches are met.
uint32_t EmitTree(Canvas& canvas, IntermediateRendererList& list, uint32_t& counter, int depth)
{
    if (depth > 256)
        return 0;
    WaitForCanvasGeometry(canvas);
    const dynamic_array<Canvas*>& nested = canvas.GetNestedCanvases();
    CanvasBatchBlock* block = FindCanvasBatchBlock(canvas);
    uint32_t added = 0;
    // Without batches there are no placeholders to say where nested canvases belong, so they are
    // emitted in list order.
    if (block == nullptr || block->batches.empty())
    {
        for (Canvas* child : nested)
            added += EmitTree(*child, list, counter, depth + 1);
        return added;
    }
    GameObject* gameObject = canvas.GetGameObjectPtr();
    const int32_t layer = gameObject != nullptr ? int32_t(gameObject->GetLayer()) : 0;
    // The scene-culling words: the canvas object's scene mask, as the scene's renderers carry theirs
    // (a mask sharing no bit with the camera's would never be seen).
    const uint64_t sceneMask =
        gameObject != nullptr ? gameObject->GetSceneMask() : kGameObjectDefaultSceneMask;
    // The 64-bit mask is handed on as two 32-bit words: 0x0000000100000002 gives low 2 and high 1.
    const int32_t sceneLow = int32_t(uint32_t(sceneMask & 0xFFFFFFFFu));
    const int32_t sceneHigh = int32_t(uint32_t(sceneMask >> 32));
    const Matrix4x4f matrix = RootLocalToWorld(canvas);
    // Placeholders are matched to nested canvases by position: the first placeholder met takes
    // nested[0], the next nested[1]. Both lists must therefore be in the same order.
    size_t nextNested = 0;
    for (const CanvasBatch& batch : block->batches)
    {
        if (batch.placeholder)
        {
            if (nextNested < nested.size())
                added += EmitTree(*nested[nextNested++], list, counter, depth + 1);
            continue;
        }
        // Counted before the checks below, so a skipped batch leaves a gap in the numbers but the
        // order of the rest is unchanged.
        ++counter;
        Canvas& sortingRoot = canvas.GetSortingRoot();
        WaitForTree(sortingRoot, 0);
        const MinMaxAABB& bounds = sortingRoot.GetHierarchyBounds();
        if (bounds.IsEmpty())
            continue;
        Material* material = ResolveMaterial(PPtr<Material>::FromInstanceID(batch.material));
        if (material == nullptr)
            continue;
        CanvasBatchIntermediateRenderer* renderer = NewCanvasBatchRenderer();
        if (renderer == nullptr)
            continue;
        // AABB takes a centre and half sizes: min (0, 0, 0) and max (100, 50, 0) become centre
        // (50, 25, 0) and extent (50, 25, 0).
        const AABB localBounds((bounds.min + bounds.max) * 0.5f, (bounds.max - bounds.min) * 0.5f);
        renderer->TakeBatch(*block, batch, uint16_t(counter));
        IntermediateRendererInitialize(*renderer, matrix, localBounds, PPtr<Material>(material), layer, 0,
                                       false);
        renderer->m_FallbackMaterialData = MaterialAcquireForRendering(*material);
        // Packs the sorting layer into the upper 16 bits and the order into the lower 16, so the
        // layer decides first. Adding 32768 moves signed values from -32768 to 32767 into 0 to
        // 65535, which keeps negative ones sorting below positive ones. Layer 0 with order 0 gives
        // 0x80008000, and order -1 gives 0x80007FFF.
        const uint32_t key = uint32_t(int64_t(sortingRoot.GetSortingLayerValue()) + 32768) * 65536u +
                             uint32_t(int64_t(sortingRoot.GetSortingOrder()) + 32768);
        renderer->SetSortingData(key, kCanvasBatchSecondarySortingValue);
        // A renderer the list did not accept has no other owner, so it is destroyed here and not
        // counted.
        if (!AddIntermediateRenderer(list, renderer, sceneLow, sceneHigh))
        {
            DestroyIntermediateRenderer(renderer);
            continue;
        }
        ++added;
    }
    return added;
}
} // namespace

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ReleaseResources();
}

// Takes a copy of the batch that survives the canvas's next build. It must run after the canvas's
// jobs have finished, as it reads the block's sub-batches and buffers. Anything held from an
// earlier batch is released first, so a renderer can be reused.
void CanvasBatchIntermediateRenderer::TakeBatch(CanvasBatchBlock& block, const CanvasBatch& batch,
                                                uint16_t sequence)
{
    ReleaseResources();
    m_Canvas = &block;
    // Registering lets the canvas tell this renderer when its batches go away; otherwise m_Canvas
    // could be left pointing at a block that is gone.
    AddCanvasBatchListener(block, this);
    m_Sequence = sequence;
    m_Buffers = block.buffers;
    CanvasBuffersRetain(m_Buffers);
    m_ChannelMask = block.channelMask;
    m_VertexStride = block.vertexStride;
    const int32_t useClipRect = FastPropertyNameFromString("_UseClipRect");
    m_UsesClipRect = false;
    for (int32_t i = 0; i < batch.subBatchCount; ++i)
    {
        const size_t index = size_t(batch.firstSubBatch + i);
        // Slots from usedSubBatches on are left over from earlier builds and do not belong to this
        // batch.
        if (index >= block.usedSubBatches)
            break;
        CanvasSubBatch copy = block.subBatches[index];
        if (copy.properties != nullptr)
        {
            // The extra reference also marks the sheet as shared, so the next build does not reuse
            // it and overwrite values this renderer still draws with.
            copy.properties->AddRef();
            const int found = copy.properties->Find(useClipRect, ShaderPropertyKind::Float);
            // One sub-batch with a nonzero _UseClipRect is enough to make the whole batch count as
            // clipped.
            m_UsesClipRect = m_UsesClipRect || (found >= 0 && copy.properties->GetFloat(found) != 0.0f);
        }
        m_SubBatches.push_back(copy);
    }
}

// Can run more than once, for example on a notice from the canvas and again in the destructor: the
// canvas pointer, sub-batches and buffers are all cleared after release, so no reference is
// dropped twice.
void CanvasBatchIntermediateRenderer::ReleaseResources()
{
    if (m_Canvas != nullptr)
        RemoveCanvasBatchListener(*m_Canvas, this);
    m_Canvas = nullptr;
    for (CanvasSubBatch& subBatch : m_SubBatches)
        if (subBatch.properties != nullptr)
            subBatch.properties->Release();
    m_SubBatches.clear();
    CanvasBuffersRelease(m_Buffers);
    m_Buffers = nullptr;
}

void CanvasBatchIntermediateRenderer::OnCanvasBatchesGone()
{
    // The canvas has already taken this listener off its list.
    m_Canvas = nullptr;
    // With m_Canvas null this skips the listener removal and only drops references. The sub-batch
    // list is then empty, so AddAsRenderNode adds no more nodes for this renderer.
    ReleaseResources();
}

int32_t CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    Material* material = m_SubBatches.empty() ? nullptr : ResolveMaterial(m_Material);
    if (material == nullptr)
        return -1;
    // The base reads the material's shader state: the clip keyword matches the batch meanwhile.
    const bool keyword = MaterialIsKeywordEnabled(*material, kCanvasClipRectKeyword);
    // The material is shared with other batches, so its keyword is switched only around the base
    // call and put back afterwards, also when that call fails.
    if (keyword != m_UsesClipRect)
    {
        if (m_UsesClipRect)
            MaterialEnableKeyword(*material, kCanvasClipRectKeyword);
        else
            MaterialDisableKeyword(*material, kCanvasClipRectKeyword);
    }
    const int32_t index = IntermediateRenderer::AddAsRenderNode(queue, setup);
    if (keyword != m_UsesClipRect)
    {
        if (keyword)
            MaterialEnableKeyword(*material, kCanvasClipRectKeyword);
        else
            MaterialDisableKeyword(*material, kCanvasClipRectKeyword);
    }
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(size_t(index));
    // CanvasNodeData already contains one sub-batch, so three of them need room for two more. The
    // list is known not to be empty here, otherwise the subtraction would wrap around.
    const size_t bytes = sizeof(CanvasNodeData) + (m_SubBatches.size() - 1) * sizeof(CanvasSubBatch);
    auto* data = static_cast<CanvasNodeData*>(RenderNodePagesAllocate(*setup.pages, bytes));
    if (data == nullptr)
    {
        // The base call has already filled the node with references, and without customData and a
        // cleanup function nothing else here would give them back.
        RenderNodeReleaseReferences(node);
        return -1;
    }
    data->buffers = m_Buffers;
    CanvasBuffersRetain(m_Buffers);
    data->channelMask = m_ChannelMask;
    data->vertexStride = m_VertexStride;
    data->count = uint32_t(m_SubBatches.size());
    for (size_t i = 0; i < m_SubBatches.size(); ++i)
    {
        // The page memory is raw, so each entry is constructed in place; the copy duplicates only
        // the pointer, and the node's own reference is added next.
        new (&data->subBatches[i]) CanvasSubBatch(m_SubBatches[i]);
        if (data->subBatches[i].properties != nullptr)
            data->subBatches[i].properties->AddRef();
    }
    node.customData = data;
    node.draw = &DrawCanvasNode;
    node.cleanup = &CleanupCanvasNode;
    node.flags = kRenderNodeNoDynamicBatching;
    // The batches of a canvas share bounds and sorting data: the emission number keeps their order.
    node.sequence = m_Sequence;
    return index;
}

void CreateCanvasBatchIntermediateRendererPool()
{
    if (g_Pool != nullptr)
        return;
    const size_t block = std::max(sizeof(CanvasBatchIntermediateRenderer), kMemoryPoolMinBlockSize);
    // Rounds 64 blocks up to a whole number of granularity units. If a block were 400 bytes and
    // the unit 4096, the 25600 bytes would become 28672.
    const size_t bubble = (block * kBlocksPerBubble + kMemoryPoolBubbleGranularity - 1) /
                          kMemoryPoolBubbleGranularity * kMemoryPoolBubbleGranularity;
    g_Pool = NEW_WITH_LABEL(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, "CanvasBatchIntermediateRenderer",
                                                       block, bubble, 16);
}

void DestroyCanvasBatchIntermediateRendererPool()
{
    if (g_Pool == nullptr)
        return;
    // The renderers emitted for the last frame are still listed until the next frame clears the lists;
    // their memory is the pool's, so they go first (the lists would destroy them after the pool).
    ClearIntermediateRenderers(GetIntermediateRenderers(), 0);
    if (CameraIntermediateRendererMap* map = GetCameraIntermediateRendererMap())
        CameraIntermediateRendererMapClearAll(*map);
    DeleteWithLabel(g_Pool, kMemPoolAlloc);
    g_Pool = nullptr;
}

MemoryPool* GetCanvasBatchIntermediateRendererPool()
{
    return g_Pool;
}

// The property is global, so one call covers all canvases emitted after it. EmitCanvasToList and
// EmitCanvasForCamera do not make this call themselves.
void BeginCanvasCameraEmission()
{
    GetGlobalShaderProperties().SetFloat(FastPropertyNameFromString(kCanvasGUIZTestModeName), 4.0f);
}

uint32_t EmitCanvasToList(Canvas& canvas, IntermediateRendererList& list, uint32_t& counter)
{
    return EmitTree(canvas, list, counter, 0);
}

// A null camera selects the shared list instead of a camera's own one. Passing the same counter to
// successive calls keeps their batches in call order.
uint32_t EmitCanvasForCamera(Canvas& canvas, Camera* camera, uint32_t& counter)
{
    if (camera == nullptr)
        return EmitCanvasToList(canvas, GetIntermediateRenderers(), counter);
    CameraIntermediateRendererMap* map = GetCameraIntermediateRendererMap();
    if (map == nullptr)
        return 0;
    return EmitCanvasToList(canvas, CameraIntermediateRendererMapGet(*map, camera->GetInstanceID()), counter);
}

// Emits each canvas once per camera that passes the filters, so two world-space canvases and three
// matching cameras make six emissions, all numbered by one counter. Nested canvases are reached
// from their parents; listing one here as well would visit it again.
uint32_t EmitCanvasesForCameras(Canvas* const* canvases, size_t canvasCount, Camera* const* cameras,
                                size_t cameraCount, int32_t displayFilter, bool enabledOnly,
                                CanvasCameraListFor listFor, void* userData)
{
    BeginCanvasCameraEmission();
    uint32_t counter = 0;
    uint32_t added = 0;
    for (size_t c = 0; c < canvasCount; ++c)
    {
        Canvas* canvas = canvases[c];
        if (canvas == nullptr)
            continue;
        const RenderMode mode = canvas->GetRenderMode();
        if (mode != kRenderModeScreenSpaceCamera && mode != kRenderModeWorldSpace)
            continue;
        Camera* own = canvas->GetWorldCamera();
        for (size_t k = 0; k < cameraCount; ++k)
        {
            Camera* camera = cameras[k];
            // A displayFilter of -1 accepts cameras on every display.
            if (camera == nullptr || (displayFilter != -1 && camera->GetTargetDisplay() != displayFilter))
                continue;
            // A world-space canvas goes to every camera that passes, a screen-space one only to
            // the camera assigned to it.
            if (mode != kRenderModeWorldSpace && camera != own)
                continue;
            if (enabledOnly && !camera->IsAddedToManager())
                continue;
            IntermediateRendererList* list = nullptr;
            // A supplied callback replaces the per-camera map completely: if it returns null, this
            // camera is skipped and the map is not tried.
            if (listFor != nullptr)
                list = listFor(*camera, userData);
            else if (CameraIntermediateRendererMap* map = GetCameraIntermediateRendererMap())
                list = &CameraIntermediateRendererMapGet(*map, camera->GetInstanceID());
            if (list != nullptr)
                added += EmitCanvasToList(*canvas, *list, counter);
        }
    }
    return added;
}

} // namespace UI
