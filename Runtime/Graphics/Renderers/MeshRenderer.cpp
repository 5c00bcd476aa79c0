/*
 * Turns mesh renderers into render nodes and draws those nodes. SetMesh and
 * SetAdditionalVertexStreams end in UpdateMesh, which resolves the references into cached
 * pointers, links the renderer into each mesh's user list and refreshes the local bounds; mesh
 * messages come back through OnMeshChanged. During node building, the job pass defers drawable
 * renderers to the main-thread pass, which fills queue slots through AddAsRenderNode and
 * MeshRendererBuildNode. Each finished node carries a MeshDrawRecord that MeshRenderNodeDraw reads
 * and MeshRenderNodeCleanup releases, so drawing does not go back to the renderer's cached
 * pointers.
 */
#include "Runtime/Graphics/Renderers/MeshRenderer.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"

IMPLEMENT_OBJECT_CLASS(MeshRenderer, kMeshRendererClassID, "", kObjectClassSealed)

namespace
{
// Node flags of a mesh node: bit 0 always, bit 1 unless the node is statically batched.
constexpr uint32_t kMeshNodeFlag = 1u << 0;

// The largest material list a node takes its records for at once on the stack.
constexpr int32_t kStackMaterials = 16;

// One callback serves the three mesh messages; only the delete message makes the renderer drop its
// cached pointers.
void OnMeshMessage(Object* receiver, int32_t messageID, MessageData&)
{
    auto* renderer = static_cast<MeshRenderer*>(receiver);
    renderer->OnMeshChanged(messageID == kDidModifyMeshDelete.messageID);
}

// The renderer at the cursor when a node is to be made for it (not pending removal); a renderer of
// the kind that is no MeshRenderer (a test kind, say) is built through its own AddAsRenderNode.
BaseRenderer* CursorRenderer(const RenderNodeCursor& cursor)
{
    BaseRenderer* base = RenderNodeCursorRenderer(cursor);
    if (base == nullptr || RegistryNodeIsPendingRemoval(RenderNodeCursorSceneNode(cursor)))
        return nullptr;
    // Only a real MeshRenderer can be judged by its cached mesh; other renderer classes pass
    // through and decide in their own AddAsRenderNode.
    if (const auto* mesh = dynamic_cast<const MeshRenderer*>(base);
        mesh != nullptr && mesh->GetCachedMesh() == nullptr)
        return nullptr;
    return base;
}

float CursorLODFade(const RenderNodeCursor& cursor)
{
    if (cursor.context == nullptr)
        return 0.0f;
    return RenderNodeLODFadeOf(RenderNodeCursorLODData(cursor), RenderNodeCursorSceneNode(cursor));
}

// The main-thread builder: every mesh renderer of the run gets its node.
void BuildMeshNodesOnMainThread(RenderNodeCursor& cursor)
{
    const int32_t end = RenderNodeCursorRunEnd(cursor);
    RenderNodeQueue& queue = RenderNodeCursorQueue(cursor);
    // The loop advances the cursor's own position, so the run counts as consumed even where a
    // renderer yields no node.
    for (; cursor.position < end; ++cursor.position)
    {
        BaseRenderer* renderer = CursorRenderer(cursor);
        if (renderer == nullptr)
            continue;
        if (size_t(cursor.writeIndex) >= queue.m_Nodes.size())
        {
            ErrorString("Render node queue: more nodes than visible renderers; the renderer is skipped");
            continue;
        }
        RenderNodeSetup setup;
        setup.lodFade = CursorLODFade(cursor);
        setup.nodeIndex = cursor.writeIndex;
        setup.pages = &cursor.pages;
        // A null context makes MeshRendererBuildNode clear the node's probe usage instead of
        // filling in probe data.
        setup.lightProbeContext =
            RenderNodeCursorFillsProbeData(cursor) ? RenderNodeCursorLightProbeContext(cursor) : nullptr;
        // The write index moves on only after a success, which keeps the nodes dense. If the
        // second of three renderers fails with the index at 0, the first lands in slot 0 and the
        // third in slot 1.
        const int32_t written = renderer->AddAsRenderNode(queue, setup);
        if (written >= 0)
            cursor.writeIndex = written + 1;
    }
}

// The job-side builder: uploads and material preparation are main-thread work, so every renderer
// that will draw is handed to the main-thread builder; renderers without a mesh are dropped here.
void BuildMeshNodesInJob(RenderNodeCursor& cursor)
{
    const int32_t end = RenderNodeCursorRunEnd(cursor);
    for (; cursor.position < end; ++cursor.position)
    {
        // CursorRenderer is the same test the main-thread builder applies, so what is deferred
        // here is tested once more there.
        if (CursorRenderer(cursor) != nullptr)
            DeferRenderNode(cursor);
    }
}

// The records of the renderer's materials, one reference each (the fallback record for a material
// that is not loaded); the caller releases them.
void AcquireMaterialRecords(const Renderer& renderer, SharedMaterialData** records, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        records[i] = nullptr;
        Material* material = renderer.GetMaterial(i);
        if (material != nullptr)
            records[i] = MaterialAcquireForRendering(*material);
        // Covers both a material that is not loaded and one that gave no record. The entry stays
        // null when there is no fallback record either, so callers must test for null.
        if (records[i] == nullptr)
        {
            records[i] = GetRenderNodeFallbackMaterialData();
            // The fallback is shared, so it takes a reference here to match the release the caller
            // makes for every non-null entry.
            if (records[i] != nullptr)
                records[i]->AddRef();
        }
    }
}

void UpdateMeshRenderers(const RendererUpdateJobData& data, RendererType type,
                         const TransformAccess* transforms, const uint64_t* changeBits, size_t count)
{
    RendererDefaultTransformUpdate(data, type, transforms, changeBits, count);
}

void InitializeMeshRendererClass()
{
    MessageHandler& handler = GetMessageHandler();
    const RuntimeTypeRecord* type = MeshRenderer::GetClassRuntimeType();
    // Only once the messages are numbered (engine start-up numbers them before this runs).
    for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyMeshBounds, &kDidModifyMeshDelete})
        if (message->messageID != kMessageIDNotNumbered)
            RegisterMessageCallback(handler, type, *message, &OnMeshMessage, nullptr);
}

// After every class's initialiser: the renderer base's makes the update table.
void PostInitializeMeshRendererClass()
{
    // The two builders go in as a pair: main thread first, job second.
    RegisterRendererTypeCallbacks(RendererType::kMeshRenderer, &BuildMeshNodesOnMainThread,
                                  &BuildMeshNodesInJob, nullptr, nullptr);
    // The table may be absent, and the type may already be registered in it; neither case is an
    // error.
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        if (!table->IsRegistered(RendererType::kMeshRenderer))
            table->RegisterType(RendererType::kMeshRenderer, &UpdateMeshRenderers);
}

void CleanupMeshRendererClass()
{
    // Passing null for all the callbacks withdraws the builders, so no node is built through this
    // class after its shut-down.
    RegisterRendererTypeCallbacks(RendererType::kMeshRenderer, nullptr, nullptr, nullptr, nullptr);
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->UnregisterType(RendererType::kMeshRenderer);
}

bool RegisterMeshRendererEngineClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeMeshRendererClass;
    extras.postInitialize = &PostInitializeMeshRendererClass;
    extras.cleanup = &CleanupMeshRendererClass;
    return MeshRenderer::RegisterClass("Core", extras);
}
} // namespace

bool RendererSetNodeMaterials(const Renderer& renderer, PagedBuffer& pages, RenderNode& node)
{
    const int32_t count = renderer.GetMaterialCount();
    // Without materials the node still goes through the same call, with an empty list.
    if (count <= 0)
        return RenderNodeSetMaterials(nullptr, 0, pages, node);
    SharedMaterialData* stackRecords[kStackMaterials];
    dynamic_array<SharedMaterialData*> heapRecords(kMemTempAlloc);
    SharedMaterialData** records = stackRecords;
    // 16 materials still fit on the stack; a 17th moves the whole list to temporary memory.
    if (count > kStackMaterials)
    {
        heapRecords.resize(size_t(count));
        records = heapRecords.data();
    }
    AcquireMaterialRecords(renderer, records, count);
    const bool set = RenderNodeSetMaterials(records, count, pages, node);
    // The references taken above are dropped whether or not the node accepted the materials.
    for (int32_t i = 0; i < count; ++i)
        if (records[i] != nullptr)
            records[i]->Release();
    return set;
}

REGISTER_ENGINE_CLASS("MeshRenderer", kEngineClassOrderBehaviours + 24, &RegisterMeshRendererEngineClass);

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, RendererType::kMeshRenderer)
{
    // The list nodes lead from a mesh back to this renderer, so they must be set before UpdateMesh
    // links them.
    m_MeshNode.user = this;
    m_AdditionalStreamsNode.user = this;
    UpdateLocalBounds();
}

MeshRenderer::~MeshRenderer()
{
    // A link left behind would keep the mesh's user list pointing into a destroyed renderer.
    // MainThreadCleanup may have unlinked the nodes already, so this also runs on unlinked ones.
    m_MeshNode.Unlink();
    m_AdditionalStreamsNode.Unlink();
}

template <class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the additional streams are stored here. The main mesh is not part of the renderer's own
    // data; MeshFilter hands it over after loading.
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams");
}

IMPLEMENT_OBJECT_TRANSFER(MeshRenderer)

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have changed the stored reference, so the cached pointer and its link are
    // brought up to date here.
    UpdateMesh();
}

void MeshRenderer::MainThreadCleanup()
{
    m_MeshNode.Unlink();
    m_AdditionalStreamsNode.Unlink();
    // Cleared together with the links: once unlinked, the renderer would no longer hear of a mesh
    // being deleted, and a kept pointer could dangle.
    m_CachedMesh = nullptr;
    m_CachedAdditionalStreams = nullptr;
    Super::MainThreadCleanup();
}

void MeshRenderer::SetMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(PPtr<Mesh> mesh)
{
    m_AdditionalVertexStreams = mesh;
    UpdateMesh();
}

// Brings the cached pointers, user links and bounds in line with the two references. Calling it
// with nothing changed leaves the links alone and just refreshes the bounds.
void MeshRenderer::UpdateMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh != m_CachedMesh)
    {
        // A range set before the first mesh arrives is kept, since there was no earlier mesh it
        // could belong to. Switching from one mesh to another, or to none, resets it.
        if (m_CachedMesh != nullptr)
        {
            // The static batch was made of the previous mesh's sub-meshes.
            m_RendererData.staticBatchFirstSubMesh = 0;
            m_RendererData.staticBatchSubMeshCount = 0;
            if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
                table->MarkTransformChanged(*this);
        }
        m_CachedMesh = mesh;
        // A node sits in one mesh's list at a time, so it leaves the old list before joining the
        // new one.
        m_MeshNode.Unlink();
        if (mesh != nullptr)
            MeshAddUser(*mesh, m_MeshNode);
    }
    Mesh* streams = m_AdditionalVertexStreams;
    if (streams != m_CachedAdditionalStreams)
    {
        m_CachedAdditionalStreams = streams;
        m_AdditionalStreamsNode.Unlink();
        if (streams != nullptr)
            MeshAddUser(*streams, m_AdditionalStreamsNode);
    }
    UpdateLocalBounds();
}

// The box is in local space: empty at the origin without a mesh, the whole mesh's without a batch,
// and otherwise the union of the batch's sub-mesh boxes.
AABB MeshRenderer::ComputeLocalBounds() const
{
    if (m_CachedMesh == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    const uint32_t count = m_RendererData.staticBatchSubMeshCount;
    if (count == 0)
        return m_CachedMesh->m_LocalAABB;
    const SubMeshList& subMeshes = m_CachedMesh->GetSharedData().subMeshes;
    const uint32_t first = m_RendererData.staticBatchFirstSubMesh;
    // A static batch naming sub-meshes the mesh lacks falls back to what it has.
    if (first >= subMeshes.size())
        return m_CachedMesh->m_LocalAABB;
    // The end is cut to the sub-meshes present. First 2 and count 5 in a mesh of 4 gives min(7, 4)
    // = 4, so sub-meshes 2 and 3 are covered.
    const uint32_t last = std::min<uint32_t>(first + count, uint32_t(subMeshes.size()));
    MinMaxAABB box(subMeshes[first].localAABB.GetMin(), subMeshes[first].localAABB.GetMax());
    for (uint32_t i = first + 1; i < last; ++i)
    {
        box.Encapsulate(subMeshes[i].localAABB.GetMin());
        box.Encapsulate(subMeshes[i].localAABB.GetMax());
    }
    // Converts corners to centre and half size: from 0 to 4 on an axis becomes centre 2, extent 2.
    return AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
}

void MeshRenderer::UpdateLocalBounds()
{
    m_TransformInfo.localAABB = ComputeLocalBounds();
    // Outside a scene the new box is just stored. In a scene the renderer is marked as moved, so
    // that the update table processes it again with the new box.
    if (IsInScene())
        if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
            table->MarkTransformChanged(*this);
}

void MeshRenderer::OnMeshChanged(bool deleted)
{
    // The caller does not say which of the two meshes is going, so both pointers are dropped. The
    // next UpdateMesh takes up again whichever reference still resolves, because it then differs
    // from the null cache.
    if (deleted)
    {
        m_CachedMesh = nullptr;
        m_CachedAdditionalStreams = nullptr;
    }
    UpdateLocalBounds();
}

// 0 stands for "not statically batched" as well as for "no mesh".
int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && m_RendererData.staticBatchSubMeshCount != 0
               ? m_CachedMesh->GetInstanceID()
               : 0;
}

int32_t MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    // Returns the slot that was filled, or -1 so that the builder uses the same slot for the next
    // renderer.
    return MeshRendererBuildNode(*this, queue, setup) ? setup.nodeIndex : -1;
}

// Fills one queue slot from the renderer. It returns false for a missing mesh, missing pages or a
// slot out of range before touching the node, and after a later failure once the node's references
// are released.
bool MeshRendererBuildNode(MeshRenderer& renderer, RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    Mesh* mesh = renderer.GetCachedMesh();
    if (mesh == nullptr || setup.pages == nullptr || setup.nodeIndex < 0 ||
        size_t(setup.nodeIndex) >= queue.GetNodeCount())
        return false;
    // Pending vertex or index changes are uploaded before the draw record is taken from the mesh;
    // this is the work that keeps node building on the main thread.
    if ((mesh->m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty)) != 0)
        MeshCreateMesh(*mesh);
    const bool staticBatched = renderer.m_RendererData.staticBatchSubMeshCount != 0;
    // A batched renderer draws from the combined mesh, to which its own additional streams do not
    // apply. A streams reference naming the main mesh itself is ignored too.
    Mesh* streams = staticBatched ? nullptr : renderer.GetCachedAdditionalStreams();
    if (streams == mesh)
        streams = nullptr;
    if (streams != nullptr && (streams->m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty)) != 0)
        MeshCreateMesh(*streams);

    RenderNode& node = queue.GetNode(size_t(setup.nodeIndex));
    RenderNodeInitFromRenderer(renderer, setup.lodFade, node);
    renderer.SetRenderNodeLOD(node);
    node.rendererInstanceID = renderer.GetInstanceID();
    // Cleared before the steps that can fail, so that a failed build leaves no callback or data
    // pointer from the slot's earlier contents.
    node.customData = nullptr;
    node.draw = nullptr;
    node.drawMotionVectors = nullptr;
    node.drawBatched = nullptr;
    node.cleanup = nullptr;
    node.materialData = nullptr;
    node.materialCount = 0;
    node.materialEntry = RenderNodeMaterialEntry();
    // From here on a failure makes the later fallible steps be skipped, and all failures meet in
    // the single release below.
    bool complete = renderer.SetNodeCustomProperties(*setup.pages, node);
    complete = complete && RendererSetNodeMaterials(renderer, *setup.pages, node);
    if (setup.lightProbeContext != nullptr)
        RenderNodeSetProbeData(renderer.m_ProbeAnchor.GetInstanceID(), renderer.GetLightProbeSearchHint(),
                               0xFFFF, setup.lightProbeContext, node);
    else
        RenderNodeClearProbeUsage(node);
    complete = complete && RenderNodeSetMaterialData(renderer, *setup.pages, node);
    auto* record =
        complete
            ? static_cast<MeshDrawRecord*>(RenderNodeQueueAllocateData(*setup.pages, sizeof(MeshDrawRecord)))
            : nullptr;
    // Reached when an earlier step failed or the pages had no room. The draw and cleanup callbacks
    // are not set yet, so the references already taken are released directly.
    if (record == nullptr)
    {
        RenderNodeReleaseReferences(node);
        return false;
    }
    // The page memory is raw, so the record is constructed in place; the node's cleanup releases
    // its contents later.
    new (record) MeshDrawRecord();
    MeshDrawRecordInit(*record, *mesh, streams, &renderer, nullptr, nullptr);
    node.geometryID = mesh->m_MeshID;
    node.customData = record;
    node.hasAdditionalStreams = streams != nullptr;
    // A batched node carries bit 0 alone, any other node the not-batched flag as well.
    node.flags = kMeshNodeFlag | (staticBatched ? 0u : kRenderNodeNotStaticBatched);
    node.draw = &MeshRenderNodeDraw;
    // Set together with the record, whose references MeshDrawRecordInit took and this callback
    // gives back.
    node.cleanup = &MeshRenderNodeCleanup;
    return true;
}

// Works from the node and its record alone. Nothing is drawn for a missing record, a negative
// sub-mesh, or a range that cannot be filled or is empty.
void MeshRenderNodeDraw(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags)
{
    (void)flags;
    const auto* record = static_cast<const MeshDrawRecord*>(node.customData);
    if (record == nullptr || record->data == nullptr || subMesh < 0)
        return;
    // The sub-mesh as the render loops name it: a statically batched node's already lies in its own
    // range of the combined mesh's sub-meshes.
    const uint32_t index = uint32_t(subMesh);
    // Asks for the channels of both meshes: masks 0x3 and 0x8 together request 0xB.
    uint32_t requested = record->data->vertexData.GetChannelMask();
    if (record->additionalData != nullptr)
        requested |= record->additionalData->vertexData.GetChannelMask();
    MeshBuffers buffers;
    MeshDrawRange range;
    if (!FillMeshBuffersAndRange(buffers, range, *record, requested, index, MeshBuffersMode::kFull, false))
        return;
    if (range.indexCount == 0 || buffers.indexBuffer == nullptr)
        return;
    // Set after the checks above, so that a skipped draw leaves the device's world matrix
    // untouched.
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    const DrawBuffersRange draw = MeshDrawRangeForDevice(range);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &draw, 1,
                       buffers.vertexDeclaration);
}

// Releases what the record holds but not its memory, which belongs to the pages. Clearing the
// pointer makes a second call on the same node do nothing.
void MeshRenderNodeCleanup(RenderNode* nodes, int32_t index)
{
    RenderNode& node = nodes[index];
    if (auto* record = static_cast<MeshDrawRecord*>(node.customData))
    {
        MeshDrawRecordRelease(*record);
        node.customData = nullptr;
    }
}
