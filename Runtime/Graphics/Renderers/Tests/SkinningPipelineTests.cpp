// The skinning pipeline: which path a renderer takes, what the per-frame pass skins, the records
// for meshes with and without a skin, the buffers kept for motion vectors, and the matrix outputs.
#include "Runtime/Graphics/Renderers/Tests/SkinnedTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/LogCapture.h"

using namespace skinnedtests;

namespace
{
class SkinningPipelineTest : public SkinnedTest
{
protected:
    void TearDown() override
    {
        GetGraphicsCaps().meshFlags = keptMeshFlags;
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        SkinnedTest::TearDown();
    }
    void EnableGPUSkinning()
    {
        auto* settings = NewManagerObject<PlayerSettings>();
        ASSERT_NE(settings, nullptr);
        settings->gpuSkinning = true;
        SetManagerInContext(kManagerPlayerSettings, settings);
        GetGraphicsCaps().meshFlags |= 1u;
        ASSERT_TRUE(IsGPUSkinningEnabled());
    }
    // One blend-shape channel moving vertex 0 by (0, 1, 0) at full weight 100.
    static void AddLiftShape(Mesh& mesh)
    {
        BlendShapeData& shapes = mesh.m_Shapes;
        BlendShapeVertex delta;
        delta.vertex = Vector3f(0, 1, 0);
        delta.index = 0;
        shapes.vertices.push_back(delta);
        MeshBlendShape frame;
        frame.vertexCount = 1;
        shapes.shapes.push_back(frame);
        shapes.fullWeights.push_back(100.0f);
        MeshBlendShapeChannel channel;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
    }

    uint32_t keptMeshFlags = GetGraphicsCaps().meshFlags;
};
} // namespace

// With GPU skinning on, an active blend shape keeps a renderer on the CPU (shape applied, then the
// bones); without one the GPU path is chosen, and a device that cannot skin on the GPU hands it back
// to the CPU.
TEST_F(SkinningPipelineTest, ActiveBlendShapesKeepARendererOnTheCPU)
{
    EnableGPUSkinning();
    Mesh* mesh = NewStrip(2);
    AddLiftShape(*mesh);
    Rig rig = NewRig(mesh, 2);
    TransformSetLocalPosition(Access(*rig.bones[0]), Vector3f(0, 0, 2));
    EXPECT_TRUE(CanSkinOnGPU(*rig.renderer));
    rig.renderer->SetBlendShapeWeight(0, 50.0f);
    EXPECT_FALSE(CanSkinOnGPU(*rig.renderer));
    ASSERT_TRUE(PrepareSkinning(*rig.renderer));
    const std::vector<float> floats = device.Floats(rig.renderer->GetSkinnedVertexBuffer());
    ExpectFloatsNear({floats.begin(), floats.begin() + 6}, {0, 0.5f, 2, 0.5f, 0, 2}, 1e-5f);

    rig.renderer->SetBlendShapeWeight(0, 0.0f);
    EXPECT_TRUE(CanSkinOnGPU(*rig.renderer));
    const int writes = device.writes;
    ASSERT_TRUE(PrepareSkinning(*rig.renderer));
    EXPECT_EQ(device.writes, writes + 1) << "skinned on the CPU after the device declined";
    EXPECT_EQ(device.Floats(rig.renderer->GetSkinnedVertexBuffer())[1], 0.0f);
}

// Without compute skinning the matrices go into the device's own pose buffer, made once and kept:
// a device that makes none is logged and the renderer is skinned on the CPU this time; one that
// makes a pose buffer but declines the request also leaves the work to the CPU.
TEST_F(SkinningPipelineTest, TheDevicesPoseBufferCarriesTheMatricesOrItsAbsenceIsLogged)
{
    EnableGPUSkinning();
    ASSERT_FALSE(HasComputeSkinning());
    struct Case
    {
        const char* what;
        bool givePose, accept;
        bool logged, onCPU;
    };
    const Case cases[] = {
        {"no pose buffer", false, true, true, true},
        {"declined", true, false, false, true},
        {"skinned by the device", true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        device.givePoseBuffers = c.givePose;
        device.acceptPoseSkinning = c.accept;
        device.poseUploads.clear();
        device.poseSkinCalls.clear();
        Rig rig = NewRig(NewStrip(2), 2);
        ASSERT_TRUE(CanSkinOnGPU(*rig.renderer));
        LogCapture capture;
        const int writes = device.writes;
        ASSERT_TRUE(PrepareSkinning(*rig.renderer));
        EXPECT_EQ(capture.Count("Failed to create GPU skin pose buffer!"), c.logged ? 1u : 0u);
        EXPECT_EQ(device.writes, c.onCPU ? writes + 1 : writes);
        EXPECT_EQ(rig.renderer->m_SkinPoseBuffer != nullptr, c.givePose);
        if (!c.givePose)
        {
            EXPECT_TRUE(device.poseUploads.empty()) << "nothing to upload into";
            EXPECT_TRUE(device.poseSkinCalls.empty());
            continue;
        }
        ASSERT_EQ(device.poseUploads.size(), 1u);
        EXPECT_EQ(device.poseUploads[0].buffer, rig.renderer->m_SkinPoseBuffer);
        EXPECT_EQ(device.poseUploads[0].boneCount, 2);
        ASSERT_EQ(device.poseSkinCalls.size(), 1u);
        EXPECT_EQ(device.poseSkinCalls[0].pose, rig.renderer->m_SkinPoseBuffer);
        if (c.accept) // declined, the CPU skins into a buffer made again for it
        {
            EXPECT_EQ(device.poseSkinCalls[0].destination, rig.renderer->GetSkinnedVertexBuffer());
        }
        EXPECT_EQ(device.poseSkinCalls[0].vertexCount, int(rig.renderer->GetMesh()->GetVertexCount()));

        // The next frame uploads into the same buffer; the renderer gives it back when it goes.
        GPUSkinPoseBuffer* kept = rig.renderer->m_SkinPoseBuffer;
        ASSERT_TRUE(PrepareSkinning(*rig.renderer));
        EXPECT_EQ(rig.renderer->m_SkinPoseBuffer, kept);
        EXPECT_EQ(device.poseBuffers.size(), 1u);
        DestroyObjectImmediately(rig.owner);
        EXPECT_TRUE(device.poseBuffers.empty()) << "the pose buffer goes with the renderer";
    }
}

// On a device with compute skinning the matrices go into a raw pose buffer of 64 bytes a matrix and
// the vertices into a raw-access vertex buffer, each with a compute ID: both kept while their sizes
// hold, the IDs given back with the renderer. A pose buffer that cannot be made is logged and the
// renderer is skinned on the CPU instead.
TEST_F(SkinningPipelineTest, ComputeSkinningUsesRawBuffersWithComputeIDs)
{
    EnableGPUSkinning();
    GetGraphicsCaps().meshFlags |= kMeshFlagComputeSkinning;
    device.acceptComputeSkinning = true;
    Rig rig = NewRig(NewStrip(2), 2);
    rig.renderer->SetQuality(kSkinQualityOneBone);
    TransformSetLocalRotation(Access(*rig.bones[1]), RotationZ(90.0f));
    SkinJobRecord* record = PrepareSkinJob(*rig.renderer, false, nullptr);
    ASSERT_NE(record, nullptr);
    std::vector<float> expected(32);
    std::memcpy(expected.data(), record->poseMatrices, 2 * sizeof(Matrix4x4f));
    ReleaseSkinJobRecord(record);
    const size_t meshIDs = device.liveComputeIDs.size();

    ASSERT_TRUE(PrepareSkinning(*rig.renderer));
    ASSERT_EQ(device.computeSkinCalls.size(), 1u);
    const StoringDevice::ComputeSkinCall call = device.computeSkinCalls[0];
    GfxBuffer* pose = rig.renderer->m_ComputePoseBuffer;
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(call.pose, pose);
    EXPECT_EQ(call.destination, rig.renderer->GetSkinnedVertexBuffer());
    EXPECT_EQ(call.vertexCount, 5);
    EXPECT_EQ(call.bonesPerVertex, 1);
    EXPECT_EQ(call.channelBits, 0x2001u) << "bone indices and the position";
    EXPECT_EQ(pose->desc.size, 128u);
    EXPECT_EQ(pose->desc.stride, 64u);
    EXPECT_EQ(pose->desc.target, 4u);
    EXPECT_EQ(pose->desc.usage, 0u);
    EXPECT_NE(pose->computeId, 0u);
    ExpectFloatsNear(device.Floats(pose), expected, 1e-6f);
    const GfxBuffer* skinned = rig.renderer->GetSkinnedVertexBuffer();
    EXPECT_EQ(skinned->desc.target, 5u);
    EXPECT_EQ(skinned->desc.usage, 0u);
    EXPECT_NE(skinned->computeId, 0u);
    EXPECT_NE(skinned->computeId, pose->computeId);
    EXPECT_EQ(rig.renderer->m_SkinPoseBuffer, nullptr);

    // Four bones per vertex read the weights as well; both buffers are kept.
    rig.renderer->SetQuality(kSkinQualityFourBones);
    const int created = device.created;
    ASSERT_TRUE(PrepareSkinning(*rig.renderer));
    EXPECT_EQ(device.created, created) << "both buffers kept";
    EXPECT_EQ(device.computeSkinCalls.back().channelBits, 0x3001u) << "weights, indices and the position";
    EXPECT_EQ(rig.renderer->m_ComputePoseBuffer, pose);
    EXPECT_EQ(device.liveComputeIDs.size(), meshIDs + 2);
    DestroyObjectImmediately(rig.owner);
    EXPECT_EQ(device.liveComputeIDs.size(), meshIDs) << "the renderer's IDs given back";

    device.refuseRawBuffers = true;
    Rig refused = NewRig(NewStrip(2), 2);
    LogCapture capture;
    const int writes = device.writes;
    ASSERT_TRUE(PrepareSkinning(*refused.renderer));
    EXPECT_TRUE(capture.Contains("Failed to create compute skin pose buffer!"));
    EXPECT_EQ(refused.renderer->m_ComputePoseBuffer, nullptr);
    EXPECT_EQ(device.writes, writes + 1) << "skinned on the CPU";
    EXPECT_EQ(refused.renderer->GetSkinnedVertexBuffer()->computeId, 0u) << "a CPU buffer has no compute ID";
    EXPECT_EQ(device.liveComputeIDs.size(), meshIDs * 2) << "only the two meshes' IDs live";
}

// The per-frame pass skins the visible and off-screen renderers without cloth, in slot order.
TEST_F(SkinningPipelineTest, ThePerFramePassSkipsClothAndInvisibleRenderers)
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    ASSERT_NE(manager, nullptr);
    Rig visible = NewRig(NewStrip(2), 2);
    Rig offscreen = NewRig(NewStrip(2), 2);
    Rig hidden = NewRig(NewStrip(2), 2);
    Rig cloth = NewRig(NewStrip(2), 2);
    int clothSide = 0;
    cloth.renderer->m_Cloth = &clothSide;
    manager->SetVisible(*visible.renderer, true);
    manager->SetVisible(*cloth.renderer, true);
    offscreen.renderer->SetUpdateWhenOffscreen(true);
    dynamic_array<SkinnedMeshRenderer*> skinned;
    manager->SkinAllVisibleSkinnedMeshes(false, &skinned);
    EXPECT_EQ((std::vector<SkinnedMeshRenderer*>(skinned.begin(), skinned.end())),
              (std::vector<SkinnedMeshRenderer*>{visible.renderer, offscreen.renderer}));
    EXPECT_NE(visible.renderer->GetSkinnedVertexBuffer(), nullptr);
    EXPECT_NE(offscreen.renderer->GetSkinnedVertexBuffer(), nullptr);
    EXPECT_EQ(hidden.renderer->GetSkinnedVertexBuffer(), nullptr);
    EXPECT_EQ(cloth.renderer->GetSkinnedVertexBuffer(), nullptr);
    // The player-loop callback runs the same pass.
    manager->SetVisible(*hidden.renderer, true);
    UpdateAllSkinnedMeshesCallback();
    EXPECT_NE(hidden.renderer->GetSkinnedVertexBuffer(), nullptr);
    cloth.renderer->m_Cloth = nullptr;
}

// A mesh with bind poses but no bone weights has no skin: no influences, no matrices, its vertices
// copied as they are; with weights every bind pose gets a matrix.
TEST_F(SkinningPipelineTest, BindPosesWithoutWeightsAreNoSkin)
{
    struct Case
    {
        const char* name;
        bool weights;
        int32_t boneCount;
    };
    for (const Case& c : {Case{"no weights", false, 0}, Case{"weights", true, 2}})
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = NewStrip(2);
        if (!c.weights)
        {
            ASSERT_TRUE(MeshSetBoneWeights(*mesh, nullptr, 0));
        }
        Rig rig = NewRig(mesh, 2);
        TransformSetLocalRotation(Access(*rig.bones[1]), RotationZ(90.0f));
        SkinJobRecord* record = PrepareSkinJob(*rig.renderer, false, nullptr);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->boneCount, c.boneCount);
        EXPECT_EQ(record->influences != nullptr, c.weights);
        EXPECT_EQ(record->vertexCount, 5u);
        ReleaseSkinJobRecord(record);
        ASSERT_TRUE(PrepareSkinning(*rig.renderer));
        const std::vector<float> xy = SkinnedXY(*rig.renderer);
        ASSERT_EQ(xy.size(), 10u);
        EXPECT_NEAR(xy[9], c.weights ? 1.0f : 0.0f, 1e-5f) << "the last vertex's y";
    }
}

// With motion vectors the update swaps the buffers, so after two skins the previous buffer holds
// the older pose; without them only one buffer is ever made.
TEST_F(SkinningPipelineTest, MotionVectorsKeepTheOlderPose)
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    for (const bool motion : {true, false})
    {
        SCOPED_TRACE(motion ? "motion vectors" : "none");
        Rig rig = NewRig(NewStrip(2), 2);
        rig.renderer->SetSkinnedMotionVectors(motion);
        rig.renderer->SetUpdateWhenOffscreen(true);
        const int created = device.created;
        std::vector<uint32_t> bits((manager->GetSlotCount() + 31) / 32 + 1, 0u);
        bits[uint32_t(rig.renderer->GetManagerIndex()) >> 5] |= 1u << (rig.renderer->GetManagerIndex() & 31);
        for (int frame = 1; frame <= 2; ++frame)
        {
            TransformSetLocalRotation(Access(*rig.bones[1]), RotationZ(frame == 1 ? 90.0f : 180.0f));
            manager->UpdateFlaggedRenderers(bits.data(), frame);
            manager->SkinAllVisibleSkinnedMeshes(false);
        }
        if (motion)
        {
            EXPECT_EQ(device.created, created + 2);
            const std::vector<float> older = device.Floats(rig.renderer->GetPreviousSkinnedVertexBuffer());
            const std::vector<float> newer = device.Floats(rig.renderer->GetSkinnedVertexBuffer());
            ASSERT_EQ(older.size(), 15u);
            ASSERT_EQ(newer.size(), 15u);
            EXPECT_NEAR(older[12], 1.0f, 1e-5f); // the last vertex at (1, 1) after the quarter turn
            EXPECT_NEAR(older[13], 1.0f, 1e-5f);
            EXPECT_NEAR(newer[12], 0.0f, 1e-5f); // and at (0, 0) after the half turn
            EXPECT_NEAR(newer[13], 0.0f, 1e-5f);
        }
        else
        {
            EXPECT_EQ(device.created, created + 1);
            EXPECT_EQ(rig.renderer->GetPreviousSkinnedVertexBuffer(), nullptr);
        }
    }
}

// A misaligned output is reported and still used; matrix outputs are 64-byte aligned and counted.
TEST_F(SkinningPipelineTest, MatrixOutputsAreAlignedAndMisalignedOnesReported)
{
    alignas(16) uint8_t storage[80];
    AnimatorSkinMatricesJobRecord record;
    LogCapture log;
    SetSkinMatricesOutput(record, reinterpret_cast<Matrix4x4f*>(storage + 4));
    EXPECT_EQ(log.Count("Skin matrices must be 16-byte aligned"), 1u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(record.output), storage + 4);
    SetSkinMatricesOutput(record, reinterpret_cast<Matrix4x4f*>(storage));
    EXPECT_EQ(log.Count("Skin matrices must be 16-byte aligned"), 1u);

    MatrixArrayJobOutput* output = AllocateMatrixArrayJobOutput(3);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(output->matrices) % 64, 0u);
    EXPECT_EQ(output->count, 3);
    RetainMatrixArrayJobOutput(output);
    ReleaseMatrixArrayJobOutput(output);
    EXPECT_EQ(output->refCount.load(), 1);
    ReleaseMatrixArrayJobOutput(output);
}

// The skin matrices are W × bone × bind pose: an owner moved away leaves the skinned vertices in its
// own space; sampling with another W moves them.
TEST_F(SkinningPipelineTest, SkinMatricesAreInTheRootsSpace)
{
    Rig rig = NewRig(NewStrip(2), 2, -1, Vector3f(50, 0, 0));
    ASSERT_TRUE(PrepareSkinning(*rig.renderer));
    ExpectFloatsNear(SkinnedXY(*rig.renderer), {0, 0, 0.5f, 0, 1, 0, 1.5f, 0, 2, 0}, 1e-5f);
    Matrix4x4f worldToOther;
    Matrix4x4SetTranslate(worldToOther, Vector3f(0, -10, 0));
    SkinJobRecord* record = PrepareSkinJobForSampling(*rig.renderer, worldToOther);
    ASSERT_NE(record, nullptr);
    EXPECT_NEAR(record->poseMatrices[1][12], 50.0f, 1e-5f);
    EXPECT_NEAR(record->poseMatrices[1][13], -10.0f, 1e-5f);
    ReleaseSkinJobRecord(record);
}

// A buffer the device cannot map for writing holds no skinned vertices: it is dropped, and the
// renderer makes no node until a skin succeeds.
TEST_F(SkinningPipelineTest, AnUnmappableBufferIsDroppedAndNotDrawn)
{
    Rig rig = NewRig(NewStrip(2), 2);
    device.refuseWrites = true;
    EXPECT_FALSE(PrepareSkinning(*rig.renderer));
    EXPECT_EQ(rig.renderer->GetSkinnedVertexBuffer(), nullptr);
    RenderNodeQueue queue(kMemRenderer);
    EXPECT_EQ(BuildNode(*rig.renderer, queue), -1);
    device.refuseWrites = false;
    EXPECT_EQ(BuildNode(*rig.renderer, queue), 1);
    EXPECT_NE(rig.renderer->GetSkinnedVertexBuffer(), nullptr);
    RenderNodeQueueClear(queue, false);
}

// 200 renderers skinned in jobs while the main thread moves every bone between the two steps of the
// pass: each renderer's vertices are, byte for byte, a single-threaded skin of the poses its bones
// had when the pass was scheduled, frame after frame, for the device pass and the cloth pass.
TEST_F(SkinningPipelineTest, JobsSkinTheScheduledPosesWhileTheBonesMove)
{
    constexpr int kRenderers = 200;
    constexpr int kBones = 6;
    JobSystemCreateWithWorkers(4);
    struct StopJobs
    {
        ~StopJobs()
        {
            JobSystemStop();
            JobSystemDestroy();
        }
    } stopJobs;
    std::vector<Rig> rigs;
    std::vector<SkinnedMeshRenderer*> renderers;
    for (int i = 0; i < kRenderers; ++i)
    {
        rigs.push_back(
            NewRig(NewStrip(kBones), kBones, -1, Vector3f(float(i % 20) * 8.0f, float(i / 20), 0)));
        renderers.push_back(rigs.back().renderer);
    }
    // A pose for each frame, different for every renderer and bone.
    auto pose = [&](int frame)
    {
        for (size_t r = 0; r < rigs.size(); ++r)
            for (size_t b = 1; b < rigs[r].bones.size(); ++b)
                TransformSetLocalRotation(
                    Access(*rigs[r].bones[b]),
                    RotationZ(float((frame * 37 + int(r) * 11 + int(b) * 5) % 120) - 60.0f));
    };
    // The renderer's vertices for its bones as they are now, skinned here on the main thread.
    auto skinHere = [](SkinnedMeshRenderer& renderer)
    {
        std::vector<uint8_t> bytes;
        SkinJobRecord* record = PrepareSkinJob(renderer, false, nullptr);
        EXPECT_NE(record, nullptr);
        if (record == nullptr)
            return bytes;
        bytes.assign(size_t(record->sourceStride) * record->vertexCount, 0);
        record->destination = bytes.data();
        DeformSkinnedMesh(*record);
        ReleaseSkinJobRecord(record);
        return bytes;
    };
    int clothSide = 0;
    for (const bool clothPass : {false, true})
    {
        SCOPED_TRACE(clothPass ? "cloth pass" : "device pass");
        for (Rig& rig : rigs)
            rig.renderer->m_Cloth = clothPass ? &clothSide : nullptr;
        for (int frame = 0; frame < 4; ++frame)
        {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            pose(frame);
            std::vector<std::vector<uint8_t>> expected;
            for (Rig& rig : rigs)
                expected.push_back(skinHere(*rig.renderer));
            SkinningPass pass;
            ScheduleSkinAllRenderers(pass, !clothPass, renderers.data(), renderers.size());
            pose(frame + 1000); // while the jobs run
            CompleteSkinAllRenderers(pass);
            EXPECT_EQ(pass.cpuSkinned, size_t(kRenderers));
            size_t moved = 0;
            for (size_t r = 0; r < rigs.size(); ++r)
            {
                SkinnedMeshRenderer& renderer = *rigs[r].renderer;
                std::vector<uint8_t> actual;
                if (clothPass)
                    actual.assign(renderer.m_SkinnedVertexScratch.begin(),
                                  renderer.m_SkinnedVertexScratch.end());
                else if (GfxBuffer* buffer = renderer.GetSkinnedVertexBuffer(); device.Exists(buffer))
                    actual = device.buffers.at(buffer)->bytes;
                ASSERT_EQ(actual.size(), expected[r].size()) << "renderer " << r;
                EXPECT_EQ(std::memcmp(actual.data(), expected[r].data(), actual.size()), 0)
                    << "renderer " << r;
                // The poses the bones moved to give other vertices, so the jobs did not read them.
                if (skinHere(renderer) != expected[r])
                    ++moved;
            }
            EXPECT_EQ(moved, size_t(kRenderers));
        }
    }
    for (Rig& rig : rigs)
        rig.renderer->m_Cloth = nullptr;
}

// A renderer listed twice in a pass is skinned once (its buffer takes one write at a time), in jobs
// and without them.
TEST_F(SkinningPipelineTest, ARendererListedTwiceIsSkinnedOnce)
{
    for (const int workers : {0, 2})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        if (workers > 0)
            JobSystemCreateWithWorkers(workers);
        Rig a = NewRig(NewStrip(2), 2);
        Rig b = NewRig(NewStrip(2), 2);
        TransformSetLocalRotation(Access(*a.bones[1]), RotationZ(90.0f));
        SkinnedMeshRenderer* list[] = {a.renderer, b.renderer, a.renderer, nullptr};
        const int writes = device.writes;
        SkinningPass pass;
        ScheduleSkinAllRenderers(pass, true, list, 4);
        CompleteSkinAllRenderers(pass);
        EXPECT_EQ(pass.cpuSkinned, 2u);
        EXPECT_EQ(device.writes, writes + 2);
        ExpectFloatsNear(SkinnedXY(*a.renderer), {0, 0, 0.5f, 0, 1, 0, 1, 0.5f, 1, 1}, 1e-5f);
        ExpectFloatsNear(SkinnedXY(*b.renderer), {0, 0, 0.5f, 0, 1, 0, 1.5f, 0, 2, 0}, 1e-5f);
        if (workers > 0)
        {
            JobSystemStop();
            JobSystemDestroy();
        }
    }
}
