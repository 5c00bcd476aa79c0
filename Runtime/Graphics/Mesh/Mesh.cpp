/*
 * Keeps a mesh's CPU record and its device buffers in step. Edits go to a reference-counted shared
 * record, which is cloned first when someone else holds it, and raise dirty flags; the upload path
 * turns those flags into new or rewritten buffers and clears them. Users and listeners hang on
 * circular intrusive lists and are told of changes, new bounds and deletion. Upload may afterwards
 * drop the CPU copy, so the collision meshes requested at load are baked before it. Cleanup
 * notifies first, then releases collision data, buffers, records and the run-time ID.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/NoReferencesAttribute.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/HandleTable.h"
#include "Runtime/Utilities/LazyStatic.h"

// Registered in this order; the deletion message describes the mesh it carries.
MessageIdentifier kDidModifyMeshDelete("OnDidModifyMeshDelete", kMessageNoOptions,
                                       Mesh::GetClassRuntimeType());
MessageIdentifier kDidModifyMeshBounds("OnDidModifyMeshBounds", kMessageNoOptions);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", kMessageNoOptions);
MessageIdentifier kMeshFilterChanged("OnMeshFilterChanged", kMessageNoOptions);

namespace
{
// The handle table the meshes' run-time IDs come from.
struct MeshIDGenerator
{
    MeshIDGenerator() { HandleTableInit(&table, kMemGeometry); }
    ~MeshIDGenerator() { HandleTableDestroy(&table); }
    HandleTable table;
};
// Loading a mesh goes through Get, while the paths that give an ID back use GetIfCreated, so that
// destroying a mesh does not bring the table into being.
RuntimeStatic<MeshIDGenerator> s_MeshIDs(kMemGeometry, "Rendering", "MeshIDGenerator");

// Raw access for compute (the device's first compute target bit).
constexpr uint32_t kBufferTargetRaw = 1u << 2;
// The device's usage modes that a rewrite keeps the buffer for.
constexpr uint32_t kBufferUsageDynamic = 1;
constexpr uint32_t kBufferUsageStreamed = 2;
// Graphics capability: meshes are skinned with compute.
constexpr uint32_t kCapsMeshComputeSkinning = kMeshFlagComputeSkinning;
// Shader capability: compute shaders (and so raw compute buffers) are available.
constexpr uint32_t kShaderCapsCompute = 0x4000u;
// One of these channels in a stream is enough for MeshCreateMesh to ask for a raw compute buffer
// for that whole stream.
constexpr uint32_t kComputeSkinnedChannels =
    VertexChannelBit(VertexChannel::kPosition) | VertexChannelBit(VertexChannel::kNormal) |
    VertexChannelBit(VertexChannel::kTangent) | VertexChannelBit(VertexChannel::kBlendWeight) |
    VertexChannelBit(VertexChannel::kBlendIndices);

// The list is circular with the head as sentinel, so head.previous is the tail and an empty list
// needs no special case. Unlinking first lets a node that already sits in a list, this one or
// another, move without leaving stale neighbours.
template <class Node>
void LinkAtEnd(Node& head, Node& node)
{
    node.Unlink();
    node.previous = head.previous;
    node.next = &head;
    head.previous->next = &node;
    head.previous = &node;
}

// Nodes belong to their users and are only detached here. The loop ends because Unlink moves
// head.next on to the following node, until the head points at itself again.
template <class Node>
void UnlinkAll(Node& head)
{
    while (head.next != &head)
        head.next->Unlink();
}

// Bit i of the result stands for channel i. A channel counts only when the data has it, its
// description is valid and it lies in the given stream.
uint32_t StreamChannelMask(const VertexData& vertices, int stream)
{
    uint32_t mask = 0;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& info = vertices.GetLayout().channels[i];
        if (vertices.HasChannel(VertexChannel(i)) && info.IsValid() && info.stream == stream)
            mask |= 1u << i;
    }
    return mask;
}

// Deletes the buffer and nulls the caller's slot, and does nothing for an empty slot. With
// keepComputeID the caller takes over the compute ID and must attach it to the next buffer or free
// it.
void DeleteDeviceBuffer(GfxDevice& device, GfxBuffer*& buffer, bool keepComputeID)
{
    if (buffer == nullptr)
        return;
    if (!keepComputeID && buffer->computeId != 0)
        device.FreeComputeBufferID(buffer->computeId);
    device.DeleteBuffer(buffer);
    buffer = nullptr;
}

// Writes bytes into the slot's buffer when its descriptor is unchanged and it is rewritable, else
// replaces it by a new buffer. A compute ID the old buffer had stays with the slot.
void UploadBuffer(GfxDevice& device, GfxBuffer*& slot, GfxBufferDesc desc, bool wantsCompute,
                  const void* bytes, const char* name)
{
    // An ID already in the slot wins over wantsCompute: once a buffer has been given one, its
    // replacements stay raw and keep the ID even if compute is no longer asked for.
    ComputeBufferID computeID = 0;
    if (slot != nullptr && slot->computeId != 0)
    {
        computeID = slot->computeId;
        desc.target |= kBufferTargetRaw;
    }
    else if (wantsCompute)
    {
        desc.target |= kBufferTargetRaw;
    }
    // The raw bit had to be added before this comparison, since the existing buffer's descriptor
    // carries it too. A changed size, stride, target or usage, or a usage that is neither dynamic
    // nor streamed, leads to a new buffer.
    if (slot != nullptr && slot->desc == desc &&
        (desc.usage == kBufferUsageDynamic || desc.usage == kBufferUsageStreamed))
    {
        device.UpdateBuffer(slot, bytes, 0);
        return;
    }
    // At this point computeID is non-zero only when it came from the old buffer, so that buffer's
    // ID survives the deletion and a new one is made just for a slot that had none.
    DeleteDeviceBuffer(device, slot, computeID != 0);
    if (computeID == 0 && wantsCompute)
        computeID = device.CreateComputeBufferID();
    slot = device.CreateBuffer(desc);
    if (slot == nullptr)
    {
        // Without a buffer nothing carries the ID any more, inherited or new, so it is returned
        // here. The slot stays null, which MeshCreateMesh reads as a stream without data.
        if (computeID != 0)
            device.FreeComputeBufferID(computeID);
        return;
    }
    slot->computeId = computeID;
    device.InitializeBuffer(slot, bytes, 0);
    device.SetBufferName(slot, name);
}

// Squaring and adding folds the three coordinates into one test: a NaN or infinity in any of them
// survives the sum. Very large finite centres fail as well, since 1e20 squared exceeds the float
// range and becomes infinity.
bool BoundsAreAbnormal(const AABB& bounds)
{
    const Vector3f& c = bounds.m_Center;
    const float squared = c.x * c.x + c.y * c.y + c.z * c.z;
    return std::isinf(squared) || std::isnan(squared);
}
} // namespace

// A null next marks a node that is in no list, which makes a second Unlink harmless. Both pointers
// are cleared so that this mark holds afterwards.
void MeshUserNode::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

void MeshListenerNode::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

IMPLEMENT_OBJECT_CLASS(Mesh, kMeshClassID, "", kObjectClassNone)

bool RegisterMeshClass(const char* moduleName)
{
    return Mesh::RegisterClass(moduleName, NoReferencesRegistrationExtras());
}

// A new mesh starts with one default sub-mesh, and both list heads point at themselves, which is
// the empty state that the link and walk code relies on.
Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SharedData(SharedMeshDataConstruct(label)),
      m_RenderingData(SharedMeshRenderingDataConstruct(label)), m_Shapes(label), m_BoneNameHashes(label),
      m_BonesBounds(label), m_BoneWeights4Cache(label), m_SkinInfluences1(label), m_SkinInfluences2(label),
      m_BakedConvexCollisionMesh(label), m_BakedTriangleCollisionMesh(label)
{
    m_SharedData->subMeshes.push_back(SubMesh());
    m_Users.previous = m_Users.next = &m_Users;
    m_Listeners.previous = m_Listeners.next = &m_Listeners;
}

Mesh::~Mesh()
{
    // MainThreadCleanup told the users and released the records; a mesh destroyed without it still
    // leaves no dangling links and no records behind.
    UnlinkAll(m_Users);
    UnlinkAll(m_Listeners);
    if (m_RenderingData != nullptr)
    {
        // Device buffers are released only when this mesh is the last holder of the record;
        // otherwise another holder still draws from them.
        if (m_RenderingData->refCount.load(std::memory_order_acquire) == 1)
            SharedMeshRenderingDataReleaseDeviceBuffers(*m_RenderingData,
                                                        IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr);
        SharedMeshRenderingDataRelease(m_RenderingData);
    }
    SharedMeshDataRelease(m_SharedData);
    if (m_MeshID != 0)
    {
        if (MeshIDGenerator* generator = s_MeshIDs.GetIfCreated())
            HandleTableFreeIndex(&generator->table, m_MeshID);
    }
}

namespace
{
const MeshCollisionServices* g_CollisionServices = nullptr;

Matrix4x4f IdentityMatrix()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}

// Returns null when no collision services are set, so callers have to cope with a mesh that has no
// collision form. The transform passed is always the identity.
void* CreateSharedCollisionMesh(Mesh& mesh, bool convex)
{
    const MeshCollisionServices* services = g_CollisionServices;
    return services != nullptr ? services->create(mesh, convex, 14, IdentityMatrix(), 0, 0.0f) : nullptr;
}
} // namespace

// Null removes the services. A table lacking one of its four functions is refused and the current
// one stays, so the callers below test only the table pointer. The pointer itself is stored, so
// the table must outlive its registration.
bool SetMeshCollisionServices(const MeshCollisionServices* services)
{
    if (services != nullptr &&
        (services->create == nullptr || services->releaseTriangleMesh == nullptr ||
         services->releaseConvexMesh == nullptr || services->createFromBakedData == nullptr))
        return false;
    g_CollisionServices = services;
    return true;
}

const MeshCollisionServices* GetMeshCollisionServices()
{
    return g_CollisionServices;
}

// Built on first request and then held until Release. A failed creation leaves the pointer null,
// so the next call tries again.
void* MeshCollisionData::GetTriangleMesh(Mesh& mesh)
{
    if (triangleMesh == nullptr)
        triangleMesh = CreateSharedCollisionMesh(mesh, false);
    return triangleMesh;
}

void* MeshCollisionData::GetConvexMesh(Mesh& mesh)
{
    if (convexMesh == nullptr)
        convexMesh = CreateSharedCollisionMesh(mesh, true);
    return convexMesh;
}

// The getters are called for their side effect of building and holding the mesh; the returned
// pointers stay owned by this object.
void MeshCollisionData::BakeRequested(Mesh& mesh)
{
    if ((mesh.m_MeshUsageFlags & kMeshBakeTriangleRequested) != 0)
        GetTriangleMesh(mesh);
    if ((mesh.m_MeshUsageFlags & kMeshBakeConvexRequested) != 0)
        GetConvexMesh(mesh);
}

// Whatever was held is released first, even when both byte arrays are empty. Without services the
// result is true only if there was nothing to adopt. With services it is true even if a creation
// returned null, so the mesh pointers tell whether a form exists.
bool MeshCollisionData::AdoptBakedData(const dynamic_array<uint8_t>& triangleBytes,
                                       const dynamic_array<uint8_t>& convexBytes)
{
    Release();
    const MeshCollisionServices* services = g_CollisionServices;
    if (services == nullptr)
        return triangleBytes.empty() && convexBytes.empty();
    if (!triangleBytes.empty())
        triangleMesh =
            services->createFromBakedData(false, triangleBytes.data(), uint32_t(triangleBytes.size()));
    if (!convexBytes.empty())
        convexMesh = services->createFromBakedData(true, convexBytes.data(), uint32_t(convexBytes.size()));
    return true;
}

// With neither form built there is nothing to go stale, and the flag stays clear.
void MeshCollisionData::MarkDirty()
{
    if (triangleMesh != nullptr || convexMesh != nullptr)
        isDirty = true;
}

// Both forms are freed through the registered services, so these must stay set for as long as
// meshes hold collision data. Nulling the pointers makes a repeated call do nothing.
void MeshCollisionData::Release()
{
    const MeshCollisionServices* services = g_CollisionServices;
    if (triangleMesh != nullptr && services != nullptr)
        services->releaseTriangleMesh(triangleMesh);
    triangleMesh = nullptr;
    if (convexMesh != nullptr && services != nullptr)
        services->releaseConvexMesh(convexMesh);
    convexMesh = nullptr;
    isDirty = false;
}

// Call this before taking pointers or references into the record: when the record is shared, the
// mesh moves to a clone, and anything obtained earlier still refers to the old record.
SharedMeshData& Mesh::GetWritableSharedData()
{
    MeshUnshareData(*this);
    return *m_SharedData;
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Before the upload: a mesh that is not readable gives up its positions there.
    m_CollisionData.BakeRequested(*this);
    MeshUploadMeshData(*this, !m_IsReadable);
    // Zero means no ID. A mesh that is awakened again keeps the one it has.
    if (m_MeshID == 0)
    {
        if (MeshIDGenerator* generator = s_MeshIDs.Get())
            m_MeshID = HandleTableAllocateIndex(&generator->table);
    }
}

// The mesh's own cleanup goes first, because it sends messages that carry this object and so needs
// the base part still intact.
void Mesh::MainThreadCleanup()
{
    MeshCleanup();
    Super::MainThreadCleanup();
}

// Users and listeners hear of the deletion first; the mesh is left without shared records and ID.
void Mesh::MeshCleanup()
{
    MeshSendToUsers(*this, kDidModifyMeshDelete);
    UnlinkAll(m_Users);
    // The next node is read before the callback, since a listener may unlink or destroy its own
    // node while handling the deletion.
    for (MeshListenerNode* node = m_Listeners.next; node != &m_Listeners;)
    {
        MeshListenerNode* next = node->next;
        if (node->listener != nullptr)
            node->listener->OnMeshDestroyed(*this);
        node = next;
    }
    UnlinkAll(m_Listeners);
    m_CollisionData.Release();
    if (m_RenderingData != nullptr)
    {
        MeshUnshareRenderingData(*this);
        SharedMeshRenderingDataReleaseDeviceBuffers(*m_RenderingData,
                                                    IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr);
        m_RenderingData->vertexFormat = nullptr;
    }
    // The buffers are gone, so nothing may count as uploaded from here on.
    m_DirtyFlags |= kMeshVertexDirty | kMeshIndexDirty;
    SharedMeshRenderingDataRelease(m_RenderingData);
    m_RenderingData = nullptr;
    SharedMeshDataRelease(m_SharedData);
    m_SharedData = nullptr;
    // Zeroing the ID keeps the destructor, which tests the same field, from freeing the index a
    // second time.
    if (m_MeshID != 0)
    {
        if (MeshIDGenerator* generator = s_MeshIDs.GetIfCreated())
            HandleTableFreeIndex(&generator->table, m_MeshID);
        m_MeshID = 0;
    }
}

// ---- Sharing ----

SharedMeshData* MeshAcquireSharedData(const Mesh& mesh)
{
    // The caller receives its own reference and must give it back. While it is held the count is
    // at least 2, so an edit to the mesh clones the record instead of changing what the caller
    // reads.
    SharedMeshDataRetain(mesh.m_SharedData);
    return mesh.m_SharedData;
}

SharedMeshRenderingData* MeshAcquireSharedRenderingData(const Mesh& mesh)
{
    SharedMeshRenderingDataRetain(mesh.m_RenderingData);
    return mesh.m_RenderingData;
}

// Copy on write: a count of 1 means this mesh is the sole holder and may write in place. With a
// count of 2 the mesh gets a clone, and the other holder keeps the old record at count 1.
void MeshUnshareData(Mesh& mesh)
{
    if (mesh.m_SharedData == nullptr || mesh.m_SharedData->refCount.load(std::memory_order_acquire) == 1)
        return;
    SharedMeshData* copy = SharedMeshDataClone(*mesh.m_SharedData, mesh.m_SharedData->label);
    if (copy == nullptr)
    {
        // Out of memory: an empty mesh rather than a write into data another holder reads.
        copy = SharedMeshDataConstruct(mesh.m_SharedData->label);
        copy->subMeshes.push_back(SubMesh());
    }
    // Released only after the clone has read from it, as this may be the last reference by now.
    SharedMeshDataRelease(mesh.m_SharedData);
    mesh.m_SharedData = copy;
}

// The copy is shallow: it takes the buffer, format and declaration pointers but creates no device
// buffers, so right afterwards both records name the same ones.
void MeshUnshareRenderingData(Mesh& mesh)
{
    SharedMeshRenderingData* old = mesh.m_RenderingData;
    if (old == nullptr || old->refCount.load(std::memory_order_acquire) == 1)
        return;
    SharedMeshRenderingData* copy = SharedMeshRenderingDataConstruct(old->label);
    copy->indexBuffer = old->indexBuffer;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        copy->vertexBuffers[s] = old->vertexBuffers[s];
        copy->vertexStrides[s] = old->vertexStrides[s];
    }
    copy->vertexFormat = old->vertexFormat;
    copy->vertexDeclaration = old->vertexDeclaration;
    SharedMeshRenderingDataRelease(old);
    mesh.m_RenderingData = copy;
}

// ---- Vertex format ----

std::array<uint32_t, kMaxVertexStreams> MeshGetVertexLayout(const Mesh& mesh, uint32_t channelMask)
{
    std::array<uint32_t, kMaxVertexStreams> streams = {};
    const bool skinned = (channelMask & VertexChannelBit(VertexChannel::kBlendIndices)) != 0;
    if (skinned || !mesh.m_Shapes.channels.empty())
    {
        // Skinned meshes and meshes with blend shapes get a fixed split: channels 0 to 2 in stream
        // 0, 3 to 11 in stream 1, and 12 and 13 in stream 2. Without any of channels 3 to 11 the
        // last group moves up to stream 1, so no empty stream lies between. The masks may name
        // absent channels.
        streams[0] = 0x7u;
        if ((channelMask & 0xFF8u) != 0)
        {
            streams[1] = 0xFF8u;
            streams[2] = 0x3000u;
        }
        else
        {
            streams[1] = 0x3000u;
        }
        return streams;
    }
    const VertexData& vertices = mesh.GetVertexData();
    uint32_t others = 0;
    for (int s = 1; s < kMaxVertexStreams; ++s)
    {
        streams[s] = StreamChannelMask(vertices, s);
        others |= streams[s];
    }
    // Other meshes keep their present placement. Stream 0 takes every channel not found in streams
    // 1 and up, including absent ones, so a newly added channel lands there.
    streams[0] = kMeshAllChannels & ~others;
    return streams;
}

// Brings the mesh to exactly this vertex count and channel set. Null formats means that no kept
// channel changes its format. Success raises the vertex dirty flag but sends no message, so
// callers that need users told must call MeshSetChannelsDirty.
bool MeshResizeVertices(Mesh& mesh, uint32_t vertexCount, uint32_t channelMask,
                        const VertexChannelFormats* formats)
{
    channelMask &= kMeshAllChannels;
    const VertexData& current = mesh.GetVertexData();
    const std::array<uint32_t, kMaxVertexStreams> rule = MeshGetVertexLayout(mesh, channelMask);
    VertexStreamsLayout streams;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        streams.channelMasks[s] = rule[size_t(s)];
    // Kept channels whose format the caller changes are laid out again as if added.
    uint32_t reformat = 0;
    if (formats != nullptr)
    {
        for (size_t n = 0; n < kVertexChannelCount; ++n)
        {
            const ChannelInfo& info = current.GetChannel(VertexChannel(n));
            if ((channelMask & current.GetChannelMask() & (1u << n)) != 0 &&
                (info.format != (*formats)[n].format || info.Dimension() != (*formats)[n].dimension))
                reformat |= 1u << n;
        }
    }
    const VertexStreamsLayout placed = GetStreamChannelMasks(current);
    bool sameStreams = true;
    // The layout rule may list channels the mesh will not have, so it is cut down to the requested
    // ones before it is compared with the real placement.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        sameStreams = sameStreams && placed.channelMasks[s] == (streams.channelMasks[s] & channelMask);
    // With nothing to change the call returns before unsharing, which spares a clone and a
    // needless upload.
    if (current.GetVertexCount() == vertexCount && current.GetChannelMask() == channelMask && reformat == 0 &&
        sameStreams && current.IsConsistent())
        return true;
    MeshUnshareData(mesh);
    // Fetched again because unsharing may have replaced the record that the earlier reference
    // points into.
    VertexData& vertices = mesh.m_SharedData->vertexData;
    // A reformatted channel appears in the add mask although it already exists, and not in the
    // remove mask. If channels 0 and 1 exist, 0 and 2 are requested and 0 changes format, add
    // holds 0 and 2 and remove holds 1.
    const uint32_t add = (channelMask & ~vertices.GetChannelMask()) | reformat;
    const uint32_t remove = vertices.GetChannelMask() & ~channelMask;
    if (!vertices.Resize(vertexCount, add, remove, streams,
                         formats != nullptr ? *formats : kDefaultChannelFormats))
        return false;
    // A skin added, removed or converted invalidates what was derived from it.
    constexpr uint32_t kSkinChannels =
        VertexChannelBit(VertexChannel::kBlendWeight) | VertexChannelBit(VertexChannel::kBlendIndices);
    if (((add | remove) & kSkinChannels) != 0)
        MeshClearSkinCaches(mesh);
    mesh.m_DirtyFlags |= kMeshVertexDirty;
    return true;
}

// Adds the channel when it is absent and otherwise converts it. Bad channels, dimensions outside 1
// to 4 and formats without a size are refused before anything changes.
bool MeshSetChannelFormat(Mesh& mesh, VertexChannel channel, VertexFormat format, uint32_t dimension)
{
    if (uint32_t(channel) >= kVertexChannelCount || dimension < 1 || dimension > 4 ||
        VertexFormatSize(format) == 0)
        return false;
    const VertexData& vertices = mesh.GetVertexData();
    VertexChannelFormats formats;
    GetChannelFormats(vertices, formats);
    // The table passed on must be filled for all channels, so absent ones get the defaults,
    // including the target until it is overwritten below.
    for (size_t n = 0; n < kVertexChannelCount; ++n)
    {
        if (!vertices.HasChannel(VertexChannel(n)))
            formats[n] = kDefaultChannelFormats[n];
    }
    formats[size_t(channel)] = ChannelFormat{format, uint8_t(dimension)};
    return MeshResizeVertices(mesh, vertices.GetVertexCount(),
                              vertices.GetChannelMask() | VertexChannelBit(channel), &formats);
}

// Bits outside the known channels are ignored, and a request that adds nothing succeeds without
// touching the shared record.
bool MeshAddChannels(Mesh& mesh, uint32_t channelMask)
{
    const VertexData& vertices = mesh.GetVertexData();
    if ((channelMask & ~vertices.GetChannelMask() & kMeshAllChannels) == 0)
        return true;
    return MeshResizeVertices(mesh, vertices.GetVertexCount(), vertices.GetChannelMask() | channelMask);
}

// Removing channels that are not there succeeds without unsharing. The vertex count stays the same
// even when the last channel goes.
bool MeshRemoveChannels(Mesh& mesh, uint32_t channelMask)
{
    const VertexData& vertices = mesh.GetVertexData();
    if ((channelMask & vertices.GetChannelMask()) == 0)
        return true;
    return MeshResizeVertices(mesh, vertices.GetVertexCount(), vertices.GetChannelMask() & ~channelMask);
}

bool MeshHasChannel(const Mesh& mesh, VertexChannel channel)
{
    return mesh.GetVertexData().HasChannel(channel);
}

// ---- Change tracking ----

void MeshClearSkinCaches(Mesh& mesh)
{
    mesh.m_BonesBounds.clear();
    mesh.m_MaxBoneIndex = -1;
    mesh.m_BoneWeights4Cache.clear();
    mesh.m_SkinInfluences1.clear();
    mesh.m_SkinInfluences2.clear();
}

// The flags and derived data are updated before the message goes out, so a user that asks for
// buffers while handling it already sees the mesh as dirty. The message is sent even for an empty
// mask with unchanged indices.
void MeshSetChannelsDirty(Mesh& mesh, uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        mesh.m_DirtyFlags |= kMeshVertexDirty;
    if (indicesChanged)
        mesh.m_DirtyFlags |= kMeshIndexDirty;
    // Collision meshes and bone bounds depend on shape, so a change to colours or normals alone
    // leaves them valid.
    if (indicesChanged || (channelMask & VertexChannelBit(VertexChannel::kPosition)) != 0)
    {
        mesh.m_CollisionData.MarkDirty();
        mesh.m_BonesBounds.clear();
    }
    MeshSendToUsers(mesh, kDidModifyMesh);
}

void MeshSendToUsers(Mesh& mesh, const MessageIdentifier& message)
{
    // The following node is saved before the call, so a receiver may unlink its own node. It must
    // not unlink the node after it, because the walk continues from there.
    for (MeshUserNode* node = mesh.m_Users.next; node != &mesh.m_Users;)
    {
        MeshUserNode* next = node->next;
        if (node->user != nullptr)
        {
            MessageData data(&mesh, Mesh::GetClassRuntimeType());
            ComponentSendMessageToSelf(node->user, message, data);
        }
        node = next;
    }
}

// Component users get the message first and listeners the direct call afterwards; each list is
// walked in the order of linking.
void MeshNotifyBoundsChanged(Mesh& mesh)
{
    MeshSendToUsers(mesh, kDidModifyMeshBounds);
    for (MeshListenerNode* node = mesh.m_Listeners.next; node != &mesh.m_Listeners;)
    {
        MeshListenerNode* next = node->next;
        if (node->listener != nullptr)
            node->listener->OnMeshBoundsChanged(mesh);
        node = next;
    }
}

void MeshAddUser(Mesh& mesh, MeshUserNode& node)
{
    LinkAtEnd(mesh.m_Users, node);
}

void MeshAddListener(Mesh& mesh, MeshListenerNode& node)
{
    LinkAtEnd(mesh.m_Listeners, node);
}

// ---- Device side ----

namespace
{
// Copying bytes avoids an unaligned load, which a cast pointer could cause when a sub-mesh starts
// at an odd offset.
template <class Index>
Index LoadIndex(const uint8_t* at)
{
    Index value;
    std::memcpy(&value, at, sizeof(Index));
    return value;
}

template <class Index>
void StoreIndex(uint8_t* at, Index value)
{
    std::memcpy(at, &value, sizeof(Index));
}

// The output grows once to the most it can take and shrinks to what was written; the indices may sit
// at any byte offset, so they are read and written by copy.
template <class Index>
uint32_t AppendStrip(const uint8_t* indices, uint32_t count, dynamic_array<uint8_t>& out)
{
    // Fewer than three indices form no triangle, and the early return also keeps count - 2 below
    // from wrapping around.
    if (count < 3)
        return 0;
    const size_t start = out.size();
    // Room for one triangle per index from the third on: 5 indices give at most 3 triangles, or 18
    // bytes of 16-bit indices. Growth may move the output's memory, so the input must not point
    // into it.
    if (!out.resize_uninitialized(start + size_t(count - 2) * 3u * sizeof(Index)))
        return 0;
    uint8_t* write = out.data() + start;
    Index a = LoadIndex<Index>(indices);
    Index b = LoadIndex<Index>(indices + sizeof(Index));
    for (uint32_t j = 0; j + 2 < count; ++j)
    {
        const Index c = LoadIndex<Index>(indices + size_t(j + 2) * sizeof(Index));
        // Triangles with a repeated index have no area and usually just join strips, so they are
        // skipped. The parity below follows the position j and not the number written, so the
        // winding stays right after a skip.
        if (a != b && b != c && a != c)
        {
            // One store per index: a triangle built on the stack and copied whole stalls the copy's
            // wide load on the three narrow stores before it.
            const bool odd = (j & 1u) != 0;
            // Every second strip triangle runs the other way round, so its first two corners are
            // swapped: the strip 0 1 2 3 becomes 0 1 2 and 2 1 3.
            StoreIndex(write, odd ? b : a);
            StoreIndex(write + sizeof(Index), odd ? a : b);
            StoreIndex(write + 2 * sizeof(Index), c);
            write += 3 * sizeof(Index);
        }
        a = b;
        b = c;
    }
    // The strip 0 1 2 2 3 3 4 5 reserves 18 indices, but four of its six triangles are degenerate;
    // 0 1 2 and 4 3 5 remain, and 6 is returned.
    const size_t written = size_t(write - (out.data() + start));
    out.resize_uninitialized(start + written);
    return uint32_t(written / sizeof(Index));
}

template <class Index>
uint32_t AppendQuads(const uint8_t* indices, uint32_t count, dynamic_array<uint8_t>& out)
{
    // Indices left over after the last full group of four are dropped: 10 indices make 2 quads and
    // 12 output indices.
    const uint32_t quads = count / 4;
    if (quads == 0)
        return 0;
    const size_t start = out.size();
    if (!out.resize_uninitialized(start + size_t(quads) * 6u * sizeof(Index)))
        return 0;
    uint8_t* write = out.data() + start;
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint8_t* quad = indices + size_t(q) * 4u * sizeof(Index);
        const Index a = LoadIndex<Index>(quad), b = LoadIndex<Index>(quad + sizeof(Index)),
                    c = LoadIndex<Index>(quad + 2 * sizeof(Index)),
                    d = LoadIndex<Index>(quad + 3 * sizeof(Index));
        // The quad is split along the diagonal from its first to its third corner, and both halves
        // keep its winding: 4 5 6 7 becomes 4 5 6 and 4 6 7.
        const Index triangles[6] = {a, b, c, a, c, d};
        for (Index value : triangles)
        {
            StoreIndex(write, value);
            write += sizeof(Index);
        }
    }
    return quads * 6;
}
} // namespace

// Appends to the output and returns the number of indices added, which is 0 for a short strip or
// when memory runs out. An indexSize other than 2 is read as 32-bit.
uint32_t MeshAppendStripAsTriangles(const uint8_t* indices, uint32_t count, uint32_t indexSize,
                                    dynamic_array<uint8_t>& out)
{
    return indexSize == 2 ? AppendStrip<uint16_t>(indices, count, out)
                          : AppendStrip<uint32_t>(indices, count, out);
}

uint32_t MeshAppendQuadsAsTriangles(const uint8_t* indices, uint32_t count, uint32_t indexSize,
                                    dynamic_array<uint8_t>& out)
{
    return indexSize == 2 ? AppendQuads<uint16_t>(indices, count, out)
                          : AppendQuads<uint32_t>(indices, count, out);
}

void MeshCreateMesh(Mesh& mesh)
{
    if (BoundsAreAbnormal(mesh.m_LocalAABB))
    {
        const Vector3f min = mesh.m_LocalAABB.GetMin();
        const Vector3f max = mesh.m_LocalAABB.GetMax();
        ErrorStringObject(mesh.GetInstanceID(),
                          "Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices "
                          "(+/-inifinity or NANs) due to errors exporting.\nMesh bounds min=(%.2f, %.2f, "
                          "%.2f), max=(%.2f, %.2f, %.2f). Please make sure the mesh is exported without any "
                          "errors.",
                          mesh.GetName(), double(min.x), double(min.y), double(min.z), double(max.x),
                          double(max.y), double(max.z));
        // The abnormal box is reset as well as the contents, so the next call does not stop here
        // again on the same values.
        mesh.m_LocalAABB = AABB();
        MeshClear(mesh, true);
        return;
    }
    // The dirty flags stay set, so a later call with a device still finds the work to do.
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();

    // Strip and quad sub-meshes reach the device as triangle lists after the mesh's own indices.
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    bool didConvert = false;
    // Conversion runs only when the index buffer is about to be uploaded; otherwise the converted
    // ranges from the earlier upload still match the device buffer.
    if ((mesh.m_DirtyFlags & kMeshIndexDirty) != 0 && !mesh.GetSharedData().indexBuffer.empty())
    {
        bool needsConversion = false;
        for (const SubMesh& subMesh : mesh.GetSharedData().subMeshes)
            needsConversion |=
                subMesh.topology == MeshTopology::kTriangleStrip || subMesh.topology == MeshTopology::kQuads;
        if (needsConversion)
        {
            // The copy puts the mesh's own indices first, so the byte offsets of ordinary
            // sub-meshes also hold in the converted buffer.
            converted = mesh.GetSharedData().indexBuffer;
            SharedMeshData& data = mesh.GetWritableSharedData();
            const uint32_t indexSize = IndexFormatSize(data.indexFormat);
            const uint64_t indexBytes = data.indexBuffer.size();
            for (SubMesh& subMesh : data.subMeshes)
            {
                if (subMesh.topology != MeshTopology::kTriangleStrip &&
                    subMesh.topology != MeshTopology::kQuads)
                    continue;
                // The converted range starts at the present end of the buffer. With 20 bytes of
                // 16-bit indices, a strip of 4 distinct ones starts at byte 20, adds 6 indices and
                // leaves 32 bytes. The count is zeroed first so that a skipped sub-mesh draws
                // nothing.
                subMesh.convertedFirstByte = uint32_t(converted.size());
                subMesh.convertedIndexCount = 0;
                if (uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * indexSize > indexBytes)
                    continue; // checked on read and kept by the editors; never read past the buffer
                // Read from the mesh's own buffer and not from the copy, whose memory may move
                // while it grows.
                const uint8_t* first = data.indexBuffer.data() + subMesh.firstByte;
                subMesh.convertedIndexCount =
                    subMesh.topology == MeshTopology::kTriangleStrip
                        ? MeshAppendStripAsTriangles(first, subMesh.indexCount, indexSize, converted)
                        : MeshAppendQuadsAsTriangles(first, subMesh.indexCount, indexSize, converted);
            }
            didConvert = true;
        }
    }

    // Taken only after the conversion has written its ranges: with this extra reference held,
    // GetWritableSharedData would have cloned the record. It keeps the bytes alive during the
    // upload and is handed to the device at the end.
    SharedMeshData* data = MeshAcquireSharedData(mesh);
    MeshUnshareRenderingData(mesh);
    SharedMeshRenderingData& gpu = *mesh.m_RenderingData;
    const bool dynamic = (mesh.m_DirtyFlags & kMeshDynamic) != 0;
    // Copied into every descriptor: the text-mesh generator's meshes carry it to their buffers.
    const uint32_t secondUsage = (mesh.m_DirtyFlags & kMeshSecondUsage) != 0 ? 1u : 0u;
    const uint32_t usage = dynamic ? kBufferUsageDynamic : 0u;
    const char* name = mesh.GetName();
    if ((mesh.m_DirtyFlags & kMeshVertexDirty) != 0)
    {
        const VertexData& vertices = data->vertexData;
        // Inconsistent vertex data is treated as having no channels, so the loop below deletes the
        // stream buffers instead of reading past the block.
        const bool usable = vertices.IsConsistent();
        // Raw buffers only where compute exists: a device that skins on the GPU without compute
        // (transform feedback) cannot make them, and the skinned streams would stay empty.
        const GraphicsCaps& caps = GetGraphicsCaps();
        // Needs a skinned mesh, the skinning capability and compute shaders together; even then
        // only streams holding a channel that skinning uses get a compute ID.
        const bool computeSkinning = MeshHasBoneWeights(mesh) &&
                                     (caps.meshFlags & kCapsMeshComputeSkinning) != 0 &&
                                     (caps.shaderCaps & kShaderCapsCompute) != 0;
        for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        {
            const uint32_t stride = vertices.GetStreamStride(stream);
            const uint32_t channels = usable ? StreamChannelMask(vertices, stream) : 0u;
            if (channels == 0 || stride == 0 || vertices.GetVertexCount() == 0)
            {
                DeleteDeviceBuffer(device, gpu.vertexBuffers[stream], false);
                gpu.vertexStrides[stream] = 0;
                continue;
            }
            GfxBufferDesc desc;
            desc.size = vertices.GetVertexCount() * stride;
            desc.stride = stride;
            desc.target = kGfxBufferTargetVertex;
            desc.usage = usage;
            desc.secondUsage = secondUsage;
            UploadBuffer(device, gpu.vertexBuffers[stream], desc,
                         computeSkinning && (channels & kComputeSkinnedChannels) != 0,
                         vertices.GetData() + vertices.GetStreamOffset(stream), name);
            // A stride of 0 marks a stream without a buffer, whether it has no data or its
            // creation failed.
            gpu.vertexStrides[stream] = gpu.vertexBuffers[stream] != nullptr ? stride : 0u;
        }
        MeshVertexFormatManager* formats = usable ? GetMeshVertexFormatManager() : nullptr;
        gpu.vertexFormat =
            formats != nullptr ? formats->GetVertexFormat(GetVertexChannelsInfo(vertices)) : nullptr;
    }
    if ((mesh.m_DirtyFlags & kMeshIndexDirty) != 0)
    {
        const uint32_t indexSize = IndexFormatSize(data->indexFormat);
        // The converted buffer replaces the mesh's own as a whole, since it starts with the same
        // indices. Without conversion the stored bytes go up directly.
        const dynamic_array<uint8_t>& indices = didConvert ? converted : data->indexBuffer;
        const uint32_t indexCount = uint32_t(indices.size() / indexSize);
        if (indexCount != 0)
        {
            GfxBufferDesc desc;
            desc.size = indexCount * indexSize;
            desc.stride = indexSize;
            desc.target = kGfxBufferTargetIndex;
            desc.usage = usage;
            desc.secondUsage = secondUsage;
            UploadBuffer(device, gpu.indexBuffer, desc, false, indices.data(), name);
        }
        else
        {
            DeleteDeviceBuffer(device, gpu.indexBuffer, false);
        }
    }
    // Gives up the reference taken above through the device instead of releasing it here.
    device.ReleaseSharedMeshData(data);
    // Only the two upload flags are cleared. The dynamic and second-usage flags stay, so later
    // uploads build the same descriptors.
    mesh.m_DirtyFlags &= uint8_t(~(kMeshVertexDirty | kMeshIndexDirty));
}

// Re-lays the vertices in formats the device draws, keeping the vertex count and channel set. A caps
// table that names no format at all has not been filled by a device, so nothing is known to be
// refused and the data stays as stored.
static void MeshConvertToDeviceFormats(Mesh& mesh)
{
    const VertexFormatSupport support = GetVertexFormatSupport(GetGraphicsCaps());
    uint32_t described = 0;
    for (uint32_t mask : support.dimensionMasks)
        described |= mask;
    if (described == 0)
        return;
    const VertexData& vertices = mesh.GetVertexData();
    // Empty or inconsistent data cannot be laid out again, so the stored formats stay.
    if (vertices.GetVertexCount() == 0 || !vertices.IsConsistent())
        return;
    VertexChannelFormats device;
    uint32_t changed = 0;
    GetDeviceVertexFormats(support, vertices, device, changed);
    if (changed == 0)
        return;
    const uint32_t vertexCount = vertices.GetVertexCount();
    const uint32_t channelMask = vertices.GetChannelMask();
    // A failed resize has logged and left no vertex block, so the upload makes no vertex buffers.
    if (!MeshResizeVertices(mesh, vertexCount, channelMask, &device))
        return;
    // Just the channels whose format changed are reported, so collision data goes stale only if
    // positions were among them. The indices are untouched.
    MeshSetChannelsDirty(mesh, changed, false);
}

void MeshUploadMeshData(Mesh& mesh, bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        mesh.m_IsReadable = false;
    MeshClearSkinCaches(mesh);
    // Must come before the dirty test below, because a conversion raises the vertex flag and its
    // result has to go up in the same call.
    MeshConvertToDeviceFormats(mesh);
    if ((mesh.m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty)) != 0)
        MeshCreateMesh(mesh);
    // A skinned mesh keeps its CPU data even when it is marked unreadable.
    if (mesh.m_IsReadable || MeshHasBoneWeights(mesh))
        return;
    // Unsharing first confines the drop to this mesh; other holders of the record keep their
    // vertices and indices.
    MeshUnshareData(mesh);
    if (!mesh.m_KeepVertices)
        mesh.m_SharedData->vertexData.Clear();
    if (!mesh.m_KeepIndices)
    {
        // Swapping with an empty array frees the memory when the local goes out of scope, whereas
        // clearing could keep the capacity.
        dynamic_array<uint8_t> empty(mesh.m_SharedData->indexBuffer.get_memory_label());
        mesh.m_SharedData->indexBuffer.swap(empty);
    }
}

// Usage is part of the buffer descriptor, so everything is marked dirty and the next upload
// replaces the static buffers. After that, uploads of unchanged size rewrite the dynamic buffers
// in place.
void MeshMarkDynamic(Mesh& mesh)
{
    if ((mesh.m_DirtyFlags & kMeshDynamic) != 0)
        return;
    mesh.m_DirtyFlags |= kMeshDynamic;
    MeshSetChannelsDirty(mesh, mesh.GetVertexData().GetChannelMask(), true);
}

bool MeshGetMeshBuffers(Mesh& mesh, MeshBuffers& buffers, uint32_t channelMask, Mesh* additionalStreams,
                        MeshBuffersMode mode)
{
    // A dirty mesh that is unreadable and does not keep its vertices is not uploaded here: its CPU
    // vertices may have been dropped, and uploading an empty block would delete the buffers still
    // in use.
    if ((mesh.m_IsReadable || mesh.m_KeepVertices) &&
        (mesh.m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty)) != 0)
        MeshCreateMesh(mesh);
    // Naming the mesh itself as the additional source counts as having none. A real additional
    // mesh is not uploaded by this call, so its buffers must be up to date already.
    const bool additional = additionalStreams != nullptr && additionalStreams != &mesh;
    return FillMeshBuffers(buffers, *mesh.m_SharedData,
                           additional ? additionalStreams->m_SharedData : nullptr, *mesh.m_RenderingData,
                           additional ? additionalStreams->m_RenderingData : nullptr, channelMask, nullptr,
                           mode);
}

// An index past the last sub-mesh gives a default range. Only a stripMode of exactly 1 selects the
// strip variant.
MeshDrawRange MeshGetSubMeshDrawRange(const Mesh& mesh, uint32_t subMeshIndex, int stripMode)
{
    const SubMeshList& subMeshes = mesh.GetSharedData().subMeshes;
    if (subMeshIndex >= subMeshes.size())
        return MeshDrawRange();
    return GetSubMeshDrawRange(subMeshes[subMeshIndex], stripMode == 1);
}

// ---- Queries ----

IndexFormat MeshGetIndexFormat(const Mesh& mesh)
{
    return mesh.GetSharedData().indexFormat;
}

uint32_t MeshGetTotalIndexCount(const Mesh& mesh)
{
    return mesh.GetSharedData().GetIndexCount();
}

uint32_t MeshGetSubMeshCount(const Mesh& mesh)
{
    return uint32_t(mesh.GetSharedData().subMeshes.size());
}

const uint8_t* MeshGetSubMeshIndexData(const Mesh& mesh, uint32_t subMeshIndex)
{
    const SharedMeshData& data = mesh.GetSharedData();
    // An empty index buffer gives null even for a sub-mesh starting at byte 0. Only the start is
    // checked here, so the caller bounds its reads by the sub-mesh's index count, and the pointer
    // lasts until the buffer changes.
    if (subMeshIndex >= data.subMeshes.size() ||
        data.subMeshes[subMeshIndex].firstByte >= data.indexBuffer.size())
        return nullptr;
    return data.indexBuffer.data() + data.subMeshes[subMeshIndex].firstByte;
}

// Only sets 0 and 1 have a stored metric; for any other index the error is logged and 1 is
// returned as a neutral value.
float MeshGetMeshMetric(const Mesh& mesh, int uvSetIndex)
{
    if (uvSetIndex == 0 || uvSetIndex == 1)
        return mesh.m_MeshMetrics[uvSetIndex];
    ErrorStringObject(mesh.GetInstanceID(), "Invalid uvSetIndex %d for GetMeshMetric on %s", uvSetIndex,
                      mesh.GetName());
    return 1.0f;
}

// The bone indices alone decide whether a mesh counts as skinned; blend weights without them do
// not.
bool MeshHasBoneWeights(const Mesh& mesh)
{
    return mesh.GetVertexData().HasChannel(VertexChannel::kBlendIndices);
}

// The shared record is checked before the blend shapes, whose vertex indices are measured against
// its vertex count. The first failure ends the check and is the one described in problem.
bool MeshIsValid(const Mesh& mesh, core::string* problem)
{
    if (!SharedMeshDataIsValid(mesh.GetSharedData(), problem))
        return false;
    return BlendShapeDataIsValid(mesh.m_Shapes, mesh.GetVertexCount(), problem);
}

// Leaves the mesh as a new one starts, with one default sub-mesh and no shapes, and marks both
// buffer kinds dirty so that the next upload removes device buffers made from the dropped data.
// Users are not told from here.
void MeshEmptyAfterFailedCheck(Mesh& mesh, const char* problem)
{
    ErrorStringObject(mesh.GetInstanceID(), "Mesh '%s': the stored mesh was dropped: %s", mesh.GetName(),
                      problem);
    MeshUnshareData(mesh);
    SharedMeshData& data = *mesh.m_SharedData;
    data.Clear();
    data.subMeshes.push_back(SubMesh());
    mesh.m_Shapes.Clear();
    mesh.m_LocalAABB = AABB();
    MeshClearSkinCaches(mesh);
    mesh.m_DirtyFlags |= kMeshVertexDirty | kMeshIndexDirty;
}

// Checks run from the deltas up through the frames to the channels, each level against the size of
// the one below, and stop at the first failure. A null problem pointer is allowed and only loses
// the text.
bool BlendShapeDataIsValid(const BlendShapeData& shapes, uint32_t vertexCount, core::string* problem)
{
    char text[256];
    auto fail = [&](const char* message)
    {
        if (problem != nullptr)
            *problem = message;
        return false;
    };
    for (size_t i = 0; i < shapes.vertices.size(); ++i)
    {
        if (shapes.vertices[i].index >= vertexCount)
        {
            std::snprintf(text, sizeof(text), "blend-shape vertex %u names vertex %u of %u", unsigned(i),
                          shapes.vertices[i].index, vertexCount);
            return fail(text);
        }
    }
    for (size_t i = 0; i < shapes.shapes.size(); ++i)
    {
        const MeshBlendShape& shape = shapes.shapes[i];
        // Added in 64 bits: a first vertex of 0xFFFFFFF0 with a count of 0x20 would wrap to 0x10
        // in 32 bits and pass.
        if (uint64_t(shape.firstVertex) + shape.vertexCount > shapes.vertices.size())
        {
            std::snprintf(text, sizeof(text), "blend-shape frame %u reads deltas past the %u deltas",
                          unsigned(i), unsigned(shapes.vertices.size()));
            return fail(text);
        }
    }
    // Weights and frames are parallel arrays, so a frame index has to be valid in both.
    if (shapes.fullWeights.size() != shapes.shapes.size())
    {
        std::snprintf(text, sizeof(text), "there are %u blend-shape weights for %u frames",
                      unsigned(shapes.fullWeights.size()), unsigned(shapes.shapes.size()));
        return fail(text);
    }
    for (size_t i = 0; i < shapes.channels.size(); ++i)
    {
        const MeshBlendShapeChannel& channel = shapes.channels[i];
        // Both fields are signed, so negative values are refused before the sum, which is widened
        // so that two large values cannot overflow. A channel with no frames passes as long as its
        // start is not past the end.
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            int64_t(channel.frameIndex) + channel.frameCount > int64_t(shapes.shapes.size()))
        {
            std::snprintf(text, sizeof(text), "blend-shape channel %u reads frames past the %u frames",
                          unsigned(i), unsigned(shapes.shapes.size()));
            return fail(text);
        }
    }
    return true;
}
