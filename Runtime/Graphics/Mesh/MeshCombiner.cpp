/*
 * Builds one target mesh out of chosen sub-meshes of several source meshes. MeshCombineMeshes
 * filters the instances and picks the index width, then has the vertices written, then the
 * indices, then the bounds, and last converts the vertex data to the formats the device draws. The
 * vertex step must come first: it empties the target's sub-meshes and index buffer, and the index
 * step reads the new vertex count. Both steps walk the same instance list in the same order and
 * add up the sub-mesh vertex counts, which is what makes an instance's indices land on its own
 * vertices.
 */
#include "Runtime/Graphics/Mesh/MeshCombiner.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"

namespace
{
// Weights and indices are added to or taken from the combined layout as a pair, so the target does
// not end up with one and not the other.
constexpr uint32_t kSkinChannels =
    VertexChannelBit(VertexChannel::kBlendWeight) | VertexChannelBit(VertexChannel::kBlendIndices);
constexpr int kUvSetCount = 8;
// Column lengths closer than this count as a uniform scale.
constexpr float kUniformScaleTolerance = 1e-5f;

// Relies on the texture coordinate channels being consecutive enumerators: set 3 is kTexCoord0 +
// 3. The set must lie in 0 to kUvSetCount - 1, as nothing is checked here.
VertexChannel UvChannel(int set)
{
    return VertexChannel(int(VertexChannel::kTexCoord0) + set);
}

// x and y are the scale, z and w the offset. The comparison is exact, so a scale of 0.9999 still
// counts as a change and is applied.
bool IsIdentityScaleOffset(const Vector4f& v)
{
    return v.x == 1.0f && v.y == 1.0f && v.z == 0.0f && v.w == 0.0f;
}

// Does no range check. subMeshIndex must already be known to be valid, which MeshCombineMeshes
// ensures; a negative one would turn into a huge size_t here.
const SubMesh& InstanceSubMesh(const CombineInstance& instance)
{
    return instance.mesh->GetSharedData().subMeshes[size_t(instance.subMeshIndex)];
}

// The vertex data a channel is read from: the additional streams mesh when it has the channel,
// otherwise the instance's own mesh. Both are read with the same vertex numbers, which is why
// MeshCombineMeshes demands equal vertex counts of them.
const VertexData& SourceData(const CombineInstance& instance, VertexChannel channel)
{
    const Mesh* source = instance.mesh;
    CombineInstanceSourceForChannel(instance, int(channel), source);
    return source->GetVertexData();
}

// True when either mesh of the instance has the channel, because SourceData falls back to the
// instance's own mesh.
bool InstanceHasChannel(const CombineInstance& instance, VertexChannel channel)
{
    return SourceData(instance, channel).HasChannel(channel);
}

// A channel's elements as format x dimension, read in place when stored that way and through a
// converted copy otherwise.
class ChannelReader
{
public:
    // False when the channel is absent or its conversion fails; At must not be used then. A
    // pointer read in place stays valid only as long as data keeps its block.
    bool Open(const VertexData& data, VertexChannel channel, VertexFormat format, uint32_t dimension)
    {
        m_Pointer = nullptr;
        if (!data.HasChannel(channel))
            return false;
        m_Pointer = data.GetChannelPointer(channel, format, dimension, m_Stride);
        if (m_Pointer != nullptr)
            return true;
        VertexChannelFormats formats;
        // Just the requested channel's entry is replaced. The other defaults have no effect, since
        // the copy's mask names this one channel.
        std::copy(std::begin(kDefaultChannelFormats), std::end(kDefaultChannelFormats), formats);
        formats[size_t(channel)] = ChannelFormat{format, uint8_t(dimension)};
        // The channel is converted for the whole vertex data, not for one sub-mesh, so At takes
        // the same vertex numbers whether or not a conversion took place.
        if (!m_Converted.CopyWithLayout(0, data, VertexChannelBit(channel), kStreamsSingle, formats))
            return false;
        m_Pointer = m_Converted.GetChannelPointer(channel, format, dimension, m_Stride);
        return m_Pointer != nullptr;
    }
    // Widened before the multiplication: vertex 100,000,000 at a stride of 48 lies 4,800,000,000
    // bytes in, which 32 bits cannot hold.
    const uint8_t* At(uint32_t vertex) const { return m_Pointer + size_t(vertex) * m_Stride; }
    uint32_t Stride() const { return m_Stride; }

private:
    // Kept as a member so that a pointer into the converted copy lives as long as the reader does.
    VertexData m_Converted;
    const uint8_t* m_Pointer = nullptr;
    uint32_t m_Stride = 0;
};

// Writes one channel of the target.
struct ChannelWriter
{
    // The pointer is null when the target lacks the channel, and CombineVertices tests for that
    // before it writes. It points straight into the vertex block, so a writer has to be made after
    // the block got its final size.
    ChannelWriter(VertexData& data, VertexChannel channel)
    {
        pointer = data.GetChannelPointer(channel, stride);
    }
    uint8_t* At(uint32_t vertex) const { return pointer + size_t(vertex) * stride; }
    uint8_t* pointer = nullptr;
    uint32_t stride = 0;
};

// The strict comparison sends lengths up to 1e-5, and a NaN length too, to the zero vector instead
// of dividing by them. TransformNormals repeats this threshold, so the two must change together.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Expanded along the first row; the translation plays no part. A negative result means the
// transform mirrors: a scale of (-1, 1, 1) gives -1, while (-1, -1, 1) is a half turn and gives 1.
float UpperDeterminant(const Matrix4x4f& m)
{
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

// Copies the bytes because the address need not be aligned for T, and reading through a cast
// pointer would break the aliasing rules. T has to be trivially copyable.
template <class T>
T Read(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

template <class T>
void Write(uint8_t* at, const T& value)
{
    std::memcpy(at, &value, sizeof(T));
}

// What ComputeLayout works out over all instances before the target is touched; CombineVertices
// sizes the vertex block and the bind poses from it.
struct CombinedLayout
{
    // 64 bits wide so that the sum of many 32-bit counts cannot wrap before CombineVertices
    // compares it with UINT32_MAX.
    uint64_t vertexCount = 0;
    uint32_t mask = 0;
    VertexChannelFormats formats;
    bool hasSkin = false;
    // The sum over the instances, with a repeated mesh counted each time: two instances of a mesh
    // with 30 bind poses give 60.
    size_t bindPoseCount = 0;
};

// Whether the vertex data already has exactly the combined layout (channels, formats and streams).
bool HasLayout(const VertexData& data, const CombinedLayout& layout, const VertexStreamsLayout& streams)
{
    // Missing or inconsistent data cannot be reused, and neither can a different channel set;
    // these cheap tests come before a layout is built for comparison.
    if (!data.IsConsistent() || data.GetData() == nullptr || data.GetChannelMask() != layout.mask)
        return false;
    // The wanted layout is built with the data's own vertex count, so the stream records can be
    // compared byte for byte. A false answer costs just a new block, whereas a wrong true would
    // let the writers run over a different arrangement.
    VertexData wanted;
    wanted.BuildLayout(data.GetVertexCount(), layout.mask, 0, streams, layout.formats);
    return VertexChannelsEqual(wanted.GetChannels(), data.GetChannels()) &&
           std::memcmp(wanted.GetStreams(), data.GetStreams(), sizeof(StreamInfo) * kMaxVertexStreams) == 0;
}

// What clearing the mesh does, except to its vertices, which the caller lays out or keeps.
void ClearKeepingVertices(Mesh& mesh)
{
    SharedMeshData& data = mesh.GetWritableSharedData();
    // The old channels are marked dirty here because the combined mask may lack some of them, and
    // CombineVertices later marks just the new ones.
    const uint32_t channelsBefore = data.vertexData.GetChannelMask();
    data.subMeshes.clear();
    // Leaves one sub-mesh rather than none until CombineIndicesCovering sets the real count.
    data.subMeshes.push_back(SubMesh());
    mesh.m_Shapes.Clear();
    // Emptied but not released: the combined indices are written into the same block.
    if (!data.indexBuffer.resize_uninitialized(0))
        data.indexBuffer.clear();
    mesh.m_DirtyFlags |= kMeshVertexDirty;
    MeshClearSkinCaches(mesh);
    MeshSetChannelsDirty(mesh, channelsBefore, true);
}

// The sub-mesh's triangles with its base vertex applied: read straight from a triangle list whose
// range lies inside the index buffer, through MeshGetTriangles for the other topologies.
void AppendInstanceTriangles(const Mesh& mesh, uint32_t subMeshIndex, dynamic_array<int32_t>& out)
{
    // Appends to out without clearing it, so the caller empties the list between instances.
    // subMeshIndex must be valid.
    const SharedMeshData& data = mesh.GetSharedData();
    const SubMesh& subMesh = data.subMeshes[subMeshIndex];
    const uint32_t size = IndexFormatSize(data.indexFormat);
    // The start is compared with the size before it is subtracted, otherwise the unsigned
    // difference could wrap. In a 600-byte buffer, 150 16-bit indices from byte 300 need exactly
    // the 300 bytes left and pass; 151 need 302 and do not.
    const bool inside = subMesh.firstByte % size == 0 && subMesh.firstByte <= data.indexBuffer.size() &&
                        uint64_t(subMesh.indexCount) * size <= data.indexBuffer.size() - subMesh.firstByte;
    if (subMesh.topology != MeshTopology::kTriangles || !inside)
    {
        // Triangle lists whose range leaves the index buffer take this path too, not just the
        // other topologies.
        MeshGetTriangles(mesh, out, subMeshIndex, true);
        return;
    }
    const size_t start = out.size();
    if (!out.resize_uninitialized(start + subMesh.indexCount))
        return;
    const uint8_t* indices = data.indexBuffer.data() + subMesh.firstByte;
    int32_t* to = out.data() + start;
    if (size == 2)
        for (uint32_t k = 0; k < subMesh.indexCount; ++k)
            to[k] = int32_t(Read<uint16_t>(indices + 2 * k) + subMesh.baseVertex);
    else
        for (uint32_t k = 0; k < subMesh.indexCount; ++k)
            to[k] = int32_t(Read<uint32_t>(indices + 4 * k) + subMesh.baseVertex);
}

// A 16-bit triangle list whose range lies inside its index buffer: read in place.
const uint8_t* InPlaceTriangles16(const Mesh& mesh, uint32_t subMeshIndex)
{
    // Returns null when the list cannot be read this way. The pointer leads into the source's own
    // index buffer and the values lack the base vertex, which the callers add themselves.
    const SharedMeshData& data = mesh.GetSharedData();
    const SubMesh& subMesh = data.subMeshes[subMeshIndex];
    if (data.indexFormat != IndexFormat::kUInt16 || subMesh.topology != MeshTopology::kTriangles ||
        subMesh.firstByte % 2 != 0 || subMesh.firstByte > data.indexBuffer.size() ||
        uint64_t(subMesh.indexCount) * 2 > data.indexBuffer.size() - subMesh.firstByte)
        return nullptr;
    return data.indexBuffer.data() + subMesh.firstByte;
}

// Writes count indices moved by offset, in reverse order when mirrored. True when one of them names
// a vertex outside [first, end) of its source or past the combined vertices.
template <class Index, class Fetch>
bool WriteInstanceIndices(size_t count, bool mirrored, const Fetch& fetch, int64_t first, int64_t end,
                          int64_t offset, int64_t vertexCount, uint8_t* to)
{
    // Indices are written even when they lie outside; the flag is gathered over the whole list,
    // and the caller uses it to have MeshSetTriangles validate them.
    bool outside = false;
    for (size_t k = 0; k < count; ++k)
    {
        // Reading the list backwards flips the winding of each triangle: 0 1 2 3 4 5 becomes 5 4 3
        // 2 1 0. The order of the triangles is reversed along with it.
        const int32_t source = fetch(mirrored ? count - 1 - k : k);
        // The offset moves a source vertex to its combined place. A sub-mesh starting at vertex
        // 100 and placed at 250 has offset 150, so vertex 103 becomes 253.
        const int64_t index = int64_t(source) + offset;
        // Plain | keeps the loop free of branches. A base vertex sum beyond the int32_t range
        // arrives as a negative source and is caught by the first test, since first is at least 0.
        outside |= (source < first) | (source >= end) | (index >= vertexCount);
        Write(to + sizeof(Index) * k, Index(index));
    }
    return outside;
}

// Writes count 16-bit indices plus shift, in reverse order when mirrored.
template <class Index>
void WriteShiftedIndices(const uint8_t* from, size_t count, bool mirrored, uint32_t shift, uint8_t* to)
{
    // Checks nothing, so it may be used only after RangeCoverage has seen each index inside the
    // range. The shift works modulo the index width, which lets a move downwards be passed as
    // unsigned: for a move of -50 the shift is 4294967246, and 70 plus it wraps to 20.
    if (mirrored)
    {
        for (size_t k = 0; k < count; ++k)
            Write(to + sizeof(Index) * k, Index(Read<uint16_t>(from + 2 * (count - 1 - k)) + shift));
        return;
    }
    for (size_t k = 0; k < count; ++k)
        Write(to + sizeof(Index) * k, Index(Read<uint16_t>(from + 2 * k) + shift));
}

// 0 when neither mesh of the instance has the set, so that it does not affect the maximum taken in
// ComputeLayout.
uint32_t SourceUvDimension(const CombineInstance& instance, int set)
{
    const VertexData& data = SourceData(instance, UvChannel(set));
    return data.HasChannel(UvChannel(set)) ? data.GetChannel(UvChannel(set)).Dimension() : 0u;
}

// The union of what the instances have. A channel that just one instance has is given to all
// vertices, and the Combine functions fill in a default for the instances without it.
CombinedLayout ComputeLayout(const CombineInstances& instances)
{
    CombinedLayout layout;
    uint32_t uvDimensions[kUvSetCount] = {};
    for (const CombineInstance& instance : instances)
    {
        layout.vertexCount += InstanceSubMesh(instance).vertexCount;
        layout.mask |= instance.mesh->GetVertexData().GetChannelMask();
        if (instance.additionalStreamsMesh != nullptr)
            layout.mask |= instance.additionalStreamsMesh->GetVertexData().GetChannelMask();
        for (int set = 0; set < kUvSetCount; ++set)
            uvDimensions[set] = std::max(uvDimensions[set], SourceUvDimension(instance, set));
        const bool hasUv0 = InstanceHasChannel(instance, VertexChannel::kTexCoord0);
        const Vector4f* scaleOffsets[2] = {&instance.lightmapScaleOffset,
                                           &instance.realtimeLightmapScaleOffset};
        // An instance with a lightmap scale and offset but no channel for that set needs one
        // added, or there would be nowhere to bake them in. CombineUvSet then fills the set from a
        // lower one and applies them.
        for (int set = 1; set <= 2; ++set)
            if (hasUv0 && !InstanceHasChannel(instance, UvChannel(set)) &&
                !IsIdentityScaleOffset(*scaleOffsets[set - 1]))
            {
                layout.mask |= VertexChannelBit(UvChannel(set));
                uvDimensions[set] = std::max(uvDimensions[set], SourceUvDimension(instance, 0));
            }
        const SharedMeshData& data = instance.mesh->GetSharedData();
        // One instance with both weights and bind poses is enough to give the whole target a skin.
        if (MeshHasBoneWeights(*instance.mesh) && !data.bindPoses.empty())
            layout.hasSkin = true;
        // Counted for unskinned instances as well. CombineVertices moves its bone offset on by the
        // same amounts, so the two must stay in step or the copies would leave the resized array.
        layout.bindPoseCount += data.bindPoses.size();
    }
    // Without a skin the channels are removed even if a source has them, as weights with no bind
    // poses behind them are not carried over.
    if (layout.hasSkin)
        layout.mask |= kSkinChannels;
    else
        layout.mask &= ~kSkinChannels;
    // Apart from the UV sets the channels keep the default formats, because the Combine functions
    // write fixed types such as Vector3f straight into them. A change of those defaults has to be
    // matched there.
    std::copy(std::begin(kDefaultChannelFormats), std::end(kDefaultChannelFormats), layout.formats);
    uint32_t previous = 0;
    for (int set = 0; set < kUvSetCount; ++set)
    {
        if ((layout.mask & VertexChannelBit(UvChannel(set))) == 0)
            continue;
        uint32_t dimension = uvDimensions[set] != 0 ? uvDimensions[set] : 2u;
        // A set is at least as wide as the present set before it, and at most 4 wide: dimensions
        // 3, 2 and 4 become 3, 3 and 4. A set that CombineUvSet fills from a lower one therefore
        // has room for all of that set's components.
        dimension = std::min(std::max(dimension, previous), 4u);
        layout.formats[size_t(UvChannel(set))] = ChannelFormat{VertexFormat::kFloat, uint8_t(dimension)};
        previous = dimension;
    }
    return layout;
}

// The sub-mesh's elements of a channel stored as the target stores them.
template <size_t kBytes>
void CopyElements(const ChannelReader& reader, const SubMesh& subMesh, const ChannelWriter& out,
                  uint32_t base)
{
    // Pointers and strides in locals: the byte stores could otherwise alias them.
    const uint8_t* from = reader.At(subMesh.firstVertex);
    uint8_t* to = out.At(base);
    const size_t fromStride = reader.Stride();
    const size_t toStride = out.stride;
    // The two strides advance separately, as source and target may interleave different channels.
    // The reader must have been opened in the target's format with elements of kBytes; the
    // constant size lets each copy compile to a few moves.
    for (uint32_t v = 0, count = subMesh.vertexCount; v < count; ++v, from += fromStride, to += toStride)
        std::memcpy(to, from, kBytes);
}

// Three floats at from, gathered lane by lane for four vertices a stride apart: x, y and z of each.
struct Lanes3
{
    __m128 x, y, z;
};

// x, y, z of the three floats at from, 0 in the last lane; read straight from memory (no 16-byte read
// past the 12 bytes, and no narrow stores for a wide load to wait on).
inline __m128 LoadXYZ(const uint8_t* from)
{
    // Loads x and y as one 8-byte unit, which needs no alignment; z is loaded with zeros above it
    // and then moved into the upper half.
    const __m128 xy = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(from)));
    const __m128 z = _mm_load_ss(reinterpret_cast<const float*>(from + 8));
    return _mm_movelh_ps(xy, z);
}

// Writes exactly 12 bytes. A 16-byte store would overwrite the channel that follows in an
// interleaved stream, or run past the end of the block at the last vertex.
inline void StoreXYZ(__m128 v, uint8_t* to)
{
    _mm_store_sd(reinterpret_cast<double*>(to), _mm_castps_pd(v));
    _mm_store_ss(reinterpret_cast<float*>(to + 8), _mm_movehl_ps(v, v));
}

inline Lanes3 Load4(const uint8_t* from, size_t stride)
{
    __m128 a = LoadXYZ(from);
    __m128 b = LoadXYZ(from + stride);
    __m128 c = LoadXYZ(from + 2 * stride);
    __m128 d = LoadXYZ(from + 3 * stride);
    // Turns four vectors into three lanes: a becomes the four x values, b the four y values and c
    // the four z values. The fourth row holds the zeros from LoadXYZ and is dropped.
    _MM_TRANSPOSE4_PS(a, b, c, d);
    return Lanes3{a, b, c};
}

inline void Store4(const Lanes3& lanes, uint8_t* to, size_t stride)
{
    __m128 a = lanes.x;
    __m128 b = lanes.y;
    __m128 c = lanes.z;
    // The transpose needs a fourth row; its zeros end up in the last lane of each vector, which
    // StoreXYZ does not write.
    __m128 d = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(a, b, c, d);
    StoreXYZ(a, to);
    StoreXYZ(b, to + stride);
    StoreXYZ(c, to + 2 * stride);
    StoreXYZ(d, to + 3 * stride);
}

// m (column-major 3 x 3, or the upper part of a 4 x 4 whose columns are columnStride floats apart)
// times four vectors, summed in the order of the scalar MultiplyVector3 so the results are the same
// bits.
inline Lanes3 Multiply4(const float* m, int columnStride, const Lanes3& v)
{
    // Row r is gathered across the columns: row 1 reads elements 1, 5 and 9 of a 4 x 4, and 1, 4
    // and 7 of a 3 x 3.
    const int c1 = columnStride;
    const int c2 = 2 * columnStride;
    auto row = [&](int r)
    {
        // Float addition is not associative, so x and y are summed first and z is added last.
        // Another order, or a fused multiply-add, could change the last bit between vertices
        // handled in fours and those in the scalar tail.
        return _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[r]), v.x), _mm_mul_ps(_mm_set1_ps(m[c1 + r]), v.y)),
            _mm_mul_ps(_mm_set1_ps(m[c2 + r]), v.z));
    };
    return Lanes3{row(0), row(1), row(2)};
}

// Positions moved as points by m, four at a time; the same bits as MultiplyPoint3.
void TransformPoints(const Matrix4x4f& m, const uint8_t* from, uint32_t fromStride, uint8_t* to,
                     uint32_t toStride, uint32_t count)
{
    uint32_t v = 0;
    // Elements 12 to 14 are the translation column of the column-major matrix. There is no
    // division by w.
    const __m128 tx = _mm_set1_ps(m.m_Data[12]);
    const __m128 ty = _mm_set1_ps(m.m_Data[13]);
    const __m128 tz = _mm_set1_ps(m.m_Data[14]);
    for (; v + 4 <= count; v += 4)
    {
        Lanes3 p = Multiply4(m.m_Data, 4, Load4(from + size_t(v) * fromStride, fromStride));
        p.x = _mm_add_ps(p.x, tx);
        p.y = _mm_add_ps(p.y, ty);
        p.z = _mm_add_ps(p.z, tz);
        Store4(p, to + size_t(v) * toStride, toStride);
    }
    // The one to three vertices left over, or all of them when count is below 4: with 10 vertices
    // two rounds handle 8 and this loop does 2.
    for (; v < count; ++v)
        Write(to + size_t(v) * toStride, m.MultiplyPoint3(Read<Vector3f>(from + size_t(v) * fromStride)));
}

// Normals turned by the 3 x 3 matrix and normalised, four at a time; the same bits as
// NormalizedOrZero(m.MultiplyVector3(n)).
void TransformNormals(const Matrix3x3f& m, const uint8_t* from, uint32_t fromStride, uint8_t* to,
                      uint32_t toStride, uint32_t count)
{
    uint32_t v = 0;
    // Must equal the limit in NormalizedOrZero, which the tail below uses; otherwise a tiny normal
    // would come out differently depending on its place in the range.
    const __m128 threshold = _mm_set1_ps(1e-5f);
    for (; v + 4 <= count; v += 4)
    {
        Lanes3 n = Multiply4(m.m_Data, 3, Load4(from + size_t(v) * fromStride, fromStride));
        const __m128 squared =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(n.x, n.x), _mm_mul_ps(n.y, n.y)), _mm_mul_ps(n.z, n.z));
        const __m128 length = _mm_sqrt_ps(squared);
        // Lanes that are too short, or NaN, get an all-zero mask. Their division may give infinity
        // or NaN, and the masking turns that into 0 without a branch.
        const __m128 keep = _mm_cmpgt_ps(length, threshold);
        n.x = _mm_and_ps(keep, _mm_div_ps(n.x, length));
        n.y = _mm_and_ps(keep, _mm_div_ps(n.y, length));
        n.z = _mm_and_ps(keep, _mm_div_ps(n.z, length));
        Store4(n, to + size_t(v) * toStride, toStride);
    }
    for (; v < count; ++v)
        Write(to + size_t(v) * toStride,
              NormalizedOrZero(m.MultiplyVector3(Read<Vector3f>(from + size_t(v) * fromStride))));
}

// Takes one of three ways: a plain copy without matrices, a batch transform with them, and a
// constant point when the source has no positions.
void CombinePositions(const CombineInstance& instance, const SubMesh& subMesh, bool useMatrices,
                      const ChannelWriter& out, uint32_t base)
{
    ChannelReader reader;
    const bool present = reader.Open(SourceData(instance, VertexChannel::kPosition), VertexChannel::kPosition,
                                     VertexFormat::kFloat, 3);
    if (present && !useMatrices)
        return CopyElements<sizeof(Vector3f)>(reader, subMesh, out, base);
    if (present)
    {
        TransformPoints(instance.transform, reader.At(subMesh.firstVertex), reader.Stride(), out.At(base),
                        out.stride, subMesh.vertexCount);
        return;
    }
    for (uint32_t v = 0; v < subMesh.vertexCount; ++v)
    {
        // Missing positions count as the origin and are still moved: with a translation of (5, 0,
        // 2) each vertex of the instance lands on (5, 0, 2).
        Vector3f p(0, 0, 0);
        if (useMatrices)
            p = instance.transform.MultiplyPoint3(p);
        Write(out.At(base + v), p);
    }
}

// Without source normals each vertex gets (0, 1, 0), which the transform does not turn.
void CombineNormals(const CombineInstance& instance, const SubMesh& subMesh, bool useMatrices,
                    const ChannelWriter& out, uint32_t base)
{
    ChannelReader reader;
    if (!reader.Open(SourceData(instance, VertexChannel::kNormal), VertexChannel::kNormal,
                     VertexFormat::kFloat, 3))
    {
        for (uint32_t v = 0; v < subMesh.vertexCount; ++v)
            Write(out.At(base + v), Vector3f(0, 1, 0));
        return;
    }
    Matrix3x3f normalMatrix;
    Matrix3x3fFromMatrix4x4f(normalMatrix, instance.transform);
    // Under a non-uniform scale the plain matrix would tilt normals off their surface. With scale
    // (2, 1, 1), the surface direction (1, -1, 0) becomes (2, -1, 0); the normal (1, 1, 0) must
    // become (0.5, 1, 0) to stay perpendicular, not (2, 1, 0). For other transforms the matrix
    // itself will do, as TransformNormals evens out the length.
    if (ComputeMatrixScaleType(instance.transform, kUniformScaleTolerance) == kNonUniformScaleTransform)
        Matrix3x3fInvertTranspose(normalMatrix);
    // A plain copy keeps the stored lengths; nothing is normalised without matrices.
    if (!useMatrices)
        return CopyElements<sizeof(Vector3f)>(reader, subMesh, out, base);
    TransformNormals(normalMatrix, reader.At(subMesh.firstVertex), reader.Stride(), out.At(base), out.stride,
                     subMesh.vertexCount);
}

// Without source tangents each vertex gets (1, 0, 0, 1), whatever the transform.
void CombineTangents(const CombineInstance& instance, const SubMesh& subMesh, bool useMatrices,
                     const ChannelWriter& out, uint32_t base)
{
    ChannelReader reader;
    if (!reader.Open(SourceData(instance, VertexChannel::kTangent), VertexChannel::kTangent,
                     VertexFormat::kFloat, 4))
    {
        for (uint32_t v = 0; v < subMesh.vertexCount; ++v)
            Write(out.At(base + v), Vector4f(1, 0, 0, 1));
        return;
    }
    for (uint32_t v = 0; v < subMesh.vertexCount; ++v)
    {
        Vector4f t = Read<Vector4f>(reader.At(subMesh.firstVertex + v));
        if (useMatrices)
        {
            // A tangent runs along the surface, so it takes the matrix itself and not the inverse
            // transpose used for normals. Just x, y and z form a direction; w is carried over as
            // stored.
            const Vector3f xyz =
                NormalizedOrZero(instance.transform.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
            t = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
        }
        Write(out.At(base + v), t);
    }
}

void CombineUvSet(const CombineInstance& instance, const SubMesh& subMesh, int set, uint32_t dimension,
                  const ChannelWriter& out, uint32_t base)
{
    // Falls back to the nearest lower set the instance has: with sets 0 and 1 present, set 3 is
    // filled from set 1. When there is none, from ends at -1 and the coordinates start as zeros.
    int from = set;
    while (from >= 0 && !InstanceHasChannel(instance, UvChannel(from)))
        --from;
    ChannelReader reader;
    uint32_t sourceDimension = 0;
    if (from >= 0)
    {
        const VertexData& data = SourceData(instance, UvChannel(from));
        // Reads no more components than the target stores. A dimension of 0 marks that there is
        // nothing to read, which also covers a failed conversion.
        sourceDimension = std::min(data.GetChannel(UvChannel(from)).Dimension(), dimension);
        if (!reader.Open(data, UvChannel(from), VertexFormat::kFloat, sourceDimension))
            sourceDimension = 0;
    }
    // Sets 1 and 2 have a scale and offset; the other sets are carried over unscaled.
    const Vector4f* scaleOffset = set == 1   ? &instance.lightmapScaleOffset
                                  : set == 2 ? &instance.realtimeLightmapScaleOffset
                                             : nullptr;
    const bool scale = scaleOffset != nullptr && dimension >= 2 && !IsIdentityScaleOffset(*scaleOffset);
    // A direct copy needs a source that fills the whole target element. The test also keeps an
    // unopened reader out, as its dimension of 0 cannot equal a target dimension of 1 to 4.
    if (!scale && sourceDimension == dimension)
    {
        switch (dimension)
        {
            case 1:
                return CopyElements<4>(reader, subMesh, out, base);
            case 2:
                return CopyElements<8>(reader, subMesh, out, base);
            case 3:
                return CopyElements<12>(reader, subMesh, out, base);
            case 4:
                return CopyElements<16>(reader, subMesh, out, base);
            default:
                break;
        }
    }
    for (uint32_t v = 0; v < subMesh.vertexCount; ++v)
    {
        // Components the source lacks stay 0, so a two-component source in a four-component set
        // gives (u, v, 0, 0).
        float uv[4] = {};
        if (sourceDimension != 0)
            std::memcpy(uv, reader.At(subMesh.firstVertex + v), 4 * sourceDimension);
        if (scale)
        {
            // Scale first, then offset: 0.8 with scale 0.5 and offset 0.25 gives 0.65. Without
            // source coordinates the result is the offset alone.
            uv[0] = uv[0] * scaleOffset->x + scaleOffset->z;
            uv[1] = uv[1] * scaleOffset->y + scaleOffset->w;
        }
        std::memcpy(out.At(base + v), uv, 4 * dimension);
    }
}

void CombineColors(const CombineInstance& instance, const SubMesh& subMesh, const ChannelWriter& out,
                   uint32_t base)
{
    ChannelReader reader;
    const bool present = reader.Open(SourceData(instance, VertexChannel::kColor), VertexChannel::kColor,
                                     VertexFormat::kColor, 4);
    for (uint32_t v = 0; v < subMesh.vertexCount; ++v)
    {
        // An instance without colours gets opaque white. All four bytes are equal, so the order of
        // the components does not matter.
        const uint32_t color = present ? Read<uint32_t>(reader.At(subMesh.firstVertex + v)) : 0xFFFFFFFFu;
        Write(out.At(base + v), color);
    }
}

// The skin of one instance at base with its bone indices moved past the bind poses before it.
void CombineSkin(const CombineInstance& instance, const SubMesh& subMesh, const ChannelWriter& weights,
                 const ChannelWriter& bones, VertexFormat boneFormat, uint32_t base, uint32_t boneOffset)
{
    ChannelReader weightReader;
    ChannelReader boneReader;
    const VertexData& data = SourceData(instance, VertexChannel::kBlendIndices);
    // Both channels have to open, or the instance counts as unskinned. The bones are read in the
    // target's own format, which allows the plain copy of boneIndex below.
    const bool skinned = weightReader.Open(SourceData(instance, VertexChannel::kBlendWeight),
                                           VertexChannel::kBlendWeight, VertexFormat::kFloat, 4) &&
                         boneReader.Open(data, VertexChannel::kBlendIndices, boneFormat, 4);
    for (uint32_t v = 0; v < subMesh.vertexCount; ++v)
    {
        // Vertices of an unskinned instance get the default record as it is, with no bone offset
        // added.
        BoneWeights4 skin;
        if (skinned)
        {
            std::memcpy(skin.weight, weightReader.At(subMesh.firstVertex + v), sizeof(skin.weight));
            std::memcpy(skin.boneIndex, boneReader.At(subMesh.firstVertex + v), sizeof(skin.boneIndex));
            // All four influences are moved, whatever their weight: with 30 bind poses before this
            // instance, bone 4 becomes 34. The sum is unsigned because signed overflow would be
            // undefined.
            for (int32_t& bone : skin.boneIndex)
                bone = int32_t(uint32_t(bone) + boneOffset);
        }
        std::memcpy(weights.At(base + v), skin.weight, sizeof(skin.weight));
        std::memcpy(bones.At(base + v), skin.boneIndex, sizeof(skin.boneIndex));
    }
}

} // namespace

bool CombineInstanceSourceForChannel(const CombineInstance& instance, int channel, const Mesh*& out)
{
    // The additional streams mesh takes precedence just for channels it has. A channel number out
    // of range is not an error; it gives the instance's own mesh.
    out = instance.mesh;
    if (channel >= 0 && channel < int(kVertexChannelCount) && instance.additionalStreamsMesh != nullptr &&
        instance.additionalStreamsMesh->GetVertexData().HasChannel(VertexChannel(channel)))
        out = instance.additionalStreamsMesh;
    return out != nullptr;
}

// Expects instances filtered the way MeshCombineMeshes does it: sub-mesh indices and vertex ranges
// are used here without a check.
void CombineVertices(const CombineInstances& instances, Mesh& target, bool useMatrices)
{
    const CombinedLayout layout = ComputeLayout(instances);
    // The target decides how the combined channels are spread over its streams. The same masks
    // serve the reuse test and the new layout.
    const std::array<uint32_t, kMaxVertexStreams> masks = MeshGetVertexLayout(target, layout.mask);
    VertexStreamsLayout streams;
    std::copy(masks.begin(), masks.end(), streams.channelMasks);
    // A target combined again into the same layout keeps its block: every byte is written below.
    const bool reuse =
        layout.vertexCount == target.GetVertexCount() && HasLayout(target.GetVertexData(), layout, streams);
    ClearKeepingVertices(target);
    // The total has to be checked before it is narrowed to 32 bits. The target is left without
    // vertices, and the log gives the full count.
    if (layout.vertexCount > UINT32_MAX)
    {
        target.GetWritableSharedData().vertexData.Clear();
        ErrorStringObject(target.GetInstanceID(),
                          "Cannot combine meshes: %llu vertices are too many for one mesh.",
                          static_cast<unsigned long long>(layout.vertexCount));
        return;
    }
    const uint32_t total = uint32_t(layout.vertexCount);
    SharedMeshData& data = target.GetWritableSharedData();
    if (!reuse)
    {
        data.vertexData.Clear();
        if (!data.vertexData.Resize(total, layout.mask, 0, streams, layout.formats))
            return;
    }
    if (layout.hasSkin)
    {
        data.bindPoses.clear();
        target.m_BoneNameHashes.clear();
        // Hashes start at 0, and an instance whose hash count differs from its bind-pose count
        // leaves zeros in its part.
        if (!data.bindPoses.resize(layout.bindPoseCount) ||
            !target.m_BoneNameHashes.resize(layout.bindPoseCount, 0u))
            return;
    }
    VertexData& vertices = data.vertexData;
    // Made after the resize, because each writer holds a raw pointer into the vertex block.
    const ChannelWriter positions(vertices, VertexChannel::kPosition);
    const ChannelWriter normals(vertices, VertexChannel::kNormal);
    const ChannelWriter tangents(vertices, VertexChannel::kTangent);
    const ChannelWriter colors(vertices, VertexChannel::kColor);
    const ChannelWriter weights(vertices, VertexChannel::kBlendWeight);
    const ChannelWriter bones(vertices, VertexChannel::kBlendIndices);
    const VertexFormat boneFormat = vertices.GetChannel(VertexChannel::kBlendIndices).format;
    // First combined vertex of the current instance. It must grow just as running does in
    // CombineIndicesCovering, or indices would name another instance's vertices.
    uint32_t base = 0;
    uint32_t boneOffset = 0;
    for (const CombineInstance& instance : instances)
    {
        const SubMesh& subMesh = InstanceSubMesh(instance);
        if (positions.pointer != nullptr)
            CombinePositions(instance, subMesh, useMatrices, positions, base);
        if (normals.pointer != nullptr)
            CombineNormals(instance, subMesh, useMatrices, normals, base);
        if (tangents.pointer != nullptr)
            CombineTangents(instance, subMesh, useMatrices, tangents, base);
        for (int set = 0; set < kUvSetCount; ++set)
        {
            const ChannelWriter uv(vertices, UvChannel(set));
            if (uv.pointer != nullptr)
                CombineUvSet(instance, subMesh, set, vertices.GetChannel(UvChannel(set)).Dimension(), uv,
                             base);
        }
        if (colors.pointer != nullptr)
            CombineColors(instance, subMesh, colors, base);
        if (layout.hasSkin && weights.pointer != nullptr && bones.pointer != nullptr)
        {
            CombineSkin(instance, subMesh, weights, bones, boneFormat, base, boneOffset);
            const SharedMeshData& source = instance.mesh->GetSharedData();
            const size_t count = source.bindPoses.size();
            // The poses are copied for each instance without looking for duplicates, so a mesh
            // used twice brings its bones twice and each instance keeps a bone range of its own.
            std::copy(source.bindPoses.begin(), source.bindPoses.end(), data.bindPoses.begin() + boneOffset);
            if (instance.mesh->m_BoneNameHashes.size() == count)
                std::copy(instance.mesh->m_BoneNameHashes.begin(), instance.mesh->m_BoneNameHashes.end(),
                          target.m_BoneNameHashes.begin() + boneOffset);
            // Moves on even when the instance has bind poses but no weights, to match the sum in
            // ComputeLayout.
            boneOffset += uint32_t(count);
        }
        base += subMesh.vertexCount;
    }
    // The combined mesh has one root bone, taken from the first instance.
    if (layout.hasSkin && !instances.empty())
        target.m_RootBoneNameHash = instances.front().mesh->m_RootBoneNameHash;
    MeshClearSkinCaches(target);
    target.m_DirtyFlags |= kMeshVertexDirty;
    MeshSetChannelsDirty(target, layout.mask, false);
}

namespace
{
// Whether the sub-mesh's triangles name every vertex of its range (and, read in place, only those).
class RangeCoverage
{
public:
    bool Covers(const Mesh& mesh, int32_t subMeshIndex, const uint8_t* direct)
    {
        // Remembers the last answer, so a run of instances of the same sub-mesh is scanned once.
        // This holds because direct depends on nothing but the mesh and the sub-mesh.
        if (&mesh == m_Mesh && subMeshIndex == m_SubMesh)
            return m_Covered;
        m_Mesh = &mesh;
        m_SubMesh = subMeshIndex;
        // Set before the early returns below, so that each of them also leaves false as the
        // remembered answer.
        m_Covered = false;
        const SubMesh& subMesh = mesh.GetSharedData().subMeshes[size_t(subMeshIndex)];
        // Lists that cannot be read in place count as not covered; they are not examined further.
        if (direct == nullptr || subMesh.indexCount == 0 || subMesh.vertexCount == 0 ||
            !m_Used.resize_uninitialized(subMesh.vertexCount))
            return false;
        std::fill(m_Used.begin(), m_Used.end(), uint8_t(0));
        const uint64_t first = subMesh.firstVertex;
        for (uint32_t k = 0; k < subMesh.indexCount; ++k)
        {
            // Summed in 64 bits so that a large base vertex cannot wrap back into the range. The
            // lower limit is tested before the subtraction for the same reason.
            const uint64_t vertex = uint64_t(Read<uint16_t>(direct + 2 * size_t(k))) + subMesh.baseVertex;
            if (vertex < first || vertex - first >= subMesh.vertexCount)
                return false;
            m_Used[size_t(vertex - first)] = 1;
        }
        // A vertex left unmarked means its position could widen the range's box beyond the
        // triangles' box. With 4 vertices, indices 0 1 2 2 1 3 cover the range, while 0 1 2 leave
        // vertex 3 out.
        m_Covered = std::find(m_Used.begin(), m_Used.end(), uint8_t(0)) == m_Used.end();
        return m_Covered;
    }

private:
    dynamic_array<uint8_t> m_Used{kMemTempAlloc};
    const Mesh* m_Mesh = nullptr;
    int32_t m_SubMesh = -1;
    bool m_Covered = false;
};

// The index part; true when every instance's triangles name each vertex of its range and no other.
bool CombineIndicesCovering(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes)
{
    RangeCoverage coverage;
    bool covered = true;
    // The target's index format and combined vertices must be in place by now: the format sets the
    // width written here, and the vertex count is the limit each index is checked against.
    const bool wide = MeshGetIndexFormat(target) == IndexFormat::kUInt32;
    const uint32_t indexSize = wide ? 4u : 2u;
    const uint32_t vertexCount = target.GetVertexCount();
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    std::vector<dynamic_array<uint8_t>> perInstance;
    dynamic_array<uint8_t> merged(kMemTempAlloc);
    // Indices that leave their sub-mesh's vertex range go through the triangle check instead of
    // being trusted.
    bool outside = false;
    uint32_t running = 0;
    if (mergeSubMeshes)
    {
        // Reserves room for the whole list, so that appending the instances one after another need
        // not move it.
        size_t expected = 0;
        for (const CombineInstance& instance : instances)
            expected += InstanceSubMesh(instance).indexCount;
        merged.reserve(expected * indexSize);
    }
    for (const CombineInstance& instance : instances)
    {
        const SubMesh& subMesh = InstanceSubMesh(instance);
        // Signed, because the move can go either way: a sub-mesh at vertex 500 of its source that
        // lands at 200 has offset -300.
        const int64_t offset = int64_t(running) - int64_t(subMesh.firstVertex);
        running += subMesh.vertexCount;
        // The reference is used within this round only; the next emplace_back may move the buffers
        // of the vector.
        dynamic_array<uint8_t>& out = mergeSubMeshes ? merged : perInstance.emplace_back(kMemTempAlloc);
        // A mirroring transform flips the winding of its triangles, so their indices are written
        // in reverse order to turn it back.
        const bool mirrored = UpperDeterminant(instance.transform) < 0.0f;
        const int64_t first = subMesh.firstVertex;
        const int64_t end = first + subMesh.vertexCount;
        const size_t start = out.size();
        const uint8_t* direct = InPlaceTriangles16(*instance.mesh, uint32_t(instance.subMeshIndex));
        const bool full = coverage.Covers(*instance.mesh, instance.subMeshIndex, direct);
        covered = covered && full;
        // These are the limits WriteInstanceIndices tests for each index, tested once for the
        // whole range instead. end + offset is where the instance's vertices end in the target.
        if (full && end <= INT32_MAX && end + offset <= int64_t(vertexCount))
        {
            // Every index was seen inside the range: only the move is left.
            const size_t count = subMesh.indexCount;
            if (!out.resize_uninitialized(start + count * indexSize))
                return false;
            // Base vertex and move in one number: base vertex 100, first vertex 100 and a place at
            // 250 give 100 + 150 = 250, so the stored index 3 becomes 253.
            const uint32_t shift = uint32_t(int64_t(subMesh.baseVertex) + offset);
            if (wide)
                WriteShiftedIndices<uint32_t>(direct, count, mirrored, shift, out.data() + start);
            else
                WriteShiftedIndices<uint16_t>(direct, count, mirrored, shift, out.data() + start);
            continue;
        }
        if (direct != nullptr)
        {
            const uint32_t baseVertex = subMesh.baseVertex;
            const auto fetch = [direct, baseVertex](size_t k)
            { return int32_t(Read<uint16_t>(direct + 2 * k) + baseVertex); };
            const size_t count = subMesh.indexCount;
            if (!out.resize_uninitialized(start + count * indexSize))
                return false;
            uint8_t* to = out.data() + start;
            // The writer is called whatever outside already holds, as |= does not short-circuit;
            // its indices are needed in any case.
            outside |= wide ? WriteInstanceIndices<uint32_t>(count, mirrored, fetch, first, end, offset,
                                                             vertexCount, to)
                            : WriteInstanceIndices<uint16_t>(count, mirrored, fetch, first, end, offset,
                                                             vertexCount, to);
            continue;
        }
        triangles.clear();
        AppendInstanceTriangles(*instance.mesh, uint32_t(instance.subMeshIndex), triangles);
        if (!out.resize_uninitialized(start + triangles.size() * indexSize))
            return false;
        const int32_t* list = triangles.data();
        // AppendInstanceTriangles has already added the base vertex, unlike the in-place path
        // above.
        const auto fetch = [list](size_t k) { return list[k]; };
        uint8_t* to = out.data() + start;
        outside |= wide ? WriteInstanceIndices<uint32_t>(triangles.size(), mirrored, fetch, first, end,
                                                         offset, vertexCount, to)
                        : WriteInstanceIndices<uint16_t>(triangles.size(), mirrored, fetch, first, end,
                                                         offset, vertexCount, to);
    }
    const uint32_t widthOption = wide ? 0u : kMeshSetTrianglesSource16;
    // MeshSetTriangles may skip its own check only when each index written was seen inside its
    // source range and the combined vertices.
    const uint32_t validation = outside ? 0u : kMeshSetTrianglesSkipValidation;
    // Sub-mesh bounds are left to the caller: MeshCombineMeshes recalculates every bound (each
    // sub-mesh's included) once the indices are in, and notifies.
    bool written = true;
    if (!mergeSubMeshes)
    {
        // The sub-meshes must exist before MeshSetTriangles fills them one by one.
        MeshSetSubMeshCount(target, uint32_t(instances.size()), false);
        for (size_t i = 0; i < perInstance.size(); ++i)
            written =
                MeshSetTriangles(target, perInstance[i].data(), uint32_t(perInstance[i].size() / indexSize),
                                 uint32_t(i), MeshTopology::kTriangles,
                                 validation | kMeshSetTrianglesSkipBounds | widthOption, 0) &&
                written;
        // True lets MeshCombineMeshes take the bounds from vertex ranges; a failed write, an
        // unused vertex or an outside index makes it recalculate them from the indices.
        return written && covered && !outside;
    }
    MeshSetSubMeshCount(target, 1, false);
    written = MeshSetTriangles(
        target, merged.data(), uint32_t(merged.size() / indexSize), 0, MeshTopology::kTriangles,
        validation | kMeshSetTrianglesSkipBounds | kMeshSetTrianglesWholeMesh | widthOption, 0);
    return written && covered && !outside;
}

// The bounds of a combined mesh whose sub-meshes each use every vertex of their range: the whole box,
// and each sub-mesh's from its range. A box keeps the first of equal values, which only the two zeros
// tell apart: a side at zero with both signs in its range is grown again in index order.
void CombinedBounds(Mesh& target, bool mergeSubMeshes)
{
    const VertexData& vertices = target.GetVertexData();
    uint32_t stride = 0;
    const uint8_t* at = vertices.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, stride);
    SharedMeshData& data = target.GetWritableSharedData();
    // The loop below reads three packed floats at each vertex and knows nothing of blend shapes,
    // so any other case goes to the general recalculation.
    if (at == nullptr || vertices.GetChannel(VertexChannel::kPosition).Dimension() != 3 ||
        !target.m_Shapes.vertices.empty())
    {
        MeshRecalculateBounds(target);
        return;
    }
    // The range's box, and whether a side of it at zero has both signs among the range's vertices.
    struct RangeBox
    {
        MinMaxAABB box;
        bool mixedZero = false;
    };
    auto boxOf = [at, stride](uint32_t first, uint32_t count)
    {
        RangeBox range;
        // Held in registers through the loop: the same comparisons as MinMaxAABB::Encapsulate.
        __m128 low = _mm_set1_ps(std::numeric_limits<float>::infinity());
        // The box starts inside out, so the first point sets both sides. A range of no vertices
        // leaves it that way, and boundsOf turns it into a default box.
        __m128 high = _mm_set1_ps(-std::numeric_limits<float>::infinity());
        __m128i positive = _mm_setzero_si128();
        __m128i negative = _mm_setzero_si128();
        const __m128i signBit = _mm_set1_epi32(int32_t(0x80000000u));
        const uint8_t* p = at + size_t(first) * stride;
        for (uint32_t v = 0; v < count; ++v, p += stride)
        {
            const __m128 point = LoadXYZ(p);
            // The operand order matters: these instructions return the second operand when the two
            // are equal or one is NaN. With the running value second, the first of two equal zeros
            // is kept and a NaN position is passed over.
            low = _mm_min_ps(point, low);
            high = _mm_max_ps(point, high);
            // The bit patterns are compared as integers, because a float comparison finds the two
            // zeros equal.
            const __m128i bits = _mm_castps_si128(point);
            positive = _mm_or_si128(positive, _mm_cmpeq_epi32(bits, _mm_setzero_si128()));
            negative = _mm_or_si128(negative, _mm_cmpeq_epi32(bits, signBit));
        }
        alignas(16) float lows[4], highs[4];
        _mm_store_ps(lows, low);
        _mm_store_ps(highs, high);
        range.box.min = Vector3f(lows[0], lows[1], lows[2]);
        range.box.max = Vector3f(highs[0], highs[1], highs[2]);
        // The mask drops the fourth lane, which LoadXYZ fills with 0 and which would otherwise
        // always count as a positive zero.
        const uint32_t positiveZero = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(positive))) & 7u;
        const uint32_t negativeZero = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(negative))) & 7u;
        const MinMaxAABB& box = range.box;
        // One bit an axis, x lowest, in the order of the movemask results. Zeros inside the box do
        // not matter: values -1, 0, -0 and 1 have sides at -1 and 1, while 0, -0 and 3 have their
        // lower side at zero and count as mixed.
        const uint32_t zeroSides = uint32_t(box.min.x == 0.0f || box.max.x == 0.0f) |
                                   uint32_t(box.min.y == 0.0f || box.max.y == 0.0f) << 1 |
                                   uint32_t(box.min.z == 0.0f || box.max.z == 0.0f) << 2;
        range.mixedZero = (positiveZero & negativeZero & zeroSides) != 0;
        return range;
    };
    // Centre and half size: a side from -1 to 3 gives centre 1 and extent 2.
    auto boundsOf = [](const MinMaxAABB& box)
    { return box.IsEmpty() ? AABB() : AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f); };
    const RangeBox whole = boxOf(0, target.GetVertexCount());
    target.m_LocalAABB = boundsOf(whole.box);
    for (uint32_t s = 0; s < data.subMeshes.size(); ++s)
    {
        SubMesh& subMesh = data.subMeshes[s];
        // A merged target has one sub-mesh that uses all the vertices, so its box is the whole one
        // and need not be computed again.
        const RangeBox range = mergeSubMeshes ? whole : boxOf(subMesh.firstVertex, subMesh.vertexCount);
        if (range.mixedZero)
            MeshRecalculateSubMeshBounds(target, s, false);
        else
            subMesh.localAABB = boundsOf(range.box);
    }
    // Notified once, after the mesh box and all the sub-mesh boxes are set.
    MeshNotifyBoundsChanged(target);
}
} // namespace

// The index step on its own, for a target that already has its combined vertices and index format.
// Whether the ranges were covered is dropped, and the bounds are left to the caller.
void CombineIndices(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes)
{
    CombineIndicesCovering(instances, target, mergeSubMeshes);
}

void MeshCombineMeshes(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    if (!target.m_IsReadable)
    {
        ErrorStringObject(target.GetInstanceID(), "Cannot combine into mesh that does not allow access: %s",
                          target.GetName());
        return;
    }
    CombineInstances valid;
    valid.reserve(instances.size());
    // Starts from the target's own format, so a target set to 32-bit indices is not narrowed.
    bool wide = MeshGetIndexFormat(target) == IndexFormat::kUInt32;
    uint64_t vertexTotal = 0;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const CombineInstance& instance = instances[i];
        Mesh* mesh = instance.mesh;
        // An unusable instance is skipped with a warning and the others are still combined.
        if (mesh == nullptr)
        {
            LogStringWithMode(kLogModeWarning, __LINE__, target.GetInstanceID(),
                              "Combine mesh instance %zu is null.", i);
            continue;
        }
        // Ends the whole call rather than skipping one instance, since writing the target would
        // destroy data still to be read. Nothing of the target has been changed at this point.
        if (mesh == &target || instance.additionalStreamsMesh == &target)
        {
            ErrorStringObject(target.GetInstanceID(),
                              "Cannot combine into a mesh that is also in the CombineInstances input: %s",
                              target.GetName());
            return;
        }
        if (instance.subMeshIndex < 0 || uint32_t(instance.subMeshIndex) >= MeshGetSubMeshCount(*mesh))
        {
            LogStringWithMode(kLogModeWarning, __LINE__, mesh->GetInstanceID(),
                              "Submesh index %d is invalid for mesh %s.", instance.subMeshIndex,
                              mesh->GetName());
            continue;
        }
        if (!mesh->m_IsReadable)
        {
            LogStringWithMode(kLogModeWarning, __LINE__, mesh->GetInstanceID(),
                              "Cannot combine mesh that does not allow access: %s", mesh->GetName());
            continue;
        }
        // Skipped without a message: an empty mesh adds nothing.
        if (mesh->GetVertexCount() == 0)
            continue;
        const SubMesh& subMesh = InstanceSubMesh(instance);
        // Added in 64 bits, so a range that starts near the 32-bit limit cannot wrap and seem to
        // fit.
        const bool rangeInside =
            uint64_t(subMesh.firstVertex) + subMesh.vertexCount <= mesh->GetVertexCount();
        const Mesh* extra = instance.additionalStreamsMesh;
        if (mesh->GetVertexData().GetData() == nullptr || !rangeInside ||
            (extra != nullptr && (extra->GetVertexCount() != mesh->GetVertexCount() ||
                                  extra->GetVertexData().GetData() == nullptr)))
        {
            LogStringWithMode(kLogModeWarning, __LINE__, mesh->GetInstanceID(), "Cannot combine mesh: %s",
                              mesh->GetName());
            continue;
        }
        // Without merging, sub-mesh i of the target is the i-th instance kept here, not the i-th
        // passed in: if the second of three is null, the third becomes sub-mesh 1.
        valid.push_back(instance);
        wide = wide || MeshGetIndexFormat(*mesh) == IndexFormat::kUInt32;
        vertexTotal += subMesh.vertexCount;
    }
    // 16-bit indices cannot name vertices past the first 65,536.
    wide = wide || vertexTotal > kMaxVerticesFor16BitIndices;
    // Has to come before the index step, which takes its width from the target. A total of 65,536
    // vertices can stay at 16 bits, as the highest index is then 65,535; one more needs 32.
    MeshSetIndexFormat(target, wide ? IndexFormat::kUInt32 : IndexFormat::kUInt16);
    CombineVertices(valid, target, useMatrices);
    // The vertex count is tested as well because an empty instance list counts as covered.
    if (CombineIndicesCovering(valid, target, mergeSubMeshes) && target.GetVertexCount() != 0)
        CombinedBounds(target, mergeSubMeshes);
    else
        MeshRecalculateBounds(target);

    // The formats the device draws (the combined layout uses the defaults, which may differ).
    VertexData& vertices = target.GetWritableSharedData().vertexData;
    VertexChannelFormats device;
    uint32_t changed = 0;
    // Done after the bounds, since CombinedBounds reads the positions as the floats they were
    // combined as.
    GetDeviceVertexFormats(GetVertexFormatSupport(GetGraphicsCaps()), vertices, device, changed);
    if (changed != 0)
    {
        VertexData converted(vertices.GetMemoryLabel(), vertices.GetOwnerTag());
        // If the copy fails the mesh keeps the default formats and its data stays whole. After a
        // successful conversion the target no longer matches the combined layout, so the next
        // combine into it lays out a new block.
        if (converted.CopyWithLayout(vertices.GetOwnerTag(), vertices, vertices.GetChannelMask(),
                                     GetStreamChannelMasks(vertices), device))
        {
            vertices.Swap(converted);
            MeshSetChannelsDirty(target, changed, false);
        }
    }
}
