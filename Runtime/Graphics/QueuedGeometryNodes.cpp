// The queued-mesh and procedural-geometry render nodes share how a prepared node is placed.
#include "Runtime/Graphics/ProceduralGeometryNodes.h"
#include "Runtime/Graphics/QueuedMeshNodes.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Transform-type bit of a non-uniform scale.
constexpr uint32_t kTransformNonUniformScale = 1u << 1;
// Byte offsets inside a 52-byte vertex.
constexpr size_t kLitNormalOffset = 12;
// Only the three floats at this offset are turned into world space. Bytes 36 to 51 of the vertex
// are carried over as they are by the copy in WriteWorldVertices.
constexpr size_t kLitTangentOffset = 24;

// Clears what a prepare step sets, so a node that failed to prepare draws nothing.
void ResetNodeCallbacks(RenderNode& node)
{
    // The draw callbacks return when customData is null, and the batched path tests draw before
    // calling it, so clearing these fields is enough to silence a node whose prepare step stops
    // early.
    node.customData = nullptr;
    node.draw = nullptr;
    node.drawMotionVectors = nullptr;
    node.drawBatched = nullptr;
    node.cleanup = nullptr;
    node.mesh = nullptr;
    node.geometryID = 0;
}

// The node's placement: the matrix, its transform type and the bounds.
void SetNodePlacement(RenderNode& node, const Matrix4x4f& matrix, const AABB& localBounds)
{
    // The previous matrix is set to the current one, so the node shows no movement of its own
    // between frames.
    node.worldMatrix = matrix;
    node.previousWorldMatrix = matrix;
    node.localAABB = localBounds;
    TransformAABB(localBounds, matrix, node.worldAABB);
    // The determinant of the upper 3 x 3 tells a mirroring matrix; unequal axis lengths a non-uniform
    // scale.
    const Vector3f x(matrix.Get(0, 0), matrix.Get(1, 0), matrix.Get(2, 0));
    const Vector3f y(matrix.Get(0, 1), matrix.Get(1, 1), matrix.Get(2, 1));
    const Vector3f z(matrix.Get(0, 2), matrix.Get(1, 2), matrix.Get(2, 2));
    // This is the triple product of the three axes. A scale of (-1, 1, 1) gives -1 and counts as
    // mirroring, while (-1, -1, 1) gives +1 because two flips amount to a rotation.
    const float det =
        x.x * (y.y * z.z - y.z * z.y) - y.x * (x.y * z.z - x.z * z.y) + z.x * (x.y * y.z - x.z * y.y);
    // Squared lengths are enough to compare the axes and save three square roots.
    const float lx = x.x * x.x + x.y * x.y + x.z * x.z;
    const float ly = y.x * y.x + y.y * y.y + y.z * y.z;
    const float lz = z.x * z.x + z.y * z.y + z.z * z.z;
    uint32_t type = 0;
    // The tolerance grows with the matrix so that large uniform scales are not misjudged by
    // rounding. A scale of (1, 1, 2) gives squares 1, 1 and 4 and a tolerance of 0.00006, so the
    // difference of 3 marks it as non-uniform.
    const float tolerance = 1e-5f * (lx + ly + lz);
    // The two scale bits exclude each other: unequal axes set the non-uniform bit, equal axes of a
    // length other than 1 set bit 0, and a pure rotation or translation leaves the type at 0.
    if (std::fabs(lx - ly) > tolerance || std::fabs(lx - lz) > tolerance)
        type |= kTransformNonUniformScale;
    else if (std::fabs(lx - 1.0f) > 1e-5f)
        type |= 1u;
    // Mirroring is independent of the scale bits and is added to whichever was chosen.
    if (det < 0.0f)
        type |= kTransformOddNegativeScale;
    node.transformType = type;
}

// In a list each primitive has its own vertices, so the vertices of several nodes can be laid end
// to end in one draw. Strips would join the last vertex of one node to the first of the next,
// which is why canBatch asks this question.
bool IsListTopology(GfxPrimitiveType topology)
{
    return topology == GfxPrimitiveType::Triangles || topology == GfxPrimitiveType::Lines ||
           topology == GfxPrimitiveType::Points;
}

bool IsDrawableTopology(GfxPrimitiveType topology)
{
    // Quads are not drawn from the dynamic buffer (not every device has them).
    return IsListTopology(topology) || topology == GfxPrimitiveType::TriangleStrip ||
           topology == GfxPrimitiveType::LineStrip;
}

// The draw callback serves as the type tag of the untyped customData pointer. A node of another
// kind, or one whose callbacks were reset, gives null instead of a wrong cast.
const ProceduralNodeData* ProceduralData(const RenderNode& node)
{
    return node.draw == &ProceduralNodeDraw ? static_cast<const ProceduralNodeData*>(node.customData)
                                            : nullptr;
}

// The vertices are plain bytes with no promised alignment, so the value is copied out rather than
// read through a cast pointer.
Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void WriteVector3(uint8_t* p, const Vector3f& v)
{
    std::memcpy(p, &v, sizeof(v));
}

// A zero vector comes back unchanged, which avoids a division by zero.
Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : v;
}

// Copies the vertices into out with positions (and normals, tangents) in world space.
void WriteWorldVertices(const ProceduralNodeData& data, uint32_t vertexCount, const Matrix4x4f& matrix,
                        uint8_t* out)
{
    // The caller provides vertexCount * stride writable bytes at out. The whole block is copied
    // first and the positions are then rewritten in place, so every attribute that is not
    // transformed survives.
    const size_t stride = data.vertexStride;
    std::memcpy(out, data.vertices, size_t(vertexCount) * stride);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        uint8_t* v = out + size_t(i) * stride;
        WriteVector3(v, matrix.MultiplyPoint3(ReadVector3(v)));
        // Normals go through the matrix itself, not its inverse transpose. That keeps their
        // direction right for rotations and uniform scales, and normalizing removes the scale;
        // canBatch keeps non-uniformly scaled lit nodes away from here.
        if (stride == kProceduralLitVertexStride)
        {
            WriteVector3(v + kLitNormalOffset,
                         Normalized(matrix.MultiplyVector3(ReadVector3(v + kLitNormalOffset))));
            WriteVector3(v + kLitTangentOffset,
                         Normalized(matrix.MultiplyVector3(ReadVector3(v + kLitTangentOffset))));
        }
    }
}

// Draws vertexCount vertices already in a submitted chunk.
void RenderProceduralChunk(DynamicVBO& vbo, const DynamicVBOChunkHandle& chunk, uint32_t vertexStride,
                           uint32_t vertexCount, GfxPrimitiveType topology)
{
    // One range covers the chunk's vertices. No indices are involved, since both callers acquire
    // the chunk with an index count of 0.
    DynamicVBODrawRange range;
    range.vertexCount = vertexCount;
    range.topology = int32_t(topology);
    vbo.RenderChunk(chunk, ProceduralVertexChannels(vertexStride), &range, 1);
}
} // namespace

// The result 0 marks an unsupported stride. Both vertex-count functions test it before they
// divide, so a stride of 0 never reaches the modulo.
uint32_t ProceduralVertexChannels(uint32_t vertexStride)
{
    if (vertexStride == kProceduralVertexStride)
        return kProceduralVertexChannels;
    if (vertexStride == kProceduralLitVertexStride)
        return kProceduralLitVertexChannels;
    return 0;
}

namespace
{
// The vertex count of well-formed data, else 0 (nothing logged).
uint32_t QuietVertexCount(const ProceduralNodeData& data)
{
    // These are the same tests as in ProceduralNodeVertexCount and have to stay in step with them,
    // or a batch could accept data that a single draw refuses. The batched path can look at a node
    // twice, once as a candidate and again as the next head, so nothing is logged here; a refused
    // node is reported when it is drawn alone.
    if (ProceduralVertexChannels(data.vertexStride) == 0 || data.vertices == nullptr ||
        data.vertexBytes == 0 || data.vertexBytes % data.vertexStride != 0 ||
        uint64_t(data.vertexBytes) > kMaxDynamicChunkBytes)
        return 0;
    return data.vertexBytes / data.vertexStride;
}
} // namespace

// Logs the first rule the data breaks and returns 0. With 24-byte vertices, 72 bytes give 3
// vertices, while 80 bytes are refused because 8 would be left over.
uint32_t ProceduralNodeVertexCount(const ProceduralNodeData& data)
{
    if (ProceduralVertexChannels(data.vertexStride) == 0)
    {
        ErrorStringMsg(
            "Procedural geometry has a vertex size of %u bytes (24 or 52 expected); nothing is drawn.",
            data.vertexStride);
        return 0;
    }
    if (data.vertices == nullptr || data.vertexBytes == 0)
    {
        ErrorString("Procedural geometry has no vertices; nothing is drawn.");
        return 0;
    }
    if (data.vertexBytes % data.vertexStride != 0)
    {
        ErrorStringMsg(
            "Procedural geometry of %u bytes is not a whole number of %u-byte vertices; nothing is "
            "drawn.",
            data.vertexBytes, data.vertexStride);
        return 0;
    }
    if (uint64_t(data.vertexBytes) > kMaxDynamicChunkBytes)
    {
        ErrorStringMsg("Procedural geometry of %u bytes is larger than a dynamic chunk; nothing is drawn.",
                       data.vertexBytes);
        return 0;
    }
    return data.vertexBytes / data.vertexStride;
}

bool PrepareQueuedMeshNode(RenderNode& node, QueuedMeshNodeData& data, Mesh& mesh, int32_t subMesh,
                           const Matrix4x4f& matrix, SharedMaterialData* material, PagedBuffer& pages)
{
    // Clearing comes first so that each early return below leaves the node without a draw or
    // cleanup callback.
    ResetNodeCallbacks(node);
    const uint32_t subMeshCount = MeshGetSubMeshCount(mesh);
    if (subMeshCount == 0)
    {
        ErrorStringObject(mesh.GetInstanceID(), "A queued mesh without sub-meshes is not drawn.");
        return false;
    }
    // Pending vertex or index changes are dealt with before the draw record is taken, because the
    // draw callback works from the record and does not look at the mesh again.
    if ((mesh.m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty)) != 0)
        MeshCreateMesh(mesh);
    if (!RenderNodeSetMaterials(&material, 1, pages, node))
        return false;
    node.materialCount = 1;
    SetNodePlacement(node, matrix, mesh.m_LocalAABB);
    // The caller may prepare the same data again, so a record held from an earlier prepare is
    // released before the new one overwrites it; otherwise its reference would leak.
    MeshDrawRecordRelease(data.record);
    MeshDrawRecordInit(data.record, mesh, nullptr, nullptr, nullptr, nullptr);
    // With 3 sub-meshes, -1 becomes 0 and 5 becomes 2. The count is at least 1 here, so
    // subtracting 1 cannot wrap.
    data.subMesh =
        subMesh < 0 ? 0 : (uint32_t(subMesh) >= subMeshCount ? int32_t(subMeshCount - 1) : subMesh);
    node.geometryID = mesh.m_MeshID;
    node.customData = &data;
    node.flags = kRenderNodeNotStaticBatched;
    // The drawBatched callback stays null from the reset, so queued meshes offer only the single
    // draw.
    node.draw = &QueuedMeshNodeDraw;
    node.cleanup = &QueuedMeshNodeCleanup;
    return true;
}

void QueuedMeshNodeDraw(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags)
{
    (void)subMesh;
    (void)flags;
    const auto* data = static_cast<const QueuedMeshNodeData*>(node.customData);
    // After the cleanup customData is null, so a late draw ends here.
    if (data == nullptr || data->record.data == nullptr || data->subMesh < 0)
        return;
    MeshBuffers buffers;
    MeshDrawRange range;
    if (!FillMeshBuffersAndRange(buffers, range, data->record, data->record.data->vertexData.GetChannelMask(),
                                 uint32_t(data->subMesh), MeshBuffersMode::kFull, false))
        return;
    // An empty sub-mesh or a mesh without an index buffer is left out before any device state is
    // touched.
    if (range.indexCount == 0 || buffers.indexBuffer == nullptr)
        return;
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    const DrawBuffersRange draw = MeshDrawRangeForDevice(range);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &draw, 1,
                       buffers.vertexDeclaration);
}

void QueuedMeshNodeCleanup(RenderNode* nodes, int32_t index)
{
    RenderNode& node = nodes[index];
    // The record is released but the data struct itself is not freed, as it belongs to the caller.
    // Setting customData to null afterwards keeps a second cleanup from releasing the record
    // again.
    if (auto* data = static_cast<QueuedMeshNodeData*>(node.customData))
        MeshDrawRecordRelease(data->record);
    RenderNodeReleaseReferences(node);
    node.customData = nullptr;
}

// The node keeps a pointer to data, and the vertices are not copied, so both must stay valid and
// unchanged until the node has been drawn. The bounds are computed once here from the vertices as
// they are now.
bool PrepareProceduralNode(RenderNode& node, ProceduralNodeData& data, const Matrix4x4f& matrix,
                           SharedMaterialData* material, PagedBuffer& pages)
{
    ResetNodeCallbacks(node);
    const uint32_t vertexCount = ProceduralNodeVertexCount(data);
    if (vertexCount == 0)
        return false;
    if (!IsDrawableTopology(data.topology))
    {
        ErrorStringMsg("Procedural geometry with topology %d cannot be drawn.", int(data.topology));
        return false;
    }
    if (!RenderNodeSetMaterials(&material, 1, pages, node))
        return false;
    node.materialCount = 1;
    MinMaxAABB bounds;
    for (uint32_t i = 0; i < vertexCount; ++i)
        bounds.Encapsulate(ReadVector3(data.vertices + size_t(i) * data.vertexStride));
    // Converts minimum and maximum to centre and half size: (0,0,0) to (2,4,6) becomes centre
    // (1,2,3) and extent (1,2,3). An empty box has no meaningful centre, so a default one is used.
    const AABB local =
        bounds.IsEmpty() ? AABB() : AABB((bounds.min + bounds.max) * 0.5f, (bounds.max - bounds.min) * 0.5f);
    SetNodePlacement(node, matrix, local);
    node.customData = &data;
    node.flags = kRenderNodeNotStaticBatched;
    node.draw = &ProceduralNodeDraw;
    node.drawBatched = &ProceduralNodeDrawBatched;
    node.cleanup = &ProceduralNodeCleanup;
    return true;
}

void ProceduralNodeDraw(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags)
{
    (void)subMesh;
    (void)flags;
    const auto* data = static_cast<const ProceduralNodeData*>(node.customData);
    if (data == nullptr)
        return;
    // The data is checked again at draw time because it still belongs to the caller and may differ
    // from what the prepare step saw.
    const uint32_t vertexCount = ProceduralNodeVertexCount(*data);
    if (vertexCount == 0)
        return;
    if (!IsDrawableTopology(data->topology))
    {
        ErrorStringMsg("Procedural geometry with topology %d cannot be drawn.", int(data->topology));
        return;
    }
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(device);
    DynamicVBOChunkHandle chunk = DynamicVBO::NewChunkHandle(0);
    if (!vbo.AcquireChunk(data->vertexStride, vertexCount, 0, 0, int(data->topology), &chunk) ||
        chunk.vertexData == nullptr)
    {
        // The handle is submitted with zero counts on failure too, so each acquire is paired with
        // a submit.
        vbo.SubmitChunk(chunk, 0, 0);
        return;
    }
    // The vertices stay in local space here; the node's matrix places them. They must be written
    // before the submit, and the submit must come before the draw.
    std::memcpy(chunk.vertexData, data->vertices, size_t(vertexCount) * data->vertexStride);
    vbo.SubmitChunk(chunk, vertexCount, 0);
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    RenderProceduralChunk(vbo, chunk, data->vertexStride, vertexCount, data->topology);
}

// Walks the run in order and gathers neighbouring compatible nodes into one draw, so the draw
// order is kept. For nodes A A B A, where B differs in state, the first two are merged and the
// other two are drawn alone.
void ProceduralNodeDrawBatched(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run,
                               size_t count, uint32_t channelMask, const RenderNodeRunOptions& options)
{
    (void)channelMask;
    if (nodes == nullptr || run == nullptr || count == 0)
        return;
    // Used for each node that is not merged, including nodes of other kinds: its state is applied
    // first, then its own draw callback runs.
    auto drawAlone = [&](const RenderNode& node, int32_t subMesh)
    {
        if (options.applyNodeState != nullptr)
            options.applyNodeState(device, node, options.userData);
        if (node.draw != nullptr)
            node.draw(device, node, subMesh, options.drawFlags);
    };
    // Whether a node's vertices may be baked into world space.
    auto canBatch = [](const RenderNode& node, const ProceduralNodeData& data)
    {
        // Mirroring reverses the winding of triangles. The merged draw has a single transform type
        // of 0 and could not express that for just some of its vertices.
        if ((node.transformType & kTransformOddNegativeScale) != 0)
            return false;
        // Vertices of the smaller stride have no normal or tangent to distort, so a non-uniform
        // scale is acceptable for them.
        if (data.vertexStride == kProceduralLitVertexStride &&
            (node.transformType & kTransformNonUniformScale) != 0)
            return false;
        return IsListTopology(data.topology);
    };
    size_t i = 0;
    while (i < count)
    {
        const RenderNode& head = nodes[run[i].node];
        const ProceduralNodeData* first = ProceduralData(head);
        const uint32_t firstCount = first != nullptr ? QuietVertexCount(*first) : 0;
        if (!options.dynamicBatching || first == nullptr || firstCount == 0 || !canBatch(head, *first))
        {
            drawAlone(head, run[i].subMesh);
            ++i;
            continue;
        }
        // The byte total is 64 bits wide so that the comparison with the chunk limit cannot wrap.
        uint64_t bytes = uint64_t(firstCount) * first->vertexStride;
        uint32_t vertices = firstCount;
        size_t end = i + 1;
        for (; end < count; ++end)
        {
            const RenderNode& node = nodes[run[end].node];
            const ProceduralNodeData* next = ProceduralData(node);
            // The merged draw has one stride, one topology and the state of the head node, so a
            // node that differs in any of these ends the batch.
            if (next == nullptr || next->vertexStride != first->vertexStride ||
                next->topology != first->topology || node.perDrawState != head.perDrawState ||
                node.propertiesKey != head.propertiesKey || !canBatch(node, *next))
                break;
            const uint32_t nextCount = QuietVertexCount(*next);
            // A node that no longer fits is not lost: it ends this batch and becomes the head of
            // the next one.
            if (nextCount == 0 || bytes + uint64_t(nextCount) * next->vertexStride > kMaxDynamicChunkBytes)
                break;
            bytes += uint64_t(nextCount) * next->vertexStride;
            vertices += nextCount;
        }
        // A lone node is cheaper to draw with its own matrix than to transform on the processor.
        if (end == i + 1)
        {
            drawAlone(head, run[i].subMesh);
            ++i;
            continue;
        }
        DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(device);
        DynamicVBOChunkHandle chunk = DynamicVBO::NewChunkHandle(0);
        if (!vbo.AcquireChunk(first->vertexStride, vertices, 0, 0, int(first->topology), &chunk) ||
            chunk.vertexData == nullptr)
        {
            vbo.SubmitChunk(chunk, 0, 0);
            // Without a chunk the whole group is passed over, just as a single draw gives up when
            // it gets none.
            i = end;
            continue;
        }
        auto* out = static_cast<uint8_t*>(chunk.vertexData);
        for (size_t n = i; n < end; ++n)
        {
            const RenderNode& node = nodes[run[n].node];
            const ProceduralNodeData& data = *ProceduralData(node);
            // A plain division is enough, because QuietVertexCount has accepted each node of this
            // group above.
            const uint32_t nodeVertices = data.vertexBytes / data.vertexStride;
            WriteWorldVertices(data, nodeVertices, node.worldMatrix, out);
            out += size_t(nodeVertices) * data.vertexStride;
        }
        vbo.SubmitChunk(chunk, vertices, 0);
        if (options.applyNodeState != nullptr)
            options.applyNodeState(device, head, options.userData);
        // The vertices are already in world space, so the device gets an identity matrix. A vertex
        // at (1,0,0) of a node moved by (5,0,0) was written as (6,0,0), and the node's matrix
        // would move it a second time.
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        device.SetWorldMatrixAndType(identity, 0);
        RenderProceduralChunk(vbo, chunk, first->vertexStride, vertices, first->topology);
        i = end;
    }
}

void ProceduralNodeCleanup(RenderNode* nodes, int32_t index)
{
    RenderNode& node = nodes[index];
    RenderNodeReleaseReferences(node);
    // With customData null a later ProceduralNodeDraw returns at once. The vertex data stays with
    // the caller.
    node.customData = nullptr;
}
