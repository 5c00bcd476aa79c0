/*
 * Holds the drawing settings of a particle system's renderer, a packed cache of the meshes it can
 * draw, and the bounds and vertex layout derived from them. Mesh references that are set or loaded
 * pass through one refresh, which caches the usable ones, turns strips into triangles and links
 * the renderer into the mesh's user list, so that a delete message can clear the entry. Bounds are
 * recomputed from the system's state after an update. The mask stencil states are shared by the
 * process and follow the graphics device; instance buffers go back before that device does, once
 * the manager's jobs are done.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/SpriteRenderNodes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleMeshWriters.h"
#include "Runtime/ParticleSystem/ParticleOptionalArrays.h"
#include "Runtime/ParticleSystem/ParticleRenderNodes.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer, kParticleSystemRendererClassID, "", kObjectClassSealed)

namespace
{
// Meta flags of the stored form: the alignment and the three switches, and the pivot's vector node.
constexpr uint32_t kParticleRendererEnumMetaFlag = 0x800000;
constexpr uint32_t kParticleRendererVectorMetaFlag = 0x200000;

// Stored field names indexed by slot. Slot 0 carries no digit, so the names cannot be built by
// appending the slot number.
const char* const kMeshSlotNames[kParticleSystemRendererMeshSlots] = {"m_Mesh", "m_Mesh1", "m_Mesh2",
                                                                      "m_Mesh3"};

// The default custom streams: position, normal, colour, the first UV set.
constexpr uint8_t kDefaultVertexStreams[] = {0, 1, 3, 4};

// The streams an older stream mask stands for, bit by bit.
struct MaskStreams
{
    // How many elements of streams are meant. The rest are zero, and 0 is itself a stream code, so
    // a reader has to stop at count.
    uint8_t count;
    uint8_t streams[3];
};
// The row index is the bit number. The fourteen rows hold 23 streams together, and Transfer
// expands them into a local array of kParticleVertexStreamCapacity elements, so added rows must
// still fit there.
constexpr MaskStreams kStreamMaskBits[] = {
    {1, {0}},      {1, {1}},      {1, {2}},      {1, {3}},      {2, {4, 5}}, {3, {5, 8, 9}}, {2, {10, 11}},
    {2, {14, 12}}, {2, {16, 15}}, {2, {19, 31}}, {2, {21, 22}}, {1, {34}},   {1, {38}},      {2, {25, 27}},
};
// 27 is 1 + 2 + 8 + 16, so bits 0, 1, 3 and 4 are set and the table yields streams 0, 1, 3, 4 and
// 5.
constexpr int32_t kDefaultStreamMask = 27;

// ---- Mask-interaction stencil states ----
static_assert(kParticleMaskInteractionCount == 3, "the sprite mask states come in three");
// Indexed by mask interaction. The elements are null until a device exists and again after it has
// gone.
DeviceStencilState* s_MaskStencilStates[kParticleMaskInteractionCount] = {};
// This flag and the next keep what RegisterWith answered, so start-up does not register a callback
// twice and clean-up unregisters just what was registered.
bool s_StateCreationRegistered = false;
bool s_DeviceEventsRegistered = false;

// Reached from the graphics-initialized callback, from device event 0 and directly from class
// start-up, so it can run more than once in a process.
void MakeMaskStencilStates()
{
    CreateMaskStencilStates(s_MaskStencilStates);
}

// Forgets the pointers without calling the device, so that GetParticleMaskStencilState answers
// null until the states are made again.
void ReleaseMaskStencilStates()
{
    for (DeviceStencilState*& state : s_MaskStencilStates)
        state = nullptr;
}

// Before the device goes, every renderer's instance buffer goes back to it (once the frame's
// renderer jobs are done); a later frame makes one on the next device.
void ReleaseInstanceBuffers()
{
    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindAllObjectsOfType(ParticleSystemRenderer::GetClassRuntimeType(), renderers, ObjectSortMode::kByInstanceID);
    bool waited = false;
    for (Object* object : renderers)
    {
        ParticleInstanceBuffer& buffer = static_cast<ParticleSystemRenderer*>(object)->GetInstanceBuffer();
        if (buffer.device == nullptr)
            continue;
        // The wait covers the jobs of the whole manager, so one before the first release is
        // enough. If no renderer owns a buffer, nothing waits.
        if (!waited)
            WaitForManagerJobs();
        waited = true;
        ReleaseParticleInstanceBuffer(buffer);
        // The node data keeps its own copy of the buffer's id. Left in place, it would still name
        // the released buffer.
        static_cast<ParticleSystemRenderer*>(object)->GetNodeData().instanceBuffer = 0;
    }
}

// Event 0 makes the mask states and event 1 gives device objects back; other event numbers are
// ignored.
void OnGraphicsDeviceEvent(int32_t event)
{
    if (event == 0)
        MakeMaskStencilStates();
    else if (event == 1)
    {
        ReleaseInstanceBuffers();
        ReleaseMaskStencilStates();
    }
}

// The renderer's own message: every other mesh message leaves the cache as it is.
void OnMeshDeleteMessage(Object* receiver, int32_t, MessageData& data)
{
    const Object* object = data.GetObject();
    if (object != nullptr && object->Is<Mesh>())
        static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(*static_cast<const Mesh*>(object));
}

void InitializeParticleSystemRendererClass()
{
    // A message without a number cannot be registered for, so the delete callback is skipped in
    // that case.
    if (kDidModifyMeshDelete.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(GetMessageHandler(), ParticleSystemRenderer::GetClassRuntimeType(),
                                kDidModifyMeshDelete, &OnMeshDeleteMessage, Mesh::GetClassRuntimeType());
    if (!s_StateCreationRegistered)
        s_StateCreationRegistered =
            GlobalCallbacksGet()[kGlobalCallbackGraphicsInitialized].RegisterWith(&MakeMaskStencilStates);
    if (!s_DeviceEventsRegistered)
        s_DeviceEventsRegistered =
            GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].RegisterWith(&OnGraphicsDeviceEvent);
    RegisterParticleQuadWritersAndLayout();
    RegisterParticleGeometryCallback();
    RegisterParticleMeshWriters();
    // A device made before the class started gets its states now.
    MakeMaskStencilStates();
}

// Clearing both flags lets a later class start-up register the callbacks again.
void CleanupParticleSystemRendererClass()
{
    if (s_StateCreationRegistered)
        GlobalCallbacksGet()[kGlobalCallbackGraphicsInitialized].UnregisterWith(&MakeMaskStencilStates);
    if (s_DeviceEventsRegistered)
        GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].UnregisterWith(&OnGraphicsDeviceEvent);
    UnregisterParticleGeometryCallback();
    UnregisterParticleQuadWritersAndLayout();
    s_StateCreationRegistered = false;
    s_DeviceEventsRegistered = false;
    ReleaseMaskStencilStates();
}

bool RegisterParticleSystemRendererEngineClass()
{
    return RegisterParticleSystemRendererClass();
}

// The particle system the renderer draws (null when its game object has none).
ParticleSystem* SystemOfRenderer(const ParticleSystemRenderer& renderer)
{
    // The component is looked up on each call and not cached, so a system added to or removed from
    // the game object is seen at once. Callers have to handle null.
    const GameObject* gameObject = renderer.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<ParticleSystem*>(
        GameObjectQueryComponent(*gameObject, ParticleSystem::GetClassRuntimeType()));
}

// One index of an index buffer (2 or 4 bytes, at any byte offset).
uint32_t LoadIndex(const uint8_t* at, uint32_t indexSize)
{
    if (indexSize == 2)
    {
        // The copy through memcpy avoids reading through a misaligned pointer. A size other than 2
        // is read as four bytes.
        uint16_t index = 0;
        std::memcpy(&index, at, 2);
        return index;
    }
    uint32_t index = 0;
    std::memcpy(&index, at, 4);
    return index;
}

// The single range test behind the stencil state, the shader property and GetDrawnMaskInteraction.
// Keeping them on one test makes them agree about which stored values draw with a mask.
bool IsDrawnMaskInteraction(int32_t interaction)
{
    return interaction >= 0 && interaction < kParticleMaskInteractionCount;
}
} // namespace

REGISTER_ENGINE_CLASS("ParticleSystemRenderer", kEngineClassOrderBehaviours + 41,
                      &RegisterParticleSystemRendererEngineClass);

bool RegisterParticleSystemRendererClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeParticleSystemRendererClass;
    extras.cleanup = &CleanupParticleSystemRendererClass;
    return ParticleSystemRenderer::RegisterClass("ParticleSystem", extras);
}

// An interaction out of range gets the state of interaction 0, so the index stays inside the
// array. The result is null while no states exist.
DeviceStencilState* GetParticleMaskStencilState(int32_t interaction)
{
    return s_MaskStencilStates[IsDrawnMaskInteraction(interaction) ? interaction : 0];
}

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, RendererType::kParticleSystemRenderer),
      m_StripIndices{dynamic_array<uint32_t>(kMemDynamicArray), dynamic_array<uint32_t>(kMemDynamicArray),
                     dynamic_array<uint32_t>(kMemDynamicArray), dynamic_array<uint32_t>(kMemDynamicArray)}
{
    // IsMeshUser recognises the renderer's links by this pointer, so it has to be set before a
    // mesh is cached.
    for (MeshUserNode& link : m_MeshUserLinks)
        link.user = this;
    SetVertexStreams(kDefaultVertexStreams, int(sizeof(kDefaultVertexStreams)));
    ClearMeshCache();
    // A new particle renderer neither casts nor receives shadows and uses no probes.
    SetCastShadows(0);
    SetReceiveShadows(false);
    SetLightProbeUsage(0);
    SetReflectionProbeUsage(0);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // Cleanup left the user lists; a renderer destroyed without it leaves no link behind either.
    for (MeshUserNode& link : m_MeshUserLinks)
        link.Unlink();
}

// Leaves the mesh user lists first, then gives the instance buffer back, and runs the base
// clean-up last. The manager wait is paid only when there is a buffer to release.
void ParticleSystemRenderer::MainThreadCleanup()
{
    for (MeshUserNode& link : m_MeshUserLinks)
        link.Unlink();
    // An instance job of this frame may still write the staging block of the buffer's upload.
    if (m_InstanceBuffer.buffer != nullptr || m_InstanceBuffer.id != 0)
    {
        WaitForManagerJobs();
        ReleaseParticleInstanceBuffer(m_InstanceBuffer);
    }
    m_NodeData.instanceBuffer = 0;
    Super::MainThreadCleanup();
}

void ParticleSystemRenderer::SmartReset()
{
    SetMaterialCount(1);
    Reset();
}

// Unculls without asking TakesPartInParticleCulling; that test guards just the opposite direction
// in BecameInvisible.
void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
    if (ParticleSystem* system = SystemOfRenderer(*this))
        system->Uncull();
}

void ParticleSystemRenderer::BecameInvisible()
{
    // The base class is told first. A renderer that takes no part in culling leaves its system
    // running when it goes out of view.
    Super::BecameInvisible();
    if (!TakesPartInParticleCulling())
        return;
    if (ParticleSystem* system = SystemOfRenderer(*this))
        system->TryCull(ParticleFrameTimeFromTimeManager());
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_RenderMode = uint16_t(ParticleRenderMode::kBillboard);
    m_SortMode = 0;
    m_MinParticleSize = 0.0f;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    m_RenderAlignment = 0;
    m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    m_UseCustomVertexStreams = false;
    m_EnableGPUInstancing = true;
    m_ApplyActiveColorSpace = true;
    // Puts the default list back and clears the layout key; the whole layout is replaced further
    // down as well, which also drops its noise flags.
    SetVertexStreams(kDefaultVertexStreams, int(sizeof(kDefaultVertexStreams)));
    for (PPtr<Mesh>& mesh : m_Meshes)
        mesh = PPtr<Mesh>();
    m_MaskInteraction = 0;
    m_VertexLayout = ParticleVertexLayout();
    // The slots were emptied above, so the cached pointers, user links and strip indices must go
    // too, or the renderer would still offer meshes it no longer refers to.
    ClearMeshCache();
}

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Raises the count to two material slots and leaves a larger count alone. SmartReset sets one,
    // so a reset renderer gets its second slot here.
    if (GetMaterialCount() < 2)
        SetMaterialCount(2);
    // Loading replaces the mesh references and the stored interaction without touching what is
    // derived from them, so the mesh cache and the shader property are brought up to date here.
    RefreshMeshBounds();
    UpdateMaskInteractionProperty();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a "greater than" test so that a NaN, for which the comparison is false, becomes 0
    // just as a negative size does.
    m_MinParticleSize = m_MinParticleSize > 0.0f ? m_MinParticleSize : 0.0f;
    // Must follow the line above, because it compares with the corrected minimum. A minimum of 0.7
    // with a maximum of 0.5 gives a maximum of 0.7; a NaN maximum also becomes the minimum.
    m_MaxParticleSize = m_MinParticleSize < m_MaxParticleSize ? m_MaxParticleSize : m_MinParticleSize;
    m_NormalDirection = m_NormalDirection < 0.0f ? 0.0f : std::min(m_NormalDirection, 1.0f);
}

int32_t ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    return ParticleRendererBuildRenderNode(*this, queue, setup);
}

// Returns the box stored by the last UpdateTransformInfo and computes nothing, so it is as old as
// that call.
AABB ParticleSystemRenderer::GetLocalBounds() const
{
    return m_TransformInfo.localAABB;
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformToDrawWith();
    // Without a transform the previous matrix and boxes stay as they were, and the registry is not
    // told anything.
    if (transform == nullptr)
        return;
    const TransformAccess access = TransformGetTransformAccess(*transform);
    TransformGetLocalToWorldMatrix(access, m_TransformInfo.worldMatrix);
    m_TransformInfo.transformType = uint32_t(TransformGetTransformType(access));
    const ParticleSystem* system = SystemOfRenderer(*this);
    if (system == nullptr)
    {
        // With no system there are no particles to enclose, so the box shrinks to a point at the
        // transform's position.
        m_TransformInfo.worldAABB =
            AABB(m_TransformInfo.worldMatrix.GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
        m_TransformInfo.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    }
    else
    {
        const ParticleSystemState& state = system->GetState();
        // The state's single box is handed over with the simulation space and both matrices, which
        // lets one call return the world box and the local box together.
        const bool worldSpace = system->GetParameters().moveWithTransform == kParticleSimulationSpaceWorld;
        const ParticleRendererBoxes boxes =
            ComputeParticleRendererBounds(state.boundsMin, state.boundsMax, worldSpace, state.localToWorld,
                                          state.worldToLocal, m_RenderAlignment, state.particleScale);
        m_TransformInfo.worldAABB = boxes.world;
        m_TransformInfo.localAABB = boxes.local;
    }
    // The scene handle is used only while the renderer is in a scene. Outside one, the boxes are
    // kept in m_TransformInfo alone.
    if (IsInScene())
        GetRendererRegistry().SetBounds(GetSceneHandle(), m_TransformInfo.worldAABB);
}

void ParticleSystemRenderer::OnParticleSystemUpdated(bool afterUpdate)
{
    // The particles moved: the bounds follow them.
    if (afterUpdate)
        UpdateTransformInfo();
}

void ParticleSystemRenderer::RefreshParticleData() {}

// The noise requests come from the layout built last. SetVertexStreams clears just the layout's
// key, so a changed stream list shows here only after BuildVertexLayout has run again.
void ParticleSystemRenderer::FillArrayRequests(ParticleArrayRequests& requests) const
{
    requests.meshRenderMode = GetRenderMode() == ParticleRenderMode::kMesh;
    requests.noiseSumStream = m_VertexLayout.wantsNoiseTotals;
    requests.noiseImpulseStream = m_VertexLayout.wantsNoiseLatest;
}

void ParticleSystemRenderer::BuildVertexLayout(bool instancedMesh)
{
    ParticleStreamListSource source;
    source.useCustomVertexStreams = m_UseCustomVertexStreams;
    source.customStreams = m_VertexStreams;
    source.renderMode = m_RenderMode;
    source.instancedMesh = instancedMesh;
    // Cache entry 0 alone describes the mesh channels; the other cached meshes are not consulted.
    // Without it the source keeps its own defaults.
    if (const Mesh* mesh = GetCachedMesh(0))
    {
        source.hasMesh = true;
        source.meshHasNormals = MeshHasChannel(*mesh, VertexChannel::kNormal);
        source.meshHasTangents = MeshHasChannel(*mesh, VertexChannel::kTangent);
        // The result is the highest set present plus one, not the number of sets: a mesh with sets
        // 0 and 2 gives 3.
        for (int set = 0; set < 4; ++set)
            if (MeshHasChannel(*mesh, VertexChannel(int(VertexChannel::kTexCoord0) + set)))
                source.meshUVSets = set + 1;
    }
    BuildParticleVertexLayout(source, m_VertexLayout);
}

int ParticleSystemRenderer::GetVertexStreamCount() const
{
    int count = 0;
    // The search stops one short of the capacity because the last element is reserved for the end
    // mark.
    while (count < kParticleVertexStreamCapacity - 1 && m_VertexStreams[count] != kParticleVertexStreamEnd)
        ++count;
    return count;
}

void ParticleSystemRenderer::SetVertexStreams(const uint8_t* streams, int count)
{
    // A negative count becomes 0, and the last element is held back so that the list has an end
    // mark even when too many streams are passed. Surplus streams are dropped from the end.
    const int kept = std::clamp(count, 0, kParticleVertexStreamCapacity - 1);
    for (int i = 0; i < kept; ++i)
        m_VertexStreams[i] = streams[i];
    // Fills the whole tail, not one mark: after four streams, element 4 and everything behind it
    // hold the end value, so nothing of a longer earlier list remains.
    std::fill(m_VertexStreams + kept, m_VertexStreams + kParticleVertexStreamCapacity,
              kParticleVertexStreamEnd);
    // The layout was built from the previous list. Transfer clears the key in the same way when
    // the render mode or the instancing switch changes.
    m_VertexLayout.key = 0;
}

PPtr<Mesh> ParticleSystemRenderer::GetMesh(int slot) const
{
    if (slot < 0 || slot >= kParticleSystemRendererMeshSlots)
        return PPtr<Mesh>();
    return m_Meshes[slot];
}

// A slot out of range is ignored. The whole cache is rebuilt, not one entry, because entries are
// packed and a change in one slot can shift those after it.
void ParticleSystemRenderer::SetMesh(int slot, PPtr<Mesh> mesh)
{
    if (slot < 0 || slot >= kParticleSystemRendererMeshSlots)
        return;
    m_Meshes[slot] = mesh;
    RefreshMeshBounds();
}

void ParticleSystemRenderer::ClearMeshCache()
{
    const float inf = std::numeric_limits<float>::infinity();
    // The inverted box is the neutral start for a union: the first mesh's corners replace the
    // infinities. With no usable mesh the minimum stays above the maximum.
    m_MeshBoundsMin = Vector3f(inf, inf, inf);
    m_MeshBoundsMax = Vector3f(-inf, -inf, -inf);
    for (int entry = 0; entry < kParticleSystemRendererMeshSlots; ++entry)
    {
        m_CachedMeshes[entry] = nullptr;
        // The constructor comes here with links that were not yet in a list, so Unlink has to
        // accept a free link.
        m_MeshUserLinks[entry].Unlink();
        m_StripIndices[entry].clear();
    }
}

// Slots are what the user set; entries are the usable meshes packed to the front. With slot 0
// empty and good meshes in slots 1 and 3, these become entries 0 and 1.
void ParticleSystemRenderer::RefreshMeshBounds()
{
    const float inf = std::numeric_limits<float>::infinity();
    m_MeshBoundsMin = Vector3f(inf, inf, inf);
    m_MeshBoundsMax = Vector3f(-inf, -inf, -inf);
    // Every link leaves its list first: a link kept from the last refresh could otherwise stay in
    // the list of a mesh no longer cached when a later slot finds the renderer already listed.
    for (MeshUserNode& link : m_MeshUserLinks)
        link.Unlink();
    int usable = 0;
    for (int slot = 0; slot < kParticleSystemRendererMeshSlots; ++slot)
    {
        // This cannot erase a mesh cached earlier in the loop: usable is at most slot here, so the
        // entries filled so far all lie below slot.
        m_CachedMeshes[slot] = nullptr;
        Mesh* mesh = m_Meshes[slot];
        const bool readable = mesh != nullptr && (mesh->m_IsReadable || mesh->m_KeepVertices);
        if (mesh != nullptr && !readable)
        {
            LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(),
                              "No mesh data available for mesh %s on particle system %s. Make sure "
                              "Read/Write Enabled is set in the importer to work on the particle system "
                              "renderer",
                              mesh->GetName(), GetName());
            // The reference itself is removed, so the slot reads as empty afterwards and the next
            // refresh does not warn again. A mesh with the wrong sub-mesh count stays in its slot
            // and is merely not cached.
            m_Meshes[slot] = PPtr<Mesh>();
        }
        else if (mesh != nullptr && MeshGetSubMeshCount(*mesh) != 1)
        {
            ErrorStringObject(GetInstanceID(),
                              "Particle system meshes will only work with exactly one (1) sub mesh");
        }
        else if (mesh != nullptr)
        {
            CacheMesh(usable, *mesh);
            ++usable;
        }
    }
    // Entries past the last usable mesh already have a null pointer from the loop, but their strip
    // indices may still come from an earlier refresh.
    for (int entry = usable; entry < kParticleSystemRendererMeshSlots; ++entry)
        m_StripIndices[entry].clear();
}

void ParticleSystemRenderer::CacheMesh(int entry, Mesh& mesh)
{
    m_CachedMeshes[entry] = &mesh;
    FillStripCache(entry, mesh);
    // The same mesh can sit in two slots. It then fills two entries but gets one link, since a
    // second would list this renderer twice.
    if (!IsMeshUser(mesh))
    {
        // At the front of the user list, as the mesh's first user to be told.
        MeshUserNode& link = m_MeshUserLinks[entry];
        // The list is circular with the mesh's own node as its head. The new link must take over
        // the old first node before the head's next is overwritten; in an empty list that old
        // first node is the head itself.
        link.previous = &mesh.m_Users;
        link.next = mesh.m_Users.next;
        mesh.m_Users.next->previous = &link;
        mesh.m_Users.next = &link;
    }
    const Vector3f low = mesh.m_LocalAABB.GetMin();
    const Vector3f high = mesh.m_LocalAABB.GetMax();
    // Widens the box per axis, so it encloses the local bounds of the cached meshes together.
    for (int axis = 0; axis < 3; ++axis)
    {
        m_MeshBoundsMin[axis] = std::min(m_MeshBoundsMin[axis], low[axis]);
        m_MeshBoundsMax[axis] = std::max(m_MeshBoundsMax[axis], high[axis]);
    }
}

void ParticleSystemRenderer::FillStripCache(int entry, const Mesh& mesh)
{
    dynamic_array<uint32_t>& cache = m_StripIndices[entry];
    cache.clear();
    const SharedMeshData& data = mesh.GetSharedData();
    const SubMesh& subMesh = data.subMeshes[0];
    const uint8_t* indices = MeshGetSubMeshIndexData(mesh, 0);
    // The cache stays empty for any topology but a strip, so an empty list does not mean that the
    // mesh has no indices.
    if (subMesh.topology != MeshTopology::kTriangleStrip || indices == nullptr)
        return;
    // The sub-mesh's count is stored data: only the indices inside the index buffer are read.
    const uint32_t indexSize = IndexFormatSize(data.indexFormat);
    // Counts whole indices from the sub-mesh's first byte to the end of the buffer: 100 bytes, a
    // start at 20 and 2-byte indices leave 40.
    const uint32_t available = uint32_t((data.indexBuffer.size() - subMesh.firstByte) / indexSize);
    dynamic_array<uint8_t> triangles(kMemTempAlloc);
    const uint32_t count =
        MeshAppendStripAsTriangles(indices, std::min(subMesh.indexCount, available), indexSize, triangles);
    // When the memory cannot be had, the cache is left empty instead of partly filled.
    if (!cache.reserve(count))
        return;
    // A triangle naming a vertex the mesh does not have is dropped whole.
    const uint32_t vertexCount = mesh.GetVertexCount();
    for (uint32_t i = 0; i + 3 <= count; i += 3)
    {
        // The converted triangles keep the mesh's index size, so positions are scaled to bytes:
        // with 2-byte indices the second triangle, i = 3, starts at byte 6.
        const uint8_t* at = triangles.data() + size_t(i) * indexSize;
        const uint32_t triangle[3] = {LoadIndex(at, indexSize), LoadIndex(at + indexSize, indexSize),
                                      LoadIndex(at + 2 * indexSize, indexSize)};
        if (triangle[0] < vertexCount && triangle[1] < vertexCount && triangle[2] < vertexCount)
            cache.insert(cache.end(), triangle, triangle + 3);
    }
}

// Walks the circular list until it is back at the mesh's own node, which also ends the loop at
// once for an empty list. A link of any entry counts as a match.
bool ParticleSystemRenderer::IsMeshUser(const Mesh& mesh) const
{
    for (const MeshUserNode* node = mesh.m_Users.next; node != &mesh.m_Users; node = node->next)
        if (node->user == this)
            return true;
    return false;
}

// The loop goes on after a match because one mesh can fill several entries. The bounds and strip
// indices are not recomputed here; they keep their values until the next refresh or clear.
void ParticleSystemRenderer::OnMeshDeleted(const Mesh& mesh)
{
    for (int entry = 0; entry < kParticleSystemRendererMeshSlots; ++entry)
    {
        if (m_CachedMeshes[entry] != &mesh)
            continue;
        m_CachedMeshes[entry] = nullptr;
        m_MeshUserLinks[entry].Unlink();
    }
}

// Takes a cache entry, not a slot number; after packing the two can differ.
Mesh* ParticleSystemRenderer::GetCachedMesh(int entry) const
{
    if (entry < 0 || entry >= kParticleSystemRendererMeshSlots)
        return nullptr;
    return m_CachedMeshes[entry];
}

// Counts up to the first null entry. A refresh leaves no gaps, but OnMeshDeleted can: with entry 1
// of three cleared, the answer is 1.
int ParticleSystemRenderer::GetCachedMeshCount() const
{
    int count = 0;
    while (count < kParticleSystemRendererMeshSlots && m_CachedMeshes[count] != nullptr)
        ++count;
    return count;
}

const dynamic_array<uint32_t>& ParticleSystemRenderer::GetStripIndices(int entry) const
{
    // The index is clamped because a reference has to be returned; an entry beyond the end answers
    // with the last list.
    return m_StripIndices[std::clamp(entry, 0, kParticleSystemRendererMeshSlots - 1)];
}

// The value is stored as given, even out of range, so it is written back unchanged; the range rule
// applies where it is used.
void ParticleSystemRenderer::SetMaskInteraction(int32_t interaction)
{
    m_MaskInteraction = interaction;
    UpdateMaskInteractionProperty();
}

int32_t ParticleSystemRenderer::GetDrawnMaskInteraction() const
{
    return IsDrawnMaskInteraction(m_MaskInteraction) ? m_MaskInteraction : 0;
}

void ParticleSystemRenderer::UpdateMaskInteractionProperty()
{
    // Without the name registry there is nothing to look the property up in. The call does nothing
    // then, and the property waits for the next call.
    if (!IsPropertyNameRegistryCreated())
        return;
    const int32_t name = FastPropertyNameFromString("_MaskInteractionEnabled");
    ShaderPropertySheet* sheet = GetCustomPropertiesForWriting();
    if (name < 0 || sheet == nullptr)
        return;
    sheet->Reserve(1);
    // A stored interaction outside 0 to 2 draws without a mask, and its shaders are told so.
    sheet->SetFloat(name, GetDrawnMaskInteraction() != 0 ? 1.0f : 0.0f);
    // Comes after the value is written, since the hash has to reflect the sheet's new content.
    sheet->UpdateHash();
}

template <class TransferFunction>
void ParticleSystemRenderer::TransferStreams(TransferFunction& transfer)
{
    // Stored as a list of just the streams in use: four streams are written as four bytes, without
    // end marks.
    std::vector<uint8_t> streams;
    if constexpr (!TransferFunction::IsReading())
        streams.assign(m_VertexStreams, m_VertexStreams + GetVertexStreamCount());
    transfer.Transfer(streams, "m_VertexStreams");
    transfer.Align();
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // The size is limited while it is still a size_t, so a huge stored length is not narrowed
        // to int first.
        SetVertexStreams(streams.data(),
                         int(std::min<size_t>(streams.size(), kParticleVertexStreamCapacity - 1)));
        m_VertexLayout.key = 0;
    }
}

// Overrides switches that older data did not have: version 4 and below turns both off, version 5
// just the colour space switch.
template <class TransferFunction>
void ParticleSystemRenderer::UpgradeOlderVersions(TransferFunction& transfer)
{
    if (transfer.IsVersionSmallerOrEqual(4))
        m_EnableGPUInstancing = false;
    if (transfer.IsVersionSmallerOrEqual(5))
        m_ApplyActiveColorSpace = false;
}

template <class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    // Both values are remembered before anything is read, so that the comparison further down can
    // tell whether the built layout still fits.
    const uint16_t renderModeBefore = m_RenderMode;
    const bool instancingBefore = m_EnableGPUInstancing;
    Super::Transfer(transfer);
    transfer.SetVersion(kParticleSystemRendererVersion);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_RenderAlignment, "m_RenderAlignment", kParticleRendererEnumMetaFlag);
    transfer.Transfer(m_Pivot, "m_Pivot", kParticleRendererVectorMetaFlag);
    transfer.Transfer(m_UseCustomVertexStreams, "m_UseCustomVertexStreams", kParticleRendererEnumMetaFlag);
    transfer.Transfer(m_EnableGPUInstancing, "m_EnableGPUInstancing", kParticleRendererEnumMetaFlag);
    transfer.Transfer(m_ApplyActiveColorSpace, "m_ApplyActiveColorSpace", kParticleRendererEnumMetaFlag);
    transfer.Align();
    TransferStreams(transfer);
    for (int slot = 0; slot < kParticleSystemRendererMeshSlots; ++slot)
        transfer.Transfer(m_Meshes[slot], kMeshSlotNames[slot]);
    // A local int32_t passes the value, which fixes the stored type independently of the member's
    // own.
    int32_t maskInteraction = m_MaskInteraction;
    transfer.Transfer(maskInteraction, "m_MaskInteraction");
    m_MaskInteraction = maskInteraction;

    // Has to run before the comparison below: switching instancing off for old data must also
    // clear the layout key.
    if constexpr (TransferFunction::IsTypeCheckedRead())
        UpgradeOlderVersions(transfer);
    if (m_RenderMode != renderModeBefore || m_EnableGPUInstancing != instancingBefore)
        m_VertexLayout.key = 0;
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // Both conversions depend on the render mode, so they have to come after it was read. A
        // stretched pivot of 0.5 becomes 0.25 on that axis. Neither value is an input of
        // BuildVertexLayout, so the key is left alone.
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            if (m_RenderMode == uint16_t(ParticleRenderMode::kMesh))
                m_RenderAlignment = 2;
            if (m_RenderMode == uint16_t(ParticleRenderMode::kStretch))
                m_Pivot = Vector3f(m_Pivot.x * 0.5f, m_Pivot.y * 0.5f, m_Pivot.z * 0.5f);
        }
        // Replaces the streams set by TransferStreams with those of the older mask. Bits are
        // expanded in ascending order: mask 31 gives 0, 1, 2, 3, 4, 5.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            int32_t mask = kDefaultStreamMask;
            transfer.Transfer(mask, "m_VertexStreamMask");
            uint8_t streams[kParticleVertexStreamCapacity];
            int count = 0;
            for (int bit = 0; bit < int(sizeof(kStreamMaskBits) / sizeof(kStreamMaskBits[0])); ++bit)
            {
                if ((uint32_t(mask) & (1u << bit)) == 0)
                    continue;
                for (int i = 0; i < kStreamMaskBits[bit].count; ++i)
                    streams[count++] = kStreamMaskBits[bit].streams[i];
            }
            SetVertexStreams(streams, count);
            // Only version 1 and below derives the switch from the mask, and only when it differs
            // from the default; version 2 data keeps the switch it was read with.
            if (transfer.IsVersionSmallerOrEqual(1) && mask != kDefaultStreamMask)
                m_UseCustomVertexStreams = true;
        }
    }
}

IMPLEMENT_OBJECT_TRANSFER(ParticleSystemRenderer)

int ParticleSystemRendererMeshCount(const ParticleSystemRenderer& renderer)
{
    // Counts the slots whose reference leads to a mesh, not the cache entries. A mesh with two
    // sub-meshes is counted here but missing from GetCachedMeshCount.
    int count = 0;
    for (int slot = 0; slot < kParticleSystemRendererMeshSlots; ++slot)
    {
        const Mesh* mesh = renderer.GetMesh(slot);
        if (mesh != nullptr)
            ++count;
    }
    return count;
}
