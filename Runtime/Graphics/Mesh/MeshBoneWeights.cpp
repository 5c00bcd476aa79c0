/*
 * Stores and reads four-bone skin records and bind poses on a mesh, and derives from them the
 * largest bone index and a box per bone. Skin data whose stream already has the record layout is
 * copied or viewed directly; other layouts go through ConvertVertexChannels, on reading into a
 * cache held by the mesh. The box computation first validates the bone indices, then reads the
 * records, and relies on that order to index without further checks. Derived results stay on the
 * mesh and are reused, so code that changes skin data has to reset them.
 */
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kWeightBit = VertexChannelBit(VertexChannel::kBlendWeight);
constexpr uint32_t kIndexBit = VertexChannelBit(VertexChannel::kBlendIndices);
constexpr uint32_t kSkinBits = kWeightBit | kIndexBit;

// Both have the 32-bit width of a record's index. An unsigned value above INT32_MAX reads as
// negative through the record, and MeshValidateBoneIndices rejects it.
bool IsBoneIndexFormat(VertexFormat format)
{
    return format == VertexFormat::kSInt32 || format == VertexFormat::kUInt32;
}

// The skin stream when it holds exactly the four-bone records (Float x 4 at 0, a 32-bit integer x 4
// at 16, 32 bytes a vertex, nothing else), else null.
const uint8_t* SkinStreamInPlace(const VertexData& vertices)
{
    const ChannelInfo& weights = vertices.GetChannel(VertexChannel::kBlendWeight);
    const ChannelInfo& indices = vertices.GetChannel(VertexChannel::kBlendIndices);
    // Presence and stream number are checked before GetStream is called with that number.
    if ((vertices.GetChannelMask() & kSkinBits) != kSkinBits || weights.stream != indices.stream ||
        weights.stream >= kMaxVertexStreams)
        return nullptr;
    const StreamInfo& stream = vertices.GetStream(weights.stream);
    // The exact mask and stride let callers treat the stream as one BoneWeights4 array: a block
    // copy cannot overwrite another channel, and element v is vertex v.
    if (stream.channelMask != kSkinBits || stream.stride != sizeof(BoneWeights4) ||
        weights.format != VertexFormat::kFloat || weights.Dimension() != 4 || weights.offset != 0 ||
        !IsBoneIndexFormat(indices.format) || indices.Dimension() != 4 || indices.offset != 16)
        return nullptr;
    uint32_t stride = 0;
    return vertices.GetChannelPointer(VertexChannel::kBlendWeight, stride);
}

// The layout of an array of four-bone records.
VertexData BoneWeights4Layout(uint32_t vertexCount)
{
    // Only the stream and channel descriptions of this object are used; the record bytes
    // themselves live in the caller's array.
    VertexChannelFormats formats = {};
    formats[size_t(VertexChannel::kBlendWeight)] = ChannelFormat{VertexFormat::kFloat, 4};
    formats[size_t(VertexChannel::kBlendIndices)] = ChannelFormat{VertexFormat::kSInt32, 4};
    VertexData layout(kMemTempAlloc);
    layout.BuildLayout(vertexCount, kSkinBits, 0, kStreamsSingle, formats);
    return layout;
}

// Per-vertex points taken from the stack when small, from the temporary allocator otherwise.
class PointScratch
{
public:
    // data() is null both for a count of 0 and after a failed allocation, so a caller that must
    // tell them apart checks the count itself.
    explicit PointScratch(size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count == 0)
            return;
        // With a 12-byte Vector3f the stack array holds 166 points: 166 take 1992 bytes and stay
        // on the stack, 167 take 2004 and go to the allocator.
        if (count * sizeof(Vector3f) < kStackBytes)
            m_Data = m_Stack;
        else if (m_Heap.resize_uninitialized(count))
            m_Data = m_Heap.data();
    }
    Vector3f* data() { return m_Data; }

private:
    static constexpr size_t kStackBytes = 2000;
    Vector3f m_Stack[kStackBytes / sizeof(Vector3f)];
    dynamic_array<Vector3f> m_Heap;
    // May point into this very object, so a member-wise copy would refer to the source's storage.
    Vector3f* m_Data = nullptr;
};

void Grow(Vector3f& low, Vector3f& high, const Vector3f& p)
{
    low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
    high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
}
} // namespace

bool MeshSetBoneWeights(Mesh& mesh, const BoneWeights4* weights, uint32_t count)
{
    // A null array means removal, whatever the count. A count of 0 gets past this test only when
    // the mesh has no vertices.
    if (weights != nullptr && count != mesh.GetVertexCount())
    {
        ErrorStringObject(mesh.GetInstanceID(),
                          "Mesh.boneWeights is out of bounds. The supplied array needs to "
                          "be the same size as the Mesh.vertices array.");
        return false;
    }
    // Comes before the vertex data is referenced or changed, so the edits below work on the data
    // the mesh holds afterwards.
    MeshUnshareData(mesh);
    MeshClearSkinCaches(mesh);
    if (weights == nullptr || count == 0)
    {
        MeshRemoveChannels(mesh, kSkinBits);
    }
    else
    {
        // Both channels in their default formats (existing skin data converted), laid out as records.
        const VertexData& vertices = mesh.GetVertexData();
        VertexChannelFormats formats;
        GetChannelFormats(vertices, formats);
        for (size_t n = 0; n < kVertexChannelCount; ++n)
        {
            // Channels already present outside the skin pair keep their format, so adding bone
            // weights does not convert positions or other data.
            if ((kSkinBits & (1u << n)) != 0 || !vertices.HasChannel(VertexChannel(n)))
                formats[n] = kDefaultChannelFormats[n];
        }
        if (!MeshResizeVertices(mesh, vertices.GetVertexCount(), vertices.GetChannelMask() | kSkinBits,
                                &formats))
            return false;
        // Fetched again through m_SharedData, since the resize has just rebuilt the layout.
        VertexData& written = mesh.m_SharedData->vertexData;
        if (const uint8_t* stream = SkinStreamInPlace(written))
        {
            std::memcpy(const_cast<uint8_t*>(stream), weights, size_t(count) * sizeof(BoneWeights4));
        }
        else
        {
            // A layout the records cannot be copied into as a block: through the conversion.
            const VertexData source = BoneWeights4Layout(count);
            ConvertVertexChannels(count, kSkinBits, source.GetStreams(), source.GetChannels(),
                                  reinterpret_cast<const uint8_t*>(weights), written.GetStreams(),
                                  written.GetChannels(), written.GetData());
        }
    }
    // Reached by removal as well as by writing. The flag is set before the message, so users
    // reacting to it already see the mesh marked dirty.
    mesh.m_DirtyFlags |= kMeshVertexDirty;
    MeshSendToUsers(mesh, kDidModifyMesh);
    return true;
}

// The view points into the vertex data or into the mesh's cache and owns nothing, so it must not
// be kept across a change to either. The call may fill the cache, so concurrent calls on one mesh
// need outside synchronisation.
BoneWeights4View MeshGetBoneWeights(Mesh& mesh)
{
    const VertexData& vertices = mesh.GetVertexData();
    const uint32_t count = vertices.GetVertexCount();
    uint32_t stride = 0;
    if (!vertices.HasChannel(VertexChannel::kBlendIndices) || count == 0 ||
        vertices.GetChannelPointer(VertexChannel::kBlendIndices, stride) == nullptr)
        return {};
    if (const uint8_t* stream = SkinStreamInPlace(vertices))
        return {reinterpret_cast<const BoneWeights4*>(stream), count};
    dynamic_array<BoneWeights4>& cache = mesh.m_BoneWeights4Cache;
    // Size is the only sign that the cache is current. Skin data changed without altering the
    // vertex count would go unnoticed unless the cache is emptied.
    if (cache.size() != count)
    {
        if (!cache.resize(count, BoneWeights4()))
        {
            // Left empty so that the next call tries again.
            cache.clear();
            return {};
        }
        const VertexData target = BoneWeights4Layout(count);
        // Weights join the mask only when the mesh has them; otherwise the conversion is asked for
        // indices alone and the 1.0 set below stands.
        uint32_t mask = kIndexBit;
        if (vertices.HasChannel(VertexChannel::kBlendWeight))
            mask |= kWeightBit;
        else
        {
            // Bone indices without weights: each vertex follows its first bone fully.
            for (BoneWeights4& record : cache)
                record.weight[0] = 1.0f;
        }
        ConvertVertexChannels(count, mask, vertices.GetStreams(), vertices.GetChannels(), vertices.GetData(),
                              target.GetStreams(), target.GetChannels(),
                              reinterpret_cast<uint8_t*>(cache.data()));
    }
    return {cache.data(), cache.size()};
}

// Depends on the index channel alone, in line with MeshGetBoneWeights, which can supply weights
// but not indices.
uint32_t MeshGetBoneWeightCount(const Mesh& mesh)
{
    return mesh.GetVertexData().HasChannel(VertexChannel::kBlendIndices) ? mesh.GetVertexCount() : 0u;
}

void MeshSetBindposes(Mesh& mesh, const Matrix4x4f* poses, uint32_t count)
{
    // Null clears the bind poses regardless of the count passed in.
    if (poses == nullptr)
        count = 0;
    MeshUnshareData(mesh);
    dynamic_array<Matrix4x4f>& bindPoses = mesh.m_SharedData->bindPoses;
    // Uninitialised storage is enough because the copy below fills each matrix. If allocation
    // fails, the previous poses are gone too.
    if (!bindPoses.resize_uninitialized(count))
    {
        ErrorStringObject(mesh.GetInstanceID(), "Mesh.bindposes: cannot allocate %u matrices", count);
        bindPoses.clear();
        return;
    }
    if (count != 0)
        std::memcpy(bindPoses.data(), poses, size_t(count) * sizeof(Matrix4x4f));
}

// m_MaxBoneIndex is -1 while unknown, -2 once a negative index was found, else the largest index.
// Storing the index rather than the verdict lets one scan serve different bone counts: a largest
// index of 7 passes for 8 bones and fails for 7.
bool MeshValidateBoneIndices(Mesh& mesh, int32_t boneCount)
{
    if (mesh.m_MaxBoneIndex == -2)
        return false;
    if (mesh.m_MaxBoneIndex != -1)
        return mesh.m_MaxBoneIndex < boneCount;
    // Recorded before the scan, so the early return on a negative index leaves the failure cached.
    mesh.m_MaxBoneIndex = -2;
    int32_t largest = 0;
    for (const BoneWeights4& record : MeshGetBoneWeights(mesh))
    {
        // Slots with zero weight are checked too. A mesh without skin records ends with 0 and
        // passes for one bone or more.
        for (int32_t bone : record.boneIndex)
        {
            if (bone < 0)
                return false;
            largest = std::max(largest, bone);
        }
    }
    mesh.m_MaxBoneIndex = largest;
    return largest < boneCount;
}

const dynamic_array<MinMaxBox>& MeshGetCachedBonesBounds(Mesh& mesh)
{
    dynamic_array<MinMaxBox>& boxes = mesh.m_BonesBounds;
    const dynamic_array<Matrix4x4f>& bindPoses = mesh.GetSharedData().bindPoses;
    // Boxes count as current when there is one per bind pose; with no bind poses the result is
    // empty.
    if (boxes.size() == bindPoses.size())
        return boxes;
    // Has to succeed before the last loop, which uses bone indices unchecked. The clamp fits the
    // size into the signed parameter.
    if (!MeshValidateBoneIndices(mesh, int32_t(std::min<size_t>(bindPoses.size(), INT32_MAX))))
    {
        ErrorStringObject(mesh.GetInstanceID(), "Bone index is not within the number of bones.");
        // Emptying keeps the sizes unequal, so a later call validates again instead of returning
        // stale boxes.
        boxes.clear();
        return boxes;
    }
    // A bone that no vertex is weighted to keeps this initial value.
    if (!boxes.resize(bindPoses.size(), MinMaxAABB()))
    {
        boxes.clear();
        return boxes;
    }
    const uint32_t count = mesh.GetVertexCount();
    const BoneWeights4View weights = MeshGetBoneWeights(mesh);
    if (count == 0 || weights.size != count)
        return boxes;
    // low and high start as the positions; blend shapes widen each vertex's range by every frame's
    // full offset from the base position (kept apart only when there are shapes).
    const bool shaped = !mesh.m_Shapes.vertices.empty();
    // The three objects take about 6 KB of stack whatever the count. Without shapes two stay empty
    // and highs is the same array as lows.
    PointScratch low(count), high(shaped ? count : 0), base(shaped ? count : 0);
    Vector3f* lows = low.data();
    Vector3f* highs = shaped ? high.data() : lows;
    if (lows == nullptr || highs == nullptr || (shaped && base.data() == nullptr) ||
        !MeshExtractVertices(mesh, lows))
    {
        boxes.clear();
        return boxes;
    }
    if (shaped)
    {
        std::memcpy(highs, lows, size_t(count) * sizeof(Vector3f));
        std::memcpy(base.data(), lows, size_t(count) * sizeof(Vector3f));
        for (const BlendShapeVertex& delta : mesh.m_Shapes.vertices)
        {
            // Each delta is added to the base, not to the range grown so far: base x = 1 with
            // deltas +2 and -3 gives a range from -2 to 3.
            if (delta.index < count)
                Grow(lows[delta.index], highs[delta.index], base.data()[delta.index] + delta.vertex);
        }
    }
    for (uint32_t v = 0; v < count; ++v)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Unused slots still name some bone, often a default one, and must not stretch its
            // box. The negated test drops NaN as well.
            if (!(weights[v].weight[i] > 0.0f))
                continue;
            const int32_t bone = weights[v].boneIndex[i];
            const Matrix4x4f& pose = bindPoses[size_t(bone)];
            // The bind pose takes the point from mesh space into the bone's space, so each box is
            // relative to its bone. Without shapes both calls add the same point.
            boxes[size_t(bone)].Encapsulate(pose.MultiplyPoint3(lows[v]));
            boxes[size_t(bone)].Encapsulate(pose.MultiplyPoint3(highs[v]));
        }
    }
    return boxes;
}
