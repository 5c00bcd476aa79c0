/*
 * Reads, replaces and regenerates the contents of a mesh: vertex channels, indices and sub-meshes,
 * bounds, normals, tangents, plus clearing and transformed copies. An edit typically calls
 * MeshUnshareData, changes the shared data, sets dirty flags and then notifies the mesh's users.
 * Vertices come first, since the other channel setters must match the count that MeshSetVertices
 * established and MeshSetTriangles checks indices against it. Sub-meshes lie packed in one index
 * buffer, so resizing one moves the ranges after it. Normals and tangents are rebuilt on request
 * from positions and triangles, while some setters refresh bounds themselves.
 */
#include "Runtime/Graphics/Mesh/MeshEditing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Geometry/TangentFrames.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Matrix3x3.h"

namespace
{
// Added to the channel mask whenever the vertex count changes, so a resized mesh has a position
// channel even if it had no channels before.
constexpr uint32_t kPositionBit = VertexChannelBit(VertexChannel::kPosition);

// Indexed by the zero-based UV set, while the names count from one: set 1 is reported as "uv2".
constexpr const char* kUvNames[8] = {"uv", "uv2", "uv3", "uv4", "uv5", "uv6", "uv7", "uv8"};

// Callers set their dirty flags before this, so users that react to the message already find the
// flags in place.
void Notify(Mesh& mesh)
{
    MeshSendToUsers(mesh, kDidModifyMesh);
}

// Widens either index size to 32 bits. The copy through memcpy allows for a sub-mesh whose first
// byte is not aligned for its index type. The caller guarantees that the position lies inside the
// range, usually by taking the pointer from SubMeshIndices.
uint32_t ReadIndex(const uint8_t* indices, uint32_t at, uint32_t indexSize)
{
    if (indexSize == 2)
    {
        uint16_t value;
        std::memcpy(&value, indices + size_t(at) * 2u, 2);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, indices + size_t(at) * 4u, 4);
    return value;
}

// The sub-mesh's indices when its range lies inside the index buffer, else null.
const uint8_t* SubMeshIndices(const SharedMeshData& data, const SubMesh& subMesh)
{
    // Summed in 64 bits, because a 32-bit first byte plus count times size could wrap and pass the
    // test below. An empty range also gives null, so callers handle "no indices" and "range
    // outside the buffer" in one branch.
    const uint64_t end =
        uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * IndexFormatSize(data.indexFormat);
    if (end > data.indexBuffer.size() || subMesh.indexCount == 0)
        return nullptr;
    return data.indexBuffer.data() + subMesh.firstByte;
}

// Describes dimension floats per vertex of one channel in a caller's plain array.
VertexData FloatArrayLayout(uint32_t vertexCount, VertexChannel channel, uint32_t dimension)
{
    // This supplies the stream and channel descriptions that ConvertVertexChannels needs; the
    // values themselves stay in the caller's array, which is passed separately as the data
    // pointer.
    VertexData layout(kMemTempAlloc);
    layout.SetSingleChannel(vertexCount, channel, VertexFormat::kFloat, dimension);
    return layout;
}

// Writes dimension floats per vertex into a present channel, converted to its stored format.
bool WriteChannelFloats(VertexData& vertices, VertexChannel channel, uint32_t dimension, const float* values)
{
    // All the refusals happen before the conversion, so a false result means the channel was left
    // as it was.
    if (!vertices.HasChannel(channel) || vertices.GetData() == nullptr || !vertices.IsConsistent())
        return false;
    const VertexData source = FloatArrayLayout(vertices.GetVertexCount(), channel, dimension);
    ConvertVertexChannels(vertices.GetVertexCount(), VertexChannelBit(channel), source.GetStreams(),
                          source.GetChannels(), reinterpret_cast<const uint8_t*>(values),
                          vertices.GetStreams(), vertices.GetChannels(), vertices.GetData());
    return true;
}

// A writable view of a channel in the element format (added, or converted, when stored otherwise).
uint8_t* WritableChannel(Mesh& mesh, VertexChannel channel, VertexFormat format, uint32_t dimension,
                         uint32_t& stride)
{
    // The format is settled before the pointer is taken, since adding or converting a channel can
    // lay the vertex data out anew. For the same reason the returned pointer must not be kept
    // across a later change of channels or vertex count.
    if (!MeshSetChannelFormat(mesh, channel, format, dimension))
        return nullptr;
    return mesh.m_SharedData->vertexData.GetChannelPointer(channel, format, dimension, stride);
}

// The common rule of the channel setters other than positions.
void SetChannel(Mesh& mesh, VertexChannel channel, const char* name, const void* data, uint32_t count,
                VertexFormat format, uint32_t dimension, uint32_t elementSize)
{
    // Null data or a zero count removes the channel. Any other count must equal the current vertex
    // count, so vertices have to be set before the other channels; a mismatch is logged and the
    // channel keeps its values.
    MeshUnshareData(mesh);
    if (data == nullptr || count == 0)
    {
        MeshRemoveChannels(mesh, VertexChannelBit(channel));
        mesh.m_DirtyFlags |= kMeshVertexDirty;
        Notify(mesh);
        return;
    }
    if (count != mesh.GetVertexCount())
    {
        ErrorStringObject(mesh.GetInstanceID(),
                          "Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                          "Mesh.vertices array.",
                          name);
        return;
    }
    uint32_t stride = 0;
    uint8_t* at = WritableChannel(mesh, channel, format, dimension, stride);
    if (at == nullptr)
        return;
    // The source is tightly packed while the target steps by the stream's stride. With three-float
    // normals in a 24-byte vertex, vertex 2 is read at byte 24 and written 48 bytes past the
    // channel's first value.
    const uint8_t* source = static_cast<const uint8_t*>(data);
    // The common element sizes copied with a size the compiler knows (one move a vertex).
    auto copy = [&](auto size)
    {
        for (uint32_t v = 0; v < count; ++v)
            std::memcpy(at + size_t(v) * stride, source + size_t(v) * size, size);
    };
    switch (elementSize)
    {
        case 4:
            copy(std::integral_constant<size_t, 4>());
            break;
        case 8:
            copy(std::integral_constant<size_t, 8>());
            break;
        case 12:
            copy(std::integral_constant<size_t, 12>());
            break;
        case 16:
            copy(std::integral_constant<size_t, 16>());
            break;
        // Sizes without a case of their own, such as an element of more than 16 bytes, take the
        // same loop with a size known at run time.
        default:
            copy(size_t(elementSize));
            break;
    }
    mesh.m_DirtyFlags |= kMeshVertexDirty;
    Notify(mesh);
}

// Copies the positions out as packed three-float vectors, whatever their stored format. A mesh
// without vertices succeeds with an empty array; a mesh with vertices but no readable positions
// fails.
bool PositionsOf(const Mesh& mesh, dynamic_array<Vector3f>& positions)
{
    if (!positions.resize_uninitialized(mesh.GetVertexCount()))
        return false;
    return MeshExtractVertices(mesh, positions.data());
}

// A mesh's positions, read in place when stored as three floats and through a converted copy
// otherwise.
class PositionView
{
public:
    // Must be opened after MeshUnshareData and before any change of layout, because the in-place
    // path keeps a pointer into the mesh's vertex data. False means there are no positions to
    // read, and At must not be called then.
    bool Open(const Mesh& mesh)
    {
        const VertexData& vertices = mesh.GetVertexData();
        m_Count = mesh.GetVertexCount();
        m_Pointer = vertices.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, m_Stride);
        // The stored dimension is checked as well as the pointer, so a position channel of another
        // width goes through the converted copy.
        if (m_Pointer != nullptr && vertices.GetChannel(VertexChannel::kPosition).Dimension() == 3)
            return true;
        if (!PositionsOf(mesh, m_Copy))
            return false;
        // From here the view describes its own copy, packed at 12 bytes a vertex, and no longer
        // depends on the mesh.
        m_Count = uint32_t(m_Copy.size());
        m_Pointer = reinterpret_cast<const uint8_t*>(m_Copy.data());
        m_Stride = sizeof(Vector3f);
        return true;
    }
    // The number of vertices At accepts; callers compare indices with it first, since At does no
    // range check.
    uint32_t Count() const { return m_Count; }
    Vector3f At(size_t vertex) const
    {
        Vector3f p;
        std::memcpy(&p, m_Pointer + vertex * m_Stride, sizeof(Vector3f));
        return p;
    }

private:
    // Filled when the positions cannot be read in place. It owns the memory m_Pointer then refers
    // to, so it has to live as long as the view.
    dynamic_array<Vector3f> m_Copy{kMemTempAlloc};
    const uint8_t* m_Pointer = nullptr;
    uint32_t m_Stride = 0;
    uint32_t m_Count = 0;
};

// Turns corners into centre and half size: from 2 to 6 along an axis gives centre 4 and half size
// 2. A box that took in no points becomes a default AABB, since its corners hold no usable range.
AABB BoundsOf(const MinMaxAABB& box)
{
    if (box.IsEmpty())
        return AABB();
    return AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
}

// Appends the triangles of one sub-mesh as a plain list, three numbers each, after whatever the
// output already holds. Strips and quads are split up; lines and points add nothing. A range with
// no readable indices also adds nothing.
void AppendTriangles(const SharedMeshData& data, const SubMesh& subMesh, bool applyBaseVertex,
                     dynamic_array<int32_t>& out)
{
    const uint8_t* indices = SubMeshIndices(data, subMesh);
    if (indices == nullptr)
        return;
    const uint32_t indexSize = IndexFormatSize(data.indexFormat);
    // The offset is added on output, after the strip's test for repeated corners; adding the same
    // base to three indices does not change which of them are equal.
    const uint32_t base = applyBaseVertex ? subMesh.baseVertex : 0u;
    auto emit = [&](uint32_t a, uint32_t b, uint32_t c)
    {
        out.push_back(int32_t(a + base));
        out.push_back(int32_t(b + base));
        out.push_back(int32_t(c + base));
    };
    const uint32_t count = subMesh.indexCount;
    switch (subMesh.topology)
    {
        case MeshTopology::kTriangles:
            // Writing the test as i + 2 < count avoids the unsigned wrap that count - 2 would have
            // for short ranges. It also drops an incomplete tail: 7 indices give two triangles and
            // the last index is ignored.
            for (uint32_t i = 0; i + 2 < count; i += 3)
                emit(ReadIndex(indices, i, indexSize), ReadIndex(indices, i + 1, indexSize),
                     ReadIndex(indices, i + 2, indexSize));
            break;
        case MeshTopology::kTriangleStrip:
            for (uint32_t j = 0; j + 2 < count; ++j)
            {
                const uint32_t a = ReadIndex(indices, j, indexSize), b = ReadIndex(indices, j + 1, indexSize),
                               c = ReadIndex(indices, j + 2, indexSize);
                // A triangle with a repeated corner has no area; strips use such triangles to join
                // separate pieces. Skipping it does not disturb the winding below, which follows
                // the position j and not the number of triangles emitted.
                if (a == b || b == c || a == c)
                    continue;
                // Each step along a strip reverses the winding, so odd triangles swap their first
                // two corners. The strip 0 1 2 3 gives (0, 1, 2) and then (2, 1, 3), both facing
                // the same way.
                if ((j & 1u) == 0)
                    emit(a, b, c);
                else
                    emit(b, a, c);
            }
            break;
        case MeshTopology::kQuads:
            for (uint32_t q = 0; q + 3 < count; q += 4)
            {
                const uint32_t a = ReadIndex(indices, q, indexSize), b = ReadIndex(indices, q + 1, indexSize),
                               c = ReadIndex(indices, q + 2, indexSize),
                               d = ReadIndex(indices, q + 3, indexSize);
                // The quad is cut along the diagonal from its first to its third corner: 0 1 2 3
                // becomes (0, 1, 2) and (0, 2, 3), keeping the quad's winding.
                emit(a, b, c);
                emit(a, c, d);
            }
            break;
        default:
            break;
    }
}

// The topologies AppendTriangles gets no triangles from. The triangle getters test for them first,
// so that asking for triangles of such a sub-mesh logs an error instead of quietly giving an empty
// list.
bool IsLinesOrPoints(MeshTopology topology)
{
    return topology == MeshTopology::kLines || topology == MeshTopology::kLineStrip ||
           topology == MeshTopology::kPoints;
}

// The triangles of every sub-mesh as vertex numbers inside the vertex count.
bool GatherTriangles(const Mesh& mesh, dynamic_array<int32_t>& triangles)
{
    // Base vertices are already applied here, so the check below is against real vertex numbers.
    // Sub-meshes of lines or points are left out of the list but do not make the call fail.
    MeshGetAllTriangles(mesh, triangles);
    const int64_t vertexCount = mesh.GetVertexCount();
    for (int32_t index : triangles)
    {
        // One index out of range rejects the whole mesh. The normal and tangent generators rely on
        // this, as they use the numbers as array subscripts without another check.
        if (index < 0 || index >= vertexCount)
            return false;
    }
    return true;
}

// Lengths up to 1e-5 give the zero vector, which keeps the division away from zero and from
// lengths too small to carry a direction.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

// ---- Vertex channels ----

void MeshSetVertices(Mesh& mesh, const Vector3f* data, uint32_t count)
{
    const uint32_t oldCount = mesh.GetVertexCount();
    // Shrinking is refused while an index still names a vertex that would go. The check runs
    // before anything is changed, so the mesh stays whole on failure. To shrink a mesh below what
    // its triangles use, replace or clear the indices first.
    if (count < oldCount)
    {
        const SharedMeshData& shared = mesh.GetSharedData();
        const uint32_t indexSize = IndexFormatSize(shared.indexFormat);
        for (const SubMesh& subMesh : shared.subMeshes)
        {
            const uint8_t* indices = SubMeshIndices(shared, subMesh);
            for (uint32_t i = 0; indices != nullptr && i < subMesh.indexCount; ++i)
            {
                // The base vertex counts too, and the sum is taken in 64 bits so it cannot wrap.
                // With base 10 and a new count of 12, index 1 is fine (11) and index 2 is refused
                // (12).
                if (uint64_t(ReadIndex(indices, i, indexSize)) + subMesh.baseVertex >= count)
                {
                    ErrorStringObject(
                        mesh.GetInstanceID(),
                        "Mesh.vertices is too small. The supplied vertex array has less vertices "
                        "than are referenced by the triangles array.");
                    return;
                }
            }
        }
    }
    if (data == nullptr && count != 0)
        return;
    MeshUnshareData(mesh);
    if (count != oldCount)
    {
        // The current mask is passed on, so the other channels survive a change of count, and
        // positions are added when absent.
        if (!MeshResizeVertices(mesh, count, mesh.GetVertexData().GetChannelMask() | kPositionBit))
            return;
        VertexData& vertices = mesh.m_SharedData->vertexData;
        // Vertices added to a mesh that already has colours get 0xFF in every colour byte, which
        // is opaque white in a byte format. Without this, the added vertices' colours would be
        // left to the resize.
        if (oldCount != 0 && count > oldCount && vertices.HasChannel(VertexChannel::kColor))
        {
            uint32_t stride = 0;
            uint8_t* colors = vertices.GetChannelPointer(VertexChannel::kColor, stride);
            const ChannelInfo& info = vertices.GetChannel(VertexChannel::kColor);
            const uint32_t size = VertexFormatSize(info.format) * info.Dimension();
            for (uint32_t v = oldCount; colors != nullptr && v < count; ++v)
                std::memset(colors + size_t(v) * stride, 0xFF, size);
        }
    }
    uint32_t stride = 0;
    // The pointer is fetched after the resize, since the earlier layout may be gone. The copy
    // below is also held to the count the mesh really has.
    uint8_t* positions = WritableChannel(mesh, VertexChannel::kPosition, VertexFormat::kFloat, 3, stride);
    const uint32_t copy = std::min(count, mesh.GetVertexCount());
    for (uint32_t v = 0; positions != nullptr && v < copy; ++v)
        std::memcpy(positions + size_t(v) * stride, &data[v], sizeof(Vector3f));
    mesh.m_DirtyFlags |= kMeshVertexDirty;
    mesh.m_CollisionData.MarkDirty();
    mesh.m_BonesBounds.clear();
    Notify(mesh);
    // Bounds follow a change of count. Moving the same number of vertices leaves the old box in
    // place, so the caller has to call MeshRecalculateBounds after such an edit.
    if (count != oldCount)
        MeshRecalculateBounds(mesh);
}

void MeshSetNormals(Mesh& mesh, const Vector3f* data, uint32_t count)
{
    SetChannel(mesh, VertexChannel::kNormal, "normals", data, count, VertexFormat::kFloat, 3,
               sizeof(Vector3f));
}

void MeshSetTangents(Mesh& mesh, const Vector4f* data, uint32_t count)
{
    SetChannel(mesh, VertexChannel::kTangent, "tangents", data, count, VertexFormat::kFloat, 4,
               sizeof(Vector4f));
}

// Stores colours as bytes, while MeshSetColors stores four floats for the same channel. Whichever
// ran last decides the stored format, because SetChannel converts the channel to the format it is
// given.
void MeshSetColors32(Mesh& mesh, const ColorRGBA32* data, uint32_t count)
{
    SetChannel(mesh, VertexChannel::kColor, "colors", data, count, kMeshColorFormat, 4, sizeof(ColorRGBA32));
}

void MeshSetColors(Mesh& mesh, const ColorRGBAf* data, uint32_t count)
{
    SetChannel(mesh, VertexChannel::kColor, "colors", data, count, VertexFormat::kFloat, 4,
               sizeof(ColorRGBAf));
}

void MeshSetUv(Mesh& mesh, int uvSet, const float* data, int dimension, uint32_t count)
{
    // Checked before the set number is used both to index the name table and to offset the
    // channel; the UV channels follow one another from kTexCoord0. Bad arguments are ignored
    // without a message.
    if (uvSet < 0 || uvSet >= 8 || dimension < 1 || dimension > 4)
        return;
    SetChannel(mesh, VertexChannel(uint32_t(VertexChannel::kTexCoord0) + uint32_t(uvSet)), kUvNames[uvSet],
               data, count, VertexFormat::kFloat, uint32_t(dimension), sizeof(float) * uint32_t(dimension));
}

// ---- Triangles and indices ----

namespace
{
// Writes a sub-mesh's indices, keeping the sub-meshes packed in order. False when the buffer cannot
// grow.
bool WriteSubMeshIndices(SharedMeshData& data, uint32_t subMeshIndex, const void* indices, uint32_t count,
                         MeshTopology topology, uint32_t options)
{
    // Resizes the sub-mesh's slice of the buffer, moves the later sub-meshes and then fills the
    // slice. The index must be valid and the indices already checked, as MeshSetTriangles does
    // before calling.
    SubMesh& subMesh = data.subMeshes[subMeshIndex];
    const uint32_t indexSize = IndexFormatSize(data.indexFormat);
    const size_t bufferSize = data.indexBuffer.size();
    // The stored range is clipped to the buffer, so the erase and insert positions below stay
    // inside it even if the sub-mesh claims more bytes than exist.
    const size_t first = std::min<size_t>(subMesh.firstByte, bufferSize);
    const size_t oldSize = std::min<size_t>(size_t(subMesh.indexCount) * indexSize, bufferSize - first);
    const size_t newSize = size_t(count) * indexSize;
    if (newSize <= oldSize)
    {
        // Bytes are taken from the front of the slice, which closes the gap for the sub-meshes
        // behind it. When indices are supplied, what is left of the slice is overwritten below.
        data.indexBuffer.erase(data.indexBuffer.begin() + first,
                               data.indexBuffer.begin() + first + (oldSize - newSize));
    }
    else
    {
        // Growing at the end with indices to copy in: every new byte is written below.
        const bool filled = (options & kMeshSetTrianglesNoData) == 0 && first + oldSize == bufferSize;
        // Skipping the zero fill is possible for a slice at the end of the buffer whose indices
        // are about to be copied in. In the middle, the insert pushes later sub-meshes back;
        // without data, zeros keep the new bytes defined.
        if (filled)
            data.indexBuffer.resize_uninitialized(bufferSize + (newSize - oldSize));
        else
            data.indexBuffer.insert(data.indexBuffer.begin() + first + oldSize, newSize - oldSize,
                                    uint8_t(0));
        // Success is judged by the resulting size. The sub-mesh record is changed after this
        // point, so a failed growth leaves its range as it was.
        if (data.indexBuffer.size() != bufferSize + (newSize - oldSize))
        {
            ErrorString("Mesh: cannot allocate the index buffer");
            return false;
        }
    }
    subMesh.firstByte = uint32_t(first);
    subMesh.indexCount = count;
    subMesh.topology = topology;
    // Each later start follows from the one before it, so the loop has to run in order. With
    // 16-bit indices and counts of 6 and 3, the starts are 0, 12 and 18; raising the first count
    // to 9 moves them to 0, 18 and 24.
    for (size_t j = size_t(subMeshIndex) + 1; j < data.subMeshes.size(); ++j)
        data.subMeshes[j].firstByte =
            data.subMeshes[j - 1].firstByte + data.subMeshes[j - 1].indexCount * indexSize;
    if ((options & kMeshSetTrianglesNoData) != 0 || count == 0)
        return true;
    uint8_t* target = data.indexBuffer.data() + first;
    const bool source16 = (options & kMeshSetTrianglesSource16) != 0;
    // Source and stored indices have the same width when both statements are true or both are
    // false, and then the bytes can be moved in one block. Otherwise the loop below converts one
    // index at a time.
    if (source16 == (indexSize == 2))
    {
        std::memmove(target, indices, newSize);
        return true;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t value;
        if (source16)
            value = static_cast<const uint16_t*>(indices)[i];
        else
            value = static_cast<const uint32_t*>(indices)[i];
        if (indexSize == 2)
        {
            // Narrowing keeps the low 16 bits, so values bound for a 16-bit buffer have to be
            // below 65536; 65537 would be stored as 1.
            const uint16_t small = uint16_t(value);
            std::memcpy(target + size_t(i) * 2u, &small, 2);
        }
        else
        {
            std::memcpy(target + size_t(i) * 4u, &value, 4);
        }
    }
    return true;
}
} // namespace

// Replaces one sub-mesh's indices, then brings its base vertex, vertex range and bounds up to
// date. The checks come before the first write, so a refused call leaves the indices alone. The
// sub-mesh must already exist; MeshSetSubMeshCount makes room for more.
bool MeshSetTriangles(Mesh& mesh, const void* indices, uint32_t count, uint32_t subMesh,
                      MeshTopology topology, uint32_t options, uint32_t baseVertex)
{
    MeshUnshareData(mesh);
    const bool noData = (options & kMeshSetTrianglesNoData) != 0;
    if (indices == nullptr && count != 0 && !noData)
    {
        ErrorStringObject(mesh.GetInstanceID(), "failed setting triangles. triangles is NULL");
        return false;
    }
    SharedMeshData& data = *mesh.m_SharedData;
    if (subMesh >= data.subMeshes.size())
    {
        ErrorStringObject(mesh.GetInstanceID(), "Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (topology == MeshTopology::kTriangles && count % 3 != 0)
    {
        ErrorStringObject(mesh.GetInstanceID(), "Failed setting triangles. The number of supplied triangle "
                                                "indices must be a multiple of 3.");
        return false;
    }
    const uint32_t vertexCount = mesh.GetVertexCount();
    // Callers that pass the skip flag vouch for their indices. In the no-data case there is
    // nothing to read, and the pointer may be null.
    if (!noData && (options & kMeshSetTrianglesSkipValidation) == 0)
    {
        const bool source16 = (options & kMeshSetTrianglesSource16) != 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t value = source16 ? static_cast<const uint16_t*>(indices)[i]
                                            : static_cast<const uint32_t*>(indices)[i];
            // The base vertex is part of the test: with 15 vertices and base 10, index 4 passes
            // (14) and index 5 fails (15).
            if (uint64_t(value) + baseVertex >= vertexCount)
            {
                ErrorStringObject(
                    mesh.GetInstanceID(),
                    "Failed setting triangles. Some indices are referencing out of bounds vertices. "
                    "IndexCount: %d, VertexCount: %d",
                    int(count), int(vertexCount));
                return false;
            }
        }
    }
    if (!WriteSubMeshIndices(data, subMesh, indices, count, topology, options))
        return false;
    SubMesh& written = data.subMeshes[subMesh];
    // The caller states that sub-mesh 0 covers the whole mesh, so its range and box are taken from
    // the mesh without reading the indices. The mesh's own box must therefore be up to date
    // already.
    if ((options & kMeshSetTrianglesWholeMesh) != 0 && subMesh == 0)
    {
        written.baseVertex = baseVertex;
        written.firstVertex = 0;
        written.vertexCount = vertexCount;
        written.localAABB = mesh.m_LocalAABB;
    }
    else
    {
        // The base has to be stored before the bounds are computed, because they add it to each
        // index. If the sub-mesh has no indices, the range calculation sets the base back to 0.
        written.baseVertex = baseVertex;
        MeshRecalculateSubMeshVertexRange(mesh, subMesh);
        if ((options & kMeshSetTrianglesSkipBounds) == 0)
            MeshRecalculateSubMeshBounds(mesh, subMesh, true);
    }
    mesh.m_CollisionData.MarkDirty();
    mesh.m_DirtyFlags |= kMeshIndexDirty;
    mesh.m_BonesBounds.clear();
    Notify(mesh);
    return true;
}

bool MeshSetIndices(Mesh& mesh, int32_t subMesh, MeshTopology topology, const int32_t* indices,
                    uint32_t count, bool calculateBounds, uint32_t baseVertex)
{
    // Minus one means the whole mesh: the sub-meshes are cut or extended to a single one, which
    // then receives the indices. Other negative numbers are errors.
    if (subMesh == -1)
    {
        MeshSetSubMeshCount(mesh, 1, true);
        subMesh = 0;
    }
    if (subMesh < 0)
    {
        ErrorStringObject(mesh.GetInstanceID(), "Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    // The indices go on as 32-bit values. A negative one reads as a huge unsigned number, -1 as
    // 4294967295, and so fails the vertex check.
    return MeshSetTriangles(mesh, indices, count, uint32_t(subMesh), topology,
                            calculateBounds ? 0u : kMeshSetTrianglesSkipBounds, baseVertex);
}

void MeshGetTriangles(const Mesh& mesh, dynamic_array<int32_t>& out, uint32_t subMesh, bool applyBaseVertex)
{
    // The output is emptied before the checks, so a failed call gives an empty list and not the
    // contents of an earlier one.
    out.clear();
    const SharedMeshData& data = mesh.GetSharedData();
    if (subMesh >= data.subMeshes.size())
    {
        ErrorStringObject(mesh.GetInstanceID(), "Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    if (IsLinesOrPoints(data.subMeshes[subMesh].topology))
    {
        ErrorStringObject(mesh.GetInstanceID(),
                          "Failed getting triangles. Submesh topology is lines or points.");
        return;
    }
    AppendTriangles(data, data.subMeshes[subMesh], applyBaseVertex, out);
}

void MeshGetAllTriangles(const Mesh& mesh, dynamic_array<int32_t>& out)
{
    out.clear();
    const SharedMeshData& data = mesh.GetSharedData();
    for (const SubMesh& subMesh : data.subMeshes)
    {
        if (IsLinesOrPoints(subMesh.topology))
        {
            ErrorStringObject(mesh.GetInstanceID(),
                              "Failed getting triangles. Submesh topology is lines or points.");
            // A sub-mesh of lines or points is reported and left out, and the rest are still
            // gathered; the result can therefore be partial.
            continue;
        }
        AppendTriangles(data, subMesh, true, out);
    }
}

// Returns the indices as stored, for any topology: strips and quads are not split into triangles
// as MeshGetTriangles does. A strip of 4 indices gives 4 numbers here and up to 6 there.
void MeshGetIndices(const Mesh& mesh, dynamic_array<int32_t>& out, uint32_t subMesh, bool applyBaseVertex)
{
    out.clear();
    const SharedMeshData& data = mesh.GetSharedData();
    if (subMesh >= data.subMeshes.size())
    {
        ErrorStringObject(mesh.GetInstanceID(), "Failed getting indices. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& range = data.subMeshes[subMesh];
    const uint8_t* indices = SubMeshIndices(data, range);
    if (indices == nullptr || !out.resize_uninitialized(range.indexCount))
        return;
    const uint32_t indexSize = IndexFormatSize(data.indexFormat);
    const uint32_t base = applyBaseVertex ? range.baseVertex : 0u;
    for (uint32_t i = 0; i < range.indexCount; ++i)
        out[i] = int32_t(ReadIndex(indices, i, indexSize) + base);
}

int32_t MeshGetTopology(const Mesh& mesh, int32_t subMesh)
{
    const SubMeshList& subMeshes = mesh.GetSharedData().subMeshes;
    // An unknown sub-mesh gives 0 without a message. That is also a number a topology may have, so
    // the result alone does not tell whether the sub-mesh exists.
    if (subMesh < 0 || size_t(subMesh) >= subMeshes.size())
        return 0;
    return int32_t(subMeshes[size_t(subMesh)].topology);
}

uint32_t MeshGetIndexCount(const Mesh& mesh, int32_t subMesh)
{
    const SubMeshList& subMeshes = mesh.GetSharedData().subMeshes;
    if (subMesh < 0 || size_t(subMesh) >= subMeshes.size())
        return 0;
    return subMeshes[size_t(subMesh)].indexCount;
}

void MeshSetSubMeshCount(Mesh& mesh, uint32_t count, bool recalculateBounds)
{
    MeshUnshareData(mesh);
    SharedMeshData& data = *mesh.m_SharedData;
    if (count == 0)
    {
        data.indexBuffer.clear();
        data.subMeshes.clear();
    }
    else if (count < data.subMeshes.size())
    {
        // Relies on the sub-meshes being packed in order: the first one dropped starts where the
        // kept ones end. Its start has to be read before the list is shortened.
        data.indexBuffer.resize_uninitialized(
            std::min<size_t>(data.subMeshes[count].firstByte, data.indexBuffer.size()));
        data.subMeshes.resize(count);
    }
    else if (count > data.subMeshes.size())
    {
        const size_t old = data.subMeshes.size();
        if (!data.subMeshes.resize(count))
            return;
        for (size_t s = old; s < count; ++s)
        {
            data.subMeshes[s] = SubMesh();
            // New sub-meshes are empty and start at the end of the buffer, which keeps the packing
            // intact for the next WriteSubMeshIndices.
            data.subMeshes[s].firstByte = uint32_t(data.indexBuffer.size());
        }
        if (recalculateBounds)
            MeshRecalculateBounds(mesh);
    }
    mesh.m_DirtyFlags |= kMeshIndexDirty;
    Notify(mesh);
}

void MeshSetIndexFormat(Mesh& mesh, IndexFormat format)
{
    // Asking for the current format keeps the indices. A real change discards them and leaves one
    // empty sub-mesh, with no conversion, so the format should be chosen before the triangles are
    // set.
    if (mesh.GetSharedData().indexFormat == format)
        return;
    MeshUnshareData(mesh);
    SharedMeshData& data = *mesh.m_SharedData;
    data.subMeshes.clear();
    data.indexBuffer.clear();
    data.subMeshes.push_back(SubMesh());
    data.indexFormat = format;
    mesh.m_DirtyFlags |= kMeshIndexDirty;
    Notify(mesh);
}

uint32_t MeshGetPrimitiveCount(const Mesh& mesh)
{
    uint32_t total = 0;
    for (const SubMesh& subMesh : mesh.GetSharedData().subMeshes)
    {
        const uint32_t count = subMesh.indexCount;
        switch (subMesh.topology)
        {
            case MeshTopology::kTriangles:
                total += count / 3;
                break;
            case MeshTopology::kTriangleStrip:
                // Counts every step of the strip, including those with repeated corners that
                // AppendTriangles skips, so this can exceed the number of triangles the getters
                // return. The test on count prevents an unsigned wrap.
                total += count >= 2 ? count - 2 : 0;
                break;
            case MeshTopology::kQuads:
                // Quads count as two triangles each, and clearing the low bit drops an incomplete
                // quad: 8 indices give 4, while 6 indices give 3 and then 2.
                total += (count / 2) & ~1u;
                break;
            case MeshTopology::kLines:
                total += count / 2;
                break;
            case MeshTopology::kLineStrip:
                total += count >= 1 ? count - 1 : 0;
                break;
            case MeshTopology::kPoints:
                total += count;
                break;
        }
    }
    return total;
}

// Reverses the bytes of each index in place, using the current index size. Running it twice
// restores the buffer. Between the two, the values are not in native order and must not be read as
// indices.
void MeshByteSwapIndices(Mesh& mesh)
{
    MeshUnshareData(mesh);
    SharedMeshData& data = *mesh.m_SharedData;
    const uint32_t indexSize = IndexFormatSize(data.indexFormat);
    uint8_t* bytes = data.indexBuffer.data();
    for (size_t at = 0; at + indexSize <= data.indexBuffer.size(); at += indexSize)
        std::reverse(bytes + at, bytes + at + indexSize);
}

void MeshRecalculateSubMeshVertexRange(Mesh& mesh, uint32_t subMeshIndex)
{
    MeshUnshareData(mesh);
    SharedMeshData& data = *mesh.m_SharedData;
    if (subMeshIndex >= data.subMeshes.size())
        return;
    SubMesh& subMesh = data.subMeshes[subMeshIndex];
    const uint8_t* indices = SubMeshIndices(data, subMesh);
    if (indices == nullptr)
    {
        // An empty or unreadable range is reset completely, including its base vertex.
        subMesh.baseVertex = 0;
        subMesh.firstVertex = 0;
        subMesh.vertexCount = 0;
        return;
    }
    const uint32_t indexSize = IndexFormatSize(data.indexFormat);
    uint32_t lowest = UINT32_MAX, highest = 0;
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        const uint32_t index = ReadIndex(indices, i, indexSize);
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
    // The range is in raw index values, without the base vertex; add the base to get real vertex
    // numbers. Indices 4, 5 and 7 give first 4 and count 4, so the unused vertex 6 is counted as
    // well.
    subMesh.firstVertex = lowest;
    subMesh.vertexCount = highest - lowest + 1;
}

namespace
{
// The box of the vertices the sub-mesh's indices name, grown in index order.
AABB SubMeshBoundsOf(const SharedMeshData& data, const SubMesh& subMesh, const PositionView* positions)
{
    const uint8_t* indices = SubMeshIndices(data, subMesh);
    MinMaxAABB box;
    if (positions == nullptr || indices == nullptr)
        return BoundsOf(box);
    const uint64_t count = positions->Count();
    const uint64_t base = subMesh.baseVertex;
    // The index size is tested once outside the loops, so each loop reads a fixed width. Both skip
    // vertices beyond the count, and a sub-mesh without usable vertices ends with the empty
    // default box.
    if (IndexFormatSize(data.indexFormat) == 2)
    {
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            uint16_t index;
            std::memcpy(&index, indices + size_t(i) * 2u, 2);
            const uint64_t vertex = index + base;
            if (vertex < count)
                box.Encapsulate(positions->At(size_t(vertex)));
        }
    }
    else
    {
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            uint32_t index;
            std::memcpy(&index, indices + size_t(i) * 4u, 4);
            const uint64_t vertex = index + base;
            if (vertex < count)
                box.Encapsulate(positions->At(size_t(vertex)));
        }
    }
    return BoundsOf(box);
}

// Checks for the two layouts by count first, which rules out most other index lists without
// reading them. Topology plays no part, since the box depends on which vertices are named and not
// on how they are joined.
template <class Index>
bool IndicesNameVerticesInOrder(const uint8_t* bytes, uint32_t indexCount, uint32_t vertexCount)
{
    if (uint64_t(indexCount) == vertexCount)
    {
        // A triangle stream: vertex i is index i.
        for (uint32_t i = 0; i < indexCount; ++i)
        {
            Index index;
            std::memcpy(&index, bytes + size_t(i) * sizeof(Index), sizeof(Index));
            if (uint32_t(index) != i)
                return false;
        }
        return true;
    }
    if (vertexCount % 4 != 0 || uint64_t(indexCount) != uint64_t(vertexCount / 4) * 6)
        return false;
    // Quads: two triangles (v, v + 1, v + 2) and (v + 2, v + 3, v) over each four vertices.
    const uint32_t quads = vertexCount / 4;
    for (uint32_t q = 0; q < quads; ++q)
    {
        // Six indices are read at once, then widened so they compare with 32-bit vertex numbers.
        // For 8 vertices the accepted list is 0 1 2 2 3 0 4 5 6 6 7 4.
        Index read[6];
        std::memcpy(read, bytes + size_t(q) * sizeof(read), sizeof(read));
        uint32_t six[6];
        for (int k = 0; k < 6; ++k)
            six[k] = read[k];
        const uint32_t v = q * 4;
        if (six[0] != v || six[1] != v + 1 || six[2] != v + 2 || six[3] != v + 2 || six[4] != v + 3 ||
            six[5] != v)
            return false;
    }
    return true;
}

// Whether the sub-mesh's indices name every one of the vertexCount vertices, each first named in
// vertex order, in one of the two layouts generated geometry comes in (a triangle stream, or quads
// of two triangles). Its box over its indices is then the box over the vertices grown in the same
// order, bit for bit (a repeated vertex leaves a box unchanged). Only the indices are read, and the
// test stops at the first one out of place.
bool SubMeshNamesVerticesInOrder(const SharedMeshData& data, const SubMesh& subMesh, uint32_t vertexCount)
{
    const uint8_t* indices = SubMeshIndices(data, subMesh);
    // A base vertex shifts the names, so the indices would no longer start at vertex 0 and the
    // shortcut does not apply.
    if (indices == nullptr || subMesh.baseVertex != 0 || vertexCount == 0)
        return false;
    if (IndexFormatSize(data.indexFormat) == 2)
        return IndicesNameVerticesInOrder<uint16_t>(indices, subMesh.indexCount, vertexCount);
    return IndicesNameVerticesInOrder<uint32_t>(indices, subMesh.indexCount, vertexCount);
}
} // namespace

// Updates this sub-mesh's box and leaves the mesh's own box alone. Pass notify as false when
// several sub-meshes are updated in a row and one message at the end is enough.
void MeshRecalculateSubMeshBounds(Mesh& mesh, uint32_t subMeshIndex, bool notify)
{
    MeshUnshareData(mesh);
    SharedMeshData& data = *mesh.m_SharedData;
    if (subMeshIndex >= data.subMeshes.size())
        return;
    // Opened after the data is unshared, so that an in-place view points at the vertex data this
    // mesh now uses.
    PositionView positions;
    const bool havePositions = positions.Open(mesh);
    SubMesh& subMesh = data.subMeshes[subMeshIndex];
    subMesh.localAABB = SubMeshBoundsOf(data, subMesh, havePositions ? &positions : nullptr);
    if (notify)
        MeshNotifyBoundsChanged(mesh);
}

// ---- Bounds ----

void MeshRecalculateBounds(Mesh& mesh)
{
    MeshUnshareData(mesh);
    PositionView positions;
    const bool havePositions = positions.Open(mesh);
    if (mesh.GetVertexCount() == 0 || !havePositions)
    {
        mesh.m_LocalAABB = AABB();
    }
    else
    {
        MinMaxAABB box;
        const uint32_t count = positions.Count();
        for (uint32_t v = 0; v < count; ++v)
            box.Encapsulate(positions.At(v));
        // Blend shape deltas widen the box by each moved position at full strength: a vertex at x
        // = 1 with a delta of 2 brings in x = 3. Deltas that name a missing vertex are skipped.
        for (const BlendShapeVertex& delta : mesh.m_Shapes.vertices)
        {
            if (delta.index < count)
                box.Encapsulate(positions.At(delta.index) + delta.vertex);
        }
        mesh.m_LocalAABB = BoundsOf(box);
    }
    SharedMeshData& data = *mesh.m_SharedData;
    // A sub-mesh that names every vertex shares the mesh's box, unless blend shapes widened that.
    const bool shareable = havePositions && mesh.GetVertexCount() != 0 && mesh.m_Shapes.vertices.empty();
    for (SubMesh& subMesh : data.subMeshes)
    {
        // When the order test passes, the box just computed is reused and the positions are not
        // walked again. Sub-mesh boxes computed the other way cover the undeformed vertices,
        // without the blend shape deltas.
        if (shareable && SubMeshNamesVerticesInOrder(data, subMesh, positions.Count()))
            subMesh.localAABB = mesh.m_LocalAABB;
        else
            subMesh.localAABB = SubMeshBoundsOf(data, subMesh, havePositions ? &positions : nullptr);
    }
    MeshNotifyBoundsChanged(mesh);
}

// Replaces the mesh's box as given. The sub-mesh boxes stay unchanged, and the next
// MeshRecalculateBounds overwrites the value set here.
void MeshSetBounds(Mesh& mesh, const AABB& bounds)
{
    mesh.m_LocalAABB = bounds;
    MeshNotifyBoundsChanged(mesh);
}

// ---- Generation ----

void MeshRecalculateNormals(Mesh& mesh)
{
    MeshUnshareData(mesh);
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount != 0)
    {
        dynamic_array<int32_t> triangles(kMemTempAlloc);
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        dynamic_array<Vector3f> normals(kMemTempAlloc);
        uint32_t stride = 0;
        // The channel is added or converted before positions are read, as that may lay out the
        // vertex data anew. The later steps change no layout, so the pointer stays good until the
        // writes.
        uint8_t* target = WritableChannel(mesh, VertexChannel::kNormal, VertexFormat::kFloat, 3, stride);
        if (target != nullptr && GatherTriangles(mesh, triangles) && PositionsOf(mesh, positions) &&
            normals.resize(vertexCount, Vector3f(0.0f, 0.0f, 0.0f)))
        {
            for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            {
                const int32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
                // The cross product is left unnormalized: its length is twice the triangle's area,
                // so large triangles weigh more in the sum. Corners (0, 0, 0), (2, 0, 0) and (0,
                // 2, 0) add (0, 0, 4) to each corner.
                const Vector3f n = Cross(positions[i1] - positions[i0], positions[i2] - positions[i0]);
                normals[i0] = normals[i0] + n;
                normals[i1] = normals[i1] + n;
                normals[i2] = normals[i2] + n;
            }
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                Vector3f n = normals[v];
                const float squared = SqrMagnitude(n);
                // A vertex that no triangle uses, or whose contributions cancel out, keeps a zero
                // normal instead of being divided by zero.
                if (squared != 0.0f)
                    n = n / std::sqrt(squared);
                std::memcpy(target + size_t(v) * stride, &n, sizeof(n));
            }
        }
    }
    mesh.m_DirtyFlags |= kMeshVertexDirty;
    Notify(mesh);
}

void MeshRecalculateTangents(Mesh& mesh)
{
    MeshUnshareData(mesh);
    const uint32_t vertexCount = mesh.GetVertexCount();
    uint32_t stride = 0;
    uint8_t* target = WritableChannel(mesh, VertexChannel::kTangent, VertexFormat::kFloat, 4, stride);
    if (vertexCount != 0 && target != nullptr)
    {
        dynamic_array<int32_t> triangles(kMemTempAlloc);
        const bool haveTriangles = GatherTriangles(mesh, triangles) && !triangles.empty();
        const VertexData& vertices = mesh.GetVertexData();
        dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
        dynamic_array<Vector2f> uvs(kMemTempAlloc);
        dynamic_array<TangentFrameContribution> frames(kMemTempAlloc);
        // The chain stops at the first failure, and its order matters: the arrays are sized before
        // their first elements are addressed. Together with the test for a nonzero vertex count,
        // that makes the [0] accesses valid.
        const bool computable = haveTriangles && vertices.HasChannel(VertexChannel::kNormal) &&
                                vertices.HasChannel(VertexChannel::kTexCoord0) &&
                                PositionsOf(mesh, positions) && normals.resize_uninitialized(vertexCount) &&
                                uvs.resize_uninitialized(vertexCount) &&
                                MeshExtractChannel(mesh, VertexChannel::kNormal, 3, &normals[0].x) &&
                                MeshExtractChannel(mesh, VertexChannel::kTexCoord0, 2, &uvs[0].x) &&
                                frames.resize(vertexCount, TangentFrameContribution());
        if (computable)
        {
            for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            {
                const int32_t corners[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
                TangentFrameContribution contributions[3];
                ComputeTriangleTangentContributions(positions[corners[0]], positions[corners[1]],
                                                    positions[corners[2]], uvs[corners[0]], uvs[corners[1]],
                                                    uvs[corners[2]], contributions);
                for (int c = 0; c < 3; ++c)
                {
                    // Vertices shared between triangles add up the contributions of each, and the
                    // sum becomes one tangent afterwards. Vertices split along a UV seam have
                    // separate sums and so keep separate tangents.
                    TangentFrameContribution& sum = frames[corners[c]];
                    sum.tangent.x += contributions[c].tangent.x;
                    sum.tangent.y += contributions[c].tangent.y;
                    sum.tangent.z += contributions[c].tangent.z;
                    sum.binormal.x += contributions[c].binormal.x;
                    sum.binormal.y += contributions[c].binormal.y;
                    sum.binormal.z += contributions[c].binormal.z;
                }
            }
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                float tangent[4];
                // The vertex normal joins in here, so tangents have to be rebuilt after the
                // normals change, not before.
                FinalizeVertexTangent(frames[v], normals[v], tangent);
                std::memcpy(target + size_t(v) * stride, tangent, sizeof(tangent));
            }
        }
        else
        {
            // Without usable triangles, normals or first UV set, each vertex gets the x axis with
            // handedness 1, so the channel holds defined values.
            const float identity[4] = {1.0f, 0.0f, 0.0f, 1.0f};
            for (uint32_t v = 0; v < vertexCount; ++v)
                std::memcpy(target + size_t(v) * stride, identity, sizeof(identity));
        }
    }
    mesh.m_DirtyFlags |= kMeshVertexDirty;
    Notify(mesh);
}

// ---- Clearing and copying ----

void MeshClear(Mesh& mesh, bool keepVertexLayout)
{
    MeshUnshareData(mesh);
    SharedMeshData& data = *mesh.m_SharedData;
    // Read before anything is cleared, because clearing can drop the channels and the final call
    // has to mark the ones that were there.
    const uint32_t channelsBefore = data.vertexData.GetChannelMask();
    data.subMeshes.clear();
    // A cleared mesh keeps one empty sub-mesh, so sub-mesh 0 can be given triangles straight away.
    data.subMeshes.push_back(SubMesh());
    mesh.m_Shapes.Clear();
    data.indexBuffer.clear();
    if (data.vertexData.GetVertexCount() != 0)
    {
        // Keeping the layout resizes to zero vertices under the same channel mask; otherwise the
        // channels go as well.
        if (keepVertexLayout)
            MeshResizeVertices(mesh, 0, channelsBefore);
        else
            data.vertexData.Clear();
        mesh.m_DirtyFlags |= kMeshVertexDirty;
    }
    MeshClearSkinCaches(mesh);
    MeshSetChannelsDirty(mesh, channelsBefore, true);
}

void MeshCopyTransformed(Mesh& mesh, const Mesh& source, const Matrix4x4f& matrix)
{
    // Copying a mesh onto itself does nothing, even with a matrix that would move it.
    if (&mesh == &source)
        return;
    MeshUnshareData(mesh);
    SharedMeshData& data = *mesh.m_SharedData;
    const SharedMeshData& from = source.GetSharedData();
    data.vertexData = from.vertexData;
    data.indexBuffer = from.indexBuffer;
    data.indexFormat = from.indexFormat;
    data.subMeshes = from.subMeshes;
    VertexData& vertices = data.vertexData;
    const uint32_t count = vertices.GetVertexCount();
    // The three channels are read and written as floats whatever their stored formats.
    dynamic_array<float> values(kMemTempAlloc);
    // Sized for the widest channel, the four-float tangents, and reused for the three-float
    // positions and normals.
    if (count != 0 && values.resize_uninitialized(size_t(count) * 4u))
    {
        // Values are read from the source and written to the copy, so each channel is transformed
        // once from untouched input. A channel the source lacks is skipped.
        if (MeshExtractChannel(source, VertexChannel::kPosition, 3, values.data()))
        {
            for (uint32_t v = 0; v < count; ++v)
            {
                float* p = &values[size_t(v) * 3u];
                const Vector3f moved = matrix.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
                p[0] = moved.x, p[1] = moved.y, p[2] = moved.z;
            }
            WriteChannelFloats(vertices, VertexChannel::kPosition, 3, values.data());
        }
        Matrix4x4f inverse;
        // A matrix without an inverse, such as one with a zero scale, falls back to identity:
        // normals are then normalized but not turned.
        if (!Matrix4x4Invert(matrix, inverse))
            Matrix4x4fSetIdentity(inverse);
        if (MeshExtractChannel(source, VertexChannel::kNormal, 3, values.data()))
        {
            for (uint32_t v = 0; v < count; ++v)
            {
                float* n = &values[size_t(v) * 3u];
                // The inverse transpose of the upper 3x3: column i of the inverse dotted with n.
                const Vector3f t(
                    inverse.Get(0, 0) * n[0] + inverse.Get(1, 0) * n[1] + inverse.Get(2, 0) * n[2],
                    inverse.Get(0, 1) * n[0] + inverse.Get(1, 1) * n[1] + inverse.Get(2, 1) * n[2],
                    inverse.Get(0, 2) * n[0] + inverse.Get(1, 2) * n[1] + inverse.Get(2, 2) * n[2]);
                const Vector3f turned = NormalizedOrZero(t);
                n[0] = turned.x, n[1] = turned.y, n[2] = turned.z;
            }
            WriteChannelFloats(vertices, VertexChannel::kNormal, 3, values.data());
        }
        if (MeshExtractChannel(source, VertexChannel::kTangent, 4, values.data()))
        {
            for (uint32_t v = 0; v < count; ++v)
            {
                float* t = &values[size_t(v) * 4u];
                // Tangents lie along the surface, so the matrix itself applies to them, without
                // its translation.
                const Vector3f turned = NormalizedOrZero(matrix.MultiplyVector3(Vector3f(t[0], t[1], t[2])));
                t[0] = turned.x, t[1] = turned.y, t[2] = turned.z; // w (the handedness) is kept
            }
            WriteChannelFloats(vertices, VertexChannel::kTangent, 4, values.data());
        }
    }
    mesh.m_LocalAABB = source.m_LocalAABB;
    mesh.m_CollisionData.MarkDirty();
    mesh.m_DirtyFlags |= kMeshVertexDirty;
    MeshClearSkinCaches(mesh);
    MeshSetChannelsDirty(mesh, vertices.GetChannelMask(), true);
}

// The mesh's box is not touched. If the shapes had widened it, call MeshRecalculateBounds
// afterwards to bring it back to the plain vertices.
void MeshClearBlendShapes(Mesh& mesh)
{
    mesh.m_Shapes.Clear();
    mesh.m_BonesBounds.clear();
    mesh.m_DirtyFlags |= kMeshVertexDirty;
    Notify(mesh);
}

// ---- Channel reads ----

bool MeshExtractChannel(const Mesh& mesh, VertexChannel channel, uint32_t dimension, float* out)
{
    // Reads a channel as packed floats in the requested width, whatever its stored format. The
    // output needs room for vertex count times dimension floats. A missing channel or bad argument
    // returns false before the output is written.
    const VertexData& vertices = mesh.GetVertexData();
    const uint32_t count = vertices.GetVertexCount();
    if (dimension < 1 || dimension > 4 || uint32_t(channel) >= kVertexChannelCount)
        return false;
    uint32_t stride = 0;
    if (out == nullptr || vertices.GetChannelPointer(channel, stride) == nullptr)
        return false;
    // Zeroed first, so a component the conversion does not write reads as 0.
    std::memset(out, 0, size_t(count) * dimension * sizeof(float));
    const VertexData target = FloatArrayLayout(count, channel, dimension);
    ConvertVertexChannels(count, VertexChannelBit(channel), vertices.GetStreams(), vertices.GetChannels(),
                          vertices.GetData(), target.GetStreams(), target.GetChannels(),
                          reinterpret_cast<uint8_t*>(out));
    return true;
}

bool MeshExtractVertices(const Mesh& mesh, Vector3f* out)
{
    // A mesh without vertices counts as success, even with a null output, since there is nothing
    // to write. PositionsOf depends on this for empty meshes.
    return mesh.GetVertexCount() == 0 ||
           MeshExtractChannel(mesh, VertexChannel::kPosition, 3, out != nullptr ? &out->x : nullptr);
}

bool MeshExtractColors32(const Mesh& mesh, ColorRGBA32* out)
{
    const VertexData& vertices = mesh.GetVertexData();
    if (out == nullptr)
        return false;
    uint32_t stride = 0;
    // The usual byte format is copied directly, four bytes a vertex at the stream's stride, with
    // no conversion.
    if (const uint8_t* at = vertices.GetChannelPointer(VertexChannel::kColor, kMeshColorFormat, 4, stride))
    {
        for (uint32_t v = 0; v < vertices.GetVertexCount(); ++v)
            std::memcpy(&out[v], at + size_t(v) * stride, 4);
        return true;
    }
    // Other stored forms are converted into the byte colour layout.
    if (vertices.GetChannelPointer(VertexChannel::kColor, stride) == nullptr)
        return false;
    // Every element starts from the default colour, so whatever the conversion leaves alone still
    // has a defined value.
    std::fill_n(out, vertices.GetVertexCount(), ColorRGBA32());
    VertexData target(kMemTempAlloc);
    target.SetSingleChannel(vertices.GetVertexCount(), VertexChannel::kColor, kMeshColorFormat, 4);
    ConvertVertexChannels(vertices.GetVertexCount(), VertexChannelBit(VertexChannel::kColor),
                          vertices.GetStreams(), vertices.GetChannels(), vertices.GetData(),
                          target.GetStreams(), target.GetChannels(), reinterpret_cast<uint8_t*>(out));
    return true;
}

bool MeshExtractColors(const Mesh& mesh, ColorRGBAf* out)
{
    // The output is treated as packed floats from its first component. Null is passed on as null,
    // which MeshExtractChannel answers with false.
    return MeshExtractChannel(mesh, VertexChannel::kColor, 4, out != nullptr ? &out->r : nullptr);
}

bool MeshExtractUv(const Mesh& mesh, int uvSet, int dimension, float* out)
{
    // The range is checked here because a set number outside 0 to 7 would name a channel that is
    // not a UV set, and MeshExtractChannel could accept it as a valid one.
    if (uvSet < 0 || uvSet >= 8 || dimension < 1 || dimension > 4)
        return false;
    return MeshExtractChannel(mesh, VertexChannel(uint32_t(VertexChannel::kTexCoord0) + uint32_t(uvSet)),
                              uint32_t(dimension), out);
}
