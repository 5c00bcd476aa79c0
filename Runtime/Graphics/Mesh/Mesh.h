#pragma once
// Mesh: the geometry asset. Its CPU data (vertices, the one index buffer of all sub-meshes, bind
// poses) lives in a reference-counted SharedMeshData that is copied on write, so render-thread
// commands and jobs keep a consistent snapshot while the main thread edits; its device buffers are
// recorded in a second reference-counted record, SharedMeshRenderingData. The mesh always holds
// exactly one reference to each; a record whose count is above 1 is never written (MeshUnshareData
// and MeshUnshareRenderingData copy it first).
//
// Every edit marks the mesh dirty (kMeshVertexDirty, kMeshIndexDirty) and sends "OnDidModifyMesh"
// to the users; bounds changes send "OnDidModifyMeshBounds" and call every listener; destruction
// sends "OnDidModifyMeshDelete". The device upload happens later: when a renderer asks for the buffers
// (MeshGetMeshBuffers), when loading finishes (awake) or through MeshUploadMeshData. Strip and quad
// sub-meshes reach the device as triangle lists written after the mesh's own indices.
//
// Stored form: see MeshTransfer.cpp (version 9; compressed meshes carry their geometry in
// "m_CompressedMesh"). A stored mesh whose parts disagree is emptied on read (one empty sub-mesh, no
// vertices, no shapes) with one error naming the mesh and the failed check.
//
// Threads: every operation runs on the main thread; other threads read only through references taken
// with MeshAcquireSharedData / MeshAcquireSharedRenderingData.

#include <array>
#include <cstdint>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Graphics/Mesh/MeshBlendShape.h"
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinningKernels.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/DynamicArray.h"

class Mesh;

inline constexpr int32_t kMeshClassID = 43;

// The mesh's dirty flags.
enum : uint8_t
{
    kMeshVertexDirty = 1u << 0, // the vertex data must be uploaded
    kMeshIndexDirty = 1u << 1,  // the index data must be uploaded
    kMeshDynamic = 1u << 2,     // buffers are created dynamic
    kMeshSecondUsage = 1u << 3, // set by the text-mesh generator on its meshes
};

inline constexpr uint32_t kMeshAllChannels = (1u << kVertexChannelCount) - 1u;
// The colour channel's format: unsigned normalised bytes, stored format code 2.
inline constexpr VertexFormat kMeshColorFormat = VertexFormat(2);

// The messages a mesh sends to its users (the mesh is the carried object).
extern MessageIdentifier kDidModifyMesh;       // "OnDidModifyMesh": any content change
extern MessageIdentifier kDidModifyMeshBounds; // "OnDidModifyMeshBounds"
extern MessageIdentifier kDidModifyMeshDelete; // "OnDidModifyMeshDelete": the mesh is being destroyed
// "OnMeshFilterChanged": sent by a mesh filter to its game object when its mesh changes.
extern MessageIdentifier kMeshFilterChanged;

// A user's link in a mesh's user list (a component that draws or reads the mesh).
struct MeshUserNode
{
    MeshUserNode* previous = nullptr;
    MeshUserNode* next = nullptr;
    Object* user = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};

// An object told when a mesh goes away (first operation) and when its bounds change (second).
class MeshListener
{
public:
    virtual void OnMeshDestroyed(Mesh& mesh) = 0;
    virtual void OnMeshBoundsChanged(Mesh& mesh) = 0;
    virtual ~MeshListener() = default;
};

struct MeshListenerNode
{
    MeshListenerNode* previous = nullptr;
    MeshListenerNode* next = nullptr;
    MeshListener* listener = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};

// The physics module's cooking, installed while it runs (null otherwise). `create` makes a kit
// collision mesh (a convex hull when `convex`, else a triangle mesh) with the cooking options, the
// transform baked in when the scale classification is not 0, and the skin width, or null; the
// release functions give back what it made. `createFromBakedData` makes the kit mesh stored baked
// bytes describe, or null (logged) for bytes that are not one.
struct MeshCollisionServices
{
    void* (*create)(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform,
                    uint32_t scaleClassification, float skinWidth) = nullptr;
    void (*releaseTriangleMesh)(void* triangleMesh) = nullptr;
    void (*releaseConvexMesh)(void* convexMesh) = nullptr;
    void* (*createFromBakedData)(bool convex, const void* bytes, uint32_t size) = nullptr;
};
// Null removes the table; a table with a missing function is refused (false).
bool SetMeshCollisionServices(const MeshCollisionServices* services);
const MeshCollisionServices* GetMeshCollisionServices();

// The shared collision meshes of a mesh: unscaled kit meshes baked once through the physics module's
// cooking (MeshCollisionServices) and lent to every collider of the mesh that needs no baked-in scale.
// `isDirty` is set when the mesh's positions or triangles change while either kit mesh exists; colliders then
// cook private meshes. Without a physics module nothing is baked and every operation is a no-op.
struct MeshCollisionData
{
    void* convexMesh = nullptr;
    void* triangleMesh = nullptr;
    bool isDirty = false;

    // The shared kit mesh, baked on first use (convex flag false or true, cooking options 14, the
    // identity, scale classification 0, skin width 0); null on failure, and a later call tries again.
    void* GetTriangleMesh(Mesh& mesh);
    void* GetConvexMesh(Mesh& mesh);
    // The post-load step: the triangle mesh when the mesh's usage flags hold 0x10, the convex mesh
    // when they hold 0x08, each only when not yet present.
    void BakeRequested(Mesh& mesh);
    // Replaces both kit meshes with those the stored baked bytes describe (empty bytes: none); true
    // when the bytes could be handed to the physics module, false (bytes dropped) without one.
    bool AdoptBakedData(const dynamic_array<uint8_t>& triangleBytes,
                        const dynamic_array<uint8_t>& convexBytes);
    void MarkDirty();
    // Gives the triangle mesh, then the convex mesh back to the module and clears both.
    void Release();
};

// The mesh's usage flags that ask for its collision meshes to be baked right after loading.
inline constexpr int32_t kMeshBakeConvexRequested = 0x08;
inline constexpr int32_t kMeshBakeTriangleRequested = 0x10;

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    DECLARE_OBJECT_TRANSFER(Mesh)
public:
    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // Read access to the current records (never null while the mesh lives).
    const SharedMeshData& GetSharedData() const { return *m_SharedData; }
    const SharedMeshRenderingData& GetRenderingData() const { return *m_RenderingData; }
    const VertexData& GetVertexData() const { return m_SharedData->vertexData; }
    uint32_t GetVertexCount() const { return m_SharedData->vertexData.GetVertexCount(); }
    // Write access: unshares first.
    SharedMeshData& GetWritableSharedData();

    // The state below is written by the mesh operations of this unit and its editing and storing
    // units; other code reads it.
    SharedMeshData* m_SharedData = nullptr;
    SharedMeshRenderingData* m_RenderingData = nullptr;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_DirtyFlags = kMeshVertexDirty | kMeshIndexDirty;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxBox> m_BonesBounds;
    uint32_t m_RootBoneNameHash = 0;
    // -1 not computed yet, -2 some bone index is negative, else the largest bone index.
    int32_t m_MaxBoneIndex = -1;
    // The four-bone records converted from a skin stored in another layout (empty until asked for).
    dynamic_array<BoneWeights4> m_BoneWeights4Cache;
    // The skin as one bone index a vertex and as two normalised influences a vertex (GetSkinInfluences).
    dynamic_array<int32_t> m_SkinInfluences1;
    dynamic_array<BoneWeights2> m_SkinInfluences2;
    MeshCollisionData m_CollisionData;
    // Cooked collision bytes the mesh writes into its stored form (the data builder bakes them
    // through the physics module); empty unless set, and emptied again once a read hands stored
    // bytes to the collision data.
    dynamic_array<uint8_t> m_BakedConvexCollisionMesh;
    dynamic_array<uint8_t> m_BakedTriangleCollisionMesh;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshID = 0;
    MeshUserNode m_Users;         // list head
    MeshListenerNode m_Listeners; // list head
    int32_t m_OwnerInstanceID = 0;
    float m_MeshMetrics[2] = {1.0f, 1.0f};

private:
    // The main-thread cleanup's work, before the object's own.
    void MeshCleanup();
    template <class TransferFunction>
    void TransferStored(TransferFunction& transfer);
};

bool RegisterMeshClass(const char* moduleName);

// ---- Sharing ----
SharedMeshData* MeshAcquireSharedData(const Mesh& mesh);
SharedMeshRenderingData* MeshAcquireSharedRenderingData(const Mesh& mesh);
void MeshUnshareData(Mesh& mesh);
void MeshUnshareRenderingData(Mesh& mesh);

// ---- Vertex format ----
// The four stream masks of a layout holding channelMask: with blend indices (or blend shapes)
// position, normal and tangent take stream 0, the other vertex channels stream 1 and the skin
// stream 2 (the skin takes stream 1 when there are no others); otherwise streams 1 to 3 keep the
// current layout's masks and stream 0 takes every other channel.
std::array<uint32_t, kMaxVertexStreams> MeshGetVertexLayout(const Mesh& mesh, uint32_t channelMask);
// Sets the vertex count and the channel set (missing channels added with their default formats, or
// those of formats when given, which also converts kept channels stored otherwise; channels not in
// the mask removed), laid out by MeshGetVertexLayout; nothing when count, channels, formats and
// streams are unchanged. False (logged) when the vertices cannot be allocated.
bool MeshResizeVertices(Mesh& mesh, uint32_t vertexCount, uint32_t channelMask,
                        const VertexChannelFormats* formats = nullptr);
bool MeshAddChannels(Mesh& mesh, uint32_t channelMask);
// Gives one channel an explicit format and dimension (added when missing; existing values
// converted). False for a format or dimension out of range, or when the vertices cannot be allocated.
bool MeshSetChannelFormat(Mesh& mesh, VertexChannel channel, VertexFormat format, uint32_t dimension);
bool MeshRemoveChannels(Mesh& mesh, uint32_t channelMask);
bool MeshHasChannel(const Mesh& mesh, VertexChannel channel);

// ---- Change tracking ----
void MeshSetChannelsDirty(Mesh& mesh, uint32_t channelMask, bool indicesChanged);
void MeshSendToUsers(Mesh& mesh, const MessageIdentifier& message);
// "OnDidModifyMeshBounds" to the users, then every listener's bounds-changed operation.
void MeshNotifyBoundsChanged(Mesh& mesh);
// Links node (unlinking it first) at the end of the user list; the node's user receives the messages.
void MeshAddUser(Mesh& mesh, MeshUserNode& node);
void MeshAddListener(Mesh& mesh, MeshListenerNode& node);
void MeshClearSkinCaches(Mesh& mesh);

// ---- Device side ----
// Uploads when the mesh is readable (or keeps its vertices) and dirty, then fills buffers from the
// mesh's records and those of additionalStreams (null for none) through FillMeshBuffers, whose answer
// it gives: false when the mesh has nothing uploaded to draw.
bool MeshGetMeshBuffers(Mesh& mesh, MeshBuffers& buffers, uint32_t channelMask, Mesh* additionalStreams,
                        MeshBuffersMode mode);
// The upload: bounds check, strip and quad conversion, vertex and index buffers.
void MeshCreateMesh(Mesh& mesh);
void MeshUploadMeshData(Mesh& mesh, bool markNoLongerReadable);
void MeshMarkDynamic(Mesh& mesh);
// stripMode 1: strips draw converted; any other value: quads draw converted. An index outside the
// sub-meshes gives an empty range.
MeshDrawRange MeshGetSubMeshDrawRange(const Mesh& mesh, uint32_t subMeshIndex, int stripMode);
// The device's form of a sub-mesh's draw range, one instance.
inline DrawBuffersRange MeshDrawRangeForDevice(const MeshDrawRange& range)
{
    DrawBuffersRange draw;
    draw.topology = int32_t(range.topology);
    draw.firstIndexByte = range.firstByte;
    draw.indexCount = range.indexCount;
    draw.baseVertex = range.baseVertex;
    draw.firstVertex = range.firstVertex;
    draw.vertexCount = range.vertexCount;
    return draw;
}
// The triangle list of a strip (degenerate positions skipped, odd positions with their first two
// indices swapped) or of a quad list, appended to out as indices of indexSize bytes. The number of
// indices appended.
uint32_t MeshAppendStripAsTriangles(const uint8_t* indices, uint32_t count, uint32_t indexSize,
                                    dynamic_array<uint8_t>& out);
uint32_t MeshAppendQuadsAsTriangles(const uint8_t* indices, uint32_t count, uint32_t indexSize,
                                    dynamic_array<uint8_t>& out);

// ---- Queries ----
IndexFormat MeshGetIndexFormat(const Mesh& mesh);
uint32_t MeshGetTotalIndexCount(const Mesh& mesh);
uint32_t MeshGetSubMeshCount(const Mesh& mesh);
// The sub-mesh's first index; null when the index is outside the sub-meshes or its first byte is
// not inside the index buffer.
const uint8_t* MeshGetSubMeshIndexData(const Mesh& mesh, uint32_t subMeshIndex);
float MeshGetMeshMetric(const Mesh& mesh, int uvSetIndex);
bool MeshHasBoneWeights(const Mesh& mesh);

// Empties a stored mesh that failed a check (one empty sub-mesh, no vertices, no shapes) with one
// error naming it and the check.
void MeshEmptyAfterFailedCheck(Mesh& mesh, const char* problem);
// Whether a read mesh's parts agree (SharedMeshDataIsValid, the blend shapes against the vertices);
// problem says which check failed.
bool MeshIsValid(const Mesh& mesh, core::string* problem);
