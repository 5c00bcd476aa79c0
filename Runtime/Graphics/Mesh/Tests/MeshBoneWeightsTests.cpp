/*
 * Checks how a mesh stores, converts, validates and drops its bone weights, and how it derives a
 * bounding box per bone from them. The tests set weights and bind poses through the mesh
 * functions, then read back records, cached values, dirty flags, log messages and the count of
 * notices a mesh user received. Much of this is about caches: converted records, the largest bone
 * index and the bone boxes are worked out on demand and have to be dropped when what they came
 * from changes.
 */
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Both skin channels together. Comparing the masked value with kSkin asks for both channels,
// comparing it with 0 asks for neither.
constexpr uint32_t kSkin =
    VertexChannelBit(VertexChannel::kBlendWeight) | VertexChannelBit(VertexChannel::kBlendIndices);
// The text has to match what the mesh code logs, since the tests count messages by it.
constexpr const char* kOutOfBounds = "Mesh.boneWeights is out of bounds. The supplied array needs to be the "
                                     "same size as the Mesh.vertices array.";
constexpr const char* kBadBoneIndex = "Bone index is not within the number of bones.";

// Sets the first influence; the other three keep the record's defaults. The validation case of
// bone 0 with one bone relies on those being bone 0.
BoneWeights4 Influence(int32_t bone, float weight = 1.0f)
{
    BoneWeights4 record;
    record.weight[0] = weight;
    record.boneIndex[0] = bone;
    return record;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    // Get takes row, then column, so the translation is the last column.
    m.Get(0, 3) = x, m.Get(1, 3) = y, m.Get(2, 3) = z;
    return m;
}

std::vector<Matrix4x4f> Identities(size_t count)
{
    return std::vector<Matrix4x4f>(count, Translation(0, 0, 0));
}

// The size is compared first because the loop indexes the view by the expected count. The bytes
// are compared, so the bones of zero-weight influences and the exact float bits count too. A
// record is four floats and four 32-bit indices, 32 bytes without padding.
bool SameRecords(const BoneWeights4View& view, const std::vector<BoneWeights4>& expected)
{
    if (view.size != expected.size())
        return false;
    for (size_t v = 0; v < expected.size(); ++v)
        if (std::memcmp(&view[v], &expected[v], sizeof(BoneWeights4)) != 0)
            return false;
    return true;
}

using MeshBoneWeightsTest = MeshTest;

TEST_F(MeshBoneWeightsTest, WeightsOfTheWrongCountAreRefusedAndNoneRemoveTheSkin)
{
    // Vertices at (i, 2i, -i).
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
    MeshTestUser* user = MakeUser(*mesh);
    const std::vector<BoneWeights4> skin = {Influence(0), Influence(1, 0.5f), Influence(2, 0.25f)};
    ASSERT_TRUE(MeshSetBoneWeights(*mesh, skin.data(), 3));
    EXPECT_EQ(user->modified, 1);
    EXPECT_EQ(mesh->GetVertexData().GetChannelMask() & kSkin, kSkin);
    EXPECT_EQ(MeshGetBoneWeightCount(*mesh), 3u);
    EXPECT_TRUE(SameRecords(MeshGetBoneWeights(*mesh), skin));
    // Different bones from those set, so a refused call that still wrote something would show in
    // the comparison below.
    const std::vector<BoneWeights4> other = {Influence(5), Influence(6)};
    {
        LogCapture capture;
        EXPECT_FALSE(MeshSetBoneWeights(*mesh, other.data(), 2));
        EXPECT_EQ(capture.Count(kOutOfBounds), 1u);
        EXPECT_EQ(capture.entries()[0].instanceId, mesh->GetInstanceID());
    }
    // The refused call sent no notice: the count is still the 1 from the first set.
    EXPECT_EQ(user->modified, 1);
    EXPECT_TRUE(SameRecords(MeshGetBoneWeights(*mesh), skin));
    // Cleared so that the flag checked below can come only from removing the skin.
    mesh->m_DirtyFlags = 0;
    ASSERT_TRUE(MeshSetBoneWeights(*mesh, nullptr, 0));
    EXPECT_EQ(mesh->GetVertexData().GetChannelMask() & kSkin, 0u);
    EXPECT_EQ(MeshGetBoneWeightCount(*mesh), 0u);
    EXPECT_TRUE(MeshGetBoneWeights(*mesh).empty());
    EXPECT_EQ(user->modified, 2);
    EXPECT_EQ(mesh->m_DirtyFlags & kMeshVertexDirty, kMeshVertexDirty);
    // The positions survive both re-layouts.
    std::vector<Vector3f> positions(3);
    ASSERT_TRUE(MeshExtractVertices(*mesh, positions.data()));
    EXPECT_EQ(positions[2], Vector3f(2, 4, -2));
}

// The records are the skin stream itself (no copy) in the layout the weights are set in; a skin
// stored otherwise is converted into the mesh's own copy.
TEST_F(MeshBoneWeightsTest, RecordsAreReadInPlaceOrConverted)
{
    Mesh* mesh = MakeTriangleMesh(2, {});
    // Vertex 1 has weight 0 on purpose. Once the weight channel is dropped its weight must read 1,
    // so a stale record, which would still say 0, cannot pass.
    const std::vector<BoneWeights4> skin = {Influence(3, 1.0f), Influence(1, 0.0f)};
    ASSERT_TRUE(MeshSetBoneWeights(*mesh, skin.data(), 2));
    const VertexData& vertices = mesh->GetVertexData();
    const ChannelInfo& weights = vertices.GetChannel(VertexChannel::kBlendWeight);
    EXPECT_EQ(vertices.GetStream(weights.stream).channelMask, kSkin);
    // Four float weights and four 32-bit indices make 32 bytes, the same layout as a record, which
    // is what lets the view point straight into the stream.
    EXPECT_EQ(vertices.GetStream(weights.stream).stride, 32u);
    const BoneWeights4View view = MeshGetBoneWeights(*mesh);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(view.data),
              vertices.GetData() + vertices.GetStreamOffset(weights.stream));
    EXPECT_TRUE(mesh->m_BoneWeights4Cache.empty());

    // An 8-bit weight no longer matches the record, so the view has to come from the cache. Weight
    // 1 is stored as 255 and returns as exactly 1, hence the exact comparison.
    ASSERT_TRUE(MeshSetChannelFormat(*mesh, VertexChannel::kBlendWeight, VertexFormat::kUNorm8, 4));
    const BoneWeights4View converted = MeshGetBoneWeights(*mesh);
    ASSERT_EQ(converted.size, 2u);
    EXPECT_EQ(converted.data, mesh->m_BoneWeights4Cache.data());
    EXPECT_EQ(converted[0].weight[0], 1.0f);
    EXPECT_EQ(converted[0].boneIndex[0], 3);
    EXPECT_EQ(converted[1].boneIndex[0], 1);

    // Dropping the weights re-derives the records: no stale converted copy survives the re-layout.
    ASSERT_TRUE(MeshRemoveChannels(*mesh, VertexChannelBit(VertexChannel::kBlendWeight)));
    const BoneWeights4View rederived = MeshGetBoneWeights(*mesh);
    ASSERT_EQ(rederived.size, 2u);
    EXPECT_EQ(rederived[1].weight[0], 1.0f);
    EXPECT_EQ(rederived[1].boneIndex[0], 1);

    // Indices without weights: every vertex follows its first bone.
    Mesh* indexOnly = MakeTriangleMesh(2, {});
    ASSERT_TRUE(MeshAddChannels(*indexOnly, VertexChannelBit(VertexChannel::kBlendIndices)));
    const BoneWeights4View implied = MeshGetBoneWeights(*indexOnly);
    ASSERT_EQ(implied.size, 2u);
    EXPECT_EQ(implied[1].weight[0], 1.0f);
    EXPECT_EQ(implied[1].weight[1], 0.0f);
}

// A mesh whose bone indices move to a float format (as devices that skin from float inputs read
// them) keeps its bones: the records read back are the ones set, and so after the move back.
TEST_F(MeshBoneWeightsTest, BoneIndicesKeepTheirBonesThroughFloatFormats)
{
    // Bone 1023 is a whole number that a 16-bit float still holds exactly, so even that format
    // must return the same index.
    const std::vector<BoneWeights4> skin = {Influence(3, 1.0f), Influence(1023, 0.5f), Influence(0, 0.25f)};
    const struct
    {
        VertexFormat format;
        uint8_t dimension;
    } cases[] = {{VertexFormat::kFloat, 4}, {VertexFormat::kFloat16, 4}, {VertexFormat::kUInt16, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.format));
        Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
        ASSERT_TRUE(MeshSetBoneWeights(*mesh, skin.data(), 3));
        LogCapture capture;
        ASSERT_TRUE(MeshSetChannelFormat(*mesh, VertexChannel::kBlendIndices, c.format, c.dimension));
        EXPECT_EQ(mesh->GetVertexData().GetChannel(VertexChannel::kBlendIndices).format, c.format);
        EXPECT_TRUE(SameRecords(MeshGetBoneWeights(*mesh), skin));
        // The largest index is 1023, so 1024 bones are just enough and 1023 are one too few. This
        // also shows that validation reads the indices in the converted format.
        EXPECT_TRUE(MeshValidateBoneIndices(*mesh, 1024));
        EXPECT_FALSE(MeshValidateBoneIndices(*mesh, 1023));
        ASSERT_TRUE(MeshSetChannelFormat(*mesh, VertexChannel::kBlendIndices, VertexFormat::kSInt32, 4));
        EXPECT_TRUE(SameRecords(MeshGetBoneWeights(*mesh), skin));
        EXPECT_EQ(capture.Count("Unsupported conversion"), 0u);
    }
}

TEST_F(MeshBoneWeightsTest, BoneIndicesValidateAgainstTheBoneCount)
{
    struct Case
    {
        int32_t largest;
        int32_t boneCount;
        bool valid;
    };
    // The largest index must be below the bone count: 3 passes with 4 bones and fails with 3. With
    // no bones even index 0 fails, and a negative index fails whatever the count.
    const Case cases[] = {{3, 4, true}, {3, 3, false}, {0, 1, true}, {0, 0, false}, {-1, 100, false}};
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeTriangleMesh(2, {});
        BoneWeights4 spread = Influence(0);
        spread.boneIndex[3] = c.largest; // a zero-weight influence still counts
        const std::vector<BoneWeights4> skin = {Influence(0), spread};
        ASSERT_TRUE(MeshSetBoneWeights(*mesh, skin.data(), 2));
        EXPECT_EQ(MeshValidateBoneIndices(*mesh, c.boneCount), c.valid) << c.largest << " " << c.boneCount;
        // A negative index is cached as -2 and not as its own value, so the cache can tell it from
        // a real largest index.
        EXPECT_EQ(mesh->m_MaxBoneIndex, c.largest < 0 ? -2 : c.largest);
        // The answer comes from the cache the second time.
        EXPECT_EQ(MeshValidateBoneIndices(*mesh, c.boneCount), c.valid);
    }
}

TEST_F(MeshBoneWeightsTest, ANegativeBoneIndexFailsUntilTheWeightsChange)
{
    Mesh* mesh = MakeTriangleMesh(2, {});
    const std::vector<BoneWeights4> bad = {Influence(0), Influence(-1)};
    ASSERT_TRUE(MeshSetBoneWeights(*mesh, bad.data(), 2));
    const std::vector<Matrix4x4f> poses = Identities(2);
    MeshSetBindposes(*mesh, poses.data(), 2);
    // The cached verdict must hold for each count, including one far above the indices used.
    for (int32_t count : {1, 2, 1000})
        EXPECT_FALSE(MeshValidateBoneIndices(*mesh, count)) << count;
    {
        // With a bad index the boxes come back empty and one message is logged, instead of a box
        // being looked up at index -1.
        LogCapture capture;
        EXPECT_TRUE(MeshGetCachedBonesBounds(*mesh).empty());
        EXPECT_EQ(capture.Count(kBadBoneIndex), 1u);
    }
    // Setting new weights has to drop the cached largest index, or the mesh would go on failing
    // with valid bones.
    const std::vector<BoneWeights4> good = {Influence(0), Influence(1)};
    ASSERT_TRUE(MeshSetBoneWeights(*mesh, good.data(), 2));
    EXPECT_TRUE(MeshValidateBoneIndices(*mesh, 2));
    EXPECT_EQ(MeshGetCachedBonesBounds(*mesh).size(), 2u);
}

TEST_F(MeshBoneWeightsTest, BoxesHoldTheWeightedVerticesInBindPoseSpace)
{
    // Vertices at (i, 2i, -i): 0 and 1 on bone 0, 2 on bone 1, 3 weighted nowhere.
    Mesh* mesh = MakeTriangleMesh(4, {0, 1, 2});
    // Names bones 1 and 0, both at weight 0. If such influences counted, vertex 3 at (3, 6, -3)
    // would widen both boxes.
    BoneWeights4 none = Influence(1, 0.0f);
    none.boneIndex[1] = 0;
    const std::vector<BoneWeights4> skin = {Influence(0), Influence(0, 0.5f), Influence(1), none};
    ASSERT_TRUE(MeshSetBoneWeights(*mesh, skin.data(), 4));
    const std::vector<Matrix4x4f> poses = {Translation(10, 0, 0), Translation(0, 0, 0), Translation(0, 0, 0)};
    MeshSetBindposes(*mesh, poses.data(), 3);
    // Each vertex is moved by the bind pose of its bone and is not scaled by its weight: vertex 1
    // at (1, 2, -1) has weight 0.5 on bone 0, whose pose adds 10 to x, and lands on (11, 2, -1).
    // With vertex 0 at (10, 0, 0) that spans (10, 0, -1) to (11, 2, 0).
    const dynamic_array<MinMaxBox>& boxes = MeshGetCachedBonesBounds(*mesh);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].min, Vector3f(10, 0, -1));
    EXPECT_EQ(boxes[0].max, Vector3f(11, 2, 0));
    EXPECT_EQ(boxes[1].min, Vector3f(2, 4, -2));
    EXPECT_EQ(boxes[1].max, Vector3f(2, 4, -2));
    EXPECT_TRUE(boxes[2].IsEmpty()); // no vertex weighs on bone 2, and vertex 3 on none at all

    // New values for the same number of poses keep the boxes; another number rebuilds them.
    const std::vector<Matrix4x4f> moved = {Translation(0, 0, 0), Translation(0, 0, 0), Translation(0, 0, 0)};
    MeshSetBindposes(*mesh, moved.data(), 3);
    EXPECT_EQ(MeshGetCachedBonesBounds(*mesh)[0].min, Vector3f(10, 0, -1));
    MeshSetBindposes(*mesh, moved.data(), 2);
    // With two poses the boxes are built again from the unmoved poses, so bone 0 now starts at x =
    // 0 instead of 10.
    ASSERT_EQ(MeshGetCachedBonesBounds(*mesh).size(), 2u);
    EXPECT_EQ(MeshGetCachedBonesBounds(*mesh)[0].min, Vector3f(0, 0, -1));
    // Moving the vertices clears the boxes.
    const std::vector<Vector3f> positions(4, Vector3f(5, 5, 5));
    MeshSetVertices(*mesh, positions.data(), 4);
    EXPECT_TRUE(mesh->m_BonesBounds.empty());
    EXPECT_EQ(MeshGetCachedBonesBounds(*mesh)[1].max, Vector3f(5, 5, 5));
}

TEST_F(MeshBoneWeightsTest, ABlendShapeWidensTheBoxesOfItsVertexBones)
{
    Mesh* mesh = MakeTriangleMesh(2, {0, 1, 1});
    const std::vector<BoneWeights4> skin = {Influence(0), Influence(1)};
    ASSERT_TRUE(MeshSetBoneWeights(*mesh, skin.data(), 2));
    const std::vector<Matrix4x4f> poses = Identities(2);
    MeshSetBindposes(*mesh, poses.data(), 2);
    // Two frames move vertex 1 (at (1, 2, -1)) up and down.
    BlendShapeVertex up, down;
    up.index = down.index = 1;
    up.vertex = Vector3f(0, 3, 0);
    down.vertex = Vector3f(0, -5, 0);
    // The deltas go in without channels or frames, so the boxes must come from the deltas alone,
    // whatever weights a shape might have. They are added before the boxes are first asked for,
    // since those are then cached.
    mesh->m_Shapes.vertices.push_back(up);
    mesh->m_Shapes.vertices.push_back(down);
    const dynamic_array<MinMaxBox>& boxes = MeshGetCachedBonesBounds(*mesh);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].min, Vector3f(0, 0, 0));
    EXPECT_EQ(boxes[0].max, Vector3f(0, 0, 0));
    // Vertex 1 has y = 2, so the offsets reach 2 - 5 = -3 and 2 + 3 = 5. Bone 0's vertex has no
    // delta and its box stays a point.
    EXPECT_EQ(boxes[1].min, Vector3f(1, -3, -1));
    EXPECT_EQ(boxes[1].max, Vector3f(1, 5, -1));
}

TEST_F(MeshBoneWeightsTest, BindPosesAreCopiedOnWriteWithoutMessages)
{
    Mesh* mesh = MakeTriangleMesh(2, {});
    MeshTestUser* user = MakeUser(*mesh);
    // Holding a second reference to the shared data makes the next write copy it. The snapshot
    // must then stay without poses while the mesh gets its own.
    SharedMeshData* snapshot = MeshAcquireSharedData(*mesh);
    const std::vector<Matrix4x4f> poses = {Translation(1, 2, 3)};
    mesh->m_DirtyFlags = 0;
    MeshSetBindposes(*mesh, poses.data(), 1);
    EXPECT_TRUE(snapshot->bindPoses.empty());
    ASSERT_EQ(mesh->GetSharedData().bindPoses.size(), 1u);
    EXPECT_EQ(mesh->GetSharedData().bindPoses[0].Get(1, 3), 2.0f);
    EXPECT_EQ(user->modified, 0);
    EXPECT_EQ(mesh->m_DirtyFlags, 0);
    // Gives back the reference taken by MeshAcquireSharedData.
    SharedMeshDataRelease(snapshot);
}
} // namespace
