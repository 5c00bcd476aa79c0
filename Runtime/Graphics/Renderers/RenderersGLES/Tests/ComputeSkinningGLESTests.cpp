// Skinned mesh renderers skinned by the OpenGL ES device's compute program (ES 3.1, surfaceless EGL,
// the software rasteriser): the vertices read back from the renderer's skinned buffer match what
// the CPU skinning of the same renderer writes, for one, two and four bones per vertex; the pose
// buffer and the skinned buffer take the compute forms and are reused while their sizes hold.
// ctest runs the file at each driver level; the cases need the unclamped driver (ES 3.1 or later).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Renderers/Tests/SkinnedTestSupport.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

using namespace skinnedtests;

namespace
{
constexpr uint32_t kRawTarget = 1u << 2;
// More vertices than one thread group of the program (64), so that a second group runs.
constexpr uint32_t kVertexCount = 70;
constexpr int32_t kBones = 4;

// Every captured message, one a line (for failure output).
std::string Messages(const LogCapture& capture)
{
    std::string text;
    for (const CapturedLogEntry& entry : capture.entries())
        text += entry.message + "\n";
    return text;
}

class ComputeSkinningOnGLES : public SkinnedTest
{
protected:
    void SetUp() override
    {
        SkinnedTest::SetUp();
        if (!DriverIsES32())
            GTEST_SKIP() << "compute skinning needs ES 3.1";
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        gles.reset(new GfxDeviceGLES());
        ASSERT_TRUE(gles->Init(kGLContextLevelES31, 16, 16));
        SetGfxDevice(gles.get());
        gles->BeginFrame();
        auto* settings = NewManagerObject<PlayerSettings>();
        ASSERT_NE(settings, nullptr);
        settings->gpuSkinning = true;
        SetManagerInContext(kManagerPlayerSettings, settings);
    }
    void TearDown() override
    {
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        // The renderers and meshes go while their device is the current one.
        SkinnedTest::TearDown();
        if (gles)
        {
            gles->EndFrame();
            gles.reset();
        }
        GetGraphicsCaps().meshFlags = keptMeshFlags;
    }

    // A mesh of kVertexCount vertices with normals and tangents, each vertex weighted over up to four
    // of the kBones bones (bind poses: the bones' inverses at rest, bone b at x = b).
    Mesh* NewSkinnedMesh(int32_t firstIndexOfVertex5 = -1)
    {
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        mesh->SetName("Skinned");
        DestroyAtTearDown(mesh->GetInstanceID());
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        std::vector<BoneWeights4> weights;
        for (uint32_t i = 0; i < kVertexCount; ++i)
        {
            const float t = float(i);
            positions.push_back(Vector3f(0.05f * t, std::sin(t), std::cos(0.5f * t)));
            Vector3f n(std::cos(t), 0.5f, std::sin(t));
            normals.push_back(n / Magnitude(n));
            tangents.push_back(Vector4f(std::sin(t), std::cos(t), 0.25f, i % 2 == 0 ? 1.0f : -1.0f));
            BoneWeights4 w;
            // Weights in falling order (as the mesh keeps them), summing to 1; indices wrap.
            const float a = 0.4f + 0.05f * float(i % 5), b = 0.3f, c = 0.2f;
            w.weight[0] = a / (a + b + c + 0.1f);
            w.weight[1] = b / (a + b + c + 0.1f);
            w.weight[2] = c / (a + b + c + 0.1f);
            w.weight[3] = 0.1f / (a + b + c + 0.1f);
            for (int k = 0; k < 4; ++k)
                w.boneIndex[k] = int32_t((i + uint32_t(k)) % kBones);
            if (i == 5 && firstIndexOfVertex5 >= 0)
                w.boneIndex[0] = firstIndexOfVertex5;
            weights.push_back(w);
        }
        MeshSetVertices(*mesh, positions.data(), kVertexCount);
        MeshSetNormals(*mesh, normals.data(), kVertexCount);
        MeshSetTangents(*mesh, tangents.data(), kVertexCount);
        std::vector<uint32_t> indices;
        for (uint32_t i = 0; i + 2 < kVertexCount; ++i)
            indices.insert(indices.end(), {i, i + 1, i + 2});
        MeshSetSubMeshCount(*mesh, 1, false);
        EXPECT_TRUE(MeshSetTriangles(*mesh, indices.data(), uint32_t(indices.size()), 0,
                                     MeshTopology::kTriangles, 0, 0));
        EXPECT_TRUE(MeshSetBoneWeights(*mesh, weights.data(), kVertexCount));
        std::vector<Matrix4x4f> poses(kBones);
        for (int32_t b = 0; b < kBones; ++b)
            Matrix4x4SetTranslate(poses[size_t(b)], Vector3f(-float(b), 0, 0));
        MeshSetBindposes(*mesh, poses.data(), kBones);
        MeshRecalculateBounds(*mesh);
        return mesh;
    }

    // The renderer's skinned vertices as written by CPU skinning (stream 0's records).
    static std::vector<float> SkinnedOnCPU(SkinnedMeshRenderer& renderer)
    {
        SkinJobRecord* record = PrepareSkinJob(renderer, false, nullptr);
        if (record == nullptr)
            return {};
        std::vector<float> out(size_t(record->sourceStride) * record->vertexCount / 4, -999.0f);
        record->destination = out.data();
        EXPECT_TRUE(DeformSkinnedMesh(*record));
        ReleaseSkinJobRecord(record);
        return out;
    }

    static std::vector<float> ReadBack(const GfxBuffer* buffer)
    {
        const auto* b = static_cast<const BufferGLES*>(buffer);
        if (b == nullptr || b->dataBuffer == nullptr)
            return {};
        std::vector<float> out(b->desc.size / 4, -999.0f);
        const void* mapped = b->dataBuffer->Map(0, b->desc.size, GL_MAP_READ_BIT);
        if (mapped == nullptr)
            return {};
        std::memcpy(out.data(), mapped, out.size() * 4);
        b->dataBuffer->Unmap();
        return out;
    }

    std::unique_ptr<GfxDeviceGLES> gles;
    uint32_t keptMeshFlags = GetGraphicsCaps().meshFlags;
};
} // namespace

TEST_F(ComputeSkinningOnGLES, TheComputeSkinnedVerticesMatchTheCPUSkinning)
{
    ASSERT_NE(GetGraphicsCaps().meshFlags & kMeshFlagComputeSkinning, 0u) << "the device found compute skinning";
    ASSERT_TRUE(IsGPUSkinningEnabled());
    struct Case
    {
        int32_t quality;
        int32_t bonesPerVertex;
    };
    for (const Case c : {Case{kSkinQualityOneBone, 1}, Case{kSkinQualityTwoBones, 2}, Case{kSkinQualityFourBones, 4}})
    {
        SCOPED_TRACE(c.bonesPerVertex);
        Rig rig = NewRig(NewSkinnedMesh(), kBones);
        rig.renderer->SetQuality(c.quality);
        ASSERT_EQ(rig.renderer->GetSkinBonesPerVertex(true), c.bonesPerVertex);
        ASSERT_TRUE(CanSkinOnGPU(*rig.renderer));
        // A pose with rotation, scale and translation in every bone.
        TransformSetLocalRotation(Access(*rig.bones[1]), RotationZ(30.0f));
        TransformSetLocalRotation(Access(*rig.bones[2]), RotationZ(-45.0f));
        TransformSetLocalScale(Access(*rig.bones[3]), Vector3f(1.5f, 0.5f, 2.0f));
        TransformSetLocalPosition(Access(*rig.owner), Vector3f(0.5f, -1.0f, 2.0f));

        const std::vector<float> cpu = SkinnedOnCPU(*rig.renderer);
        ASSERT_EQ(cpu.size(), size_t(kVertexCount) * 10) << "stream 0 holds position, normal and tangent";
        LogCapture capture;
        ASSERT_TRUE(PrepareSkinning(*rig.renderer));
        EXPECT_EQ(capture.entries().size(), 0u) << Messages(capture);
        EXPECT_EQ(rig.renderer->m_SkinPoseBuffer, nullptr) << "no transform-feedback pose";
        const GfxBuffer* pose = rig.renderer->m_ComputePoseBuffer;
        ASSERT_NE(pose, nullptr);
        EXPECT_EQ(pose->desc.size, 64u * kBones);
        EXPECT_EQ(pose->desc.stride, 64u);
        EXPECT_EQ(pose->desc.target, kRawTarget);
        EXPECT_NE(pose->computeId, 0u);
        const GfxBuffer* skinned = rig.renderer->GetSkinnedVertexBuffer();
        ASSERT_NE(skinned, nullptr);
        EXPECT_EQ(skinned->desc.target, kGfxBufferTargetVertex | kRawTarget);
        EXPECT_EQ(skinned->desc.usage, 0u);
        EXPECT_NE(skinned->computeId, 0u);

        const std::vector<float> gpu = ReadBack(skinned);
        ASSERT_EQ(gpu.size(), cpu.size());
        size_t differing = 0;
        for (size_t i = 0; i < cpu.size(); ++i)
            if (std::fabs(gpu[i] - cpu[i]) > 1e-4f && differing++ < 8)
                ADD_FAILURE() << "vertex " << i / 10 << " float " << i % 10 << ": " << gpu[i] << " on the GPU, "
                              << cpu[i] << " on the CPU";
        // The skin moved the vertices: the comparison is not of copies of the source.
        EXPECT_GT(std::fabs(cpu[10 * 3] - 0.15f), 0.01f);

        // Skinned again: the pose buffer and the skinned buffer are kept, the new pose reaches the
        // vertices.
        TransformSetLocalRotation(Access(*rig.bones[0]), RotationZ(90.0f));
        const std::vector<float> moved = SkinnedOnCPU(*rig.renderer);
        ASSERT_TRUE(PrepareSkinning(*rig.renderer));
        EXPECT_EQ(rig.renderer->m_ComputePoseBuffer, pose);
        EXPECT_EQ(rig.renderer->GetSkinnedVertexBuffer(), skinned);
        const std::vector<float> again = ReadBack(skinned);
        ASSERT_EQ(again.size(), moved.size());
        for (size_t i = 0; i < moved.size(); ++i)
            ASSERT_NEAR(again[i], moved[i], 1e-4f) << "after the second pose, float " << i;
    }
    EXPECT_EQ(gles->ComputeSkinningProgramCount(), 3u) << "one program per bone count";
    EXPECT_EQ(gles->SkinningProgramCount(), 0u) << "no transform-feedback program";
}

// A bone index past the pose's matrices takes the last one on the GPU: the vertex skins as with the
// last bone, and nothing is read past the pose's matrices.
TEST_F(ComputeSkinningOnGLES, AnIndexPastThePoseTakesTheLastMatrix)
{
    Rig bad = NewRig(NewSkinnedMesh(40), kBones);
    Rig last = NewRig(NewSkinnedMesh(kBones - 1), kBones);
    for (Rig* rig : {&bad, &last})
    {
        rig->renderer->SetQuality(kSkinQualityFourBones);
        TransformSetLocalRotation(Access(*rig->bones[3]), RotationZ(60.0f));
    }
    // The CPU refuses the bad mesh; its reference is the mesh with the last bone in its place.
    const std::vector<float> expected = SkinnedOnCPU(*last.renderer);
    ASSERT_EQ(expected.size(), size_t(kVertexCount) * 10);
    ASSERT_TRUE(PrepareSkinning(*bad.renderer));
    ASSERT_NE(bad.renderer->m_ComputePoseBuffer, nullptr) << "skinned with compute";
    const std::vector<float> gpu = ReadBack(bad.renderer->GetSkinnedVertexBuffer());
    ASSERT_EQ(gpu.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(gpu[i], expected[i], 1e-4f) << "vertex " << i / 10 << " float " << i % 10;
}

// A request whose buffers cannot hold it is refused with a logged error, and the renderer is not
// skinned on the GPU.
TEST_F(ComputeSkinningOnGLES, ARequestTheBuffersCannotHoldIsRefused)
{
    Rig rig = NewRig(NewSkinnedMesh(), kBones);
    rig.renderer->SetQuality(kSkinQualityFourBones);
    ASSERT_TRUE(PrepareSkinning(*rig.renderer));
    Mesh* mesh = rig.renderer->GetResolvedMesh();
    ASSERT_NE(mesh, nullptr);
    MeshBuffers buffers;
    ASSERT_TRUE(MeshGetMeshBuffers(*mesh, buffers, ~0u, nullptr, MeshBuffersMode::kNoDeclaration));
    ASSERT_GE(buffers.streamCount, 1);
    VertexChannelsInfo layout;
    const ChannelInfo(&info)[kVertexChannelCount] = mesh->GetVertexData().GetChannels();
    for (uint32_t c = 0; c < 14; ++c)
    {
        layout.channels[c][0] = info[c].stream;
        layout.channels[c][1] = info[c].offset;
        layout.channels[c][2] = uint8_t(info[c].format);
        layout.channels[c][3] = info[c].dimension;
    }
    GfxBuffer* pose = rig.renderer->m_ComputePoseBuffer;
    GfxBuffer* skinned = rig.renderer->m_SkinnedVertexBuffer;
    struct Case
    {
        const char* name;
        int vertexCount;
        int bonesPerVertex;
        bool dropWeights;
        const char* message;
    };
    const Case cases[] = {
        {"more vertices than the buffers", int(kVertexCount) + 1, 4, false, "is shorter"},
        {"three bones per vertex", int(kVertexCount), 3, false, "3 bones per vertex"},
        {"no weights for four bones", int(kVertexCount), 4, true, "channel 12 is missing"},
        {"a negative count", -1, 4, false, "a vertex count of -1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexChannelsInfo l = layout;
        if (c.dropWeights)
            l.channels[12][3] = 0;
        LogCapture capture;
        EXPECT_FALSE(gles->SkinOnGPUCompute(buffers.streams, buffers.streamCount, pose, skinned, c.vertexCount,
                                                c.bonesPerVertex, l, 7u));
        EXPECT_TRUE(capture.Contains("a compute skinning request is refused")) << Messages(capture);
        EXPECT_TRUE(capture.Contains(c.message)) << Messages(capture);
    }
    LogCapture capture;
    EXPECT_FALSE(gles->SkinOnGPUCompute(buffers.streams, buffers.streamCount, nullptr, skinned,
                                            int(kVertexCount), 4, layout, 7u));
    EXPECT_TRUE(capture.Contains("no pose")) << Messages(capture);
}

// Compute skinning is reported by contexts with compute (ES 3.1 on), transform feedback from ES 3.0.
// One device at a time, none installed around it.
TEST(ComputeSkinningCapability, FollowsTheContextLevel)
{
    if (!DriverIsES32())
        GTEST_SKIP() << "ES 3.1 contexts need the unclamped driver";
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    ExemptMemoryLabelFromThisTest(kMemGfxDevice);
    const GraphicsCaps kept = GetGraphicsCaps();
    struct Case
    {
        GLContextLevel level;
        bool compute;
    };
    for (const Case c : {Case{kGLContextLevelES30, false}, Case{kGLContextLevelES31, true}})
    {
        SCOPED_TRACE(int(c.level));
        std::unique_ptr<GfxDeviceGLES> device(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(c.level, 16, 16));
        EXPECT_EQ((GetGraphicsCaps().meshFlags & kMeshFlagComputeSkinning) != 0, c.compute);
        EXPECT_NE(GetGraphicsCaps().meshFlags & 1u, 0u) << "transform feedback";
    }
    GetGraphicsCaps() = kept;
}
