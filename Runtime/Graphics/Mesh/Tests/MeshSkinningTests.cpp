/*
 * Checks mesh skinning from the memory block of a single job record up to many records run on
 * worker threads. A test allocates a SkinJobRecord, points it at source vertices, influences and a
 * destination, and then runs DeformSkinnedMesh directly or through SkinJobCallback. The direct
 * call leaves the record with the test, while the callback also releases it, so the two paths need
 * different ownership. Small hand-computed cases fix the arithmetic, and the last test compares
 * threaded output with a single-threaded run of the same inputs.
 */
#include "Runtime/Graphics/Mesh/MeshSkinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/MeshBlendShape.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/Tests/SkinningTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/LogCapture.h"

namespace
{
using namespace skintest;

// A record over caller arrays, released when the test ends.
struct RecordHolder
{
    // The holder owns the one reference that allocation returns and gives it back in its
    // destructor. Its record must therefore not go to SkinJobCallback, which releases it as well,
    // and the holder must not be copied.
    RecordHolder(int32_t bones, uint32_t weights) : record(AllocateSkinJobRecord(bones, weights)) {}
    ~RecordHolder() { ReleaseSkinJobRecord(record); }
    SkinJobRecord* operator->() { return record; }
    SkinJobRecord* record;
};

TEST(MeshSkinningTest, TheRecordIsOneAlignedBlockWithMatricesThenWeights)
{
    // The capture starts before the first allocation so that a message logged by any of them is
    // counted at the end.
    LogCapture capture;
    for (int32_t bones : {0, 1, 5})
        for (uint32_t weights : {0u, 3u})
        {
            SCOPED_TRACE(std::to_string(bones) + " bones, " + std::to_string(weights) + " weights");
            SkinJobRecord* record = AllocateSkinJobRecord(bones, weights);
            ASSERT_NE(record, nullptr);
            const uint8_t* base = reinterpret_cast<const uint8_t*>(record);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 64u, 0u);
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(record->poseMatrices), base + 128);
            // A record for zero bones still has room for one matrix. With 5 bones and 3 weights
            // the weights start at byte 128 + 64 * 5 = 448; with 0 bones they start at 128 + 64 =
            // 192.
            const size_t matrices = size_t(bones > 1 ? bones : 1);
            if (weights == 0)
                EXPECT_EQ(record->blendShapeWeights, nullptr);
            else
                EXPECT_EQ(reinterpret_cast<const uint8_t*>(record->blendShapeWeights),
                          base + 128 + 64 * matrices);
            EXPECT_EQ(record->refCount.load(), 1);
            EXPECT_EQ(record->releaseAfterRun, 1);
            EXPECT_EQ(record->destination, nullptr);
            // The bone argument only sizes the block. boneCount stays 0 even after allocating for
            // 5 bones, so a caller that wants skinning must set it.
            EXPECT_EQ(record->boneCount, 0);
            EXPECT_EQ(record->sharedMeshData, nullptr);
            // The whole block is writable (the sanitizer checks the size).
            std::memset(record->poseMatrices, 0, 64 * matrices);
            if (weights != 0)
                std::memset(record->blendShapeWeights, 0, 4 * weights);
            ReleaseSkinJobRecord(record);
        }
    EXPECT_EQ(capture.Count("cachedPose should be cache line aligned"), 0u);
    // Releasing null has to be harmless.
    ReleaseSkinJobRecord(nullptr);
}

// Follows two counts at once. The mesh data goes from 1 to 2 with the retain, stays at 2 while the
// record still has a reference, and drops to 1 when the record's last reference goes.
TEST(MeshSkinningTest, TheLastReleaseDropsTheHeldMeshData)
{
    SharedMeshData* data = SharedMeshDataConstruct(kMemGeometry);
    SharedMeshDataRetain(data); // the record's reference
    SkinJobRecord* record = AllocateSkinJobRecord(1, 0);
    ASSERT_NE(record, nullptr);
    // Storing the pointer takes no reference by itself, so the retain above supplies the one that
    // the record's last release gives back.
    record->sharedMeshData = data;
    RetainSkinJobRecord(record);
    ReleaseSkinJobRecord(record);
    EXPECT_EQ(data->refCount.load(), 2);
    ReleaseSkinJobRecord(record);
    EXPECT_EQ(data->refCount.load(), 1);
    SharedMeshDataRelease(data);
}

// One row of the deform table. The source and expected arrays hold whole interleaved vertices as
// floats, in the order position, normal, tangent, with absent channels left out.
struct DeformCase
{
    const char* name;
    // Influences per vertex, not the number of matrices: the case with weights summing to 1.5 uses
    // 4 here with only two matrices.
    int bones;
    bool normals;
    bool tangents;
    // In bytes, so 24 means six floats per vertex.
    uint32_t stride;
    std::vector<Matrix4x4f> matrices;
    // Raw bytes whose layout follows the bones field: an int32_t index for 1, BoneWeights2 for 2
    // and BoneWeights4 for 4.
    std::vector<uint8_t> influences;
    std::vector<float> source;
    std::vector<float> expected;
};

// Erases the element type so that one table column can hold all three influence layouts. T must be
// trivially copyable, since the bytes are taken with memcpy.
template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& values)
{
    std::vector<uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

BoneWeights2 Two(float w0, float w1, int32_t i0, int32_t i1)
{
    BoneWeights2 r;
    r.weight[0] = w0;
    r.weight[1] = w1;
    r.boneIndex[0] = i0;
    r.boneIndex[1] = i1;
    return r;
}

// The bone indices alternate 0, 1, 0, 1, so two matrices are enough for a four-influence vertex.
BoneWeights4 Four(float w0, float w1, float w2, float w3)
{
    BoneWeights4 r;
    r.weight[0] = w0;
    r.weight[1] = w1;
    r.weight[2] = w2;
    r.weight[3] = w3;
    r.boneIndex[0] = 0;
    r.boneIndex[1] = 1;
    r.boneIndex[2] = 0;
    r.boneIndex[3] = 1;
    return r;
}

// The expected values follow from weighted sums. Half weights give x = 0.5 * (5 + 2) + 0.5 * 5 =
// 6, and weights totalling 1.5 under a scale of 2 turn 1 into 3, because weights are not
// renormalised while skinning. Skinned normals and tangents are not brought back to unit length
// either: (0, 1, 0) becomes (0, 2, 0). The fourth tangent component passes through unchanged.
std::vector<DeformCase> DeformCases()
{
    Matrix4x4f scale2;
    Matrix4x4fSetScale(scale2, Vector3f(2, 2, 2));
    return {
        {"one bone translating by (1, 2, 3) moves the position, not the normal",
         1,
         true,
         false,
         24,
         {Translation(1, 2, 3)},
         Bytes(std::vector<int32_t>{0}),
         {1, 1, 1, 0, 1, 0},
         {2, 3, 4, 0, 1, 0}},
        {"two half weights over (2, 0, 0) and (0, 2, 0) move by (1, 1, 0)",
         2,
         false,
         false,
         12,
         {Translation(2, 0, 0), Translation(0, 2, 0)},
         Bytes(std::vector<BoneWeights2>{Two(0.5f, 0.5f, 0, 1)}),
         {5, 5, 5},
         {6, 6, 5}},
        {"weights summing to 1.5 scale the result",
         4,
         false,
         false,
         12,
         {scale2, scale2},
         Bytes(std::vector<BoneWeights4>{Four(0.5f, 0.5f, 0.25f, 0.25f)}),
         {1, 2, 3},
         {3, 6, 9}},
        {"tangents without normals skin the position only and keep the tangent",
         1,
         false,
         true,
         28,
         {scale2},
         Bytes(std::vector<int32_t>{0, 0}),
         {1, 1, 1, 7, 8, 9, -1, 2, 2, 2, 3, 3, 3, 1},
         {2, 2, 2, 7, 8, 9, -1, 4, 4, 4, 3, 3, 3, 1}},
        {"a stride wider than the channels skins them and keeps the rest",
         1,
         true,
         false,
         32,
         {scale2},
         Bytes(std::vector<int32_t>{0, 0}),
         {1, 1, 1, 0, 1, 0, 5, 6, 2, 2, 2, 1, 0, 0, 7, 8},
         {2, 2, 2, 0, 2, 0, 5, 6, 4, 4, 4, 2, 0, 0, 7, 8}},
        {"three vertices through the full kernel",
         1,
         true,
         true,
         40,
         {scale2},
         Bytes(std::vector<int32_t>{0, 0, 0}),
         {1, 0, 0, 0, 1, 0, 1, 0, 0, -1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, -1},
         {2, 0, 0, 0, 2, 0, 2, 0, 0, -1, 0, 2, 0, 2, 0, 0, 0, 2, 0, 1, 0, 0, 2, 0, 0, 2, 0, 2, 0, -1}},
    };
}

TEST(MeshSkinningTest, DeformedVerticesComeOutAsComputedByHand)
{
    for (const DeformCase& c : DeformCases())
    {
        SCOPED_TRACE(c.name);
        // For example, 16 floats at a stride of 32 bytes are 16 * 4 / 32 = 2 vertices.
        const uint32_t vertices = uint32_t(c.source.size() * 4 / c.stride);
        RecordHolder record(int32_t(c.matrices.size()), 0);
        std::memcpy(record->poseMatrices, c.matrices.data(), c.matrices.size() * sizeof(Matrix4x4f));
        ExactBytes source(c.source.size() * 4);
        std::memcpy(source.get(), c.source.data(), source.size);
        ExactBytes destination(source.size);
        record->sourceVertices = source.get();
        record->destination = destination.get();
        record->sourceStride = c.stride;
        record->influences = c.influences.data();
        record->bonesPerVertex = c.bones;
        record->boneCount = int32_t(c.matrices.size());
        record->vertexCount = vertices;
        record->hasNormals = c.normals;
        record->hasTangents = c.tangents;
        EXPECT_TRUE(DeformSkinnedMesh(*record.record));
        // The comparison spans the whole buffer, so channels that are not skinned and the extra
        // bytes of a wide stride must also arrive in the destination.
        EXPECT_TRUE(
            FloatsNear(destination.get(), reinterpret_cast<const uint8_t*>(c.expected.data()), source.size));
    }
}

// boneCount keeps the 0 set by allocation, which selects the path without influences. With a pose,
// (1, 2, 3) scaled by (2, 3, 4) gives (2, 6, 12), and the floats after each position stay as they
// were even though hasNormals is set.
TEST(MeshSkinningTest, WithoutBonesTheVerticesAreCopiedAndTheFirstPoseRotates)
{
    const std::vector<float> source = {1, 2, 3, 9, 9, 9, 4, 5, 6, 8, 8, 8};
    ExactBytes in(48);
    std::memcpy(in.get(), source.data(), 48);
    for (bool pose : {false, true})
    {
        SCOPED_TRACE(pose ? "with a pose" : "without a pose");
        RecordHolder record(0, 0);
        ExactBytes out(48);
        record->sourceVertices = in.get();
        record->destination = out.get();
        record->sourceStride = 24;
        record->vertexCount = 2;
        record->hasNormals = 1;
        // Matrix 0 can be written because a zero-bone record still reserves one. Setting the
        // pointer to null instead asks for a plain copy.
        if (pose)
        {
            Matrix4x4f m;
            Matrix4x4fSetScale(m, Vector3f(2, 3, 4));
            m.m_Data[12] = 100.0f; // a translation that must not be applied
            record->poseMatrices[0] = m;
        }
        else
            record->poseMatrices = nullptr;
        EXPECT_TRUE(DeformSkinnedMesh(*record.record));
        const std::vector<float> expected =
            pose ? std::vector<float>{2, 6, 12, 9, 9, 9, 8, 15, 24, 8, 8, 8} : source;
        // An exact comparison works here because small whole numbers multiply without rounding.
        EXPECT_EQ(0, std::memcmp(out.get(), expected.data(), 48));
    }
}

// The destination is left at the null that allocation stores, and the call must report this by
// returning false.
TEST(MeshSkinningTest, WithoutADestinationNothingRuns)
{
    RecordHolder record(1, 0);
    const float source[3] = {1, 2, 3};
    record->sourceVertices = source;
    record->sourceStride = 12;
    record->vertexCount = 1;
    EXPECT_FALSE(DeformSkinnedMesh(*record.record));
}

TEST(MeshSkinningTest, BlendShapesApplyBeforeTheBones)
{
    BlendShapeData shapes;
    BlendShapeVertex delta;
    delta.vertex = Vector3f(1, 0, 0);
    // Selects the mesh vertex that the delta moves, so vertex 0 must come out without any shape
    // offset.
    delta.index = 1;
    shapes.vertices.push_back(delta);
    MeshBlendShape frame;
    frame.firstVertex = 0;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    // The weight at which the frame applies in full. The record's weight of 50 against 100 gives
    // half the delta, so x moves by 0.5.
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);

    const float source[6] = {0, 0, 0, 0, 0, 0};
    for (bool bones : {false, true})
    {
        SCOPED_TRACE(bones ? "with bones" : "without bones");
        RecordHolder record(bones ? 1 : 0, 1);
        // Set in both passes, but without bones y must stay 0, so this translation has no effect
        // there.
        record->poseMatrices[0] = Translation(0, 10, 0);
        record->blendShapeWeights[0] = 50.0f;
        record->blendShapeData = &shapes;
        const int32_t influence[2] = {0, 0};
        ExactBytes out(24);
        record->sourceVertices = source;
        record->destination = out.get();
        record->sourceStride = 12;
        record->vertexCount = 2;
        record->bonesPerVertex = bones ? 1 : 0;
        record->boneCount = bones ? 1 : 0;
        record->influences = influence;
        EXPECT_TRUE(DeformSkinnedMesh(*record.record));
        const float y = bones ? 10.0f : 0.0f;
        const std::vector<float> expected = {0, y, 0, 0.5f, y, 0};
        EXPECT_TRUE(FloatsNear(out.get(), reinterpret_cast<const uint8_t*>(expected.data()), 24));
    }
}

// Uses a raw record instead of RecordHolder because the callback releases it. The test keeps its
// own reference to the mesh data so that the count can still be read afterwards.
TEST(MeshSkinningTest, TheCallbackTakesTheOverrideAndReleasesTheRecord)
{
    SharedMeshData* data = SharedMeshDataConstruct(kMemGeometry);
    SharedMeshDataRetain(data);
    SkinJobRecord* record = AllocateSkinJobRecord(1, 0);
    record->poseMatrices[0] = Translation(1, 0, 0);
    const float source[3] = {1, 2, 3};
    const int32_t influence = 0;
    float unused[3] = {};
    float mapped[3] = {};
    record->sourceVertices = source;
    record->destination = unused;
    // When set, the override receives the vertices in place of destination, which must stay
    // untouched: mapped[0] becomes 1 + 1 = 2 and unused[0] stays 0.
    record->destinationOverride = mapped;
    record->sourceStride = 12;
    record->vertexCount = 1;
    record->bonesPerVertex = 1;
    record->boneCount = 1;
    record->influences = &influence;
    record->sharedMeshData = data;
    SkinJobCallback(record);
    EXPECT_EQ(mapped[0], 2.0f);
    EXPECT_EQ(unused[0], 0.0f);
    EXPECT_EQ(data->refCount.load(), 1); // the record is gone and gave its reference back
    SharedMeshDataRelease(data);
}

TEST(MeshSkinningTest, TwoBoneRecordsAreNormalisedAndZeroPairsGoToTheFirstBone)
{
    BoneWeights4 in[3] = {Four(0.3f, 0.1f, 0.6f, 0.0f), Four(0.0f, 0.0f, 0.5f, 0.5f), Four(1.0f, 0.0f, 0, 0)};
    // Index 7 differs from the default 0, so the checks can tell that the vertex's own first bone
    // was kept.
    in[1].boneIndex[0] = 7;
    BoneWeights2 out[3];
    BuildSkinInfluences2(in, 3, out);
    EXPECT_FLOAT_EQ(out[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(out[0].weight[1], 0.25f);
    EXPECT_EQ(out[1].weight[0], 1.0f);
    EXPECT_EQ(out[1].weight[1], 0.0f);
    EXPECT_EQ(out[1].boneIndex[0], 7);
    EXPECT_EQ(out[2].weight[0], 1.0f);
    int32_t single[3];
    BuildSkinInfluences1(in, 3, single);
    // The one-bone form also yields the first index, although that influence has zero weight.
    EXPECT_EQ(single[1], 7);

    // The zero pair skins to its first bone rather than to NaN.
    const Matrix4x4f matrices[8] = {Translation(0, 0, 0), Translation(0, 0, 0), Translation(0, 0, 0),
                                    Translation(0, 0, 0), Translation(0, 0, 0), Translation(0, 0, 0),
                                    Translation(0, 0, 0), Translation(3, 0, 0)};
    const float source[3] = {1, 1, 1};
    float skinned[3];
    SkinPosition2(matrices, reinterpret_cast<const uint8_t*>(source),
                  reinterpret_cast<const uint8_t*>(source + 3), &out[1], reinterpret_cast<uint8_t*>(skinned));
    // Only matrix 7 moves anything, so x = 1 + 3 = 4 shows that the kept index was used at full
    // weight.
    EXPECT_EQ(skinned[0], 4.0f);
    EXPECT_FALSE(std::isnan(skinned[1]));
}

// Many records skinned in jobs at 1, 2, 4 and 8 workers give the same bytes as one thread.
TEST(MeshSkinningTest, JobsAtAnyWorkerCountGiveTheSameBytes)
{
    // With 24 records, each pairing of r % 3 (influence count and blend shape) with r % 4 (normals
    // on or off) occurs twice.
    constexpr int kRecords = 24;
    constexpr uint32_t kVertices = 300;
    constexpr int kBones = 12;
    // The seed is fixed and the inputs are built once, before any run, so each worker count skins
    // identical data.
    Random random(77);
    const std::vector<Matrix4x4f> matrices = RandomMatrices(random, kBones);
    std::vector<ExactBytes> sources;
    std::vector<ExactBytes> influences;
    for (int r = 0; r < kRecords; ++r)
    {
        sources.push_back(RandomVertices(random, kVertices, 40));
        // Gives 1, 2 or 4 influences for r % 3 of 0, 1 or 2. The same expression sets
        // bonesPerVertex below, and the two must stay in step or the influence bytes would be read
        // in the wrong layout.
        influences.push_back(RandomInfluences(random, 1 + (r % 3 == 2 ? 3 : r % 3), kVertices, kBones));
    }
    // Every third record also carries a blend shape, applied in a temporary block on the worker.
    BlendShapeData shapes;
    // Touches vertices 0, 7, 14 up to 294, which makes 43 deltas.
    for (uint32_t v = 0; v < kVertices; v += 7)
    {
        BlendShapeVertex delta;
        delta.vertex = Vector3f(0.5f, float(v % 5), -1.0f);
        delta.normal = Vector3f(0.25f, 0, 0);
        delta.index = v;
        shapes.vertices.push_back(delta);
    }
    MeshBlendShape frame;
    frame.vertexCount = uint32_t(shapes.vertices.size());
    frame.hasNormals = true;
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    // Skins all records once and returns their output bytes. Zero workers means no job system at
    // all: the callback runs on the calling thread and provides the reference result.
    auto run = [&](int workers)
    {
        // Sized in full up front, because the records hold raw pointers into these buffers while
        // jobs run. Each record writes only its own buffer.
        std::vector<std::vector<uint8_t>> outputs(kRecords, std::vector<uint8_t>(40 * kVertices));
        if (workers > 0)
            JobSystemCreateWithWorkers(workers);
        std::vector<JobFence> fences(kRecords);
        for (int r = 0; r < kRecords; ++r)
        {
            const bool shaped = r % 3 == 0;
            SkinJobRecord* record = AllocateSkinJobRecord(kBones, shaped ? 1u : 0u);
            // The weight array exists only if the record was allocated with weights; otherwise its
            // pointer is null and must not be written.
            if (shaped)
            {
                record->blendShapeWeights[0] = 60.0f;
                record->blendShapeData = &shapes;
            }
            std::memcpy(record->poseMatrices, matrices.data(), sizeof(Matrix4x4f) * kBones);
            record->sourceVertices = sources[size_t(r)].get();
            record->destination = outputs[size_t(r)].data();
            record->sourceStride = 40;
            record->hasNormals = r % 4 == 3 ? 0 : 1; // without normals: the generic routine
            record->hasTangents = 1;
            record->influences = influences[size_t(r)].get();
            record->bonesPerVertex = 1 + (r % 3 == 2 ? 3 : r % 3);
            record->boneCount = kBones;
            record->vertexCount = kVertices;
            // Both branches hand the record to the callback, which releases it, so the loop must
            // not touch or release it afterwards.
            if (workers > 0)
                ScheduleJobWithFence(fences[size_t(r)], SkinJobCallback, record);
            else
                SkinJobCallback(record);
        }
        if (workers > 0)
        {
            // The wait must come before the job system is destroyed and before outputs is
            // returned, since jobs may still be writing to it.
            SyncFences(fences.data(), fences.size());
            JobSystemDestroy();
        }
        return outputs;
    };
    // The comparison below is byte for byte with no tolerance, so the result may not depend on
    // which thread runs a record or in what order.
    const std::vector<std::vector<uint8_t>> expected = run(0);
    for (int workers : {1, 2, 4, 8})
        EXPECT_TRUE(run(workers) == expected) << workers << " workers";
}
} // namespace
